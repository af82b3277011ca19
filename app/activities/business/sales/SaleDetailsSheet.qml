// "Order Details": one sale's number, customer, time, status (and for a
// sales rep the commission earned), its items and its total, in a sheet
// from the bottom, 85 % of the window high.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "saleDetailsSheet"
    property var record: ({})
    property int index: -1
    property bool referral: false
    property var view: null

    Connections {
        target: sheet.view ? sheet.view.sales : null
        function onDetailsReady(index, record) {
            if (index === sheet.index)
                sheet.record = record
        }
    }

    function money(v) { return view ? view.money(v) : String(v) }
    function text(key) {
        const v = record[key]
        return v === undefined || v === null ? "N/A" : String(v)
    }
    function num(v) { return typeof v === "number" ? v : (v === undefined || v === null ? 0 : Number(v) || 0) }
    readonly property real total: record.total_amount !== undefined && record.total_amount !== null
                                  ? num(record.total_amount) : num(record.subtotal)
    readonly property real commission: record.affiliate_code ? num(record.affiliate_commission) : 0
    readonly property var items: Array.isArray(record.items) ? record.items : []

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 720)
    height: parent ? parent.height * 0.85 : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20

    component DetailRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        AppLabel { text: parent.label; color: AppColor.sublabel }
        AppLabel {
            objectName: "detail_" + parent.label
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: parent.value
            color: AppColor.label
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                Layout.fillWidth: true
                text: "Order Details"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppColor.label
            }
            AppIconButton {
                objectName: "saleDetailsClose"
                glyph: "close"
                label: "Close"
                onClicked: sheet.close()
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: body
                width: parent.width
                spacing: 10
                DetailRow { label: "Order Number"; value: sheet.text("order_num") }
                DetailRow { label: "Customer"; value: sheet.text("customer_name") }
                DetailRow { label: "Date"; value: sheet.view ? sheet.view.sales.displayTime(sheet.record.created_at) : "" }
                DetailRow { label: "Status"; value: sheet.record.status ? String(sheet.record.status) : "COMPLETED" }
                DetailRow {
                    visible: sheet.referral && sheet.commission > 0
                    label: "Earned Commission"
                    value: sheet.money(sheet.commission)
                }
                AppLabel {
                    Layout.topMargin: 8
                    text: "Items Purchased"
                    font.weight: Font.Bold
                    color: AppColor.label
                }
                Repeater {
                    model: sheet.items
                    delegate: RowLayout {
                        id: line
                        required property var modelData
                        required property int index
                        objectName: "saleItem_" + index
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle {
                            implicitWidth: qty.implicitWidth + 14
                            implicitHeight: qty.implicitHeight + 8
                            radius: 6
                            color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
                            AppLabel {
                                id: qty
                                anchors.centerIn: parent
                                text: sheet.num(line.modelData.quantity) + "x"
                                color: AppColor.primaryInk
                                font.weight: Font.Bold
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            AppLabel {
                                Layout.fillWidth: true
                                text: line.modelData.package_name ? String(line.modelData.package_name) : "Unknown Item"
                                color: AppColor.label
                                elide: Text.ElideRight
                            }
                            AppLabel {
                                text: sheet.money(sheet.num(line.modelData.unit_price)) + " each"
                                color: AppColor.sublabel
                                font.pixelSize: 12
                            }
                        }
                        AppLabel {
                            text: sheet.money(sheet.num(line.modelData.total_price))
                            color: AppColor.label
                            font.weight: Font.DemiBold
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.topMargin: 6; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
                DetailRow { label: "Total Sale Amount"; value: sheet.money(sheet.total) }
            }
        }
    }
}
