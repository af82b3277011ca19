// "Add Registered Customer": searches the marketplace's registered users by
// phone or e-mail and links one to the business as a new customer. Enter
// or the search button searches; typing alone does not.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "addCustomerDialog"
    property var controller
    readonly property var users: controller ? controller.userResults : []
    title: "Add Registered Customer"
    maxWidth: 480

    function search() {
        const q = queryField.text.trim()
        if (q !== "")
            dialog.controller.startSearchUsers(q)
    }

    Connections {
        target: dialog.controller
        function onLinkFinished(userId, ok) {
            // The controller shows the outcome; the dialog closes on success.
            if (ok)
                dialog.close()
        }
    }

    AppLabel {
        text: "Search by phone or email"
        color: AppColor.label
        font.weight: Font.DemiBold
    }
    RowLayout {
        Layout.fillWidth: true
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 10
            color: AppColor.inputBackground
            border.width: queryField.activeFocus ? 2 : 1
            border.color: queryField.activeFocus ? AppColor.primaryInk : Qt.rgba(0.5, 0.5, 0.5, 0.25)
            TextField {
                id: queryField
                objectName: "customerUserQuery"
                Accessible.name: "Search by phone or email"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                background: null
                color: AppColor.label
                placeholderText: "Enter phone or email"
                placeholderTextColor: AppColor.hint
                selectByMouse: true
                Keys.onReturnPressed: dialog.search()
                Keys.onEnterPressed: dialog.search()
                Component.onCompleted: forceActiveFocus()
            }
        }
        AppIconButton {
            objectName: "customerUserSearch"
            glyph: "search"
            label: "Search"
            onClicked: dialog.search()
        }
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: !!dialog.controller && dialog.controller.isSearching
        running: visible
    }
    AppLabel {
        objectName: "customerNoUsers"
        Layout.fillWidth: true
        visible: !!dialog.controller && !dialog.controller.isSearching && dialog.users.length === 0
        text: "No users found. Try a different query."
        color: AppColor.sublabel
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    ListView {
        Layout.fillWidth: true
        Layout.preferredHeight: 200
        visible: !!dialog.controller && !dialog.controller.isSearching && dialog.users.length > 0
        clip: true
        model: visible ? dialog.users : []
        spacing: 8
        delegate: RowLayout {
            id: userRow
            required property var modelData
            required property int index
            width: ListView.view.width
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
                AppGlyph { anchors.centerIn: parent; text: "person"; font.pixelSize: 22; color: AppColor.primaryInk }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    objectName: "customerUserTitle_" + userRow.index
                    Layout.fillWidth: true
                    text: userRow.modelData.title
                    color: AppColor.label
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "customerUserSubtitle_" + userRow.index
                    Layout.fillWidth: true
                    text: userRow.modelData.subtitle
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            AppButton {
                objectName: "customerUserAdd_" + userRow.index
                highlighted: true
                enabled: !dialog.controller.isLinking
                text: "Add"
                onClicked: dialog.controller.startLinkCustomer(String(userRow.modelData.id))
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "addCustomerClose"
            flat: true
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
