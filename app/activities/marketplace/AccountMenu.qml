// The avatar's account menu and, after "Switch Business", the business
// sub-menu, both opened 45 px below the avatar button's top edge. Each
// entry hands its value to `chosen`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

AppPopup {
    id: menu
    objectName: business ? "businessMenu" : "accountMenu"

    // false: the account menu; true: the business sub-menu.
    property bool business: false
    property string userName
    property string userEmail
    property string avatarSource
    property bool appearanceDark: AppTheme.dark
    property string locationText
    property var memberships: []
    signal chosen(string value)

    readonly property color danger: "#F44336"
    readonly property color accent: "#35A79C"

    width: 280
    padding: 6
    radius: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 12
        color: menu.business ? (menu.appearanceDark ? "#1A1D2E" : "white") : AppColor.surface
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
    }

    function pick(value) {
        close()
        chosen(value)
    }

    component Entry: ItemDelegate {
        id: entry
        property string value
        property string label
        property string trailingIcon
        property string leadingIcon
        property color tint: AppColor.label
        property bool bold: false
        objectName: "menu_" + value
        Accessible.name: label
        Layout.fillWidth: true
        implicitHeight: 48
        onClicked: menu.pick(value)
        contentItem: RowLayout {
            spacing: 10
            AppLabel {
                visible: entry.leadingIcon !== ""
                text: entry.leadingIcon; font.family: "Material Icons"; font.pixelSize: 20; color: entry.tint
            }
            AppLabel {
                objectName: "menuLabel_" + entry.value
                Layout.fillWidth: true
                text: entry.label
                color: entry.tint
                font.bold: entry.bold
                elide: Text.ElideRight
            }
            AppLabel {
                visible: entry.trailingIcon !== ""
                text: entry.trailingIcon; font.family: "Material Icons"; font.pixelSize: 20; color: AppColor.sublabel
            }
        }
    }
    component Divider: Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3 }

    contentItem: ColumnLayout {
        spacing: 0

        // The account menu.
        RowLayout {
            visible: !menu.business
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 10
            AvatarImage { size: 40; source: menu.avatarSource; name: menu.userName !== "" ? menu.userName : "User" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    objectName: "menuUserName"
                    Layout.fillWidth: true
                    text: menu.userName !== "" ? menu.userName : "Guest User"
                    font.bold: true
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "menuUserEmail"
                    Layout.fillWidth: true
                    visible: menu.userEmail !== ""
                    text: menu.userEmail
                    font.pixelSize: 12
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
        }
        Divider { visible: !menu.business }
        Entry { visible: !menu.business; value: "switch_business"; label: "Switch Business"; trailingIcon: "chevron_right" }
        Entry {
            visible: !menu.business
            value: "appearance"
            label: "Appearance: " + (menu.appearanceDark ? "Dark" : "Light")
            trailingIcon: menu.appearanceDark ? "dark_mode" : "light_mode"
        }
        Entry { visible: !menu.business; value: "location"; label: "Location: " + menu.locationText; trailingIcon: "location_on" }
        Divider { visible: !menu.business }
        Entry { visible: !menu.business && Pages.hasRoute("/chat-list"); value: "messages"; label: "Messages"; trailingIcon: "chat_bubble_outline" }
        Entry { visible: !menu.business; value: "settings"; label: "Settings" }
        Entry { visible: !menu.business; value: "logout"; label: "Logout"; tint: menu.danger }

        // The business sub-menu.
        Entry { visible: menu.business; value: "back"; label: "Your Business"; leadingIcon: "arrow_back"; bold: true }
        Divider { visible: menu.business }
        Entry { visible: menu.business; value: "marketplace"; label: "Vendrova Marketplace"; leadingIcon: "storefront" }
        Divider { visible: menu.business }
        AppLabel {
            objectName: "noBusinessYet"
            visible: menu.business && menu.memberships.length === 0
            Layout.margins: 12
            text: "You do not have any business yet"
            font.pixelSize: 12
            color: AppColor.sublabel
        }
        Repeater {
            model: menu.business ? menu.memberships : []
            delegate: ItemDelegate {
                id: m
                required property var modelData
                readonly property bool active: modelData.is_active !== false
                readonly property string role: modelData.role ? String(modelData.role) : ""
                objectName: "menu_business_" + modelData.business_id
                Accessible.name: modelData.name ? String(modelData.name) : "Business"
                Layout.fillWidth: true
                implicitHeight: 56
                onClicked: menu.pick("business_" + modelData.business_id)
                contentItem: RowLayout {
                    spacing: 10
                    AppLabel { text: "storefront"; font.family: "Material Icons"; font.pixelSize: 20; color: menu.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppLabel {
                            Layout.fillWidth: true
                            text: m.modelData.name ? String(m.modelData.name) : "Unknown Business"
                            elide: Text.ElideRight
                        }
                        Row {
                            spacing: 6
                            AppLabel { visible: m.role !== ""; text: m.role; font.pixelSize: 11; color: AppColor.sublabel }
                            Rectangle {
                                width: tag.implicitWidth + 10; height: tag.implicitHeight + 2; radius: 4
                                color: m.active ? Qt.rgba(0.2, 0.7, 0.3, 0.15) : Qt.rgba(0.5, 0.5, 0.5, 0.15)
                                AppLabel {
                                    id: tag
                                    objectName: "membershipTag"
                                    anchors.centerIn: parent
                                    text: m.active ? "Active" : "Inactive"
                                    font.pixelSize: 10
                                    color: m.active ? "#2E7D32" : AppColor.sublabel
                                }
                            }
                        }
                    }
                }
            }
        }
        Entry { visible: menu.business; value: "create_business"; label: "Create new business"; leadingIcon: "add" }
        Divider { visible: menu.business }
        Entry { visible: menu.business; value: "logout"; label: "Logout"; leadingIcon: "logout"; tint: menu.danger }
    }
}
