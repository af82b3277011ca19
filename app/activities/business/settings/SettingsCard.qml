// A titled card of the business settings page: the title, the subtitle in a
// smaller muted style, then the children in a column.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    default property alias content: body.data
    property string title
    property string subtitle
    Layout.fillWidth: true
    implicitHeight: body.implicitHeight + 40
    radius: 14
    color: AppColor.surface
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)
    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14
        AppLabel {
            Layout.fillWidth: true
            text: card.title
            color: AppColor.label
            font.pixelSize: 17
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        AppLabel {
            Layout.fillWidth: true
            Layout.topMargin: -8
            visible: card.subtitle.length > 0
            text: card.subtitle
            color: AppColor.sublabel
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
