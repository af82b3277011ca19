// A switch row of the business settings page: an optional icon glyph, the
// title above the subtitle, and a switch showing `checked`; toggling emits
// `toggled` with the new value (the owner stores it, and the switch keeps
// following `checked`).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: row
    property string title
    property string subtitle
    property string glyph
    property bool checked: false
    signal toggled(bool on)
    Layout.fillWidth: true
    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight)
    AppGlyph {
        id: glyphLabel
        visible: row.glyph.length > 0
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? 32 : 0
        text: row.glyph
        font.pixelSize: 22
        color: AppColor.sublabel
        Accessible.ignored: true
    }
    Column {
        id: texts
        anchors.left: glyphLabel.right
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        AppLabel { width: parent.width; text: row.title; color: AppColor.label; font.pixelSize: 14; font.weight: Font.DemiBold; wrapMode: Text.Wrap }
        AppLabel { width: parent.width; visible: text.length > 0; text: row.subtitle; color: AppColor.sublabel; font.pixelSize: 12; wrapMode: Text.Wrap }
    }
    Switch {
        id: toggle
        objectName: row.objectName + "Switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        Accessible.name: row.title
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(() => row.checked)
        }
    }
}
