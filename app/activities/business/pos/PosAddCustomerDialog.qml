// "Add Registered Customer": searches the marketplace's registered users by
// phone or e-mail and links one to the business as the sale's customer.
// Enter searches; Tab reaches each "Link"; Escape closes.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "posAddCustomerDialog"
    property var controller
    readonly property var users: controller ? controller.userResults : []
    title: "Add Registered Customer"
    maxWidth: 480

    function search() {
        const q = queryField.text.trim()
        if (q !== "")
            dialog.controller.startSearchUsers(q)
    }

    AppLabel {
        id: queryCaption
        text: "Search by phone or email"
        color: AppColor.label
        font.weight: Font.DemiBold
    }
    RowLayout {
        Layout.fillWidth: true
        AppTextField {
            id: queryField
            objectName: "posUserQuery"
            boxHeight: 44
            accessibleName: queryCaption.text
            placeholder: "Enter phone or email"
            Keys.onReturnPressed: dialog.search()
            Keys.onEnterPressed: dialog.search()
            Component.onCompleted: input.forceActiveFocus()
        }
        ToolButton {
            objectName: "posUserSearch"
            icon.source: "qrc:/components/icons/search.svg"
            icon.color: AppColor.primaryInk
            Accessible.name: "Search"
            onClicked: dialog.search()
        }
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: !!dialog.controller && dialog.controller.isSearchingUsers
        running: visible
    }
    AppLabel {
        objectName: "posNoUsers"
        Layout.fillWidth: true
        visible: !!dialog.controller && !dialog.controller.isSearchingUsers && dialog.users.length === 0
        text: "No users found. Try a different query."
        color: AppColor.sublabel
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog.controller && !dialog.controller.isSearchingUsers ? dialog.users : []
        delegate: RowLayout {
            id: userRow
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
                IconImage {
                    anchors.centerIn: parent
                    source: "icons/person.svg"
                    sourceSize: Qt.size(22, 22)
                    color: AppColor.primaryInk
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    Layout.fillWidth: true
                    text: userRow.modelData.name || "Unknown User"
                    color: AppColor.label
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: (userRow.modelData.phone || "") + "\n" + (userRow.modelData.email || "")
                    color: AppColor.sublabel
                    font.pixelSize: 12
                }
            }
            AppButton {
                objectName: "posLink_" + userRow.index
                visible: !dialog.controller.isLinkingUser
                highlighted: true
                text: "Link"
                function link() {
                    const done = function() {
                        if (dialog && !dialog.controller.isLinkingUser) {
                            dialog.controller.isLinkingUserChanged.disconnect(done)
                            dialog.close()
                        }
                    }
                    dialog.controller.isLinkingUserChanged.connect(done)
                    dialog.controller.startLinkUser(String(userRow.modelData.id))
                }
                onClicked: link()
                Keys.onReturnPressed: link()
                Keys.onEnterPressed: link()
            }
            BusyIndicator {
                visible: dialog.controller.isLinkingUser
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "posAddCustomerClose"
            flat: true
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
