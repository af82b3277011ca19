// Asks before a failed queued change is discarded: names the change, says
// that it will not reach the server, "Cancel" and a red "Discard".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    property string recordTitle
    property var confirmAction: null
    title: "Discard Change?"
    maxWidth: 420

    AppLabel {
        objectName: "confirmMessage"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "The queued change to \"" + dialog.recordTitle + "\" will be removed and never sent to the server."
              + " The server's version replaces it at the next sync."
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
            objectName: "confirmDiscard"
            text: "Discard"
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
