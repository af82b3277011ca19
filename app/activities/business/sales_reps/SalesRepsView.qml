// The "salesrep" tab of the business home (administrators): the business's
// sales reps with their code, state and unpaid commission, and the payout
// of that commission. "Pay" begins a flow (method, then code); while one
// runs every "Pay" is disabled and the rep's card shows its progress.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "salesRepsView"

    readonly property SalesRepsController controller: Services.put("SalesRepsController") as SalesRepsController
    readonly property var reps: controller ? controller.salesReps : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property string loadError: controller ? controller.loadError : ""

    function pay(repId) {
        if (page.controller && page.controller.beginPayout(repId))
            Dialogs.open(Qt.resolvedUrl("PayoutMethodDialog.qml"), { controller: page.controller })
    }

    Connections {
        target: page.controller
        function onCodeEntryRequested(title, message) {
            Dialogs.open(Qt.resolvedUrl("OtpVerificationDialog.qml"),
                         { controller: page.controller, title: title, message: message })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppLabel {
            objectName: "salesRepsTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 20
            Layout.bottomMargin: 12
            text: "Sales Representatives"
            font.pixelSize: 22
            font.weight: Font.Bold
            color: AppColor.label
            elide: Text.ElideRight
        }

        // A failed refresh over a list that stays.
        Rectangle {
            objectName: "salesRepsErrorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 8
            visible: page.loadError !== "" && page.reps.length > 0 && !page.loading
            implicitHeight: bannerText.implicitHeight + 16
            radius: 8
            color: Qt.rgba(AppColor.error.r, AppColor.error.g, AppColor.error.b, 0.12)
            AppLabel {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 8
                text: "Could not refresh the list: " + page.loadError
                color: AppColor.ink(AppColor.dangerText, AppColor.surface)
                wrapMode: Text.Wrap
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "salesRepsLoading"
                anchors.centerIn: parent
                visible: page.loading
                running: visible
            }

            ColumnLayout {
                objectName: "salesRepsLoadError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !page.loading && page.reps.length === 0 && page.loadError !== ""
                spacing: 12
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.loadError
                    color: AppColor.dangerText
                    font.pixelSize: 15
                }
                AppButton {
                    objectName: "salesRepsRetryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try again"
                    onClicked: page.controller.fetchAgain()
                }
            }

            AppLabel {
                objectName: "noSalesReps"
                anchors.centerIn: parent
                visible: !page.loading && page.reps.length === 0 && page.loadError === ""
                text: "No sales representatives found."
                color: AppColor.sublabel
                font.pixelSize: 15
            }

            ListView {
                id: list
                objectName: "salesRepsList"
                anchors.fill: parent
                visible: !page.loading && page.reps.length > 0
                clip: true
                spacing: 12
                bottomMargin: 24
                model: page.reps
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: SalesRepCard {
                    required property var modelData
                    x: Math.max(24, (list.width - width) / 2)
                    width: Math.min(list.width - 48, 860)
                    card: page.controller ? page.controller.card(modelData, page.controller.currency) : ({})
                    flowRunning: page.controller ? page.controller.isPayoutRunning : false
                    progress: page.controller && page.controller.payoutRepId === card.id
                              ? page.controller.payoutProgress : ""
                    onPayRequested: page.pay(card.id)
                }
            }
        }
    }
}
