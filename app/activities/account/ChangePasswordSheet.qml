// The change-password sheet of the settings page, at the bottom of the
// window: the current, new and confirmation passwords (hidden) and "Update
// Password". The texts live in the controller; they are emptied when the
// sheet closes, however it closes. The sheet closes itself when the backend
// accepted the new password, and when the answer was lost (the password may
// have changed).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "changePasswordSheet"
    property var controller: null
    readonly property bool busy: controller ? controller.isChangingPassword : false

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24
    radius: 20
    initialFocus: currentField

    onClosed: if (controller) controller.clearPasswordFields()

    Connections {
        target: sheet.controller
        function onPasswordUpdated() { sheet.close() }
        // The change may have gone through: it is not offered again.
        function onPasswordUnconfirmed() { sheet.close() }
    }

    component PasswordField: TextField {
        property var fieldController: null
        Layout.fillWidth: true
        echoMode: TextInput.Password
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: placeholderText
        // The name again: the toolkit reads a password field's accessible
        // name as empty (masked_text_accessible).
        readonly property string spokenName: placeholderText
        text: fieldController ? fieldController.text : ""
        onTextEdited: if (fieldController) fieldController.text = text
        onAccepted: if (!sheet.busy && sheet.controller) sheet.controller.startUpdatePassword()
    }

    contentItem: ColumnLayout {
        spacing: 12
        AppLabel {
            objectName: "changePasswordTitle"
            Layout.fillWidth: true
            text: "Change Password"
            font.pixelSize: 20
            font.bold: true
        }
        AppLabel {
            Layout.fillWidth: true
            text: "Kindly fill in details to update your security credentials."
            color: AppColor.sublabel
            wrapMode: Text.Wrap
        }
        PasswordField {
            id: currentField
            objectName: "currentPasswordField"
            Layout.topMargin: 8
            placeholderText: "Current Password"
            fieldController: sheet.controller ? sheet.controller.currentPasswordController : null
        }
        PasswordField {
            objectName: "newPasswordField"
            placeholderText: "New Password"
            fieldController: sheet.controller ? sheet.controller.newPasswordController : null
        }
        PasswordField {
            objectName: "confirmPasswordField"
            placeholderText: "Confirm New Password"
            fieldController: sheet.controller ? sheet.controller.confirmPasswordController : null
        }
        AppButton {
            id: updateButton
            objectName: "updatePasswordButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 52
            highlighted: true
            enabled: sheet.controller !== null && !sheet.controller.isLoading
            text: "Update Password"
            Accessible.name: text
            onClicked: sheet.controller.startUpdatePassword()
            contentItem: Item {
                implicitHeight: 24
                BusyIndicator {
                    objectName: "updatePasswordSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: sheet.busy
                    running: visible
                }
                AppLabel {
                    anchors.centerIn: parent
                    visible: !sheet.busy
                    text: updateButton.text
                    color: updateButton.labelColor
                    font.weight: Font.Bold
                    font.pixelSize: 15
                }
            }
        }
    }
}
