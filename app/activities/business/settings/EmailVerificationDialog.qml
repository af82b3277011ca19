// An action refused because the account is not verified (business creation
// by an unverified e-mail address; a withdrawal by an unverified e-mail or
// identity, with their own title and message): "Go to Profile" opens the
// profile, where it can be verified.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "emailVerificationDialog"
    title: "Email Verification Required"
    maxWidth: 420
    property string message: "You must verify your email address before creating a business."

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: dialog.message
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "emailVerificationCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "emailVerificationProfile"
            highlighted: true
            text: "Go to Profile"
            onClicked: {
                dialog.close()
                Navigator.open("/profile")
            }
        }
    }
}
