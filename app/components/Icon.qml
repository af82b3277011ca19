// A one-colour icon from an SVG drawn in black, tinted with `color` (an
// opaque colour: fade the icon with `opacity`).
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: root
    property url source
    property color color: "black"
    property int size: 24

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(root.width, root.height)
        source: root.source
        visible: false
    }
    ColorOverlay {
        anchors.fill: parent
        source: image
        color: root.color
    }
}
