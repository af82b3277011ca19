// The billing page's body for a sales rep (given the page's
// PaymentsController and the business home's controller): the unpaid
// commission, the payout permit PIN and the wallet's activity. The PIN is
// the controller's `permit` (PayoutPermitController): requested with the
// rep's staff record, shown for 15 minutes with its countdown, then gone
// (and off the clipboard when it was copied).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: view
    objectName: "salesRepRevenueView"

    property var controller: null
    property var homeController: null
    readonly property var permit: controller ? controller.permit : null

    readonly property real balanceCents: controller ? Number(controller.balanceCents) : 0
    // The balance could not be read: shown as unavailable, nothing claimed.
    readonly property bool balanceUnavailable: controller ? controller.balanceUnavailable === true : false
    readonly property string affiliateCode: homeController && homeController.affiliateCode
                                            ? String(homeController.affiliateCode) : ""
    readonly property string permitCode: permit ? permit.permitCode : ""
    readonly property bool generating: permit ? permit.isGeneratingPermit : false
    // Why no code can be asked for now (nothing to claim); empty when one can.
    readonly property string permitRefusal: balanceUnavailable ? "The balance could not be read. Please try again later."
                                            : permit ? permit.permitRefusal(balanceCents) : ""
    readonly property bool narrow: width < 520

    spacing: 24

    // The commission card.
    Rectangle {
        objectName: "commissionCard"
        Layout.fillWidth: true
        implicitHeight: commission.implicitHeight + 48
        radius: 16
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: AppColor.appBarBackground }
            GradientStop { position: 1.0; color: "#1A5C55" }
        }
        ColumnLayout {
            id: commission
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppLabel {
                    Layout.fillWidth: true
                    text: "Unpaid Commission Balance"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "white"
                    elide: Text.ElideRight
                }
                Rectangle {
                    implicitWidth: walletBadge.implicitWidth + 16
                    implicitHeight: walletBadge.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.2)
                    AppLabel {
                        id: walletBadge
                        anchors.centerIn: parent
                        text: "Sales Rep Wallet"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
            }
            AppLabel {
                objectName: "commissionAmount"
                Layout.fillWidth: true
                text: view.balanceUnavailable ? "Unavailable" : BusinessCurrency.format(view.balanceCents / 100)
                font.pixelSize: 32
                font.weight: Font.Black
                color: "white"
                elide: Text.ElideRight
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Commissions earned from completed referral sales ready to be paid out by your Business Admin."
                font.pixelSize: 13
                color: "white"
                wrapMode: Text.Wrap
            }
            RowLayout {
                objectName: "referralCodeLine"
                visible: view.affiliateCode !== ""
                spacing: 6
                AppGlyph {
                    text: "badge"
                    font.pixelSize: 18
                    color: "white"
                    Accessible.ignored: true
                }
                AppLabel {
                    objectName: "referralCodeText"
                    text: "Referral Code: " + view.affiliateCode
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: "white"
                }
            }
        }
    }

    // The permit card.
    Rectangle {
        objectName: "permitCard"
        Layout.fillWidth: true
        implicitHeight: permitColumn.implicitHeight + 40
        radius: 16
        color: AppColor.surface
        border.width: 1
        border.color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.25)
        ColumnLayout {
            id: permitColumn
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 14
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 12
                    color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.12)
                    AppGlyph {
                        anchors.centerIn: parent
                        text: "vpn_key"
                        font.pixelSize: 22
                        color: AppColor.primaryInk
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Payout Permit PIN"
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: AppColor.label
                        elide: Text.ElideRight
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Generate a PIN to receive cash/transfer payout"
                        font.pixelSize: 12
                        color: AppColor.sublabel
                        wrapMode: Text.Wrap
                    }
                }
            }
            AppLabel {
                Layout.fillWidth: true
                text: "To get paid, tap below to generate a single-use 6-digit permit PIN. Show or send this PIN to "
                      + "your Business Admin to settle your unpaid commission balance."
                font.pixelSize: 13
                color: AppColor.sublabel
                wrapMode: Text.Wrap
            }

            // The code on screen with its countdown.
            Rectangle {
                objectName: "permitPinBox"
                Layout.fillWidth: true
                visible: view.permitCode !== ""
                implicitHeight: pinColumn.implicitHeight + 32
                radius: 12
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.08)
                border.width: 1
                border.color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.35)
                ColumnLayout {
                    id: pinColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    AppLabel {
                        Layout.alignment: Qt.AlignHCenter
                        text: "YOUR SINGLE-USE PERMIT PIN"
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 1.5
                        color: AppColor.sublabel
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 8
                        AppLabel {
                            objectName: "permitPinText"
                            text: view.permitCode
                            font.pixelSize: 34
                            font.weight: Font.Black
                            font.letterSpacing: 8
                            color: AppColor.label
                        }
                        AppIconButton {
                            objectName: "copyPinButton"
                            glyph: "content_copy"
                            label: "Copy PIN"
                            glyphColor: AppColor.primaryInk
                            onClicked: view.permit.copyPin()
                        }
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 4
                        AppGlyph {
                            text: "timer"
                            font.pixelSize: 16
                            color: "#E65100"
                            Accessible.ignored: true
                        }
                        AppLabel {
                            objectName: "permitExpiresText"
                            text: "Expires in " + (view.permit ? view.permit.expiresText : "")
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: AppColor.ink("#E65100", AppColor.surface)
                        }
                    }
                }
            }

            AppButton {
                objectName: "generatePermitButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                visible: view.permitCode === ""
                enabled: !view.generating && view.permitRefusal === ""
                highlighted: true
                icon.source: ""
                text: view.generating ? "Generating PIN..." : "Generate Payout Permit PIN"
                onClicked: if (view.permit) view.permit.requestPermit(view.balanceUnavailable ? NaN : view.balanceCents)
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    visible: view.generating
                    running: visible
                    implicitWidth: 22
                    implicitHeight: 22
                }
            }
            AppLabel {
                objectName: "permitRefusalText"
                Layout.fillWidth: true
                visible: view.permitCode === "" && view.permitRefusal !== ""
                text: view.permitRefusal
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: AppColor.sublabel
            }
        }
    }

    WalletActivityList {
        Layout.fillWidth: true
        controller: view.controller
    }
}
