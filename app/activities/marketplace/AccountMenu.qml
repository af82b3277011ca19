// The avatar's account menu and, after "Switch Business", the business
// sub-menu, both opened 45 px below the avatar button's top edge. Each
// entry hands its value to `chosen`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: root
    objectName: business ? "businessMenu" : "accountMenu"

    // false: the account menu; true: the business sub-menu.
    property bool business: false
    property string userName
    property string userEmail
    property string avatarSource
    property bool appearanceDark: AppTheme.dark
    property string locationText
    property var memberships: []
    // Read at all (an empty list then means none), and whether the last
    // read failed: "could not load" is not "none".
    property bool membershipsLoaded: false
    property bool membershipsFailed: false
    signal chosen(string value)

    readonly property color danger: AppColor.dangerText
    readonly property color accent: AppColor.primaryInk

    width: 280
    padding: 6
    radius: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 12
        color: root.business ? (root.appearanceDark ? "#1A1D2E" : "white") : AppColor.surface
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
    }

    function pick(value) {
        close()
        chosen(value)
    }

    // Menu items to a screen reader (a menu item's own role, which an
    // ItemDelegate given another role loses once a reader starts).
    component Entry: MenuItem {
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
        highlighted: hovered || visualFocus
        onClicked: root.pick(value)
        contentItem: RowLayout {
            spacing: 10
            AppGlyph {
                visible: entry.leadingIcon !== ""
                text: entry.leadingIcon; font.pixelSize: 20; color: entry.tint
            }
            AppLabel {
                objectName: "menuLabel_" + entry.value
                Layout.fillWidth: true
                text: entry.label
                color: entry.tint
                font.bold: entry.bold
                elide: Text.ElideRight
            }
            AppGlyph {
                visible: entry.trailingIcon !== ""
                text: entry.trailingIcon; font.pixelSize: 20; color: AppColor.sublabel
            }
        }
    }
    component Divider: Rectangle { Layout.fillWidth: true; height: 1; color: AppColor.hint; opacity: 0.3 }

    contentItem: ColumnLayout {
        spacing: 0

        // The account menu.
        RowLayout {
            visible: !root.business
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 10
            AvatarImage { size: 40; source: root.avatarSource; name: root.userName !== "" ? root.userName : "User" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    objectName: "menuUserName"
                    Layout.fillWidth: true
                    text: root.userName !== "" ? root.userName : "Guest User"
                    font.bold: true
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "menuUserEmail"
                    Layout.fillWidth: true
                    visible: root.userEmail !== ""
                    text: root.userEmail
                    font.pixelSize: 12
                    color: AppColor.sublabel
                    elide: Text.ElideRight
                }
            }
        }
        Divider { visible: !root.business }
        Entry { visible: !root.business; value: "switch_business"; label: "Switch Business"; trailingIcon: "chevron_right" }
        Entry {
            visible: !root.business
            value: "appearance"
            label: "Appearance: " + (root.appearanceDark ? "Dark" : "Light")
            trailingIcon: root.appearanceDark ? "dark_mode" : "light_mode"
        }
        Entry { visible: !root.business; value: "location"; label: "Location: " + root.locationText; trailingIcon: "location_on" }
        Divider { visible: !root.business }
        Entry { visible: !root.business && Pages.hasRoute("/chat-list"); value: "messages"; label: "Messages"; trailingIcon: "chat_bubble_outline" }
        Entry { visible: !root.business; value: "settings"; label: "Settings" }
        Entry { visible: !root.business; value: "logout"; label: "Logout"; tint: root.danger }

        // The business sub-menu.
        Entry { visible: root.business; value: "back"; label: "Your Business"; leadingIcon: "arrow_back"; bold: true }
        Divider { visible: root.business }
        Entry { visible: root.business; value: "marketplace"; label: "Vendrova Marketplace"; leadingIcon: "storefront" }
        Divider { visible: root.business }
        AppLabel {
            objectName: "noBusinessYet"
            visible: root.business && root.memberships.length === 0
            Layout.margins: 12
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.membershipsFailed ? "Could not load your businesses. Check your connection."
                : root.membershipsLoaded ? "You do not have any business yet"
                : "Loading your businesses..."
            font.pixelSize: 12
            color: AppColor.sublabel
        }
        Entry {
            visible: root.business && root.memberships.length === 0 && root.membershipsFailed
            value: "retry_memberships"
            label: "Retry"
            leadingIcon: "refresh"
        }
        Repeater {
            model: root.business ? root.memberships : []
            delegate: MenuItem {
                id: m
                required property var modelData
                readonly property bool active: modelData.is_active !== false
                readonly property string role: modelData.role ? String(modelData.role) : ""
                objectName: "menu_business_" + modelData.business_id
                highlighted: hovered || visualFocus
                Accessible.name: modelData.name ? String(modelData.name) : "Business"
                Layout.fillWidth: true
                implicitHeight: 56
                onClicked: root.pick("business_" + modelData.business_id)
                contentItem: RowLayout {
                    spacing: 10
                    AppGlyph { text: "storefront"; font.pixelSize: 20; color: root.accent }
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
                                    color: AppColor.ink(m.active ? AppColor.successText : AppColor.sublabel, AppColor.surface)
                                }
                            }
                        }
                    }
                }
            }
        }
        Entry { visible: root.business; value: "create_business"; label: "Create new business"; leadingIcon: "add" }
        Divider { visible: root.business }
        Entry { visible: root.business; value: "logout"; label: "Logout"; leadingIcon: "logout"; tint: root.danger }
    }
}
