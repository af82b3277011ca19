// The Staff tab of the business settings page: the business's members as
// cards (role, invitation and account state, permissions) with their menus,
// and "Add Staff". The tab fills the area the page gives it and scrolls
// itself; `controller` is the page's StaffLocationsController.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: tab
    objectName: "staffManagementTab"
    property QtObject controller: null
    // The widest the cards grow, as on the settings' other tabs.
    readonly property int columnWidth: 760
    readonly property var members: controller ? controller.staffList : []

    implicitWidth: 600
    implicitHeight: Math.max(360, list.contentHeight + 96)

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface

    function openAdd() {
        Dialogs.open("qrc:/activities/business/settings/StaffFormDialog.qml", { controller: tab.controller })
    }
    function openEdit(member) {
        Dialogs.open("qrc:/activities/business/settings/StaffFormDialog.qml", { controller: tab.controller, member: member })
    }
    function confirmRemove(member) {
        const c = tab.controller
        // The business's last admin is not removed: the reason is shown instead.
        if (!c.mayRemoveStaff(member.id))
            return
        const name = member.user_name ? member.user_name : "this staff member"
        Dialogs.open("qrc:/activities/business/settings/SettingsRemoveDialog.qml", {
            objectName: "removeStaffDialog",
            title: "Remove Staff",
            message: "Are you sure you want to remove " + name + "? This will soft-delete their staff row.",
            successMessage: "Staff member removed successfully",
            source: c,
            finishedSignal: "staffWriteFinished",
            submit: function(requestId) { c.submitStaffRemoval(requestId, member.id) }
        })
    }

    ListView {
        id: list
        objectName: "staffList"
        anchors.fill: parent
        clip: true
        spacing: 12
        topMargin: 4
        bottomMargin: 88
        boundsBehavior: Flickable.StopAtBounds
        model: tab.members
        ScrollBar.vertical: ScrollBar {}
        delegate: StaffCard {
            required property var modelData
            required property int index
            objectName: "staffCard" + index
            position: index
            // The same centred column as the settings' other tabs.
            width: Math.min(list.width - 32, tab.columnWidth)
            x: (list.width - width) / 2
            member: modelData
            onResendRequested: tab.controller.startResendInvite(modelData.user_email ? modelData.user_email : "")
            onEditRequested: tab.openEdit(modelData)
            onRemoveRequested: tab.confirmRemove(modelData)
        }
    }

    ColumnLayout {
        objectName: "staffEmpty"
        visible: tab.members.length === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: "people"
            font.pixelSize: 64
            color: AppColor.hint
        }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "No Staff Members"
            color: AppColor.label
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Invite team members to manage your store operations."
            color: AppColor.sublabel
            font.pixelSize: 14
        }
    }

    AppButton {
        objectName: "addStaffButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        // At the right edge of the cards' column.
        anchors.rightMargin: Math.max(16, (tab.width - tab.columnWidth) / 2)
        highlighted: true
        text: "Add Staff"
        icon.source: "qrc:/components/icons/add.svg"
        enabled: tab.controller !== null
        onClicked: tab.openAdd()
    }
}
