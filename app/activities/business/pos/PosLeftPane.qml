// The left part of the POS page: the check-price card, the catalogue
// search with its results floating over the cart, and the cart.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

FocusScope {
    id: pane
    property var controller
    signal editPrice(var line)
    signal openListing(string listingId)

    implicitHeight: column.implicitHeight
    readonly property var results: controller ? controller.searchResults : []
    // The highlighted search result (Down/Up), -1 for none.
    property int highlighted: results.length > 0 ? 0 : -1
    onResultsChanged: highlighted = results.length > 0 ? 0 : -1

    // The catalogue search: the focus comes back here when a dialog closes.
    readonly property Item searchField: searchInput
    function focusSearch() { searchInput.forceActiveFocus() }
    function addResult(index) {
        if (index < 0 || index >= results.length)
            return
        controller.addSearchResult(results[index].id)
        searchInput.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        width: pane.width
        spacing: 16

        PosPriceCard {
            Layout.fillWidth: true
            visible: !!pane.controller && pane.controller.lastCheckedListing.id !== undefined
            controller: pane.controller
        }

        // The search field; its results float over the cart below it.
        Item {
            id: searchBox
            Layout.fillWidth: true
            implicitHeight: 52
            z: 2

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: AppColor.surface
                border.width: searchInput.activeFocus ? 2 : 1
                border.color: searchInput.activeFocus ? AppColor.primaryInk
                                                      : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 8
                    IconImage {
                        source: "qrc:/components/icons/search.svg"
                        sourceSize: Qt.size(22, 22)
                        color: AppColor.sublabel
                    }
                    TextField {
                        id: searchInput
                        objectName: "posSearchField"
                        Accessible.name: "Search POS catalogue"
                        Layout.fillWidth: true
                        background: null
                        leftPadding: 0
                        topPadding: 0
                        bottomPadding: 0
                        placeholderText: "Search products/services by name, brand, model, or barcode..."
                        placeholderTextColor: AppColor.hint
                        color: AppColor.label
                        text: pane.controller ? pane.controller.searchController.text : ""
                        onTextEdited: {
                            pane.controller.searchController.text = text
                            pane.controller.startSearchListings(text)
                        }
                        Keys.onDownPressed: pane.highlighted = Math.min(pane.results.length - 1, pane.highlighted + 1)
                        Keys.onUpPressed: pane.highlighted = Math.max(pane.results.length > 0 ? 0 : -1, pane.highlighted - 1)
                        Keys.onReturnPressed: (event) => { event.accepted = pane.results.length > 0; pane.addResult(pane.highlighted) }
                        Keys.onEnterPressed: (event) => { event.accepted = pane.results.length > 0; pane.addResult(pane.highlighted) }
                        Keys.onEscapePressed: (event) => {
                            event.accepted = text.length > 0
                            if (text.length > 0) {
                                pane.controller.searchController.text = ""
                                pane.controller.startSearchListings("")
                            }
                        }
                    }
                    ToolButton {
                        objectName: "posSearchClear"
                        Accessible.name: "Clear search"
                        visible: !!pane.controller && pane.controller.searchQuery !== ""
                        focusPolicy: Qt.NoFocus
                        icon.source: "qrc:/components/icons/clear.svg"
                        icon.color: AppColor.sublabel
                        onClicked: {
                            pane.controller.searchController.text = ""
                            pane.controller.startSearchListings("")
                            searchInput.forceActiveFocus()
                        }
                    }
                }
            }

            Rectangle {
                objectName: "posSearchResults"
                visible: pane.results.length > 0
                y: parent.height + 4
                width: parent.width
                height: Math.min(300, resultList.contentHeight + 8)
                radius: 12
                color: AppColor.surface
                border.width: 1
                border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                ListView {
                    id: resultList
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    model: pane.results
                    currentIndex: pane.highlighted
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ItemDelegate {
                        id: resultRow
                        required property var modelData
                        required property int index
                        objectName: "posResult_" + index
                        Accessible.name: String(modelData.name)
                        width: resultList.width
                        focusPolicy: Qt.NoFocus
                        highlighted: index === pane.highlighted
                        onClicked: pane.addResult(index)
                        contentItem: RowLayout {
                            spacing: 8
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                AppLabel {
                                    Layout.fillWidth: true
                                    text: resultRow.modelData.name
                                    font.weight: Font.Bold
                                    color: AppColor.label
                                    elide: Text.ElideRight
                                }
                                AppLabel {
                                    objectName: "posResultDetail_" + resultRow.index
                                    Layout.fillWidth: true
                                    // Brand and model when there are any, then the price.
                                    text: {
                                        const made = [resultRow.modelData.brand, resultRow.modelData.model]
                                                     .filter(function(t) { return !!t && t.trim() !== "" }).join(" ")
                                        const price = resultRow.modelData.priceProblem
                                                      ? "Price unavailable"
                                                      : pane.controller.formatMoney(resultRow.modelData.sellingPrice)
                                        return made !== "" ? made + " • " + price : price
                                    }
                                    color: AppColor.sublabel
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                }
                            }
                            AppButton {
                                text: "Add"
                                highlighted: true
                                focusPolicy: Qt.NoFocus
                                onClicked: pane.addResult(resultRow.index)
                            }
                        }
                    }
                }
            }
        }

        PosCartList {
            Layout.fillWidth: true
            controller: pane.controller
            onEditPrice: (line) => pane.editPrice(line)
            onOpenListing: (listingId) => pane.openListing(listingId)
        }
    }
}
