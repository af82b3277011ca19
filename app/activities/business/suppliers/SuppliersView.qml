// The "suppliers" tab of the workspace: the business's suppliers with a
// search, adding, editing and deleting them, and the two ways into
// restocking: "Restock from Supplier" on a supplier's card opens the
// restock form for that supplier, and the history button the restock
// history. Everything shown comes from the SuppliersController registered
// here, in the business home's route.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "suppliersView"

    // Registered once, in the business home's route (the business home
    // builds its tab pages inside that route's scope), so that the list
    // outlasts switches between tabs.
    readonly property SuppliersController suppliers: Services.put("SuppliersController") as SuppliersController
    readonly property color green: AppColor.primaryInk
    readonly property bool wide: width >= 600
    // The ids of the expanded cards.
    property var expanded: ({})

    function showAddSupplierDialog() {
        Dialogs.open(Qt.resolvedUrl("SupplierDialog.qml"), { suppliers: view.suppliers })
    }
    function showEditSupplierDialog(supplier) {
        Dialogs.open(Qt.resolvedUrl("SupplierDialog.qml"), { suppliers: view.suppliers, supplier: supplier })
    }
    function showDeleteConfirmation(supplier) {
        Dialogs.open("qrc:/activities/business/catalogue/InventoryConfirmDialog.qml", {
            objectName: "deleteSupplierDialog",
            title: "Delete Supplier",
            message: "Are you sure you want to delete " + supplier.name + "? This action cannot be undone.",
            confirmAction: function() {
                if (view.suppliers)
                    view.suppliers.submitDelete("delete-" + supplier.id, supplier.id)
            }
        })
    }
    function openRestockForm(supplierId) {
        Pages.openPage("RestockFormView", { supplierId: supplierId })
    }
    function openHistory() {
        Pages.openPage("RestockHistoryView")
    }
    function toggle(id) {
        const next = Object.assign({}, expanded)
        if (next[id])
            delete next[id]
        else
            next[id] = true
        expanded = next
    }

    Rectangle {
        anchors.fill: parent
        color: AppColor.pageBackground
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // Title, history and "Add Supplier".
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    Layout.fillWidth: true
                    text: "Suppliers"
                    color: AppColor.label
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: "Manage your supply chain and restock inventory"
                    color: AppColor.sublabel
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
            AppIconButton {
                objectName: "restockHistoryButton"
                label: "View Restock History"
                glyph: "history"
                glyphColor: view.green
                onClicked: view.openHistory()
            }
            AppButton {
                objectName: "addSupplierButton"
                text: view.wide ? "Add Supplier" : ""
                Accessible.name: "Add Supplier"
                icon.source: "qrc:/activities/business/icons/add_box.svg"
                font.capitalization: Font.MixedCase
                Material.background: AppColor.primaryFill
                Material.foreground: AppColor.onPrimary
                ToolTip.visible: !view.wide && hovered
                ToolTip.text: "Add Supplier"
                onClicked: view.showAddSupplierDialog()
            }
        }

        // The search.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 46
            radius: 10
            color: AppColor.inputBackground
            border.width: search.activeFocus ? 2 : 1
            border.color: search.activeFocus ? view.green
                                             : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                Glyph {
                    text: "search"
                    color: AppColor.sublabel
                }
                TextField {
                    id: search
                    objectName: "supplierSearch"
                    Accessible.name: "Search suppliers"
                    Layout.fillWidth: true
                    background: null
                    color: AppColor.label
                    placeholderText: "Search suppliers by name, phone or email..."
                    placeholderTextColor: AppColor.hint
                    selectByMouse: true
                    Component.onCompleted: if (view.suppliers) text = view.suppliers.searchText
                    onTextChanged: if (view.suppliers) view.suppliers.searchText = text
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property var rows: view.suppliers ? view.suppliers.filteredSuppliers : []

            BusyIndicator {
                objectName: "suppliersSpinner"
                anchors.centerIn: parent
                visible: view.suppliers !== null && view.suppliers.isLoading && view.suppliers.suppliers.length === 0
                running: visible
            }

            ColumnLayout {
                objectName: "noSuppliers"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 380)
                visible: view.suppliers !== null && !view.suppliers.isLoading && parent.rows.length === 0
                spacing: 8
                Glyph {
                    Layout.alignment: Qt.AlignHCenter
                    text: "local_shipping"
                    size: 56
                    color: AppColor.hint
                }
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "No suppliers found"
                    color: AppColor.label
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Add a supplier or try adjusting your search query"
                    color: AppColor.sublabel
                }
            }

            ListView {
                id: list
                objectName: "suppliersList"
                anchors.fill: parent
                clip: true
                spacing: 10
                model: parent.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: card
                    objectName: "supplierCard_" + modelData.id
                    required property var modelData
                    readonly property bool open: view.expanded[modelData.id] === true
                    width: ListView.view.width
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: 12
                    color: AppColor.surface
                    border.width: 1
                    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)

                    ColumnLayout {
                        id: cardColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 12
                        spacing: 10

                        // The collapsed card: a tap opens or closes it.
                        ItemDelegateRow {
                            Layout.fillWidth: true
                            objectName: "supplierHeader_" + card.modelData.id
                            name: card.modelData.name
                            phone: card.modelData.phone
                            open: card.open
                            onToggled: view.toggle(card.modelData.id)
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: card.open
                            spacing: 6
                            AppLabel {
                                objectName: "supplierEmailLine"
                                Layout.fillWidth: true
                                text: "Email: " + (card.modelData.email !== "" ? card.modelData.email : "N/A")
                                color: AppColor.label
                                wrapMode: Text.Wrap
                            }
                            AppLabel {
                                objectName: "supplierAddressLine"
                                Layout.fillWidth: true
                                text: "Address: " + (card.modelData.address !== "" ? card.modelData.address : "N/A")
                                color: AppColor.label
                                wrapMode: Text.Wrap
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                spacing: 4
                                AppButton {
                                    objectName: "restockFromSupplier_" + card.modelData.id
                                    text: "Restock from Supplier"
                                    font.capitalization: Font.MixedCase
                                    Material.background: AppColor.primaryFill
                                    Material.foreground: AppColor.onPrimary
                                    onClicked: view.openRestockForm(card.modelData.id)
                                }
                                Item { Layout.fillWidth: true }
                                AppIconButton {
                                    objectName: "editSupplier_" + card.modelData.id
                                    label: "Edit Supplier"
                                    glyph: "edit"
                                    glyphColor: "#2F65F6"
                                    onClicked: view.showEditSupplierDialog(card.modelData)
                                }
                                AppIconButton {
                                    objectName: "deleteSupplier_" + card.modelData.id
                                    label: "Delete Supplier"
                                    glyph: "delete"
                                    glyphColor: AppColor.dangerText
                                    onClicked: view.showDeleteConfirmation(card.modelData)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The card's header row: store icon, name and phone, and the chevron.
    component ItemDelegateRow: AbstractButton {
        id: row
        property string name
        property string phone
        property bool open: false
        signal toggled()
        Accessible.name: name
        Accessible.role: Accessible.Button
        implicitHeight: 48
        onClicked: toggled()
        background: null
        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Qt.rgba(0.21, 0.65, 0.61, 0.15)
                Glyph {
                    anchors.centerIn: parent
                    text: "store"
                    color: AppColor.primaryInk
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    Layout.fillWidth: true
                    text: row.name
                    color: AppColor.label
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: row.phone !== "" ? row.phone : "No phone"
                    color: AppColor.sublabel
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            Glyph {
                text: row.open ? "expand_less" : "expand_more"
                color: AppColor.sublabel
                size: 24
            }
        }
    }
}
