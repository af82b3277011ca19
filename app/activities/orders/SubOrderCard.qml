// One sub-order in the customer's orders list: the store and number with the
// status badge, the first three items, the creation date and the total. The
// whole card is the tap target.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card

    property var subOrder: ({})
    // CustomerOrdersController.cardView(subOrder).
    property var view: ({})
    readonly property color primary: AppColor.primaryInk
    signal opened()

    Accessible.role: Accessible.Button
    Accessible.name: (view.title || "Store") + " " + (view.numberText || "")
    Accessible.focusable: true
    Accessible.onPressAction: card.opened()
    // Tab reaches the card and Space or Enter opens it; the focus ring's
    // mark is the keyboard's focus (a click leaves the focus where it was).
    activeFocusOnTab: true
    readonly property bool visualFocus: activeFocus
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            card.opened()
        }
    }
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: AppColor.surface
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.18)

    MouseArea {
        objectName: "subOrderCardArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppGlyph { text: "storefront"; font.pixelSize: 22; color: card.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "subOrderStore"
                    Layout.fillWidth: true
                    text: card.view.title || ""
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                AppLabel {
                    objectName: "subOrderNumber"
                    Layout.fillWidth: true
                    text: card.view.numberText || ""
                    font.pixelSize: 12
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
            SubOrderStatusBadge { objectName: "subOrderStatus"; status: card.view.status || "UNKNOWN" }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.25 }

        Repeater {
            model: card.view.rows || []
            delegate: RowLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "subOrderItem_" + index
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    implicitWidth: 42
                    implicitHeight: 42
                    radius: 8
                    clip: true
                    color: AppTheme.dark ? "#2A2E40" : "#F0F0F0"
                    AppGlyph {
                        anchors.centerIn: parent
                        visible: row.modelData.picture === ""
                        text: "shopping_bag"
                        font.pixelSize: 20
                        color: AppColor.hint
                    }
                    Image {
                        objectName: "subOrderItemPicture"
                        anchors.fill: parent
                        visible: row.modelData.picture !== ""
                        source: row.modelData.picture !== "" ? row.modelData.picture : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize: Qt.size(84, 84)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppLabel {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    AppLabel { text: row.modelData.quantityText; font.pixelSize: 11; color: AppColor.sublabel }
                }
                AppLabel {
                    objectName: "subOrderItemPrice"
                    text: row.modelData.priceText
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }

        AppLabel {
            objectName: "subOrderMoreItems"
            visible: (card.view.moreText || "") !== ""
            text: card.view.moreText || ""
            font.italic: true
            font.pixelSize: 12
            color: AppColor.sublabel
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footer.implicitHeight + 16
            radius: 8
            color: AppTheme.dark ? "#22263A" : "#F7F8FA"
            RowLayout {
                id: footer
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                AppGlyph { text: "calendar_today"; font.pixelSize: 16; color: AppColor.sublabel }
                AppLabel {
                    objectName: "subOrderDate"
                    Layout.fillWidth: true
                    text: card.view.dateText || ""
                    font.pixelSize: 12
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "subOrderTotal"
                    text: card.view.totalText || ""
                    font.pixelSize: 14
                    font.bold: true
                    color: AppColor.primaryInk
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 4
            AppLabel { text: "View Details & Timeline"; font.pixelSize: 12; font.bold: true; color: AppColor.primaryInk }
            AppGlyph { text: "arrow_forward"; font.pixelSize: 16; color: card.primary }
        }
    }
}
