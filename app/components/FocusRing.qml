// The keyboard focus made visible: a ring around the control that Tab (or
// a shortcut) moved the focus to, above pages, sheets and dialogs. Two
// lines, one in the theme's text colour and one in its page colour, so that
// the ring shows on any background in both themes (the brand gradient
// included). A click gives no ring; text fields show their own caret.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

Item {
    id: ring
    objectName: "focusRing"

    // The control with the keyboard focus, when the keyboard put it there.
    readonly property Item target: {
        const item = Window.activeFocusItem
        return item && item.visualFocus === true ? item : null
    }
    readonly property bool shown: target !== null && target.visible && target.width > 0 && target.height > 0
    // Room between the control and the ring.
    readonly property real gap: 3

    parent: Overlay.overlay
    z: 10000
    visible: shown
    enabled: false

    function place() {
        // `shown` may not have followed a target that has just gone.
        if (!ring.shown || !ring.target || !ring.parent)
            return
        const p = ring.target.mapToItem(ring.parent, 0, 0)
        ring.x = p.x - ring.gap
        ring.y = p.y - ring.gap
        ring.width = ring.target.width + 2 * ring.gap
        ring.height = ring.target.height + 2 * ring.gap
    }
    onTargetChanged: place()
    onShownChanged: place()
    // The control may move with its page (a scroll, a transition): follow
    // it on every frame drawn.
    Connections {
        target: ring.Window.window
        function onAfterAnimating() { ring.place() }
    }

    Rectangle {
        objectName: "focusRingOuter"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 3
        border.color: AppColor.label
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: 5
        color: "transparent"
        border.width: 1
        border.color: AppColor.pageBackground
    }
}
