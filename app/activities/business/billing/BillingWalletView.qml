// The "billing" tab of the business home ("Revenue"): the business's
// revenue wallet with its balance and Withdraw, the payout bank section and
// the wallet's activity; a sales rep sees its revenue view instead. The page
// registers the PaymentsController (one per business home) and is drawn
// from it; the refresh action loads everything again.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "billingWalletView"

    readonly property PaymentsController controller: Services.put("PaymentsController") as PaymentsController
    readonly property BusinessHomeController home: Services.find("BusinessHomeController") as BusinessHomeController
    // The role is read once, when the page builds.
    property bool isSalesRep: false
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property var card: controller
                                ? (controller.selectedWallet, controller.wallets, controller.balanceCents,
                                   controller.selectedCurrency, controller.walletCard())
                                : ({})

    Component.onCompleted: {
        isSalesRep = !!home && home.userRole === "SALES_REP"
        // Shown again: what changed meanwhile (a payout on the Sales Rep tab) shows.
        if (controller)
            controller.pageShown()
    }

    // The Withdraw button: the sheet opens only with a balance and a
    // verified account of the wallet's currency.
    function withdraw() {
        if (!controller)
            return
        const refusal = controller.withdrawRefusal()
        if (refusal !== "") {
            ToastHelper.error(refusal)
            return
        }
        Dialogs.open(Qt.resolvedUrl("WithdrawalSheet.qml"), { controller: page.controller })
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The app bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            spacing: 8
            AppLabel {
                objectName: "billingTitle"
                Layout.fillWidth: true
                text: page.isSalesRep ? "Affiliate Earnings & Payouts" : "Revenue"
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
            }
            AppIconButton {
                objectName: "billingRefresh"
                glyph: "refresh"
                label: "Refresh"
                onClicked: page.controller.refresh()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "billingLoading"
                anchors.centerIn: parent
                visible: page.loading
                running: visible
            }

            Flickable {
                id: flick
                objectName: "billingBody"
                anchors.fill: parent
                visible: !page.loading
                clip: true
                contentWidth: width
                contentHeight: body.implicitHeight + 48
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: body
                    x: Math.max(24, (flick.width - width) / 2)
                    y: 24
                    width: Math.min(flick.width - 48, 860)
                    spacing: 0

                    // The wallet could not be loaded: said, rather than an
                    // unknown balance shown as 0.
                    Rectangle {
                        objectName: "walletLoadError"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        visible: page.controller ? page.controller.walletLoadFailed : false
                        implicitHeight: loadErrorText.implicitHeight + 20
                        radius: 10
                        color: Qt.rgba(AppColor.error.r, AppColor.error.g, AppColor.error.b, 0.12)
                        AppLabel {
                            id: loadErrorText
                            anchors.fill: parent
                            anchors.margins: 10
                            text: "The wallet could not be loaded. Check your connection and refresh."
                            color: AppColor.ink(AppColor.dangerText, AppColor.surface)
                            wrapMode: Text.Wrap
                        }
                    }

                    Loader {
                        Layout.fillWidth: true
                        active: page.isSalesRep
                        visible: active
                        sourceComponent: SalesRepRevenueView {
                            controller: page.controller
                            homeController: page.home
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: !page.isSalesRep
                        spacing: 0

                        AppLabel {
                            Layout.bottomMargin: 8
                            text: "BUSINESS REVENUE WALLET"
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            font.letterSpacing: 1.5
                            color: AppColor.hint
                        }

                        // The wallet card.
                        Rectangle {
                            objectName: "walletCard"
                            Layout.fillWidth: true
                            implicitHeight: 180
                            radius: 16
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0.0; color: AppColor.appBarBackground }
                                GradientStop { position: 1.0; color: "#1A5C55" }
                            }

                            ColumnLayout {
                                anchors.fill: parent
                                anchors.margins: 20
                                spacing: 4

                                RowLayout {
                                    Layout.fillWidth: true
                                    AppLabel {
                                        objectName: "walletTitle"
                                        Layout.fillWidth: true
                                        text: page.card.title || ""
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                        color: "white"
                                        elide: Text.ElideRight
                                    }
                                    Rectangle {
                                        implicitWidth: activeRow.implicitWidth + 16
                                        implicitHeight: activeRow.implicitHeight + 6
                                        radius: height / 2
                                        color: Qt.rgba(0, 0, 0, 0.22)
                                        RowLayout {
                                            id: activeRow
                                            anchors.centerIn: parent
                                            spacing: 4
                                            AppGlyph {
                                                font.pixelSize: 14
                                                text: "check_circle"
                                                color: "white"
                                            }
                                            AppLabel {
                                                text: "Active"
                                                font.pixelSize: 12
                                                font.weight: Font.Bold
                                                color: "white"
                                            }
                                        }
                                    }
                                }
                                Item { Layout.fillHeight: true }
                                AppLabel {
                                    text: "Available Balance"
                                    font.pixelSize: 13
                                    color: "white"
                                }
                                AppLabel {
                                    objectName: "walletBalance"
                                    Layout.fillWidth: true
                                    text: page.card.balanceText || ""
                                    font.pixelSize: 24
                                    font.weight: Font.Bold
                                    color: "white"
                                    elide: Text.ElideRight
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Item { Layout.fillWidth: true }
                                    AppButton {
                                        objectName: "withdrawButton"
                                        text: "Withdraw"
                                        icon.source: "qrc:/activities/business/billing/icons/arrow_upward.svg"
                                        Material.background: "white"
                                        Material.foreground: "#1F7A70"
                                        onClicked: page.withdraw()
                                    }
                                }
                            }
                        }

                        BankAccountSection {
                            Layout.fillWidth: true
                            Layout.topMargin: 32
                            controller: page.controller
                        }

                        WalletActivityList {
                            Layout.fillWidth: true
                            Layout.topMargin: 32
                            controller: page.controller
                        }
                    }
                }
            }
        }
    }
}
