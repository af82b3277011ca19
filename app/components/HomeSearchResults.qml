// The marketplace home's search section, shown in place of the home
// content while the query is not blank: the header with the count and
// "Clear search", the filter row (item type chips, sort, layout), the
// matching stores and the matching listings with their paging, loading and
// empty states. It lives inside the home tab's one scroll view.
//   HomeSearchResults { controller: homeController; windowWidth: window.width
//                       viewportTop: flick.contentY - y; viewportHeight: flick.height }
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0

Column {
    id: section
    objectName: "homeSearchResults"
    property var controller
    property real windowWidth: width
    property real viewportTop: 0
    property real viewportHeight: 100000
    signal addToCart(var listing)

    readonly property color accent: AppColor.primaryInk
    readonly property color green: AppColor.successText
    readonly property string query: controller ? controller.searchQuery : ""
    readonly property string itemType: controller ? controller.itemType : ""
    readonly property var stores: controller ? controller.matchingStores : []
    readonly property int resultCount: controller ? controller.searchResultsModel.count : 0
    readonly property int shownCount: controller && controller.searchTotal >= 1 ? controller.searchTotal : resultCount
    readonly property var sortChoices: [
        { value: "distance_asc", label: "Nearest to Me" },
        { value: "newest", label: "Newest" },
        { value: "price_asc", label: "Price: Low to High" },
        { value: "price_desc", label: "Price: High to Low" },
        { value: "popular", label: "Popular" }
    ]

    function text(v, fallback) { return v === undefined || v === null ? fallback : String(v) }
    function openStore(store) {
        const subdomain = text(store.subdomain, "")
        const id = text(store.id, "")
        Navigator.open("/business-storefront", { slug: subdomain.length > 0 ? subdomain : id,
                                                 subdomain: subdomain, business_id: store.id })
    }

    spacing: 0

    // 1. Header.
    Item {
      width: parent.width
      height: header.implicitHeight
      RowLayout {
        id: header
        x: 16
        width: parent.width - 24
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppLabel { text: "Search & Filter Results"; font.pixelSize: 17; font.bold: true; color: AppColor.label }
            AppLabel {
                objectName: "searchCount"
                Layout.fillWidth: true
                text: "Found " + section.shownCount + " items matching \"" + section.query + "\""
                color: AppColor.sublabel
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        ToolButton {
            objectName: "clearSearch"
            Accessible.name: "Clear search"
            icon.source: "qrc:/components/icons/close.svg"
            icon.color: AppColor.label
            ToolTip.visible: hovered
            ToolTip.text: "Clear search"
            onClicked: section.controller.startSearch("")
        }
      }
    }

    // 2. Filter row.
    Flickable {
        width: parent.width
        height: 48
        contentWidth: filters.implicitWidth + 32
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: filters
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: [
                    { value: "", label: "All Listings", name: "chipAll" },
                    { value: "STORE", label: "Stores (" + section.stores.length + ")", name: "chipStores" },
                    { value: "PRODUCT", label: "Products", name: "chipProducts" },
                    { value: "SERVICE", label: "Services", name: "chipServices" }
                ]
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    objectName: chip.modelData.name
                    Accessible.name: chip.modelData.label
                    readonly property bool selected: section.itemType === chip.modelData.value
                    readonly property color tint: chip.modelData.value === "STORE" ? section.green : section.accent
                    implicitHeight: 32
                    implicitWidth: chipLabel.implicitWidth + 24
                    onClicked: if (!selected) section.controller.filterItemType(chip.modelData.value)
                    background: Rectangle {
                        radius: 16
                        color: chip.selected ? chip.tint : "transparent"
                        border.color: chip.selected ? chip.tint : Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.2)
                    }
                    contentItem: AppLabel {
                        id: chipLabel
                        text: chip.modelData.label
                        color: chip.selected ? AppColor.onPrimary : AppColor.label
                        font.pixelSize: 12
                        font.bold: chip.selected
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
            Item { width: 2; height: 1 }
            AppComboBox {
                id: sortBox
                objectName: "sortBox"
                height: 40
                width: 200
                font.pixelSize: 13
                textRole: "label"
                valueRole: "value"
                model: section.sortChoices
                Material.accent: section.accent
                currentIndex: {
                    const v = section.controller ? section.controller.sortBy : ""
                    for (let i = 0; i < section.sortChoices.length; ++i)
                        if (section.sortChoices[i].value === v)
                            return i
                    return 0
                }
                onActivated: (index) => section.controller.filterSortBy(section.sortChoices[index].value)
            }
            Item { width: 2; height: 1 }
            ViewModeToggleWidget {
                anchors.verticalCenter: parent.verticalCenter
                currentMode: section.controller ? section.controller.viewMode : ListingViewMode.Grid
                onModeChanged: (mode) => section.controller.setViewMode(mode)
            }
        }
    }

    Item { width: 1; height: 12 }

    // 3. Stores.
    Loader {
        width: parent.width
        active: section.stores.length > 0 && section.itemType !== "PRODUCT" && section.itemType !== "SERVICE"
        visible: active
        sourceComponent: section.itemType === "STORE" ? storeList : storeStrip
    }

    Item { width: 1; height: 6 }

    // 4. Listings.
    Loader {
        id: listings
        width: parent.width
        sourceComponent: {
            if (!section.controller)
                return null
            if (section.controller.isSearching)
                return searching
            if (section.itemType === "STORE")
                return section.stores.length > 0 ? gap32 : noStores
            // Stores count here only where the stores block shows them:
            // with "Products" or "Services" chosen and no listing found,
            // the empty card stands instead of a blank.
            const storesShown = section.stores.length > 0 && section.itemType !== "PRODUCT" && section.itemType !== "SERVICE"
            if (storesShown || section.resultCount > 0)
                return results
            return noListings
        }
    }

    component StoreAvatar: Rectangle {
        id: storeAvatar
        property var store: ({})
        property real r: 14
        readonly property string logo: section.text(store.logo_url, "")
        readonly property string name: section.text(store.name, "Store")
        width: r * 2; height: r * 2; radius: r
        color: "#DFF3E6"
        clip: true
        AppLabel {
            anchors.centerIn: parent
            visible: parent.logo.length === 0
            text: (parent.name.length > 0 ? parent.name.charAt(0) : "S").toUpperCase()
            color: AppColor.ink(section.green, "#DFF3E6")
            font.bold: true
            font.pixelSize: parent.r
        }
        Image {
            anchors.fill: parent
            visible: parent.logo.length > 0
            source: parent.logo
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            // Cut to the circle.
            layer.enabled: true
            layer.effect: OpacityMask { maskSource: Rectangle { width: storeAvatar.r * 2; height: storeAvatar.r * 2; radius: storeAvatar.r } }
        }
    }

    Component {
        id: storeStrip
        Item {
          width: section.width
          height: strip.height
          Rectangle {
            id: strip
            x: 16; width: parent.width - 32
            height: stripColumn.implicitHeight + 20
            radius: 12
            color: Qt.rgba(section.green.r, section.green.g, section.green.b, 0.08)
            border.color: Qt.rgba(section.green.r, section.green.g, section.green.b, 0.25)
            Column {
                id: stripColumn
                x: 10; y: 10; width: parent.width - 20
                spacing: 8
                RowLayout {
                    width: parent.width
                    IconImage { source: "qrc:/components/icons/storefront.svg"; color: section.green; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
                    AppLabel { text: "MATCHING STORES (" + section.stores.length + ")"; font.pixelSize: 11; font.bold: true; font.letterSpacing: 1; color: section.green; Layout.fillWidth: true }
                    AppLabel {
                        objectName: "viewAllStores"
                        text: "View All Stores →"; color: section.green; font.pixelSize: 12; font.bold: true
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.controller.filterItemType("STORE") }
                    }
                }
                Flickable {
                    width: parent.width
                    height: 52
                    contentWidth: chips.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: chips
                        spacing: 10
                        y: 2
                        Repeater {
                            model: section.stores
                            delegate: Rectangle {
                                id: storeChip
                                objectName: "storeChip"
                                required property var modelData
                                height: 48
                                width: chipRow.implicitWidth + 20
                                radius: 10
                                color: AppColor.surface
                                border.color: section.green
                                Row {
                                    id: chipRow
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: 10
                                    spacing: 8
                                    StoreAvatar { store: storeChip.modelData; r: 14; anchors.verticalCenter: parent.verticalCenter }
                                    Column {
                                        anchors.verticalCenter: parent.verticalCenter
                                        AppLabel { text: section.text(storeChip.modelData.name, "Store"); font.bold: true; color: AppColor.label; width: Math.min(implicitWidth, 180); elide: Text.ElideRight }
                                        AppLabel {
                                            readonly property string sub: section.text(storeChip.modelData.subdomain, "")
                                            visible: sub.length > 0
                                            text: "@" + sub; color: AppColor.sublabel; font.pixelSize: 11
                                            width: Math.min(implicitWidth, 180); elide: Text.ElideRight
                                        }
                                    }
                                }
                                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.openStore(storeChip.modelData) }
                            }
                        }
                    }
                }
            }
          }
        }
    }

    Component {
        id: storeList
        Item {
         width: section.width
         height: storeColumn.height
         Column {
            id: storeColumn
            x: 16; width: parent.width - 32
            spacing: 12
            AppLabel { text: "Matching Stores (" + section.stores.length + ")"; font.pixelSize: 14; font.bold: true; color: AppColor.label }
            Repeater {
                model: section.stores
                delegate: Rectangle {
                    id: storeCard
                    required property var modelData
                    readonly property string code: section.text(modelData.business_code, "")
                    readonly property string sub: section.text(modelData.subdomain, "")
                    readonly property string about: section.text(modelData.description, "")
                    width: parent.width
                    height: Math.max(72, cardRow.implicitHeight + 24)
                    radius: 12
                    color: AppColor.surface
                    border.color: Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.1)
                    RowLayout {
                        id: cardRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        StoreAvatar { store: storeCard.modelData; r: 24 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            // Across the column, as on a card with a description:
                            // bound only by a maximum, a card without one placed
                            // its name anywhere, under the arrow.
                            RowLayout {
                                Layout.fillWidth: true
                                AppLabel { text: section.text(storeCard.modelData.name, "Store"); font.bold: true; color: AppColor.label; elide: Text.ElideRight; Layout.fillWidth: true; Layout.preferredWidth: implicitWidth }
                                Rectangle {
                                    visible: storeCard.code.length > 0
                                    radius: 4; color: Qt.rgba(section.green.r, section.green.g, section.green.b, 0.15)
                                    implicitWidth: codeText.implicitWidth + 8; implicitHeight: codeText.implicitHeight + 2
                                    AppLabel { id: codeText; anchors.centerIn: parent; text: storeCard.code; color: section.green; font.pixelSize: 10; font.bold: true }
                                }
                            }
                            AppLabel { visible: storeCard.sub.length > 0; text: "@" + storeCard.sub; color: AppColor.sublabel; font.pixelSize: 12 }
                            AppLabel { visible: storeCard.about.length > 0; Layout.fillWidth: true; text: storeCard.about; color: AppColor.sublabel; font.pixelSize: 12; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                        }
                        AppLabel { text: "›"; font.pixelSize: 24; color: AppColor.hint }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.openStore(storeCard.modelData) }
                }
            }
         }
        }
    }

    Component {
        id: searching
        Column {
            width: section.width
            topPadding: 48; bottomPadding: 48
            spacing: 12
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: true; Material.accent: section.accent }
            AppLabel { anchors.horizontalCenter: parent.horizontalCenter; text: "Searching marketplace..."; color: AppColor.sublabel }
        }
    }
    Component { id: gap32; Item { height: 32 } }

    component EmptyCard: Rectangle {
        id: emptyCard
        property string iconName
        property string title
        property string body
        x: 24; width: section.width - 48
        height: emptyColumn.implicitHeight + 48
        radius: 16
        color: "transparent"
        border.color: Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.12)
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            IconImage { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; source: "qrc:/components/icons/" + emptyCard.iconName + ".svg"; color: AppColor.hint }
            AppLabel { anchors.horizontalCenter: parent.horizontalCenter; text: emptyCard.title; font.pixelSize: 15; font.bold: true; color: AppColor.label }
            AppLabel { width: parent.width; text: emptyCard.body; font.pixelSize: 12; color: AppColor.sublabel; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap }
        }
    }
    Component {
        id: noStores
        Item {
            width: section.width; height: storesEmpty.height + 96
            EmptyCard { id: storesEmpty; objectName: "noStores"; y: 48; iconName: "storefront"; title: "No stores found"; body: "No stores matching \"" + section.query + "\" were found." }
        }
    }
    Component {
        id: noListings
        Item {
            width: section.width; height: listingsEmpty.height + 96
            EmptyCard { id: listingsEmpty; objectName: "noListings"; y: 48; iconName: "search_off"; title: "No listings found"; body: "Try adjusting your search terms or filter constraints for \"" + section.query + "\"." }
        }
    }
    Component {
        id: results
        Column {
            width: section.width
            ListingMasonryGrid {
                x: 16; width: parent.width - 32
                visible: section.resultCount > 0
                model: section.controller.searchResultsModel
                viewMode: section.controller.viewMode
                columns: ListingRecord.homeColumns(section.windowWidth)
                viewportTop: section.viewportTop - listings.y - parent.y - y
                viewportHeight: section.viewportHeight
                onFavoriteToggle: (id) => section.controller.startToggleFavorite(id)
                onAddToCart: (record) => section.addToCart(record)
            }
            Item {
                width: parent.width
                height: section.controller.isLoadingMoreSearch || endLine.visible ? 24 + 24 + 20 : 0
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    visible: section.controller.isLoadingMoreSearch
                    BusyIndicator { width: 20; height: 20; running: parent.visible; Material.accent: section.accent }
                    AppLabel { text: "Loading more results..."; color: AppColor.sublabel; anchors.verticalCenter: parent.verticalCenter }
                }
                AppLabel {
                    id: endLine
                    objectName: "endOfResults"
                    anchors.centerIn: parent
                    visible: !section.controller.isLoadingMoreSearch && !section.controller.hasMoreSearch && section.resultCount >= 8
                    text: "— You've reached the end of the results —"
                    font.italic: true; font.pixelSize: 12
                    color: AppColor.hint
                }
            }
            Item { width: 1; height: 32 }
        }
    }
}
