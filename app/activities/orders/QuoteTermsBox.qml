// The custom-quote terms of a bought item: a light blue box headed "Custom
// Quote Terms & Agreement", with the customer's requirement and the
// seller's terms when they are not empty. Each side names the seller's part
// in its own words (`replyHeading`).
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: box
    property string customerNotes
    property string sellerReply
    property string replyHeading: "Merchant Terms & Scope:"

    implicitHeight: quoteColumn.implicitHeight + 20
    radius: 10
    color: AppTheme.dark ? "#1E2A44" : "#EFF6FF"
    ColumnLayout {
        id: quoteColumn
        x: 10; y: 10
        width: parent.width - 20
        spacing: 4
        RowLayout {
            AppGlyph { text: "description"; font.pixelSize: 16; color: "#2563EB"; Accessible.ignored: true }
            AppLabel { text: "Custom Quote Terms & Agreement"; font.bold: true; font.pixelSize: 13; color: AppColor.ink("#2563EB", box.color) }
        }
        AppLabel {
            visible: box.customerNotes.length > 0
            text: "Customer Requirement:"
            font.bold: true
            font.pixelSize: 12
        }
        AppLabel {
            objectName: "quoteCustomerNotes"
            visible: box.customerNotes.length > 0
            Layout.fillWidth: true
            text: box.customerNotes
            wrapMode: Text.Wrap
            font.pixelSize: 12
        }
        AppLabel {
            visible: box.sellerReply.length > 0
            text: box.replyHeading
            font.bold: true
            font.pixelSize: 12
        }
        AppLabel {
            objectName: "quoteSellerReply"
            visible: box.sellerReply.length > 0
            Layout.fillWidth: true
            text: box.sellerReply
            wrapMode: Text.Wrap
            font.pixelSize: 12
        }
    }
}
