// The project's button in the running theme. A highlighted button is the
// primary action: the brand colour with its on-colour (white in the light
// theme, black in the dark one). Any other button writes its label in its
// Material.foreground, the theme's text colour unless a page sets another
// (white over the brand gradient, for example). The label is plain text
// (AppLabel), so a name from outside is never read as markup.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Vendrova 1.0

Button {
    id: button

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

    contentItem: AppIconLabel {
        control: button
        color: button.labelColor
    }
}
