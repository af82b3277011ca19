// A rounded card of the POS page with its content in a column.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0

Rectangle {
    id: card
    default property alias content: inner.data
    property alias spacing: inner.spacing
    implicitHeight: inner.implicitHeight + 32
    radius: 14
    color: AppColor.surface
    border.width: 1
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)
    ColumnLayout {
        id: inner
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
