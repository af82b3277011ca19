// The marketplace home's "My orders" tab: the customer's sub-orders (one per
// store of an order) under status chips with their counts, paged as the list
// reaches its end, refreshed by pulling the list down (or F5). A card opens
// the sub-order's page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "customerOrdersView"

    // One controller while the home lives: the list, tab and counts survive
    // a switch between the home's tabs.
    readonly property CustomerOrdersController controller: Services.put("CustomerOrdersController") as CustomerOrdersController
    readonly property var subOrders: controller ? controller.subOrders : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property bool hasMore: controller ? controller.hasMore : false
    readonly property color primary: AppColor.primaryInk

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.visible && page.controller !== null
        onActivated: page.controller.refresh()
    }

    // The status chips.
    Rectangle {
        id: tabBar
        objectName: "ordersTabBar"
        width: parent.width
        height: 56
        color: AppColor.surface
        ListView {
            id: chips
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.controller ? page.controller.tabs : []
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool chosen: page.controller && page.controller.selectedTab === modelData.key
                readonly property int count: page.controller ? (page.controller.statusCounts, page.controller.countOf(modelData.key)) : 0
                objectName: "ordersTab_" + modelData.key
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.focusable: true
                Accessible.selected: chosen
                Accessible.onPressAction: page.controller.changeTab(modelData.key)
                // Tab reaches each chip and Space or Enter chooses it; the
                // focus ring's mark is the keyboard's focus.
                activeFocusOnTab: true
                readonly property bool visualFocus: activeFocus
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = true
                        page.controller.changeTab(modelData.key)
                    }
                }
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: chipRow.implicitWidth + 24
                height: 34
                radius: 17
                color: chosen ? page.primary : (AppTheme.dark ? "#2A2E40" : "#EEEEEE")
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    AppLabel {
                        text: chip.modelData.label
                        font.pixelSize: 13
                        font.bold: chip.chosen
                        color: chip.chosen ? AppColor.onPrimary : AppColor.label
                    }
                    Rectangle {
                        implicitWidth: Math.max(20, countText.implicitWidth + 10)
                        implicitHeight: 20
                        radius: 10
                        color: chip.chosen ? Qt.rgba(0, 0, 0, 0.25) : (AppTheme.dark ? "#3A3F55" : "#D6D6D6")
                        AppLabel {
                            id: countText
                            objectName: "ordersTabCount_" + chip.modelData.key
                            anchors.centerIn: parent
                            text: String(chip.count)
                            font.pixelSize: 11
                            font.bold: true
                            color: chip.chosen ? AppColor.onPrimary : AppColor.label
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.controller.changeTab(chip.modelData.key)
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "ordersLoading"
            anchors.centerIn: parent
            visible: page.loading && page.subOrders.length === 0
            running: visible
        }

        ColumnLayout {
            objectName: "ordersEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !page.loading && page.subOrders.length === 0
            spacing: 12
            AppGlyph {
                Layout.alignment: Qt.AlignHCenter
                text: "shopping_bag"
                font.pixelSize: 64
                color: AppColor.hint
            }
            AppLabel {
                objectName: "ordersEmptyTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.controller ? (page.controller.selectedTab, page.controller.emptyTitle()) : ""
                font.pixelSize: 17
                font.bold: true
                color: AppColor.label
            }
            AppLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "When you place an order, individual store purchases will appear here."
                font.pixelSize: 13
                color: AppColor.sublabel
            }
        }

        ListView {
            id: list
            objectName: "ordersList"
            anchors.fill: parent
            visible: page.subOrders.length > 0
            clip: true
            spacing: 12
            topMargin: 12
            bottomMargin: 12
            boundsBehavior: Flickable.DragOverBounds
            model: page.subOrders
            ScrollBar.vertical: ScrollBar {}

            // Pulling the list down past its top and letting go reloads it.
            readonly property real pullDistance: Math.max(0, -(contentY + topMargin) + originY)
            property bool armed: false
            onDraggingChanged: {
                if (dragging)
                    armed = false
                else if (armed && page.controller)
                    page.controller.refresh()
            }
            onPullDistanceChanged: {
                if (dragging && pullDistance > 70)
                    armed = true
            }
            // The end of the list asks for the next page.
            onAtYEndChanged: {
                if (atYEnd && page.controller && contentHeight > 0)
                    page.controller.loadMore()
            }

            header: Item {
                width: list.width
                height: 0
                AppLabel {
                    objectName: "pullHint"
                    visible: list.pullDistance > 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -list.pullDistance / 2 - height / 2
                    text: list.armed ? "Release to refresh" : "Pull to refresh"
                    font.pixelSize: 12
                    color: AppColor.sublabel
                }
            }

            delegate: SubOrderCard {
                required property var modelData
                required property int index
                width: Math.min(list.width - 24, 760)
                x: (list.width - width) / 2
                subOrder: modelData
                view: page.controller ? page.controller.cardView(modelData) : ({})
                objectName: "subOrderCard_" + index
                onOpened: page.controller.openSubOrder(modelData)
            }

            footer: Item {
                width: list.width
                height: page.hasMore ? 56 : 0
                BusyIndicator {
                    objectName: "ordersLoadingMore"
                    anchors.centerIn: parent
                    visible: page.hasMore
                    running: visible
                    implicitWidth: 32
                    implicitHeight: 32
                }
            }
        }
    }
}
