// Business creation refused because the account's e-mail address is not
// verified: "Go to Profile" opens the profile, where it can be verified.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

AppDialog {
    id: dialog
    objectName: "emailVerificationDialog"
    title: "Email Verification Required"
    maxWidth: 420

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "You must verify your email address before creating a business."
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
