// A small label chip of the inventory cards: a pale fill of its accent, the
// text (and optional icon) in the accent, with an optional darker border.
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: chip
    property string text
    property url iconSource
    property color accent: "#607D8B"
    property bool bordered: false
    property bool tappable: false
    signal tapped()

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 24
    radius: 12
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.12)
    border.width: bordered ? 1 : 0
    border.color: Qt.darker(accent, 1.1)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        IconImage {
            visible: String(chip.iconSource) !== ""
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            sourceSize: Qt.size(14, 14)
            source: chip.iconSource
            color: chip.accent
        }
        AppLabel {
            text: chip.text
            color: AppColor.ink(chip.accent, AppColor.surface)
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        anchors.fill: parent
        visible: chip.tappable
        enabled: chip.tappable
        cursorShape: chip.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.tapped()
    }
}
