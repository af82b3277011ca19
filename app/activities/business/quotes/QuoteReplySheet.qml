// "Submit Price Quote": the total price in the request's currency and an
// optional reply. "Send Quote" refuses a price that is not above 0 (the
// sheet stays open with what was typed); otherwise the sheet closes and the
// reply is sent.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "quoteReplySheet"
    property var controller: null
    property string quoteId
    property string currency: "NGN"
    readonly property bool busy: controller ? controller.isSubmitting : false

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20
    initialFocus: priceField

    function send() {
        if (!sheet.controller || sheet.busy)
            return
        if (sheet.controller.submitPrice(sheet.quoteId, priceField.text, replyField.text))
            sheet.close()
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            AppLabel {
                Layout.fillWidth: true
                text: "Submit Price Quote"
                font.pixelSize: 18
                font.bold: true
                color: AppColor.label
            }
            AppIconButton {
                objectName: "closeReplySheetButton"
                glyph: "close"
                label: "Close"
                onClicked: sheet.close()
            }
        }
        AppLabel { text: "Price (Total Amount)"; color: AppColor.sublabel; font.pixelSize: 13 }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppLabel {
                objectName: "pricePrefix"
                text: sheet.currency + " "
                color: AppColor.label
                font.pixelSize: 16
            }
            TextField {
                id: priceField
                objectName: "quotePriceField"
                Layout.fillWidth: true
                placeholderText: "0.00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                selectByMouse: true
                Accessible.name: "Price (Total Amount)"
                onAccepted: sheet.send()
            }
        }
        AppLabel { text: "Reply Message (Optional)"; color: AppColor.sublabel; font.pixelSize: 13 }
        TextArea {
            id: replyField
            objectName: "quoteReplyField"
            Layout.fillWidth: true
            Layout.preferredHeight: 90
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            Accessible.name: "Reply Message (Optional)"
        }
        AppButton {
            objectName: "sendQuoteButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: !sheet.busy
            text: sheet.busy ? "" : "Send Quote"
            BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: sheet.busy; running: visible }
            onClicked: sheet.send()
        }
    }
}
