// The marketplace's frame: below 600 px a drawer and, signed in, a bottom
// bar with the four tabs; from 600 px a sidebar (70 px collapsed, 250 px
// expanded) that the menu button expands from 1024 px on.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: scaffold
    objectName: "marketplaceScaffold"

    property Component appBar
    property Component body
    property int currentIndex: 0
    property var onTabTapped: function(index) {}
    // The home's controller (the drawer header and "Logout").
    property var home: null
    // The window's width decides the layout.
    property real windowWidth: width

    readonly property bool narrow: windowWidth < 600
    readonly property bool desktop: windowWidth >= 1024
    readonly property bool signedIn: MarketplaceShell.signedIn
    property bool sidebarExpanded: false
    readonly property color accent: AppColor.primaryInk
    readonly property color danger: AppColor.dangerText

    // The top bar's menu button.
    function toggleMenu() {
        if (desktop) {
            sidebarExpanded = !sidebarExpanded
        } else if (narrow) {
            if (drawer.opened || drawer.visible)
                drawer.close()
            else
                drawer.open()
        }
    }

    // The tabs ("page": the tab's page by name, see Pages).
    readonly property var tabs: [
        { "label": "Home", "icon": "home", "index": 0 },
        { "label": "Inbox", "icon": "chat_bubble", "index": 1, "page": "ChatListActivity" },
        { "label": "Orders", "icon": "receipt", "index": 2, "page": "CustomerOrdersView" },
        { "label": "Wallets", "icon": "account_balance_wallet", "index": 3, "page": "CustomerWalletView" }
    ]
    // Entries of the sidebar and the drawer, in order.
    readonly property var entries: (signedIn
        ? tabs.concat([{ "divider": true },
                       // A tab of the sidebar and the drawer only (the bottom
                       // bar keeps its four).
                       { "label": "Quotes", "icon": "request_quote", "index": 4, "page": "CustomerQuotesView",
                         "properties": { "inHome": true } },
                       { "label": "Voucher", "icon": "card_giftcard", "action": "/voucher-wallets" },
                       { "label": "Favorites", "icon": "favorite_border", "action": "/favorites" },
                       { "label": "Profile", "icon": "person", "action": "/profile" },
                       { "label": "Settings", "icon": "settings", "action": "/settings" },
                       { "divider": true },
                       { "label": "Logout", "icon": "logout", "action": "logout", "danger": true }])
        : [tabs[0],
           { "label": "Privacy Policy", "icon": "privacy_tip", "action": "privacy" },
           { "label": "Terms of Service", "icon": "description", "action": "terms" },
           { "label": "Sign In", "icon": "login", "action": "/login" },
           { "label": "Sign Up", "icon": "person_add", "action": "/register" }])

    // Asks first while changes of the session wait to be sent.
    readonly property QtObject signOut: SignOutGuard {}

    function activate(entry) {
        if (entry.index !== undefined) {
            onTabTapped(entry.index)
        } else if (entry.action === "logout") {
            signOut.ask(() => { if (home) home.startLogout() })
        } else if (entry.action === "privacy") {
            WebPages.openWebPage(MarketplaceShell.siteUrl("/privacy-policy"), "Privacy Policy")
        } else if (entry.action === "terms") {
            WebPages.openWebPage(MarketplaceShell.siteUrl("/terms"), "Terms of Service")
        } else if (entry.page !== undefined) {
            Pages.openPage(entry.page)
        } else {
            Navigator.open(entry.action)
        }
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    component EntryRow: ItemDelegate {
        id: row
        property var entry
        property bool showLabel: true
        readonly property bool selected: entry.index !== undefined && entry.index === scaffold.currentIndex
        readonly property color tint: entry.danger ? AppColor.dangerText : (selected ? AppColor.primaryInk : AppColor.label)
        objectName: "menuEntry_" + entry.label
        Accessible.name: entry.label
        // A row of a list takes no focus of its own; the rail's and the
        // drawer's entries are the page's navigation and Tab reaches them.
        focusPolicy: Qt.StrongFocus
        implicitHeight: 50
        background: Rectangle {
            color: row.selected ? Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.12) : "transparent"
            radius: 10
        }
        contentItem: Row {
            spacing: 14
            leftPadding: row.showLabel ? 6 : (row.width - 24 - row.leftPadding - row.rightPadding) / 2
            AppGlyph {
                anchors.verticalCenter: parent.verticalCenter
                text: row.entry.icon
                font.pixelSize: 24
                color: row.tint
            }
            AppLabel {
                visible: row.showLabel
                anchors.verticalCenter: parent.verticalCenter
                text: row.entry.label
                color: row.tint
                font.bold: row.selected
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            id: appBarLoader
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.height : 0
            z: 2
            sourceComponent: scaffold.appBar
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                id: sidebar
                objectName: "marketplaceSidebar"
                visible: !scaffold.narrow
                Layout.fillHeight: true
                Layout.preferredWidth: scaffold.sidebarExpanded && scaffold.desktop ? 250 : 70
                Behavior on Layout.preferredWidth { NumberAnimation { duration: 200 } }
                color: AppColor.background
                clip: true
                Flickable {
                    anchors.fill: parent
                    contentHeight: sideColumn.implicitHeight + 16
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: sideColumn
                        x: 8; y: 8
                        width: parent.width - 16
                        spacing: 2
                        Repeater {
                            model: scaffold.entries
                            delegate: Loader {
                                required property var modelData
                                width: sideColumn.width
                                sourceComponent: modelData.divider ? sideDivider : sideEntry
                                Component {
                                    id: sideEntry
                                    EntryRow {
                                        entry: modelData
                                        showLabel: scaffold.sidebarExpanded && scaffold.desktop
                                        onClicked: scaffold.activate(modelData)
                                    }
                                }
                                Component {
                                    id: sideDivider
                                    Rectangle { height: 1; color: AppColor.hint; opacity: 0.3 }
                                }
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: !scaffold.narrow
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: AppColor.hint
                opacity: 0.3
            }
            Loader {
                id: bodyLoader
                objectName: "marketplaceBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: scaffold.body
            }
        }

        // The bottom bar: narrow and signed in.
        Rectangle {
            objectName: "marketplaceBottomBar"
            visible: scaffold.narrow && scaffold.signedIn
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 64 : 0
            color: AppColor.surface
            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: scaffold.tabs
                    delegate: ItemDelegate {
                        required property var modelData
                        readonly property bool selected: modelData.index === scaffold.currentIndex
                        objectName: "bottomTab_" + modelData.label
                        Accessible.name: modelData.label
                        Accessible.role: Accessible.PageTab
                        focusPolicy: Qt.StrongFocus
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        onClicked: scaffold.onTabTapped(modelData.index)
                        contentItem: Column {
                            spacing: 2
                            AppGlyph {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.icon
                                font.pixelSize: 24
                                color: selected ? scaffold.accent : AppColor.sublabel
                            }
                            AppLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                font.pixelSize: 12
                                color: selected ? AppColor.primaryInk : AppColor.sublabel
                            }
                        }
                    }
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "marketplaceDrawer"
        parent: Overlay.overlay
        width: Math.min(304, scaffold.width * 0.85)
        height: parent ? parent.height : scaffold.height
        interactive: scaffold.narrow
        Material.theme: AppTheme.dark ? Material.Dark : Material.Light
        Material.background: AppColor.surface
        Material.foreground: AppColor.label
        font.family: AppTheme.fontFamily

        Flickable {
            anchors.fill: parent
            contentHeight: drawerColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: drawerColumn
                width: parent.width
                spacing: 2

                // The account header.
                Rectangle {
                    id: header
                    objectName: "drawerHeader"
                    readonly property bool known: scaffold.signedIn && scaffold.home
                    readonly property string shownName: known && scaffold.home.userName !== "" ? scaffold.home.userName : "Guest User"
                    readonly property string secondLine: known && scaffold.home.userEmail !== "" ? scaffold.home.userEmail : "Welcome to Vendrova"
                    width: parent.width
                    height: 170
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: AppColor.appBarBackground }
                        GradientStop { position: 1; color: "#2F65F6" }
                    }
                    Column {
                        x: 16
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 14
                        spacing: 6
                        AvatarImage {
                            size: 72
                            visible: header.known
                            source: header.known ? MarketplaceShell.drawerAvatarUrl(header.shownName, scaffold.home.userAvatarUrl) : ""
                            name: header.shownName
                            background: "white"
                        }
                        Rectangle {
                            visible: !header.known
                            width: 72; height: 72; radius: 36
                            color: "white"
                            AppGlyph {
                                anchors.centerIn: parent
                                text: "person"; font.pixelSize: 40
                                color: scaffold.accent
                            }
                        }
                        AppLabel { objectName: "drawerName"; text: header.shownName; color: "white"; font.bold: true; font.pixelSize: 16 }
                        AppLabel { objectName: "drawerSecondLine"; text: header.secondLine; color: "white"; opacity: 0.9 }
                    }
                }

                Repeater {
                    model: scaffold.entries
                    delegate: Loader {
                        required property var modelData
                        width: drawerColumn.width - 16
                        x: 8
                        sourceComponent: modelData.divider ? drawerDivider : drawerEntry
                        Component {
                            id: drawerEntry
                            EntryRow {
                                entry: modelData
                                onClicked: {
                                    if (modelData.action !== "logout")
                                        drawer.close()
                                    scaffold.activate(modelData)
                                }
                            }
                        }
                        Component {
                            id: drawerDivider
                            Rectangle { height: 1; color: AppColor.hint; opacity: 0.3 }
                        }
                    }
                }
            }
        }
    }
}
