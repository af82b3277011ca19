// "Launch New Campaign": one of the business's published listings, the
// daily budget and the highest bid per click, and whether the ad is shown
// in the home page's carousel. The sheet closes once the campaign was
// created; on a refusal it stays with what was typed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "adLaunchSheet"
    property var controller: null
    readonly property bool busy: controller ? controller.isProcessing : false
    readonly property string currency: controller ? controller.currency : ""
    readonly property var listings: controller ? controller.publishedListings : []
    // The chosen listing: the first one until another is chosen.
    property string listingId: listings.length > 0 ? (listings[0].id || "") : ""

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20

    function submit() {
        if (!sheet.controller || sheet.busy)
            return
        sheet.controller.submitLaunch(sheet.listingId, budgetField.text, bidField.text, featured.checked)
    }
    function label(text) {
        return sheet.currency !== "" ? text + " (" + sheet.currency + ")" : text
    }

    Connections {
        target: sheet.controller
        function onCampaignLaunched() { sheet.close() }
        // The answer was lost: the page said so and shows what was read
        // again; the same request is not offered again.
        function onUnconfirmed() { sheet.close() }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            AppLabel {
                Layout.fillWidth: true
                text: "Launch New Campaign"
                font.pixelSize: 18
                font.bold: true
                color: AppColor.label
            }
            AppIconButton {
                objectName: "closeLaunchSheetButton"
                glyph: "close"
                label: "Close"
                onClicked: sheet.close()
            }
        }
        AppLabel {
            visible: sheet.listings.length > 0
            text: "Select Listing"
            color: AppColor.sublabel
            font.pixelSize: 13
        }
        AppComboBox {
            id: listingBox
            objectName: "campaignListingBox"
            Layout.fillWidth: true
            visible: sheet.listings.length > 0
            model: sheet.listings
            textRole: "name"
            valueRole: "id"
            Accessible.name: "Select Listing"
            displayText: currentIndex >= 0 && sheet.listings[currentIndex]
                         ? (sheet.listings[currentIndex].name || "Unknown Listing") : ""
            Component.onCompleted: currentIndex = indexOfValue(sheet.listingId)
            onActivated: sheet.listingId = currentValue
        }
        AppLabel {
            objectName: "noPublishedListings"
            Layout.fillWidth: true
            visible: sheet.listings.length === 0
            text: "No published listings available. Publish a product first."
            color: AppColor.dangerText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                AppLabel { Layout.fillWidth: true; text: sheet.label("Daily Budget"); color: AppColor.sublabel; font.pixelSize: 13; elide: Text.ElideRight }
                TextField {
                    id: budgetField
                    objectName: "dailyBudgetField"
                    Layout.fillWidth: true
                    text: "10.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    selectByMouse: true
                    Accessible.name: "Daily Budget"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                AppLabel { Layout.fillWidth: true; text: sheet.label("Max CPC Bid"); color: AppColor.sublabel; font.pixelSize: 13; elide: Text.ElideRight }
                TextField {
                    id: bidField
                    objectName: "bidField"
                    Layout.fillWidth: true
                    text: "0.10"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    selectByMouse: true
                    Accessible.name: "Max CPC Bid"
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel { Layout.fillWidth: true; text: "Feature on Home Page Carousel"; color: AppColor.label; font.pixelSize: 15; wrapMode: Text.Wrap }
                AppLabel {
                    Layout.fillWidth: true
                    text: "Showcase your ad prominently on the marketplace front page."
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            Switch {
                id: featured
                objectName: "featuredSwitch"
                Accessible.name: "Feature on Home Page Carousel"
            }
        }
        AppButton {
            objectName: "launchCampaignButton"
            Layout.fillWidth: true
            highlighted: true
            enabled: !sheet.busy && sheet.listings.length > 0
            text: sheet.busy ? "" : "Launch Campaign"
            BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: sheet.busy; running: visible; Material.accent: "white" }
            onClicked: sheet.submit()
        }
    }
}
