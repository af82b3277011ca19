// The warning before the wholesale link is revoked: "Cancel" or a red
// "Regenerate Link", which closes the dialog and then runs `confirmAction`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "wholesaleRegenerateDialog"
    property var confirmAction: null
    title: "Regenerate Wholesale Link?"
    maxWidth: 440

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Any previously shared wholesale links will immediately stop working. Only customers with the new link will have access."
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "regenerateCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "regenerateConfirm"
            text: "Regenerate Link"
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
