// The "inventory" tab: the catalogue page with its three tabs (Listings,
// Categories, Subcategories), the stock recalculation and the wholesale
// sheet. For a sales rep the tab holds the referral catalogue instead.
// Everything shown comes from the InventoryController registered here and,
// for the role and the currency, from the business home controller.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "inventoryView"

    // The business home controller.
    property var controller: Services.find("BusinessHomeController")
    // Registered once, in the business home's route (the business home
    // builds its tab pages inside that route's scope), so that it lives as
    // long as the workspace, not as long as this tab's page.
    readonly property InventoryController inventory: Services.put("InventoryController") as InventoryController
    readonly property bool salesRep: controller ? controller.isSalesRep : false
    readonly property color green: AppColor.primaryInk
    readonly property color blue: "#2F65F6"
    readonly property bool wide: width >= 600
    // The wholesale price list and link.
    readonly property string wholesaleSheet: "qrc:/activities/business/catalogue/WholesalePortalBottomSheet.qml"
    property alias currentTab: tabBar.currentIndex
    onCurrentTabChanged: {
        if (currentTab === 1)
            categoriesTab.active = true
        else if (currentTab === 2)
            subcategoriesTab.active = true
    }

    function openWholesale() {
        const sheet = MarketplaceShell.showDialog(wholesaleSheet)
        if (sheet && sheet.hasOwnProperty("controller"))
            sheet.controller = view.controller
    }

    Rectangle {
        anchors.fill: parent
        color: AppColor.pageBackground
    }

    // The sales rep's catalogue.
    Loader {
        anchors.fill: parent
        active: view.salesRep
        source: "qrc:/activities/business/catalogue/SalesRepCatalogView.qml"
        onLoaded: item.inventory = view.inventory
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !view.salesRep

        // The page's bar: title and actions.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppColor.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 4
                AppLabel {
                    Layout.fillWidth: true
                    text: "Inventory & Catalog"
                    color: AppColor.label
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "wholesaleAction"
                    Accessible.name: "Wholesale Price List & Link"
                    icon.source: "qrc:/activities/business/icons/lock.svg"
                    icon.color: AppColor.label
                    ToolTip.visible: hovered
                    ToolTip.text: "Wholesale Price List & Link"
                    onClicked: view.openWholesale()
                }
                BusyIndicator {
                    objectName: "recalculateSpinner"
                    visible: view.inventory && view.inventory.isRecalculating
                    running: visible
                    implicitWidth: 32
                    implicitHeight: 32
                }
                AppButton {
                    objectName: "recalculateStock"
                    visible: !(view.inventory && view.inventory.isRecalculating)
                    flat: true
                    text: view.wide ? "Recalculate Stock" : ""
                    icon.source: "qrc:/activities/business/icons/calculate.svg"
                    Material.foreground: view.green
                    ToolTip.visible: !view.wide && hovered
                    ToolTip.text: "Recalculate Stock"
                    onClicked: view.inventory.startRecalculateStock()
                }
            }
        }

        TabBar {
            id: tabBar
            objectName: "inventoryTabs"
            Layout.fillWidth: true
            visible: !(view.inventory && view.inventory.isRecalculating)
            Material.accent: view.green
            Material.background: AppColor.surface
            Repeater {
                model: [
                    { label: "Listings", icon: "qrc:/activities/business/icons/inventory.svg" },
                    { label: "Categories", icon: "qrc:/activities/business/icons/category.svg" },
                    { label: "Subcategories", icon: "qrc:/activities/business/icons/layers.svg" }
                ]
                AppTabButton {
                    objectName: "inventoryTab_" + modelData.label
                    text: modelData.label
                    icon.source: modelData.icon
                    icon.color: tabBar.currentIndex === index ? view.green : AppColor.sublabel
                    icon.width: 18
                    icon.height: 18
                    display: view.wide ? AbstractButton.TextBesideIcon : AbstractButton.TextUnderIcon
                    font.capitalization: Font.MixedCase
                    Material.foreground: tabBar.currentIndex === index ? view.green : AppColor.sublabel
                }
            }
        }

        // A recalculation hides the tabs behind one spinner.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "inventoryBodySpinner"
                anchors.centerIn: parent
                visible: view.inventory && view.inventory.isRecalculating
                running: visible
            }
            StackLayout {
                anchors.fill: parent
                visible: !(view.inventory && view.inventory.isRecalculating)
                currentIndex: tabBar.currentIndex
                InventoryListingsTab {
                    inventory: view.inventory
                    home: view.controller
                    wide: view.wide
                    showWholesale: true
                    onWholesaleRequested: view.openWholesale()
                }
                // The two category tabs are made when first shown: the
                // Listings tab opens first, and alone it opens faster.
                Loader {
                    id: categoriesTab
                    active: false
                    source: "qrc:/activities/business/catalogue/InventoryCategoriesTab.qml"
                    onLoaded: {
                        item.inventory = Qt.binding(() => view.inventory)
                        item.wide = Qt.binding(() => view.wide)
                    }
                }
                Loader {
                    id: subcategoriesTab
                    active: false
                    source: "qrc:/activities/business/catalogue/InventorySubcategoriesTab.qml"
                    onLoaded: {
                        item.inventory = Qt.binding(() => view.inventory)
                        item.wide = Qt.binding(() => view.wide)
                    }
                }
            }
        }
    }
}
