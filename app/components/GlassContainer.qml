// Frosted glass: a rounded card that blurs what lies behind it.
// `backdrop` is the item drawn behind the card (a sibling below it, such as
// the page's gradient); without one the card is only tinted. Over a plain
// gradient a blurred copy looks the same as the gradient itself: such a
// page sets `blurBackdrop` false and no blur is made at all.
import QtQuick

Item {
    id: glass

    default property alias content: holder.data
    property Item backdrop: null
    property bool blurBackdrop: true
    property real padding: 0
    property real radius: 24

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    // 1. The box: a faint shadow (black, 2 % at the card's edge) fading out
    //    over 14 pixels around it, as rings stacked outwards from the card,
    //    each a step wider, so that the shade thins out step by step. Under
    //    the card itself only when there is no backdrop (the backdrop, blurred
    //    or not, covers it otherwise).
    Item {
        id: glow
        readonly property real reach: 14
        readonly property int steps: 5
        // Each ring's own alpha, so that all of them together give 2 %.
        readonly property real stepAlpha: 1 - Math.pow(1 - 0.022, 1 / steps)
        anchors.fill: parent
        Repeater {
            model: glow.steps
            Rectangle {
                readonly property real grow: glow.reach * (index + 1) / glow.steps
                x: -grow
                y: -grow
                width: glass.width + 2 * grow
                height: glass.height + 2 * grow
                radius: glass.radius + grow
                color: "transparent"
                border.width: grow
                border.color: Qt.rgba(0, 0, 0, glow.stepAlpha)
            }
        }
        Rectangle {
            visible: glass.backdrop === null
            anchors.fill: parent
            radius: glass.radius
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }

    // 2. + 3. The blurred backdrop, clipped to the rounded rectangle.
    Loader {
        anchors.fill: parent
        active: glass.backdrop !== null && glass.blurBackdrop
        source: "GlassBackdropBlur.qml"
        onLoaded: item.glass = glass
    }

    // 4. Smoked: black at 30 % with the border, holding the child. The
    // white texts the card holds read on it at 4.5:1 over any part of the
    // brand gradient (white at 10 %, as first drawn, left them at 2.7-3.6).
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: Qt.rgba(0, 0, 0, 0.30)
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
