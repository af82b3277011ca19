// A dialog in the running theme (see AppPopup): centred over the window,
// at most `maxWidth` wide and 24 pixels clear of the window's sides, its
// content stacked in a column. An optional `title` heads the column.
//
//   AppDialog {
//       objectName: "someDialog"
//       title: "Choose a country"
//       AppLabel { Layout.fillWidth: true; text: ... }
//       AppButton { highlighted: true; text: "OK"; onClicked: close() }
//   }
//
// Opened with MyApp::showDialog (C++) or MyApp's openDialog (QML); it is
// destroyed when it closes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0

AppPopup {
    id: dialog

    property string title
    property real maxWidth: 420
    default property alias content: body.data

    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : maxWidth, maxWidth)
    padding: 24

    // A reader entering the dialog hears what it is: the popup's own item
    // (the one a reader meets) is a dialog named by the title.
    function nameForReaders() {
        const item = dialog.contentItem ? dialog.contentItem.parent : null
        if (!item)
            return
        item.Accessible.role = Accessible.Dialog
        item.Accessible.name = dialog.title
    }
    onTitleChanged: nameForReaders()
    onOpened: nameForReaders()

    contentItem: ColumnLayout {
        spacing: 12
        AppLabel {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            visible: dialog.title.length > 0
            text: dialog.title
            wrapMode: Text.Wrap
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
