// The cart action of the marketplace pages: a cart icon with a small badge
// (red, or `badgeColor`) holding the number of cart lines, not units
// (hidden while the cart is empty); a tap opens "/marketplace-cart". The
// cart is registered when no page has done so yet.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0

ToolButton {
    id: button
    objectName: "cartButton"
    Accessible.name: "Cart"
    property color iconColor: AppColor.label
    property color badgeColor: AppColor.dangerFill
    readonly property CartService cart: Services.put("CartService") as CartService
    readonly property int lines: cart ? cart.lineCount : 0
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
        color: button.badgeColor
        AppLabel {
            id: badgeText
            objectName: "cartBadgeText"
            anchors.centerIn: parent
            text: String(button.lines)
            color: "white"
            // The button's icon font has no digits: the figure is set in
            // the application's font.
            font.family: AppTheme.fontFamily
            font.pixelSize: 10
            font.bold: true
        }
    }
}
