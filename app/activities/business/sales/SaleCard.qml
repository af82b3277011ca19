// One sale of the sales list: order number and amount, customer and status,
// the referral badge, the time and "Details".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    property string orderText
    property string amountText
    property string customerText
    property string statusText
    // Empty: no badge.
    property string commissionText
    property string timeLabel
    signal opened()

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: AppColor.surface
    border.color: activeFocus ? AppColor.primaryInk : Qt.rgba(0.5, 0.5, 0.5, 0.25)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: orderText + ", " + amountText + ", " + customerText
    Keys.onReturnPressed: card.opened()
    Keys.onEnterPressed: card.opened()
    Keys.onSpacePressed: card.opened()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                objectName: "saleOrderNum"
                Layout.fillWidth: true
                text: card.orderText
                color: AppColor.label
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            AppLabel {
                objectName: "saleAmount"
                text: card.amountText
                color: AppColor.primaryInk
                font.weight: Font.Bold
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppGlyph { text: "person"; font.pixelSize: 16; color: AppColor.sublabel }
            AppLabel {
                objectName: "saleCustomer"
                Layout.fillWidth: true
                text: card.customerText
                color: AppColor.sublabel
                elide: Text.ElideRight
            }
            Rectangle {
                implicitWidth: statusLabel.implicitWidth + 16
                implicitHeight: statusLabel.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(0.21, 0.65, 0.61, 0.15)
                AppLabel {
                    id: statusLabel
                    objectName: "saleStatus"
                    anchors.centerIn: parent
                    text: card.statusText
                    color: AppColor.successText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
        Rectangle {
            objectName: "saleCommissionBadge"
            visible: card.commissionText !== ""
            implicitWidth: badgeLabel.implicitWidth + 16
            implicitHeight: badgeLabel.implicitHeight + 8
            radius: 8
            color: Qt.rgba(AppColor.successFill.r, AppColor.successFill.g, AppColor.successFill.b, 0.15)
            AppLabel {
                id: badgeLabel
                objectName: "saleCommission"
                anchors.centerIn: parent
                text: "Earned Commission: " + card.commissionText
                color: AppColor.successText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                objectName: "saleTime"
                Layout.fillWidth: true
                text: card.timeLabel
                color: AppColor.hint
                font.pixelSize: 12
            }
            AppLabel { text: "Details"; color: AppColor.primaryInk; font.pixelSize: 12 }
            AppGlyph { text: "chevron_right"; font.pixelSize: 18; color: AppColor.primaryInk }
        }
    }
}
