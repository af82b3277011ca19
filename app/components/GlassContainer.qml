// Frosted glass: a rounded card that blurs what lies behind it.
// `backdrop` is the item drawn behind the card (a sibling below it, such as
// the page's gradient); without one the card is only tinted.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: glass

    default property alias content: holder.data
    property Item backdrop: null
    property real padding: 0
    property real radius: 24

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    // 1. The box: shadow (black at 5 %, blur 10, spread 2) under the border.
    RectangularGlow {
        anchors.fill: parent
        anchors.margins: -2
        glowRadius: 10
        spread: 0.2
        color: Qt.rgba(0, 0, 0, 0.05)
        cornerRadius: glass.radius + glowRadius
    }

    // 2. + 3. The blurred backdrop, clipped to the rounded rectangle.
    ShaderEffectSource {
        id: behind
        visible: false
        sourceItem: glass.backdrop
        live: true
        recursive: false
        // Re-evaluated when the card or the backdrop moves or resizes.
        sourceRect: glass.backdrop
                    ? (glass.x, glass.y, glass.parent ? glass.parent.x + glass.parent.y : 0,
                       glass.backdrop.width, glass.backdrop.height,
                       glass.backdrop.mapFromItem(glass, 0, 0, glass.width, glass.height))
                    : Qt.rect(0, 0, 0, 0)
        width: glass.width
        height: glass.height
    }
    GaussianBlur {
        id: blur
        visible: false
        anchors.fill: parent
        source: behind
        radius: 20
        samples: 41
        deviation: 10
    }
    Rectangle {
        id: mask
        visible: false
        anchors.fill: parent
        radius: glass.radius
    }
    OpacityMask {
        visible: glass.backdrop !== null
        anchors.fill: parent
        source: blur
        maskSource: mask
    }

    // 4. White at 10 % with the border, holding the child.
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: Qt.rgba(1, 1, 1, 0.10)
        border.width: 1
        border.color: "#33FFFFFF"
    }
    Item {
        id: holder
        x: glass.padding
        y: glass.padding
        width: glass.width - 2 * glass.padding
        height: glass.height - 2 * glass.padding
    }
}
