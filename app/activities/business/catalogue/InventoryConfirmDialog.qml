// A final step asked for again (a deletion, an escalation): the question,
// "Cancel" and a red button (`confirmText`, "Delete" unless set). That
// button closes the dialog, then runs `confirmAction`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    property string message
    property var confirmAction: null
    property string confirmText: "Delete"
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
            text: dialog.confirmText
            font.capitalization: Font.MixedCase
            Material.background: AppColor.dangerFill
            Material.foreground: AppColor.onDanger
            onClicked: {
                const confirmed = dialog.confirmAction
                dialog.close()
                if (confirmed)
                    confirmed()
            }
        }
    }
}
