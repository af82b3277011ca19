// "/customer-sub-order-detail": the customer's page for one sub-order: the
// seller and the state, the delivery PIN, the items with their quote terms
// and reviews, the totals, the deadline countdown, the actions the state
// allows, the dispute panel and the timeline. Opened with "sub_order" and
// "default_currency"; the controller owns the record and every action, the
// page draws SubOrderDetailView's reading of it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "customerSubOrderDetailActivity"

    readonly property CustomerSubOrderDetailController controller: Services.put("CustomerSubOrderDetailController") as CustomerSubOrderDetailController
    // The record as the opening page passed it until a controller holds it.
    readonly property var record: controller ? controller.subOrder : (Navigator.currentArguments().sub_order || ({}))
    readonly property string defaultCurrency: controller ? controller.defaultCurrency
                                                         : String(Navigator.currentArguments().default_currency || "")
    readonly property var view: SubOrderDetailView.view(record, defaultCurrency)
    // Busy per action: each button waits only for its own request.
    function flag(name) { return controller ? controller[name] === true : false }
    readonly property var timeline: controller ? controller.timeline : []
    readonly property color lineColor: AppTheme.dark ? "#2E3348" : "#E5E7EB"

    // Runs an action of the controller by name (with its arguments).
    function run(action, args) {
        if (!controller || typeof controller[action] !== "function") {
            console.warn("CustomerSubOrderDetailActivity: no action " + action)
            return
        }
        controller[action].apply(controller, args || [])
    }
    function openReview(listingId, name) {
        Dialogs.open(Qt.resolvedUrl("ReviewSheet.qml"), {
            listingId: listingId,
            listingName: name,
            submit: function(id, rating, comment) { page.run("submitReview", [id, rating, comment]) }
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
            text: "Sub Order Details"
            font.pixelSize: 20
            font.bold: true
        }
    }

    AppLabel {
        objectName: "noSubOrderText"
        anchors.centerIn: parent
        visible: page.view.empty
        text: "No Sub Order Data"
        color: AppColor.sublabel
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

            // Who sells it and in which state it is.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 28
                radius: 14
                color: AppColor.surface
                border.width: 1
                border.color: page.lineColor
                RowLayout {
                    id: header
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 10
                    AppGlyph {
                        text: "storefront"
                        font.pixelSize: 24
                        color: AppColor.primaryInk
                        Accessible.ignored: true
                    }
                    AppLabel {
                        objectName: "businessName"
                        Layout.fillWidth: true
                        text: page.view.businessName
                        font.bold: true
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    OrderStatusBadge {
                        objectName: "subOrderStatus"
                        status: page.view.status
                    }
                }
            }

            // The last reload could not be made: the record shown may be old.
            Rectangle {
                objectName: "detailErrorBox"
                readonly property string message: page.controller && page.controller.detailError ? page.controller.detailError : ""
                visible: message.length > 0
                Layout.fillWidth: true
                implicitHeight: detailErrorRow.implicitHeight + 20
                radius: 10
                color: AppTheme.dark ? "#3A2E12" : "#FFF3E0"
                border.width: 1
                border.color: "#FFB74D"
                RowLayout {
                    id: detailErrorRow
                    x: 12; y: 10
                    width: parent.width - 24
                    spacing: 8
                    AppLabel {
                        objectName: "detailErrorText"
                        Layout.fillWidth: true
                        text: parent.parent.message
                        wrapMode: Text.Wrap
                        color: AppColor.label
                    }
                    AppButton {
                        objectName: "retryDetailButton"
                        text: "Retry"
                        flat: true
                        highlighted: true
                        onClicked: page.run("reload")
                    }
                }
            }

            // The delivery PIN.
            Rectangle {
                objectName: "deliveryPinBox"
                visible: page.view.showPin
                Layout.fillWidth: true
                implicitHeight: pinRow.implicitHeight + 28
                radius: 14
                color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.1)
                border.width: 1
                border.color: AppColor.primaryInk
                RowLayout {
                    id: pinRow
                    x: 14; y: 14
                    width: parent.width - 28
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppLabel { text: "Delivery PIN"; font.bold: true; color: AppColor.primaryInk }
                        AppLabel {
                            Layout.fillWidth: true
                            text: "Provide this to the delivery personnel upon delivery"
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: AppColor.sublabel
                        }
                    }
                    AppLabel {
                        objectName: "deliveryPin"
                        text: page.view.pin
                        font.pixelSize: 28
                        font.bold: true
                        font.letterSpacing: 6
                        color: AppColor.primaryInk
                    }
                }
            }

            // Items and totals.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: itemsColumn.implicitHeight + 28
                radius: 14
                color: AppColor.surface
                border.width: 1
                border.color: page.lineColor
                ColumnLayout {
                    id: itemsColumn
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 12
                    Repeater {
                        model: page.view.items
                        delegate: ColumnLayout {
                            id: itemRow
                            required property var modelData
                            required property int index
                            objectName: "itemRow_" + index
                            Layout.fillWidth: true
                            spacing: 8
                            OrderItemRow {
                                Layout.fillWidth: true
                                name: itemRow.modelData.name
                                priceLine: itemRow.modelData.priceLine
                                lineTotal: itemRow.modelData.lineTotal
                                mediaUrl: itemRow.modelData.mediaUrl
                            }

                            QuoteTermsBox {
                                objectName: "quoteTerms_" + itemRow.index
                                visible: itemRow.modelData.hasQuote
                                Layout.fillWidth: true
                                Layout.leftMargin: 72
                                customerNotes: itemRow.modelData.customerNotes
                                sellerReply: itemRow.modelData.sellerReply
                            }
                            RowLayout {
                            visible: itemRow.modelData.review !== "none"
                            Layout.fillWidth: true
                            Item { Layout.fillWidth: true }
                            Rectangle {
                                objectName: "reviewedBadge_" + itemRow.index
                                visible: itemRow.modelData.review === "reviewed"
                                Layout.alignment: Qt.AlignRight
                                implicitWidth: reviewedRow.implicitWidth + 16
                                implicitHeight: reviewedRow.implicitHeight + 8
                                radius: height / 2
                                color: "#E8F5E9"
                                RowLayout {
                                    id: reviewedRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    AppGlyph { text: "check"; font.pixelSize: 14; color: AppColor.ink(AppColor.successFill, "#E8F5E9"); Accessible.ignored: true }
                                    AppLabel { text: "Reviewed"; font.pixelSize: 12; font.bold: true; color: AppColor.ink(AppColor.successFill, "#E8F5E9") }
                                }
                            }
                            AppButton {
                                objectName: "writeReviewButton_" + itemRow.index
                                visible: itemRow.modelData.review === "write"
                                Layout.alignment: Qt.AlignRight
                                text: "Write Review"
                                flat: true
                                highlighted: true
                                onClicked: page.openReview(itemRow.modelData.listingId, itemRow.modelData.name)
                            }
                            }
                        }
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                    AppLabel {
                        objectName: "subOrderNumber"
                        visible: page.view.orderNumLine.length > 0
                        text: page.view.orderNumLine
                        color: AppColor.sublabel
                        font.pixelSize: 12
                    }
                    Repeater {
                        model: page.view.summaryRows
                        delegate: OrderSummaryRow {
                            required property var modelData
                            required property int index
                            objectName: "summaryRow_" + index
                            Layout.fillWidth: true
                            label: modelData.label
                            amount: modelData.amount
                        }
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.lineColor }
                    OrderSummaryRow {
                        objectName: "subOrderTotal"
                        Layout.fillWidth: true
                        label: "Sub-order Total:"
                        amount: page.view.totalText
                        strong: true
                    }
                }
            }

            // The deadline.
            DeliveryCountdownCard {
                objectName: "subOrderCountdown"
                visible: page.view.countdown !== "none"
                Layout.fillWidth: true
                targetDate: page.view.countdownTarget
                title: page.view.countdownTitle
                canExtend: page.view.countdown === "protection" && page.view.canExtend
                extendAction: page.view.countdown === "protection" ? function() { page.run("requestExtension") } : null
            }

            // The actions the state allows.
            AppButton {
                objectName: "confirmReceiptAction"
                visible: page.view.showConfirm
                Layout.fillWidth: true
                highlighted: true
                readonly property bool busy: page.flag("isConfirming")
                enabled: !busy
                text: busy ? "" : "Confirm Receipt"
                Accessible.name: "Confirm Receipt"
                onClicked: page.run("confirmReceipt")
                BusyIndicator {
                    objectName: "confirmReceiptBusy"
                    anchors.centerIn: parent
                    width: 22; height: 22
                    visible: parent.busy
                    running: visible
                    Material.accent: "white"
                }
            }
            Rectangle {
                objectName: "extensionPendingBox"
                visible: page.view.showExtensionPending
                Layout.fillWidth: true
                implicitHeight: 44
                radius: 10
                color: AppTheme.dark ? "#2A2E42" : "#EEEEEE"
                AppLabel { anchors.centerIn: parent; text: "Extension Request Pending"; color: AppColor.sublabel; font.bold: true }
            }
            Rectangle {
                objectName: "paymentPendingCard"
                visible: page.view.showPayment
                Layout.fillWidth: true
                implicitHeight: payColumn.implicitHeight + 28
                radius: 14
                color: AppTheme.dark ? "#3A2E12" : "#FFF8E1"
                border.width: 1
                border.color: "#FFB300"
                ColumnLayout {
                    id: payColumn
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 8
                    RowLayout {
                        AppGlyph { text: "hourglass_empty"; font.pixelSize: 20; color: "#FF8F00"; Accessible.ignored: true }
                        AppLabel { text: "Payment Pending"; font.bold: true; color: AppColor.ink("#E65100", AppTheme.dark ? "#3A2E12" : "#FFF8E1") }
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "This order has not been paid for yet. Complete payment below to process your order with the merchant."
                        color: AppColor.label
                    }
                    AppButton {
                        objectName: "payNowButton"
                        Layout.fillWidth: true
                        highlighted: true
                        enabled: !page.flag("isPaying")
                        text: "Pay Now — Complete Order Payment"
                        icon.source: "qrc:/activities/business/icons/money.svg"
                        onClicked: page.run("payOrder")
                    }
                }
            }
            RowLayout {
                visible: page.view.showChatDispute
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "chatButton"
                    Layout.fillWidth: true
                    enabled: !page.flag("isStartingChat")
                    text: "Chat"
                    icon.source: "qrc:/activities/business/icons/inbox.svg"
                    onClicked: page.run("chatWithBusiness")
                }
                AppButton {
                    objectName: "disputeButton"
                    Layout.fillWidth: true
                    enabled: !page.flag("isOpeningDispute")
                    text: "Dispute"
                    icon.source: "qrc:/activities/business/icons/warning.svg"
                    Material.foreground: AppColor.dangerText
                    onClicked: page.run("openDispute")
                }
            }

            // The dispute.
            DisputePanel {
                visible: page.view.showDisputePanel
                Layout.fillWidth: true
                panel: page.view.dispute || ({})
                escalating: page.flag("isEscalating")
                onEvidenceRequested: page.run("submitEvidence")
                onEscalateRequested: page.run("escalateDispute")
                onReopenRequested: page.run("openDispute")
            }

            // The history.
            AppLabel { text: "Order Timeline"; font.bold: true; font.pixelSize: 17 }
            BusyIndicator {
                objectName: "timelineLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: page.flag("isLoadingTimeline") && page.timeline.length === 0
                running: visible
            }
            SubOrderTimelineWidget {
                objectName: "subOrderTimeline"
                visible: !(page.flag("isLoadingTimeline") && page.timeline.length === 0)
                Layout.fillWidth: true
                events: page.timeline
            }
        }
    }
}
