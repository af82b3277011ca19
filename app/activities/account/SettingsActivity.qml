// "/settings": the signed-in user's account settings in five sections:
// the profile and the password, the two notification switches (kept on the
// backend), the dark-mode switch (kept on this machine), the legal pages
// with the program's version, and the deletion of the account. On a window
// wider than 800 pixels the column is centred and at most 600 wide.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "settingsActivity"

    readonly property SettingsController controller: Services.put("SettingsController") as SettingsController
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property color lineColor: AppTheme.dark ? "#2E3348" : "#E5E7EB"
    readonly property color danger: AppColor.dangerText

    function openPasswordSheet() {
        Dialogs.open("qrc:/activities/account/ChangePasswordSheet.qml", { "controller": page.controller })
    }
    function openDeleteDialog() {
        Dialogs.open("qrc:/activities/account/DeleteAccountDialog.qml", { "controller": page.controller })
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.background
        AppIconButton {
            objectName: "backButton"
            label: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: "qrc:/activities/auth/icons/back.svg"
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "Settings"
            font.pixelSize: 20
            font.bold: true
        }
    }

    // A section's header, in upper case.
    component SectionHeader: AppLabel {
        property bool dangerous: false
        Layout.topMargin: 12
        Layout.leftMargin: 4
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: dangerous ? page.danger : AppColor.sublabel
    }

    // A section's card: its rows one under the other, with lines between.
    component SectionCard: Rectangle {
        default property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight
        radius: 16
        color: AppColor.surface
        border.width: 1
        border.color: page.lineColor
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0
        }
    }

    component RowDivider: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 68
        implicitHeight: 1
        color: page.lineColor
    }

    // A row: the coloured round icon, the title over the subtitle, and at
    // the right a forward arrow (a link), a switch or a fixed text.
    component SettingsRow: ItemDelegate {
        id: row
        property string title
        property string subtitle
        property string glyph
        property color tint: AppColor.primaryInk
        // "link", "switch" or "text"
        property string kind: "link"
        property bool on: false
        property string valueText
        signal switched(bool on)

        Layout.fillWidth: true
        implicitHeight: Math.max(64, texts.implicitHeight + 24)
        hoverEnabled: kind === "link"
        focusPolicy: kind === "link" ? Qt.StrongFocus : Qt.NoFocus
        Accessible.name: title
        Accessible.role: kind === "link" ? Accessible.Button : Accessible.StaticText
        leftPadding: 16
        rightPadding: 12
        background: Rectangle {
            color: row.kind === "link" && row.hovered ? (AppTheme.dark ? "#22263A" : "#F3F4F8") : "transparent"
        }
        onClicked: if (kind === "switch") row.switched(!row.on)
        contentItem: RowLayout {
            spacing: 16
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.14)
                AppGlyph {
                    anchors.centerIn: parent
                    text: row.glyph
                    font.pixelSize: 22
                    color: AppColor.ink(row.tint, AppColor.surface)
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                id: texts
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    Layout.fillWidth: true
                    text: row.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                AppLabel {
                    Layout.fillWidth: true
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            AppGlyph {
                visible: row.kind === "link"
                text: "chevron_right"
                font.pixelSize: 24
                color: AppColor.hint
                Accessible.ignored: true
            }
            AppLabel {
                objectName: row.objectName + "Value"
                visible: row.kind === "text"
                text: row.valueText
                color: AppColor.sublabel
                font.pixelSize: 13
            }
            Switch {
                id: toggle
                objectName: row.objectName + "Switch"
                visible: row.kind === "switch"
                checked: row.on
                Material.accent: AppColor.primaryInk
                Accessible.name: row.title
                onToggled: {
                    row.switched(checked)
                    checked = Qt.binding(() => row.on)
                }
            }
        }
    }

    Flickable {
        id: flick
        objectName: "settingsScroll"
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            objectName: "settingsColumn"
            readonly property bool wide: page.width > 800
            width: wide ? Math.min(600, flick.width - 32) : flick.width - 32
            x: (flick.width - width) / 2
            y: 8
            spacing: 8

            SectionHeader { text: "ACCOUNT & SECURITY" }
            SectionCard {
                SettingsRow {
                    objectName: "editProfileRow"
                    title: "Edit Profile Details"
                    subtitle: "Manage your name, phone, and contact details"
                    glyph: "person"
                    tint: "#2F65F6"
                    onClicked: page.controller.openProfile()
                }
                RowDivider {}
                SettingsRow {
                    objectName: "changePasswordRow"
                    title: "Change Password"
                    subtitle: "Update your security credentials"
                    glyph: "lock"
                    tint: AppColor.primaryInk
                    onClicked: page.openPasswordSheet()
                }
            }

            SectionHeader { text: "NOTIFICATIONS" }
            SectionCard {
                SettingsRow {
                    objectName: "pushNotificationsRow"
                    kind: "switch"
                    title: "Push Notifications"
                    subtitle: "Receive real-time alerts on your device"
                    glyph: "notifications"
                    tint: "#FB8C00"
                    on: page.controller ? page.controller.pushNotifications : true
                    onSwitched: function(on) { page.controller.setPushNotifications(on) }
                }
                RowDivider {}
                SettingsRow {
                    objectName: "emailNotificationsRow"
                    kind: "switch"
                    title: "Email Updates"
                    subtitle: "Get invoices and checkout confirmations"
                    glyph: "email"
                    tint: "#8E24AA"
                    on: page.controller ? page.controller.emailNotifications : true
                    onSwitched: function(on) { page.controller.setEmailNotifications(on) }
                }
            }

            SectionHeader { text: "PREFERENCES" }
            SectionCard {
                SettingsRow {
                    objectName: "darkModeRow"
                    kind: "switch"
                    title: "Dark Mode"
                    subtitle: "Switch to visual dark layout theme"
                    glyph: "dark_mode"
                    tint: "#5C6BC0"
                    on: page.controller ? page.controller.isDarkMode : false
                    onSwitched: function(on) { page.controller.toggleDarkMode(on) }
                }
            }

            SectionHeader { text: "INFO & SUPPORT" }
            SectionCard {
                SettingsRow {
                    objectName: "termsRow"
                    title: "Terms of Service"
                    subtitle: "Read our platform utilization rules"
                    glyph: "description"
                    tint: "#00897B"
                    onClicked: page.controller.openTerms()
                }
                RowDivider {}
                SettingsRow {
                    objectName: "privacyRow"
                    title: "Privacy Policy"
                    subtitle: "How we manage and protect your data"
                    glyph: "privacy_tip"
                    tint: "#3949AB"
                    onClicked: page.controller.openPrivacyPolicy()
                }
                RowDivider {}
                SettingsRow {
                    objectName: "versionRow"
                    kind: "text"
                    title: "App Version"
                    glyph: "info"
                    tint: "#757575"
                    valueText: page.controller ? page.controller.versionText : ""
                }
            }

            SectionHeader { text: "DANGER ZONE"; dangerous: true }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: danger.implicitHeight + 32
                radius: 16
                color: AppColor.surface
                border.width: 1
                border.color: Qt.rgba(page.danger.r, page.danger.g, page.danger.b, 0.45)
                ColumnLayout {
                    id: danger
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 8
                    AppLabel {
                        text: "Account Deletion"
                        color: AppColor.ink(page.danger, AppColor.surface)
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: "Permanently remove all your profile data and transactions from Vendrova. This is irreversible."
                        color: AppColor.sublabel
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    AppButton {
                        objectName: "deleteAccountButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        text: "Delete My Account"
                        enabled: !page.loading
                        flat: true
                        Material.foreground: page.danger
                        background: Rectangle {
                            implicitHeight: 44
                            radius: 10
                            color: "transparent"
                            border.width: 1
                            border.color: parent.enabled ? page.danger : AppColor.hint
                        }
                        onClicked: page.openDeleteDialog()
                    }
                }
            }
        }
    }
}
