// The two-factor code of a sign-in: six characters, then "Verify and Login".
// The answer goes to `request` (submit with the code, or dismiss).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "twoFactorDialog"
    // Nulled when the request goes.
    property QtObject request: null
    // A tap outside does not close it; the cross, Escape and back do.
    closePolicy: Popup.CloseOnEscape

    onClosed: if (request) request.dismiss()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Image {
                sourceSize: Qt.size(28, 28)
                source: "icons/shield.svg"
            }
            AppLabel {
                Layout.fillWidth: true
                text: "2FA Verification"
                color: AppColor.label
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            ToolButton {
                objectName: "twoFactorCloseButton"
                Accessible.name: "Close"
                icon.source: Qt.resolvedUrl("icons/close.svg")
                icon.color: AppColor.sublabel
                onClicked: dialog.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.3)
        }
        AppLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Two-factor authentication is active on your account. Please enter the code from your Authenticator app or check your email:"
            color: AppColor.sublabel
        }
        TwoFactorCodeField {
            id: code
            Layout.fillWidth: true
        }
        AppButton {
            objectName: "twoFactorVerifyButton"
            Layout.fillWidth: true
            highlighted: true
            text: "Verify and Login"
            font.weight: Font.Bold
            onClicked: {
                if (!code.validate())
                    return
                // The code goes first; closing afterwards only dismisses an
                // unanswered request.
                if (dialog.request)
                    dialog.request.submit(code.text)
                dialog.close()
            }
        }
    }
}
