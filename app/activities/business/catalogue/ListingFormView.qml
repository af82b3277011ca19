// The listing form (pushed by the inventory page, no named route): one
// scrolling form with the classification, the name, the pricing, the
// description, the product or service fields, the stock per store
// location, the media and the visibility. All state lives in the
// ListingFormController the page registers while it builds; fields are
// checked only when the check mark (save) is pressed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "listingFormView"
    readonly property ListingFormController controller: Services.put("ListingFormController") as ListingFormController
    readonly property bool wide: width >= 760
    property alias contentY: flick.contentY
    readonly property real maxContentY: Math.max(0, flick.contentHeight - flick.height)
    readonly property var errors: controller ? controller.errors : ({})
    readonly property color teal: "#009688"
    readonly property color orange: AppColor.warningFill
    background: Rectangle { color: AppColor.background }

    // `id` when one of `items` has it, else "" (the "None" entry).
    function listed(items, id) {
        for (let i = 0; i < items.length; ++i)
            if (String(items[i].id) === id)
                return id
        return ""
    }
    function error(key) { return page.errors[key] !== undefined ? String(page.errors[key]) : "" }
    function showAdjustStockDialog() {
        Dialogs.open(Qt.resolvedUrl("AdjustStockDialog.qml"), { controller: page.controller })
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
                icon.source: Qt.resolvedUrl("../icons/back.svg")
                icon.color: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                objectName: "listingFormTitle"
                Layout.fillWidth: true
                text: page.controller && page.controller.isEditing ? "Edit Listing" : "New Listing"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Item {
                implicitWidth: 48
                implicitHeight: 48
                ToolButton {
                    objectName: "saveButton"
                    Accessible.name: "Save"
                    anchors.fill: parent
                    visible: !(page.controller && page.controller.isSaving)
                    // Not while the store stocks load: an edit would lose them.
                    enabled: page.controller ? page.controller.canSave : false
                    icon.source: Qt.resolvedUrl("../../../components/icons/check.svg")
                    icon.color: AppColor.appBarForeground
                    opacity: enabled ? 1 : 0.4
                    ToolTip.visible: hovered
                    ToolTip.text: "Save"
                    onClicked: page.controller.startSave()
                }
                BusyIndicator {
                    objectName: "saveProgress"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: page.controller ? page.controller.isSaving : false
                    running: visible
                    Material.accent: AppColor.appBarForeground
                }
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            y: 20
            width: Math.min(760, flick.width - 32)
            spacing: 16

            // 1. Stock banner (an existing product only, decided on opening).
            Rectangle {
                objectName: "stockBanner"
                Layout.fillWidth: true
                visible: page.controller ? page.controller.showStockBanner : false
                implicitHeight: bannerRow.implicitHeight + 24
                radius: 12
                color: Qt.rgba(page.orange.r, page.orange.g, page.orange.b, 0.12)
                border.color: Qt.rgba(page.orange.r, page.orange.g, page.orange.b, 0.5)
                GridLayout {
                    id: bannerRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    columns: page.wide ? 3 : 2
                    columnSpacing: 12
                    rowSpacing: 8
                    Icon {
                        source: Qt.resolvedUrl("../icons/inventory.svg")
                        size: 28
                        color: AppColor.ink(page.orange, AppColor.surface)
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Have missing or spoilt items? Adjust your stock levels directly without recording a sale."
                        color: AppColor.label
                        wrapMode: Text.WordWrap
                    }
                    AppButton {
                        objectName: "adjustStockButton"
                        Layout.columnSpan: page.wide ? 1 : 2
                        Layout.alignment: Qt.AlignRight
                        text: "Adjust Stock"
                        font.capitalization: Font.MixedCase
                        Material.background: AppColor.warningFill
                        Material.foreground: AppColor.onWarning
                        onClicked: page.showAdjustStockDialog()
                    }
                }
            }

            // 2–6. Classification.
            GridLayout {
                Layout.fillWidth: true
                columns: page.wide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 12
                SearchableDropdownField {
                    objectName: "itemTypeField"
                    Layout.fillWidth: true
                    Layout.columnSpan: page.wide ? 2 : 1
                    label: "Item Type"
                    items: [ { id: "PRODUCT", name: "Product (Physical Item)" },
                             { id: "SERVICE", name: "Service (Time-based or Task-based)" } ]
                    value: page.controller ? page.controller.itemType : ""
                    onChanged: id => page.controller.itemType = id
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 4
                    SearchableDropdownField {
                        objectName: "globalCategoryField"
                        Layout.fillWidth: true
                        label: "Global Category *"
                        hint: "Select a category"
                        model: page.controller ? page.controller.globalCategoryItems : null
                        value: page.controller ? page.controller.globalCategoryId : ""
                        onChanged: id => page.controller.chooseGlobalCategory(id)
                    }
                    AppLabel {
                        objectName: "globalCategoryError"
                        visible: text.length > 0
                        text: page.error("globalCategory")
                        color: AppColor.dangerText
                        font.pixelSize: 12
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 4
                    visible: page.controller ? page.controller.globalCategoryId.length > 0 : false
                    SearchableDropdownField {
                        objectName: "globalSubcategoryField"
                        Layout.fillWidth: true
                        label: "Global Subcategory *"
                        hint: "Select a subcategory"
                        model: page.controller ? page.controller.globalSubcategoryItems : null
                        value: page.controller ? page.controller.globalSubcategoryId : ""
                        onChanged: id => page.controller.chooseGlobalSubcategory(id)
                    }
                    AppLabel {
                        objectName: "globalSubcategoryError"
                        visible: text.length > 0
                        text: page.error("globalSubcategory")
                        color: AppColor.dangerText
                        font.pixelSize: 12
                    }
                }
                Item {
                    // Keeps the local lists on a row of their own.
                    visible: page.wide && !(page.controller && page.controller.globalCategoryId.length > 0)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                }
                SearchableDropdownField {
                    objectName: "categoryField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Local Category (Optional)"
                    model: page.controller ? page.controller.categoryItems : null
                    // "None" when the stored category is not among the entries.
                    value: page.listed(items, page.controller ? page.controller.categoryId : "")
                    onChanged: id => page.controller.chooseCategory(id)
                }
                SearchableDropdownField {
                    objectName: "subcategoryField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Local Subcategory (Optional)"
                    model: page.controller ? page.controller.subcategoryItems : null
                    value: page.listed(items, page.controller ? page.controller.subcategoryId : "")
                    onChanged: id => page.controller.chooseSubcategory(id)
                }
            }

            // 7. Name.
            AppTextField {
                // Equal shares beside other fields in a grid row.
                Layout.preferredWidth: 1
                objectName: "nameField"
                label: "Listing Name *"
                placeholder: "e.g. Samsung Galaxy A15"
                fieldController: page.controller ? page.controller.nameController : null
                error: page.error("name")
            }

            // 8. Pricing model.
            SearchableDropdownField {
                objectName: "pricingModelField"
                Layout.fillWidth: true
                label: "Pricing Model"
                items: page.controller ? page.controller.pricingModelItems : []
                value: page.controller ? page.controller.pricingModel : ""
                onChanged: id => page.controller.pricingModel = id
            }

            // 9. Fixed prices.
            GridLayout {
                objectName: "fixedPrices"
                Layout.fillWidth: true
                visible: page.controller ? page.controller.pricingModel === "FIXED" : false
                columns: page.wide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 12
                readonly property bool product: page.controller ? page.controller.itemType === "PRODUCT" : true
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "sellingPriceField"
                    label: "Selling Price (e.g. 50.00)"
                    placeholder: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    fieldController: page.controller ? page.controller.sellingPriceController : null
                    error: page.error("sellingPrice")
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "costPriceField"
                    visible: parent.product
                    label: "Cost Price (Optional, internal only)"
                    placeholder: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    fieldController: page.controller ? page.controller.costPriceController : null
                    error: page.error("costPrice")
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "wholesalePriceField"
                    visible: parent.product
                    label: "Wholesale Price (Optional)"
                    placeholder: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    fieldController: page.controller ? page.controller.wholesalePriceController : null
                    error: page.error("wholesalePrice")
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "affiliatePriceField"
                    label: "Affiliate Price (Optional)"
                    placeholder: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    fieldController: page.controller ? page.controller.affiliatePriceController : null
                    error: page.error("affiliatePrice")
                }
            }

            // 9. Package editor.
            ColumnLayout {
                objectName: "packageEditor"
                Layout.fillWidth: true
                visible: page.controller ? page.controller.pricingModel === "PACKAGES_TIER" : false
                spacing: 12
                AppLabel {
                    text: "Packages"
                    color: AppColor.label
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: page.wide ? 2 : 1
                    columnSpacing: 16
                    rowSpacing: 12
                    Repeater {
                        model: page.controller ? page.controller.packages : []
                        delegate: Rectangle {
                            id: card
                            objectName: "packageCard" + index
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            implicitHeight: cardColumn.implicitHeight + 32
                            radius: 12
                            color: AppColor.surface
                            border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                            ColumnLayout {
                                id: cardColumn
                                x: 16
                                y: 16
                                width: parent.width - 32
                                spacing: 10
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    AppTextField {
                                        // Equal shares beside other fields in a grid row.
                                        Layout.preferredWidth: 1
                                        objectName: "packageName" + card.index
                                        label: "Package Name"
                                        text: card.modelData.name
                                        onEdited: t => card.modelData.name = t
                                    }
                                    ToolButton {
                                        objectName: "removePackage" + card.index
                                        Accessible.name: "Remove package"
                                        Layout.alignment: Qt.AlignBottom
                                        icon.source: Qt.resolvedUrl("../../../components/icons/close.svg")
                                        icon.color: AppColor.dangerText
                                        ToolTip.visible: hovered
                                        ToolTip.text: "Remove package"
                                        onClicked: page.controller.removePackage(card.index)
                                    }
                                }
                                AppTextField {
                                    // Equal shares beside other fields in a grid row.
                                    Layout.preferredWidth: 1
                                    objectName: "packagePrice" + card.index
                                    label: "Package Price"
                                    placeholder: "0.00"
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    text: card.modelData.price
                                    error: page.error("package." + card.index + ".price")
                                    onEdited: t => card.modelData.price = t
                                }
                                AppTextField {
                                    // Equal shares beside other fields in a grid row.
                                    Layout.preferredWidth: 1
                                    objectName: "packageAffiliatePrice" + card.index
                                    label: "Package Affiliate Price (Optional)"
                                    placeholder: "0.00"
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    text: card.modelData.affiliate_price
                                    error: page.error("package." + card.index + ".affiliatePrice")
                                    onEdited: t => card.modelData.affiliate_price = t
                                }
                                AppTextField {
                                    // Equal shares beside other fields in a grid row.
                                    Layout.preferredWidth: 1
                                    objectName: "packageDescription" + card.index
                                    label: "Description (Features)"
                                    lines: 2
                                    text: card.modelData.description
                                    onEdited: t => card.modelData.description = t
                                }
                            }
                        }
                    }
                }
                AppButton {
                    objectName: "addPackageButton"
                    text: "Add Package"
                    icon.source: Qt.resolvedUrl("../../../components/icons/add.svg")
                    onClicked: page.controller.addPackage()
                }
            }

            // 10. Description.
            AppTextField {
                // Equal shares beside other fields in a grid row.
                Layout.preferredWidth: 1
                objectName: "descriptionField"
                label: "Description"
                lines: 3
                fieldController: page.controller ? page.controller.descriptionController : null
            }

            // 11. Product or service fields.
            GridLayout {
                Layout.fillWidth: true
                columns: page.wide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 12
                readonly property bool product: page.controller ? page.controller.itemType === "PRODUCT" : true
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "barcodeField"
                    visible: parent.product
                    label: "Barcode (Optional)"
                    fieldController: page.controller ? page.controller.barcodeController : null
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "brandField"
                    visible: parent.product
                    label: "Brand (Optional)"
                    fieldController: page.controller ? page.controller.brandController : null
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "durationField"
                    visible: !parent.product
                    label: "Duration (Minutes)"
                    inputMethodHints: Qt.ImhDigitsOnly
                    fieldController: page.controller ? page.controller.durationController : null
                    error: page.error("duration")
                }
                AppTextField {
                    // Equal shares beside other fields in a grid row.
                    Layout.preferredWidth: 1
                    objectName: "serviceLocationField"
                    visible: !parent.product
                    label: "Service Location (e.g. Remote, On-site)"
                    fieldController: page.controller ? page.controller.serviceLocationController : null
                }
            }

            // 12. Store stocks (products).
            ColumnLayout {
                objectName: "storeStockBox"
                Layout.fillWidth: true
                visible: page.controller ? page.controller.itemType === "PRODUCT" : false
                spacing: 10
                BusyIndicator {
                    objectName: "storeStockProgress"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.controller ? page.controller.isLoadingLocations : false
                    running: visible
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    visible: page.controller ? !page.controller.isLoadingLocations && page.controller.storeStocks.length > 0 : false
                    RowLayout {
                        spacing: 8
                        Icon {
                            source: Qt.resolvedUrl("../icons/storefront.svg")
                            size: 22
                            color: AppColor.primaryInk
                        }
                        AppLabel {
                            text: "Store Locations & Stock *"
                            color: AppColor.label
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Select which branches stock this product and specify the quantity per branch."
                        color: AppColor.sublabel
                        wrapMode: Text.WordWrap
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: page.wide ? 2 : 1
                        columnSpacing: 12
                        rowSpacing: 8
                        Repeater {
                            model: page.controller ? page.controller.storeStocks : []
                            delegate: Rectangle {
                                id: line
                                objectName: "stockLine" + index
                                required property var modelData
                                required property int index
                                readonly property string error: page.error("stock." + index)
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: lineRow.implicitHeight + 20
                                radius: 10
                                color: modelData.selected ? (AppTheme.dark ? AppColor.surface : "white")
                                                          : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.12)
                                border.width: modelData.selected ? 1.5 : 1
                                border.color: line.error.length > 0 ? AppColor.dangerText
                                              : modelData.selected ? page.teal
                                              : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.2)
                                RowLayout {
                                    id: lineRow
                                    x: 6
                                    y: 10
                                    width: parent.width - 18
                                    spacing: 6
                                    CheckBox {
                                        objectName: "stockCheck" + line.index
                                        // Named by the location it stocks.
                                        Accessible.name: line.modelData.name
                                        checked: line.modelData.selected
                                        Material.accent: page.teal
                                        onToggled: {
                                            page.controller.toggleLocationSelection(line.index)
                                            checked = Qt.binding(() => line.modelData.selected)
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        RowLayout {
                                            spacing: 6
                                            Layout.fillWidth: true
                                            AppLabel {
                                                Layout.fillWidth: true
                                                text: line.modelData.name
                                                color: AppColor.label
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                            }
                                            Rectangle {
                                                visible: line.modelData.is_primary
                                                implicitWidth: primaryText.implicitWidth + 12
                                                implicitHeight: primaryText.implicitHeight + 4
                                                radius: 6
                                                color: Qt.rgba(page.teal.r, page.teal.g, page.teal.b, 0.15)
                                                AppLabel {
                                                    id: primaryText
                                                    anchors.centerIn: parent
                                                    text: "Primary"
                                                    color: AppColor.primaryInk
                                                    font.pixelSize: 11
                                                    font.weight: Font.Bold
                                                }
                                            }
                                        }
                                        AppLabel {
                                            Layout.fillWidth: true
                                            visible: line.modelData.address.length > 0
                                            text: line.modelData.address
                                            color: AppColor.sublabel
                                            font.pixelSize: 12
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        AppLabel {
                                            visible: line.error.length > 0
                                            text: line.error
                                            color: AppColor.dangerText
                                            font.pixelSize: 12
                                        }
                                    }
                                    AppTextField {
                                        objectName: "stockQuantity" + line.index
                                        Layout.fillWidth: false
                                        Layout.preferredWidth: 84
                                        label: "Stock"
                                        horizontalAlignment: TextInput.AlignHCenter
                                        inputMethodHints: Qt.ImhDigitsOnly
                                        enabled: line.modelData.selected
                                        fieldController: line.modelData.qtyCtrl
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // 13–14. Media.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                AppButton {
                    objectName: "addMediaButton"
                    text: "Add Media (Max 5 images, 1 video)"
                    icon.source: Qt.resolvedUrl("../../../components/icons/image.svg")
                    enabled: page.controller ? page.controller.canAddMedia : false
                    onClicked: page.controller.startPickMedia()
                }
                Flow {
                    objectName: "mediaChips"
                    Layout.fillWidth: true
                    visible: page.controller ? page.controller.mediaUrls.length > 0 : false
                    spacing: 8
                    Repeater {
                        model: page.controller ? page.controller.mediaUrls : []
                        delegate: Rectangle {
                            id: chip
                            required property string modelData
                            required property int index
                            objectName: "mediaChip" + index
                            implicitWidth: Math.min(chipRow.implicitWidth + 20, content.width)
                            implicitHeight: 34
                            radius: 17
                            color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.12)
                            RowLayout {
                                id: chipRow
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 4
                                spacing: 4
                                AppLabel {
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: 260
                                    text: page.controller ? page.controller.mediaLabel(chip.modelData) : ""
                                    color: AppColor.label
                                    elide: Text.ElideMiddle
                                }
                                ToolButton {
                                    objectName: "removeMedia" + chip.index
                                    Accessible.name: "Remove picture"
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    padding: 4
                                    icon.source: Qt.resolvedUrl("../../../components/icons/close.svg")
                                    icon.width: 16
                                    icon.height: 16
                                    icon.color: AppColor.sublabel
                                    onClicked: page.controller.removeMedia(chip.index)
                                }
                            }
                        }
                    }
                }
            }

            // 15. Visibility.
            RowLayout {
                Layout.fillWidth: true
                AppLabel {
                    Layout.fillWidth: true
                    text: "Is Public"
                    color: AppColor.label
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Switch {
                    objectName: "isPublicSwitch"
                    Accessible.name: "Is Public"
                    checked: page.controller ? page.controller.isPublic : true
                    Material.accent: AppColor.primaryInk
                    onToggled: page.controller.isPublic = checked
                }
            }
        }
    }
}
