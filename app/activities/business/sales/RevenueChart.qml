// The revenue of the range by day (by month over long ranges) as bars,
// drawn with Qt Quick items. `buckets`: [{label, total}] in order.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: chart
    property var buckets: []
    // The figures are still being read: a spinner instead of the bars.
    property bool loading: false
    property var formatMoney: function(v) { return String(v) }
    readonly property real maxTotal: {
        let m = 0
        for (let i = 0; i < buckets.length; ++i)
            m = Math.max(m, buckets[i].total)
        return m
    }
    // Labels under every n-th bar, so that they never overlap.
    readonly property int labelStep: Math.max(1, Math.ceil(buckets.length * 52 / Math.max(1, bars.width)))

    implicitHeight: 220
    radius: 14
    color: AppColor.surface
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
    Accessible.role: Accessible.Chart
    Accessible.name: "Revenue by day"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        // The title, and the best bucket's figure at the right once there
        // is one (anchored: the chart stands while the range's figures are
        // read, and the figure arrives later).
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(title.implicitHeight, peak.implicitHeight)
            AppLabel {
                id: title
                anchors.left: parent.left
                anchors.right: peak.left
                anchors.rightMargin: peak.text === "" ? 0 : 5
                y: Math.ceil((parent.height - height) / 2)
                text: "Revenue"
                color: AppColor.label
                font.weight: Font.DemiBold
            }
            AppLabel {
                id: peak
                objectName: "salesChartPeak"
                x: Math.round(parent.width - width)
                y: Math.ceil((parent.height - height) / 2)
                text: chart.maxTotal > 0 ? "Best: " + chart.formatMoney(chart.maxTotal) : ""
                color: AppColor.sublabel
                font.pixelSize: 12
            }
        }
        Item {
            id: bars
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "salesChartLoading"
                anchors.centerIn: parent
                visible: chart.loading
                running: visible
            }
            readonly property real slot: chart.buckets.length > 0 ? width / chart.buckets.length : width
            Repeater {
                model: chart.buckets
                delegate: Item {
                    id: bar
                    required property var modelData
                    required property int index
                    x: index * bars.slot
                    width: bars.slot
                    height: bars.height
                    Rectangle {
                        objectName: "salesChartBar_" + bar.index
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 18
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(2, bars.slot * 0.7)
                        height: chart.maxTotal > 0 ? Math.max(bar.modelData.total > 0 ? 2 : 0,
                                                              (bars.height - 20) * bar.modelData.total / chart.maxTotal) : 0
                        radius: Math.min(4, width / 2)
                        color: AppColor.primaryInk
                        opacity: 0.85
                    }
                    AppLabel {
                        visible: bar.index % chart.labelStep === 0
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: bar.modelData.label
                        font.pixelSize: 10
                        color: AppColor.sublabel
                    }
                    HoverHandler { id: hover }
                    AppLabel {
                        visible: hover.hovered
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 0
                        z: 2
                        text: bar.modelData.label + ": " + chart.formatMoney(bar.modelData.total)
                        font.pixelSize: 11
                        color: AppColor.label
                    }
                }
            }
        }
    }
}
