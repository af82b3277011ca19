// The base of every dialog and sheet: a modal popup in the running theme.
//
// Popups do not take the style settings of the shell's page in Qt 6.4 (they
// live in the window's overlay), so each would show the toolkit's default
// light theme and pink accent. This sets the theme of the shell on the
// popup itself; the controls inside inherit it from here. Escape closes the
// top popup (and only that one); a tap outside does not, unless a popup
// adds Popup.CloseOnPressOutside.
//
// Dialogs build on AppDialog (centred); a sheet builds on AppPopup directly
// and places itself (for example at the bottom edge).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0

Popup {
    id: popup

    // The corner radius of the card.
    property real radius: 16
    // The field that has the keyboard when the popup opens (the first
    // field of its form).
    property Item initialFocus: null

    modal: true
    // Focus, so that Escape reaches it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    onOpened: if (initialFocus) initialFocus.forceActiveFocus()

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppColor.appBarBackground
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface
    font.family: AppTheme.fontFamily
    font.pixelSize: 14

    background: Rectangle {
        radius: popup.radius
        color: AppColor.surface
    }

    // The veil behind a modal popup darkens the page in both themes (the
    // toolkit's own veil is light in its dark theme).
    Overlay.modal: Rectangle {
        color: AppTheme.dark ? "#99000000" : "#66000000"
    }
}
