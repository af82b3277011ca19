// A button that shows only an icon: an SVG (`icon.source`) or a glyph of
// the bundled "Material Icons" font (`glyph`, e.g. "menu"). `label` holds
// the words of its action ("Open menu"): they are its tooltip and the name
// screen readers and desktop automation read, never the icon's own name.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Vendrova 1.0

ToolButton {
    id: control

    // The words of the action: tooltip and accessible name.
    property string label
    // A glyph of the icon font, drawn instead of `icon.source` when set.
    property string glyph
    property int glyphSize: 24
    property color glyphColor: !enabled ? Material.hintTextColor : Material.foreground
    // The tooltip shows on hover unless turned off (a page that shows the
    // words beside the icon already).
    property bool showToolTip: true

    font.capitalization: Font.MixedCase
    Accessible.name: label
    Accessible.role: Accessible.Button
    ToolTip.visible: showToolTip && hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: control.glyph.length > 0 ? glyphLabel.implicitWidth : image.implicitWidth
        implicitHeight: control.glyph.length > 0 ? glyphLabel.implicitHeight : image.implicitHeight
        IconImage {
            id: image
            anchors.centerIn: parent
            visible: control.glyph.length === 0
            name: control.icon.name
            source: control.icon.source
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            color: control.icon.color
            cache: control.icon.cache
        }
        AppGlyph {
            id: glyphLabel
            anchors.centerIn: parent
            visible: control.glyph.length > 0
            text: control.glyph
            font.pixelSize: control.glyphSize
            color: control.glyphColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
    }
}
