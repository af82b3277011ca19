// The marketplace home's "Wallets" tab (signed-in customers): the wallets
// side by side as gradient cards, the selected one marked "Active", and the
// history of the selected wallet's currency below. Pulling the page down
// (or F5) reloads it while it stays on screen. Only reads.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "customerWalletView"

    // One controller while the home lives: switching tabs keeps the data.
    readonly property CustomerWalletController controller: Services.put("CustomerWalletController") as CustomerWalletController
    readonly property var wallets: controller ? controller.wallets : []
    readonly property var transactions: controller ? controller.transactions : []
    readonly property bool loading: controller ? controller.isLoading : true
    readonly property bool loadingTransactions: controller ? controller.isLoadingTransactions : false
    readonly property color creditColor: AppColor.successText
    readonly property color debitColor: AppTheme.dark ? "#CBD5E1" : "#334155"

    Component.onCompleted: if (controller) controller.pageShown()

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.visible && page.controller !== null
        onActivated: page.controller.refresh()
    }

    BusyIndicator {
        objectName: "walletLoading"
        anchors.centerIn: parent
        visible: page.loading
        running: visible
    }

    // A card is a button: a click, or Tab then Space, selects it.
    component WalletCard: AbstractButton {
        id: card
        required property var wallet
        readonly property var view: page.controller ? page.controller.cardView(wallet) : ({})
        readonly property bool selected: page.controller
                                         ? (page.controller.selectedWallet, page.controller.isSelected(wallet)) : false
        width: 280
        height: 170
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: (view.title || "") + (selected ? ", active" : "")
        onClicked: page.controller.select(card.wallet)
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        Rectangle {
            id: cardShape
            anchors.fill: parent
            radius: 18
            visible: false
        }
        DropShadow {
            anchors.fill: cardShape
            source: cardShape
            horizontalOffset: 0
            verticalOffset: card.selected ? 8 : 4
            radius: card.selected ? 16 : 8
            samples: 33
            color: card.selected ? (card.view.shadowColor || "#8C000000") : Qt.rgba(0, 0, 0, 0.12)
            Behavior on radius { NumberAnimation { duration: 250 } }
            Behavior on verticalOffset { NumberAnimation { duration: 250 } }
            Behavior on color { ColorAnimation { duration: 250 } }
        }
        LinearGradient {
            anchors.fill: parent
            source: cardShape
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0.0; color: AppColor.fillUnderWhite(card.view.gradientFrom || "#8E2DE2") }
                GradientStop { position: 1.0; color: AppColor.fillUnderWhite(card.view.gradientTo || "#4A00E0") }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 2
            border.color: card.selected ? "white" : "transparent"
            Behavior on border.color { ColorAnimation { duration: 250 } }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppLabel {
                    objectName: "walletTitle"
                    Layout.fillWidth: true
                    text: card.view.title || ""
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.bold: true
                    color: "white"
                }
                Rectangle {
                    objectName: "activePill"
                    visible: card.selected
                    implicitWidth: pillRow.implicitWidth + 16
                    implicitHeight: 24
                    radius: 12
                    color: Qt.rgba(0, 0, 0, 0.25)
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 4
                        AppGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "check_circle"
                            font.pixelSize: 14
                            color: "white"
                        }
                        AppLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Active"
                            font.pixelSize: 12
                            font.bold: true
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
                text: card.view.balanceText || ""
                elide: Text.ElideRight
                font.pixelSize: 28
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                color: "white"
            }
        }
    }

    component TransactionRow: Item {
        id: row
        required property var transaction
        readonly property var view: page.controller ? page.controller.transactionView(transaction) : ({})
        implicitHeight: rowLayout.implicitHeight + 24

        RowLayout {
            id: rowLayout
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                // An entry of no amount (the wallet's opening) is neutral.
                color: row.view.neutral ? Qt.rgba(0.5, 0.5, 0.5, 0.14)
                       : row.view.credit ? Qt.rgba(AppColor.successFill.r, AppColor.successFill.g, AppColor.successFill.b, 0.14)
                       : Qt.rgba(AppColor.dangerFill.r, AppColor.dangerFill.g, AppColor.dangerFill.b, 0.14)
                AppGlyph {
                    anchors.centerIn: parent
                    text: row.view.neutral ? "account_balance_wallet" : row.view.credit ? "arrow_downward" : "arrow_upward"
                    font.pixelSize: 22
                    color: row.view.neutral ? AppColor.sublabel : row.view.credit ? page.creditColor : AppColor.dangerText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "transactionTitle"
                    Layout.fillWidth: true
                    text: row.view.title || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.bold: true
                    color: AppColor.label
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: row.view.timeText || ""
                    visible: text.length > 0
                    font.pixelSize: 12
                    color: AppColor.sublabel
                }
                AppLabel {
                    objectName: "transactionReference"
                    Layout.fillWidth: true
                    text: row.view.referenceText || ""
                    visible: text.length > 0
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: AppColor.hint
                }
            }
            AppLabel {
                objectName: "transactionAmount"
                Layout.alignment: Qt.AlignVCenter
                text: row.view.amountText || ""
                font.pixelSize: 15
                font.bold: true
                color: row.view.neutral ? AppColor.sublabel : row.view.credit ? page.creditColor : page.debitColor
            }
        }
    }

    Flickable {
        id: flick
        objectName: "walletScroll"
        anchors.fill: parent
        visible: !page.loading
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, 960)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16

            // The wallets.
            ListView {
                id: walletRow
                objectName: "walletCards"
                visible: page.wallets.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                orientation: ListView.Horizontal
                spacing: 12
                clip: true
                // Room for the selected card's shadow.
                topMargin: 4
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                model: page.wallets
                ScrollBar.horizontal: ScrollBar { policy: walletRow.contentWidth > walletRow.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                delegate: WalletCard {
                    required property var modelData
                    required property int index
                    objectName: "walletCard_" + index
                    wallet: modelData
                }
            }
            Rectangle {
                objectName: "noWallets"
                visible: page.wallets.length === 0
                Layout.fillWidth: true
                implicitHeight: noWalletsColumn.implicitHeight + 40
                radius: 16
                color: AppColor.surface
                border.width: 1
                border.color: AppTheme.dark ? "#2E3348" : "#E0E0E0"
                ColumnLayout {
                    id: noWalletsColumn
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 8
                    AppGlyph {
                        Layout.alignment: Qt.AlignHCenter
                        text: "account_balance_wallet"
                        font.pixelSize: 48
                        color: AppColor.hint
                    }
                    AppLabel {
                        Layout.alignment: Qt.AlignHCenter
                        text: "No active wallet found"
                        font.pixelSize: 17
                        font.bold: true
                        color: AppColor.label
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "You do not have any active currency wallets yet. Wallets are automatically initialized when you fund your account or perform transactions."
                        font.pixelSize: 13
                        color: AppColor.sublabel
                    }
                }
            }

            // The history's header.
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                AppLabel {
                    Layout.fillWidth: true
                    text: "Transaction History"
                    font.pixelSize: 18
                    font.bold: true
                    color: AppColor.label
                }
                BusyIndicator {
                    objectName: "transactionsLoadingSmall"
                    visible: page.loadingTransactions
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                }
            }

            // The history.
            BusyIndicator {
                objectName: "transactionsLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: page.loadingTransactions && page.transactions.length === 0
                running: visible
            }
            Rectangle {
                objectName: "transactionList"
                visible: page.transactions.length > 0
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                radius: 16
                color: AppColor.surface
                Column {
                    id: rows
                    x: 16
                    width: parent.width - 32
                    Repeater {
                        model: page.transactions
                        delegate: Column {
                            required property var modelData
                            required property int index
                            width: rows.width
                            Rectangle {
                                visible: index > 0
                                width: parent.width
                                height: 1
                                color: AppTheme.dark ? "#2E3348" : "#EEEEEE"
                            }
                            TransactionRow {
                                objectName: "transaction_" + index
                                width: parent.width
                                transaction: modelData
                            }
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: "noTransactions"
                visible: !page.loadingTransactions && page.transactions.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 16
                spacing: 8
                AppGlyph {
                    Layout.alignment: Qt.AlignHCenter
                    text: "receipt"
                    font.pixelSize: 48
                    color: AppColor.hint
                }
                AppLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No transactions yet for this wallet."
                    font.pixelSize: 14
                    color: AppColor.sublabel
                }
            }
        }
    }

    PullToRefresh {
        objectName: "walletPull"
        flickable: flick
        anchors.top: flick.top
        anchors.left: flick.left
        anchors.right: flick.right
        onRefresh: page.controller.refresh()
    }
}
