// One quote request: title and status badge, who asked and when, the
// customer's requirement, then "Reject" and "Submit Price" while it is
// pending, or the quoted price and the business's reply once priced.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: root
    objectName: "quoteCard_" + (card.id || "")

    // What QuotesController.card() makes of the request.
    property var card: ({})
    // A reply or rejection of this request is under way.
    property bool busy: false
    signal rejectRequested()
    signal priceRequested()

    readonly property string status: card.status || ""
    readonly property color badgeColor: status === "REJECTED" ? AppColor.dangerFill
                                        : status === "ACCEPTED" ? AppColor.successFill
                                        : status === "REPLIED" ? "#1E88E5"
                                        : status === "PENDING" ? "#FFA000" : "#9E9E9E"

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
                objectName: "quoteTitle"
                Layout.fillWidth: true
                text: root.card.title || ""
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "quoteStatusBadge"
                property color badge: root.badgeColor
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(root.badgeColor.r, root.badgeColor.g, root.badgeColor.b, 0.15)
                border.width: 1
                border.color: root.badgeColor
                AppLabel {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.status
                    color: AppColor.ink(root.badgeColor, AppColor.surface)
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        AppLabel {
            objectName: "quoteFrom"
            Layout.fillWidth: true
            text: "From: " + (root.card.customer || "") + " • " + (root.card.date || "")
            color: AppColor.sublabel
            font.pixelSize: 13
            elide: Text.ElideRight
        }

        AppLabel {
            Layout.topMargin: 4
            visible: (root.card.requirement || "") !== ""
            text: "Customer Requirement:"
            color: AppColor.label
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Rectangle {
            Layout.fillWidth: true
            visible: (root.card.requirement || "") !== ""
            implicitHeight: requirement.implicitHeight + 20
            radius: 8
            color: AppColor.inputBackground
            border.width: 1
            border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
            AppLabel {
                id: requirement
                objectName: "quoteRequirement"
                x: 10
                y: 10
                width: parent.width - 20
                text: root.card.requirement || ""
                wrapMode: Text.Wrap
                color: AppColor.label
                font.pixelSize: 14
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.card.pending === true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "rejectQuoteButton"
                flat: true
                text: "Reject"
                enabled: !root.busy
                Material.foreground: AppColor.dangerText
                onClicked: root.rejectRequested()
            }
            AppButton {
                objectName: "submitPriceButton"
                highlighted: true
                text: "Submit Price"
                enabled: !root.busy
                onClicked: root.priceRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.card.priced === true
            implicitHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        }
        AppLabel {
            objectName: "quotedPrice"
            Layout.fillWidth: true
            visible: root.card.priced === true
            text: "Quoted Price: " + (root.card.priceText || "")
            color: AppColor.label
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        AppLabel {
            objectName: "quoteReply"
            Layout.fillWidth: true
            visible: root.card.priced === true && (root.card.reply || "") !== ""
            text: "Your Reply: " + (root.card.reply || "")
            color: AppColor.sublabel
            wrapMode: Text.Wrap
            font.pixelSize: 14
        }
    }
}
