// The Listings tab of the inventory page: the search row, the grid of
// listing cards (one column when narrow) and "Add Listing". The cards come
// from the controller's filtered model, so a search or a change written by
// any page (or the pull) shows at once.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: tab
    objectName: "inventoryListingsTab"

    property var inventory
    property var home
    property bool wide: false
    property bool showWholesale: false
    signal wholesaleRequested()

    // A rebuilt page shows the search the controller kept.
    onInventoryChanged: if (inventory && search.text !== inventory.searchQuery) search.text = inventory.searchQuery
    Connections {
        target: tab.inventory
        function onSearchQueryChanged() {
            if (search.text !== tab.inventory.searchQuery)
                search.text = tab.inventory.searchQuery
        }
    }

    readonly property color green: AppColor.primaryInk
    readonly property color blue: "#2F65F6"
    readonly property int columns: Math.max(1, Math.floor((grid.width - 8) / 400))

    function money(amount) {
        return BusinessCurrency.known ? BusinessCurrency.format(amount) : "—"
    }

    function confirmDelete(listingId, name) {
        Dialogs.open("qrc:/activities/business/catalogue/InventoryConfirmDialog.qml", {
            objectName: "deleteListingDialog",
            title: "Delete Listing",
            message: "Are you sure you want to delete \"" + name + "\"?",
            confirmAction: function() { tab.inventory.startDeleteListing(listingId) }
        })
    }

    // One menu for every card, opened under the card's menu button. It is
    // made at its first use, so that the tab opens without it.
    property var cardMenu: null
    function openCardMenu(anchor, listingId, name) {
        if (!cardMenu)
            cardMenu = cardMenuComponent.createObject(tab)
        cardMenu.listingId = listingId
        cardMenu.listingName = name
        // Opened from the keyboard, Escape gives the focus back to the
        // card's button.
        cardMenu.returnTo = anchor.activeFocus ? anchor : null
        cardMenu.popup(anchor, 0, anchor.height)
    }

    Component {
        id: cardMenuComponent
        AppMenu {
            id: menu
            objectName: "listingCardMenu"
            property string listingId
            property string listingName
            property Item returnTo: null
            // An entry was chosen: the focus goes where that leads.
            property bool acted: false
            onAboutToShow: acted = false
            onClosed: {
                if (returnTo && !acted)
                    returnTo.forceActiveFocus(Qt.TabFocusReason)
                returnTo = null
            }
            AppMenuItem {
                objectName: "listingEdit"
                text: "Edit"
                onTriggered: {
                    menu.acted = true
                    tab.inventory.openListingForm(menu.listingId)
                }
            }
            AppMenuItem {
                objectName: "listingDelete"
                text: "Delete"
                Material.foreground: AppColor.dangerText
                onTriggered: {
                    menu.acted = true
                    tab.confirmDelete(menu.listingId, menu.listingName)
                }
            }
        }
    }

    function showRejection(reason) {
        Dialogs.open("qrc:/activities/business/catalogue/ListingRejectedDialog.qml", { reason: reason })
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 46
                radius: 10
                color: AppColor.inputBackground
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? tab.green
                                                 : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    spacing: 8
                    // A tinted picture, not an effect: no layer to render.
                    IconImage {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        sourceSize: Qt.size(20, 20)
                        source: "qrc:/components/icons/search.svg"
                        color: AppColor.sublabel
                    }
                    TextField {
                        id: search
                        objectName: "inventorySearch"
                        Accessible.name: "Search listings"
                        Layout.fillWidth: true
                        background: null
                        color: AppColor.label
                        placeholderText: "Search listings by name, brand, or model..."
                        placeholderTextColor: AppColor.hint
                        selectByMouse: true
                        onTextChanged: if (tab.inventory) tab.inventory.searchQuery = text
                    }
                }
            }
            AppButton {
                objectName: "wholesaleChip"
                visible: tab.showWholesale
                flat: true
                text: "Wholesale"
                icon.source: "qrc:/activities/business/icons/lock.svg"
                font.capitalization: Font.MixedCase
                Material.foreground: tab.green
                onClicked: tab.wholesaleRequested()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Shown only when the listings take a while: the first cards
            // usually come at once, and a spinner that turns meanwhile
            // costs frames on the way to them.
            Timer {
                id: spinnerDelay
                interval: 400
                running: true
            }
            BusyIndicator {
                objectName: "listingsSpinner"
                anchors.centerIn: parent
                visible: !spinnerDelay.running && tab.inventory && !tab.inventory.listingsLoaded && grid.count === 0
                running: visible
            }

            // The local table could not be read.
            ColumnLayout {
                objectName: "listingsError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 360)
                visible: tab.inventory && tab.inventory.listingsError !== ""
                spacing: 12
                IconImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    sourceSize: Qt.size(40, 40)
                    source: "qrc:/activities/business/icons/error_circle.svg"
                    color: AppColor.dangerText
                }
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: tab.inventory ? tab.inventory.listingsError : ""
                    color: AppColor.label
                }
                AppButton {
                    objectName: "listingsRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try Again"
                    onClicked: tab.inventory.retryListings()
                }
            }

            AppLabel {
                objectName: "noListings"
                anchors.centerIn: parent
                visible: tab.inventory && tab.inventory.listingsLoaded && tab.inventory.listingsError === ""
                         && grid.count === 0
                text: "No listings found."
                color: AppColor.sublabel
                font.pixelSize: 15
            }

            GridView {
                id: grid
                objectName: "listingsGrid"
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: tab.inventory ? tab.inventory.filteredModel : null
                cellWidth: Math.floor(width / tab.columns)
                cellHeight: 168
                // Room under the last row for the floating button.
                footer: Item { width: 1; height: 72 }
                cacheBuffer: 400
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                delegate: InventoryListingCard {
                    width: grid.cellWidth
                    height: grid.cellHeight
                    priceText: tab.money(sellingPrice)
                    onMenuRequested: (anchor) => tab.openCardMenu(anchor, listingId, name)
                    onRejectionRequested: tab.showRejection(rejectionReason)
                }
            }
        }
    }

    AppRoundButton {
        objectName: "addListing"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        radius: 16
        padding: 16
        text: "Add Listing"
        icon.source: "qrc:/components/icons/add.svg"
        icon.color: "white"
        font.capitalization: Font.MixedCase
        font.weight: Font.DemiBold
        Material.background: AppColor.primaryFill
        Material.foreground: AppColor.onPrimary
        onClicked: tab.inventory.openListingForm("")
    }
}
