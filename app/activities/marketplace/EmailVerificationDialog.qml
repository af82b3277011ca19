// Asked for when the backend refuses an order because the customer's e-mail
// address is not verified.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "emailVerificationDialog"
    title: "Email Verification Required"
    AppLabel {
        Layout.fillWidth: true
        text: "You must verify your email address before placing an online order."
        wrapMode: Text.WordWrap
    }
    RowLayout {
        Layout.alignment: Qt.AlignRight
        AppButton { objectName: "cancelButton"; flat: true; text: "Cancel"; onClicked: Navigator.back() }
        AppButton {
            objectName: "goToProfileButton"
            highlighted: true
            text: "Go to Profile"
            onClicked: { Navigator.back(); Navigator.open("/profile") }
        }
    }
}
