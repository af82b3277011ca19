// The brand's diagonal gradient (teal top left to blue bottom right) behind
// the splash and update screens. Drawn by plain Qt Quick: a rectangle with a
// vertical gradient, turned by 45° and clipped to this item, so that the
// first screen needs no effect module, no offscreen layer and no shader of
// its own. Children (decorations) are drawn over it.
import QtQuick
import Vendrova 1.0

Item {
    id: backdrop

    // The colour at (x, y) lies at (x + y) / (√2 · diagonal) between the two
    // stops: lines of one colour run at 45°, from the top-left corner on.
    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            readonly property real diagonal: Math.sqrt(backdrop.width * backdrop.width + backdrop.height * backdrop.height)
            // Centre, in the turned axes: halfway along the gradient, and
            // across it halfway between the bottom-left and top-right corners.
            readonly property real along: diagonal / 2
            readonly property real across: (backdrop.height - backdrop.width) / (2 * Math.SQRT2)
            // Across: both other corners, with a pixel to spare each side.
            width: (backdrop.width + backdrop.height) / Math.SQRT2 + 2
            height: diagonal
            x: (along - across) / Math.SQRT2 - width / 2
            y: (along + across) / Math.SQRT2 - height / 2
            // Its downward axis onto (1, 1).
            rotation: -45
            gradient: Gradient {
                // The brand teal a shade darker (the app bar's), so that white reads on it.
                GradientStop { position: 0.0; color: AppColor.appBarBackground }
                GradientStop { position: 1.0; color: "#2F65F6" }
            }
        }
    }
}
