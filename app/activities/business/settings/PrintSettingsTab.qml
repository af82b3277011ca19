// The print settings of the business settings page: the catalogue-label
// settings (saved with the page's "Save Changes") and the receipt printer of
// this computer (saved the moment it is picked).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: tab
    objectName: "printSettingsTab"
    property QtObject controller: null
    spacing: 16
    // The running theme, also where the tab is shown outside the shell.
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface

    SettingsCard {
        title: "QR Code & Barcode Label Printer"
        subtitle: "Configure output properties for catalog label printing."
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppTextField {
                objectName: "labelWidthField"
                label: "Width (mm)"
                placeholder: "50.0"
                fieldController: tab.controller ? tab.controller.labelWidthController : null
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            AppTextField {
                objectName: "labelHeightField"
                label: "Height (mm)"
                placeholder: "30.0"
                fieldController: tab.controller ? tab.controller.labelHeightController : null
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
        }
        AppLabel {
            text: "Label Print Style"
            color: AppColor.label
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppComboBox {
            objectName: "labelPrintTypeBox"
            Layout.fillWidth: true
            textRole: "text"
            valueRole: "value"
            model: [{ text: "QR Code", value: "qrcode" }, { text: "Barcode", value: "barcode" }]
            currentIndex: tab.controller && tab.controller.labelPrintType === "barcode" ? 1 : 0
            onActivated: if (tab.controller) tab.controller.labelPrintType = currentValue
        }
        SettingsSwitchRow {
            objectName: "labelShowPriceRow"
            title: "Show Selling Price"
            subtitle: "Include price digits on the printed label sheet."
            checked: tab.controller ? tab.controller.labelShowPrice : false
            onToggled: (on) => { if (tab.controller) tab.controller.labelShowPrice = on }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.2)
        }
        SettingsSwitchRow {
            objectName: "labelShowNameRow"
            title: "Show Listing Name"
            subtitle: "Print listing title on the label description text."
            checked: tab.controller ? tab.controller.labelShowName : false
            onToggled: (on) => { if (tab.controller) tab.controller.labelShowName = on }
        }
    }

    SettingsCard {
        id: receiptCard
        title: "POS Receipt Printer"
        subtitle: "Select the default thermal printer for POS checkouts."
        readonly property var printers: tab.controller ? tab.controller.availablePrinters : []
        ColumnLayout {
            Layout.fillWidth: true
            visible: receiptCard.printers.length > 0
            spacing: 6
            AppLabel {
                text: "Default POS Printer"
                color: AppColor.label
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            AppComboBox {
                id: printerBox
                objectName: "defaultPrinterBox"
                Layout.fillWidth: true
                readonly property var printers: receiptCard.printers
                model: printers.map(p => p.name)
                displayText: currentIndex < 0 ? "Choose a printer" : currentText
                // The first printer with the saved name; none when it is gone.
                currentIndex: {
                    const name = tab.controller ? tab.controller.defaultPrinterName : ""
                    return name.length ? printers.findIndex(p => p.name === name) : -1
                }
                contentItem: RowLayout {
                    spacing: 8
                    AppGlyph {
                        Layout.leftMargin: 12
                        text: "receipt_long"
                        font.pixelSize: 20
                        color: AppColor.sublabel
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: printerBox.displayText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: printerBox.currentIndex < 0 ? AppColor.hint : AppColor.label
                    }
                }
                onActivated: (index) => { if (tab.controller) tab.controller.saveDefaultPrinter(printers[index]) }
            }
        }
        AppLabel {
            objectName: "noPrintersText"
            Layout.fillWidth: true
            visible: receiptCard.printers.length === 0
            text: "No system printers found. Add the receipt printer in your system's printer settings, then open this page again."
            color: AppColor.sublabel
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "clearDefaultPrinterButton"
            Layout.alignment: Qt.AlignRight
            flat: true
            text: "Clear Default Printer"
            icon.source: Qt.resolvedUrl("../../../components/icons/clear.svg")
            icon.color: AppColor.dangerText
            Material.foreground: AppColor.dangerText
            onClicked: if (tab.controller) tab.controller.clearDefaultPrinter()
        }
    }
}
