// The app shell: themes, the page stack the Navigator drives, the snackbar
// view and the dialogs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0
import Vendrova.Components

Page {
    id: root
    objectName: "myApp"

    // The theme of the pages; dialogs and sheets take the same from
    // components/AppPopup.qml (popups do not inherit it).
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppColor.appBarBackground
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.pageBackground
    // Pixel sizes: the system's text size never scales the application.
    font.family: AppTheme.fontFamily
    font.pixelSize: 14

    background: Rectangle {
        color: AppColor.pageBackground
        Behavior on color { ColorAnimation { duration: AppTheme.themeAnimationMs } }
    }

    // entry id -> transition kind of that page (for its pop).
    property var transitionKinds: ({})
    property var entries: ({})
    property var dialogs: []

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        // 0 fade, 1 slide from the right, 2 none (Navigator.Transition).
        property int kind: 0
        readonly property int duration: kind === 2 ? 0 : AppTheme.transitionMs

        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: stack.kind === 0 ? 0 : 1; to: 1; duration: stack.duration }
            NumberAnimation { property: "x"; from: stack.kind === 1 ? stack.width : 0; to: 0; duration: stack.duration; easing.type: Easing.OutCubic }
        }
        pushExit: Transition { PauseAnimation { duration: stack.duration } }
        popEnter: Transition { PauseAnimation { duration: 0 } }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: stack.kind === 0 ? 0 : 1; duration: stack.duration }
            NumberAnimation { property: "x"; from: 0; to: stack.kind === 1 ? stack.width : 0; duration: stack.duration; easing.type: Easing.InCubic }
        }
        replaceEnter: pushEnter
        replaceExit: pushExit
    }

    function remember(entryId, item, kind) {
        entries[entryId] = item
        transitionKinds[entryId] = kind
    }

    // The Navigator's signals are handled synchronously, so what a page
    // registers while it is built belongs to its route.
    Connections {
        target: Navigator
        function onPushRequested(entryId, page, properties, transition) {
            stack.kind = transition
            root.remember(entryId, stack.push(page, properties), transition)
        }
        function onReplaceRequested(entryId, page, properties, transition) {
            stack.kind = transition
            root.remember(entryId, stack.replace(page, properties), transition)
        }
        function onReplaceAllRequested(entryId, page, properties, transition) {
            stack.kind = transition
            root.remember(entryId, stack.replace(null, page, properties), transition)
        }
        function onPopRequested(entryId) {
            const item = root.entries[entryId]
            stack.kind = root.transitionKinds[entryId] !== undefined ? root.transitionKinds[entryId] : 0
            delete root.entries[entryId]
            delete root.transitionKinds[entryId]
            if (item && stack.currentItem === item && stack.depth > 1)
                stack.pop()
        }
    }

    // Dialogs over the top page; the back action closes the newest first.
    function openDialog(url, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("MyApp: dialog not available: " + component.errorString())
            return null
        }
        const dialog = component.createObject(root, properties || {})
        if (!dialog)
            return null
        dialogs.push(dialog)
        dialog.closed.connect(function() {
            // The shell itself may be going (its dialogs close with it).
            if (!root || !root.dialogs)
                return
            const i = root.dialogs.indexOf(dialog)
            if (i >= 0)
                root.dialogs.splice(i, 1)
            dialog.destroy()
        })
        dialog.open()
        return dialog
    }

    function closeTopDialog() {
        if (dialogs.length === 0)
            return false
        dialogs[dialogs.length - 1].close()
        return true
    }

    // Messages stand above every page, sheet and dialog: beside the
    // window's overlay (which holds the sheets and dialogs) and above it,
    // not inside it. Inside, the overlay handed every press on the bar to
    // an open modal sheet, which swallowed it: neither the message nor the
    // button under it took the click.
    SnackbarView {
        parent: root.Window.contentItem
        anchors.fill: parent
        z: 1000002   // the overlay's own is 1000001
    }

    FocusRing {}

    // The back key and the mouse's back button go back, and so does Escape
    // on a pushed page. An open dialog, sheet or menu takes Escape first:
    // the toolkit gives no window shortcut the key while a modal popup or
    // one that closes on Escape is open, and the popup closes itself. The
    // first page has nowhere to go back to: Escape is left to its controls
    // there (the counter's search field clears itself with it).
    Shortcut {
        objectName: "escapeGoesBack"
        sequences: [StandardKey.Cancel]
        enabled: Navigator.depth > 1
        onActivated: Navigator.back()
    }
    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: Navigator.back()
    }
    MouseArea {
        anchors.fill: parent
        z: 200
        acceptedButtons: Qt.BackButton
        onClicked: Navigator.back()
    }
}
