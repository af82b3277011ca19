// "Restock History": every restock of the business, newest first, with the
// item, supplier, staff member, quantity, unit cost and total value in the
// business currency, narrowed to one supplier by the filter. Pushed by the
// suppliers page's history button; it only reads, through the
// RestockHistoryController registered here.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "restockHistoryView"

    readonly property RestockHistoryController controller: Services.put("RestockHistoryController") as RestockHistoryController
    readonly property color green: AppColor.primaryInk
    readonly property EntryListModel events: controller ? controller.filteredEvents : null
    background: Rectangle { color: AppColor.pageBackground }

    header: ToolBar {
        Material.background: AppColor.appBarBackground
        Material.foreground: AppColor.appBarForeground
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                icon.source: "qrc:/activities/business/icons/back.svg"
                icon.color: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Restock History"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The supplier filter.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 60
            color: AppColor.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                Glyph {
                    text: "filter_list"
                    color: AppColor.sublabel
                }
                AppLabel {
                    text: "Filter by Supplier:"
                    color: AppColor.label
                    font.weight: Font.DemiBold
                }
                AppComboBox {
                    id: filter
                    objectName: "supplierFilter"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 360
                    Accessible.name: "Filter by Supplier"
                    model: page.controller ? page.controller.supplierOptions : []
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: {
                        const options = page.controller ? page.controller.supplierOptions : []
                        const value = page.controller ? page.controller.filter : "ALL"
                        for (let i = 0; i < options.length; ++i)
                            if (options[i].id === value)
                                return i
                        return 0
                    }
                    onActivated: index => {
                        if (page.controller)
                            page.controller.filter = page.controller.supplierOptions[index].id
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "noRestocks"
                anchors.centerIn: parent
                visible: !page.events || page.events.count === 0
                spacing: 8
                Glyph {
                    Layout.alignment: Qt.AlignHCenter
                    text: "inventory_2"
                    size: 56
                    color: AppColor.hint
                }
                AppLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No restock events found."
                    color: AppColor.sublabel
                    font.pixelSize: 15
                }
            }

            ListView {
                id: list
                objectName: "restockList"
                anchors.fill: parent
                anchors.margins: 16
                clip: true
                spacing: 12
                model: page.events
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: card
                    objectName: "restockCard_" + card.entry.id
                    required property var entry
                    width: ListView.view.width
                    implicitHeight: cardColumn.implicitHeight + 28
                    radius: 12
                    color: AppColor.surface
                    border.width: 1
                    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)

                    ColumnLayout {
                        id: cardColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        spacing: 10

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Glyph {
                                text: "calendar_today"
                                size: 16
                                color: AppColor.sublabel
                            }
                            AppLabel {
                                objectName: "restockDate"
                                Layout.fillWidth: true
                                text: card.entry.dateText
                                color: AppColor.sublabel
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                implicitWidth: staffRow.implicitWidth + 16
                                implicitHeight: 24
                                radius: 12
                                color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.12)
                                RowLayout {
                                    id: staffRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Glyph {
                                        text: "person"
                                        size: 14
                                        color: AppColor.sublabel
                                    }
                                    AppLabel {
                                        objectName: "restockStaff"
                                        text: card.entry.staffName
                                        color: AppColor.label
                                        font.pixelSize: 12
                                    }
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            Rectangle {
                                Layout.preferredWidth: 40
                                Layout.preferredHeight: 40
                                Layout.alignment: Qt.AlignTop
                                radius: 10
                                color: Qt.rgba(AppColor.successFill.r, AppColor.successFill.g, AppColor.successFill.b, 0.15)
                                Glyph {
                                    anchors.centerIn: parent
                                    text: "add_shopping_cart"
                                    color: AppColor.successText
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                AppLabel {
                                    objectName: "restockItem"
                                    Layout.fillWidth: true
                                    text: card.entry.itemName
                                    color: AppColor.label
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                    wrapMode: Text.Wrap
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    Glyph {
                                        text: "store"
                                        size: 14
                                        color: AppColor.sublabel
                                    }
                                    AppLabel {
                                        objectName: "restockSupplier"
                                        Layout.fillWidth: true
                                        text: card.entry.supplierName
                                        color: AppColor.sublabel
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: figures.implicitHeight + 20
                            radius: 10
                            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.07)
                            RowLayout {
                                id: figures
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: 12
                                spacing: 8
                                Figure {
                                    objectName: "restockQuantity"
                                    caption: "Quantity Added"
                                    value: "+" + card.entry.quantity
                                    valueColor: AppColor.successText
                                }
                                Figure {
                                    objectName: "restockUnitCost"
                                    caption: "Unit Cost"
                                    value: card.entry.unitCostText !== "" ? card.entry.unitCostText : "—"
                                }
                                Figure {
                                    objectName: "restockTotal"
                                    caption: "Total Value"
                                    value: card.entry.totalText !== "" ? card.entry.totalText : "—"
                                    heavy: true
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: card.entry.notes !== ""
                            spacing: 6
                            Glyph {
                                Layout.alignment: Qt.AlignTop
                                text: "notes"
                                size: 16
                                color: AppColor.sublabel
                            }
                            AppLabel {
                                objectName: "restockNotes"
                                Layout.fillWidth: true
                                text: "Note: " + card.entry.notes
                                color: AppColor.sublabel
                                font.italic: true
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    component Figure: ColumnLayout {
        property string caption
        property string value
        property color valueColor: AppColor.label
        property bool heavy: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 2
        AppLabel {
            Layout.fillWidth: true
            text: parent.caption
            color: AppColor.sublabel
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        AppLabel {
            Layout.fillWidth: true
            text: parent.value
            color: parent.valueColor
            font.pixelSize: 15
            font.weight: parent.heavy ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
        }
    }
}
