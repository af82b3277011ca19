// "/marketplace-home": the marketplace's main screen. The top bar (menu,
// logo or tab title, search and location chip from 600 px, "Create store",
// cart, account), and below it the marketplace tab (carousel, categories,
// the feed, or the search results while a search is active) or one of the
// account's tabs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "marketplaceHomeActivity"

    readonly property MarketplaceHomeController controller: Services.put("MarketplaceHomeController") as MarketplaceHomeController
    readonly property UserLocationService location: Services.put("UserLocationService") as UserLocationService
    // The route's entry: the account tabs' pages, built later, register
    // their controllers with this route.
    readonly property int routeEntryId: Navigator.currentEntryId()
    // Memberships and the business switch (the home controller's, shared
    // with the business workspace).
    readonly property var business: controller ? controller.businessController : null
    readonly property var memberships: business ? business.memberships : []
    readonly property bool mobile: width < 600
    readonly property bool signedIn: MarketplaceShell.signedIn
    readonly property bool searching: controller && controller.searchQuery.trim() !== ""
    readonly property string avatarSource: controller ? MarketplaceShell.avatarUrl(controller.userName, controller.userAvatarUrl) : ""
    readonly property color accent: AppColor.primaryInk
    readonly property var tabTitles: ["", "Inbox", "My orders", "Wallets", "My Service Quotes"]

    Component.onCompleted: MarketplaceShell.link(controller, location)

    // A card's cart button: the line goes to the one cart (registered now
    // when no page has done so yet).
    function addToCart(listing) {
        const cart = Services.put("CartService")
        if (cart)
            cart.addToCart(listing)
    }
    function rerun() {
        if (controller)
            controller.rerunListings()
    }
    function openFilterSheet() {
        const sheet = MarketplaceShell.showDialog("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")
        if (sheet)
            sheet.applied.connect(page.rerun)
    }
    function openAccountMenu() {
        accountMenu.business = false
        accountMenu.open()
    }
    // Asks first while changes of the session wait to be sent.
    readonly property QtObject signOut: SignOutGuard {}

    function chooseAccount(value) {
        if (value === "switch_business") {
            // Read again as the sub-menu opens: a start without the backend
            // must not leave the member without a way into the business.
            if (page.business)
                page.business.refreshMemberships()
            menuDelay.then = function() { accountMenu.business = true; accountMenu.open() }
            menuDelay.restart()
        } else if (value === "appearance") {
            MarketplaceShell.setAppearance(AppTheme.dark ? "light" : "dark")
        } else if (value === "location") {
            openFilterSheet()
        } else if (value === "messages") {
            Navigator.open("/chat-list")
        } else if (value === "settings") {
            Navigator.open("/settings")
        } else if (value === "logout") {
            signOut.ask(() => { if (page.controller) page.controller.startLogout() })
        } else if (value === "back") {
            menuDelay.then = function() { page.openAccountMenu() }
            menuDelay.restart()
        } else if (value === "marketplace") {
            Navigator.replaceAll("/marketplace-home")
        } else if (value === "create_business") {
            MarketplaceShell.openCreateBusiness()
        } else if (value === "retry_memberships") {
            if (page.business)
                page.business.refreshMemberships()
            menuDelay.then = function() { accountMenu.business = true; accountMenu.open() }
            menuDelay.restart()
        } else if (value.indexOf("business_") === 0) {
            if (page.business)
                page.business.startSwitchBusiness(value.substring("business_".length))
        }
    }

    Timer {
        id: menuDelay
        property var then: null
        interval: 100
        onTriggered: if (then && page.visible) then()
    }

    AccountMenu {
        id: accountMenu
        parent: Overlay.overlay
        x: Math.max(8, Math.min((parent ? parent.width : page.width) - width - 8,
                                 avatarAnchor.mapToItem(null, avatarAnchor.width - width, 0).x))
        y: avatarAnchor.mapToItem(null, 0, 0).y + 45
        userName: page.controller ? page.controller.userName : ""
        userEmail: page.controller ? page.controller.userEmail : ""
        avatarSource: page.avatarSource
        locationText: page.location ? MarketplaceShell.locationText(page.location.city, page.location.state,
                                                                    page.location.country, page.location.locationLabel) : ""
        memberships: page.memberships
        membershipsLoaded: page.business ? page.business.membershipsLoaded : false
        membershipsFailed: page.business ? page.business.membershipsFailed : false
        onChosen: value => page.chooseAccount(value)
    }
    Item { id: avatarAnchor; visible: false; width: 1; height: 1 }

    // The location chip: compact in the top bar, full width in the mobile panel.
    component LocationChip: AbstractButton {
        id: chip
        property bool compact: false
        readonly property var loc: page.location
        readonly property string label: {
            if (!loc)
                return ""
            let text = loc.city !== undefined && loc.city !== null ? loc.city
                     : (loc.state !== undefined && loc.state !== null ? loc.state : loc.locationLabel)
            if (loc.radiusKm !== undefined && loc.radiusKm !== null)
                text += " \u2022 " + Math.trunc(loc.radiusKm) + "km"
            return text
        }
        readonly property bool filtered: loc ? loc.hasActiveFilter : false
        objectName: compact ? "locationChipCompact" : "locationChip"
        Accessible.name: label.length > 0 ? "Location: " + label : "Location"
        implicitHeight: 40
        implicitWidth: compact ? Math.min(250, chipRow.implicitWidth + 20) : 200
        // Beside the search field the field gives way, not the chip: the
        // label ("Detecting location...") reads whole.
        Layout.minimumWidth: compact ? implicitWidth : 0
        onClicked: page.openFilterSheet()
        background: Rectangle {
            radius: 10
            color: "transparent"
            border.color: chip.filtered ? Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.6) : Qt.rgba(0.5, 0.5, 0.5, 0.25)
        }
        contentItem: RowLayout {
            id: chipRow
            spacing: 0
            AppGlyph { Layout.leftMargin: 8; text: "location_on"; font.pixelSize: 18; color: page.accent }
            Item { Layout.preferredWidth: 6 }
            AppLabel {
                objectName: "locationChipLabel"
                Layout.fillWidth: true
                Layout.maximumWidth: chip.compact ? 170 : 100000
                text: chip.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "filteredBadge"
                visible: chip.filtered
                Layout.leftMargin: 4
                width: badge.implicitWidth + 8; height: badge.implicitHeight + 4; radius: 4
                color: page.accent
                AppLabel { id: badge; anchors.centerIn: parent; text: "Filtered"; color: AppColor.onPrimary; font.pixelSize: 9; font.bold: true }
            }
            Item { visible: !chip.filtered; Layout.preferredWidth: 4 }
            AppGlyph { Layout.rightMargin: 6; text: "keyboard_arrow_down"; font.pixelSize: 18; color: AppColor.sublabel }
        }
    }

    component SearchField: TextField {
        placeholderText: "What are you looking for?"
        Accessible.name: "Search marketplace"
        leftPadding: 12
        onTextChanged: if (page.controller) page.controller.searchTextChanged(text)
        background: Rectangle {
            radius: 10
            color: AppColor.inputBackground
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
    }

    MarketplaceScaffold {
        id: scaffold
        anchors.fill: parent
        windowWidth: page.width
        home: page.controller
        currentIndex: page.controller ? page.controller.currentTabIndex : 0
        onTabTapped: function(index) { page.controller.onTabTapped(index) }

        appBar: Rectangle {
            objectName: "marketplaceTopBar"
            height: page.mobile ? 50 : 70
            color: AppColor.background
            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: 8
                spacing: page.mobile ? 0 : 8
                AppIconButton {
                    objectName: "menuButton"
                    label: "Open menu"
                    glyph: "menu"
                    glyphSize: 24
                    onClicked: scaffold.toggleMenu()
                }
                // The logo on the marketplace tab, else the tab's title.
                Row {
                    visible: scaffold.currentIndex === 0
                    AppLabel { text: "Vend"; font.pixelSize: 22; font.weight: Font.Black; color: AppColor.label }
                    AppLabel { text: "rova"; font.pixelSize: 22; font.weight: Font.Black; color: AppColor.primaryInk }
                }
                AppLabel {
                    objectName: "tabTitle"
                    visible: scaffold.currentIndex !== 0
                    text: page.tabTitles[scaffold.currentIndex] || ""
                    font.pixelSize: 20
                    font.bold: true
                }
                // The desktop search region, on every tab.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    RowLayout {
                        visible: !page.mobile
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 16, 600)
                        spacing: 10
                        SearchField { objectName: "desktopSearchField"; Layout.fillWidth: true; Layout.preferredHeight: 42 }
                        LocationChip { compact: true }
                    }
                }
                Loader {
                    sourceComponent: page.mobile ? createIcon : createText
                    Component {
                        id: createIcon
                        AppIconButton {
                            objectName: "createStoreButton"
                            label: "Create store"
                            glyph: "add_business"; glyphSize: 24
                            Material.foreground: page.accent
                            onClicked: page.signedIn ? MarketplaceShell.openCreateBusiness() : Navigator.open("/login")
                        }
                    }
                    Component {
                        id: createText
                        AppButton {
                            objectName: "createStoreButton"
                            flat: true
                            text: "Create store"
                            font.capitalization: Font.MixedCase
                            icon.source: ""
                            Material.foreground: page.accent
                            onClicked: page.signedIn ? MarketplaceShell.openCreateBusiness() : Navigator.open("/login")
                        }
                    }
                }
                // The number of lines in the cart, on an accent badge.
                CartButton { badgeColor: AppColor.appBarBackground }
                Item {
                    id: accountSlot
                    Layout.preferredWidth: page.signedIn ? 44 : signInButton.implicitWidth
                    Layout.preferredHeight: 44
                    AbstractButton {
                        id: avatarButton
                        objectName: "avatarButton"
                        Accessible.name: "Account menu"
                        visible: page.signedIn
                        anchors.fill: parent
                        onClicked: {
                            const p = avatarButton.mapToItem(avatarAnchor.parent, 0, 0)
                            avatarAnchor.x = p.x
                            avatarAnchor.y = p.y
                            avatarAnchor.width = avatarButton.width
                            page.openAccountMenu()
                        }
                        contentItem: AvatarImage { size: 40; source: page.avatarSource; name: page.controller ? page.controller.userName : "" }
                        background: Item {}
                    }
                    AppButton {
                        id: signInButton
                        objectName: "signInButton"
                        visible: !page.signedIn
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Sign In"
                        flat: true
                        font.bold: true
                        font.capitalization: Font.MixedCase
                        Material.foreground: page.accent
                        background: Rectangle { radius: 8; color: "transparent"; border.color: page.accent; implicitHeight: 36 }
                        onClicked: Navigator.open("/login")
                    }
                }
            }
        }

        body: Item {
            // Tabs 1 to 4 are the account's pages (Quotes, 4, from the
            // sidebar and the drawer only); the scaffold offers only the tabs
            // whose pages exist.
            // Their controllers belong to this route and to the session
            // the page was built in.
            ScopedPageLoader {
                objectName: "accountTabPage"
                anchors.fill: parent
                routeEntryId: page.routeEntryId
                readonly property var wantedTab: scaffold.currentIndex === 0 ? null
                    : scaffold.entries.find(function(t) { return t.index === scaffold.currentIndex }) || null
                readonly property url wanted: wantedTab && wantedTab.page ? Pages.page(wantedTab.page) : ""
                onWantedChanged: show(wanted, wantedTab ? wantedTab.properties : undefined)
                Component.onCompleted: show(wanted, wantedTab ? wantedTab.properties : undefined)
            }
            ColumnLayout {
                visible: scaffold.currentIndex === 0
                anchors.fill: parent
                spacing: 0

                // The mobile search panel.
                ColumnLayout {
                    visible: page.mobile
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 8
                    SearchField { objectName: "mobileSearchField"; Layout.fillWidth: true }
                    LocationChip { Layout.fillWidth: true }
                }

                Flickable {
                    id: flick
                    objectName: "homeScroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentHeight: content.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    onContentYChanged: if (page.controller) page.controller.onScroll(contentY, Math.max(0, contentHeight - height))

                    ColumnLayout {
                        id: content
                        width: flick.width
                        spacing: 12

                        // Search results in place of the home content.
                        HomeSearchResults {
                            id: searchResults
                            visible: page.searching
                            Layout.fillWidth: true
                            Layout.topMargin: 12
                            Layout.preferredHeight: visible ? implicitHeight : 0
                            controller: page.controller
                            windowWidth: page.width
                            viewportTop: flick.contentY - y
                            viewportHeight: flick.height
                            onAddToCart: listing => page.addToCart(listing)
                        }

                        ColumnLayout {
                            visible: !page.searching
                            Layout.fillWidth: true
                            spacing: 12

                            // The band keeps its own 16-pixel margins.
                            FeaturedAdsCarousel {
                                Layout.fillWidth: true
                                ads: page.controller ? page.controller.featuredAds : []
                                loading: page.controller ? page.controller.isLoadingFeaturedAds : false
                                hasMembership: page.memberships.length > 0
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                Layout.rightMargin: 16
                                AppLabel { Layout.fillWidth: true; text: "Categories"; font.pixelSize: 16; font.bold: true }
                                AbstractButton {
                                    objectName: "seeAllCategories"
                                    Accessible.name: "See all categories"
                                    readonly property int count: page.controller ? page.controller.globalCategories.length : 0
                                    visible: count > 8
                                    implicitWidth: seeAll.implicitWidth
                                    implicitHeight: seeAll.implicitHeight + 8
                                    contentItem: AppLabel { id: seeAll; text: "See All (" + parent.count + ")"; color: AppColor.primaryInk; font.pixelSize: 12; font.bold: true }
                                    onClicked: Navigator.open("/marketplace-all-categories")
                                }
                            }

                            Item {
                                id: categoryStrip
                                objectName: "categoryStrip"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 144
                                readonly property var shown: page.controller ? page.controller.globalCategories.slice(0, 8) : []
                                readonly property string problem: page.controller ? page.controller.categoriesProblem : ""
                                AppLabel {
                                    anchors.centerIn: parent
                                    visible: parent.shown.length === 0 && parent.problem.length === 0
                                    text: "No categories available"
                                    color: "grey"
                                }
                                // A failed load says why, with another try.
                                ColumnLayout {
                                    objectName: "categoriesProblem"
                                    // Above the (empty) list, which would take the press.
                                    z: 2
                                    anchors.centerIn: parent
                                    width: Math.min(parent.width - 32, 420)
                                    visible: parent.shown.length === 0 && parent.problem.length > 0
                                    spacing: 8
                                    AppLabel {
                                        objectName: "categoriesProblemText"
                                        Layout.fillWidth: true
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.WordWrap
                                        text: categoryStrip.problem
                                        color: AppColor.sublabel
                                    }
                                    AppButton {
                                        objectName: "categoriesRetryButton"
                                        Layout.alignment: Qt.AlignHCenter
                                        text: "Retry"
                                        Accessible.name: "Retry loading categories"
                                        onClicked: page.controller.retryCategories()
                                    }
                                }
                                // The wheel over the strip scrolls the page up and down
                                // (a sideways wheel or touchpad moves the strip); clicks
                                // go through to the categories.
                                MouseArea {
                                    objectName: "categoryStripWheel"
                                    anchors.fill: parent
                                    z: 1
                                    acceptedButtons: Qt.NoButton
                                    onWheel: wheel => {
                                        const dy = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
                                        const dx = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.angleDelta.x
                                        if (dy !== 0) {
                                            const bottom = Math.max(0, flick.contentHeight - flick.height)
                                            flick.contentY = Math.max(0, Math.min(bottom, flick.contentY - dy))
                                        }
                                        if (dx !== 0) {
                                            const right = Math.max(-categoryList.leftMargin,
                                                                   categoryList.contentWidth + categoryList.rightMargin - categoryList.width)
                                            categoryList.contentX = Math.max(-categoryList.leftMargin,
                                                                             Math.min(right, categoryList.contentX - dx))
                                        }
                                    }
                                }
                                ListView {
                                    id: categoryList
                                    anchors.fill: parent
                                    orientation: ListView.Horizontal
                                    spacing: 12
                                    leftMargin: 16
                                    rightMargin: 16
                                    clip: true
                                    model: parent.shown
                                    delegate: ItemDelegate {
                                        required property var modelData
                                        required property int index
                                        readonly property string name: modelData.name !== undefined && modelData.name !== null ? String(modelData.name) : "Category"
                                        objectName: "categoryItem_" + index
                                        Accessible.name: name
                                        focusPolicy: Qt.StrongFocus
                                        width: 160
                                        height: 144
                                        onClicked: Navigator.open("/marketplace-category", { "id": modelData.id, "name": name })
                                        contentItem: Column {
                                            spacing: 6
                                            topPadding: 12
                                            Rectangle {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                width: 52; height: 52; radius: 26
                                                color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.14)
                                                AppGlyph {
                                                    anchors.centerIn: parent
                                                    text: IconMapper.icon(modelData.material_icon_name)
                                                    font.pixelSize: 22
                                                    color: page.accent
                                                }
                                            }
                                            AppLabel {
                                                width: parent.width
                                                horizontalAlignment: Text.AlignHCenter
                                                text: name
                                                font.bold: true
                                                maximumLineCount: 3
                                                wrapMode: Text.Wrap
                                                elide: Text.ElideRight
                                            }
                                        }
                                    }
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                Layout.rightMargin: 16
                                AppLabel { Layout.fillWidth: true; text: "Listings"; font.pixelSize: 16; font.bold: true }
                                ViewModeToggleWidget {
                                    currentMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                                    onModeChanged: mode => page.controller.setViewMode(mode)
                                }
                                Item { Layout.preferredWidth: 8 }
                                AppButton {
                                    objectName: "refreshButton"
                                    flat: true
                                    text: "Refresh"
                                    font.capitalization: Font.MixedCase
                                    Material.foreground: page.accent
                                    onClicked: page.controller.refresh()
                                }
                            }

                            Item {
                                visible: page.controller && page.controller.isLoading
                                Layout.fillWidth: true
                                Layout.preferredHeight: visible ? 100 : 0
                                BusyIndicator { anchors.centerIn: parent; running: parent.visible }
                            }
                            Item {
                                id: emptyFeed
                                objectName: "emptyFeed"
                                readonly property string problem: page.controller ? page.controller.feedProblem : ""
                                visible: page.controller && !page.controller.isLoading && page.controller.publicListingsModel.count === 0
                                         && problem.length === 0
                                Layout.fillWidth: true
                                Layout.preferredHeight: visible ? 150 : 0
                                AppLabel {
                                    objectName: "emptyFeedText"
                                    anchors.centerIn: parent
                                    text: "No public listings found."
                                    color: "grey"
                                }
                            }
                            // A failed load says why, with another try (above
                            // the sponsored listings that may have come).
                            ColumnLayout {
                                objectName: "feedProblem"
                                visible: page.controller && !page.controller.isLoading && emptyFeed.problem.length > 0
                                Layout.alignment: Qt.AlignHCenter
                                Layout.maximumWidth: 420
                                Layout.topMargin: 24
                                Layout.bottomMargin: 24
                                spacing: 8
                                AppLabel {
                                    objectName: "feedProblemText"
                                    Layout.fillWidth: true
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.WordWrap
                                    text: emptyFeed.problem
                                    color: AppColor.sublabel
                                }
                                AppButton {
                                    objectName: "feedRetryButton"
                                    Layout.alignment: Qt.AlignHCenter
                                    text: "Retry"
                                    Accessible.name: "Retry loading listings"
                                    onClicked: page.controller.refresh()
                                }
                            }
                            ListingMasonryGrid {
                                id: feedGrid
                                visible: page.controller && !page.controller.isLoading
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                Layout.rightMargin: 16
                                model: page.controller ? page.controller.publicListingsModel : null
                                viewMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                                columns: ListingRecord.homeColumns(page.width)
                                viewportTop: flick.contentY - y
                                viewportHeight: flick.height
                                onFavoriteToggle: id => page.controller.startToggleFavorite(id)
                                onAddToCart: listing => page.addToCart(listing)
                            }
                            Item {
                                Layout.fillWidth: true
                                Layout.preferredHeight: page.controller && page.controller.isLoadingMore ? 72 : 24
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    visible: page.controller && page.controller.isLoadingMore
                                    running: visible
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
