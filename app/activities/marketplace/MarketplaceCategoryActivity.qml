// "/marketplace-category": the listings of one global category near the
// shopper, paged (the next page loads near the end of the scroll), with
// the item-type chips, the sort menu, the layout switch, the search field
// (applied on Enter) and the subcategory strip.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "categoryActivity"

    readonly property MarketplaceCategoryController controller: Services.put("MarketplaceCategoryController") as MarketplaceCategoryController
    readonly property string name: controller ? controller.categoryName : ""
    readonly property int count: controller ? controller.listingsModel.count : 0
    readonly property int columns: width > 1200 ? 5 : width > 900 ? 4 : width > 600 ? 3 : 2
    readonly property color accent: AppColor.primaryInk

    Rectangle { anchors.fill: parent; color: AppColor.background }

    component Chip: AbstractButton {
        id: chip
        Accessible.name: text
        property bool selected: false
        implicitHeight: 34
        implicitWidth: chipText.implicitWidth + 28
        background: Rectangle {
            radius: 17
            color: chip.selected ? page.accent : AppColor.surface
            border.color: chip.selected ? page.accent : Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
        contentItem: AppLabel {
            id: chipText
            text: chip.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: chip.selected ? AppColor.onPrimary : AppColor.label
            font.pixelSize: 13
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // App bar
        Rectangle {
            Layout.fillWidth: true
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
                objectName: "categoryTitle"
                anchors.verticalCenter: parent.verticalCenter
                x: 56
                width: parent.width - 120
                elide: Text.ElideRight
                text: page.name
                font.pixelSize: 20
                font.bold: true
            }
            CartButton {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        TextField {
            id: searchField
            objectName: "categorySearchField"
            Accessible.name: "Search in " + page.name
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search in " + page.name + "..."
            leftPadding: 40
            rightPadding: clearButton.visible ? 44 : 12
            onAccepted: page.controller.setSearchQuery(text)
            AppGlyph {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                text: "search"
                font.capitalization: Font.MixedCase; font.pixelSize: 22
                color: AppColor.hint
            }
            AppIconButton {
                id: clearButton
                objectName: "clearSearchButton"
                label: "Clear search"
                visible: page.controller && page.controller.searchQuery.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: "close"
                glyphSize: 20
                onClicked: { searchField.clear(); page.controller.setSearchQuery("") }
            }
        }

        // Filter row: item types, sort, layout.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.leftMargin: 16
            spacing: 8
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                contentWidth: typeRow.implicitWidth
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: typeRow
                    spacing: 8
                    Repeater {
                        model: [{ type: "", label: "All Listings" }, { type: "PRODUCT", label: "Products" }, { type: "SERVICE", label: "Services" }]
                        delegate: Chip {
                            required property var modelData
                            objectName: "typeChip_" + (modelData.type.length > 0 ? modelData.type : "ALL")
                            text: modelData.label
                            selected: page.controller && page.controller.selectedItemType === modelData.type
                            onClicked: page.controller.selectItemType(modelData.type)
                        }
                    }
                }
            }
            AppButton {
                id: sortButton
                objectName: "sortButton"
                flat: true
                text: page.controller ? page.controller.sortLabel(page.controller.sortBy) : ""
                icon.source: "qrc:/components/icons/sort.svg"
                onClicked: sortMenu.open()
                AppMenu {
                    id: sortMenu
                    objectName: "sortMenu"
                    y: sortButton.height
                    Repeater {
                        model: page.controller ? page.controller.sortOptions() : []
                        delegate: AppMenuItem {
                            required property var modelData
                            objectName: "sort_" + modelData.key
                            text: modelData.label
                            onTriggered: page.controller.selectSortBy(modelData.key)
                        }
                    }
                }
            }
            ViewModeToggleWidget {
                objectName: "viewModeToggle"
                currentMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                onModeChanged: mode => page.controller.setViewMode(mode)
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3 }

        Flickable {
            objectName: "subcategoryStrip"
            visible: page.controller && page.controller.subcategories.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 52 : 0
            contentWidth: subRow.implicitWidth + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: subRow
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Chip {
                    objectName: "subcategoryChip_all"
                    text: "All Subcategories"
                    selected: page.controller && !page.controller.hasSelectedSubcategory
                    onClicked: page.controller.selectSubcategory("")
                }
                Repeater {
                    model: page.controller ? page.controller.subcategories : []
                    delegate: Chip {
                        required property var modelData
                        required property int index
                        readonly property string subId: modelData.id !== undefined && modelData.id !== null ? String(modelData.id) : ""
                        objectName: "subcategoryChip_" + index
                        text: typeof modelData.name === "string" ? modelData.name : ""
                        selected: page.controller && page.controller.hasSelectedSubcategory
                                  && page.controller.selectedSubcategoryId === subId
                        onClicked: page.controller.selectSubcategory(subId)
                    }
                }
            }
        }
        Rectangle {
            visible: page.controller && page.controller.subcategories.length > 0
            Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "categoryLoading"
                anchors.centerIn: parent
                visible: page.controller && page.controller.isLoading
                running: visible
            }
            ColumnLayout {
                objectName: "categoryEmpty"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: page.controller && !page.controller.isLoading && page.count === 0
                AppGlyph { Layout.alignment: Qt.AlignHCenter; text: "inventory_2"; font.pixelSize: 56; color: AppColor.hint }
                AppLabel {
                    objectName: "categoryEmptyText"
                    Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: "No listings found in " + page.name
                    font.pixelSize: 16; font.bold: true
                }
                AppLabel {
                    Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: "Try clearing active filters or search terms."
                    color: AppColor.sublabel
                }
            }
            Flickable {
                id: flick
                objectName: "categoryScroll"
                anchors.fill: parent
                visible: page.controller && !page.controller.isLoading && page.count > 0
                contentHeight: grid.height + 32 + (moreIndicator.visible ? 56 : 0)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                function check() { if (page.controller) page.controller.onScroll(contentY, Math.max(0, contentHeight - height)) }
                onContentYChanged: check()
                onContentHeightChanged: check()
                onHeightChanged: check()
                ListingMasonryGrid {
                    id: grid
                    objectName: "categoryGrid"
                    x: 16; y: 16
                    width: flick.width - 32
                    model: page.controller ? page.controller.listingsModel : null
                    viewMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                    columns: page.columns
                    viewportTop: flick.contentY - y
                    viewportHeight: flick.height
                    onFavoriteToggle: id => page.controller.startToggleFavorite(id)
                    onAddToCart: record => Services.put("CartService").addToCart(record)
                }
                BusyIndicator {
                    id: moreIndicator
                    objectName: "categoryLoadingMore"
                    visible: page.controller && page.controller.isLoadingMore
                    running: visible
                    x: (flick.width - width) / 2
                    y: grid.y + grid.height + 8
                }
            }
        }
    }
}
