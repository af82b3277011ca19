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
// Cards coming within `overscan` of the view are built asynchronously
// (between frames); cards on screen are built at once.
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
    // Counts of the cards built so far, and of those built at once (already
    // on screen when wanted, so within one frame); for measurements.
    property int builtCards: 0
    property int cardsBuiltAtOnce: 0

    readonly property int infoHeight: 124
    readonly property int listHeight: 132
    property var rects: []

    implicitHeight: rects.length > 0 ? rects[rects.length - 1] : 0
    height: implicitHeight

    // The cards are placed by assignment, not by bindings on `rects`: a
    // change of `rects` while the page is being torn down must not
    // re-evaluate bindings of delegates already being destroyed.
    function relayout() {
        grid.rects = grid.model ? grid.model.masonryLayout(grid.columns, grid.width, grid.spacing, grid.viewMode,
                                                           grid.infoHeight, grid.listHeight) : []
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item)
                grid.place(item, i)
        }
    }
    function place(item, index) {
        const base = index * 4
        const r = grid.rects
        if (r.length > base + 3) {
            item.x = r[base]
            item.y = r[base + 1]
            item.width = r[base + 2]
            item.height = r[base + 3]
        } else {
            item.x = 0
            item.y = 0
            item.width = 0
            item.height = 0
        }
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
            Component.onCompleted: grid.place(slot, index)
            readonly property bool near: y + height >= grid.viewportTop - grid.overscan
                                         && y <= grid.viewportTop + grid.viewportHeight + grid.overscan
            readonly property bool shown: y + height >= grid.viewportTop
                                          && y <= grid.viewportTop + grid.viewportHeight
            // A card coming near the view is built a little per frame, between
            // frames, so that no frame builds a whole row; until it is ready
            // the slot keeps its place and size, and its placeholder is shown.
            // A card already on screen when it is wanted (the first page, a
            // jump) is built at once: turning `asynchronous` off finishes a
            // build in progress.
            Rectangle {
                anchors.fill: parent
                anchors.bottomMargin: grid.viewMode === ListingViewMode.List ? 12 : 0
                visible: card.status !== Loader.Ready && slot.near
                radius: 12
                color: AppColor.surface
            }
            Loader {
                id: card
                anchors.fill: parent
                active: slot.near
                asynchronous: !slot.shown
                onLoaded: {
                    ++grid.builtCards
                    if (!asynchronous)
                        ++grid.cardsBuiltAtOnce
                }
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
