// "/marketplace-all-categories": every global category as a grid of tiles,
// narrowed by a search over category and subcategory names. It fetches
// nothing: the categories are those the marketplace home's controller holds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "allCategoriesActivity"

    // The home's controller; without one (the page opened on its own) no
    // categories are held.
    readonly property MarketplaceHomeController home: Services.find("MarketplaceHomeController") as MarketplaceHomeController
    readonly property var categories: home && home.globalCategories ? home.globalCategories : []
    readonly property bool homeLoading: home ? home.isLoading === true : false
    property string searchQuery: ""
    readonly property var shown: IconMapper.filterCategories(categories, searchQuery)
    readonly property int columns: width < 600 ? 2 : (width < 900 ? 3 : 4)
    readonly property real tileRatio: width < 600 ? 1.25 : 1.35
    readonly property color accent: AppColor.primaryInk

    Rectangle { anchors.fill: parent; color: AppColor.background }

    // App bar: back button and the centred title.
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
            anchors.centerIn: parent
            text: "All Categories"
            font.pixelSize: 20
            font.bold: true
        }
    }

    ColumnLayout {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 12

        AppLabel {
            objectName: "categoriesHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: "Explore our full range of " + page.categories.length + " product and service categories"
            color: AppColor.sublabel
            wrapMode: Text.WordWrap
        }

        TextField {
            id: searchField
            objectName: "categorySearchField"
            Accessible.name: "Search categories"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search categories or subcategories..."
            leftPadding: 40
            rightPadding: clearButton.visible ? 44 : 12
            onTextChanged: page.searchQuery = text
            AppGlyph {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                text: "search"
                font.capitalization: Font.MixedCase
                font.pixelSize: 22
                color: AppColor.hint
            }
            AppIconButton {
                id: clearButton
                objectName: "clearSearchButton"
                label: "Clear search"
                visible: searchField.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: "close"
                glyphSize: 20
                onClicked: searchField.clear()
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3 }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "categoriesLoading"
                anchors.centerIn: parent
                visible: page.homeLoading && page.categories.length === 0
                running: visible
            }
            AppLabel {
                objectName: "categoriesEmpty"
                anchors.centerIn: parent
                visible: !page.homeLoading && page.categories.length === 0
                text: "No categories available"
                color: AppColor.sublabel
            }
            AppLabel {
                objectName: "categoriesNoMatch"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: page.categories.length > 0 && page.shown.length === 0
                text: "No category matches \"" + page.searchQuery + "\""
                color: AppColor.sublabel
            }

            GridView {
                id: grid
                objectName: "categoryGrid"
                anchors.fill: parent
                anchors.margins: 16
                anchors.rightMargin: 4
                clip: true
                visible: page.shown.length > 0
                model: page.shown
                cellWidth: Math.floor((width - 12) / page.columns)
                cellHeight: (cellWidth - 12) / page.tileRatio + 12
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: cell
                    required property var modelData
                    required property int index
                    readonly property string name: modelData.name !== undefined && modelData.name !== null
                                                    ? String(modelData.name) : "Category"
                    readonly property int subCount: modelData.subcategories ? modelData.subcategories.length : 0
                    width: grid.cellWidth
                    height: grid.cellHeight

                    ItemDelegate {
                        objectName: "categoryTile_" + cell.index
                        Accessible.name: cell.name
                        x: 0; y: 0
                        width: parent.width - 12
                        height: parent.height - 12
                        background: Rectangle {
                            radius: 14
                            color: AppColor.surface
                            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.18)
                        }
                        onClicked: Navigator.open("/marketplace-category",
                                                  { "id": cell.modelData.id, "name": cell.name })

                        contentItem: ColumnLayout {
                            spacing: 4
                            Item { Layout.fillHeight: true }
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                width: 48; height: 48; radius: 24
                                color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.14)
                                AppGlyph {
                                    objectName: "categoryIcon"
                                    anchors.centerIn: parent
                                    text: IconMapper.icon(cell.modelData.material_icon_name)
                                    font.pixelSize: 26
                                    color: page.accent
                                }
                            }
                            AppLabel {
                                objectName: "categoryName"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: cell.name
                                font.bold: true
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                            }
                            AppLabel {
                                objectName: "subcategoryCount"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                visible: cell.subCount > 0
                                text: cell.subCount + " subcategories"
                                font.pixelSize: 12
                                color: AppColor.sublabel
                            }
                            AppLabel {
                                Layout.alignment: Qt.AlignHCenter
                                text: "Browse \u2192"
                                font.pixelSize: 11
                                color: AppColor.primaryInk
                            }
                            Item { Layout.fillHeight: true }
                        }
                    }
                }
            }
        }
    }
}
