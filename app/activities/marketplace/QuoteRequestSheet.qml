// "Request a Custom Quote": the service requirements for the merchant. The
// sheet stays open with its text when the request fails.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "quoteRequestSheet"
    property var controller: null
    readonly property bool busy: controller ? controller.isSubmittingQuote : false

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20
    initialFocus: notes

    Connections {
        target: sheet.controller
        function onQuoteRequestFinished(accepted) { if (accepted) sheet.close() }
        function onQuoteRequestUnconfirmed() { sheet.close() }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            AppLabel { Layout.fillWidth: true; text: "Request a Custom Quote"; font.pixelSize: 18; font.bold: true }
            ToolButton {
                objectName: "closeSheetButton"
                Accessible.name: "Close"
                contentItem: AppGlyph { text: "close"; font.pixelSize: 22; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: sheet.close()
            }
        }
        AppLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: AppColor.sublabel
            text: "Describe the service, specifications, or custom requirements you want the merchant to fulfill for you."
        }
        TextArea {
            id: notes
            objectName: "quoteNotesField"
            Accessible.name: "Service requirements"
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            placeholderText: "Enter complete service requirements..."
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
        }
        AppButton {
            objectName: "submitQuoteButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: !sheet.busy
            text: sheet.busy ? "" : "Submit Quote Request"
            BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: sheet.busy; running: visible }
            onClicked: sheet.controller.startQuoteRequest(notes.text)
        }
    }
}
