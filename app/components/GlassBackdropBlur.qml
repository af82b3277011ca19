// The frosted part of GlassContainer: what lies behind the card, blurred and
// clipped to the card's rounded rectangle. Loaded by the card only when it
// has a backdrop to blur, so that screens without one never load the effect
// module (nor compile its blur shader).
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: frost

    // The GlassContainer this belongs to (set by its loader).
    property Item glass: null

    ShaderEffectSource {
        id: behind
        visible: false
        sourceItem: frost.glass ? frost.glass.backdrop : null
        live: true
        recursive: false
        // Re-evaluated when the card or the backdrop moves or resizes.
        sourceRect: frost.glass && frost.glass.backdrop
                    ? (frost.glass.x, frost.glass.y, frost.glass.parent ? frost.glass.parent.x + frost.glass.parent.y : 0,
                       frost.glass.backdrop.width, frost.glass.backdrop.height,
                       frost.glass.backdrop.mapFromItem(frost.glass, 0, 0, frost.glass.width, frost.glass.height))
                    : Qt.rect(0, 0, 0, 0)
        width: frost.width
        height: frost.height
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
        radius: frost.glass ? frost.glass.radius : 0
    }
    OpacityMask {
        anchors.fill: parent
        source: blur
        maskSource: mask
    }
}
