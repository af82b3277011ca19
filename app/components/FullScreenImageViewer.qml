// The listing's pictures on a black page above everything: one page per
// picture, swiped sideways, each fitted whole and zoomable (wheel, pinch,
// double click) and pannable when zoomed; arrows at the sides move one page
// with a 300 ms ease-in-out turn. Back (or the arrow in the bar) closes it.
//   Dialogs.open("qrc:/components/FullScreenImageViewer.qml",
//                { imageUrls: urls, initialIndex: 1 })
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

AppPopup {
    id: viewer
    objectName: "fullScreenImageViewer"

    property var imageUrls: []
    property int initialIndex: 0
    readonly property int currentIndex: pager.currentIndex

    parent: Overlay.overlay
    x: 0; y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    radius: 0
    background: Rectangle { color: "black" }

    function previous() { if (pager.currentIndex > 0) pager.currentIndex-- }
    function next() { if (pager.currentIndex < viewer.imageUrls.length - 1) pager.currentIndex++ }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: "black"
        z: 2
        ToolButton {
            objectName: "viewerBack"
            Accessible.name: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            text: "arrow_back"
            font.family: "Material Icons"; font.pixelSize: 24; font.capitalization: Font.MixedCase
            contentItem: AppLabel { text: parent.text; font: parent.font; color: "white"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: viewer.close()
        }
    }

    ListView {
        id: pager
        objectName: "viewerPager"
        anchors.top: bar.bottom
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 300
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: viewer.imageUrls
        currentIndex: Math.max(0, Math.min(viewer.initialIndex, viewer.imageUrls.length - 1))
        Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Beginning)
        interactive: !(currentItem && currentItem.zoomed)

        delegate: Flickable {
            id: zoomArea
            required property string modelData
            required property int index
            readonly property bool zoomed: image.scale > 1.01
            width: pager.width
            height: pager.height
            contentWidth: Math.max(width, image.paintedWidth * image.scale)
            contentHeight: Math.max(height, image.paintedHeight * image.scale)
            interactive: zoomed
            clip: true

            Image {
                id: image
                objectName: "viewerImage_" + zoomArea.index
                width: zoomArea.width
                height: zoomArea.height
                x: (zoomArea.contentWidth - width) / 2
                y: (zoomArea.contentHeight - height) / 2
                source: zoomArea.modelData
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                transformOrigin: Item.Center
                Behavior on scale { NumberAnimation { duration: 150 } }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: image.status === Image.Loading
                running: visible
            }
            AppGlyph {
                objectName: "viewerBroken_" + zoomArea.index
                anchors.centerIn: parent
                visible: image.status === Image.Error
                text: "broken_image"
                font.pixelSize: 64; font.capitalization: Font.MixedCase
                color: "#9E9E9E"
            }
            PinchHandler {
                target: null
                onActiveScaleChanged: image.scale = Math.max(1, Math.min(5, activeScale))
            }
            WheelHandler {
                acceptedModifiers: Qt.NoModifier | Qt.ControlModifier
                onWheel: event => {
                    const factor = event.angleDelta.y > 0 ? 1.25 : 0.8
                    image.scale = Math.max(1, Math.min(5, image.scale * factor))
                }
            }
            TapHandler {
                onDoubleTapped: image.scale = image.scale > 1.01 ? 1 : 2.5
            }
        }
    }

    component Arrow: RoundButton {
        Accessible.name: glyph === "chevron_left" ? "Previous picture" : "Next picture"
        property string glyph
        width: 48; height: 48
        visible: viewer.imageUrls.length > 1
        anchors.verticalCenter: pager.verticalCenter
        background: Rectangle { radius: 24; color: "#66000000" }
        contentItem: AppGlyph {
            text: parent.glyph
 font.pixelSize: 28
            color: "white"
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        }
    }
    Arrow { objectName: "viewerPrevious"; glyph: "chevron_left"; x: 12; onClicked: viewer.previous() }
    Arrow { objectName: "viewerNext"; glyph: "chevron_right"; x: parent.width - width - 12; onClicked: viewer.next() }
}
