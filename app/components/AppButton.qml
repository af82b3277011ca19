// The project's button in the running theme. A highlighted button is the
// primary action: the brand colour with its on-colour (white in the light
// theme, black in the dark one). A raised button that is not highlighted is
// a secondary action: a light tint of the brand colour with its label in the
// brand colour, so that it reads as enabled beside the primary one; disabled,
// it turns to the theme's grey with a faint label, as every button does. A
// flat button writes its label in its Material.foreground, the theme's text
// colour unless a page sets another (white over the brand gradient, for
// example). A page that sets its own Material.background or
// Material.foreground keeps its colours. The label is plain text (AppLabel),
// so a name from outside is never read as markup.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Vendrova 1.0

Button {
    id: button

    // A raised button that is not the primary action.
    readonly property bool secondary: !flat && !highlighted

    // Material derives a highlighted label's colour from the light or dark
    // theme alone; the label below takes the theme's on-primary instead.
    readonly property color labelColor: !enabled ? Material.hintTextColor
                                        : flat && highlighted ? Material.accentColor
                                        : highlighted ? AppColor.onPrimary
                                        : Material.foreground

    Material.accent: AppColor.primary
    // The secondary label: the brand colour, a shade darker over the light
    // theme's pale tint and a shade lighter over the dark one, so that it
    // reads well.
    Material.foreground: !secondary ? AppColor.label
                         : AppTheme.dark ? Qt.lighter(AppColor.primary, 1.2) : Qt.darker(AppColor.primary, 1.4)
    // The tint is mixed over the surface, not see-through: the raised
    // button's shadow would show through a translucent background.
    // (Material draws a disabled button in its own grey whatever is set.)
    Material.background: secondary ? Qt.tint(AppColor.surface, Qt.rgba(AppColor.primary.r, AppColor.primary.g,
                                                                        AppColor.primary.b, AppTheme.dark ? 0.28 : 0.14))
                                   : undefined
    font.capitalization: Font.MixedCase
    icon.color: labelColor

    contentItem: AppIconLabel {
        control: button
        color: button.labelColor
    }
}
