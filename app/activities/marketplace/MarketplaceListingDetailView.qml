// "/marketplace-listing-detail": one listing with its pictures (paged, a
// tap opens the zoomable viewer), badges, name, rating, price, brand and
// model, the seller with "Visit Store" and "Message", the packages, the
// description and a bottom bar whose buttons follow the item type. State
// lives in MarketplaceListingDetailController, registered under the
// listing's id.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "listingDetailView"

    readonly property var routeArgs: Navigator.currentArguments()
    readonly property string listingId: routeArgs && routeArgs.listing_id !== undefined && routeArgs.listing_id !== null
                                        ? String(routeArgs.listing_id) : ""
    readonly property var controller: listingId.length > 0
                                      ? Services.put("MarketplaceListingDetailController", listingId) : null
    readonly property var listing: controller ? controller.listing : ({})
    readonly property bool shown: controller !== null && !controller.isLoading && controller.hasListing
    readonly property color accent: AppColor.primaryInk
    readonly property string itemType: typeof listing.item_type === "string" && listing.item_type.length > 0
                                       ? listing.item_type : "PRODUCT"
    readonly property string pricingModel: typeof listing.pricing_model === "string" ? listing.pricing_model : "FIXED"
    readonly property var packages: Array.isArray(listing.packages) ? listing.packages : []
    readonly property var reviews: Array.isArray(listing.reviews) ? listing.reviews : []
    readonly property var media: shown ? controller.mediaUrls() : []
    readonly property bool isFavorite: listing.is_favorite === true
    readonly property bool wide: width >= 900

    function str(v, fallback) { return (typeof v === "string" && v.length > 0) ? v : (typeof v === "number" ? String(v) : fallback) }
    function num(v, fallback) { return typeof v === "number" ? v : fallback }

    function openViewer(index) {
        Dialogs.open("qrc:/components/FullScreenImageViewer.qml", { imageUrls: page.media, initialIndex: index })
    }
    function openSheet(name, props) {
        return Dialogs.open("qrc:/activities/marketplace/" + name + ".qml", props || {})
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    AppLabel {
        objectName: "listingIdMissing"
        anchors.centerIn: parent
        visible: page.listingId.length === 0
        text: "Listing ID is missing"
    }

    BusyIndicator {
        objectName: "listingLoading"
        anchors.centerIn: parent
        visible: page.controller !== null && page.controller.isLoading
        running: visible
    }

    ColumnLayout {
        objectName: "listingFailed"
        anchors.centerIn: parent
        visible: page.controller !== null && !page.controller.isLoading && !page.controller.hasListing
        spacing: 8
        AppLabel { Layout.alignment: Qt.AlignHCenter; text: "Failed to load listing details." }
        AppButton {
            objectName: "goBackButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Go Back"
            onClicked: Navigator.back()
        }
    }

    // The app bar: back, favourite, share and cart stay at the top while
    // the page scrolls. Over the pictures it has no colour of its own; once
    // the header has scrolled up under it, it takes the header's colour.
    Rectangle {
        id: appBar
        objectName: "listingAppBar"
        visible: page.shown
        z: 2
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        height: 56
        readonly property real collapse: Math.max(0, Math.min(1, (flick.contentY - (header.height - height - 24)) / 24))
        color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, collapse)
        // Collapsed, it takes the clicks on its own place: nothing scrolled
        // under it is pressed through it.
        MouseArea { anchors.fill: parent; enabled: appBar.collapse > 0 }
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; anchors.leftMargin: 8
            contentItem: AppGlyph {
                text: "arrow_back"
                font.pixelSize: 24
                color: "white"
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            }
            onClicked: Navigator.back()
        }
        Row {
            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; anchors.rightMargin: 8
            spacing: 4
            ToolButton {
                objectName: "favoriteButton"
                Accessible.name: page.isFavorite ? "Remove from Favorites" : "Add to Favorites"
                contentItem: AppGlyph {
                    text: page.isFavorite ? "favorite" : "favorite_border"
                    font.pixelSize: 24
                    color: page.isFavorite ? AppColor.dangerText : "white"
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
                onClicked: page.controller.startToggleFavorite()
            }
            ToolButton {
                objectName: "shareButton"
                Accessible.name: "Copy share link"
                contentItem: AppGlyph {
                    text: "share"
                    font.pixelSize: 24
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
                onClicked: page.controller.copyShareLink()
            }
            CartButton { iconColor: "white" }
        }
    }

    Flickable {
        id: flick
        objectName: "listingScroll"
        visible: page.shown
        anchors.top: parent.top
        anchors.left: parent.left; anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: content.y + content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Header: the pictures with the actions over a dark gradient.
        Rectangle {
            id: header
            objectName: "listingHeader"
            width: parent.width
            height: 350
            color: page.accent
            clip: true

            ListView {
                id: gallery
                objectName: "listingGallery"
                anchors.fill: parent
                visible: page.media.length > 0
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                boundsBehavior: Flickable.StopAtBounds
                interactive: page.media.length > 1
                model: page.media
                delegate: Item {
                    id: slide
                    required property string modelData
                    required property int index
                    width: gallery.width
                    height: gallery.height
                    // The gallery is one stop of Tab, its current picture:
                    // Space or Enter opens the viewer, as a click does, and
                    // Left and Right show the other pictures.
                    activeFocusOnTab: index === gallery.currentIndex
                    readonly property bool visualFocus: activeFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "View picture " + (index + 1) + " of " + page.media.length
                    Accessible.focusable: true
                    Accessible.onPressAction: page.openViewer(index)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = true
                            page.openViewer(slide.index)
                        } else if ((event.key === Qt.Key_Left && slide.index > 0)
                                   || (event.key === Qt.Key_Right && slide.index < gallery.count - 1)) {
                            event.accepted = true
                            gallery.currentIndex = slide.index + (event.key === Qt.Key_Right ? 1 : -1)
                            if (gallery.currentItem)
                                gallery.currentItem.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: img.status === Image.Loading ? "#E0E0E0" : "#BDBDBD"
                    }
                    Image {
                        id: img
                        objectName: "galleryImage_" + parent.index
                        anchors.fill: parent
                        source: parent.modelData
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                    MouseArea {
                        objectName: "galleryTap_" + parent.index
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.openViewer(parent.index)
                    }
                }
            }
            AppGlyph {
                objectName: "noPicture"
                anchors.centerIn: parent
                visible: page.media.length === 0
                text: "image"
                font.pixelSize: 96; font.capitalization: Font.MixedCase
                color: "#CCFFFFFF"
            }
            Rectangle {
                anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                height: parent.height / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "#99000000" }
                }
                enabled: false
            }
            Rectangle {
                objectName: "swipeBadge"
                visible: page.media.length > 1
                anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 12
                width: swipeRow.implicitWidth + 16; height: 26; radius: 13
                color: "#99000000"
                Row {
                    id: swipeRow
                    anchors.centerIn: parent
                    spacing: 4
                    AppGlyph { text: "photo_library"; font.pixelSize: 14; color: "white" }
                    AppLabel { text: "Swipe for more"; font.pixelSize: 11; color: "white" }
                }
            }
        }

        ColumnLayout {
            id: content
            y: header.height + 16
            x: Math.max(16, (flick.width - width) / 2)
            width: Math.min(flick.width - 32, 900)
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    objectName: "typeBadge"
                    radius: 6
                    color: page.itemType === "SERVICE" ? "#33FFC107" : "#3335A79C"
                    implicitWidth: typeText.implicitWidth + 16; implicitHeight: 24
                    AppLabel {
                        id: typeText
                        anchors.centerIn: parent
                        text: page.itemType
                        font.pixelSize: 12; font.bold: true
                        color: AppColor.ink(page.itemType === "SERVICE" ? "#B28704" : AppColor.primary, AppColor.surface)
                    }
                }
                Item { Layout.fillWidth: true }
                AppGlyph {
                    readonly property bool available: page.listing.is_public !== false
                    objectName: "availability"
                    text: (available ? "check_circle" : "cancel")
                    font.pixelSize: 16; font.capitalization: Font.MixedCase
                    color: available ? AppColor.successText : AppColor.dangerText
                }
                AppLabel {
                    objectName: "availabilityText"
                    text: page.listing.is_public !== false ? "Available" : "Unavailable"
                    color: page.listing.is_public !== false ? AppColor.successText : AppColor.dangerText
                    font.bold: true
                }
            }

            AppLabel {
                objectName: "listingName"
                Layout.fillWidth: true
                text: page.str(page.listing.name, "")
                font.pixelSize: 24; font.bold: true
                wrapMode: Text.Wrap
            }

            AbstractButton {
                objectName: "ratingRow"
                Accessible.name: "Reviews"
                Layout.fillWidth: true
                implicitHeight: ratingRow.implicitHeight
                onClicked: page.openSheet("ListingReviewsSheet", { reviews: page.reviews, controller: page.controller })
                contentItem: RowLayout {
                    id: ratingRow
                    spacing: 6
                    AppGlyph { text: "star"; font.pixelSize: 18; color: "#FFB300" }
                    AppLabel {
                        objectName: "ratingText"
                        readonly property real rating: page.num(page.listing.average_rating, 0)
                        text: rating > 0 ? rating.toFixed(1) : "0.0"
                        font.bold: true
                    }
                    AppLabel {
                        objectName: "reviewsText"
                        text: "(" + page.num(page.listing.reviews_count, 0) + " reviews)"
                        font.underline: true
                        color: AppColor.sublabel
                    }
                    AppLabel { text: "•"; color: AppColor.sublabel }
                    AppGlyph { text: "shopping_bag"; font.pixelSize: 16; color: AppColor.sublabel }
                    AppLabel { objectName: "ordersText"; text: page.num(page.listing.total_sold_so_far, 0) + " orders"; color: AppColor.sublabel }
                    Item { Layout.fillWidth: true }
                }
            }

            AppLabel {
                objectName: "priceText"
                text: page.controller ? page.controller.priceText : ""
                font.pixelSize: 26; font.bold: true
                color: AppColor.primaryInk
            }

            Rectangle {
                id: brandBox
                objectName: "brandModelBox"
                readonly property string brand: page.str(page.listing.brand, "")
                readonly property string model: page.str(page.listing.model, "")
                visible: brand.length > 0 || model.length > 0
                Layout.fillWidth: true
                implicitHeight: 64
                radius: 10
                color: AppColor.surface
                RowLayout {
                    anchors.fill: parent; anchors.margins: 12
                    spacing: 12
                    ColumnLayout {
                        visible: brandBox.brand.length > 0
                        AppLabel { text: "Brand"; font.pixelSize: 12; color: AppColor.sublabel }
                        AppLabel { objectName: "brandText"; text: brandBox.brand; font.bold: true }
                    }
                    Rectangle { visible: brandBox.brand.length > 0 && brandBox.model.length > 0; width: 1; Layout.fillHeight: true; color: AppColor.hint }
                    ColumnLayout {
                        visible: brandBox.model.length > 0
                        AppLabel { text: "Model"; font.pixelSize: 12; color: AppColor.sublabel }
                        AppLabel { objectName: "modelText"; text: brandBox.model; font.bold: true }
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            AppLabel { text: "Sold by"; font.pixelSize: 16; font.bold: true }
            Rectangle {
                objectName: "sellerCard"
                Layout.fillWidth: true
                implicitHeight: sellerLayout.implicitHeight + 24
                radius: 12
                color: AppColor.surface
                GridLayout {
                    id: sellerLayout
                    anchors.left: parent.left; anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    columns: page.width < 600 ? 1 : 2
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle {
                            width: 44; height: 44; radius: 22
                            color: "#2235A79C"
                            AppGlyph { anchors.centerIn: parent; text: "storefront"; font.pixelSize: 24; color: page.accent }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel { objectName: "sellerName"; Layout.fillWidth: true; text: page.str(page.listing.business_name, "Storefront"); font.bold: true; elide: Text.ElideRight }
                            AppLabel { objectName: "sellerAddress"; Layout.fillWidth: true; text: page.controller && page.shown ? page.controller.sellerAddress() : ""; font.pixelSize: 12; color: AppColor.sublabel; elide: Text.ElideRight }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        AppButton { objectName: "visitStoreButton"; text: "Visit Store"; onClicked: page.controller.visitStore() }
                        AppButton {
                            objectName: "messageButton"
                            text: "Message"
                            // Shown once the chat page exists: before it, a
                            // started chat could not be opened.
                            visible: Pages.hasRoute("/chat-detail")
                            icon.source: ""
                            enabled: !(page.controller && page.controller.isStartingChat)
                            onClicked: page.controller.startMessage()
                        }
                    }
                }
            }

            AppLabel {
                objectName: "packagesHeading"
                visible: packageList.visible
                text: "Available Packages"; font.pixelSize: 16; font.bold: true
            }
            ColumnLayout {
                id: packageList
                objectName: "packageList"
                visible: page.pricingModel === "PACKAGES_TIER" && page.packages.length > 0
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: packageList.visible ? page.packages : []
                    delegate: AbstractButton {
                        id: option
                        required property var modelData
                        required property int index
                        readonly property string name: page.str(modelData.name, "")
                        readonly property bool selected: name.length > 0 && page.controller.selectedPackageName === name
                        objectName: "packageOption_" + index
                        Accessible.name: name
                        Layout.fillWidth: true
                        implicitHeight: optionRow.implicitHeight + 24
                        topPadding: 12; bottomPadding: 12
                        onClicked: page.controller.selectPackage(modelData)
                        background: Rectangle {
                            radius: 12
                            color: option.selected ? "#1435A79C" : AppColor.surface
                            border.width: option.selected ? 2 : 1
                            border.color: option.selected ? page.accent : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                        }
                        contentItem: RowLayout {
                            id: optionRow
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                spacing: 2
                                AppLabel { text: option.name; font.bold: true; Layout.fillWidth: true; wrapMode: Text.Wrap }
                                AppLabel {
                                    visible: text.length > 0
                                    text: page.str(option.modelData.description, "")
                                    Layout.fillWidth: true; wrapMode: Text.Wrap
                                    font.pixelSize: 12; color: AppColor.sublabel
                                }
                            }
                            AppLabel { text: page.controller.formatMinor(option.modelData.price); font.bold: true; color: AppColor.primaryInk }
                            AppGlyph {
                                objectName: "packageRadio_" + option.index
                                Layout.rightMargin: 12
                                text: option.selected ? "radio_button_checked" : "radio_button_unchecked"
                                font.pixelSize: 22; font.capitalization: Font.MixedCase
                                color: option.selected ? page.accent : AppColor.hint
                            }
                        }
                    }
                }
            }

            AppLabel { text: "Product Description"; font.pixelSize: 16; font.bold: true }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: descriptionText.implicitHeight + 24
                radius: 12
                color: AppColor.surface
                AppLabel {
                    id: descriptionText
                    objectName: "descriptionText"
                    anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 12
                    text: page.str(page.listing.description, "No description provided by the merchant.")
                    wrapMode: Text.Wrap
                    lineHeight: 1.3
                }
            }

            AppLabel {
                objectName: "listedOn"
                Layout.alignment: Qt.AlignHCenter
                readonly property string value: page.shown ? page.controller.listedOn() : ""
                visible: value.length > 0
                text: value
                font.pixelSize: 12; color: AppColor.sublabel
            }
        }
    }

    // Bottom bar: two buttons of equal width.
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        visible: page.shown
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        height: visible ? 72 : 0
        color: AppColor.surface
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 12
            anchors.leftMargin: Math.max(12, (parent.width - 900) / 2)
            anchors.rightMargin: anchors.leftMargin
            spacing: 12
            AppButton {
                objectName: page.itemType === "SERVICE" ? "requestQuoteButton" : "addToCartButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                flat: false
                text: page.itemType === "SERVICE" ? "Request Quote" : "Add to Cart"
                onClicked: {
                    if (page.itemType === "SERVICE")
                        page.openSheet("QuoteRequestSheet", { controller: page.controller })
                    else
                        page.controller.addToCart()
                }
            }
            AppButton {
                objectName: page.itemType === "SERVICE" ? "bookServiceButton" : "buyNowButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                highlighted: true
                text: page.itemType === "SERVICE" ? "Book Service" : "Buy Now"
                onClicked: {
                    if (page.itemType === "SERVICE") {
                        if (page.pricingModel === "PACKAGES_TIER" && page.packages.length > 0)
                            page.openSheet("PackageBookingSheet", { controller: page.controller, packages: page.packages })
                        else
                            page.controller.addToCart()
                    } else {
                        page.controller.addToCart()
                        Navigator.open("/marketplace-cart")
                    }
                }
            }
        }
    }
}
