// A compact box with a caption and the time left as one line ("1d 0h 5m 3s",
// "Expired"), for dispute windows and the business's fund-release time. The
// time left comes from the program's clock once a second (CountdownTicker).
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0

Rectangle {
    id: box
    objectName: "disputeCountdownWidget"

    property date deadline
    property string label

    readonly property alias ticker: ticker
    readonly property bool expired: ticker.expired
    readonly property color iconColor: expired ? AppColor.dangerFill : "#FF8F00"

    CountdownTicker { id: ticker; target: box.deadline }

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: expired ? "#FFEBEE" : "#FFF8E1"
    border.width: 1
    border.color: expired ? "#EF9A9A" : "#FFD54F"

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AppGlyph {
            text: box.expired ? "timer_off" : "timer"
            font.pixelSize: 20
            color: box.iconColor
        }
        ColumnLayout {
            spacing: 1
            AppLabel {
                objectName: "disputeCountdownLabel"
                text: box.label
                font.pixelSize: 11
                font.bold: true
                color: AppColor.ink(box.expired ? AppColor.dangerFill : "#FF6F00", box.color)
            }
            AppLabel {
                objectName: "disputeCountdownTime"
                text: ticker.compactText
                font.pixelSize: 13
                font.weight: Font.ExtraBold
                color: AppColor.ink(box.expired ? AppColor.dangerFill : "#FF6F00", box.color)
            }
        }
    }
}
