// The wallet's activity of the billing page (also shown by the sales rep's
// revenue view): one entry per transaction of the controller, in the order
// received, credits green with a downward arrow and debits red with an
// upward one; an entry of no amount (the wallet's opening) is neutral. It does not scroll by itself: the page scrolls it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: list
    objectName: "walletActivityList"

    property var controller: null
    readonly property var transactions: controller ? controller.transactions : []

    spacing: 12

    AppLabel {
        Layout.fillWidth: true
        text: "Wallet Activity History"
        font.pixelSize: 18
        font.weight: Font.Black
        color: AppColor.label
    }

    AppLabel {
        objectName: "noWalletTransactions"
        visible: list.transactions.length === 0
        text: "No recent wallet transactions."
        color: AppColor.hint
        font.pixelSize: 14
    }

    Rectangle {
        Layout.fillWidth: true
        visible: list.transactions.length > 0
        implicitHeight: rows.implicitHeight + 8
        radius: 12
        color: AppColor.surface

        ColumnLayout {
            id: rows
            x: 16
            y: 4
            width: parent.width - 32
            spacing: 0

            Repeater {
                model: list.transactions
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    // Read again when the selected currency changes.
                    readonly property var row: list.controller
                                               ? (list.controller.selectedCurrency, list.controller.transactionRow(modelData))
                                               : ({})
                    // A movement of nothing (the "Wallet opened" entry)
                    // is drawn neutral, with no arrow and no sign.
                    readonly property color tone: row.neutral ? AppColor.sublabel : row.credit ? AppColor.successText : AppColor.dangerText
                    objectName: "walletTransaction_" + index
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        Layout.fillWidth: true
                        visible: entry.index > 0
                        implicitHeight: 1
                        color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.25)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        spacing: 12

                        Rectangle {
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 18
                            color: Qt.rgba(entry.tone.r, entry.tone.g, entry.tone.b, 0.14)
                            AppGlyph {
                                anchors.centerIn: parent
                                font.pixelSize: 20
                                text: entry.row.neutral ? "account_balance_wallet"
                                      : entry.row.credit ? "arrow_downward" : "arrow_upward"
                                color: AppColor.ink(entry.tone, AppColor.surface)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel {
                                objectName: "walletTransactionTitle"
                                Layout.fillWidth: true
                                text: entry.row.title || ""
                                font.pixelSize: 14
                                font.weight: Font.Bold
                                color: AppColor.label
                                elide: Text.ElideRight
                            }
                            AppLabel {
                                objectName: "walletTransactionTime"
                                Layout.fillWidth: true
                                text: entry.row.subtitle || ""
                                font.pixelSize: 12
                                color: AppColor.sublabel
                                elide: Text.ElideRight
                            }
                        }
                        AppLabel {
                            objectName: "walletTransactionAmount"
                            text: entry.row.amountText || ""
                            font.pixelSize: 14
                            font.weight: Font.Black
                            color: entry.tone
                        }
                    }
                }
            }
        }
    }
}
