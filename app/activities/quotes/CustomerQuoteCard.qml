// One of the customer's quote requests: the service and its state badge,
// the provider, the customer's requirements, the offered price and the
// business's reply, then "Reject" and "Accept & Add to Cart" for a quote
// that waits for the customer's answer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: root
    objectName: "customerQuoteCard_" + (card.id || "")

    // What CustomerQuotesController.card() makes of the quote.
    property var card: ({})
    // A rejection is under way: every card's buttons wait.
    property bool busy: false
    signal rejectRequested()
    signal acceptRequested()

    readonly property color badgeColor: card.badgeKind === "quoted" ? "#1E88E5"
                                        : card.badgeKind === "accepted" ? AppColor.successFill
                                        : card.badgeKind === "rejected" ? AppColor.dangerFill : "#FB8C00"
    readonly property color green: AppColor.successText
    readonly property color red: AppColor.dangerText

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppColor.surface
    border.width: 1
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppLabel {
                objectName: "customerQuoteTitle"
                Layout.fillWidth: true
                text: root.card.title || ""
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppColor.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "customerQuoteBadge"
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(root.badgeColor.r, root.badgeColor.g, root.badgeColor.b, 0.15)
                border.width: 1
                border.color: root.badgeColor
                AppLabel {
                    id: badgeText
                    objectName: "customerQuoteBadgeText"
                    anchors.centerIn: parent
                    text: root.card.badgeText || ""
                    color: AppColor.ink(root.badgeColor, AppColor.surface)
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        AppLabel {
            objectName: "customerQuoteProvider"
            Layout.fillWidth: true
            text: "Provider: " + (root.card.provider || "")
            color: AppColor.sublabel
            font.pixelSize: 13
            elide: Text.ElideRight
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        }
        AppLabel {
            text: "My Requirements:"
            color: AppColor.label
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppLabel {
            objectName: "customerQuoteNotes"
            Layout.fillWidth: true
            text: root.card.notes || ""
            wrapMode: Text.Wrap
            color: AppColor.label
            font.pixelSize: 14
        }

        Rectangle {
            objectName: "customerQuotePriceRow"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.card.hasPrice === true
            implicitHeight: priceRow.implicitHeight + 20
            radius: 8
            color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.12)
            RowLayout {
                id: priceRow
                x: 12
                y: 10
                width: parent.width - 24
                AppLabel {
                    Layout.fillWidth: true
                    text: "Offered Price:"
                    color: AppColor.label
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                AppLabel {
                    objectName: "customerQuotePrice"
                    text: root.card.priceText || ""
                    color: AppColor.primaryInk
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
            }
        }
        AppLabel {
            objectName: "customerQuoteReply"
            Layout.fillWidth: true
            visible: (root.card.reply || "") !== ""
            text: "Merchant Reply: " + (root.card.reply || "")
            color: AppColor.sublabel
            font.italic: true
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.card.answerable === true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            AppButton {
                objectName: "acceptQuoteButton"
                highlighted: true
                text: "Accept & Add to Cart"
                enabled: !root.busy && root.card.acceptable === true
                Material.accent: root.green
                onClicked: root.acceptRequested()
            }
            AppButton {
                objectName: "rejectQuoteButton"
                flat: true
                text: "Reject"
                enabled: !root.busy
                Material.foreground: root.red
                background: Rectangle {
                    implicitWidth: 64
                    implicitHeight: 36
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: root.busy ? Qt.rgba(root.red.r, root.red.g, root.red.b, 0.4) : root.red
                }
                onClicked: root.rejectRequested()
            }
        }
        AppLabel {
            objectName: "customerQuoteNoPrice"
            Layout.fillWidth: true
            visible: root.card.answerable === true && root.card.acceptable !== true
            text: "The business has not set a price yet."
            color: AppColor.hint
            font.pixelSize: 12
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
        }
    }
}
