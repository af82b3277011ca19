// The chat conversations: the user's own with stores and sellers (the
// marketplace's Inbox tab and "/chat-list"), or the current business's
// with its customers (the business home's inbox, `isBusiness` true, shown
// in the home's own frame without a title bar). A tile opens the
// conversation; the list is fetched again on return and on "Refresh".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "chatListActivity"

    // From the route's "is_business" when opened as "/chat-list"; the homes
    // set it when they show the page as a tab.
    property bool isBusiness: {
        const args = Navigator.currentArguments()
        return !!(args && args.is_business === true)
    }
    // The business inbox lives in the business home's frame.
    property bool showTitleBar: !isBusiness && Navigator.currentRoute === "/chat-list"
    readonly property ChatListController controller: Services.put("ChatListController", isBusiness ? "business" : "user") as ChatListController
    readonly property color primary: AppColor.primaryInk

    Component.onCompleted: if (controller) controller.start(isBusiness)

    Rectangle { anchors.fill: parent; color: AppColor.background }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            visible: page.showTitleBar
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: AppColor.background
            AppIconButton {
                objectName: "backButton"
                label: "Back"
                glyph: "arrow_back"
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                Material.foreground: AppColor.label
                onClicked: Navigator.back()
            }
            AppLabel {
                anchors.verticalCenter: parent.verticalCenter
                x: 56
                text: "Conversations"
                font.pixelSize: 20
                font.bold: true
                color: AppColor.label
            }
        }

        // Header band.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "chatListTitle"
                    Layout.fillWidth: true
                    text: page.isBusiness ? "Customer Inquiries" : "Conversations"
                    font.pixelSize: 18
                    font.bold: true
                    color: AppColor.label
                    elide: Text.ElideRight
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: page.isBusiness ? "Manage real-time customer chats" : "Chat with stores and sellers"
                    font.pixelSize: 13
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
            AppIconButton {
                objectName: "refreshButton"
                label: "Refresh"
                glyph: "refresh"
                Material.foreground: AppColor.sublabel
                onClicked: page.controller.refresh()
            }
            Rectangle {
                objectName: "conversationCountBadge"
                Accessible.name: countLabel.text + " conversations"
                radius: 10
                color: Qt.rgba(page.primary.r, page.primary.g, page.primary.b, 0.15)
                implicitWidth: Math.max(28, countLabel.implicitWidth + 14)
                implicitHeight: 22
                AppLabel {
                    id: countLabel
                    objectName: "conversationCount"
                    anchors.centerIn: parent
                    text: page.controller ? String(page.controller.count) : "0"
                    font.pixelSize: 12
                    font.bold: true
                    color: AppColor.primaryInk
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3 }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "chatListLoading"
                anchors.centerIn: parent
                running: visible
                visible: page.controller && page.controller.loading
            }

            ColumnLayout {
                objectName: "chatListEmpty"
                anchors.centerIn: parent
                visible: page.controller && !page.controller.loading && page.controller.count === 0
                spacing: 8
                AppGlyph {
                    Layout.alignment: Qt.AlignHCenter
                    text: "chat_bubble_outline"
                    font.pixelSize: 56
                    color: AppColor.hint
                    Accessible.ignored: true
                }
                AppLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: page.isBusiness ? "No customer messages received yet." : "No active conversations yet."
                    color: AppColor.sublabel
                }
            }

            ListView {
                id: list
                objectName: "conversationList"
                anchors.fill: parent
                anchors.margins: 12
                visible: page.controller && !page.controller.loading && page.controller.count > 0
                clip: true
                spacing: 8
                model: page.controller ? page.controller.conversations : []
                boundsBehavior: Flickable.DragAndOvershootBounds
                // Pulling the list down past its top fetches it again.
                onDragEnded: if (contentY < -60) page.controller.refresh()
                ScrollBar.vertical: ScrollBar {}
                delegate: AppItemDelegate {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "conversation_" + index
                    Accessible.name: modelData.name
                    width: ListView.view.width
                    height: 68
                    onClicked: page.controller.openConversation(index)
                    background: Rectangle {
                        radius: 12
                        color: tile.hovered ? Qt.darker(AppColor.surface, 1.05) : AppColor.surface
                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 44
                            radius: 22
                            color: page.primary
                            AppLabel {
                                anchors.centerIn: parent
                                text: tile.modelData.initial
                                color: AppColor.onPrimary
                                font.bold: true
                                font.pixelSize: 18
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                AppLabel {
                                    objectName: "conversationName"
                                    Layout.fillWidth: true
                                    text: tile.modelData.name
                                    font.bold: true
                                    color: AppColor.label
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                AppLabel {
                                    visible: text !== ""
                                    text: tile.modelData.timeText
                                    font.pixelSize: 11
                                    color: AppColor.sublabel
                                }
                            }
                            AppLabel {
                                objectName: "conversationLastMessage"
                                Layout.fillWidth: true
                                text: tile.modelData.lastMessage
                                font.pixelSize: 13
                                color: AppColor.sublabel
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }
        }
    }
}
