// The QR code of a listing's referral link, drawn here from the link itself
// (nothing is sent to a QR service), for flyers and posters. The same code
// goes to the clipboard as a picture with "Copy QR Code".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "salesRepQrDialog"

    property var catalog: null
    property string listingId
    // Read again when the catalogue changes (the rep's code arriving).
    readonly property var listing: catalog ? (catalog.listings, catalog.listing(listingId)) : ({})

    title: "QR Code: " + (listing.name || "")
    maxWidth: 420

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Scan this QR code or add it to print flyers & posters:"
        color: AppColor.sublabel
        font.pixelSize: 14
    }
    QrCodeView {
        id: qr
        objectName: "qrCode"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 200
        Layout.preferredHeight: 200
        text: dialog.listing.productLink || ""
        Accessible.name: "QR code of the referral link"
    }
    TextEdit {
        objectName: "qrLink"
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        horizontalAlignment: TextEdit.AlignHCenter
        textFormat: TextEdit.PlainText
        text: dialog.listing.productLink || ""
        color: AppColor.label
        font.pixelSize: 13
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppButton {
            objectName: "copyQrImage"
            flat: true
            text: "Copy QR Code"
            enabled: qr.valid
            onClicked: dialog.catalog.copyQrImage(dialog.listingId)
        }
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "qrClose"
            flat: true
            text: "Close"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "qrCopyLink"
            highlighted: true
            text: "Copy Link"
            enabled: qr.valid
            onClicked: {
                dialog.catalog.copyQrLink(dialog.listingId)
                dialog.close()
            }
        }
    }
}
