// One sales rep: avatar letter, name and e-mail, "Pay" while commission is
// unpaid, the code and active chips, and the unpaid commission. While a
// payout runs for this rep its progress shows where "Pay" was.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components
import Vendrova.Pages

Rectangle {
    id: root
    objectName: "salesRepCard_" + (card.id || "")

    // What SalesRepsController.card() makes of the rep.
    property var card: ({})
    // A payout flow runs (for any rep): "Pay" waits.
    property bool flowRunning: false
    // This rep's payout request under way ("" when none).
    property string progress: ""
    signal payRequested()

    // Lighter shades on the dark theme's cards, so that the chips and the
    // amount keep their contrast.
    readonly property color green: AppColor.successText
    readonly property color red: AppColor.dangerText
    readonly property color blue: AppTheme.dark ? "#82A8FF" : "#2F65F6"

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppColor.surface
    border.width: 1
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Qt.rgba(0.21, 0.65, 0.61, 0.18)
                AppLabel {
                    objectName: "repInitial"
                    anchors.centerIn: parent
                    text: root.card.initial || "?"
                    color: AppColor.primaryInk
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "repName"
                    Layout.fillWidth: true
                    text: root.card.name || ""
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: AppColor.label
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "repEmail"
                    Layout.fillWidth: true
                    visible: (root.card.email || "") !== ""
                    text: root.card.email || ""
                    color: AppColor.sublabel
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            RowLayout {
                objectName: "payoutProgress"
                visible: root.progress !== ""
                spacing: 6
                BusyIndicator { implicitWidth: 24; implicitHeight: 24; running: parent.visible }
                AppLabel { text: root.progress; color: AppColor.sublabel; font.pixelSize: 13 }
            }
            AppButton {
                objectName: "payButton"
                visible: root.card.canPay === true && root.progress === ""
                enabled: !root.flowRunning
                text: "Pay"
                Material.background: AppColor.successFill
                Material.foreground: AppColor.onSuccess
                onClicked: root.payRequested()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            InventoryChip {
                objectName: "repCodeChip"
                text: "Code: " + (root.card.code || "")
                accent: root.blue
            }
            InventoryChip {
                objectName: "repActiveChip"
                text: root.card.active === true ? "Active" : "Inactive"
                accent: root.card.active === true ? root.green : root.red
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        }
        RowLayout {
            Layout.fillWidth: true
            AppLabel {
                Layout.fillWidth: true
                text: "Unpaid Commission:"
                color: AppColor.sublabel
                font.pixelSize: 14
            }
            AppLabel {
                objectName: "repUnpaid"
                text: root.card.amountText || ""
                color: (root.card.unpaid || 0) < 1 ? AppColor.hint : root.green
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
