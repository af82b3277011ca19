// One amount row of a sub-order's totals: the label at the left, the
// formatted amount at the right.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

RowLayout {
    id: row
    property string label
    property string amount
    property bool strong: false
    spacing: 8
    AppLabel {
        Layout.fillWidth: true
        text: row.label
        color: row.strong ? AppColor.label : AppColor.sublabel
        font.bold: row.strong
    }
    AppLabel {
        objectName: "summaryAmount"
        text: row.amount
        color: row.strong ? AppColor.primaryInk : AppColor.label
        font.bold: row.strong
    }
}
