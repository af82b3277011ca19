// The "campaigns" tab of the business home: the ad credit balance with its
// "Fund" action, the campaigns with their figures, and the floating "New
// Campaign" action. Funding and launching happen in sheets; the state and
// every request belong to AdCampaignsController.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "adCampaignsView"

    readonly property AdCampaignsController controller: Services.put("AdCampaignsController") as AdCampaignsController
    readonly property var campaigns: controller ? controller.campaigns : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property string loadError: controller ? controller.loadError : ""

    function openFundingSheet() {
        Dialogs.open(Qt.resolvedUrl("AdFundingSheet.qml"), { controller: page.controller })
    }
    function openCodeSheet() {
        Dialogs.open(Qt.resolvedUrl("AdFundingCodeSheet.qml"), { controller: page.controller })
    }
    function openLaunchSheet() {
        Dialogs.open(Qt.resolvedUrl("AdLaunchSheet.qml"), { controller: page.controller })
    }

    Connections {
        target: page.controller
        function onFundingAccepted(method) {
            if (method === "wallet")
                page.openCodeSheet()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            AppLabel {
                objectName: "adCampaignsTitle"
                Layout.fillWidth: true
                text: "Ad Campaigns"
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
            }
            AppIconButton {
                objectName: "refreshCampaignsButton"
                glyph: "refresh"
                label: "Refresh campaigns"
                enabled: !page.loading
                onClicked: page.controller.refresh()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "adCampaignsLoading"
                anchors.centerIn: parent
                visible: page.loading
                running: visible
            }

            ColumnLayout {
                anchors.fill: parent
                visible: !page.loading
                spacing: 12

                // The balance card.
                Rectangle {
                    objectName: "adCreditCard"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 860
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    implicitHeight: balanceRow.implicitHeight + 32
                    radius: 12
                    color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.10)
                    border.width: 1
                    border.color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.35)
                    RowLayout {
                        id: balanceRow
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            AppLabel {
                                text: "Ad Credit Balance:"
                                color: AppColor.sublabel
                                font.pixelSize: 14
                            }
                            AppLabel {
                                objectName: "adCreditBalance"
                                Layout.fillWidth: true
                                text: page.controller ? page.controller.formatMinor(page.controller.adCreditBalance)
                                                      : ""
                                color: AppColor.label
                                font.pixelSize: 24
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                        }
                        AppButton {
                            objectName: "fundAdCreditButton"
                            highlighted: true
                            text: "Fund"
                            onClicked: page.openFundingSheet()
                        }
                    }
                }

                // A failed load: the list keeps what it had, and says why.
                ColumnLayout {
                    objectName: "adCampaignsLoadError"
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    visible: page.loadError !== ""
                    spacing: 8
                    AppLabel {
                        objectName: "adCampaignsLoadErrorText"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "Could not load campaigns: " + page.loadError
                        color: AppColor.dangerText
                        font.pixelSize: 14
                    }
                    AppButton {
                        objectName: "adCampaignsRetryButton"
                        Layout.alignment: Qt.AlignHCenter
                        text: "Try again"
                        onClicked: page.controller.refresh()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    AppLabel {
                        objectName: "noCampaigns"
                        anchors.centerIn: parent
                        visible: page.campaigns.length === 0 && page.loadError === ""
                        text: "No active campaigns."
                        color: AppColor.sublabel
                        font.pixelSize: 15
                    }

                    ListView {
                        id: list
                        objectName: "campaignsList"
                        anchors.fill: parent
                        visible: page.campaigns.length > 0
                        clip: true
                        spacing: 12
                        topMargin: 4
                        // Room for the floating button below the last card.
                        bottomMargin: 96
                        model: page.campaigns
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        delegate: AdCampaignCard {
                            required property var modelData
                            x: Math.max(24, (list.width - width) / 2)
                            width: Math.min(list.width - 48, 860)
                            card: page.controller ? page.controller.card(modelData) : ({})
                        }
                    }
                }
            }
        }
    }

    AppRoundButton {
        objectName: "newCampaignButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        radius: 16
        padding: 16
        text: "New Campaign"
        icon.source: "qrc:/components/icons/add.svg"
        icon.color: "white"
        font.capitalization: Font.MixedCase
        font.weight: Font.DemiBold
        Material.background: AppColor.primaryFill
        Material.foreground: AppColor.onPrimary
        onClicked: page.openLaunchSheet()
    }
}
