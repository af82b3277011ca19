// The settings page's "Delete Account" dialog: the current password
// (hidden, with an eye button), and with two-factor sign-in on the code of
// the authenticator or the e-mail. "Confirm Delete" hands both to the
// controller, which refuses an empty password or a missing code (the dialog
// stays) or starts the deletion (the dialog closes). Every opening starts
// empty with the password hidden; nothing typed is kept once it closes.
// Counter sales made under the account and not sent yet are not deleted
// with it: the dialog says how many there are and that the next member of
// the business who signs in sends them.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "deleteAccountDialog"
    property var controller: null
    readonly property bool needsCode: controller ? controller.is2faEnabled : false
    readonly property int unsentSales: controller ? controller.unsentSales : 0
    property bool showPassword: false

    title: "Delete Account"
    maxWidth: 460
    initialFocus: passwordField

    function confirm() {
        if (!dialog.controller)
            return
        if (dialog.controller.confirmDelete(passwordField.text, codeField.text))
            dialog.close()
    }

    onClosed: {
        passwordField.clear()
        codeField.clear()
        dialog.showPassword = false
    }

    AppLabel {
        Layout.fillWidth: true
        text: "This action is irreversible. To confirm deletion, please enter your current password."
        color: AppColor.sublabel
        wrapMode: Text.Wrap
    }
    AppLabel {
        objectName: "unsentSalesNotice"
        Layout.fillWidth: true
        visible: dialog.unsentSales > 0
        text: dialog.unsentSales === 1
              ? "1 counter sale made under this account is not sent yet. It is kept on this computer and sent when another member of the business signs in."
              : dialog.unsentSales + " counter sales made under this account are not sent yet. They are kept on this computer and sent when another member of the business signs in."
        wrapMode: Text.Wrap
    }
    TextField {
        id: passwordField
        objectName: "deletePasswordField"
        Layout.fillWidth: true
        placeholderText: "Current Password"
        echoMode: dialog.showPassword ? TextInput.Normal : TextInput.Password
        passwordCharacter: "•"
        rightPadding: 44
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: "Current Password"
        // The name again: the toolkit reads a password field's accessible
        // name as empty (masked_text_accessible).
        readonly property string spokenName: "Current Password"
        onAccepted: dialog.confirm()
        AppIconButton {
            objectName: "showPasswordButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: dialog.showPassword ? "Hide password" : "Show password"
            glyph: dialog.showPassword ? "visibility_off" : "visibility"
            glyphSize: 20
            glyphColor: AppColor.sublabel
            focusPolicy: Qt.NoFocus
            onClicked: dialog.showPassword = !dialog.showPassword
        }
    }
    AppLabel {
        objectName: "twoFactorNotice"
        Layout.fillWidth: true
        visible: dialog.needsCode
        text: "Two-factor authentication is enabled. Please enter the OTP code sent to your email or authenticator app."
        color: AppColor.sublabel
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    TextField {
        id: codeField
        objectName: "deleteCodeField"
        Layout.fillWidth: true
        visible: dialog.needsCode
        placeholderText: "2FA Verification Code"
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        Accessible.name: "2FA Verification Code"
        onAccepted: dialog.confirm()
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "deleteCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "confirmDeleteButton"
            text: "Confirm Delete"
            Material.background: AppColor.dangerFill
            Material.foreground: AppColor.onDanger
            onClicked: dialog.confirm()
        }
    }
}
