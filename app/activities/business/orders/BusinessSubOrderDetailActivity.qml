// "/business-sub-order-detail" ({"subOrderId"}): the business's page for one
// sub-order: the summary, the countdown of its state, the items with any
// custom-quote terms, the totals with every fee, the delivery PIN and the
// message to the customer, the funds held after delivery, the dispute and
// the extension request with their answers, and the timeline. The
// controller loads it and runs every action; the page draws
// BusinessSubOrderView's reading of the record.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components
import Vendrova.Pages

Item {
    id: page
    objectName: "businessSubOrderDetailActivity"

    readonly property BusinessSubOrderDetailController controller: Services.put("BusinessSubOrderDetailController") as BusinessSubOrderDetailController
    readonly property var record: controller ? controller.subOrder : ({})
    readonly property var view: BusinessSubOrderView.view(record, BusinessCurrency.code)
    readonly property string loadError: controller ? controller.loadError : ""
    readonly property var timeline: controller ? controller.timeline : []
    readonly property color lineColor: AppTheme.dark ? "#2E3348" : "#E5E7EB"
    function flag(name) { return controller ? controller[name] === true : false }

    function askPin() {
        const c = page.controller
        Dialogs.open(Qt.resolvedUrl("DeliveryPinDialog.qml"), {
            message: "Enter the 4-digit PIN provided by the customer to mark this order as DELIVERED.",
            confirmText: "Verify",
            fieldLabel: "Delivery PIN",
            showCounter: true,
            submit: function(typed) { return c ? c.submitPin(typed) : false }
        })
    }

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
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "Order Details"
            font.pixelSize: 20
            font.bold: true
        }
    }

    BusyIndicator {
        objectName: "subOrderLoading"
        anchors.centerIn: parent
        visible: page.view.empty && page.loadError === ""
        running: visible
        Material.accent: AppColor.primaryInk
    }

    ColumnLayout {
        objectName: "subOrderLoadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: page.view.empty && page.loadError !== ""
        spacing: 12
        AppLabel {
            objectName: "subOrderLoadErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.loadError
            color: AppColor.sublabel
            font.pixelSize: 15
        }
        AppButton {
            objectName: "retryDetailButton"
            Layout.alignment: Qt.AlignHCenter
            visible: page.controller !== null && page.controller.subOrderId !== ""
            enabled: !page.flag("isLoadingDetail")
            text: "Try again"
            onClicked: page.controller.reload()
        }
    }

    Flickable {
        id: flick
        objectName: "subOrderScroll"
        visible: !page.view.empty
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

            // The order, its state, the customer and the date.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 28
                radius: 14
                color: AppColor.surface
                border.width: 1
                border.color: page.lineColor
                ColumnLayout {
                    id: summary
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AppLabel {
                            objectName: "orderNumber"
                            Layout.fillWidth: true
                            text: page.view.orderNumText || ""
                            font.bold: true
                            font.pixelSize: 17
                            elide: Text.ElideRight
                        }
                        SubOrderStatusBadge {
                            objectName: "subOrderStatus"
                            status: page.view.status || "UNKNOWN"
                        }
                    }
                    Repeater {
                        model: [
                            { glyph: "person", label: "Customer", value: page.view.customerName || "", name: "customerRow" },
                            { glyph: "calendar_today", label: "Date", value: page.view.dateText || "", name: "dateRow" }
                        ]
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 8
                            AppGlyph {
                                text: modelData.glyph
                                font.pixelSize: 18
                                color: AppColor.sublabel
                                Accessible.ignored: true
                            }
                            AppLabel { text: modelData.label + ": "; color: AppColor.sublabel }
                            AppLabel {
                                objectName: modelData.name
                                Layout.fillWidth: true
                                text: modelData.value
                                color: AppColor.label
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            // The deadline of the state.
            DeliveryCountdownCard {
                objectName: "subOrderCountdown"
                visible: (page.view.countdownTitle || "") !== ""
                Layout.fillWidth: true
                targetDate: page.view.countdownTarget
                title: page.view.countdownTitle || ""
                canExtend: false
            }

            // Items and totals.
            AppLabel { text: "Items Ordered"; font.bold: true; font.pixelSize: 17 }
            Repeater {
                model: page.view.items || []
                delegate: Rectangle {
                    id: itemCard
                    required property var modelData
                    required property int index
                    objectName: "itemCard_" + index
                    Layout.fillWidth: true
                    implicitHeight: itemColumn.implicitHeight + 28
                    radius: 14
                    color: AppColor.surface
                    border.width: 1
                    border.color: page.lineColor
                    ColumnLayout {
                        id: itemColumn
                        x: 14; y: 14
                        width: parent.width - 28
                        spacing: 10
                        OrderItemRow {
                            Layout.fillWidth: true
                            name: itemCard.modelData.name
                            priceLine: itemCard.modelData.quantityText + "  •  " + itemCard.modelData.unitText
                            lineTotal: itemCard.modelData.totalText
                            mediaUrl: itemCard.modelData.mediaUrl
                        }
                        QuoteTermsBox {
                            objectName: "quoteTerms_" + itemCard.index
                            visible: itemCard.modelData.hasQuote
                            Layout.fillWidth: true
                            customerNotes: itemCard.modelData.customerNotes
                            sellerReply: itemCard.modelData.sellerReply
                            replyHeading: "Your Quote Terms & Scope:"
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: totals.implicitHeight + 28
                radius: 14
                color: AppColor.surface
                border.width: 1
                border.color: page.lineColor
                ColumnLayout {
                    id: totals
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 8
                    Repeater {
                        model: page.view.totalRows || []
                        delegate: OrderSummaryRow {
                            required property var modelData
                            required property int index
                            objectName: "totalRow_" + index
                            Layout.fillWidth: true
                            label: modelData.label
                            amount: modelData.amount
                        }
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                    OrderSummaryRow {
                        objectName: "subOrderTotal"
                        Layout.fillWidth: true
                        label: "Total Amount"
                        amount: page.view.totalText || ""
                        strong: true
                    }
                }
            }

            // What the business can do now.
            RowLayout {
                Layout.fillWidth: true
                visible: page.view.showPin === true || (page.view.userId || "") !== ""
                spacing: 12
                AppButton {
                    objectName: "verifyPinButton"
                    visible: page.view.showPin === true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    highlighted: true
                    readonly property bool busy: page.flag("isVerifyingPin")
                    enabled: !busy
                    text: busy ? "" : "Verify Delivery PIN"
                    Accessible.name: "Verify Delivery PIN"
                    onClicked: page.askPin()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22; height: 22
                        visible: parent.busy
                        running: visible
                        Material.accent: "white"
                    }
                }
                AppButton {
                    objectName: "messageCustomerButton"
                    visible: (page.view.userId || "") !== ""
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !page.flag("isStartingChat")
                    text: "Message"
                    icon.source: "qrc:/activities/business/icons/inbox.svg"
                    onClicked: page.controller.chatWithCustomer(page.view.userId, page.view.customerName)
                }
            }

            // Delivered: the money waits for the customer's review window.
            Rectangle {
                objectName: "fundsPanel"
                visible: page.view.showFunds === true
                Layout.fillWidth: true
                implicitHeight: fundsColumn.implicitHeight + 28
                radius: 14
                color: "#E8F5E9"
                border.width: 1
                border.color: "#A5D6A7"
                ColumnLayout {
                    id: fundsColumn
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        AppGlyph { text: "account_balance_wallet"; font.pixelSize: 20; color: AppColor.successText; Accessible.ignored: true }
                        AppLabel {
                            Layout.fillWidth: true
                            text: "Order Delivered - Funds Escrowed"
                            font.bold: true
                            color: AppColor.ink(AppColor.successFill, "#E8F5E9")
                            wrapMode: Text.Wrap
                        }
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: "This order has been delivered. Funds will automatically be credited to your business wallet once the 3-day customer review window expires."
                        wrapMode: Text.Wrap
                        color: "#424242"
                    }
                    DisputeCountdownWidget {
                        objectName: "fundsCountdown"
                        readonly property bool known: page.view.fundsTarget !== undefined && !isNaN(page.view.fundsTarget.getTime())
                        visible: known
                        label: "Funds released to wallet in:"
                        deadline: known ? page.view.fundsTarget : new Date(NaN)
                    }
                }
            }

            DisputePanel {
                visible: page.view.showDispute === true
                Layout.fillWidth: true
                panel: page.view.dispute || ({})
                escalating: page.flag("isEscalating")
                openingDispute: page.flag("isOpeningDispute")
                aiTextColor: "#757575"
                filledActions: true
                onEvidenceRequested: page.controller.respondToDispute(page.view.disputeId)
                onEscalateRequested: page.controller.escalateDispute()
                onReopenRequested: page.controller.respondToDispute(page.view.disputeId)
            }

            // The customer asks for more time.
            Rectangle {
                objectName: "extensionPanel"
                visible: page.view.showExtension === true
                Layout.fillWidth: true
                implicitHeight: extensionColumn.implicitHeight + 28
                radius: 14
                color: "#E3F2FD"
                border.width: 1
                border.color: "#90CAF9"
                ColumnLayout {
                    id: extensionColumn
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        AppGlyph { text: "schedule"; font.pixelSize: 20; color: AppColor.infoFill; Accessible.ignored: true }
                        AppLabel {
                            objectName: "extensionTitle"
                            Layout.fillWidth: true
                            text: "Delivery Extension Requested (" + page.view.extensionDays + " Days)"
                            font.bold: true
                            color: "#0D47A1"
                            wrapMode: Text.Wrap
                        }
                    }
                    AppLabel {
                        objectName: "extensionText"
                        Layout.fillWidth: true
                        text: "The buyer requested to extend the delivery deadline by " + page.view.extensionDays
                              + " days. You can accept or decline this request."
                        wrapMode: Text.Wrap
                        color: "#424242"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        AppButton {
                            objectName: "declineExtensionButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !page.flag("isRespondingToExtension")
                            text: "Decline"
                            Material.background: "white"
                            Material.foreground: AppColor.dangerFill
                            onClicked: page.controller.respondToExtension(false)
                        }
                        AppButton {
                            objectName: "acceptExtensionButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !page.flag("isRespondingToExtension")
                            text: "Accept"
                            Material.background: AppColor.successFill
                            Material.foreground: AppColor.onSuccess
                            onClicked: page.controller.respondToExtension(true)
                        }
                    }
                }
            }

            // The history.
            AppLabel { text: "Order Timeline"; font.bold: true; font.pixelSize: 17 }
            SubOrderTimelineWidget {
                objectName: "subOrderTimeline"
                Layout.fillWidth: true
                events: page.timeline
            }
        }
    }
}
