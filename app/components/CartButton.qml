// The cart action of the marketplace pages: a cart icon with a small red
// badge holding the number of cart lines (hidden while the cart is empty);
// a tap opens "/marketplace-cart".
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

ToolButton {
    id: button
    objectName: "cartButton"
    Accessible.name: "Cart"
    property color iconColor: AppColor.label
    readonly property var cart: Services.put("CartService")
    readonly property int lines: cart && cart.lineCount !== undefined ? cart.lineCount
                                 : cart && cart.count !== undefined ? cart.count : 0
    text: "shopping_cart"
    font.family: "Material Icons"
    font.pixelSize: 24
    font.capitalization: Font.MixedCase
    palette.buttonText: iconColor
    contentItem: AppLabel {
        text: button.text
        font: button.font
        color: button.iconColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: Navigator.open("/marketplace-cart")
    Rectangle {
        objectName: "cartBadge"
        visible: button.lines > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        width: Math.max(16, badgeText.implicitWidth + 6)
        height: 16
        radius: 8
        color: "#F44336"
        AppLabel {
            id: badgeText
            anchors.centerIn: parent
            text: String(button.lines)
            color: "white"
            font.pixelSize: 10
            font.bold: true
        }
    }
}
