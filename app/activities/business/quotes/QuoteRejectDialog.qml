// "Reject Quote?": "Cancel" closes it; "Reject" closes it and rejects the
// request.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "rejectQuoteDialog"
    property var controller: null
    property string quoteId
    title: "Reject Quote?"
    maxWidth: 420

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "Are you sure you want to reject this quote request?"
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "rejectCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "rejectConfirmButton"
            text: "Reject"
            Material.background: AppColor.dangerFill
            Material.foreground: AppColor.onDanger
            onClicked: {
                const c = dialog.controller
                const id = dialog.quoteId
                dialog.close()
                if (c)
                    c.startReject(id)
            }
        }
    }
}
