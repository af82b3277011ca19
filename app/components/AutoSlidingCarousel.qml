// Slides that turn by themselves every `interval` ms (4 s): after the last
// slide the band goes back to the first. A turn slides in 350 ms on an
// ease-in curve (cubic 0.42, 0, 1, 1). A swipe chooses the current slide;
// the beat is not restarted. The band stands still while the keyboard focus
// is on one of its slides. `tick()` is one turn (tests call it with
// `running: false`).
//   AutoSlidingCarousel { slides: [...]; slideDelegate: Component { Item { property var slideData } } }
import QtQuick

Item {
    id: carousel
    objectName: "autoSlidingCarousel"
    // The slides in order (any values) and the component that draws one;
    // it gets its value as `slideData`.
    property var slides: []
    property Component slideDelegate
    property int interval: 4000
    property bool running: true
    // The slide shown (or being turned to).
    property int currentIndex: 0
    readonly property int count: slides.length
    readonly property alias turnAnimation: turn

    function tick() {
        if (count === 0)
            return
        currentIndex = currentIndex < count - 1 ? currentIndex + 1 : 0
        turn.stop()
        turn.to = view.originX + currentIndex * view.width
        turn.start()
    }
    // Puts the current slide in place at once (a resize, fewer slides).
    function settle() {
        if (turn.running || view.moving)
            return
        if (currentIndex >= count)
            currentIndex = 0
        view.contentX = view.originX + currentIndex * view.width
    }
    onCountChanged: settle()

    NumberAnimation {
        id: turn
        objectName: "carouselTurn"
        target: view
        property: "contentX"
        duration: 350
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0.0, 1.0, 1.0, 1.0, 1.0]
    }

    Timer {
        objectName: "carouselTimer"
        interval: carousel.interval
        repeat: true
        // Held while the keyboard focus is on a slide: a slide turning away
        // under the focus would take the focused button off the screen.
        running: carousel.running && carousel.visible && !view.activeFocus
        onTriggered: carousel.tick()
    }

    // Slides made anew under the keyboard focus (the ads arrive while a
    // slide's button has it) leave the focus on a bare item of the band,
    // which a reader cannot name and Tab leaves for the wrong place: it goes
    // to the current slide's first stop instead.
    function firstStop(item) {
        if (!item || !item.visible || !item.enabled)
            return null
        if (item.activeFocusOnTab)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = firstStop(item.children[i])
            if (found)
                return found
        }
        return null
    }
    function keepFocusOnSlide() {
        const window = carousel.Window.window
        const focused = window ? window.activeFocusItem : null
        if (!focused || !view.activeFocus || focused.activeFocusOnTab)
            return
        const stop = firstStop(view.currentItem)
        if (stop)
            stop.forceActiveFocus(Qt.TabFocusReason)
    }
    Connections {
        target: carousel.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(carousel.keepFocusOnSlide) }
    }

    ListView {
        id: view
        objectName: "carouselView"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: carousel.count
        interactive: true
        onWidthChanged: carousel.settle()
        // A swipe: the slide it came to rest on becomes the current one.
        onMovementEnded: {
            if (width > 0)
                carousel.currentIndex = Math.max(0, Math.min(carousel.count - 1,
                                                             Math.round((contentX - originX) / width)))
        }
        delegate: Loader {
            id: loader
            required property int index
            readonly property var slideData: carousel.slides[index]
            width: view.width
            height: view.height
            sourceComponent: carousel.slideDelegate
            onLoaded: item.slideData = Qt.binding(() => loader.slideData)
        }
    }

    // Page dots.
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 5
        visible: carousel.count > 1
        Repeater {
            model: carousel.count
            Rectangle {
                required property int index
                width: index === carousel.currentIndex ? 14 : 6; height: 6; radius: 3
                color: Qt.rgba(1, 1, 1, index === carousel.currentIndex ? 0.95 : 0.5)
                Behavior on width { NumberAnimation { duration: 150 } }
            }
        }
    }
}
