// The Verification tab of the business settings page: the identity
// verification state of the signed-in member and "Start Verification",
// which opens the provider's page in the browser.
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: tab
    objectName: "verificationTab"
    property QtObject controller: null
    spacing: 16

    readonly property string status: tab.controller ? tab.controller.kycStatus : "UNVERIFIED"
    // The three states the tab knows; any other value counts as unverified.
    readonly property var state: status === "VERIFIED"
                                 ? { text: "Verified", icon: "check_circle", color: AppColor.successText }
                                 : status === "FAILED"
                                   ? { text: "Verification Failed", icon: "error_circle", color: AppColor.dangerText }
                                   : { text: "Unverified", icon: "hourglass", color: AppColor.warningFill }

    SettingsCard {
        title: "Business Verification (KYC)"
        subtitle: "Verify your identity to enable withdrawals and build trust with customers."
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Icon {
                objectName: "kycStateIcon"
                source: "qrc:/activities/business/icons/" + tab.state.icon + ".svg"
                color: tab.state.color
                size: 40
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    text: "Current Status"
                    color: AppColor.sublabel
                    font.pixelSize: 13
                }
                AppLabel {
                    objectName: "kycStateText"
                    Layout.fillWidth: true
                    text: tab.state.text
                    color: AppColor.ink(tab.state.color, AppColor.surface)
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
        }
        AppButton {
            objectName: "startVerificationButton"
            Layout.fillWidth: true
            visible: tab.status !== "VERIFIED"
            highlighted: true
            text: "Start Verification"
            onClicked: if (tab.controller) tab.controller.startKyc()
        }
    }
}
