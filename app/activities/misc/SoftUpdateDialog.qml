// The dismissible offer of a newer version.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

Dialog {
    id: dialog
    objectName: "softUpdateDialog"
    modal: true
    // A tap outside dismisses it; Escape and back close it too.
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 360, 400)
    padding: 24

    contentItem: ColumnLayout {
        spacing: 12
        Image {
            Layout.alignment: Qt.AlignHCenter
            sourceSize: Qt.size(48, 48)
            source: "../../components/icons/new_release.svg"
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "New Update Available"
            font.pixelSize: 20
            font.weight: Font.Bold
            color: AppColor.label
        }
        Label {
            objectName: "softUpdateMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: UpdateService.updateMessage
            color: AppColor.sublabel
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12
            Button {
                objectName: "laterButton"
                Layout.fillWidth: true
                flat: true
                text: "Later"
                onClicked: dialog.close()
            }
            Button {
                objectName: "updateButton"
                Layout.fillWidth: true
                highlighted: true
                text: "Update"
                onClicked: {
                    enabled = false
                    UpdateService.openStoreLinkQuietly()
                }
            }
        }
    }

    Connections {
        target: UpdateService
        function onStoreLinkHandled() {
            if (dialog.opened)
                dialog.close()
        }
    }
}
