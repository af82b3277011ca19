// "/customer-order-detail" until the customer's order pages exist: it logs
// the order it was opened for and shows the order id with a way back.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

Item {
    id: page
    objectName: "customerOrderDetailActivity"
    readonly property string orderId: String(Navigator.currentArguments().order_id || "")

    Component.onCompleted: console.log("CustomerOrderDetailActivity: order " + orderId + " (order pages not built yet)")

    Rectangle { anchors.fill: parent; color: AppColor.background }
    ToolButton {
        objectName: "backButton"
        Accessible.name: "Back"
        x: 4; y: 8
        icon.source: "../auth/icons/back.svg"
        icon.color: AppColor.label
        onClicked: Navigator.back()
    }
    ColumnLayout {
        anchors.centerIn: parent
        AppLabel { Layout.alignment: Qt.AlignHCenter; text: "Order Details"; font.pixelSize: 20; font.bold: true }
        AppLabel { objectName: "orderIdText"; Layout.alignment: Qt.AlignHCenter; text: page.orderId; color: AppColor.sublabel }
    }
}
