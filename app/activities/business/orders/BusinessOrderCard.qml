// One sub-order on the business's orders tab: the order number with its
// status, the customer, the date, the total, for a delivered sub-order the
// time until the money reaches the business wallet, and the buttons its
// state allows ("View Details"; "Mark as In-Transit" when paid, "Mark as
// Delivered" when in transit). `view` is the controller's card reading.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    property var view: ({})
    // This card's own request runs: its filled button waits.
    property bool busy: false
    signal detailsRequested()
    signal shipRequested()
    signal deliverRequested()

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: AppColor.surface
    border.width: 1
    border.color: AppTheme.dark ? "#2E3348" : "#E5E7EB"

    ColumnLayout {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppLabel {
                objectName: "orderCardTitle"
                Layout.fillWidth: true
                text: card.view.title || ""
                font.bold: true
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            // The status as the backend names it, in neutral grey.
            Rectangle {
                implicitWidth: statusText.implicitWidth + 16
                implicitHeight: statusText.implicitHeight + 6
                radius: 6
                color: AppTheme.dark ? "#2A2E40" : "#EEEEEE"
                AppLabel {
                    id: statusText
                    objectName: "orderCardStatus"
                    anchors.centerIn: parent
                    text: card.view.status || ""
                    font.pixelSize: 11
                    font.bold: true
                    color: AppColor.sublabel
                }
            }
        }
        AppLabel {
            objectName: "orderCardCustomer"
            Layout.fillWidth: true
            text: card.view.customerText || ""
            color: AppColor.label
            elide: Text.ElideRight
        }
        AppLabel {
            objectName: "orderCardDate"
            Layout.fillWidth: true
            text: card.view.dateText || ""
            color: AppColor.sublabel
            font.pixelSize: 13
        }
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                Layout.fillWidth: true
                text: "Total Amount:"
                color: AppColor.sublabel
            }
            AppLabel {
                objectName: "orderCardTotal"
                text: card.view.totalText || ""
                color: AppColor.primaryInk
                font.bold: true
                font.pixelSize: 16
            }
        }
        DisputeCountdownWidget {
            objectName: "orderCardCountdown"
            visible: card.view.hasCountdown === true
            label: "Wallet disbursement in:"
            deadline: card.view.hasCountdown === true ? card.view.countdownTarget : new Date(NaN)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            AppButton {
                objectName: "viewDetailsButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "View Details"
                // One per card: each names its order.
                Accessible.name: "View Details of " + (card.view.title || "the order")
                onClicked: card.detailsRequested()
            }
            AppButton {
                objectName: card.view.action === "ship" ? "markInTransitButton" : "markDeliveredButton"
                visible: card.view.action === "ship" || card.view.action === "deliver"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                highlighted: true
                enabled: !card.busy
                text: card.busy ? "" : (card.view.action === "ship" ? "Mark as In-Transit" : "Mark as Delivered")
                Accessible.name: "Mark " + (card.view.title || "the order")
                                 + (card.view.action === "ship" ? " as In-Transit" : " as Delivered")
                onClicked: card.view.action === "ship" ? card.shipRequested() : card.deliverRequested()
                BusyIndicator {
                    objectName: "orderCardBusy"
                    anchors.centerIn: parent
                    width: 22; height: 22
                    visible: card.busy
                    running: visible
                    Material.accent: "white"
                }
            }
        }
    }
}
