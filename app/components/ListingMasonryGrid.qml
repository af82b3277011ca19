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
        grid.tallest = 0
        for (let i = 3; i < grid.rects.length; i += 4)
            grid.tallest = Math.max(grid.tallest, grid.rects[i])
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item) {
                grid.place(item, i)
                grid.mark(item, i)
            }
        }
        grid.nearFirst = 0
        grid.nearLast = -1
        grid.updateWindow()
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

    // Which slots are near the view and on screen is worked out here when
    // the view moves, not by bindings in every slot: a scroll step looks at
    // the cards around the view only, however long the list is. Cards are
    // placed top down (each one in the column whose bottom is highest), so
    // their tops never decrease with the index and a binary search finds
    // the first one that can reach the view.
    property real tallest: 0
    property int nearFirst: 0
    property int nearLast: -1
    function firstReaching(top) {
        // The first index whose card top is at or below `top - tallest`.
        const r = grid.rects
        let lo = 0, hi = Math.floor(r.length / 4)
        const limit = top - grid.tallest
        while (lo < hi) {
            const mid = (lo + hi) >> 1
            if (r[mid * 4 + 1] < limit)
                lo = mid + 1
            else
                hi = mid
        }
        return lo
    }
    function mark(item, index) {
        const base = index * 4
        const r = grid.rects
        if (r.length <= base + 3) {
            item.near = false
            item.shown = false
            return
        }
        const y = r[base + 1], bottom = y + r[base + 3]
        const top = grid.viewportTop, end = grid.viewportTop + grid.viewportHeight
        // `shown` first: a card that is wanted on screen is built at once.
        item.shown = bottom >= top && y <= end
        item.near = bottom >= top - grid.overscan && y <= end + grid.overscan
    }
    function updateWindow() {
        const count = Math.min(repeater.count, Math.floor(grid.rects.length / 4))
        const top = grid.viewportTop - grid.overscan
        const end = grid.viewportTop + grid.viewportHeight + grid.overscan
        let first = grid.firstReaching(top)
        let last = first - 1
        while (last + 1 < count && grid.rects[(last + 1) * 4 + 1] <= end)
            ++last
        // The slots that were near and those that are near now.
        for (let i = grid.nearFirst; i <= grid.nearLast && i < repeater.count; ++i) {
            if (i < first || i > last) {
                const item = repeater.itemAt(i)
                if (item)
                    grid.mark(item, i)
            }
        }
        for (let i = first; i <= last; ++i) {
            const item = repeater.itemAt(i)
            if (item)
                grid.mark(item, i)
        }
        grid.nearFirst = first
        grid.nearLast = last
    }
    onViewportTopChanged: updateWindow()
    onViewportHeightChanged: updateWindow()
    onOverscanChanged: updateWindow()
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
            // Set by the grid (mark) as the view moves.
            property bool near: false
            property bool shown: false
            // Cards built ahead, near the view but not on screen, are not
            // drawn: their nodes are kept but left out of each frame (an
            // item at opacity 0 blocks its subtree), so a scroll frame draws
            // the cards on screen only, not the 600 px above and below it
            // as well (each card is several draw calls of its own).
            opacity: slot.shown ? 1 : 0
            Component.onCompleted: {
                grid.place(slot, index)
                grid.mark(slot, index)
                // A slot made after the grid's last look (a new model, a
                // further page) joins the range the next move looks at.
                if (slot.near) {
                    if (grid.nearLast < grid.nearFirst) {
                        grid.nearFirst = index
                        grid.nearLast = index
                    } else {
                        grid.nearFirst = Math.min(grid.nearFirst, index)
                        grid.nearLast = Math.max(grid.nearLast, index)
                    }
                }
            }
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
