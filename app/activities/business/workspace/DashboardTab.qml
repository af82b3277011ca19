// The dashboard tab: a greeting, the day's figures of the business (a sales
// rep's own referral figures), quick actions into the role's other tabs and
// the member's role. Everything comes from the business home controller.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Flickable {
    id: tab
    objectName: "dashboardTab"

    property var controller
    readonly property color accent: AppColor.primaryInk
    // Wider than 800: the tiles stand in one row.
    readonly property bool wide: Window.width > 800
    readonly property string role: controller ? controller.userRole : ""

    function tint(colour, alpha) {
        const c = Qt.lighter(colour, 1.0)
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // Money in the business currency; nothing until the currency is known.
    function money(amount) {
        return BusinessCurrency.known ? BusinessCurrency.format(amount) : "—"
    }

    // Tiles and quick actions lead to tabs: only to tabs the role has and
    // whose pages exist (the controller's visible tabs); the others are
    // hidden until their pages are built, never left doing nothing.
    function reachable(list) {
        const keys = controller ? controller.visibleTabs.map(function(t) { return t.key }) : []
        return list.filter(function(entry) { return keys.indexOf(entry.key) >= 0 })
    }

    // A tile may stand without its tab (a cashier's "Today's Sales"): it is
    // shown for its figure and does nothing when tapped.
    function tiles() {
        const keys = controller ? controller.visibleTabs.map(function(t) { return t.key }) : []
        return allTiles().filter(function(entry) {
            return keys.indexOf(entry.key) >= 0 || entry.withoutTab === true
        }).map(function(entry) {
            return Object.assign({}, entry, { tappable: keys.indexOf(entry.key) >= 0 })
        })
    }

    function actions() {
        return reachable(allActions())
    }

    // A figure the backend gave out of range reads "Unavailable", never 0.
    function figure(name, text) {
        return controller && controller.unavailableFigures.indexOf(name) >= 0 ? "Unavailable" : text
    }

    function allTiles() {
        const c = controller
        if (!c)
            return []
        if (c.isSalesRep)
            return [
                { label: "Today's Affiliate Earnings", value: figure("todaysAffiliateEarnings", money(c.todaysAffiliateEarnings)), icon: "money", color: AppColor.primaryInk, key: "billing" },
                { label: "Affiliate Sales", value: figure("affiliateSalesCount", String(c.affiliateSalesCount)), icon: "sales", color: "#2F65F6", key: "sales" },
                { label: "Affiliate Listings", value: figure("affiliateListingsCount", String(c.affiliateListingsCount)), icon: "inventory", color: "#E67E22", key: "inventory" }
            ]
        const list = []
        if (c.isAdmin || c.isCashier)
            list.push({ label: "Today's Sales", value: figure("todaysSales", money(c.todaysSales)), icon: "receipt", color: AppColor.primaryInk, key: "sales", withoutTab: c.isCashier })
        if (c.isAdmin || c.isInventoryManager || c.isCashier)
            list.push({ label: "Active Orders", value: figure("activeOrders", String(c.activeOrders)), icon: "shopping_bag", color: "#2F65F6", key: "orders" })
        if (c.canAccessInventory)
            list.push({ label: "Inventory Items", value: figure("inventoryCount", String(c.inventoryCount)), icon: "inventory", color: "#E67E22", key: "inventory" })
        if (c.canAccessPOS)
            list.push({ label: "Pending Quotes", value: figure("pendingQuotes", String(c.pendingQuotes)), icon: "quotes", color: "#8E44AD", key: "quotes" })
        if (c.isAdmin && !wide)
            list.push({ label: "Active Staff", value: figure("activeStaff", String(c.activeStaff)), icon: "customers", color: "#E91E63", key: "salesrep" })
        return list
    }

    function allActions() {
        const c = controller
        if (!c)
            return []
        if (c.isSalesRep)
            return [
                { label: "Affiliate Listings", icon: "inventory", color: "#E67E22", key: "inventory" },
                { label: "Revenue & Commissions", icon: "billing", color: AppColor.primaryInk, key: "billing" },
                { label: "Sales History", icon: "sales", color: "#2F65F6", key: "sales" }
            ]
        const list = []
        if (c.canAccessPOS)
            list.push({ label: "Open POS", icon: "pos", color: AppColor.primaryInk, key: "pos" })
        if (c.canAccessInventory)
            list.push({ label: "Add Listing", icon: "add_box", color: "#E67E22", key: "inventory" })
        if (c.canAccessPOS)
            list.push({ label: "Orders", icon: "shopping_bag", color: "#2F65F6", key: "orders" })
        if (c.canAccessPOS)
            list.push({ label: "View Quotes", icon: "quotes", color: "#8E44AD", key: "quotes" })
        if (c.canAccessSuppliers)
            list.push({ label: "Restock", icon: "suppliers", color: "#795548", key: "suppliers" })
        if (c.canAccessSales)
            list.push({ label: "Sales Report", icon: "sales", color: "#2F65F6", key: "sales" })
        if (c.canAccessSales)
            list.push({ label: "Sales Rep", icon: "salesrep", color: "#E91E63", key: "salesrep" })
        if (c.isAdmin)
            list.push({ label: "Settings", icon: "settings", color: "#607D8B", key: "settings" })
        return list
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: tab.width - 48
        spacing: 0

        Flow {
            Layout.fillWidth: true
            AppLabel {
                text: "Welcome back, "
                font.pixelSize: 26
                font.weight: Font.Bold
                color: AppColor.label
            }
            AppLabel {
                objectName: "welcomeName"
                text: {
                    const name = tab.controller ? tab.controller.userName : ""
                    return name === "" ? "there" : name.split(" ")[0]
                }
                font.pixelSize: 26
                font.weight: Font.Bold
                color: AppColor.primaryInk
            }
            AppLabel {
                text: "!"
                font.pixelSize: 26
                font.weight: Font.Bold
                color: AppColor.label
            }
        }
        AppLabel {
            objectName: "dashboardSubtitle"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: tab.controller && tab.controller.businessName !== "" ? tab.controller.businessName
                                                                       : "Your business dashboard"
            color: AppColor.sublabel
            font.pixelSize: 15
            elide: Text.ElideRight
        }

        // The figures' request: running, or failed with a way to try again.
        ProgressBar {
            objectName: "dashboardLoading"
            Layout.fillWidth: true
            Layout.topMargin: 16
            indeterminate: true
            visible: tab.controller !== undefined && tab.controller !== null && tab.controller.isDashboardLoading
        }
        Rectangle {
            objectName: "dashboardError"
            visible: !!tab.controller && tab.controller.dashboardError !== "" && !tab.controller.isDashboardLoading
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: errorRow.implicitHeight + 16
            radius: 10
            color: Qt.rgba(0.96, 0.26, 0.21, AppTheme.dark ? 0.18 : 0.10)
            RowLayout {
                id: errorRow
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 14
                spacing: 10
                IconImage {
                    source: "../icons/error.svg"
                    sourceSize: Qt.size(20, 20)
                    color: AppColor.dangerText
                }
                AppLabel {
                    objectName: "dashboardErrorText"
                    Layout.fillWidth: true
                    text: tab.controller ? tab.controller.dashboardError : ""
                    color: AppColor.label
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "dashboardRetry"
                    Accessible.name: "Retry loading the dashboard"
                    flat: true
                    highlighted: true
                    text: "Retry"
                    icon.source: Qt.resolvedUrl("../icons/refresh.svg")
                    onClicked: tab.controller.reloadDashboard()
                }
            }
        }

        GridLayout {
            id: tileGrid
            objectName: "kpiTiles"
            Layout.fillWidth: true
            Layout.topMargin: 24
            readonly property var model: tab.tiles()
            visible: model.length > 0
            // Wide, the tiles stand side by side, as many in a row as keep
            // each at least `minTileWidth` wide, the rows filled evenly
            // (four tiles in two rows of two rather than three and one).
            readonly property int minTileWidth: 240
            readonly property int fitting: Math.max(1, Math.floor((width + columnSpacing) / (minTileWidth + columnSpacing)))
            readonly property int rows: Math.ceil(model.length / Math.min(fitting, Math.max(1, model.length)))
            columns: tab.wide ? Math.max(1, Math.ceil(model.length / Math.max(1, rows))) : 1
            columnSpacing: 16
            rowSpacing: 12

            Repeater {
                model: tileGrid.model
                delegate: AbstractButton {
                    id: tile
                    required property var modelData
                    objectName: "kpi_" + modelData.key + "_" + modelData.label
                    Accessible.name: modelData.label
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 96
                    hoverEnabled: modelData.tappable
                    focusPolicy: modelData.tappable ? Qt.StrongFocus : Qt.NoFocus
                    // A figure that opens nothing is read as text, not as a button.
                    Accessible.role: modelData.tappable ? Accessible.Button : Accessible.StaticText
                    onClicked: {
                        if (modelData.tappable)
                            tab.controller.navigateToTabKey(modelData.key)
                    }
                    background: Rectangle {
                        radius: 14
                        color: AppColor.surface
                        border.color: tile.hovered && tile.modelData.tappable ? tab.tint(tile.modelData.color, 0.5) : Qt.rgba(0.5, 0.5, 0.5, 0.18)
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        Rectangle {
                            Layout.leftMargin: 16
                            width: 48; height: 48; radius: 12
                            color: tab.tint(tile.modelData.color, 0.14)
                            IconImage {
                                anchors.centerIn: parent
                                source: "../icons/" + tile.modelData.icon + ".svg"
                                sourceSize: Qt.size(24, 24)
                                color: tile.modelData.color
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.rightMargin: 16
                            spacing: 2
                            AppLabel {
                                objectName: "kpiValue"
                                Layout.fillWidth: true
                                text: tile.modelData.value
                                color: AppColor.ink(tile.modelData.color, AppColor.surface)
                                font.pixelSize: 24
                                font.weight: Font.Bold
                                // A long figure (₦111,200,000.00) takes a
                                // smaller size rather than being cut.
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 14
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            AppLabel {
                                Layout.fillWidth: true
                                text: tile.modelData.label
                                color: AppColor.sublabel
                                font.pixelSize: 12
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        AppLabel {
            objectName: "quickActionsHeading"
            visible: quickActions.count > 0
            Layout.topMargin: 28
            text: "Quick Actions"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: AppColor.label
        }
        Flow {
            objectName: "quickActions"
            visible: quickActions.count > 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 12
            Repeater {
                id: quickActions
                model: tab.actions()
                delegate: AbstractButton {
                    id: action
                    required property var modelData
                    objectName: "action_" + modelData.label
                    Accessible.name: modelData.label
                    width: 110
                    height: 104
                    onClicked: tab.controller.navigateToTabKey(modelData.key)
                    background: Rectangle {
                        radius: 12
                        color: action.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
                    }
                    contentItem: ColumnLayout {
                        spacing: 8
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 8
                            width: 52; height: 52; radius: 14
                            color: tab.tint(action.modelData.color, 0.14)
                            IconImage {
                                anchors.centerIn: parent
                                source: "../icons/" + action.modelData.icon + ".svg"
                                sourceSize: Qt.size(26, 26)
                                color: action.modelData.color
                            }
                        }
                        AppLabel {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignTop
                            text: action.modelData.label
                            color: AppColor.label
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "roleBadge"
            Layout.topMargin: 28
            readonly property color tint: tab.controller ? tab.controller.roleColor(tab.role) : "#727986"
            implicitWidth: badgeRow.implicitWidth + 28
            implicitHeight: 34
            radius: 17
            color: tab.tint(tint, 0.14)
            RowLayout {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 6
                IconImage {
                    source: "../icons/verified_user.svg"
                    sourceSize: Qt.size(18, 18)
                    color: parent.parent.tint
                }
                AppLabel {
                    objectName: "roleBadgeText"
                    text: "Role: " + (tab.controller ? tab.controller.roleLabel(tab.role) : "")
                    color: AppColor.ink(parent.parent.tint, AppColor.surface)
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
