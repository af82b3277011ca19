// "/login": e-mail or user name and password; the controller signs in, asks
// for the two-factor code when the account needs it, and replaces the stack
// with the user's home.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

// Wider than 800: the form sits in a 500-wide glass card.
AuthScaffold {
    id: page
    objectName: "loginActivity"
    name: "login"
    cardWidth: 500
    readonly property LoginController controller: Services.put("LoginController") as LoginController
    initialFocus: emailField.input

    onBackRequested: Navigator.back()

    AppLabel {
        Layout.fillWidth: true
        text: "Login"
        color: "white"
        font.pixelSize: 30
        font.weight: Font.Bold
    }
    AppLabel {
        Layout.fillWidth: true
        Layout.topMargin: -8
        text: "Welcome back, kindly login"
        color: Qt.rgba(1, 1, 1, 0.85)
        font.pixelSize: 15
    }
    AppTextField {
        overGradient: true
        id: emailField
        objectName: "emailField"
        Layout.topMargin: 16
        label: "E-mail/Username"
        iconSource: Qt.resolvedUrl("icons/email.svg")
        fieldController: page.controller ? page.controller.emailController : null
    }
    AppTextField {
        overGradient: true
        objectName: "passwordField"
        label: "Password"
        iconSource: Qt.resolvedUrl("icons/lock.svg")
        echoMode: TextInput.Password
        fieldController: page.controller ? page.controller.passwordController : null
        // Enter signs in, as the button does (not while a sign-in runs).
        onAccepted: if (page.controller && !loginButton.loading) page.controller.startLogin()
    }
    AppButton {
        objectName: "forgotPasswordButton"
        Layout.alignment: Qt.AlignRight
        flat: true
        text: "Forgot Password?"
        font.capitalization: Font.MixedCase
        Material.foreground: "white"
        onClicked: page.controller.openForgotPassword()
    }
    Button {
        id: loginButton
        objectName: "loginButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        readonly property bool loading: page.controller ? page.controller.isLoading : false
        enabled: !loading
        highlighted: true
        Material.accent: AppColor.primaryFill
        text: "Login"
        onClicked: page.controller.startLogin()
        contentItem: Item {
            implicitHeight: 24
            BusyIndicator {
                objectName: "loginSpinner"
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: loginButton.loading
                running: visible
                Material.accent: AppColor.onPrimary
            }
            AppLabel {
                anchors.centerIn: parent
                visible: !loginButton.loading
                text: loginButton.text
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
            text: "Don't have an account?"
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        AppButton {
            objectName: "registerButton"
            flat: true
            text: "Register"
            font.capitalization: Font.MixedCase
            font.weight: Font.Bold
            Material.foreground: "white"
            onClicked: page.controller.openRegister()
        }
    }
}
