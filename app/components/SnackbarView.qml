// Draws the one Snackbar of the window at its top or bottom edge. At the
// bottom, over an open sheet or dialog, it stands at that popup's top
// instead, clear of the popup's buttons.
//
// It takes only the clicks on its bar while the message shows (a click
// there closes the message); every click beside the bar reaches what is
// under it, and while the bar fades out, or once it has gone, its place
// takes no click either.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

Item {
    id: view

    // The window's overlay, which holds the open sheets and dialogs.
    readonly property Item overlay: Overlay.overlay

    // Where the bar stands at the bottom: at `bottomY`, unless an open sheet
    // or dialog lies there; then at that popup's top, inside it, so the
    // popup's buttons (at its bottom) stay in sight and take their clicks.
    // The modal dimmers, which cover the whole overlay, do not count.
    function clearOfPopups(bottomY, barHeight) {
        const o = view.overlay
        if (!o)
            return bottomY
        let y = bottomY
        const kids = o.children
        for (let i = 0; i < kids.length; ++i) {
            const k = kids[i]
            if (!k.visible || k.opacity <= 0 || k.height <= 0)
                continue
            if (k.width >= o.width && k.height >= o.height)
                continue
            if (k.y < bottomY + barHeight && k.y + k.height > bottomY)
                y = Math.min(y, Math.max(Snackbar.margin, k.y + Snackbar.margin))
        }
        return y
    }

    Rectangle {
        id: bar
        objectName: "snackbar"
        visible: opacity > 0
        opacity: Snackbar.showing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Snackbar.margin
        y: Snackbar.position === 0 ? Snackbar.margin : view.clearOfPopups(parent.height - height - Snackbar.margin, height)
        height: column.implicitHeight + 24
        radius: 8
        color: Snackbar.shownBackgroundColor
        // Announced while it shows; once it has gone (its fade included)
        // nothing of it is left for a screen reader to read.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: Snackbar.title.length > 0 ? Snackbar.title + ": " + Snackbar.message : Snackbar.message
        Accessible.ignored: !Snackbar.showing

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
                Accessible.ignored: !Snackbar.showing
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
                Accessible.ignored: !Snackbar.showing
                width: parent.width
                text: Snackbar.message
                color: Snackbar.textColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        MouseArea {
            anchors.fill: parent
            // A disabled mouse area is still where a press is delivered:
            // hidden, it is not.
            visible: Snackbar.showing
            onClicked: Snackbar.dismiss()
        }
    }
}
