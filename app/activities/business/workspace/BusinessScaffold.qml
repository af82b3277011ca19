// The business workspace's shell: the app bar (business name, sync
// indicator, avatar menu) over the navigation rail from 600 wide, or over
// the page with a drawer below that. A banner above the page shows the
// pull of business data while it runs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: scaffold
    objectName: "businessScaffold"

    property var controller
    property int selectedIndex: 0
    signal tabTapped(int index)
    // The page of the selected tab.
    default property alias content: pageSlot.data

    readonly property color accent: AppColor.primaryInk
    readonly property var tabs: controller ? controller.visibleTabs : []
    readonly property int index: tabs.length === 0 ? 0 : Math.max(0, Math.min(selectedIndex, tabs.length - 1))
    readonly property bool desktop: width >= 600
    readonly property PowerSyncService sync: Services.find("PowerSyncService") as PowerSyncService
    readonly property bool syncing: sync !== null && sync.isSyncing
    readonly property string userNameShown: controller && controller.userName !== "" ? controller.userName : "User"
    readonly property string roleShown: controller ? controller.roleLabel(controller.userRole) : ""

    function openDrawer() { drawer.open() }

    function openAvatarMenu() {
        avatarMenu.memberships = controller && controller.businessController
                                 ? controller.businessController.memberships : []
        avatarMenu.open()
    }

    // The app bar.
    Rectangle {
        id: appBar
        objectName: "businessAppBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: AppColor.businessAppBar
        z: 2

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: menuButton
                objectName: "drawerButton"
                Accessible.name: "Open menu"
                visible: !scaffold.desktop
                icon.source: Qt.resolvedUrl("../icons/menu.svg")
                icon.color: "white"
                onClicked: drawer.open()
            }
            Rectangle {
                Layout.leftMargin: scaffold.desktop ? 16 : 0
                width: 4; height: 22; radius: 2
                color: scaffold.accent
            }
            AppLabel {
                objectName: "appBarTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                text: scaffold.controller && scaffold.controller.businessName !== ""
                      ? scaffold.controller.businessName : "Business"
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SyncStatusWidget {
                Layout.alignment: Qt.AlignVCenter
            }
            Item { width: 12 }
            AbstractButton {
                id: avatarButton
                objectName: "avatarButton"
                Accessible.name: "Account menu"
                Layout.fillHeight: true
                implicitWidth: avatarRow.implicitWidth + 8
                onClicked: scaffold.openAvatarMenu()

                RowLayout {
                    id: avatarRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        width: 34; height: 34; radius: 17
                        color: scaffold.accent
                        AppLabel {
                            objectName: "avatarInitials"
                            anchors.centerIn: parent
                            text: scaffold.controller ? scaffold.controller.initials(scaffold.controller.userName) : "?"
                            color: AppColor.onPrimary
                            font.weight: Font.Bold
                        }
                    }
                    ColumnLayout {
                        visible: scaffold.Window.width >= 600
                        spacing: 0
                        AppLabel {
                            text: scaffold.userNameShown
                            color: "white"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            Layout.maximumWidth: 160
                        }
                        AppLabel {
                            text: scaffold.roleShown
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            Layout.maximumWidth: 160
                        }
                    }
                    IconImage {
                        source: "../icons/arrow_drop_down.svg"
                        color: "white"
                        sourceSize: Qt.size(20, 20)
                    }
                }

                BusinessAvatarMenu {
                    id: avatarMenu
                    controller: scaffold.controller
                    y: 48
                    x: avatarButton.width - width
                }
            }
            Item { width: 8 }
        }
    }

    // The rail (wide) and the page area.
    RowLayout {
        anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }
        spacing: 0

        Rectangle {
            id: rail
            objectName: "navigationRail"
            visible: scaffold.desktop
            Layout.fillHeight: true
            Layout.preferredWidth: 104
            color: AppColor.surface

            // The destinations scroll when they outgrow the rail (an
            // admin's ten at 700 high): the list ends above the pinned way
            // back to the marketplace, and a scroll bar and a fade at the
            // cut edge show that more lies beyond.
            Flickable {
                id: railList
                objectName: "railList"
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: railFooter.top }
                contentHeight: railColumn.implicitHeight + 80
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                readonly property bool overflowing: contentHeight > height + 1
                ScrollBar.vertical: ScrollBar {
                    objectName: "railScrollBar"
                    policy: railList.overflowing ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    width: 6
                    padding: 1
                }
                ColumnLayout {
                    id: railColumn
                    width: parent.width
                    spacing: 4
                    Item { height: 8 }
                    Repeater {
                        model: scaffold.tabs
                        delegate: AbstractButton {
                            id: destination
                            required property var modelData
                            required property int index
                            readonly property bool selected: index === scaffold.index
                            objectName: "railTab_" + modelData.key
                            Accessible.name: modelData.label
                            Layout.fillWidth: true
                            implicitHeight: 64
                            onClicked: scaffold.tabTapped(index)
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 4
                                width: 56; height: 32; radius: 16
                                color: destination.selected ? Qt.rgba(0.208, 0.655, 0.612, 0.12)
                                       : destination.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
                                IconImage {
                                    anchors.centerIn: parent
                                    source: destination.modelData.icon
                                    sourceSize: Qt.size(22, 22)
                                    color: destination.selected ? scaffold.accent : AppColor.sublabel
                                }
                            }
                            AppLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 40
                                width: parent.width - 8
                                horizontalAlignment: Text.AlignHCenter
                                text: destination.modelData.label
                                font.pixelSize: 12
                                font.weight: destination.selected ? Font.DemiBold : Font.Normal
                                color: destination.selected ? scaffold.accent : AppColor.sublabel
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            // The fade over the cut edges while more destinations lie there.
            Rectangle {
                objectName: "railMoreBelow"
                anchors { left: parent.left; right: parent.right; bottom: railFooter.top }
                height: 24
                visible: railList.overflowing && !railList.atYEnd
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(AppColor.surface.r, AppColor.surface.g, AppColor.surface.b, 0) }
                    GradientStop { position: 1.0; color: AppColor.surface }
                }
            }
            Rectangle {
                objectName: "railMoreAbove"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 24
                visible: railList.overflowing && !railList.atYBeginning
                gradient: Gradient {
                    GradientStop { position: 0.0; color: AppColor.surface }
                    GradientStop { position: 1.0; color: Qt.rgba(AppColor.surface.r, AppColor.surface.g, AppColor.surface.b, 0) }
                }
            }
            Column {
                id: railFooter
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.25) }
                Item {
                    width: parent.width; height: 56
                    ToolButton {
                        objectName: "railMarketplaceButton"
                        Accessible.name: "Back to Marketplace"
                        anchors.centerIn: parent
                        icon.source: Qt.resolvedUrl("../icons/storefront.svg")
                        icon.color: scaffold.accent
                        ToolTip.visible: hovered
                        ToolTip.text: "Back to Marketplace"
                        onClicked: if (scaffold.controller) scaffold.controller.startGoToMarketplace()
                    }
                }
            }
        }
        Rectangle {
            visible: scaffold.desktop
            Layout.fillHeight: true
            width: 1
            color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                objectName: "syncBanner"
                visible: scaffold.syncing
                Layout.fillWidth: true
                implicitHeight: 40
                color: Qt.rgba(0.208, 0.655, 0.612, 0.12)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 10
                    BusyIndicator {
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        padding: 0
                        Material.accent: scaffold.accent
                        running: scaffold.syncing
                    }
                    AppLabel {
                        objectName: "syncBannerText"
                        Layout.fillWidth: true
                        text: "Syncing business data... "
                              + Math.trunc((scaffold.sync ? scaffold.sync.syncProgress : 0) * 100) + "%"
                        color: AppColor.label
                        elide: Text.ElideRight
                    }
                    ProgressBar {
                        Layout.preferredWidth: 100
                        from: 0; to: 1
                        value: scaffold.sync ? scaffold.sync.syncProgress : 0
                    }
                }
            }
            Item {
                id: pageSlot
                objectName: "pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
            }
        }
    }

    BusinessDrawer {
        id: drawer
        controller: scaffold.controller
        selectedIndex: scaffold.index
        height: scaffold.height
        interactive: !scaffold.desktop
        onTabChosen: (index) => scaffold.tabTapped(index)
    }
    onDesktopChanged: if (desktop) drawer.close()
}
