// "Adjust Stock": a reason, a quantity and optional notes; "Apply
// Adjustment" records the adjustment through the form's controller and
// closes on success. Each opening starts with empty fields.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "adjustStockDialog"
    title: "Adjust Stock"
    maxWidth: 440
    property var controller: null
    property string reason: "SPOILT_MINUS"
    readonly property color orange: AppColor.warningFill
    readonly property bool busy: controller ? controller.isAdjusting : false

    Connections {
        target: dialog.controller
        function onAdjustmentFinished(recorded) {
            if (recorded)
                dialog.close()
        }
    }

    AppLabel {
        Layout.fillWidth: true
        text: "Select a reason and enter the quantity to adjust your inventory."
        color: AppColor.sublabel
        wrapMode: Text.WordWrap
    }
    SearchableDropdownField {
        objectName: "adjustReasonField"
        Layout.fillWidth: true
        label: "Reason for Adjustment"
        items: dialog.controller ? dialog.controller.reasonItems : []
        value: dialog.reason
        onChanged: id => dialog.reason = id
    }
    AppTextField {
        id: quantity
        // Equal shares beside other fields in a grid row.
        Layout.preferredWidth: 1
        objectName: "adjustQuantityField"
        label: "Quantity (e.g. 5)"
        inputMethodHints: Qt.ImhDigitsOnly
        onEdited: t => text = t
    }
    AppTextField {
        id: notes
        // Equal shares beside other fields in a grid row.
        Layout.preferredWidth: 1
        objectName: "adjustNotesField"
        label: "Additional Notes (Optional)"
        onEdited: t => text = t
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "adjustCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "applyAdjustmentButton"
            enabled: !dialog.busy
            text: dialog.busy ? "" : "Apply Adjustment"
            font.capitalization: Font.MixedCase
            Material.background: AppColor.warningFill
            Material.foreground: AppColor.onWarning
            onClicked: dialog.controller.applyAdjustment(dialog.reason, quantity.text, notes.text)
            BusyIndicator {
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: dialog.busy
                running: visible
                Material.accent: "white"
            }
        }
    }
}
