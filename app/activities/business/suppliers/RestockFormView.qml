// "Restock Inventory": records stock received from a supplier (pushed by a
// supplier card's "Restock from Supplier" with that supplier's id). The
// supplier (optional), the receiving branch (when the business has any),
// the item, the quantity, the unit cost in the business currency and
// notes; "Confirm Restock" writes the ledger entry and raises the item's
// stock through the RestockFormController registered here, and closes the
// page once recorded. The button is disabled while the entry is written.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "restockFormView"

    // Given when the page is pushed.
    property string supplierId
    readonly property RestockFormController controller: Services.put("RestockFormController") as RestockFormController
    readonly property int entryId: Navigator.currentEntryId()
    readonly property color green: AppColor.primaryInk
    readonly property bool wide: width >= 640
    readonly property bool busy: controller ? controller.isSubmitting : false
    background: Rectangle { color: AppColor.pageBackground }

    Component.onCompleted: if (controller) controller.supplierId = page.supplierId
    Connections {
        target: page.controller
        function onRestockRecorded() { Navigator.closeEntry(page.entryId) }
    }

    header: ToolBar {
        Material.background: AppColor.appBarBackground
        Material.foreground: AppColor.appBarForeground
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                icon.source: "qrc:/activities/business/icons/back.svg"
                icon.color: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Restock Inventory"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    component Heading: AppLabel {
        Layout.fillWidth: true
        Layout.topMargin: 8
        color: AppColor.label
        font.pixelSize: 16
        font.weight: Font.Bold
    }
    component Card: Rectangle {
        default property alias content: cardColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 32
        radius: 12
        color: AppColor.surface
        border.width: 1
        border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 14
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: Math.min(flick.width - 32, 760)
            spacing: 12

            Rectangle {
                objectName: "restockBanner"
                Layout.fillWidth: true
                implicitHeight: bannerRow.implicitHeight + 24
                radius: 10
                color: Qt.rgba(0.18, 0.40, 0.96, 0.10)
                border.width: 1
                border.color: Qt.rgba(0.18, 0.40, 0.96, 0.35)
                RowLayout {
                    id: bannerRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    spacing: 10
                    Glyph {
                        text: "info"
                        color: "#2F65F6"
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "Record incoming stock from a supplier. This will update your inventory ledger and average cost prices."
                        color: AppColor.label
                    }
                }
            }

            Heading { text: "Supplier Details" }
            Card {
                SearchableDropdownField {
                    objectName: "restockSupplierField"
                    Layout.fillWidth: true
                    label: "Supplier (Optional)"
                    hint: "Choose a supplier"
                    model: page.controller ? page.controller.supplierItems : null
                    value: page.controller ? page.controller.supplierId : ""
                    onChanged: id => page.controller.chooseSupplier(id)
                }
            }

            Heading { text: "Stock Details" }
            Card {
                SearchableDropdownField {
                    objectName: "restockBranchField"
                    Layout.fillWidth: true
                    visible: page.controller !== null && page.controller.locationItems.count > 0
                    label: "Receiving Store Branch *"
                    hint: "Choose a store branch"
                    model: page.controller ? page.controller.locationItems : null
                    value: page.controller ? page.controller.locationId : ""
                    onChanged: id => page.controller.chooseLocation(id)
                }
                SearchableDropdownField {
                    objectName: "restockItemField"
                    Layout.fillWidth: true
                    label: "Item to Restock *"
                    hint: "Choose an item from your catalog"
                    model: page.controller ? page.controller.listingItems : null
                    value: page.controller ? page.controller.listingId : ""
                    onChanged: id => page.controller.chooseListing(id)
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: page.wide ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 14
                    AppTextField {
                        boxHeight: 46
                        objectName: "restockQuantity"
                        label: "Quantity Received *"
                        placeholder: "e.g. 50"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: page.controller ? page.controller.quantity.text : ""
                        onEdited: t => page.controller.quantity.text = t
                    }
                    AppTextField {
                        boxHeight: 46
                        objectName: "restockUnitCost"
                        label: "Unit Cost Price *" + (BusinessCurrency.known ? " (" + BusinessCurrency.code + ")" : "")
                        placeholder: "e.g. 45000"
                        glyph: "payments"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: page.controller ? page.controller.unitCost.text : ""
                        onEdited: t => page.controller.unitCost.text = t
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Reference / Notes"
                        color: AppColor.label
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 76
                        radius: 10
                        color: AppColor.inputBackground
                        border.width: notes.activeFocus ? 2 : 1
                        border.color: notes.activeFocus ? page.green
                                                        : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                        TextArea {
                            id: notes
                            objectName: "restockNotesInput"
                            Accessible.name: "Reference / Notes"
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            background: null
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            placeholderText: "PO Number, invoice reference, or any additional notes..."
                            placeholderTextColor: AppColor.hint
                            color: AppColor.label
                            selectByMouse: true
                            KeyNavigation.priority: KeyNavigation.BeforeItem
                            KeyNavigation.tab: confirmButton
                            Component.onCompleted: if (page.controller) text = page.controller.notes.text
                            onTextChanged: if (page.controller) page.controller.notes.text = text
                            Connections {
                                target: page.controller ? page.controller.notes : null
                                function onTextChanged() {
                                    if (notes.text !== page.controller.notes.text)
                                        notes.text = page.controller.notes.text
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: Rectangle {
        implicitHeight: 72
        color: AppColor.surface
        AppButton {
            id: confirmButton
            objectName: "confirmRestock"
            anchors.fill: parent
            anchors.margins: 12
            enabled: !page.busy && page.controller !== null
            text: page.busy ? "" : "Confirm Restock"
            font.capitalization: Font.MixedCase
            font.weight: Font.DemiBold
            Material.background: AppColor.primaryFill
            Material.foreground: AppColor.onPrimary
            onClicked: page.controller.confirmRestock()
            BusyIndicator {
                anchors.centerIn: parent
                width: 26
                height: 26
                visible: page.busy
                running: visible
                Material.accent: "white"
            }
        }
    }
}
