// The avatar menu of the business app bar: who is signed in, "SWITCH TO"
// the marketplace or any membership, and sign-out. Built from the
// memberships held when it opens.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: menu
    objectName: "avatarMenu"

    property var controller
    property var memberships: []

    readonly property color accent: AppColor.primaryInk
    readonly property color red: AppColor.dangerText

    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 8
    padding: 0
    topPadding: 8
    bottomPadding: 8
    width: 280

    // Asks first while changes of the session wait to be sent.
    readonly property QtObject signOut: SignOutGuard {}

    // "marketplace", "logout" or "biz_" and a business id.
    function choose(value) {
        menu.close()
        if (!controller)
            return
        if (value === "marketplace")
            controller.startGoToMarketplace()
        else if (value === "logout")
            signOut.ask(() => { if (menu.controller) menu.controller.startLogout() })
        else if (value.startsWith("biz_"))
            controller.startSwitchBusiness(value.substring(4))
    }

    contentItem: Flickable {
        implicitHeight: Math.min(column.implicitHeight, 480)
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 2
                AppLabel {
                    objectName: "avatarMenuUserName"
                    Layout.fillWidth: true
                    text: menu.controller && menu.controller.userName.trim() !== "" ? menu.controller.userName : "User"
                    font.weight: Font.Bold
                    color: AppColor.label
                    elide: Text.ElideRight
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: menu.controller ? menu.controller.roleLabel(menu.controller.userRole) : ""
                    color: AppColor.sublabel
                    font.pixelSize: 12
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
            AppLabel {
                Layout.leftMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 4
                text: "SWITCH TO"
                color: AppColor.hint
                font.pixelSize: 11
                font.letterSpacing: 1.2
                font.weight: Font.DemiBold
            }
            AppItemDelegate {
                objectName: "menuMarketplace"
                Layout.fillWidth: true
                icon.source: Qt.resolvedUrl("../icons/storefront.svg")
                icon.color: menu.accent
                text: "Vendrova Marketplace"
                onClicked: menu.choose("marketplace")
            }
            Repeater {
                model: menu.memberships
                delegate: ItemDelegate {
                    id: membership
                    required property var modelData
                    readonly property bool active: modelData.is_active !== false
                    objectName: "menuBusiness_" + (modelData.business_id || "")
                    // Tab reaches each business, Space or Enter switches to it.
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: modelData.name ? String(modelData.name) : "Unknown"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    onClicked: menu.choose("biz_" + (modelData.business_id || ""))
                    contentItem: RowLayout {
                        spacing: 12
                        IconImage {
                            source: "../icons/business.svg"
                            sourceSize: Qt.size(22, 22)
                            color: AppColor.sublabel
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel {
                                Layout.fillWidth: true
                                text: membership.modelData.name ? membership.modelData.name : "Unknown"
                                color: AppColor.label
                                elide: Text.ElideRight
                            }
                            RowLayout {
                                spacing: 8
                                AppLabel {
                                    visible: text !== ""
                                    text: membership.modelData.role && menu.controller
                                          ? menu.controller.roleLabel(membership.modelData.role) : ""
                                    color: AppColor.sublabel
                                    font.pixelSize: 12
                                }
                                Rectangle {
                                    implicitWidth: status.implicitWidth + 12
                                    implicitHeight: 18
                                    radius: 9
                                    color: membership.active ? Qt.rgba(0.3, 0.69, 0.31, 0.15) : Qt.rgba(0.5, 0.5, 0.5, 0.15)
                                    AppLabel {
                                        id: status
                                        objectName: "membershipStatus"
                                        anchors.centerIn: parent
                                        text: membership.active ? "Active" : "Inactive"
                                        color: AppColor.ink(membership.active ? "#4CAF50" : "#757575", AppColor.surface)
                                        font.pixelSize: 10
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.topMargin: 4; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
            AppItemDelegate {
                objectName: "menuLogout"
                Layout.fillWidth: true
                icon.source: Qt.resolvedUrl("../icons/logout.svg")
                icon.color: menu.red
                Material.foreground: menu.red
                text: "Logout"
                onClicked: menu.choose("logout")
            }
        }
    }
}
