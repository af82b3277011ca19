// The customers tab: the business's customers (local rows after a merge
// with the backend), searched by name, phone or e-mail, each in a card that
// opens to its details; "Add Customer" links a registered marketplace user.
// Everything lives in CustomersController, which outlives the page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "customersView"

    property var controller
    readonly property CustomersController customers: Services.put("CustomersController") as CustomersController

    function money(amount) {
        return BusinessCurrency.known ? BusinessCurrency.format(amount) : "—"
    }
    // Opens the card of row `index` (when it is built); true when it is.
    function expandCard(index) {
        const card = list.itemAtIndex(index)
        if (card)
            card.expanded = true
        return !!card
    }
    function openAdd() {
        view.customers.clearUserResults()
        Dialogs.open(Qt.resolvedUrl("AddCustomerDialog.qml"), { controller: view.customers })
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    Layout.fillWidth: true
                    text: "Customers"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: AppColor.label
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: "Manage customer profiles and transaction histories"
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
            AppButton {
                objectName: "addCustomerButton"
                highlighted: true
                text: "Add Customer"
                icon.source: "qrc:/components/icons/add.svg"
                onClicked: view.openAdd()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 48
            radius: 10
            color: AppColor.inputBackground
            border.width: searchField.activeFocus ? 2 : 1
            border.color: searchField.activeFocus ? AppColor.primaryInk : Qt.rgba(0.5, 0.5, 0.5, 0.25)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                AppGlyph { text: "search"; font.pixelSize: 20; color: AppColor.hint }
                TextField {
                    id: searchField
                    objectName: "customerSearch"
                    Accessible.name: "Search customers"
                    Layout.fillWidth: true
                    background: null
                    color: AppColor.label
                    placeholderText: "Search by name, phone or email..."
                    placeholderTextColor: AppColor.hint
                    selectByMouse: true
                    text: view.customers.searchQuery
                    onTextChanged: view.customers.searchQuery = text
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "customersLoading"
                anchors.centerIn: parent
                visible: view.customers.isLoading && view.customers.customerCount === 0
                running: visible
            }
            ColumnLayout {
                objectName: "customersError"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !view.customers.isLoading && view.customers.errorMessage !== "" && view.customers.customerCount === 0
                spacing: 8
                AppGlyph { Layout.alignment: Qt.AlignHCenter; text: "error_outline"; font.pixelSize: 48; color: AppColor.dangerText }
                AppLabel { Layout.alignment: Qt.AlignHCenter; text: view.customers.errorMessage; color: AppColor.label }
                AppButton { objectName: "customersRetry"; Layout.alignment: Qt.AlignHCenter; text: "Try again"; onClicked: view.customers.startLoadCustomers() }
            }
            ColumnLayout {
                objectName: "customersEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !(view.customers.isLoading && view.customers.customerCount === 0) && !errorVisible
                         && view.customers.filteredCustomers.length === 0
                readonly property bool errorVisible: view.customers.errorMessage !== "" && view.customers.customerCount === 0
                spacing: 8
                AppGlyph { Layout.alignment: Qt.AlignHCenter; text: "people"; font.pixelSize: 56; color: AppColor.hint }
                AppLabel { Layout.alignment: Qt.AlignHCenter; text: "No customers found"; color: AppColor.label; font.weight: Font.DemiBold }
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Add a customer or try adjusting your search query"
                    color: AppColor.sublabel
                }
            }
            ListView {
                id: list
                objectName: "customersList"
                anchors.fill: parent
                clip: true
                spacing: 10
                bottomMargin: 24
                model: view.customers.filteredCustomers
                visible: count > 0
                ScrollBar.vertical: ScrollBar {}
                // Pulling the list down past its top reloads it.
                onDragEnded: if (contentY < originY - 80) view.customers.startLoadCustomers()
                delegate: CustomerCard {
                    required property var modelData
                    required property int index
                    objectName: "customerCard_" + index
                    x: 16
                    width: list.width - 32
                    customer: modelData
                    formatMoney: view.money
                }
            }
        }
    }
}
