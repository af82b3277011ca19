// The code of a payout: the wallet's one-time code or the rep's cash permit
// code, six characters. "Confirm" with six characters closes the dialog and
// hands the code on as typed; fewer shows "Please enter a valid 6-digit OTP"
// and keeps it open. "Cancel" (or Escape) ends the payout. The code is a
// secret: it is not kept once the dialog has closed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "otpVerificationDialog"
    property var controller: null
    property string message
    property bool submitted: false
    maxWidth: 440
    initialFocus: codeField

    function confirm() {
        if (codeField.text.length !== 6) {
            ToastHelper.tell(ToastHelper.Plain, "Error", "Please enter a valid 6-digit OTP")
            return
        }
        const code = codeField.text
        const c = dialog.controller
        dialog.submitted = true
        codeField.clear()
        dialog.close()
        if (c)
            c.submitCode(code)
    }

    // The flow ended without this dialog (the page's controller closed,
    // the session changed): nothing is left to answer.
    Connections {
        target: dialog.controller
        function onPayoutChanged() {
            if (!dialog.controller.isPayoutRunning)
                dialog.close()
        }
    }

    onClosed: {
        codeField.clear()
        if (!dialog.submitted && dialog.controller)
            dialog.controller.cancelPayout()
    }

    AppLabel {
        objectName: "otpMessage"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: dialog.message
        color: AppColor.label
        font.pixelSize: 15
    }
    TextField {
        id: codeField
        objectName: "otpCodeField"
        Layout.fillWidth: true
        placeholderText: "OTP Code"
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        Accessible.name: "OTP Code"
        onAccepted: dialog.confirm()
    }
    AppLabel {
        objectName: "otpCount"
        Layout.alignment: Qt.AlignRight
        text: codeField.length + "/6"
        color: AppColor.sublabel
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "otpCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "otpConfirmButton"
            highlighted: true
            text: "Confirm"
            onClicked: dialog.confirm()
        }
    }
}
