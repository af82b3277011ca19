// The order went through: the total paid and one card per sub-order, and
// "View Order Details", which empties the cart and opens the order.
// Tapping outside does not close it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "checkoutSuccessDialog"
    // The placement answer's "data".
    property var data: ({})
    // The checkout currency, the last fallback before "NGN".
    property string checkoutCurrency: ""
    // Called after the cart was emptied, with the order id ("" when none).
    property var onViewOrder: null

    readonly property var subOrders: Array.isArray(data.sub_orders) ? data.sub_orders : []
    readonly property real total: (Number(data.total_amount) || 0) / 100
    readonly property string currency: {
        const first = [data.checkout_currency, data.currency,
                       subOrders.length > 0 ? subOrders[0].business_currency : "", checkoutCurrency]
        for (let i = 0; i < first.length; ++i)
            if (first[i] !== undefined && first[i] !== null && String(first[i]).length > 0)
                return String(first[i])
        return "NGN"
    }
    readonly property string orderId: {
        const id = data.order_id !== undefined && data.order_id !== null ? data.order_id
                 : data.id !== undefined && data.id !== null ? data.id
                 : subOrders.length > 0 && subOrders[0].order_id !== undefined && subOrders[0].order_id !== null ? subOrders[0].order_id
                 : ""
        return String(id)
    }

    closePolicy: Popup.NoAutoClose
    maxWidth: 480

    RowLayout {
        spacing: 8
        AppGlyph { text: "check_circle"; font.pixelSize: 28; color: AppColor.successText }
        AppLabel { text: "Order Successful!"; font.pixelSize: 20; font.bold: true }
    }
    Flickable {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 360)
        contentHeight: content.implicitHeight
        clip: true
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 10
            AppLabel { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "Your order has been placed successfully."; wrapMode: Text.WordWrap }
            Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
            RowLayout {
                Layout.fillWidth: true
                AppLabel { Layout.fillWidth: true; text: "Total Paid" }
                AppLabel { objectName: "totalPaidText"; text: CurrencyFormat.format(dialog.currency, dialog.total); font.bold: true; color: AppColor.primaryInk }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
            AppLabel { text: "Sub-orders"; font.bold: true }
            Repeater {
                model: dialog.subOrders
                delegate: Rectangle {
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: subColumn.implicitHeight + 16
                    radius: 8
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.08)
                    ColumnLayout {
                        id: subColumn
                        x: 8; y: 8
                        width: parent.width - 16
                        RowLayout {
                            Layout.fillWidth: true
                            AppLabel { Layout.fillWidth: true; text: modelData.business_name || "Local Shop"; font.bold: true; elide: Text.ElideRight }
                            AppLabel { text: CurrencyFormat.format(modelData.business_currency || dialog.currency, (Number(modelData.total_amount) || 0) / 100) }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            // The status in the words and colours of the order pages.
                            SubOrderStatusBadge {
                                objectName: "subOrderStatus"
                                status: modelData.status ? String(modelData.status) : "PAID"
                            }
                            Item { Layout.fillWidth: true }
                            AppLabel {
                                readonly property string id: modelData.id !== undefined && modelData.id !== null ? String(modelData.id) : ""
                                text: "ID: " + (id.length > 8 ? id.substring(0, 8) : id)
                                color: AppColor.sublabel
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }
    AppButton {
        objectName: "viewOrderDetailsButton"
        Layout.fillWidth: true
        highlighted: true
        text: "View Order Details"
        onClicked: {
            const id = dialog.orderId
            const done = dialog.onViewOrder
            dialog.close()
            if (done)
                done(id)
        }
    }
}
