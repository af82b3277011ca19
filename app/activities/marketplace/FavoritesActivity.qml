// "/favorites": the signed-in user's saved listings in the three layouts;
// a card's heart removes the favourite. Signed out, the empty state shows
// without a request.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "favoritesActivity"

    readonly property FavoritesController controller: Services.put("FavoritesController") as FavoritesController
    readonly property int count: controller ? controller.favoritesModel.count : 0
    readonly property int columns: width > 900 ? 4 : (width > 600 ? 3 : 2)

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: Qt.resolvedUrl("../auth/icons/back.svg")
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "Saved Favorites"
            font.pixelSize: 20
            font.bold: true
        }
        ViewModeToggleWidget {
            objectName: "viewModeToggle"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            currentMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
            onModeChanged: mode => page.controller.setViewMode(mode)
        }
    }

    BusyIndicator {
        objectName: "favoritesLoading"
        anchors.centerIn: parent
        visible: page.controller && page.controller.isLoading
        running: visible
    }

    ColumnLayout {
        objectName: "favoritesEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: page.controller && !page.controller.isLoading && page.count === 0
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 96; height: 96; radius: 48
            color: "#1F35A79C"
            AppGlyph { anchors.centerIn: parent; text: "favorite_border"; font.pixelSize: 48; color: AppColor.primaryInk }
        }
        AppLabel { Layout.alignment: Qt.AlignHCenter; text: "No Saved Favorites Yet"; font.pixelSize: 20; font.bold: true }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppColor.sublabel
            text: "Explore our wide selection of services and products, and save items to your wishlist for easier tracking."
        }
        AppButton {
            objectName: "exploreButton"
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            text: "Explore Marketplace"
            icon.source: "qrc:/components/icons/add_shopping_cart.svg"
            onClicked: Navigator.replaceAll("/marketplace-home")
        }
    }

    Flickable {
        id: flick
        objectName: "favoritesScroll"
        visible: page.controller && !page.controller.isLoading && page.count > 0
        anchors.top: appBar.bottom
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        contentHeight: grid.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ListingMasonryGrid {
            id: grid
            objectName: "favoritesGrid"
            x: 16; y: 16
            width: flick.width - 32
            model: page.controller ? page.controller.favoritesModel : null
            viewMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
            columns: page.columns
            viewportTop: flick.contentY - y
            viewportHeight: flick.height
            onFavoriteToggle: id => page.controller.startRemoveFavorite(id)
            onAddToCart: record => Services.put("CartService").addToCart(record)
        }
    }
}
