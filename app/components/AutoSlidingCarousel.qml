// Slides that turn by themselves every `interval` ms (4 s): after the last
// slide the band goes back to the first. A swipe chooses the current slide;
// the beat is not restarted. `tick()` is one turn (tests call it with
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
    property alias currentIndex: view.currentIndex
    readonly property int count: slides.length

    function tick() {
        if (count === 0)
            return
        view.currentIndex = view.currentIndex < count - 1 ? view.currentIndex + 1 : 0
    }

    Timer {
        objectName: "carouselTimer"
        interval: carousel.interval
        repeat: true
        running: carousel.running && carousel.visible
        onTriggered: carousel.tick()
    }

    ListView {
        id: view
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 350
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: carousel.count
        currentIndex: 0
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
                width: index === view.currentIndex ? 14 : 6; height: 6; radius: 3
                color: Qt.rgba(1, 1, 1, index === view.currentIndex ? 0.95 : 0.5)
                Behavior on width { NumberAnimation { duration: 150 } }
            }
        }
    }
}
