// The project's button in the running theme. Every label reads at 4.5:1 or
// better on the fill it stands on (tests/components/tst_keyboard.cpp). A
// highlighted button is the primary action: a brand-coloured fill with the
// theme's on-colour (white in the light theme, black in the dark one); in
// the light theme the fill is the brand colour a shade darker, as white on
// the brand colour itself reads at under 3:1. A raised button that is not
// highlighted is a secondary action: a light tint of the brand colour with
// its label in the brand ink (the brand colour a shade darker in the light
// theme, a shade lighter in the dark one), so that it reads as enabled
// beside the primary one. A flat button has no fill: a highlighted one
// writes its label in the brand ink, any other in its Material.foreground,
// the theme's text colour unless a page sets another (white over the brand
// gradient, for example). Disabled, every button turns to the theme's grey
// with a faint label. A page that sets its own Material.background or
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
    // The brand colour as text on the theme's surfaces and tints.
    // (In the dark theme a secondary label also reads on the fill as the
    // pointer lightens it.)
    readonly property color brandInk: secondary && AppTheme.dark
                                      ? AppColor.ink(AppColor.primaryInk, Qt.tint(Material.background, Material.rippleColor))
                                      : AppColor.primaryInk

    // Material derives a highlighted label's colour from the light or dark
    // theme alone; the label below takes the theme's on-primary instead.
    readonly property color labelColor: !enabled ? Material.hintTextColor
                                        : flat && highlighted ? brandInk
                                        : highlighted ? AppColor.onPrimary
                                        : Material.foreground

    Material.accent: AppColor.primaryInk
    Material.foreground: secondary ? brandInk : AppColor.label
    // A flat button stays without a fill, highlighted or not (Material would
    // otherwise fill a highlighted one with the accent, under a label of the
    // same colour). The secondary tint is mixed over the surface, not
    // see-through: the raised button's shadow would show through a
    // translucent background. (Material draws a disabled button in its own
    // grey whatever is set.)
    Material.background: flat ? "transparent"
                         : secondary ? Qt.tint(AppColor.surface, Qt.rgba(AppColor.primary.r, AppColor.primary.g,
                                                                          AppColor.primary.b, AppTheme.dark ? 0.28 : 0.14))
                         : AppColor.primaryFill
    font.capitalization: Font.MixedCase
    icon.color: labelColor

    contentItem: AppIconLabel {
        control: button
        color: button.labelColor
    }
}
