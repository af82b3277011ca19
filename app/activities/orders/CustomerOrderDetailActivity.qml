// "/customer-order-detail": one whole order of the signed-in customer, its
// summary and one card per store's sub-order; "View Order" opens the
// sub-order's page. Opened with "order_id" (the checkout's success dialog
// replaces itself with it); without one it shows "Invalid order ID.".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "customerOrderDetailActivity"

    readonly property string orderId: {
        const id = Navigator.currentArguments().order_id
        return id === undefined || id === null ? "" : String(id)
    }
    // Nothing is registered or requested without an id.
    readonly property CustomerOrderDetailController controller: orderId.length > 0 ? (Services.put("CustomerOrderDetailController") as CustomerOrderDetailController) : null
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property color lineColor: AppTheme.dark ? "#2E3348" : "#E5E7EB"

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        AppIconButton {
            objectName: "backButton"
            label: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: "qrc:/activities/auth/icons/back.svg"
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: page.controller ? "Order Details" : "Error"
            font.pixelSize: 20
            font.bold: true
        }
    }

    AppLabel {
        objectName: "invalidOrderText"
        anchors.centerIn: parent
        visible: !page.controller
        text: "Invalid order ID."
        color: AppColor.sublabel
    }

    BusyIndicator {
        objectName: "orderLoading"
        anchors.centerIn: parent
        visible: page.loading
        running: visible
        Material.accent: AppColor.primaryInk
    }

    ColumnLayout {
        objectName: "orderFailed"
        anchors.centerIn: parent
        visible: page.controller !== null && !page.loading && !page.controller.hasOrder
        spacing: 12
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Failed to load order details."
            color: AppColor.sublabel
        }
    }

    Flickable {
        id: flick
        objectName: "orderScroll"
        visible: page.controller !== null && !page.loading && page.controller.hasOrder
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Math.max(16, (flick.width - width) / 2)
            y: 8
            width: Math.min(flick.width - 32, 760)
            spacing: 16

            // The order's summary.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 32
                radius: 16
                color: AppColor.surface
                border.width: 1
                border.color: page.lineColor
                ColumnLayout {
                    id: summary
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel {
                            objectName: "orderTitle"
                            Layout.fillWidth: true
                            text: page.controller ? page.controller.title : ""
                            font.bold: true
                            font.pixelSize: 18
                            elide: Text.ElideRight
                        }
                        OrderStatusBadge {
                            objectName: "orderStatus"
                            status: page.controller ? page.controller.status : ""
                        }
                    }
                    AppLabel {
                        objectName: "orderDate"
                        text: page.controller ? page.controller.dateText : ""
                        color: AppColor.sublabel
                        font.pixelSize: 13
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                    AppLabel { text: "Total Amount"; color: AppColor.sublabel }
                    AppLabel {
                        objectName: "orderTotal"
                        text: page.controller ? page.controller.totalText : ""
                        color: AppColor.primaryInk
                        font.bold: true
                        font.pixelSize: 24
                    }
                }
            }

            AppLabel { text: "Items by Business"; font.bold: true; font.pixelSize: 17 }

            Repeater {
                objectName: "subOrderCards"
                model: page.controller ? page.controller.subOrderCards : []
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "subOrderCard_" + index
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight
                    radius: 14
                    color: AppColor.surface
                    border.width: 1
                    border.color: page.lineColor
                    clip: true

                    ColumnLayout {
                        id: cardColumn
                        width: parent.width
                        spacing: 0

                        // Header band: the store, its status, "View Order".
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: header.implicitHeight + 24
                            color: AppTheme.dark ? "#22263A" : "#F9FAFB"
                            radius: 14
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 14; color: parent.color }
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: page.lineColor }
                            RowLayout {
                                id: header
                                x: 12; y: 12
                                width: parent.width - 24
                                spacing: 10
                                AppGlyph {
                                    text: "store"
                                    font.pixelSize: 22
                                    color: AppColor.primaryInk
                                    Accessible.ignored: true
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    AppLabel {
                                        objectName: "subOrderBusiness_" + card.index
                                        Layout.fillWidth: true
                                        text: card.modelData.businessName
                                        font.bold: true
                                        elide: Text.ElideRight
                                    }
                                    OrderStatusBadge {
                                        objectName: "subOrderStatus_" + card.index
                                        status: card.modelData.status
                                        pill: false
                                    }
                                }
                                AppButton {
                                    objectName: "viewOrderButton_" + card.index
                                    text: "View Order"
                                    flat: true
                                    highlighted: true
                                    font.pixelSize: 13
                                    onClicked: page.controller.openSubOrder(card.index)
                                }
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.margins: 12
                            spacing: 12
                            Repeater {
                                model: card.modelData.items
                                delegate: OrderItemRow {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    name: modelData.name
                                    priceLine: modelData.priceLine
                                    lineTotal: modelData.lineTotal
                                    mediaUrl: modelData.mediaUrl
                                }
                            }
                        }

                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.margins: 12
                            spacing: 6
                            AppLabel {
                                objectName: "subOrderNumber_" + card.index
                                visible: card.modelData.orderNumLine.length > 0
                                text: card.modelData.orderNumLine
                                color: AppColor.sublabel
                                font.pixelSize: 12
                            }
                            Repeater {
                                model: card.modelData.summaryRows
                                delegate: OrderSummaryRow {
                                    required property var modelData
                                    required property int index
                                    objectName: "subOrderRow_" + card.index + "_" + index
                                    Layout.fillWidth: true
                                    label: modelData.label
                                    amount: modelData.amount
                                }
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                            OrderSummaryRow {
                                objectName: "subOrderTotal_" + card.index
                                Layout.fillWidth: true
                                label: "Sub-order Total:"
                                amount: card.modelData.totalText
                                strong: true
                            }
                        }
                    }
                }
            }
        }
    }
}
