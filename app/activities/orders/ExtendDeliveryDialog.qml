// "Extend Delivery Time": the number of days (1 to 60, "7" to start with).
// "Submit Request" closes it with the days when they are valid, else says
// "Invalid Input" and stays open; "Cancel", Escape, back or a tap outside
// close it without an answer. The answer goes to `request` once.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "extendDeliveryDialog"
    property QtObject request: null
    maxWidth: 440
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    function submit() {
        if (!request || request.submitDays(daysField.text))
            dialog.close()
    }
    onClosed: {
        if (request)
            request.dismiss()
    }
    onOpened: daysField.forceActiveFocus()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        AppGlyph { text: "schedule"; font.pixelSize: 24; color: AppColor.primaryInk }
        AppLabel {
            objectName: "extendDeliveryTitle"
            Layout.fillWidth: true
            text: "Extend Delivery Time"
            font.pixelSize: 20
            font.bold: true
            color: AppColor.label
        }
    }
    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "Enter the number of days you would like to extend the delivery protection deadline:"
        font.pixelSize: 14
        color: AppColor.label
    }
    AppLabel { text: "Days to Extend"; font.pixelSize: 12; color: AppColor.sublabel }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            id: daysField
            objectName: "extensionDaysField"
            Layout.fillWidth: true
            text: "7"
            placeholderText: "e.g. 7"
            inputMethodHints: Qt.ImhDigitsOnly
            selectByMouse: true
            Accessible.name: "Days to Extend"
            onAccepted: dialog.submit()
        }
        AppLabel { text: "days"; color: AppColor.sublabel }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "cancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "submitExtensionButton"
            highlighted: true
            text: "Submit Request"
            onClicked: dialog.submit()
        }
    }
}
