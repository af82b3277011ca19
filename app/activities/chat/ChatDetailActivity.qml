// "/chat-detail": one conversation. Arguments {conversation_id, title,
// is_business}. The messages are plain text; the user's own are on the
// right. The dot under the title follows the realtime connection ("Real-Time
// Connected" or "Not connected"); a
// message that could not be sent shows "Not sent" with a retry.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "chatDetailActivity"

    readonly property var routeArguments: Navigator.currentArguments()
    readonly property ChatDetailController controller: Services.put("ChatDetailController", routeArguments ? String(routeArguments.conversation_id) : "") as ChatDetailController
    readonly property color primary: AppColor.primaryInk
    readonly property bool connected: controller ? controller.isConnected : false

    function sendText() {
        if (controller && controller.send(input.text))
            input.text = ""
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Connections {
        target: page.controller
        function onScrollToEndRequested() { scrollTimer.restart() }
    }
    // After the list has laid out the new rows.
    Timer { id: scrollTimer; interval: 0; onTriggered: messageList.positionViewAtEnd() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title bar.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: AppColor.appBarBackground
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 12
                spacing: 10
                AppIconButton {
                    objectName: "backButton"
                    label: "Back"
                    glyph: "arrow_back"
                    Material.foreground: AppColor.appBarForeground
                    onClicked: Navigator.back()
                }
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: page.primary
                    // Seen on an app bar of the same colour.
                    border.width: 2
                    border.color: AppColor.onPrimary
                    AppLabel {
                        objectName: "chatAvatarLetter"
                        anchors.centerIn: parent
                        text: page.controller ? page.controller.avatarLetter : "C"
                        color: AppColor.onPrimary
                        font.bold: true
                        font.pixelSize: 18
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppLabel {
                        objectName: "chatTitle"
                        Layout.fillWidth: true
                        text: page.controller ? page.controller.title : ""
                        font.pixelSize: 17
                        font.bold: true
                        color: AppColor.appBarForeground
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    RowLayout {
                        spacing: 6
                        Rectangle {
                            objectName: "connectionDot"
                            width: 8; height: 8; radius: 4
                            color: page.connected ? AppColor.successText : "#9E9E9E"
                        }
                        AppLabel {
                            objectName: "connectionText"
                            text: page.connected ? "Real-Time Connected" : "Not connected"
                            font.pixelSize: 11
                            color: AppColor.appBarForeground
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "chatLoading"
                anchors.centerIn: parent
                running: visible
                visible: page.controller && page.controller.loading
            }
            AppLabel {
                objectName: "chatEmpty"
                anchors.centerIn: parent
                visible: page.controller && !page.controller.loading && page.controller.messages.count === 0
                text: "Say hello to start the conversation!"
                color: AppColor.sublabel
            }

            ListView {
                id: messageList
                objectName: "messageList"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: page.controller && !page.controller.loading
                clip: true
                spacing: 6
                topMargin: 12
                bottomMargin: 12
                model: page.controller ? page.controller.messages : null
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property string messageId
                    required property string clientId
                    required property string content
                    required property string shownContent
                    required property bool contentCut
                    required property string timeText
                    required property bool isMe
                    required property int state
                    objectName: "message_" + messageId
                    width: ListView.view.width
                    height: bubble.height + (failedRow.visible ? failedRow.height + 4 : 0)

                    Rectangle {
                        id: bubble
                        objectName: "bubble"
                        readonly property real maxWidth: page.width * 0.78
                        // Placed by x, not by anchors: a reused delegate whose
                        // sender changes would hold both side anchors for a
                        // moment and keep the full width they gave it.
                        x: row.isMe ? row.width - width : 0
                        width: Math.min(maxWidth, Math.max(textLabel.implicitWidth, timeLabel.implicitWidth,
                                                           cutLabel.visible ? cutLabel.implicitWidth : 0) + 24)
                        height: textLabel.height + (cutLabel.visible ? cutLabel.height + 4 : 0)
                                + (timeLabel.visible ? timeLabel.height + 4 : 0) + 16
                        radius: 14
                        color: row.isMe ? page.primary : (AppTheme.dark ? "#2A2D3A" : "white")
                        border.width: row.isMe ? 0 : 1
                        border.color: "#E0E0E0"
                        opacity: row.state === 1 ? 0.7 : 1
                        // The nearly square corner on the writer's side.
                        Rectangle {
                            width: 14; height: 14
                            anchors.bottom: parent.bottom
                            x: row.isMe ? bubble.width - width : 0
                            radius: 2
                            color: parent.color
                            border.width: parent.border.width
                            border.color: parent.border.color
                            Rectangle {
                                // Hides the inner border lines of the corner piece.
                                x: row.isMe ? 0 : 1; y: 0
                                width: 13; height: 13
                                color: bubble.color
                            }
                        }
                        AppLabel {
                            id: textLabel
                            objectName: "messageText"
                            x: 12; y: 8
                            width: Math.min(implicitWidth, bubble.maxWidth - 24)
                            // A very long message shows its start (see
                            // ChatMessage::kShownCharacters).
                            text: row.shownContent
                            wrapMode: Text.Wrap
                            color: row.isMe ? AppColor.onPrimary : (AppTheme.dark ? "#ECEFF4" : "#212121")
                        }
                        AppLabel {
                            id: cutLabel
                            objectName: "messageCut"
                            x: 12
                            y: textLabel.y + textLabel.height + 4
                            visible: row.contentCut
                            text: "Too long to show in full"
                            font.pixelSize: 11
                            font.italic: true
                            color: row.isMe ? Qt.rgba(1, 1, 1, 0.8) : AppColor.sublabel
                        }
                        AppLabel {
                            id: timeLabel
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            y: (cutLabel.visible ? cutLabel.y + cutLabel.height : textLabel.y + textLabel.height) + 4
                            visible: text !== ""
                            text: row.state === 1 ? "Sending..." : row.timeText
                            font.pixelSize: 10
                            color: row.isMe ? AppColor.onPrimary : AppColor.sublabel
                        }
                    }
                    RowLayout {
                        id: failedRow
                        visible: row.state === 2
                        anchors.right: parent.right
                        anchors.top: bubble.bottom
                        anchors.topMargin: 4
                        spacing: 4
                        AppLabel {
                            text: "Not sent"
                            font.pixelSize: 11
                            color: AppColor.dangerText
                        }
                        AppButton {
                            objectName: "retryButton"
                            text: "Retry"
                            flat: true
                            font.capitalization: Font.MixedCase
                            font.pixelSize: 11
                            Material.foreground: page.primary
                            onClicked: page.controller.retry(row.clientId)
                        }
                    }
                }
            }
        }

        // Input bar.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: AppColor.surface
            RowLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                TextField {
                    id: input
                    objectName: "messageInput"
                    Layout.fillWidth: true
                    placeholderText: "Type a message..."
                    Accessible.name: "Message"
                    onAccepted: page.sendText()
                }
                AppRoundButton {
                    objectName: "sendButton"
                    Accessible.name: "Send"
                    Material.background: AppColor.primaryFill
                    Material.foreground: AppColor.onPrimary
                    font.family: "Material Icons"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 20
                    text: "send"
                    onClicked: page.sendText()
                    ToolTip.visible: hovered
                    ToolTip.text: "Send"
                }
            }
        }
    }
}
