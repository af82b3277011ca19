import QtQuick

// Shows `desktop` when the width available to it is 600 or more, `mobile`
// otherwise, and decides again whenever the width changes.
Item {
    id: root
    property Component mobile
    property Component desktop
    readonly property bool showsDesktop: width >= 600
    readonly property Item page: loader.item

    // From the window's width, as the C++ ResponsiveLayout does.
    function isMobile(windowWidth) { return windowWidth < 600 }
    function isDesktop(windowWidth) { return windowWidth >= 1024 }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.showsDesktop ? root.desktop : root.mobile
    }
}
