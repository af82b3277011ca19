// One customer: avatar, name and phone; a tap opens the detail lines.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    property var customer: ({})
    property var formatMoney: function(v) { return String(v) }
    property bool expanded: false

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: AppColor.surface
    border.color: activeFocus ? AppColor.primaryInk : Qt.rgba(0.5, 0.5, 0.5, 0.25)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: customer.name
    Keys.onReturnPressed: expanded = !expanded
    Keys.onSpacePressed: expanded = !expanded

    component Line: RowLayout {
        property string glyph
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 8
        AppGlyph { text: parent.glyph; font.pixelSize: 16; color: AppColor.sublabel }
        AppLabel {
            objectName: "customerLine_" + parent.label
            Layout.fillWidth: true
            text: parent.label + ": " + parent.value
            color: AppColor.label
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
                AppGlyph { anchors.centerIn: parent; text: "person"; font.pixelSize: 22; color: AppColor.primaryInk }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    objectName: "customerName"
                    Layout.fillWidth: true
                    text: card.customer.name
                    color: AppColor.label
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "customerPhone"
                    Layout.fillWidth: true
                    text: card.customer.phoneText
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
            AppGlyph { text: card.expanded ? "expand_less" : "expand_more"; font.pixelSize: 22; color: AppColor.sublabel }
        }
        ColumnLayout {
            objectName: "customerDetails"
            Layout.fillWidth: true
            visible: card.expanded
            spacing: 6
            Line { visible: card.customer.email !== ""; glyph: "email"; label: "Email"; value: card.customer.email }
            Line { visible: card.customer.address !== ""; glyph: "home"; label: "Address"; value: card.customer.address }
            Line { glyph: "payments"; label: "Total Spent"; value: card.formatMoney(card.customer.totalSpent) }
            Line { visible: card.customer.hasVoucher; glyph: "card_giftcard"; label: "Voucher Code"; value: card.customer.voucher }
            Line { visible: card.customer.hasVoucher; glyph: "account_balance_wallet"; label: "Voucher Balance"; value: card.formatMoney(card.customer.voucherBalance) }
            Line { visible: card.customer.lastPurchase !== ""; glyph: "history"; label: "Last Purchase"; value: card.customer.lastPurchase }
            Line { glyph: "event"; label: "Registered On"; value: card.customer.registeredOn }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.expanded = !card.expanded
    }
}
