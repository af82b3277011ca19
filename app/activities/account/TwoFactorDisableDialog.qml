// "Disable 2FA": a current code from the authenticator app, handed to
// `request` by "Verify and Disable"; the cross, Escape and back close it
// without one.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "twoFactorDisableDialog"
    maxWidth: 420

    property QtObject request: null
    property QtObject controller: null
    readonly property color redAccent: AppColor.dangerText

    closePolicy: Popup.CloseOnEscape
    onClosed: if (request) request.dismiss()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        AppGlyph {
            text: "gpp_maybe"
            font.pixelSize: 28
            color: dialog.redAccent
        }
        AppLabel {
            Layout.fillWidth: true
            text: "Disable 2FA"
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        AppIconButton {
            objectName: "twoFactorDisableClose"
            label: "Close"
            icon.source: "qrc:/activities/auth/icons/close.svg"
            icon.color: AppColor.sublabel
            onClicked: dialog.close()
        }
    }
    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "To disable two-factor authentication, enter the current 6-digit code from your Authenticator app:"
        color: AppColor.label
    }
    TwoFactorCodeField {
        id: code
        Layout.fillWidth: true
        inputName: "twoFactorDisableCodeInput"
        errorName: "twoFactorDisableCodeError"
        accent: dialog.redAccent
    }
    AppButton {
        objectName: "twoFactorDisableButton"
        Layout.fillWidth: true
        text: "Verify and Disable"
        font.weight: Font.Bold
        Material.background: AppColor.dangerFill
        Material.foreground: AppColor.onDanger
        onClicked: {
            if (!code.validate())
                return
            if (dialog.request)
                dialog.request.answer(code.text)
            dialog.close()
        }
    }
}
