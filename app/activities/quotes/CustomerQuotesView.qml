// "My Service Quotes": the customer's quote requests with their state, a
// tab of the marketplace home (its sidebar and drawer), where the home's
// bar gives the title; on its own it has a bar with back and refresh. A
// priced quote can be rejected or accepted into the cart (which then opens). The list reloads
// with the refresh action, F5 and a pull past its top. A failed load keeps
// the list and says so above it, or in the page's middle when there is none.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "customerQuotesView"

    readonly property CustomerQuotesController controller: Services.put("CustomerQuotesController") as CustomerQuotesController
    readonly property var quotes: controller ? controller.quotes : []
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property bool processing: controller ? controller.isProcessing : false
    readonly property string loadError: controller ? controller.loadError : ""
    // Shown as a tab of the marketplace home: no bar of its own.
    property bool inHome: false
    background: Rectangle { color: AppColor.pageBackground }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.visible && page.controller !== null
        onActivated: page.controller.refresh()
    }

    header: ToolBar {
        visible: !page.inHome
        Material.background: AppColor.appBarBackground
        Material.foreground: AppColor.appBarForeground
        RowLayout {
            anchors.fill: parent
            spacing: 4
            AppIconButton {
                objectName: "backButton"
                glyph: "arrow_back"
                label: "Back"
                glyphColor: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                objectName: "customerQuotesTitle"
                Layout.fillWidth: true
                text: "My Service Quotes"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            AppIconButton {
                objectName: "refreshCustomerQuotesButton"
                glyph: "refresh"
                label: "Refresh quotes"
                glyphColor: AppColor.appBarForeground
                enabled: !page.loading
                onClicked: page.controller.refresh()
            }
        }
    }

    BusyIndicator {
        objectName: "customerQuotesLoading"
        anchors.centerIn: parent
        visible: page.loading
        running: visible
    }

    // Nothing to show: no quotes yet, or the first load failed.
    ColumnLayout {
        objectName: page.loadError !== "" ? "customerQuotesError" : "customerQuotesEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        visible: !page.loading && page.quotes.length === 0
        spacing: 12
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: page.loadError !== "" ? "cloud_off" : "request_quote"
            font.pixelSize: 64
            color: AppColor.hint
        }
        AppLabel {
            objectName: "customerQuotesEmptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.loadError !== "" ? "Your quotes could not be loaded" : "No requested quotes found."
            font.pixelSize: 17
            font.bold: true
            color: AppColor.label
        }
        AppLabel {
            objectName: "customerQuotesEmptyText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.loadError !== "" ? page.loadError
                                        : "When you request a custom quote for a service, it will appear here."
            font.pixelSize: 13
            color: AppColor.sublabel
        }
        AppButton {
            objectName: "retryCustomerQuotesButton"
            Layout.alignment: Qt.AlignHCenter
            visible: page.loadError !== ""
            highlighted: true
            text: "Try Again"
            onClicked: page.controller.refresh()
        }
    }

    ListView {
        id: list
        objectName: "customerQuotesList"
        anchors.fill: parent
        visible: !page.loading && page.quotes.length > 0
        clip: true
        spacing: 12
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.DragOverBounds
        model: page.quotes
        ScrollBar.vertical: ScrollBar {}

        // Pulling the list down past its top and letting go reloads it.
        readonly property real pullDistance: Math.max(0, -(contentY + topMargin) + originY)
        property bool armed: false
        onDraggingChanged: {
            if (dragging)
                armed = false
            else if (armed && page.controller)
                page.controller.refresh()
        }
        onPullDistanceChanged: {
            if (dragging && pullDistance > 70)
                armed = true
        }

        header: Item {
            width: list.width
            height: banner.visible ? banner.height + 12 : 0
            AppLabel {
                visible: list.pullDistance > 10
                anchors.horizontalCenter: parent.horizontalCenter
                y: -list.pullDistance / 2 - height / 2
                text: list.armed ? "Release to refresh" : "Pull to refresh"
                font.pixelSize: 12
                color: AppColor.sublabel
            }
            // A failed refresh over a list that stays.
            Rectangle {
                id: banner
                objectName: "customerQuotesErrorBanner"
                visible: page.loadError !== ""
                width: Math.min(list.width - 24, 760)
                x: (list.width - width) / 2
                height: bannerText.implicitHeight + 16
                radius: 8
                color: Qt.rgba(AppColor.error.r, AppColor.error.g, AppColor.error.b, 0.12)
                AppLabel {
                    id: bannerText
                    anchors.fill: parent
                    anchors.margins: 8
                    text: "Could not refresh your quotes: " + page.loadError
                    color: AppColor.ink(AppColor.dangerText, AppColor.surface)
                    wrapMode: Text.Wrap
                }
            }
        }

        delegate: CustomerQuoteCard {
            required property var modelData
            width: Math.min(list.width - 24, 760)
            x: (list.width - width) / 2
            card: page.controller ? page.controller.card(modelData) : ({})
            busy: page.processing
            onRejectRequested: page.controller.startReject(card.id)
            onAcceptRequested: page.controller.acceptQuote(modelData)
        }
    }
}
