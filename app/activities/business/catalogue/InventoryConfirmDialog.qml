// A deletion asked for again: the question, "Cancel" and a red "Delete".
// "Delete" closes the dialog, then runs `confirmAction`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../../components"

AppDialog {
    id: dialog
    property string message
    property var confirmAction: null
    maxWidth: 420

    AppLabel {
        objectName: "confirmMessage"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: dialog.message
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "confirmCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "confirmDelete"
            text: "Delete"
            font.capitalization: Font.MixedCase
            Material.background: AppColor.error
            Material.foreground: "white"
            onClicked: {
                const confirmed = dialog.confirmAction
                dialog.close()
                if (confirmed)
                    confirmed()
            }
        }
    }
}
