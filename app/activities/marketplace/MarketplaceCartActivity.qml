// "/marketplace-cart": the cart's lines grouped by business, with a stepper
// for each product and "Proceed to Checkout". No sign-in, no totals: fees
// and totals come with checkout.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "marketplaceCartActivity"

    readonly property CartService cart: Services.put("CartService") as CartService
    readonly property EntryListModel groups: cart ? cart.groups : null
    readonly property bool empty: !cart || cart.isEmpty
    readonly property bool wide: width >= 600

    Rectangle { anchors.fill: parent; color: AppColor.background }

    // App bar: back, title, "Clear All" while there are lines.
    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: Qt.resolvedUrl("../auth/icons/back.svg")
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "My Cart"
            font.pixelSize: 20
            font.bold: true
        }
        AppButton {
            objectName: "clearAllButton"
            visible: !page.empty
            flat: true
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear All"
            font.capitalization: Font.MixedCase
            Material.foreground: AppColor.dangerText
            onClicked: page.cart.clearCart()
        }
    }

    // Empty cart.
    ColumnLayout {
        objectName: "cartEmpty"
        visible: page.empty
        anchors.centerIn: parent
        spacing: 8
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: "shopping_cart"
            font.capitalization: Font.MixedCase
            font.pixelSize: 72
            color: AppColor.hint
        }
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Your cart is empty"
            font.pixelSize: 18
            font.bold: true
        }
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Add items from the marketplace to check out."
            color: AppColor.sublabel
        }
    }

    // A change rebuilds the cards: the line just stepped gets the focus
    // back on the same button, so that a keyboard user can press again.
    function stepped(key, which, reason) {
        list.forceLayout()
        const row = lineOf(list.contentItem, key)
        if (row)
            row.focusStepper(which, reason)
    }
    function lineOf(item, key) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.lineKey === key)
                return child
            const found = lineOf(child, key)
            if (found)
                return found
        }
        return null
    }

    // One card per business.
    ListView {
        id: list
        objectName: "cartGroups"
        visible: !page.empty
        anchors.top: appBar.bottom
        anchors.bottom: footer.top
        width: Math.min(parent.width, 900)
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        spacing: 12
        topMargin: 8
        bottomMargin: 8
        model: page.groups
        delegate: Rectangle {
            id: card
            objectName: "cartGroup_" + index
            required property var entry
            required property int index
            x: 12
            width: list.width - 24
            height: column.implicitHeight + 24
            radius: 12
            color: AppColor.surface
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
            ColumnLayout {
                id: column
                x: 12; y: 12
                width: parent.width - 24
                spacing: 10
                RowLayout {
                    spacing: 8
                    AppGlyph {
                        text: "storefront"
                        font.capitalization: Font.MixedCase
                        font.pixelSize: 22
                        color: AppColor.primaryInk
                    }
                    AppLabel {
                        objectName: "cartGroupName"
                        Layout.fillWidth: true
                        text: card.entry.businessName
                        font.bold: true
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    // With several stores each becomes its own order.
                    Rectangle {
                        visible: page.groups !== null && page.groups.count > 1
                        radius: 4
                        color: Qt.rgba(0.21, 0.65, 0.61, 0.15)
                        implicitWidth: badge.implicitWidth + 10
                        implicitHeight: badge.implicitHeight + 4
                        AppLabel { id: badge; anchors.centerIn: parent; objectName: "separateOrderBadge"; text: "Separate order"; font.pixelSize: 10; color: AppColor.primaryInk }
                    }
                }
                Repeater {
                    model: card.entry.items
                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle { visible: index > 0; Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
                        CartLineRow {
                            objectName: "cartLine_" + modelData.listingId + (modelData.packageName ? "_" + modelData.packageName : "")
                            Layout.fillWidth: true
                            line: modelData
                            onIncrement: {
                                // This line goes with the change: what follows
                                // runs on what was read before it.
                                const key = modelData.key
                                const reason = stepReason
                                const cartPage = page
                                cartPage.cart.incrementQuantity(key)
                                cartPage.stepped(key, "+", reason)
                            }
                            onDecrement: {
                                // This line goes with the change: what follows
                                // runs on what was read before it.
                                const key = modelData.key
                                const reason = stepReason
                                const cartPage = page
                                cartPage.cart.decrementQuantity(key)
                                cartPage.stepped(key, "-", reason)
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: footer
        visible: !page.empty
        anchors.bottom: parent.bottom
        width: parent.width
        height: page.empty ? 0 : 80
        color: AppColor.surface
        AppButton {
            objectName: "proceedToCheckoutButton"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 600)
            height: 50
            highlighted: true
            text: "Proceed to Checkout"
            onClicked: PurchasePages.openCheckout()
        }
    }
}
