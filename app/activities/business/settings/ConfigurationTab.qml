// The Configuration tab of the business settings page: default currency,
// who bears the payment fee, VAT, and the voucher rewards. Choices change
// the controller's values at once; "Save Changes" saves them.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: tab
    objectName: "configurationTab"
    property QtObject controller: null
    spacing: 16

    readonly property var currencies: tab.controller ? tab.controller.supportedCurrencies : []
    // Each currency as {text, value}: the name (or code) and its symbol.
    readonly property var currencyItems: currencies.map(function(c) {
        const code = c.code === undefined || c.code === null ? "" : String(c.code)
        const name = c.name === undefined || c.name === null || c.name === "" ? code : String(c.name)
        const symbol = c.symbol === undefined || c.symbol === null ? "" : String(c.symbol)
        return { text: symbol.length > 0 ? name + " (" + symbol + ")" : name, value: code }
    })

    SettingsCard {
        title: "Business Configuration"
        subtitle: "Configure operational rules and tax rates."

        // While no currency is known, a read-only line says so.
        ColumnLayout {
            Layout.fillWidth: true
            visible: tab.currencyItems.length === 0
            spacing: 6
            AppLabel {
                text: "Default Currency"
                color: AppColor.label
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 48
                radius: 10
                color: AppColor.inputBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    AppGlyph {
                        text: "payments"
                        font.pixelSize: 20
                        color: AppColor.sublabel
                        Accessible.ignored: true
                    }
                    AppLabel {
                        objectName: "currenciesLoading"
                        Layout.fillWidth: true
                        text: "Loading supported currencies..."
                        color: AppColor.sublabel
                        elide: Text.ElideRight
                    }
                }
            }
        }
        SettingsDropdownField {
            objectName: "defaultCurrency"
            visible: tab.currencyItems.length > 0
            label: "Default Currency"
            items: tab.currencyItems
            value: tab.controller ? tab.controller.defaultCurrency : ""
            onChosen: (value) => { if (tab.controller) tab.controller.defaultCurrency = value }
        }
        SettingsDropdownField {
            objectName: "feeBearer"
            label: "Payment Gateway Fee Bearer"
            items: [{ text: "Store / Business", value: "BUSINESS" }, { text: "Customer / Buyer", value: "CUSTOMER" }]
            value: tab.controller ? tab.controller.feeBearer : ""
            onChosen: (value) => { if (tab.controller) tab.controller.feeBearer = value }
        }
        AppTextField {
            outlined: false
            objectName: "vatField"
            label: "VAT Percentage (%)"
            placeholder: "e.g. 0.0 or 7.5"
            glyph: "percent"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            fieldController: tab.controller ? tab.controller.vatController : null
        }
    }

    SettingsCard {
        title: "Voucher Rewards"
        subtitle: "Configure automated cashback vouchers for loyal customers."
        SettingsSwitchRow {
            objectName: "enableVouchersRow"
            glyph: "card_giftcard"
            title: "Enable Vouchers"
            subtitle: "Allow customers to earn and redeem vouchers"
            checked: tab.controller ? tab.controller.enableVouchers : false
            onToggled: (on) => { if (tab.controller) tab.controller.enableVouchers = on }
        }
        // Hidden fields keep their texts and are saved either way.
        AppTextField {
            outlined: false
            objectName: "voucherSpendField"
            visible: tab.controller ? tab.controller.enableVouchers : false
            label: "Spend Amount (Profit)"
            placeholder: "e.g. 1000"
            glyph: "payments"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            fieldController: tab.controller ? tab.controller.voucherProfitSpendController : null
        }
        AppTextField {
            outlined: false
            objectName: "voucherRewardField"
            visible: tab.controller ? tab.controller.enableVouchers : false
            label: "Reward Amount"
            placeholder: "e.g. 10"
            glyph: "redeem"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            fieldController: tab.controller ? tab.controller.voucherRewardController : null
        }
        AppTextField {
            outlined: false
            objectName: "voucherMaxUsageField"
            visible: tab.controller ? tab.controller.enableVouchers : false
            label: "Max Usage (%) per Order"
            placeholder: "e.g. 100.0"
            glyph: "percent"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            fieldController: tab.controller ? tab.controller.voucherMaxUsageController : null
        }
    }
}
