// The checkout page, pushed by the cart's "Proceed to Checkout": the cart by
// business with voucher and affiliate codes and each store's breakdown, the
// checkout currency, the payment method, the fees, the grand total and
// "Place Order (Checkout)". State and requests belong to
// MarketplaceCheckoutController; the page shows them, and opens the success
// dialog when the order went through.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "marketplaceCheckoutActivity"

    readonly property MarketplaceCheckoutController controller: Services.put("MarketplaceCheckoutController") as MarketplaceCheckoutController
    // The controller goes before the page's items when the page closes:
    // bindings read `ctl`, which falls back to empty values then.
    property bool controllerAlive: controller !== null
    readonly property var ctl: controllerAlive && controller ? controller : idle
    readonly property EntryListModel groups: ctl.groups
    readonly property bool empty: !groups || groups.count === 0
    readonly property color teal: AppColor.primaryInk
    readonly property color blue: "#2F65F6"
    property bool breakdownOpen: false
    // Opened inside a scrolling panel, the breakdown comes into sight (once
    // the panel has laid its rows out).
    onBreakdownOpenChanged: if (breakdownOpen) revealBreakdown.restart()
    Timer {
        id: revealBreakdown
        interval: 50
        onTriggered: panelScroll.contentY = Math.max(0, Math.min(feeToggle.y,
                                                                 panelScroll.contentHeight - panelScroll.height))
    }

    function showSuccess(data) {
        Dialogs.open(Qt.resolvedUrl("CheckoutSuccessDialog.qml"), {
            "data": data,
            "checkoutCurrency": page.ctl.checkoutCurrency,
            "onViewOrder": function(orderId) {
                Services.put("CartService").clearCart()
                if (orderId.length > 0)
                    Navigator.replace("/customer-order-detail", { "order_id": orderId })
                else
                    while (Navigator.depth > 1)
                        Navigator.back()
            }
        })
    }

    QtObject {
        id: idle
        property string checkoutCurrency: ""
        property var supportedCurrencies: []
        property string paymentGateway: ""
        property var voucherCodes: ({})
        property var affiliateCodes: ({})
        property var lockedAffiliates: ({})
        property bool isCalculating: false
        property bool isPlacingOrder: false
        property bool canPlaceOrder: false
        property bool orderUnconfirmed: false
        property bool totalsUnavailable: false
        property bool canPlaceAgain: false
        property var feeSummary: ({})
        property real subtotal: 0
        property real businessVat: 0
        property real serviceFee: 0
        property real paymentGatewayFee: 0
        property real serviceVat: 0
        property real totalAmount: 0
        property var groups: null
        function breakdownFor(id) { return {} }
        function formatMoney(v) { return "" }
        function getVoucherController(id) { return null }
        function getAffiliateController(id) { return null }
        function applyVoucher(id, t) {}
        function removeVoucher(id) {}
        function applyAffiliate(id, t) {}
        function removeAffiliate(id) {}
        function setCheckoutCurrency(c) {}
        function setPaymentGateway(g) {}
        function placeOrder() {}
        function placeOrderAgain() {}
    }

    Connections {
        target: page.controller
        function onOrderSucceeded(data) { page.showSuccess(data) }
        function onClosing() { page.controllerAlive = false }
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: Qt.resolvedUrl("../auth/icons/back.svg")
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "Checkout"
            font.pixelSize: 20
            font.bold: true
        }
    }

    // Empty cart, also behind the success dialog once the cart is emptied.
    ColumnLayout {
        objectName: "checkoutEmpty"
        visible: page.empty
        anchors.centerIn: parent
        spacing: 12
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: "check_circle_outline"
            font.capitalization: Font.MixedCase
            font.pixelSize: 72
            color: AppColor.successText
        }
        AppLabel { Layout.alignment: Qt.AlignHCenter; text: "Order placed or cart is empty"; font.pixelSize: 16 }
        AppButton { objectName: "goBackButton"; Layout.alignment: Qt.AlignHCenter; highlighted: true; text: "Go Back"; onClicked: Navigator.back() }
    }

    ListView {
        id: list
        objectName: "checkoutGroups"
        visible: !page.empty
        anchors.top: appBar.bottom
        anchors.bottom: panel.top
        width: Math.min(parent.width, 900)
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        spacing: 12
        topMargin: 8
        bottomMargin: 8
        model: page.groups
        delegate: Rectangle {
            id: card
            required property var entry
            required property int index
            readonly property string businessId: entry.businessId
            readonly property string voucher: page.ctl.voucherCodes[businessId] || ""
            readonly property string affiliate: page.ctl.affiliateCodes[businessId] || ""
            readonly property bool locked: page.ctl.lockedAffiliates[businessId] === true
            readonly property var breakdown: { page.ctl.feeSummary; return page.ctl.breakdownFor(businessId) }
            objectName: "checkoutGroup_" + index
            x: 12
            width: list.width - 24
            height: column.implicitHeight + 24
            radius: 12
            color: AppColor.surface
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
            ColumnLayout {
                id: column
                x: 12; y: 12
                width: parent.width - 24
                spacing: 10
                RowLayout {
                    spacing: 8
                    AppGlyph { text: "storefront"; font.pixelSize: 22; color: page.teal }
                    AppLabel { Layout.fillWidth: true; text: card.entry.businessName; font.bold: true; font.pixelSize: 16; elide: Text.ElideRight }
                    // With several stores each becomes its own order.
                    Rectangle {
                        visible: page.groups !== null && page.groups.count > 1
                        radius: 4
                        color: Qt.rgba(0.21, 0.65, 0.61, 0.15)
                        implicitWidth: badge.implicitWidth + 10
                        implicitHeight: badge.implicitHeight + 4
                        AppLabel { id: badge; anchors.centerIn: parent; objectName: "separateOrderBadge"; text: "Separate order"; font.pixelSize: 10; color: AppColor.primaryInk }
                    }
                }
                Repeater {
                    model: card.entry.items
                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Rectangle { visible: index > 0; Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
                        CartLineRow { Layout.fillWidth: true; line: modelData; editable: false }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
                // Voucher.
                RowLayout {
                    Layout.fillWidth: true
                    visible: card.voucher.length > 0
                    AppGlyph { text: "local_offer"; font.pixelSize: 18; color: AppColor.successText }
                    AppLabel { Layout.fillWidth: true; objectName: "voucherApplied"; text: "Voucher: " + card.voucher; color: AppColor.successText; font.bold: true }
                    AppIconButton {
                        objectName: "removeVoucherButton"
                        label: "Remove voucher"
                        glyph: "close"
                        glyphSize: 14
                        Material.foreground: AppColor.dangerText
                        onClicked: page.ctl.removeVoucher(card.businessId)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: card.voucher.length === 0
                    readonly property var field: page.ctl.getVoucherController(card.businessId)
                    TextField {
                        id: voucherField
                        objectName: "voucherField"
                        Accessible.name: "Voucher code"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        topPadding: 0; bottomPadding: 0
                        placeholderText: "Enter Voucher Code"
                        text: parent.field ? parent.field.text : ""
                        onTextEdited: if (parent.field) parent.field.text = text
                    }
                    AppButton {
                        objectName: "applyVoucherButton"
                        text: "Apply"
                        Accessible.name: "Apply voucher code"
                        highlighted: true
                        onClicked: page.ctl.applyVoucher(card.businessId, voucherField.text)
                    }
                }
                // Affiliate.
                Rectangle {
                    Layout.fillWidth: true
                    visible: card.affiliate.length > 0 && card.locked
                    implicitHeight: lockedRow.implicitHeight + 12
                    radius: 6
                    color: Qt.rgba(0.21, 0.65, 0.61, 0.1)
                    RowLayout {
                        id: lockedRow
                        x: 8; y: 6
                        width: parent.width - 16
                        AppGlyph { text: "lock"; font.pixelSize: 16; color: page.teal }
                        AppLabel { objectName: "lockedAffiliate"; Layout.fillWidth: true; text: "Referral Code Applied (Locked): " + card.affiliate; color: AppColor.primaryInk; wrapMode: Text.Wrap }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: card.affiliate.length > 0 && !card.locked
                    AppGlyph { text: "person"; font.pixelSize: 18; color: page.blue }
                    AppLabel { Layout.fillWidth: true; objectName: "affiliateApplied"; text: "Affiliate: " + card.affiliate; color: page.blue; font.bold: true }
                    AppIconButton {
                        objectName: "removeAffiliateButton"
                        label: "Remove affiliate code"
                        glyph: "close"
                        glyphSize: 14
                        Material.foreground: AppColor.dangerText
                        onClicked: page.ctl.removeAffiliate(card.businessId)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: card.affiliate.length === 0
                    readonly property var field: page.ctl.getAffiliateController(card.businessId)
                    TextField {
                        id: affiliateField
                        objectName: "affiliateField"
                        Accessible.name: "Rep/Affiliate code"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        topPadding: 0; bottomPadding: 0
                        placeholderText: "Enter Rep/Affiliate Code"
                        text: parent.field ? parent.field.text : ""
                        onTextEdited: if (parent.field) parent.field.text = text
                    }
                    AppButton {
                        objectName: "applyAffiliateButton"
                        // Both "Apply" buttons are the brand's primary
                        // button: one look for one action.
                        text: "Apply"
                        Accessible.name: "Apply referral code"
                        highlighted: true
                        onClicked: page.ctl.applyAffiliate(card.businessId, affiliateField.text)
                    }
                }
                // Store breakdown.
                ColumnLayout {
                    objectName: "storeBreakdown"
                    Layout.fillWidth: true
                    visible: card.breakdown.total_amount !== undefined
                    spacing: 4
                    Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
                    AppLabel { text: "Store Breakdown"; font.bold: true }
                    Repeater {
                        model: [["Subtotal", "subtotal", true], ["Business VAT", "business_vat", false],
                                ["Service Fee", "service_fee", false], ["Payment Gateway Fee", "payment_gateway_fee", false],
                                ["Service VAT", "service_vat", false]]
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            visible: modelData[2] || (card.breakdown[modelData[1]] || 0) > 0
                            AppLabel { Layout.fillWidth: true; text: modelData[0]; color: AppColor.sublabel }
                            AppLabel { text: page.ctl.formatMoney(card.breakdown[modelData[1]] || 0) }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel { Layout.fillWidth: true; text: "Total for this Store"; font.bold: true; color: AppColor.primaryInk }
                        AppLabel { objectName: "storeTotal"; text: page.ctl.formatMoney(card.breakdown.total_amount || 0); font.bold: true; color: AppColor.primaryInk }
                    }
                }
            }
        }
    }

    // The bottom panel: the grand total and "Place Order (Checkout)" always
    // in sight; above them the currency, the payment method and the fee
    // breakdown, which scroll inside the panel when the whole would take
    // more than about a third of the page's height (a short window, the
    // breakdown open), so the list above keeps its room.
    Rectangle {
        id: panel
        objectName: "checkoutPanel"
        visible: !page.empty
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property real maxHeight: Math.max(page.height * 0.36, totalColumn.implicitHeight + 24 + 96)
        height: page.empty ? 0 : Math.min(panelColumn.implicitHeight + totalColumn.implicitHeight + 8 + 24, maxHeight)
        color: AppColor.surface
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
        Flickable {
            id: panelScroll
            objectName: "checkoutPanelScroll"
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: totalColumn.top; bottomMargin: 8 }
            anchors.topMargin: 12
            contentWidth: width
            contentHeight: panelColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            readonly property bool overflowing: contentHeight > height + 1
            ScrollBar.vertical: ScrollBar {
                policy: panelScroll.overflowing ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            ColumnLayout {
                id: panelColumn
                width: Math.min(parent.width - 32, 868)
                x: (panelScroll.width - width) / 2
                spacing: 8
                // Wide, the currency and the payment method stand side by
                // side, which keeps the panel low on a short window.
                GridLayout {
                    id: choices
                    readonly property bool wide: panelColumn.width >= 640
                    Layout.fillWidth: true
                    columns: wide ? 2 : 1
                    columnSpacing: 24
                    rowSpacing: 8
                    GridLayout {
                        Layout.fillWidth: !choices.wide
                        Layout.alignment: Qt.AlignTop
                        columns: choices.wide ? 1 : 2
                        rowSpacing: 8
                        AppLabel { Layout.fillWidth: !choices.wide; text: "Checkout Currency"; font.bold: true }
                        RowLayout {
                            Layout.alignment: choices.wide ? Qt.AlignLeft : Qt.AlignRight
                            BusyIndicator {
                                visible: page.ctl.supportedCurrencies.length === 0 || page.ctl.checkoutCurrency.length === 0
                                running: visible
                                Layout.preferredWidth: 24; Layout.preferredHeight: 24
                            }
                            AppComboBox {
                                objectName: "currencyPicker"
                                // Read by what it chooses, its value after.
                                Accessible.name: "Checkout Currency"
                                visible: page.ctl.supportedCurrencies.length > 0 && page.ctl.checkoutCurrency.length > 0
                                model: page.ctl.supportedCurrencies
                                currentIndex: page.ctl.supportedCurrencies.indexOf(page.ctl.checkoutCurrency)
                                onActivated: index => page.ctl.setCheckoutCurrency(page.ctl.supportedCurrencies[index])
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppLabel { text: "Payment Method"; font.bold: true }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: [["flutterwave", "Card / Transfer", "Flutterwave Gateway"], ["wallet", "Wallet Balance", "0% Gateway Fee"]]
                                // A radio button of its own look: Tab reaches it,
                                // Space or Enter chooses it, and a screen reader
                                // reads it as one of a group of choices (a
                                // plain button told to read as one is read as
                                // a button again once a reader starts).
                                delegate: RadioButton {
                                    id: method
                                    required property var modelData
                                    readonly property bool selected: page.ctl.paymentGateway === modelData[0]
                                    objectName: "gateway_" + modelData[0]
                                    Layout.fillWidth: true
                                    // Both halves alike, whatever their words.
                                    Layout.preferredWidth: 1
                                    implicitHeight: 56
                                    focusPolicy: Qt.StrongFocus
                                    // Checked is what the checkout holds: a press
                                    // asks for the method, the controller decides.
                                    checked: selected
                                    autoExclusive: false
                                    text: modelData[1]
                                    Accessible.name: modelData[1]
                                    Accessible.description: modelData[2]
                                    indicator: null
                                    onClicked: {
                                        page.ctl.setPaymentGateway(modelData[0])
                                        // The press checked it; the checkout decides.
                                        checked = Qt.binding(() => method.selected)
                                    }
                                    background: Rectangle {
                                        radius: 8
                                        color: method.selected ? Qt.rgba(0.21, 0.65, 0.61, 0.12) : "transparent"
                                        border.color: method.selected ? page.teal : Qt.rgba(0.5, 0.5, 0.5, 0.4)
                                    }
                                    padding: 8
                                    contentItem: RowLayout {
                                        AppGlyph {
                                            text: method.selected ? "radio_button_checked" : "radio_button_unchecked"
                                            font.capitalization: Font.MixedCase; font.pixelSize: 20
                                            color: method.selected ? page.teal : AppColor.hint
                                        }
                                        ColumnLayout {
                                            spacing: 0
                                            Layout.fillWidth: true
                                            AppLabel { text: method.modelData[1]; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                                            AppLabel { text: method.modelData[2]; font.pixelSize: 11; color: method.modelData[0] === "wallet" ? AppColor.successText : AppColor.sublabel }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // Fee breakdown, collapsed at first.
                // A link-like button: the same words in the brand colour,
                // reached with Tab and opened with Space or Enter.
                AbstractButton {
                    id: feeToggle
                    objectName: "feeBreakdownToggle"
                    focusPolicy: Qt.StrongFocus
                    padding: 0
                    text: "View Fee Breakdown"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.description: page.breakdownOpen ? "Expanded" : "Collapsed"
                    onClicked: page.breakdownOpen = !page.breakdownOpen
                    contentItem: AppLabel {
                        text: (page.breakdownOpen ? "\u25BE " : "\u25B8 ") + feeToggle.text
                        color: AppColor.primaryInk
                    }
                }
                Repeater {
                    model: [["Total Subtotal", "subtotal"], ["Total Business VAT", "businessVat"], ["Total Service Fee", "serviceFee"],
                            ["Total Payment Gateway Fee", "paymentGatewayFee"], ["Total Service VAT", "serviceVat"]]
                    delegate: RowLayout {
                        required property var modelData
                        readonly property real value: page.ctl[modelData[1]]
                        objectName: "feeRow_" + modelData[1]
                        Layout.fillWidth: true
                        visible: page.breakdownOpen && (value !== 0 || page.ctl.isCalculating || page.ctl.totalsUnavailable)
                        AppLabel { Layout.fillWidth: true; text: modelData[0]; color: AppColor.sublabel }
                        BusyIndicator { visible: page.ctl.isCalculating; running: visible; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                        AppLabel {
                            visible: !page.ctl.isCalculating
                            text: page.ctl.totalsUnavailable ? "Unavailable" : page.ctl.formatMoney(value)
                            color: page.ctl.totalsUnavailable ? AppColor.dangerText : AppColor.label
                        }
                    }
                }
            }
        }
        // A fade over the cut edge while more lies below.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: totalColumn.top; bottomMargin: 8 }
            height: 20
            visible: panelScroll.overflowing && !panelScroll.atYEnd
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(AppColor.surface.r, AppColor.surface.g, AppColor.surface.b, 0) }
                GradientStop { position: 1.0; color: AppColor.surface }
            }
        }
        ColumnLayout {
            id: totalColumn
            width: Math.min(parent.width - 32, 868)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 8
            Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
            RowLayout {
                Layout.fillWidth: true
                AppLabel { Layout.fillWidth: true; text: "Grand Total"; font.bold: true; font.pixelSize: 16 }
                BusyIndicator { visible: page.ctl.isCalculating; running: visible; Layout.preferredWidth: 24; Layout.preferredHeight: 24 }
                AppLabel {
                    objectName: "grandTotal"
                    visible: !page.ctl.isCalculating
                    text: page.ctl.totalsUnavailable ? "Unavailable" : page.ctl.formatMoney(page.ctl.totalAmount)
                    font.bold: true
                    font.pixelSize: 22
                    color: page.ctl.totalsUnavailable ? AppColor.dangerText : AppColor.primaryInk
                }
            }
            AppLabel {
                objectName: "totalsUnavailableText"
                Layout.fillWidth: true
                visible: page.ctl.totalsUnavailable && !page.ctl.isCalculating
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: AppColor.dangerText
                text: "The totals could not be read, so the order cannot be placed. Please try again later."
            }
            AppLabel {
                objectName: "orderUnconfirmedText"
                Layout.fillWidth: true
                visible: page.ctl.orderUnconfirmed
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: AppColor.dangerText
                text: page.ctl.canPlaceAgain
                      ? "Could not confirm this order. If it went through, it is in your orders, and placing it again makes a second order."
                      : "Could not confirm this order. Check your orders before placing it again."
            }
            AppButton {
                objectName: "placeOrderAgainButton"
                Layout.fillWidth: true
                visible: page.ctl.canPlaceAgain
                text: "Place Order Again"
                onClicked: page.ctl.placeOrderAgain()
            }
            AppButton {
                objectName: "placeOrderButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                highlighted: true
                enabled: page.ctl.canPlaceOrder
                text: page.ctl.isPlacingOrder ? "" : "Place Order (Checkout)"
                onClicked: page.ctl.placeOrder()
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: page.ctl.isPlacingOrder
                    running: visible
                    width: 28; height: 28
                    Material.accent: "white"
                }
            }
        }
    }
}
