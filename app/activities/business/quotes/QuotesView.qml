// The "quotes" tab of the business home: the business's quote requests,
// each on a card with its status, the customer's requirement, and for a
// pending request "Reject" and "Submit Price". A failed load keeps the list
// and says so above it (or in the page's middle when there is no list).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "quotesView"

    readonly property QuotesController controller: Services.put("QuotesController") as QuotesController
    readonly property var quotes: controller ? controller.quotes : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property string loadError: controller ? controller.loadError : ""

    function openReplySheet(card) {
        Dialogs.open(Qt.resolvedUrl("QuoteReplySheet.qml"),
                     { controller: page.controller, quoteId: card.id, currency: card.currency })
    }
    function confirmReject(card) {
        Dialogs.open(Qt.resolvedUrl("QuoteRejectDialog.qml"), { controller: page.controller, quoteId: card.id })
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
                objectName: "quotesTitle"
                Layout.fillWidth: true
                text: "Quotes & Bookings"
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppColor.label
                elide: Text.ElideRight
            }
            AppIconButton {
                objectName: "refreshQuotesButton"
                glyph: "refresh"
                label: "Refresh quotes"
                enabled: !page.loading
                onClicked: page.controller.refresh()
            }
        }

        // A failed refresh over a list that stays.
        Rectangle {
            objectName: "quotesErrorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 8
            visible: page.loadError !== "" && page.quotes.length > 0 && !page.loading
            implicitHeight: bannerText.implicitHeight + 16
            radius: 8
            color: Qt.rgba(AppColor.error.r, AppColor.error.g, AppColor.error.b, 0.12)
            AppLabel {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 8
                text: "Could not refresh the quotes: " + page.loadError
                color: AppColor.ink(AppColor.dangerText, AppColor.surface)
                wrapMode: Text.Wrap
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "quotesLoading"
                anchors.centerIn: parent
                visible: page.loading
                running: visible
            }

            ColumnLayout {
                objectName: "quotesLoadError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !page.loading && page.quotes.length === 0 && page.loadError !== ""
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
                    objectName: "quotesRetryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try again"
                    onClicked: page.controller.refresh()
                }
            }

            AppLabel {
                objectName: "noQuotes"
                anchors.centerIn: parent
                visible: !page.loading && page.quotes.length === 0 && page.loadError === ""
                text: "No quote requests found."
                color: AppColor.sublabel
                font.pixelSize: 15
            }

            ListView {
                id: list
                objectName: "quotesList"
                anchors.fill: parent
                visible: !page.loading && page.quotes.length > 0
                clip: true
                spacing: 12
                topMargin: 4
                bottomMargin: 24
                model: page.quotes
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: QuoteCard {
                    required property var modelData
                    x: Math.max(24, (list.width - width) / 2)
                    width: Math.min(list.width - 48, 860)
                    card: page.controller ? page.controller.card(modelData) : ({})
                    busy: page.controller ? page.controller.busyQuoteIds.indexOf(card.id) >= 0 : false
                    onRejectRequested: page.confirmReject(card)
                    onPriceRequested: page.openReplySheet(card)
                }
            }
        }
    }
}
