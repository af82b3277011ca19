// The card of one listing record: picture with its badges, name, seller,
// rating, heart, cart button and price. It derives everything from
// `listing` at each build and keeps no state; the page that owns the list
// rebuilds it when the record changes.
//
// Place it with the record, the layout and the page's favourite toggle:
//   ListingCardWidget { listing: model.listing; viewMode: controller.viewMode
//                       onFavoriteToggle: (id) => controller.startToggleFavorite(id) }
// A tap elsewhere opens the listing page (and counts an ad's click); the
// cart button emits addToCart(listing).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

Item {
    id: card
    objectName: "listingCard"

    // Tab reaches the card and Space or Enter opens the listing, as a click
    // does; the focus ring's mark is the keyboard's focus (a click on the
    // card leaves the focus where it was).
    activeFocusOnTab: true
    readonly property bool visualFocus: activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: card.name
    Accessible.description: card.priceText
    Accessible.focusable: true
    Accessible.onPressAction: ListingActions.openListing(card.listing)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            ListingActions.openListing(card.listing)
        }
    }

    property var listing: ({})
    property int viewMode: ListingViewMode.Grid
    signal favoriteToggle(string id)
    signal addToCart(var listing)

    // The height below the picture in the grid layouts: the same for every
    // card, so a masonry layout knows each card's height beforehand.
    readonly property int infoHeight: 124
    readonly property bool isList: viewMode === ListingViewMode.List
    // The record read once per change (one call into C++).
    readonly property var view: ListingRecord.cardView(listing)
    readonly property int pictureHeight: view.pictureHeights[Math.max(0, Math.min(2, viewMode))]
    readonly property int preferredHeight: isList ? 132 : pictureHeight + infoHeight

    readonly property string cardId: view.cardId
    readonly property string favoriteId: view.favoriteId
    readonly property string typeLabel: view.typeLabel
    readonly property string priceText: view.priceText
    // Without a price (one that is not an amount) nothing goes to the cart.
    readonly property bool addable: view.addable
    readonly property string pictureUrl: view.pictureUrl
    readonly property int reviewsCount: view.reviewsCount
    readonly property string ratingText: view.ratingText
    readonly property bool isAd: view.isAd
    readonly property bool isFavorite: view.isFavorite
    readonly property string placeText: view.placeText
    readonly property string distanceText: view.distanceText
    readonly property string sellerLine: view.sellerName + (placeText.length > 0 ? " • " + placeText : "")
    readonly property string name: view.name

    readonly property color accent: AppColor.primaryInk
    implicitHeight: preferredHeight
    implicitWidth: isList ? 400 : 180

    Item {
        id: face
        anchors.fill: parent
        anchors.bottomMargin: card.isList ? 12 : 0
        clip: true
        readonly property int radius: 12

        // The rounded, bordered face. The picture (opaque: its own
        // background lies under the image) covers the face's top in the
        // grid layouts and its left end in the list, corners and border
        // included, so the face starts just inside the picture's edge: its
        // hidden part is not drawn at all. A software rasteriser pays for
        // every pixel drawn, hidden or not, and the face is drawn blended
        // (its edges are smoothed).
        Rectangle {
            id: faceBackground
            objectName: "cardFace"
            x: card.isList ? Math.max(0, picture.width - face.radius - 1) : 0
            y: card.isList ? 0 : Math.max(0, picture.height - face.radius - 1)
            width: parent.width - x
            height: parent.height - y
            radius: face.radius
            color: AppColor.surface
            border.color: Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.08)
        }
        // The face's plain middle, once more, as an opaque square rectangle
        // of the same colour in front of it, kept clear of the rounded,
        // antialiased edges and the border: these pixels are then filled
        // once, not blended over the page drawn beneath. Same pixels.
        Rectangle {
            objectName: "cardFaceFill"
            x: card.isList ? picture.width : 2
            y: card.isList ? 2 : picture.height
            width: card.isList ? parent.width - x - face.radius : parent.width - 4
            height: card.isList ? parent.height - 4 : parent.height - y - face.radius
            visible: faceBackground.color.a === 1 && width > 0 && height > 0
            color: faceBackground.color
            antialiasing: false
        }

        // The whole card opens the listing; the heart and the cart button
        // lie above this area and take their own taps.
        MouseArea {
            objectName: "cardTapArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: ListingActions.openListing(card.listing)
        }

        Item {
            id: picture
            objectName: "cardPicture"
            x: 0; y: 0
            width: card.isList ? 115 : parent.width
            height: card.isList ? 120 : card.pictureHeight
            clip: true

            Rectangle { anchors.fill: parent; color: AppColor.inputBackground }
            Image {
                id: image
                objectName: "cardImage"
                anchors.fill: parent
                source: card.pictureUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
                sourceSize.width: Math.ceil(width)
                sourceSize.height: Math.ceil(height)
                visible: status === Image.Ready
            }
            BusyIndicator {
                objectName: "cardPictureLoading"
                anchors.centerIn: parent
                width: 28; height: 28
                running: visible
                visible: image.status === Image.Loading
                Material.accent: card.accent
            }
            IconImage {
                objectName: image.status === Image.Error ? "cardPictureError" : "cardNoPicture"
                anchors.centerIn: parent
                width: 32; height: 32
                visible: card.pictureUrl.length === 0 || image.status === Image.Error
                source: image.status === Image.Error ? "qrc:/components/icons/broken_image.svg" : "qrc:/components/icons/image.svg"
                color: AppColor.hint
            }
            // Type badge, top left.
            Rectangle {
                objectName: "cardTypeBadge"
                x: card.isList ? 4 : 8; y: card.isList ? 4 : 8
                radius: 4
                color: card.typeLabel === "SERVICE" ? AppColor.fillUnderWhite("#E67E22") : AppColor.successFill
                width: typeText.implicitWidth + 10; height: typeText.implicitHeight + 4
                AppLabel {
                    id: typeText
                    anchors.centerIn: parent
                    text: card.typeLabel
                    color: "white"
                    font.pixelSize: card.isList ? 8 : 10
                    font.bold: true
                }
            }
            // Ad badge, top right.
            Rectangle {
                objectName: "cardAdBadge"
                visible: card.isAd
                anchors.right: parent.right; anchors.top: parent.top
                anchors.margins: card.isList ? 4 : 8
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.75)
                width: adText.implicitWidth + 10; height: adText.implicitHeight + 4
                AppLabel { id: adText; anchors.centerIn: parent; text: "Ad"; color: "white"; font.pixelSize: card.isList ? 8 : 10; font.bold: true }
            }
            // Distance badge, bottom left.
            Rectangle {
                objectName: "cardDistanceBadge"
                visible: card.distanceText.length > 0
                anchors.left: parent.left; anchors.bottom: parent.bottom
                anchors.margins: card.isList ? 4 : 8
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.6)
                width: distanceRow.implicitWidth + 8; height: distanceRow.implicitHeight + 4
                Row {
                    id: distanceRow
                    anchors.centerIn: parent
                    spacing: 2
                    IconImage { width: 11; height: 11; source: "qrc:/components/icons/place.svg"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    AppLabel { text: card.distanceText; color: "white"; font.pixelSize: card.isList ? 8 : 10; font.bold: true }
                }
            }
        }

        // The details: below the picture in the grid layouts, beside it in
        // the list layout.
        ColumnLayout {
            id: details
            x: card.isList ? picture.width + 10 : 10
            y: card.isList ? 6 : picture.height + 8
            width: parent.width - x - 10
            height: card.isList ? 120 - 12 : card.infoHeight - 14
            spacing: 2

            AppLabel {
                objectName: "cardName"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                text: card.name
                font.pixelSize: 13
                font.bold: true
                color: AppColor.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
            }
            AppLabel {
                objectName: "cardSeller"
                Layout.fillWidth: true
                text: card.sellerLine
                font.pixelSize: 11
                color: AppColor.sublabel
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppLabel {
                objectName: "cardDescription"
                visible: card.isList && text.length > 0
                Layout.fillWidth: true
                text: card.view.description
                font.pixelSize: 11
                color: AppColor.hint
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                AppLabel {
                    objectName: "cardPriceList"
                    visible: card.isList
                    text: card.priceText
                    font.bold: true
                    font.pixelSize: 13
                    color: AppColor.label
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Row {
                    objectName: "cardRating"
                    visible: card.reviewsCount >= 1
                    spacing: 2
                    IconImage { width: 13; height: 13; source: "qrc:/components/icons/star.svg"; color: "#F5A623"; anchors.verticalCenter: parent.verticalCenter }
                    AppLabel {
                        objectName: "cardRatingText"
                        text: card.isList ? card.ratingText : card.ratingText + " (" + card.reviewsCount + ")"
                        font.pixelSize: 11
                        color: AppColor.sublabel
                    }
                }
                Item { visible: !card.isList; Layout.fillWidth: true }
                // No heart without an id: a toggle could not find the record.
                ToolButton {
                    objectName: "cardHeart"
                    Accessible.name: card.name.length > 0
                                     ? (card.isFavorite ? "Remove " + card.name + " from Favorites" : "Add " + card.name + " to Favorites")
                                     : (card.isFavorite ? "Remove from Favorites" : "Add to Favorites")
                    visible: card.favoriteId.length > 0
                    Layout.preferredWidth: 30; Layout.preferredHeight: 30
                    padding: 0
                    icon.source: card.isFavorite ? "qrc:/components/icons/favorite.svg" : "qrc:/components/icons/favorite_border.svg"
                    icon.color: card.isFavorite ? AppColor.dangerText : AppColor.sublabel
                    icon.width: 18; icon.height: 18
                    ToolTip.visible: hovered
                    ToolTip.text: card.isFavorite ? "Remove from Favorites" : "Add to Favorites"
                    onClicked: card.favoriteToggle(card.cardId)
                }
                // Cart: round in the grid layouts, a pill "Add" in the list.
                AbstractButton {
                    id: cartButton
                    objectName: "cardCart"
                    // Every card has one: each says whose it is.
                    Accessible.name: card.name.length > 0 ? "Add " + card.name + " to cart" : "Add to cart"
                    Layout.preferredHeight: 30
                    Layout.preferredWidth: card.isList ? cartRow.implicitWidth + 16 : 30
                    enabled: card.addable
                    opacity: enabled ? 1 : 0.4
                    onClicked: card.addToCart(card.listing)
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    background: Rectangle {
                        radius: height / 2
                        color: cartButton.pressed ? Qt.darker(card.accent, 1.2) : card.accent
                    }
                    contentItem: Item {
                        Row {
                            id: cartRow
                            anchors.centerIn: parent
                            spacing: 4
                            IconImage { width: 16; height: 16; source: "qrc:/components/icons/add_shopping_cart.svg"; color: AppColor.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                            AppLabel { visible: card.isList; text: "Add"; color: AppColor.onPrimary; font.pixelSize: 12; font.bold: true }
                        }
                    }
                }
            }
            AppLabel {
                objectName: "cardPrice"
                visible: !card.isList
                Layout.fillWidth: true
                text: card.priceText
                font.bold: true
                font.pixelSize: 14
                color: AppColor.label
                elide: Text.ElideRight
            }
        }
    }
}
