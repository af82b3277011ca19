// "Setup 2FA": the new secret as a QR code (drawn here, black on white with
// its quiet zone in either theme) and as text to copy, then the code the
// authenticator app makes. "Verify and Enable" hands a valid code to
// `request`; the cross, Escape and back close it without one. The secret
// and its address live only in this dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "twoFactorSetupDialog"
    maxWidth: 440

    property QtObject request: null
    property QtObject controller: null
    property string secret
    property string provisioningUri

    closePolicy: Popup.CloseOnEscape
    onClosed: if (request) request.dismiss()

    Flickable {
        id: scroller
        objectName: "twoFactorSetupScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(column.implicitHeight,
                                         (Overlay.overlay ? Overlay.overlay.height : 800) - 96)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AppGlyph {
                    text: "security"
                    font.pixelSize: 28
                    color: AppColor.primaryInk
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: "Setup 2FA"
                    color: AppColor.label
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                AppIconButton {
                    objectName: "twoFactorSetupClose"
                    label: "Close"
                    icon.source: "qrc:/activities/auth/icons/close.svg"
                    icon.color: AppColor.sublabel
                    onClicked: dialog.close()
                }
            }
            AppLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "1. Scan this QR Code with your Authenticator app (Google Authenticator, Authy, etc.):"
                color: AppColor.label
            }
            // White whatever the theme: a scanner needs dark modules on light.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 174
                implicitHeight: 174
                radius: 10
                color: "white"
                border.color: "#E0E0E0"
                QrCodeView {
                    objectName: "twoFactorQrCode"
                    anchors.centerIn: parent
                    width: 150
                    height: 150
                    text: dialog.provisioningUri
                    quietZone: 2
                    Accessible.name: "QR code of the two-factor secret"
                }
            }
            AppLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Or copy this secret key manually if you cannot scan the code:"
                color: AppColor.sublabel
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: secretRow.implicitHeight + 16
                radius: 8
                color: AppColor.inputBackground
                RowLayout {
                    id: secretRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 8
                    TextEdit {
                        objectName: "twoFactorSecretText"
                        Layout.fillWidth: true
                        text: dialog.secret
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "Courier"
                        font.bold: true
                        font.pixelSize: 15
                        color: AppColor.label
                        selectionColor: AppColor.primaryInk
                    }
                    AppIconButton {
                        objectName: "twoFactorCopySecret"
                        label: "Copy secret key"
                        glyph: "content_copy"
                        glyphColor: AppColor.primaryInk
                        onClicked: if (dialog.controller) dialog.controller.copySecret(dialog.secret)
                    }
                }
            }
            AppLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "2. Enter the 6-digit verification code generated by your Authenticator app:"
                color: AppColor.label
            }
            TwoFactorCodeField {
                id: code
                Layout.fillWidth: true
                inputName: "twoFactorSetupCodeInput"
                errorName: "twoFactorSetupCodeError"
            }
            AppButton {
                objectName: "twoFactorEnableButton"
                Layout.fillWidth: true
                text: "Verify and Enable"
                font.weight: Font.Bold
                Material.background: AppColor.primaryFill
                Material.foreground: AppColor.onPrimary
                onClicked: {
                    if (!code.validate())
                        return
                    if (dialog.request)
                        dialog.request.answer(code.text)
                    dialog.close()
                }
            }
        }
    }
}
