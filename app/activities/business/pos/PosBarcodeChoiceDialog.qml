// Several listings of the business share a scanned barcode: the cashier
// picks the one sold (Up/Down and Enter, or a click); Escape picks none.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "posBarcodeChoiceDialog"
    property var controller
    readonly property var choices: controller ? controller.scanChoices : []
    property bool chosen: false
    title: "Which item was scanned?"
    maxWidth: 480

    function choose(index) {
        if (index < 0 || index >= choices.length)
            return
        dialog.chosen = true
        dialog.controller.chooseScanResult(choices[index].id)
        dialog.close()
    }
    onClosed: if (!chosen && controller) controller.cancelScanChoice()

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "These items share the barcode " + (dialog.choices.length > 0 ? "\"" + dialog.choices[0].barcode + "\"" : "")
              + ". Choose the one being sold."
        color: AppColor.sublabel
    }
    ListView {
        id: list
        objectName: "posBarcodeChoices"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(280, contentHeight)
        clip: true
        focus: true
        model: dialog.choices
        keyNavigationEnabled: true
        Keys.onReturnPressed: dialog.choose(currentIndex)
        Keys.onEnterPressed: dialog.choose(currentIndex)
        Component.onCompleted: forceActiveFocus()
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "posChoice_" + index
            Accessible.name: String(modelData.name)
            width: list.width
            highlighted: ListView.isCurrentItem
            onClicked: dialog.choose(index)
            contentItem: RowLayout {
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    AppLabel {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        color: AppColor.label
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: [row.modelData.brand, row.modelData.model].filter(function(t) { return t !== "" }).join(" ")
                        visible: text !== ""
                        color: AppColor.sublabel
                        font.pixelSize: 12
                    }
                }
                AppLabel {
                    text: row.modelData.priceProblem ? "Price unavailable"
                                                     : dialog.controller.formatMoney(row.modelData.sellingPrice)
                    color: row.modelData.priceProblem ? (AppTheme.dark ? AppColor.dangerText : AppColor.dangerText) : AppColor.primaryInk
                    font.weight: Font.Bold
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "posBarcodeChoiceCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
    }
}
