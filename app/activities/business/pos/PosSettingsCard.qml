// The settings card of the POS page: the price list, the store branch,
// check-price mode, and (mobile platforms only) the camera scanner.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

PosCard {
    id: card
    objectName: "posSettingsCard"
    property var controller
    property bool cameraScannerAvailable: false
    readonly property var c: controller

    AppLabel {
        text: "Settings"
        color: AppColor.label
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    RowLayout {
        Layout.fillWidth: true
        AppLabel { id: pricingCaption; Layout.fillWidth: true; text: "Pricing Mode"; color: AppColor.label }
        AppComboBox {
            objectName: "posPricingMode"
            // Read by its caption; the mode chosen is its value.
            Accessible.name: pricingCaption.text
            Layout.preferredWidth: 170
            model: ["Selling", "Wholesale"]
            currentIndex: card.c && card.c.pricingMode === "wholesale" ? 1 : 0
            onActivated: (index) => card.c.setPricingModeByName(index === 1 ? "wholesale" : "selling")
        }
    }
    SearchableDropdownField {
        objectName: "posBranch"
        Layout.fillWidth: true
        visible: !!card.c && card.c.locations.count > 0
        label: "Store Branch"
        hint: "Choose a branch"
        value: card.c ? card.c.selectedLocationId : ""
        model: card.c ? card.c.locations : null
        onChanged: (id) => card.c.selectLocation(id)
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !card.c || card.c.locations.count === 0
        AppLabel { Layout.fillWidth: true; text: "Store Branch"; color: AppColor.label }
        AppLabel {
            objectName: "posMainStore"
            text: "Main Store"
            color: AppColor.sublabel
        }
    }
    RowLayout {
        Layout.fillWidth: true
        AppLabel { Layout.fillWidth: true; text: "Check Price Mode"; color: AppColor.label }
        Switch {
            objectName: "posCheckPriceMode"
            Accessible.name: "Check Price Mode"
            checked: !!card.c && card.c.checkPriceMode
            onToggled: card.c.checkPriceMode = checked
        }
    }
    AppButton {
        visible: card.cameraScannerAvailable
        text: "Scan via Camera"
    }
}
