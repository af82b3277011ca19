// The bank account verify sheet: the one-time code the backend e-mailed
// after an add or a modify of the account `bankAccountId`. The sheet closes
// once the account is verified, and stays open for another code otherwise.
// The code goes into the request and nowhere else.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "bankVerifySheet"

    // The billing page's PaymentsController.
    property var controller: null
    property string bankAccountId

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    // The button follows the page's busy flag as well as the sheet's own.
    readonly property bool busy: verifier.isVerifying || (!!controller && controller.isSubmitting === true)
    width: Math.min(windowWidth, 560)
    height: Math.min(windowHeight - 24, body.implicitHeight + 48)
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0
    initialFocus: otpField.input

    BankVerifyController {
        id: verifier
        onVerified: sheet.close()
        onUnconfirmed: sheet.close()
    }

    Component.onCompleted: verifier.start(sheet.controller, sheet.bankAccountId)
    onClosed: {
        verifier.close()
        otpField.text = ""
    }

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 24
            y: 12
            width: flick.width - 48
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 5
                radius: 3
                color: AppColor.hint
            }
            RowLayout {
                Layout.fillWidth: true
                AppLabel {
                    Layout.fillWidth: true
                    text: "Verify Bank Account"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: AppColor.label
                }
                AppIconButton {
                    objectName: "bankVerifyClose"
                    glyph: "close"
                    label: "Close"
                    onClicked: sheet.close()
                }
            }
            AppTextField {
                id: otpField
                objectName: "bankVerifyOtp"
                Layout.fillWidth: true
                label: "Verification OTP"
                placeholder: "Enter 6-digit OTP sent to your phone/email"
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            Connections {
                target: otpField.input
                function onAccepted() { verifier.verify(otpField.text) }
            }
            AppButton {
                objectName: "bankVerifyButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                highlighted: true
                enabled: !sheet.busy
                text: sheet.busy ? "" : "Verify Account"
                Accessible.name: "Verify Account"
                onClicked: verifier.verify(otpField.text)
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: sheet.busy
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                    Material.accent: "white"
                }
            }
        }
    }
}
