// The project's pop-up menu (a card's ⋮ menu, a sort menu) in the running
// theme. Like every popup it lives in the window's overlay and so does not
// take the page's style in Qt 6.4: without this it shows the toolkit's light
// theme in the dark one (a pale "Delete" on white). Its entries are
// AppMenuItem, which inherit the theme from here.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0

Menu {
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface
    font.family: AppTheme.fontFamily
    font.pixelSize: 14
}
