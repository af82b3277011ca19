// The checkout card of the POS page: the customer (search, pick, add a
// registered one), the affiliate code, the totals, the voucher of the
// chosen customer, and "Submit Checkout".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

PosCard {
    id: card
    objectName: "posCheckoutCard"
    property var controller
    signal addCustomer()
    readonly property var c: controller

    function money(v) { return c ? c.formatMoney(v) : "" }

    // A customer picked from the search: the picker goes, and the focus it
    // held moves on to the next field instead of leaving the page.
    function pickCustomer(id) {
        const hadFocus = customerField.inputFocused
        card.c.selectCustomerById(id)
        if (hadFocus && card.c.hasCustomer)
            affiliateField.input.forceActiveFocus(Qt.TabFocusReason)
    }

    // ---- customer
    ColumnLayout {
        objectName: "posCustomerPicker"
        Layout.fillWidth: true
        visible: !!card.c && !card.c.hasCustomer
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                id: customerCaption
                Layout.fillWidth: true
                text: "Customer (Optional)"
                color: AppColor.label
                font.weight: Font.DemiBold
            }
            AppButton {
                objectName: "posNewCustomer"
                Accessible.name: "Add new customer"
                flat: true
                highlighted: true
                text: "New"
                icon.source: Qt.resolvedUrl("icons/person_add.svg")
                onClicked: card.addCustomer()
                Keys.onReturnPressed: card.addCustomer()
                Keys.onEnterPressed: card.addCustomer()
            }
        }
        AppTextField {
            id: customerField
            objectName: "posCustomerSearch"
            boxHeight: 44
            accessibleName: customerCaption.text
            placeholder: "Search by phone or name..."
            property int highlighted: 0
            readonly property var results: card.c ? card.c.customerResults : []
            onResultsChanged: highlighted = 0
            // Starts empty whenever the picker reappears.
            onVisibleChanged: if (!visible) text = ""
            onEdited: t => card.c.startSearchCustomers(t)
            Keys.onDownPressed: highlighted = Math.min(results.length - 1, highlighted + 1)
            Keys.onUpPressed: highlighted = Math.max(0, highlighted - 1)
            Keys.onReturnPressed: (event) => pick(event)
            Keys.onEnterPressed: (event) => pick(event)
            function pick(event) {
                event.accepted = results.length > 0
                if (results.length > 0)
                    card.pickCustomer(results[highlighted].id)
            }
        }
        ListView {
            id: customerList
            objectName: "posCustomerResults"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(150, contentHeight)
            visible: customerField.results.length > 0
            clip: true
            model: customerField.results
            currentIndex: customerField.highlighted
            boundsBehavior: Flickable.StopAtBounds
            delegate: ItemDelegate {
                id: customerRow
                Accessible.name: String(modelData.name)
                required property var modelData
                required property int index
                width: customerList.width
                focusPolicy: Qt.NoFocus
                highlighted: index === customerField.highlighted
                onClicked: card.pickCustomer(modelData.id)
                contentItem: ColumnLayout {
                    spacing: 0
                    AppLabel {
                        text: customerRow.modelData.name
                        color: AppColor.label
                        font.weight: Font.DemiBold
                    }
                    AppLabel {
                        text: customerRow.modelData.phone !== "" ? customerRow.modelData.phone
                              : customerRow.modelData.email !== "" ? customerRow.modelData.email : "No contact info"
                        color: AppColor.sublabel
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "posSelectedCustomer"
        Layout.fillWidth: true
        visible: !!card.c && card.c.hasCustomer
        implicitHeight: customerBox.implicitHeight + 16
        radius: 10
        color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.10)
        RowLayout {
            id: customerBox
            x: 12
            y: 8
            width: parent.width - 16
            IconImage {
                source: "icons/person.svg"
                sourceSize: Qt.size(22, 22)
                color: AppColor.primaryInk
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    objectName: "posCustomerName"
                    Layout.fillWidth: true
                    text: "Customer: " + (card.c && card.c.hasCustomer ? card.c.selectedCustomer.name : "")
                    color: AppColor.label
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppLabel {
                    visible: !!card.c && card.c.hasCustomer && card.c.selectedCustomer.phone !== ""
                    text: card.c && card.c.hasCustomer ? card.c.selectedCustomer.phone : ""
                    color: AppColor.sublabel
                    font.pixelSize: 12
                }
            }
            ToolButton {
                objectName: "posClearCustomer"
                icon.source: "qrc:/components/icons/close.svg"
                icon.color: AppColor.label
                Accessible.name: "Remove customer"
                onClicked: card.c.clearSelectedCustomer()
            }
        }
    }

    // ---- affiliate
    AppLabel {
        id: affiliateCaption
        text: "Affiliate (Optional)"
        color: AppColor.label
        font.weight: Font.DemiBold
    }
    AppTextField {
        id: affiliateField
        objectName: "posAffiliateField"
        boxHeight: 44
        accessibleName: affiliateCaption.text
        placeholder: "Enter Affiliate Code"
        text: card.c ? card.c.affiliateCode : ""
        onEdited: t => card.c.setAffiliateCode(t)
    }

    // ---- totals
    RowLayout {
        Layout.fillWidth: true
        AppLabel { text: "Subtotal:"; color: AppColor.sublabel; Layout.fillWidth: true }
        AppLabel { objectName: "posSubtotal"; text: card.money(card.c ? card.c.cartSubtotal : 0); color: AppColor.label }
    }
    RowLayout {
        Layout.fillWidth: true
        AppLabel {
            Layout.fillWidth: true
            text: "VAT: (" + (card.c ? card.c.vatPercentage.toFixed(1) : "0.0") + "%)"
            color: AppColor.sublabel
        }
        AppLabel { objectName: "posVat"; text: card.money(card.c ? card.c.vatAmount : 0); color: AppColor.label }
    }

    // ---- voucher, while a customer is chosen
    ColumnLayout {
        objectName: "posVoucher"
        Layout.fillWidth: true
        visible: !!card.c && card.c.hasCustomer
        spacing: 6
        AppLabel { id: voucherCaption; text: "Voucher Code"; color: AppColor.label; font.weight: Font.DemiBold }
        RowLayout {
            Layout.fillWidth: true
            AppTextField {
                id: voucherField
                objectName: "posVoucherField"
                boxHeight: 44
                accessibleName: voucherCaption.text
                placeholder: "Enter code"
                fieldController: card.c ? card.c.voucherController : null
                onEdited: t => card.c.voucherTextEdited(t)
                Keys.onReturnPressed: card.c.startValidateVoucher(text)
                Keys.onEnterPressed: card.c.startValidateVoucher(text)
            }
            AppButton {
                objectName: "posApplyVoucher"
                highlighted: true
                enabled: !!card.c && !card.c.isApplyingVoucher
                text: card.c && card.c.isApplyingVoucher ? "" : "Apply"
                onClicked: card.c.startValidateVoucher(voucherField.text)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: !!card.c && card.c.isApplyingVoucher
                    visible: running
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !!card.c && card.c.discountAmount > 0
        AppLabel { text: "Voucher Discount:"; color: AppColor.sublabel; Layout.fillWidth: true }
        AppLabel {
            objectName: "posDiscount"
            text: "-" + card.money(card.c ? card.c.discountAmount : 0)
            color: AppColor.successText
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
    }
    RowLayout {
        Layout.fillWidth: true
        AppLabel {
            Layout.fillWidth: true
            text: "Total:"
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        AppLabel {
            objectName: "posTotal"
            text: card.money(card.c ? card.c.cartTotal : 0)
            color: AppColor.primaryInk
            font.pixelSize: 24
            font.weight: Font.Bold
        }
    }
    AppButton {
        id: submit
        objectName: "posSubmitCheckout"
        Layout.fillWidth: true
        implicitHeight: 52
        highlighted: true
        // Disabled while a checkout runs: a sale is never submitted twice.
        enabled: !!card.c && card.c.cartCount > 0 && !card.c.isCheckingOut
        text: card.c && card.c.isCheckingOut ? "Processing..." : "Submit Checkout"
        font.pixelSize: 16
        font.weight: Font.Bold
        onClicked: card.c.submitCheckout()
        Keys.onReturnPressed: if (enabled) card.c.submitCheckout()
        Keys.onEnterPressed: if (enabled) card.c.submitCheckout()
    }
}
