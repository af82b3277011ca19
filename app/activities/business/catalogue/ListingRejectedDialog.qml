// Why the marketplace rejected a listing, and what to do about it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "listingRejectedDialog"
    property string reason
    maxWidth: 440

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Icon {
            source: "qrc:/activities/business/icons/warning.svg"
            color: AppColor.dangerText
            size: 26
        }
        AppLabel {
            Layout.fillWidth: true
            text: "Listing Rejected"
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }
    AppLabel {
        objectName: "rejectionText"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Reason: " + dialog.reason + "\n\nPlease edit your listing to comply with platform guidelines and resubmit for approval."
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "rejectionOk"
            highlighted: true
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
