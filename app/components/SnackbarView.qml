// Draws the one Snackbar of the window at its top or bottom edge. At the
// bottom, over an open sheet or dialog, it stands at that popup's top
// instead, clear of the popup's buttons. With no popup open it stands
// clear of the page's controls: as low as it can without covering a
// button, a field or anything that takes a click (a bottom bar's "Add to
// Cart" stays free for the next press); where every height covers one, at
// the bottom edge, letting the clicks through to the controls under it.
//
// It takes only the clicks on its bar while the message shows (a click
// there closes the message; not while it lies over controls, above);
// every click beside the bar reaches what is
// under it, and while the bar fades out, or once it has gone, its place
// takes no click either.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

Item {
    id: view

    // The window's overlay, which holds the open sheets and dialogs.
    readonly property Item overlay: Overlay.overlay

    // Where the bar stands at the bottom: at `bottomY`, unless an open sheet
    // or dialog lies there; then at that popup's top, inside it, so the
    // popup's buttons (at its bottom) stay in sight and take their clicks.
    // The modal dimmers, which cover the whole overlay, do not count.
    function clearOfPopups(bottomY, barHeight) {
        const o = view.overlay
        if (!o)
            return bottomY
        let y = bottomY
        const kids = o.children
        for (let i = 0; i < kids.length; ++i) {
            const k = kids[i]
            if (!k.visible || k.opacity <= 0 || k.height <= 0)
                continue
            if (k.width >= o.width && k.height >= o.height)
                continue
            if (k.y < bottomY + barHeight && k.y + k.height > bottomY)
                y = Math.min(y, Math.max(Snackbar.margin, k.y + Snackbar.margin))
        }
        return y
    }

    // Whether a sheet or dialog is open (a visible popup of the overlay
    // that is not the whole overlay, as its modal dimmer is).
    function popupOpen() {
        const o = view.overlay
        if (!o)
            return false
        const kids = o.children
        for (let i = 0; i < kids.length; ++i) {
            const k = kids[i]
            if (k.visible && k.opacity > 0 && k.height > 0 && !(k.width >= o.width && k.height >= o.height))
                return true
        }
        return false
    }

    // The parts of the controls below `item` that show, as {top, bottom,
    // left, right} in this view's coordinates, cut by every clipping item
    // and scroll view around them: a control takes the keyboard (Tab) or
    // is a mouse area that takes a click.
    function controlsShown(item, clipRect, out) {
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const k = kids[i]
            if (k === bar || !k.visible || k.opacity <= 0 || k.width <= 0 || k.height <= 0)
                continue
            const r = k.mapToItem(view, 0, 0, k.width, k.height)
            const left = Math.max(clipRect.left, r.x)
            const right = Math.min(clipRect.right, r.x + r.width)
            const top = Math.max(clipRect.top, r.y)
            const bottom = Math.min(clipRect.bottom, r.y + r.height)
            // A scroll view (it has `flicking`) shows only its viewport.
            // (Only plain properties are read: reading a control's
            // `contentItem` or `background` would build them.)
            const clips = k.clip || k.flicking !== undefined
            // A mouse area counts when it takes the left button and is not
            // a surface under the whole window (one that only drops the
            // focus, or takes the mouse's back button).
            const clickArea = typeof k.pressAndHoldInterval === "number" && (k.acceptedButtons & Qt.LeftButton)
                              && !(r.width >= view.width && r.height >= view.height)
            if (k.enabled && (k.activeFocusOnTab || clickArea) && left < right && top < bottom)
                out.push({ top: top, bottom: bottom, left: left, right: right })
            const inner = clips ? { left: left, right: right, top: top, bottom: bottom } : clipRect
            if (inner.left < inner.right && inner.top < inner.bottom)
                controlsShown(k, inner, out)
        }
        return out
    }

    // The lowest place from `bottomY` up where a bar `barHeight` high
    // covers no control; -1 when there is none.
    function clearOfControls(bottomY, barHeight) {
        const root = view.parent
        if (!root)
            return bottomY
        const m = Snackbar.margin
        const controls = controlsShown(root, { left: m, right: view.width - m, top: 0, bottom: view.height }, [])
        let y = bottomY
        while (y >= m) {
            let highest = -1
            for (let i = 0; i < controls.length; ++i) {
                const c = controls[i]
                if (c.top < y + barHeight && c.bottom > y)
                    highest = highest < 0 ? c.top : Math.min(highest, c.top)
            }
            if (highest < 0)
                return y
            y = highest - barHeight - 4
        }
        return -1
    }

    // The highest the bar stands at the bottom to keep clear of the page's
    // controls, found when a message shows (not while a sheet or dialog is
    // open: then only the popup counts, above).
    // Where no height is clear (a grid of cards fills the window), the bar
    // stays at the bottom edge and lets every click through to the control
    // under it: a press aimed at a card's button presses it.
    property real bottomPlace: Number.MAX_VALUE
    property bool overControls: false
    function place() {
        if (!Snackbar.showing || Snackbar.position === 0 || view.popupOpen()) {
            view.bottomPlace = Number.MAX_VALUE
            view.overControls = false
            return
        }
        const bottomY = view.height - bar.height - Snackbar.margin
        const clear = view.clearOfControls(bottomY, bar.height)
        view.overControls = clear < 0
        view.bottomPlace = clear < 0 ? bottomY : clear
    }
    Connections {
        target: Snackbar
        function onChanged() { view.place() }
    }

    Rectangle {
        id: bar
        objectName: "snackbar"
        visible: opacity > 0
        opacity: Snackbar.showing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Snackbar.margin
        y: Snackbar.position === 0 ? Snackbar.margin
           : Math.min(view.clearOfPopups(parent.height - height - Snackbar.margin, height), view.bottomPlace)
        height: column.implicitHeight + 24
        radius: 8
        color: Snackbar.shownBackgroundColor
        // Announced while it shows; once it has gone (its fade included)
        // nothing of it is left for a screen reader to read.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: Snackbar.title.length > 0 ? Snackbar.title + ": " + Snackbar.message : Snackbar.message
        Accessible.ignored: !Snackbar.showing

        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 2
            AppLabel {
                objectName: "snackbarTitle"
                Accessible.ignored: !Snackbar.showing
                width: parent.width
                visible: text.length > 0
                text: Snackbar.title
                color: Snackbar.textColor
                font.bold: true
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            AppLabel {
                objectName: "snackbarMessage"
                Accessible.ignored: !Snackbar.showing
                width: parent.width
                text: Snackbar.message
                color: Snackbar.textColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        MouseArea {
            anchors.fill: parent
            // A disabled mouse area is still where a press is delivered:
            // hidden, it is not.
            visible: Snackbar.showing && !view.overControls
            onClicked: Snackbar.dismiss()
        }
    }
}
