// One campaign: the listing's name and the status badge, the launch date,
// and four figures (impressions, clicks, spend, daily budget).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: root
    objectName: "adCampaignCard"

    // What AdCampaignsController.card() makes of the campaign.
    property var card: ({})
    readonly property color badgeColor: card.statusColor || "#727986"

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppColor.surface
    border.width: 1
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)

    component StatColumn: ColumnLayout {
        property string label
        property string value
        spacing: 2
        AppLabel { text: parent.label; color: AppColor.sublabel; font.pixelSize: 12 }
        AppLabel {
            objectName: "stat_" + parent.label
            Layout.fillWidth: true
            text: parent.value
            color: AppColor.label
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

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
                objectName: "campaignListingName"
                Layout.fillWidth: true
                text: root.card.name || ""
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "campaignStatusBadge"
                property color badge: root.badgeColor
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(root.badgeColor.r, root.badgeColor.g, root.badgeColor.b, 0.10)
                AppLabel {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.card.status || ""
                    color: AppColor.ink(root.badgeColor, AppColor.surface)
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        AppLabel {
            objectName: "campaignLaunched"
            Layout.fillWidth: true
            text: "Launched: " + (root.card.launched || "")
            color: AppColor.sublabel
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)
        }
        GridLayout {
            Layout.fillWidth: true
            columns: root.width < 420 ? 2 : 4
            columnSpacing: 12
            rowSpacing: 8
            StatColumn { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Impressions"; value: root.card.impressions || "0" }
            StatColumn { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Clicks"; value: root.card.clicks || "0" }
            StatColumn { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Spend"; value: root.card.spend || "" }
            StatColumn { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Budget"; value: root.card.budget || "" }
        }
    }
}
