// The project's button in the running theme. A highlighted button is the
// primary action: the brand colour with its on-colour (white in the light
// theme, black in the dark one). Any other button writes its label in its
// Material.foreground, the theme's text colour unless a page sets another
// (white over the brand gradient, for example).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Vendrova 1.0

Button {
    id: control

    // Material derives a highlighted label's colour from the light or dark
    // theme alone; the label below takes the theme's on-primary instead.
    readonly property color labelColor: !enabled ? Material.hintTextColor
                                        : flat && highlighted ? Material.accentColor
                                        : highlighted ? AppColor.onPrimary
                                        : Material.foreground

    Material.accent: AppColor.primary
    Material.foreground: AppColor.label
    font.capitalization: Font.MixedCase
    icon.color: labelColor

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.labelColor
    }
}
