// "Verify Delivery PIN": the business types the 4-digit PIN the customer
// holds. "Cancel" closes it; the confirm button hands the typed text to
// `submit` (a function answering true when it took the PIN), and the dialog
// closes only then. The PIN is a secret: it is masked unless the eye button
// shows it, and a new empty field is made each time the dialog opens.
// Shared by the orders list and the sub-order page, which give their own
// wording.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "deliveryPinDialog"
    property var submit: null
    property string message: "Enter the 4-digit PIN provided by the customer to confirm delivery:"
    property string confirmText: "Verify & Deliver"
    // A caption above the field ("" for none) and the "n/4" counter below it.
    property string fieldLabel
    property bool showCounter: false
    property bool revealed: false
    title: "Verify Delivery PIN"
    maxWidth: 420

    function confirm() {
        if (typeof dialog.submit !== "function")
            return
        if (dialog.submit(pinField.text) === true)
            dialog.close()
    }

    onOpened: pinField.forceActiveFocus()

    AppLabel {
        objectName: "deliveryPinMessage"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: dialog.message
        color: AppColor.label
        font.pixelSize: 15
    }
    AppLabel {
        Layout.fillWidth: true
        visible: dialog.fieldLabel.length > 0
        text: dialog.fieldLabel
        color: AppColor.sublabel
        font.pixelSize: 13
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        TextField {
            id: pinField
            objectName: "deliveryPinField"
            Layout.fillWidth: true
            horizontalAlignment: TextInput.AlignHCenter
            maximumLength: 4
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            echoMode: dialog.revealed ? TextInput.Normal : TextInput.Password
            placeholderText: "••••"
            font.pixelSize: 26
            font.bold: true
            font.letterSpacing: 12
            Accessible.name: "Delivery PIN"
            // The name again: the toolkit reads a password field's
            // accessible name as empty (masked_text_accessible).
            readonly property string spokenName: "Delivery PIN"
            onAccepted: dialog.confirm()
        }
        AppIconButton {
            objectName: "revealPinButton"
            glyph: dialog.revealed ? "visibility_off" : "visibility"
            label: dialog.revealed ? "Hide PIN" : "Show PIN"
            onClicked: dialog.revealed = !dialog.revealed
        }
    }
    AppLabel {
        objectName: "deliveryPinCounter"
        Layout.fillWidth: true
        visible: dialog.showCounter
        horizontalAlignment: Text.AlignRight
        text: pinField.length + "/4"
        color: AppColor.hint
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "deliveryPinCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "deliveryPinConfirmButton"
            highlighted: true
            text: dialog.confirmText
            onClicked: dialog.confirm()
        }
    }
}
