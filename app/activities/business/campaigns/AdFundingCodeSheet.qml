// "Verify OTP": the 6-character code e-mailed for a wallet funding. A tap
// outside does not close it; "Cancel" does, and nothing is sent. The field
// is cleared when the sheet closes: the code is a secret.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "adFundingCodeSheet"
    property var controller: null
    readonly property bool busy: controller ? controller.isProcessing : false

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20
    initialFocus: codeField
    onClosed: codeField.clear()

    function submit() {
        if (!sheet.controller || sheet.busy)
            return
        sheet.controller.submitCode(codeField.text)
    }

    Connections {
        target: sheet.controller
        function onCodeVerified() { sheet.close() }
        // The answer was lost: the page said so and shows what was read
        // again; the same request is not offered again.
        function onUnconfirmed() { sheet.close() }
    }

    contentItem: ColumnLayout {
        spacing: 12
        AppLabel {
            Layout.fillWidth: true
            text: "Verify OTP"
            font.pixelSize: 18
            font.bold: true
            color: AppColor.label
        }
        AppLabel {
            Layout.fillWidth: true
            text: "Enter the 6-digit OTP sent to your email to confirm the funding."
            color: AppColor.sublabel
            wrapMode: Text.Wrap
        }
        AppLabel { text: "OTP"; color: AppColor.sublabel; font.pixelSize: 13 }
        TextField {
            id: codeField
            objectName: "fundingCodeField"
            Layout.fillWidth: true
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            selectByMouse: true
            Accessible.name: "OTP"
            onAccepted: sheet.submit()
        }
        AppLabel {
            objectName: "fundingCodeCounter"
            Layout.alignment: Qt.AlignRight
            text: codeField.length + "/6"
            color: AppColor.hint
            font.pixelSize: 12
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppButton {
                objectName: "fundingCodeCancelButton"
                Layout.fillWidth: true
                text: "Cancel"
                onClicked: sheet.close()
            }
            AppButton {
                objectName: "fundingCodeVerifyButton"
                Layout.fillWidth: true
                highlighted: true
                enabled: !sheet.busy
                text: sheet.busy ? "" : "Verify & Fund"
                BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: sheet.busy; running: visible; Material.accent: "white" }
                onClicked: sheet.submit()
            }
        }
    }
}
