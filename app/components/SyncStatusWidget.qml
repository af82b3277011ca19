// The sync indicator of the business workspace's app bar: a spinner with the
// combined sync message while anything synchronises, otherwise a cloud with
// a check mark and "Synced" — unless changes of the session wait in the
// queue: an orange warning and "Sync Incomplete" (as the business settings
// call them) when the push could not deliver some, a spinner and
// "Syncing..." while a push sends them, else a cloud with an arrow and
// "N waiting". Shows nothing (and takes no space) when no SyncManagerService
// is registered. "N waiting" is a button: pressed (or Space or Enter with
// the focus on it) it sends the session's waiting changes now, instead of
// after the back-off of the retries; otherwise it reacts to no input.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

Item {
    id: root

    // Anything with isSyncing, syncProgress and syncMessage.
    property QtObject manager: Services.find("SyncManagerService")
    property color color: AppColor.appBarForeground

    readonly property bool syncing: manager !== null && manager.isSyncing
    readonly property real progress: manager !== null ? manager.syncProgress : 0
    // A progress above 0 is shown as a fraction; 0 or less (or not a
    // number) spins without a value.
    readonly property bool determinate: syncing && progress > 0
    // Refused or undelivered changes wait in the queue (a stand-in manager
    // without a failure count has none).
    readonly property bool incomplete: !syncing && manager !== null && (manager.failureCount || 0) > 0
    // The session's changes not yet sent (none for a stand-in without a count).
    readonly property int waiting: manager !== null ? (manager.waitingCount || 0) : 0
    // A push sends them.
    readonly property bool pushing: !syncing && !incomplete && waiting > 0 && manager !== null && !!manager.pushing
    readonly property bool spinning: syncing || pushing
    readonly property string shownText: syncing ? (manager.syncMessage.length > 0 ? manager.syncMessage : "Syncing...")
                                      : incomplete ? "Sync Incomplete"
                                      : pushing ? "Syncing..."
                                      : waiting > 0 ? waiting + " waiting"
                                      : "Synced"

    // "N waiting" sends them now (a stand-in manager without the action
    // has nothing to send).
    readonly property bool canSendNow: manager !== null && !spinning && !incomplete && waiting > 0
                                       && typeof manager.sendWaitingNow === "function"
    function sendNow() {
        if (canSendNow)
            manager.sendWaitingNow()
    }

    // Once sent, a focused indicator keeps the focus where the member left it.
    activeFocusOnTab: canSendNow || activeFocus
    Keys.onSpacePressed: sendNow()
    Keys.onReturnPressed: sendNow()
    Keys.onEnterPressed: sendNow()
    Accessible.role: canSendNow ? Accessible.Button : Accessible.StaticText
    Accessible.description: canSendNow ? "Send now" : ""
    Accessible.onPressAction: sendNow()
    Accessible.name: incomplete && manager.failureSummary.length > 0 ? shownText + ": " + manager.failureSummary
                   : !spinning && !incomplete && waiting > 0 ? waiting + (waiting === 1 ? " change" : " changes") + " waiting to be sent"
                   : shownText

    objectName: "syncStatusWidget"
    visible: manager !== null
    implicitWidth: visible ? row.implicitWidth : 0
    implicitHeight: visible ? row.implicitHeight : 0

    TapHandler {
        enabled: root.canSendNow
        onTapped: root.sendNow()
    }
    HoverHandler {
        id: hover
        enabled: root.canSendNow
        cursorShape: Qt.PointingHandCursor
    }
    ToolTip.visible: root.canSendNow && hover.hovered
    ToolTip.text: "Send now"
    ToolTip.delay: 500

    // The keyboard focus, around the text.
    Rectangle {
        objectName: "syncStatusFocus"
        visible: root.activeFocus
        anchors.fill: row
        anchors.margins: -4
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: root.color
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.spinning ? 8 : 6

        Canvas {
            id: ring
            objectName: "syncStatusSpinner"
            visible: root.spinning
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            readonly property real fraction: root.determinate ? Math.min(root.progress, 1) : 0.75
            onFractionChanged: requestPaint()
            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.lineWidth = 2;
                ctx.lineCap = "butt";
                ctx.strokeStyle = root.color;
                ctx.beginPath();
                const start = -Math.PI / 2;
                ctx.arc(width / 2, height / 2, (width - 2) / 2, start, start + 2 * Math.PI * fraction, false);
                ctx.stroke();
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: ring.visible && !root.determinate
            }
            Connections {
                target: root
                function onDeterminateChanged() { if (root.determinate) ring.rotation = 0 }
            }
        }

        Canvas {
            id: cloud
            objectName: "syncStatusCloud"
            visible: !root.spinning && !root.incomplete && root.waiting === 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.scale(width / 24, height / 24);
                ctx.fillStyle = root.color;
                ctx.path = "M19.35 10.04C18.67 6.59 15.64 4 12 4 9.11 4 6.6 5.64 5.35 8.04 2.34 8.36 0 10.91 0 14c0 3.31 2.69 6 6 6h13c2.76 0 5-2.24 5-5 0-2.64-2.05-4.78-4.65-4.96zM10 17l-3.5-3.5 1.41-1.41L10 14.17 15.18 9l1.41 1.41L10 17z";
                ctx.fill();
            }
        }

        Canvas {
            id: upload
            objectName: "syncStatusUpload"
            visible: !root.spinning && !root.incomplete && root.waiting > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.scale(width / 24, height / 24);
                ctx.fillStyle = root.color;
                ctx.path = "M19.35 10.04C18.67 6.59 15.64 4 12 4 9.11 4 6.6 5.64 5.35 8.04 2.34 8.36 0 10.91 0 14c0 3.31 2.69 6 6 6h13c2.76 0 5-2.24 5-5 0-2.64-2.05-4.78-4.65-4.96zM14 13v4h-4v-4H7l5-5 5 5h-3z";
                ctx.fill();
            }
        }

        Canvas {
            id: warning
            objectName: "syncStatusWarning"
            visible: root.incomplete
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.scale(width / 24, height / 24);
                ctx.fillStyle = AppColor.warningFill;
                ctx.path = "M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z";
                ctx.fill();
            }
        }

        AppLabel {
            objectName: "syncStatusText"
            anchors.verticalCenter: parent.verticalCenter
            color: root.color
            font.pixelSize: 12
            text: root.shownText
        }
    }

    onColorChanged: { ring.requestPaint(); cloud.requestPaint(); upload.requestPaint(); warning.requestPaint() }
}
