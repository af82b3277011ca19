// The receipt's fallback: no receipt printer is chosen, or printing on it
// failed. "Save PDF" answers yes; "Cancel", Escape, back or a tap outside
// answer no. The answer goes to `request` once.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "noPrinterConfiguredDialog"
    property QtObject request: null
    property bool answered: false
    title: "No Printer Configured"
    maxWidth: 420
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    function answer(yes) {
        if (!answered && request)
            request.answer(yes)
        answered = true
        dialog.close()
    }
    onClosed: answer(false)

    AppLabel {
        objectName: "noPrinterMessage"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "No default POS printer has been selected in settings.\n\nWould you like to save this receipt as a PDF file instead?"
        color: AppColor.sublabel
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
            onClicked: dialog.answer(false)
        }
        AppButton {
            objectName: "savePdfButton"
            highlighted: true
            text: "Save PDF"
            onClicked: dialog.answer(true)
        }
    }
}
