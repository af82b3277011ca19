// The cart card of the POS page: "Checkout Cart" with its lines (picture,
// name, type, unit price with its editor, below-cost warning, remove, line
// total and quantity), or the empty-cart hint.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

PosCard {
    id: card
    objectName: "posCart"
    property var controller
    readonly property int lineCount: controller ? controller.cartCount : 0
    signal editPrice(var line)
    signal openListing(string listingId)

    RowLayout {
        Layout.fillWidth: true
        AppLabel {
            Layout.fillWidth: true
            text: "Checkout Cart"
            color: AppColor.label
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        AppButton {
            objectName: "posClearCart"
            visible: card.lineCount > 0
            flat: true
            text: "Clear"
            Material.foreground: AppColor.dangerText
            icon.source: Qt.resolvedUrl("icons/delete.svg")
            onClicked: card.controller.clearCart()
        }
    }

    ColumnLayout {
        objectName: "posEmptyCart"
        visible: card.lineCount === 0
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        spacing: 8
        IconImage {
            Layout.alignment: Qt.AlignHCenter
            source: "icons/basket.svg"
            sourceSize: Qt.size(56, 56)
            color: AppColor.hint
        }
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Cart is empty"
            color: AppColor.label
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Scan barcodes or search items above to add them."
            color: AppColor.sublabel
        }
    }

    Repeater {
        objectName: "posCartLines"
        // A list model: a change touches only its own line.
        model: card.controller ? card.controller.cartModel : null
        delegate: Rectangle {
            id: lineBox
            required property var line
            required property int index
            objectName: "posLine_" + index
            Layout.fillWidth: true
            implicitHeight: lineRow.implicitHeight + 20
            radius: 10
            color: AppColor.inputBackground

            RowLayout {
                id: lineRow
                x: 10
                y: 10
                width: lineBox.width - 20
                spacing: 12

                PosPicture {
                    Layout.alignment: Qt.AlignTop
                    source: lineBox.line.picture
                    itemType: lineBox.line.itemType
                    TapHandler { onTapped: card.openListing(lineBox.line.listingId) }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppLabel {
                            Layout.fillWidth: true
                            text: lineBox.line.name
                            font.weight: Font.Bold
                            color: AppColor.label
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            readonly property color tone: lineBox.line.itemType === "SERVICE" ? "#F59E0B" : AppColor.primaryInk
                            implicitWidth: typeText.implicitWidth + 12
                            implicitHeight: typeText.implicitHeight + 4
                            radius: 6
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.15)
                            AppLabel {
                                id: typeText
                                anchors.centerIn: parent
                                text: lineBox.line.itemType
                                color: parent.tone
                                font.pixelSize: 11
                                font.weight: Font.Bold
                            }
                        }
                        ToolButton {
                            implicitWidth: 36
                            implicitHeight: 36
                            objectName: "posRemove_" + lineBox.index
                            icon.source: Qt.resolvedUrl("icons/delete.svg")
                            icon.color: AppColor.dangerText
                            Accessible.name: "Remove " + lineBox.line.name
                            onClicked: card.controller.removeFromCart(lineBox.line.listingId)
                        }
                    }
                    RowLayout {
                        spacing: 4
                        AppLabel {
                            objectName: "posUnitPrice_" + lineBox.index
                            text: card.controller.formatMoney(lineBox.line.price)
                            color: AppColor.label
                        }
                        ToolButton {
                            implicitWidth: 36
                            implicitHeight: 36
                            objectName: "posEditPrice_" + lineBox.index
                            icon.source: Qt.resolvedUrl("icons/edit.svg")
                            icon.color: AppColor.primaryInk
                            icon.width: 18
                            icon.height: 18
                            Accessible.name: "Edit price of " + lineBox.line.name
                            onClicked: card.editPrice(lineBox.line)
                        }
                    }
                    AppLabel {
                        objectName: "posPriceProblem_" + lineBox.index
                        Layout.fillWidth: true
                        visible: !!lineBox.line.priceProblem
                        text: lineBox.line.priceProblem || ""
                        color: AppColor.dangerText
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    AppLabel {
                        objectName: "posBelowCost_" + lineBox.index
                        visible: lineBox.line.belowCost
                        text: "Below cost price (" + card.controller.formatMoney(lineBox.line.costPrice) + ")"
                        color: AppColor.dangerText
                        font.pixelSize: 12
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel {
                            objectName: "posLineTotal_" + lineBox.index
                            Layout.fillWidth: true
                            text: "Total: " + card.controller.formatMoney(lineBox.line.lineTotal)
                            color: AppColor.sublabel
                        }
                        ToolButton {
                            implicitWidth: 36
                            implicitHeight: 36
                            objectName: "posMinus_" + lineBox.index
                            icon.source: "qrc:/components/icons/remove.svg"
                            icon.color: AppColor.label
                            Accessible.name: "One less " + lineBox.line.name
                            onClicked: card.controller.decrementQuantity(lineBox.line.listingId)
                        }
                        AppLabel {
                            objectName: "posQuantity_" + lineBox.index
                            text: String(lineBox.line.quantity)
                            color: AppColor.label
                            font.weight: Font.Bold
                        }
                        ToolButton {
                            implicitWidth: 36
                            implicitHeight: 36
                            objectName: "posPlus_" + lineBox.index
                            icon.source: "qrc:/components/icons/add.svg"
                            icon.color: AppColor.label
                            Accessible.name: "One more " + lineBox.line.name
                            onClicked: card.controller.incrementQuantity(lineBox.line.listingId)
                        }
                    }
                }
            }
        }
    }
}
