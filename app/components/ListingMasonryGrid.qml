// A listing collection laid out in full (it does not scroll by itself):
// a masonry grid of `columns` in the grid and staggered layouts, one card
// per row in the list layout. It sits in the page's one scroll view; only
// the cards near the part of it that is shown (viewportTop, viewportHeight,
// in the grid's own coordinates) are built.
//   ListingMasonryGrid {
//       model: controller.publicListingsModel
//       viewMode: controller.viewMode
//       columns: ListingRecord.homeColumns(window.width)   // or the page's rule
//       viewportTop: flick.contentY - y; viewportHeight: flick.height
//       onFavoriteToggle: (id) => controller.startToggleFavorite(id)
//   }
import QtQuick
import Vendrova 1.0

Item {
    id: grid
    objectName: "listingGrid"

    property ListingListModel model
    property int viewMode: ListingViewMode.Grid
    property int columns: 2
    property real spacing: 12
    // The part of the grid that is on screen; cards within `overscan` of
    // it are built, the others are placeholders.
    property real viewportTop: 0
    property real viewportHeight: 100000
    property real overscan: 600
    signal favoriteToggle(string id)
    signal addToCart(var listing)

    readonly property int infoHeight: 124
    readonly property int listHeight: 132
    property var rects: []

    implicitHeight: rects.length > 0 ? rects[rects.length - 1] : 0
    height: implicitHeight

    function relayout() {
        rects = model ? model.masonryLayout(columns, width, spacing, viewMode, infoHeight, listHeight) : []
    }
    onWidthChanged: relayout()
    onColumnsChanged: relayout()
    onViewModeChanged: relayout()
    onModelChanged: relayout()
    Connections {
        target: grid.model
        function onListingsChanged() { grid.relayout() }
    }
    Component.onCompleted: relayout()

    Repeater {
        id: repeater
        model: grid.model
        delegate: Item {
            id: slot
            required property int index
            required property var listing
            readonly property int base: index * 4
            x: grid.rects.length > base + 3 ? grid.rects[base] : 0
            y: grid.rects.length > base + 3 ? grid.rects[base + 1] : 0
            width: grid.rects.length > base + 3 ? grid.rects[base + 2] : 0
            height: grid.rects.length > base + 3 ? grid.rects[base + 3] : 0
            readonly property bool near: y + height >= grid.viewportTop - grid.overscan
                                         && y <= grid.viewportTop + grid.viewportHeight + grid.overscan
            Loader {
                anchors.fill: parent
                active: slot.near
                sourceComponent: ListingCardWidget {
                    listing: slot.listing
                    viewMode: grid.viewMode
                    onFavoriteToggle: (id) => grid.favoriteToggle(id)
                    onAddToCart: (record) => grid.addToCart(record)
                }
            }
        }
    }
}
