// The frame of the embedded web pages: an app bar with the back arrow and
// the title (a text from outside: plain text), the web content, a loading
// indicator and a clear error when the page cannot be loaded.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: scaffold
    property var controller
    // The payment page's bar is elevated, with icons in the brand colour.
    property bool elevated: false
    property color iconColor: AppColor.label
    // The web view once the engine has started (null before).
    readonly property var webView: webLoader.item
    readonly property bool showsError: controller !== null && controller !== undefined && controller.errorText !== ""

    background: Rectangle { color: AppColor.pageBackground }

    header: ToolBar {
        objectName: "webPageAppBar"
        height: 56
        Material.background: AppColor.surface
        Material.foreground: AppColor.label
        Material.elevation: scaffold.elevated ? 1 : 0
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 16
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                icon.source: Qt.resolvedUrl("icons/back.svg")
                icon.color: scaffold.iconColor
                onClicked: Navigator.back()
            }
            AppLabel {
                objectName: "webPageTitle"
                Layout.fillWidth: true
                text: scaffold.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: AppColor.label
            }
        }
    }

    Loader {
        id: webLoader
        anchors.fill: parent
        // The engine starts in the background, so the bar shows at once.
        asynchronous: true
        active: false
        // Hidden until its first page has loaded: the themed page with the
        // loading indicator shows until then (no white flash in the dark).
        visible: !scaffold.showsError && scaffold.contentShown
    }
    property bool contentShown: false
    Connections {
        target: scaffold.controller
        function onLoadingChanged() {
            if (!scaffold.controller.isLoading && scaffold.controller.errorText === "")
                scaffold.contentShown = true
        }
    }
    // The web content is created once there is an address to show.
    readonly property bool hasAddress: controller !== null && controller !== undefined
                                       && controller.url.toString() !== ""
    onHasAddressChanged: startContent()
    Component.onCompleted: startContent()
    function startContent() {
        if (!hasAddress || webLoader.active)
            return
        webLoader.setSource("WebContentView.qml", { controller: scaffold.controller })
        webLoader.active = true
    }

    ProgressBar {
        objectName: "webPageProgress"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: scaffold.controller && scaffold.controller.isLoading && !scaffold.showsError
        indeterminate: !scaffold.webView || scaffold.webView.loadProgress === 0
        from: 0; to: 100
        value: scaffold.webView ? scaffold.webView.loadProgress : 0
    }

    BusyIndicator {
        objectName: "webPageLoading"
        anchors.centerIn: parent
        running: visible
        visible: scaffold.controller && scaffold.controller.isLoading && !scaffold.showsError
    }

    ColumnLayout {
        objectName: "webPageError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: scaffold.showsError
        spacing: 16
        AppLabel {
            objectName: "webPageErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: scaffold.controller ? scaffold.controller.errorText : ""
            color: AppColor.label
            font.pixelSize: 15
        }
        AppButton {
            objectName: "webPageRetry"
            Layout.alignment: Qt.AlignHCenter
            visible: scaffold.controller && scaffold.controller.url.toString() !== ""
            text: "Try again"
            highlighted: true
            onClicked: scaffold.controller.retry()
        }
    }
}
