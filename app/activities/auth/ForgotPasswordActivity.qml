// "/forgot-password": asks the backend to e-mail a password-reset link and
// returns to the page below when it has.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AuthScaffold {
    id: page
    objectName: "forgotPasswordActivity"
    name: "forgotPassword"
    cardWidth: 540
    readonly property ForgotPasswordController controller: Services.put("ForgotPasswordController") as ForgotPasswordController
    readonly property bool loading: controller ? controller.isLoading : false

    initialFocus: emailField.input
    onBackRequested: Navigator.back()

    AppLabel {
        Layout.fillWidth: true
        text: "Reset Password"
        color: "white"
        font.pixelSize: 30
        font.weight: Font.Bold
    }
    AppLabel {
        Layout.fillWidth: true
        Layout.topMargin: -8
        text: "Enter your email and we'll send you a reset link."
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.85)
        font.pixelSize: 15
    }
    AppTextField {
        overGradient: true
        id: emailField
        objectName: "emailField"
        Layout.topMargin: 16
        label: "Email Address"
        iconSource: Qt.resolvedUrl("icons/email.svg")
        fieldController: page.controller ? page.controller.emailController : null
    }
    AppButton {
        id: sendButton
        objectName: "sendButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        enabled: !page.loading
        highlighted: true
        Material.accent: AppColor.primaryFill
        text: "Send Reset Link"
        onClicked: page.controller.startRequest()
        contentItem: Item {
            implicitHeight: 24
            BusyIndicator {
                objectName: "sendSpinner"
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: page.loading
                running: visible
                Material.accent: AppColor.onPrimary
            }
            AppLabel {
                anchors.centerIn: parent
                visible: !page.loading
                text: sendButton.text
                color: AppColor.onPrimary
                font.weight: Font.Bold
                font.pixelSize: 16
            }
        }
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        AppLabel {
            text: "Remember your password?"
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        AppButton {
            objectName: "logInButton"
            flat: true
            text: "Log In"
            font.capitalization: Font.MixedCase
            font.weight: Font.Bold
            Material.foreground: "white"
            onClicked: page.controller.backToLogin()
        }
    }
}
