// The sales tab: the sales of a date range as three metric cards, the
// revenue by day and the sale cards; the range pill opens the range picker
// and a card opens the sale's details. For a sales rep the same page is the
// referral view (the rep's own sales and earned commission). Everything
// comes from SalesController, which outlives the page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "salesView"

    // The business home's controller (given by the home).
    property var controller
    readonly property SalesController sales: Services.put("SalesController") as SalesController
    readonly property var home: controller ? controller : Services.find("BusinessHomeController")
    readonly property bool referral: !!home && home.userRole === "SALES_REP"
    readonly property bool wide: width >= 600

    function money(amount) {
        return BusinessCurrency.known ? BusinessCurrency.format(amount) : "—"
    }
    // A total of the range: none while the range is read.
    function figure(amount) {
        return view.sales.isLoading ? "—" : money(amount)
    }
    function openDetails(index) {
        Dialogs.open(Qt.resolvedUrl("SaleDetailsSheet.qml"),
                     { record: view.sales.record(index), index: index, referral: view.referral, view: view })
        // A sale of the local tables brings its items when they are read.
        view.sales.startDetails(index)
    }
    function openRangePicker() {
        Dialogs.open(Qt.resolvedUrl("DateRangeDialog.qml"),
                     { start: view.sales.startDate, end: view.sales.endDate, controller: view.sales })
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    ListView {
        id: list
        objectName: "salesList"
        anchors.fill: parent
        clip: true
        bottomMargin: 24
        // The newest sales' cards show while the rest of the range is read.
        model: view.sales && view.sales.errorMessage === "" ? view.sales.salesModel : null
        spacing: 10
        ScrollBar.vertical: ScrollBar {}

        header: ColumnLayout {
            width: list.width
            spacing: 14
            // The list starts below the header whatever the header's height
            // (the spinner, the chart and the states come and go).
            onImplicitHeightChanged: if (!list.moving) list.positionViewAtBeginning()

            // Title bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                Layout.topMargin: 12
                AppLabel {
                    objectName: "salesTitle"
                    Layout.fillWidth: true
                    text: view.referral ? "My Referral Sales & Earnings" : "Sales Dashboard"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: AppColor.label
                    elide: Text.ElideRight
                }
                AppIconButton {
                    objectName: "salesRefresh"
                    glyph: "refresh"
                    label: "Refresh"
                    onClicked: view.sales.loadSales()
                }
            }

            // Range pill.
            Rectangle {
                objectName: "salesRangePill"
                Layout.leftMargin: 16
                implicitWidth: pillRow.implicitWidth + 28
                implicitHeight: 40
                radius: 20
                color: AppColor.surface
                // The focus ring follows the toolkit's controls only: the
                // pill marks its own keyboard focus.
                border.width: activeFocus ? 2 : 1
                border.color: activeFocus ? AppColor.label : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                Accessible.role: Accessible.Button
                Accessible.name: "Date range " + pillText.text
                activeFocusOnTab: true
                Keys.onReturnPressed: view.openRangePicker()
                Keys.onSpacePressed: view.openRangePicker()
                RowLayout {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 8
                    AppGlyph { text: "calendar_today"; font.pixelSize: 18; color: AppColor.primaryInk }
                    AppLabel {
                        id: pillText
                        objectName: "salesRangeText"
                        text: view.sales ? view.sales.rangeText : ""
                        color: AppColor.label
                        font.weight: Font.DemiBold
                    }
                    AppGlyph { text: "arrow_drop_down"; font.pixelSize: 22; color: AppColor.sublabel }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.openRangePicker() }
            }

            // Metric cards: one row from 600 pixels, else two and one.
            GridLayout {
                objectName: "salesMetrics"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: view.wide ? 3 : 2
                columnSpacing: 12
                rowSpacing: 12
                MetricCard {
                    objectName: "metricRevenue"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: view.referral ? "Referral Sales" : "Total Revenue"
                    value: view.figure(view.sales.totalSales)
                    glyph: "payments"
                    accent: AppColor.primaryInk
                }
                MetricCard {
                    objectName: "metricProfit"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: view.referral ? "Earned Commissions" : "Total Profit"
                    value: view.figure(view.referral && view.sales.totalCommission > 0 ? view.sales.totalCommission
                                                                                        : view.sales.totalProfit)
                    glyph: "trending_up"
                    accent: "#2F65F6"
                }
                MetricCard {
                    objectName: "metricOrders"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.columnSpan: view.wide ? 1 : 2
                    title: view.referral ? "Referral Orders" : "Total Orders"
                    value: view.sales.isLoading ? "—" : String(view.sales.orderCount)
                    glyph: "receipt_long"
                    accent: "#E67E22"
                }
            }

            RevenueChart {
                objectName: "salesChart"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                // Its place is kept while the range's first cards show, so
                // that they do not move when the figures arrive.
                visible: view.sales.errorMessage === ""
                         && (view.sales.isLoading ? list.count > 0 : view.sales.orderCount > 0)
                loading: view.sales.isLoading
                buckets: view.sales.revenueByDay
                formatMoney: view.money
            }

            // The list's states.
            BusyIndicator {
                objectName: "salesLoading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 40
                visible: view.sales.isLoading && list.count === 0
                running: visible
            }
            ColumnLayout {
                objectName: "salesError"
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: !view.sales.isLoading && view.sales.errorMessage !== ""
                spacing: 8
                AppGlyph { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "error_outline"; font.pixelSize: 48; color: AppColor.dangerText }
                AppLabel {
                    objectName: "salesErrorText"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: view.sales.errorMessage
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: AppColor.label
                }
                AppButton {
                    objectName: "salesRetry"
                    Layout.alignment: Qt.AlignHCenter
                    highlighted: true
                    text: "Try again"
                    onClicked: view.sales.loadSales()
                }
            }
            ColumnLayout {
                objectName: "salesEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: !view.sales.isLoading && view.sales.errorMessage === "" && list.count === 0
                spacing: 8
                // The labels fill the row and centre their text: a column of
                // labels of their own width would sit at its left edge.
                AppGlyph { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "receipt_long"; font.pixelSize: 56; color: AppColor.hint }
                AppLabel {
                    objectName: "salesEmptyText"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.referral ? "No referral sales generated yet" : "No sales found"
                    color: AppColor.sublabel
                }
            }
            Item { implicitHeight: 2 }
        }

        delegate: SaleCard {
            required property int index
            required property string orderNum
            required property double amount
            required property string customer
            required property string status
            required property double commission
            required property string timeText
            objectName: "saleCard_" + index
            x: 16
            width: list.width - 32
            orderText: orderNum
            amountText: view.money(amount)
            customerText: customer
            statusText: status
            commissionText: view.referral && commission > 0 ? view.money(commission) : ""
            timeLabel: timeText
            onOpened: view.openDetails(index)
        }
    }
}
