// Pull-to-refresh for a Flickable: pulling its content down past the top by
// more than `threshold` pixels and letting go emits `refresh`; a hint
// ("Pull to refresh", "Release to refresh") shows in the gap while pulling.
// Place it over the top edge of the flickable (same x and width).
import QtQuick
import Vendrova 1.0

Item {
    id: root

    required property Flickable flickable
    property real threshold: 70
    readonly property real pullDistance: Math.max(0, -(flickable.contentY + flickable.topMargin) + flickable.originY)
    property bool armed: false
    signal refresh()

    height: 0
    z: 1

    onPullDistanceChanged: {
        if (flickable.dragging && pullDistance > threshold)
            armed = true
    }
    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (root.flickable.dragging) {
                root.armed = false
            } else if (root.armed) {
                root.armed = false
                root.refresh()
            }
        }
    }

    AppLabel {
        objectName: "pullHint"
        visible: root.pullDistance > 10
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.pullDistance / 2 - height / 2
        text: root.armed ? "Release to refresh" : "Pull to refresh"
        font.pixelSize: 12
        color: AppColor.sublabel
    }
}
