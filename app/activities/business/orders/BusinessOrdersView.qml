// The business home's "orders" tab ("Orders Hub"): the current business's
// sub-orders of one status at a time under the status chips, paged as the
// list reaches its end. A paid sub-order is marked as in transit after a
// confirmation; one in transit is marked as delivered with the customer's
// delivery PIN. "View Details" opens the sub-order's page. A failed load
// says so (with "Try again") instead of spinning.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "businessOrdersView"

    // One controller while the business home lives: the list and the chip
    // survive a switch between the home's tabs.
    readonly property BusinessOrdersController controller: Services.put("BusinessOrdersController") as BusinessOrdersController
    readonly property var orders: controller ? controller.orders : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property bool hasMore: controller ? controller.hasMore : false
    readonly property string loadError: controller ? controller.loadError : ""
    readonly property var updatingIds: controller ? controller.updatingIds : []

    function confirmInTransit(id) {
        const c = page.controller
        Dialogs.open(Qt.resolvedUrl("ConfirmInTransitDialog.qml"),
                     { confirmed: function() { if (c) c.markInTransit(id) } })
    }
    function askPin(id) {
        const c = page.controller
        Dialogs.open(Qt.resolvedUrl("DeliveryPinDialog.qml"),
                     { submit: function(typed) { return c ? c.submitPin(id, typed) : false } })
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.visible && page.controller !== null
        onActivated: page.controller.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            AppLabel {
                objectName: "ordersHubTitle"
                Layout.fillWidth: true
                text: "Orders Hub"
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
            }
            AppIconButton {
                objectName: "refreshOrdersButton"
                glyph: "refresh"
                label: "Refresh orders"
                enabled: !page.loading
                onClicked: page.controller.refresh()
            }
        }

        // The status chips; the row scrolls when it does not fit.
        ListView {
            id: chips
            objectName: "businessOrdersTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.controller ? page.controller.tabs : []
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool chosen: page.controller !== null && page.controller.currentTab === modelData.status
                objectName: "businessOrdersTab_" + modelData.status
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                activeFocusOnTab: true
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: chipLabel.implicitWidth + 28
                height: 34
                radius: 17
                color: chosen ? Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.16)
                              : (AppTheme.dark ? "#2A2E40" : "#EEEEEE")
                border.width: chosen || activeFocus ? 1 : 0
                border.color: AppColor.primaryInk
                function choose() {
                    if (!chosen && page.controller)
                        page.controller.setTab(modelData.status)
                }
                Keys.onSpacePressed: choose()
                Keys.onReturnPressed: choose()
                AppLabel {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    font.pixelSize: 13
                    font.bold: chip.chosen
                    color: chip.chosen ? AppColor.primaryInk : AppColor.label
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chip.choose()
                }
            }
        }

        // A failed refresh over a list that stays.
        Rectangle {
            objectName: "ordersErrorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 4
            visible: page.loadError !== "" && page.orders.length > 0 && !page.loading
            implicitHeight: bannerText.implicitHeight + 16
            radius: 8
            color: Qt.rgba(AppColor.error.r, AppColor.error.g, AppColor.error.b, 0.12)
            AppLabel {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 8
                text: page.loadError
                color: AppColor.ink(AppColor.dangerText, AppColor.surface)
                wrapMode: Text.Wrap
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "businessOrdersLoading"
                anchors.centerIn: parent
                visible: page.loading && page.orders.length === 0
                running: visible
            }

            ColumnLayout {
                objectName: "businessOrdersError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !page.loading && page.orders.length === 0 && page.loadError !== ""
                spacing: 12
                AppLabel {
                    objectName: "businessOrdersErrorText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.loadError
                    color: AppColor.dangerText
                    font.pixelSize: 15
                }
                AppButton {
                    objectName: "businessOrdersRetryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try again"
                    onClicked: page.controller.refresh()
                }
            }

            AppLabel {
                objectName: "noBusinessOrders"
                anchors.centerIn: parent
                visible: !page.loading && page.orders.length === 0 && page.loadError === ""
                text: "No orders found for this status."
                color: AppColor.sublabel
                font.pixelSize: 15
            }

            ListView {
                id: list
                objectName: "businessOrdersList"
                anchors.fill: parent
                visible: page.orders.length > 0
                clip: true
                spacing: 12
                topMargin: 8
                bottomMargin: 16
                model: page.orders
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // The end of the list asks for the next page.
                onAtYEndChanged: {
                    if (atYEnd && page.controller && contentHeight > 0)
                        page.controller.loadMore()
                }
                delegate: BusinessOrderCard {
                    required property var modelData
                    required property int index
                    objectName: "businessOrderCard_" + index
                    x: Math.max(16, (list.width - width) / 2)
                    width: Math.min(list.width - 32, 860)
                    view: page.controller ? page.controller.cardView(modelData) : ({})
                    busy: page.updatingIds.indexOf(view.id) >= 0
                    onDetailsRequested: page.controller.openDetails(view.id)
                    onShipRequested: page.confirmInTransit(view.id)
                    onDeliverRequested: page.askPin(view.id)
                }
                footer: Item {
                    width: list.width
                    height: page.hasMore ? 56 : 0
                    BusyIndicator {
                        objectName: "businessOrdersLoadingMore"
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
}
