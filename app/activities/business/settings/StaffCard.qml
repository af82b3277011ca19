// One member on the Staff tab: avatar and name in the role's colour, the
// e-mail and phone, the role, invitation and account chips, the
// permissions, and the menu (resend the invitation, edit, remove).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: card
    property var member: ({})
    // The card's place in the list: its menu and menu button carry it in
    // their names, so each card's are told apart.
    property int position: 0
    signal resendRequested()
    signal editRequested()
    signal removeRequested()

    readonly property string name: member.user_name ? String(member.user_name) : ""
    readonly property string role: member.role ? String(member.role) : ""
    readonly property string invite: member.invite_status ? String(member.invite_status) : ""
    readonly property bool active: member.is_active === true
    readonly property var permissions: member.permissionList ? member.permissionList : []
    readonly property color roleColor: member.roleColor ? member.roleColor : "#727986"
    readonly property bool canResend: invite === "PENDING" || invite === "REJECTED"

    readonly property color green: AppColor.successFill
    readonly property color red: AppColor.dangerFill
    readonly property color orange: AppColor.warningFill
    readonly property color blue: "#2196F3"
    readonly property color grey: "#9E9E9E"

    implicitHeight: body.implicitHeight + 32
    radius: 14
    color: AppColor.surface
    border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)

    component Chip: Rectangle {
        property string text
        property color accent
        implicitWidth: chipLabel.implicitWidth + 16
        implicitHeight: 24
        radius: 12
        color: Qt.rgba(accent.r, accent.g, accent.b, 0.14)
        AppLabel {
            id: chipLabel
            anchors.centerIn: parent
            text: parent.text
            color: AppColor.ink(parent.accent, AppColor.surface)
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                objectName: "staffAvatar"
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                Layout.alignment: Qt.AlignTop
                radius: 22
                color: Qt.rgba(card.roleColor.r, card.roleColor.g, card.roleColor.b, 0.16)
                AppLabel {
                    anchors.centerIn: parent
                    text: card.name.length > 0 ? card.name.charAt(0).toUpperCase() : "S"
                    color: AppColor.ink(card.roleColor, AppColor.surface)
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "staffName"
                    Layout.fillWidth: true
                    text: card.name.length > 0 ? card.name : "Staff Member"
                    color: AppColor.label
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                AppLabel {
                    objectName: "staffEmail"
                    Layout.fillWidth: true
                    text: card.member.user_email ? String(card.member.user_email) : "No email"
                    color: AppColor.sublabel
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                RowLayout {
                    objectName: "staffPhone"
                    visible: !!card.member.user_phone && String(card.member.user_phone).length > 0
                    spacing: 4
                    AppGlyph {
                        text: "phone"
                        font.pixelSize: 14
                        color: AppColor.sublabel
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: card.member.user_phone ? String(card.member.user_phone) : ""
                        color: AppColor.sublabel
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
            AppIconButton {
                id: menuButton
                objectName: "staffMenuButton_" + card.position
                Layout.alignment: Qt.AlignTop
                label: "More actions for " + (card.name.length > 0 ? card.name : "Staff Member")
                glyph: "more_vert"
                focusPolicy: Qt.StrongFocus
                onClicked: menu.openFrom(menuButton.visualFocus)
                Keys.onReturnPressed: menu.openFrom(true)
                Keys.onEnterPressed: menu.openFrom(true)
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Chip {
                objectName: "roleChip"
                text: card.member.roleLabel ? String(card.member.roleLabel) : card.role
                accent: card.roleColor
            }
            Chip {
                objectName: "inviteChip"
                text: card.invite === "ACCEPTED" ? "Invite: Accepted"
                      : card.invite === "REJECTED" ? "Invite: Rejected" : "Invite: Pending"
                accent: card.invite === "ACCEPTED" ? card.green : card.invite === "REJECTED" ? card.red : card.orange
            }
            Chip {
                objectName: "accountChip"
                text: card.active ? "Active" : (card.canResend ? "Inactive" : "Suspended")
                accent: card.active ? card.blue : (card.canResend ? card.grey : card.red)
            }
        }

        Rectangle {
            visible: card.permissions.length > 0
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)
        }
        AppLabel {
            visible: card.permissions.length > 0
            text: "Permissions:"
            color: AppColor.sublabel
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Flow {
            objectName: "permissionChips"
            visible: card.permissions.length > 0
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: card.permissions
                Chip {
                    required property var modelData
                    text: String(modelData).toUpperCase().replace(/_/g, " ")
                    accent: AppColor.primaryInk
                }
            }
        }
    }

    AppMenu {
        id: menu
        objectName: "staffMenu_" + card.position
        // Opened from the keyboard, Escape gives the focus back to the
        // button; an entry chosen leads the focus elsewhere.
        property bool returnFocus: false
        property bool acted: false
        function openFrom(keyboard) {
            returnFocus = keyboard
            acted = false
            popup(menuButton, 0, menuButton.height)
        }
        onClosed: {
            if (returnFocus && !acted)
                menuButton.forceActiveFocus(Qt.TabFocusReason)
            returnFocus = false
        }
        AppMenuItem {
            objectName: "staffResend"
            visible: card.canResend
            // Hidden, it is not a stop of the arrow keys either.
            enabled: card.canResend
            height: visible ? implicitHeight : 0
            text: "Resend Invite"
            onTriggered: {
                menu.acted = true
                card.resendRequested()
            }
        }
        AppMenuItem {
            objectName: "staffEdit"
            text: "Edit Staff"
            onTriggered: {
                menu.acted = true
                card.editRequested()
            }
        }
        AppMenuItem {
            objectName: "staffRemove"
            text: "Remove Staff"
            Material.foreground: AppColor.dangerText
            onTriggered: {
                menu.acted = true
                card.removeRequested()
            }
        }
    }
}
