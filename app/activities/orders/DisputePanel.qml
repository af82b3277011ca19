// The dispute of a sub-order as a box: light blue with an information icon
// once resolved, light red with a warning icon otherwise; the heading, the
// text, the countdown of the stage's window, the AI's progress, and the one
// button the stage offers ("evidence", "escalate" or "reopen"). `panel` is
// the page's reading of the record (see SubOrderDetailView / BusinessSub-
// OrderView); both sides' sub-order pages show it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: disputeBox
    objectName: "disputePanel"
    property var panel: ({})
    // The escalation or the dispute page runs: its button waits.
    property bool escalating: false
    property bool openingDispute: false
    // Per side: the colour of "AI is deciding..." and the evidence button's icon.
    property color aiTextColor: AppColor.ink(AppColor.dangerFill, disputeBox.color)
    property string evidenceIcon
    // "Submit Evidence" and "Re-open Dispute" filled in red (the business's
    // page), else red words on white like "Escalate".
    property bool filledActions: false
    readonly property bool resolved: panel.resolved === true
    signal evidenceRequested()
    signal escalateRequested()
    signal reopenRequested()

    implicitHeight: disputeColumn.implicitHeight + 28
    radius: 14
    color: resolved ? "#E3F2FD" : "#FFEBEE"
    border.width: 1
    border.color: resolved ? "#90CAF9" : "#EF9A9A"
    ColumnLayout {
        id: disputeColumn
        x: 14; y: 14
        width: parent.width - 28
        spacing: 8
        RowLayout {
            spacing: 8
            AppGlyph {
                text: disputeBox.resolved ? "info" : "warning"
                font.pixelSize: 20
                color: disputeBox.resolved ? AppColor.infoFill : AppColor.dangerFill
                Accessible.ignored: true
            }
            AppLabel {
                objectName: "disputeTitle"
                Layout.fillWidth: true
                text: disputeBox.panel.title || ""
                font.bold: true
                color: disputeBox.resolved ? "#0D47A1" : AppColor.ink(AppColor.dangerFill, disputeBox.color)
                wrapMode: Text.Wrap
            }
        }
        AppLabel {
            objectName: "disputeText"
            Layout.fillWidth: true
            text: disputeBox.panel.text || ""
            wrapMode: Text.Wrap
            color: "#424242"
        }
        DisputeCountdownWidget {
            objectName: "disputeCountdown"
            visible: (disputeBox.panel.countdownLabel || "").length > 0
            label: disputeBox.panel.countdownLabel || ""
            deadline: disputeBox.panel.countdownTarget || new Date(NaN)
        }
        RowLayout {
            objectName: "aiDeciding"
            visible: disputeBox.panel.aiDeciding === true
            BusyIndicator { implicitWidth: 22; implicitHeight: 22; running: parent.visible; Material.accent: AppColor.dangerFill }
            AppLabel { text: "AI is deciding..."; color: disputeBox.aiTextColor }
        }
        AppButton {
            objectName: "disputeEvidenceButton"
            visible: disputeBox.panel.button === "evidence"
            enabled: !disputeBox.openingDispute
            Layout.fillWidth: true
            text: "Submit Evidence"
            icon.source: disputeBox.evidenceIcon
            Material.background: disputeBox.filledActions ? AppColor.dangerFill : "white"
            Material.foreground: disputeBox.filledActions ? AppColor.onDanger : AppColor.dangerFill
            onClicked: disputeBox.evidenceRequested()
        }
        AppButton {
            objectName: "escalateButton"
            visible: disputeBox.panel.button === "escalate"
            enabled: !disputeBox.escalating
            Layout.fillWidth: true
            text: "Escalate to Human Review"
            Material.background: "white"
            Material.foreground: AppColor.dangerFill
            // Escalating cannot be taken back: it is asked for again first.
            onClicked: Dialogs.open("qrc:/activities/business/catalogue/InventoryConfirmDialog.qml", {
                objectName: "escalateConfirmDialog",
                title: "Escalate to Human Review",
                message: "Escalating is final: the dispute goes to a person on our support team, whose decision "
                         + "cannot be appealed, and it cannot be withdrawn once sent. Escalate this dispute?",
                confirmText: "Escalate",
                confirmAction: function() { if (disputeBox) disputeBox.escalateRequested() }
            })
        }
        AppButton {
            objectName: "reopenDisputeButton"
            visible: disputeBox.panel.button === "reopen"
            enabled: !disputeBox.openingDispute
            Layout.fillWidth: true
            text: "Re-open Dispute"
            icon.source: "qrc:/activities/auth/icons/shield.svg"
            Material.background: disputeBox.filledActions ? AppColor.dangerFill : "white"
            Material.foreground: disputeBox.filledActions ? AppColor.onDanger : AppColor.dangerFill
            onClicked: disputeBox.reopenRequested()
        }
    }
}
