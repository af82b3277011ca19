// "/voucher-wallets": the signed-in customer's voucher wallets, store credit
// earned at businesses, one card each with the voucher code and the balance
// in the wallet's own currency. One of four states: loading, the error with
// "Retry", the list (pull it down, or F5, to reload) or the empty notice.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "voucherWalletsView"

    readonly property VoucherWalletsController controller: Services.put("VoucherWalletsController") as VoucherWalletsController
    readonly property bool loading: controller ? controller.isLoading : true
    readonly property string errorMessage: controller ? controller.errorMessage : ""
    readonly property var wallets: controller ? controller.wallets : []
    readonly property color primary: AppColor.primaryInk

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.visible && page.controller !== null && !page.loading
        onActivated: page.controller.refresh()
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        z: 2
        AppIconButton {
            objectName: "backButton"
            label: "Back"
            glyph: "arrow_back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            onClicked: Navigator.back()
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            width: parent.width - 72
            elide: Text.ElideRight
            text: "My Voucher Wallets"
            font.pixelSize: 20
            font.bold: true
            color: AppColor.label
        }
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "vouchersLoading"
            anchors.centerIn: parent
            visible: page.loading
            running: visible
        }

        ColumnLayout {
            objectName: "vouchersError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !page.loading && page.errorMessage.length > 0
            spacing: 12
            AppGlyph {
                Layout.alignment: Qt.AlignHCenter
                text: "error_outline"
                font.pixelSize: 56
                color: AppColor.dangerText
            }
            AppLabel {
                objectName: "vouchersErrorText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.errorMessage
                font.pixelSize: 15
                color: AppColor.label
            }
            AppButton {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Retry"
                highlighted: true
                onClicked: page.controller.refresh()
            }
        }

        AppLabel {
            objectName: "vouchersEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !page.loading && page.errorMessage.length === 0 && page.wallets.length === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "You have no voucher wallets yet.\nMake purchases from businesses to earn vouchers!"
            font.pixelSize: 15
            lineHeight: 1.3
            color: AppColor.sublabel
        }

        ListView {
            id: list
            objectName: "voucherList"
            anchors.fill: parent
            visible: !page.loading && page.errorMessage.length === 0 && page.wallets.length > 0
            clip: true
            spacing: 12
            topMargin: 12
            bottomMargin: 12
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            model: page.wallets
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                readonly property var view: page.controller ? page.controller.cardView(modelData) : ({})
                objectName: "voucherCard_" + index
                width: Math.min(list.width - 32, 760)
                x: (list.width - width) / 2
                implicitHeight: cardColumn.implicitHeight + 36
                radius: 16
                color: AppColor.surface
                border.width: 1
                border.color: AppTheme.dark ? "#2E3348" : "#E6E8EF"

                ColumnLayout {
                    id: cardColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 18
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AppLabel {
                            objectName: "voucherBusiness"
                            Layout.fillWidth: true
                            text: card.view.title || ""
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.bold: true
                            color: AppColor.label
                        }
                        Rectangle {
                            visible: (card.view.codeText || "").length > 0
                            Layout.maximumWidth: card.width * 0.55
                            implicitWidth: codeLabel.implicitWidth + 20
                            implicitHeight: 26
                            radius: 13
                            color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.14)
                            AppLabel {
                                id: codeLabel
                                objectName: "voucherCode"
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 20)
                                elide: Text.ElideRight
                                text: card.view.codeText || ""
                                font.pixelSize: 12
                                font.bold: true
                                color: AppColor.primaryInk
                            }
                        }
                    }
                    AppLabel {
                        Layout.topMargin: 6
                        text: "Available Balance"
                        font.pixelSize: 13
                        color: AppColor.sublabel
                    }
                    AppLabel {
                        objectName: "voucherBalance"
                        Layout.fillWidth: true
                        text: card.view.balanceText || ""
                        elide: Text.ElideRight
                        font.pixelSize: 26
                        font.bold: true
                        color: AppColor.label
                    }
                    RowLayout {
                        visible: (card.view.updatedText || "").length > 0
                        spacing: 6
                        AppGlyph {
                            text: "info_outline"
                            font.pixelSize: 15
                            color: AppColor.hint
                        }
                        AppLabel {
                            objectName: "voucherUpdated"
                            text: card.view.updatedText || ""
                            font.pixelSize: 12
                            color: AppColor.hint
                        }
                    }
                }
            }
        }

        PullToRefresh {
            objectName: "voucherPull"
            flickable: list
            anchors.top: list.top
            anchors.left: list.left
            anchors.right: list.right
            onRefresh: page.controller.refresh()
        }
    }
}
