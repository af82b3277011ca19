// One figure of the sales page: an icon, a title and the value.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    property string title
    property string value
    property string glyph
    property color accent: AppColor.primaryInk

    implicitHeight: column.implicitHeight + 28
    implicitWidth: 160
    radius: 14
    color: AppColor.surface
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.35)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 6
        RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 10
                color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.15)
                AppGlyph {
                    anchors.centerIn: parent
                    text: card.glyph
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 18
                    color: AppColor.ink(card.accent, AppColor.surface)
                }
            }
            AppLabel {
                objectName: card.objectName + "Title"
                Layout.fillWidth: true
                text: card.title
                color: AppColor.sublabel
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        AppLabel {
            objectName: card.objectName + "Value"
            Layout.fillWidth: true
            text: card.value
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }
}
