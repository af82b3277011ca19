// "Fund Ad Credits": the payment method (the business wallet, confirmed by
// an e-mailed code, or the payment gateway's page) and the amount. The sheet
// closes once the code was sent (the code sheet follows) or the payment
// link came (the payment page follows); on a refusal it stays with what was
// typed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "adFundingSheet"
    property var controller: null
    property string method: "wallet"
    readonly property bool busy: controller ? controller.isProcessing : false
    readonly property string currency: controller ? controller.currency : ""

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20
    initialFocus: amountField

    function submit() {
        if (!sheet.controller || sheet.busy)
            return
        sheet.controller.submitFunding(sheet.method, amountField.text)
    }

    Connections {
        target: sheet.controller
        function onFundingAccepted(method) { sheet.close() }
    }

    component MethodChoice: RadioButton {
        id: choice
        property string value
        checked: sheet.method === value
        onToggled: if (checked) sheet.method = value
        contentItem: AppLabel {
            text: choice.text
            leftPadding: choice.indicator.width + choice.spacing
            verticalAlignment: Text.AlignVCenter
            color: AppColor.label
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            AppLabel {
                Layout.fillWidth: true
                text: "Fund Ad Credits"
                font.pixelSize: 18
                font.bold: true
                color: AppColor.label
            }
            AppIconButton {
                objectName: "closeFundingSheetButton"
                glyph: "close"
                label: "Close"
                onClicked: sheet.close()
            }
        }
        AppLabel {
            Layout.fillWidth: true
            text: "Select your preferred payment method and amount."
            color: AppColor.sublabel
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MethodChoice { objectName: "walletChoice"; Layout.fillWidth: true; value: "wallet"; text: "Wallet" }
            MethodChoice { objectName: "gatewayChoice"; Layout.fillWidth: true; value: "gateway"; text: "Gateway" }
        }
        AppLabel {
            text: sheet.currency !== "" ? "Amount (" + sheet.currency + ")" : "Amount"
            color: AppColor.sublabel
            font.pixelSize: 13
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppLabel {
                objectName: "fundingAmountPrefix"
                visible: text !== ""
                text: sheet.controller ? sheet.controller.currencySymbol : ""
                color: AppColor.label
                font.pixelSize: 16
            }
            TextField {
                id: amountField
                objectName: "fundingAmountField"
                Layout.fillWidth: true
                placeholderText: "0.00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                selectByMouse: true
                Accessible.name: "Amount"
                onAccepted: sheet.submit()
            }
        }
        AppButton {
            objectName: "fundingContinueButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: !sheet.busy
            text: sheet.busy ? "" : "Continue"
            BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: sheet.busy; running: visible; Material.accent: "white" }
            onClicked: sheet.submit()
        }
    }
}
