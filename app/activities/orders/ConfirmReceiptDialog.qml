// "Confirm Receipt": what confirming means, then "Cancel" or "Yes, I received
// it". A tap outside does not close it; Escape and back answer as "Cancel".
// The answer (true or false) goes to `request` once.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "confirmReceiptDialog"
    property QtObject request: null
    property bool answered: false
    maxWidth: 440
    closePolicy: Popup.CloseOnEscape

    function answer(yes) {
        if (!answered && request)
            request.answer(yes)
        answered = true
        dialog.close()
    }
    onClosed: answer(false)

    component Bullet: RowLayout {
        id: bullet
        property string icon
        property string text
        Layout.fillWidth: true
        spacing: 10
        AppGlyph {
            Layout.alignment: Qt.AlignTop
            text: bullet.icon
            font.pixelSize: 18
            color: AppColor.successText
        }
        AppLabel {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: bullet.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
            color: AppColor.label
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        AppGlyph { text: "check_circle"; font.pixelSize: 26; color: AppColor.successText }
        AppLabel {
            objectName: "confirmReceiptTitle"
            Layout.fillWidth: true
            text: "Confirm Receipt"
            font.pixelSize: 20
            font.bold: true
            color: AppColor.label
        }
    }
    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "By confirming receipt, you are acknowledging that:"
        font.pixelSize: 14
        color: AppColor.label
    }
    Bullet { icon: "inventory_2"; text: "You have received your order" }
    Bullet { icon: "thumb_up"; text: "You are satisfied with the delivery" }
    Bullet { icon: "lock_clock"; text: "Payment to the seller will be released after a 3-day review window" }
    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "This action cannot be undone. If you have an issue with your order, please raise a dispute instead."
        font.pixelSize: 12
        color: AppColor.hint
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "cancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.answer(false)
        }
        AppButton {
            objectName: "confirmReceiptButton"
            highlighted: true
            Material.accent: AppColor.successFill
            text: "Yes, I received it"
            onClicked: dialog.answer(true)
        }
    }
}
