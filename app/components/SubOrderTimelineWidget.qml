// The history of one sub-order as a vertical timeline: a node and a card
// per event (title, icon and colours by its type, who acted as a badge, a
// friendly time), the first event standing out, and for an automatic
// arbitration a card with the reasoning and the winner that opens on a tap.
// As tall as its rows: the page around it scrolls. It fetches nothing.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0

Item {
    id: timeline
    objectName: "subOrderTimeline"

    // The sub-order's events, in the order shown.
    property var events: []
    readonly property var rows: SubOrderTimeline.rows(events || [])

    implicitHeight: rows.length === 0 ? emptyNotice.implicitHeight + 32 : list.implicitHeight

    ColumnLayout {
        id: emptyNotice
        objectName: "timelineEmpty"
        visible: timeline.rows.length === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        spacing: 8
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: "history"
            font.pixelSize: 40
            color: AppColor.hint
            Accessible.ignored: true
        }
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "No timeline events recorded yet."
            color: AppColor.hint
        }
    }

    Column {
        id: list
        width: parent.width
        visible: timeline.rows.length > 0
        Repeater {
            model: timeline.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property color accent: modelData.color
                function fade(a) { return Qt.rgba(accent.r, accent.g, accent.b, a) }
                objectName: "timelineRow_" + index
                width: list.width
                height: card.height + (modelData.last ? 8 : 20)

                // The node and the line to the next one.
                Rectangle {
                    objectName: "timelineConnector_" + row.index
                    visible: !row.modelData.last
                    x: 21 - width / 2
                    y: 32
                    width: 2.5
                    height: row.height - 32
                    color: row.modelData.first ? row.fade(0.4) : (AppTheme.dark ? "#3A3F55" : "#E0E0E0")
                }
                Rectangle {
                    x: 5
                    width: 32; height: 32; radius: 16
                    color: row.fade(0.15)
                    Rectangle {
                        objectName: "timelineNode_" + row.index
                        anchors.centerIn: parent
                        width: 32; height: 32; radius: 16
                        color: row.modelData.bgColor
                        border.width: 2
                        border.color: row.modelData.borderColor
                        AppGlyph {
                            anchors.centerIn: parent
                            text: row.modelData.icon
                            font.pixelSize: 16
                            color: row.modelData.color
                            Accessible.ignored: true
                        }
                    }
                }

                Rectangle {
                    id: card
                    objectName: "timelineCard_" + row.index
                    x: 54
                    width: row.width - 54
                    height: content.implicitHeight + 24
                    radius: 12
                    color: AppColor.surface
                    border.width: row.modelData.first ? 1.5 : 1
                    border.color: row.modelData.first ? row.modelData.borderColor : (AppTheme.dark ? "#2E3348" : "#EEEEEE")
                    // The soft shadow under the card.
                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: 2
                        anchors.bottomMargin: -2
                        radius: 12
                        color: row.modelData.first ? row.fade(0.06) : Qt.rgba(0, 0, 0, 0.02)
                    }

                    ColumnLayout {
                        id: content
                        x: 12; y: 12
                        width: card.width - 24
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            AppLabel {
                                objectName: "timelineTitle_" + row.index
                                Layout.fillWidth: true
                                text: row.modelData.title
                                color: AppColor.ink(row.modelData.color, AppColor.surface)
                                font.bold: true
                                wrapMode: Text.Wrap
                            }
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: badgeText.implicitWidth + 12
                                implicitHeight: badgeText.implicitHeight + 4
                                radius: 6
                                color: row.fade(0.08)
                                border.width: 1
                                border.color: row.fade(0.2)
                                AppLabel {
                                    id: badgeText
                                    objectName: "timelineBadge_" + row.index
                                    anchors.centerIn: parent
                                    text: row.modelData.badge
                                    color: AppColor.ink(row.modelData.color, AppColor.surface)
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                        AppLabel {
                            objectName: "timelineDescription_" + row.index
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.modelData.description
                            color: AppTheme.dark ? AppColor.sublabel : "#424242"
                            wrapMode: Text.Wrap
                            lineHeight: 1.35
                        }
                        RowLayout {
                            spacing: 4
                            AppGlyph {
                                text: "schedule"
                                font.pixelSize: 12
                                color: AppColor.hint
                                Accessible.ignored: true
                            }
                            AppLabel {
                                objectName: "timelineTime_" + row.index
                                text: row.modelData.time
                                font.pixelSize: 12
                                color: AppColor.hint
                            }
                        }
                        // The arbitrator's reasoning, opened by a tap.
                        Rectangle {
                            id: reasoningCard
                            objectName: "timelineReasoning_" + row.index
                            property bool expanded: false
                            visible: row.modelData.hasReasoning
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            implicitHeight: reasoningColumn.implicitHeight + 20
                            radius: 10
                            color: "#F5F3FF"
                            border.width: 1
                            border.color: "#DDD6FE"
                            Accessible.role: Accessible.Button
                            Accessible.name: expanded ? "Hide the arbitration reasoning" : "Show the arbitration reasoning"
                            // A stop of Tab, opened and closed with Enter or
                            // Space as with a tap; the focus ring shows on it.
                            activeFocusOnTab: true
                            readonly property bool visualFocus: activeFocus
                            Keys.onPressed: function(event) {
                                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                                    event.accepted = true
                                    expanded = !expanded
                                }
                            }
                            ColumnLayout {
                                id: reasoningColumn
                                x: 10; y: 10
                                width: reasoningCard.width - 20
                                spacing: 0
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 6
                                    AppGlyph {
                                        text: "auto_awesome"
                                        font.pixelSize: 16
                                        color: "#7C3AED"
                                        Accessible.ignored: true
                                    }
                                    AppLabel {
                                        Layout.fillWidth: true
                                        text: "AI Arbitration Reasoning"
                                        font.pixelSize: 13
                                        font.bold: true
                                        color: "#6D28D9"
                                        elide: Text.ElideRight
                                    }
                                    Rectangle {
                                        implicitWidth: winnerText.implicitWidth + 12
                                        implicitHeight: winnerText.implicitHeight + 4
                                        radius: 6
                                        color: Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.12)
                                        AppLabel {
                                            id: winnerText
                                            objectName: "timelineWinner_" + row.index
                                            anchors.centerIn: parent
                                            text: "Winner: " + (row.modelData.winner.length > 0 ? row.modelData.winner : "DECIDED")
                                            font.pixelSize: 10
                                            font.bold: true
                                            color: "#6D28D9"
                                        }
                                    }
                                    AppGlyph {
                                        text: reasoningCard.expanded ? "expand_less" : "expand_more"
                                        font.pixelSize: 20
                                        color: "#7C3AED"
                                        Accessible.ignored: true
                                    }
                                }
                                Item { visible: reasoningCard.expanded; implicitHeight: 10 }
                                Rectangle {
                                    visible: reasoningCard.expanded
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: "#DDD6FE"
                                }
                                Item { visible: reasoningCard.expanded; implicitHeight: 10 }
                                AppLabel {
                                    objectName: "timelineReasoningText_" + row.index
                                    visible: reasoningCard.expanded
                                    Layout.fillWidth: true
                                    text: row.modelData.reasoning
                                    font.pixelSize: 12
                                    lineHeight: 1.45
                                    color: "#4C1D95"
                                    wrapMode: Text.Wrap
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: reasoningCard.expanded = !reasoningCard.expanded
                            }
                        }
                    }
                }
            }
        }
    }
}
