// One listing of the inventory grid: type icon, name and menu; the brand,
// model and category line; the price with the type, stock and approval
// chips. A rejected listing's badge opens the reason when there is one.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: card

    required property string listingId
    required property string name
    required property string itemType
    required property string subtitle
    required property real sellingPrice
    required property var stock
    required property string approvalState
    required property string rejectionReason
    property string priceText
    // The menu button was pressed; `anchor` is the button.
    signal menuRequested(Item anchor)
    signal rejectionRequested()

    readonly property bool product: itemType === "PRODUCT"
    readonly property color green: AppColor.primaryInk
    readonly property color blue: "#2F65F6"
    // The approval badge: text, icon and colour family.
    readonly property var badge: approvalState === "APPROVED"
                                 ? { text: "Approved", icon: "qrc:/activities/business/icons/check_circle.svg", color: AppColor.successText }
                                 : approvalState === "REJECTED"
                                   ? { text: "Rejected", icon: "qrc:/activities/business/icons/error_circle.svg", color: AppColor.dangerText }
                                   : { text: "Pending Review", icon: "qrc:/activities/business/icons/hourglass.svg", color: "#B7791F" }

    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Rectangle {
        objectName: "listingCard_" + card.listingId
        anchors.fill: parent
        anchors.margins: 6
        radius: 12
        color: AppColor.surface
        border.width: 1
        border.color: card.tint(AppColor.sublabel, 0.18)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 8
                    color: card.tint(card.product ? card.green : card.blue, 0.12)
                    IconImage {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(20, 20)
                        source: card.product ? "qrc:/activities/business/icons/inventory.svg" : "qrc:/activities/business/icons/build.svg"
                        color: card.product ? card.green : card.blue
                    }
                }
                AppLabel {
                    objectName: "listingName"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 7
                    text: card.name
                    color: AppColor.label
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                // A light button: a grid of cards makes many of these. It is
                // still a button to the keyboard (Tab, then Space or Enter)
                // and to screen readers.
                Rectangle {
                    id: menuButton
                    objectName: "listingMenu"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 16
                    color: menuArea.containsMouse || activeFocus ? card.tint(AppColor.sublabel, 0.14) : "transparent"
                    activeFocusOnTab: true
                    // The focus ring's mark: the keyboard is the only way
                    // here (a click leaves the focus where it was).
                    readonly property bool visualFocus: activeFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "More actions for " + card.name
                    Accessible.focusable: true
                    Accessible.onPressAction: card.menuRequested(menuButton)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = true
                            card.menuRequested(menuButton)
                        }
                    }
                    IconImage {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(20, 20)
                        source: "qrc:/activities/business/icons/more_vert.svg"
                        color: AppColor.sublabel
                    }
                    MouseArea {
                        id: menuArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.menuRequested(menuButton)
                    }
                }
            }
            AppLabel {
                objectName: "listingSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                color: AppColor.sublabel
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { Layout.fillHeight: true }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: card.tint(AppColor.sublabel, 0.18)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                AppLabel {
                    objectName: "listingPrice"
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.min(implicitWidth, 140)
                    text: card.priceText
                    color: AppColor.label
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                InventoryChip {
                    objectName: "typeChip"
                    text: card.itemType
                    accent: card.product ? card.green : card.blue
                }
                InventoryChip {
                    objectName: "stockChip"
                    visible: card.product
                    text: "Stock: " + card.stock
                    accent: "#607D8B"
                }
                InventoryChip {
                    objectName: "approvalBadge"
                    text: card.badge.text
                    iconSource: card.badge.icon
                    accent: card.badge.color
                    bordered: true
                    tappable: card.approvalState === "REJECTED" && card.rejectionReason !== ""
                    onTapped: card.rejectionRequested()
                }
            }
        }
    }
}
