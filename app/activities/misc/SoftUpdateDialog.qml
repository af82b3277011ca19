// The dismissible offer of a newer version.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "softUpdateDialog"
    // A tap outside dismisses it; Escape and back close it too.
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    maxWidth: 400

    Image {
        Layout.alignment: Qt.AlignHCenter
        sourceSize: Qt.size(48, 48)
        source: "../../components/icons/new_release.svg"
    }
    AppLabel {
        objectName: "softUpdateTitle"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "New Update Available"
        font.pixelSize: 20
        font.weight: Font.Bold
        color: AppColor.label
    }
    AppLabel {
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
        AppButton {
            objectName: "laterButton"
            Layout.fillWidth: true
            flat: true
            text: "Later"
            onClicked: dialog.close()
        }
        AppButton {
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

    Connections {
        target: UpdateService
        function onStoreLinkHandled() {
            if (dialog.opened)
                dialog.close()
        }
    }
}
