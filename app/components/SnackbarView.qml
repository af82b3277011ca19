// Draws the one Snackbar of the window at its top or bottom edge.
//
// The bar is a popup of its own, above every page, sheet and dialog, but
// not modal: it takes only the clicks on the bar itself (a click there
// closes the message), and every click beside it reaches what lies under
// it, a modal sheet's buttons included. It takes no keyboard focus. While
// it fades out it takes no click at all: the bar's place already belongs to
// what is under it, and once it is closed nothing of it is left.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

Popup {
    id: view

    // The window's size, which the bar is laid out in (the shell gives its
    // own size).
    property real areaWidth: parent ? parent.width : 0
    property real areaHeight: parent ? parent.height : 0

    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    // Popups do not take the shell's font (see AppPopup).
    font.family: AppTheme.fontFamily
    x: Snackbar.margin
    width: Math.max(0, areaWidth - 2 * Snackbar.margin)
    height: column.implicitHeight + 24
    y: Snackbar.position === 0 ? Snackbar.margin : areaHeight - height - Snackbar.margin
    visible: Snackbar.showing

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

    background: Rectangle {
        id: bar
        objectName: "snackbar"
        radius: 8
        color: Snackbar.backgroundColor
    }

    contentItem: Item {
        implicitHeight: column.implicitHeight
        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 2
            AppLabel {
                objectName: "snackbarTitle"
                width: parent.width
                visible: text.length > 0
                text: Snackbar.title
                color: Snackbar.textColor
                font.bold: true
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            AppLabel {
                objectName: "snackbarMessage"
                width: parent.width
                text: Snackbar.message
                color: Snackbar.textColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        // Only while the message shows: a fading bar takes no click.
        MouseArea {
            anchors.fill: parent
            visible: Snackbar.showing
            onClicked: Snackbar.dismiss()
        }
    }
}
