// The brand's diagonal gradient (teal top left to blue bottom right) behind
// the splash and update screens.
import QtQuick
import Qt5Compat.GraphicalEffects

LinearGradient {
    start: Qt.point(0, 0)
    end: Qt.point(width, height)
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#35A79C" }
        GradientStop { position: 1.0; color: "#2F65F6" }
    }
}
