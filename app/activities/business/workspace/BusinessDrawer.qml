// The narrow layout's drawer: the business and the member, the role's tabs,
// the way back to the marketplace and sign-out.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Drawer {
    id: drawer
    objectName: "businessDrawer"

    property var controller
    property int selectedIndex: 0
    signal tabChosen(int index)

    readonly property color accent: AppColor.primaryInk
    readonly property color red: AppColor.dangerText

    width: Math.min(304, (parent ? parent.width : 304) * 0.85)
    edge: Qt.LeftEdge

    // Popups do not take the shell's theme (see components/AppPopup.qml).
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface
    font.family: AppTheme.fontFamily
    font.pixelSize: 14
    background: Rectangle { color: AppColor.surface }

    // Closes first, then acts.
    // Asks first while changes of the session wait to be sent.
    readonly property QtObject signOut: SignOutGuard {}

    function choose(action) {
        drawer.close()
        action()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 6
            RowLayout {
                spacing: 10
                Rectangle { width: 4; height: 22; radius: 2; color: drawer.accent }
                AppLabel {
                    objectName: "drawerBusinessName"
                    Layout.fillWidth: true
                    text: drawer.controller && drawer.controller.businessName !== ""
                          ? drawer.controller.businessName : "Business Portal"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: AppColor.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            AppLabel {
                objectName: "drawerUserName"
                Layout.fillWidth: true
                text: drawer.controller && drawer.controller.userName !== "" ? drawer.controller.userName : "User"
                color: AppColor.sublabel
                elide: Text.ElideRight
            }
            Rectangle {
                implicitWidth: roleText.implicitWidth + 20
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(0.208, 0.655, 0.612, 0.15)
                AppLabel {
                    id: roleText
                    anchors.centerIn: parent
                    text: drawer.controller ? drawer.controller.roleLabel(drawer.controller.userRole) : ""
                    color: AppColor.primaryInk
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: drawer.controller ? drawer.controller.visibleTabs : []
            delegate: AppItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool selected: index === drawer.selectedIndex
                objectName: "drawerTab_" + modelData.key
                width: ListView.view.width
                icon.source: modelData.icon
                icon.color: selected ? drawer.accent : AppColor.sublabel
                text: modelData.label
                font.weight: selected ? Font.Bold : Font.Normal
                Material.foreground: selected ? drawer.accent : AppColor.label
                background: Rectangle {
                    color: entry.selected ? Qt.rgba(0.208, 0.655, 0.612, 0.12) : "transparent"
                }
                onClicked: drawer.choose(() => drawer.tabChosen(entry.index))
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
        AppItemDelegate {
            objectName: "drawerMarketplace"
            Layout.fillWidth: true
            icon.source: Qt.resolvedUrl("../icons/storefront.svg")
            icon.color: drawer.accent
            text: "Return to Vendrova Marketplace"
            onClicked: drawer.choose(() => { if (drawer.controller) drawer.controller.startGoToMarketplace() })
        }
        AppItemDelegate {
            objectName: "drawerLogout"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            icon.source: Qt.resolvedUrl("../icons/logout.svg")
            icon.color: drawer.red
            Material.foreground: drawer.red
            text: "Logout"
            onClicked: drawer.choose(() => drawer.signOut.ask(() => { if (drawer.controller) drawer.controller.startLogout() }))
        }
    }
}
