// "Add Staff Member" (no `member`) and "Edit Staff Member": the e-mail (or
// the member's name, e-mail and phone, read only), the role, the active
// switch (edit) and the seven permission boxes. Choosing a role sets its
// preset; a ticked box joins the end of the list. Nothing reaches the
// controller before "Add" or "Save"; a successful one closes the dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: editing ? "editStaffDialog" : "addStaffDialog"

    property QtObject controller: null
    // The member's map (from staffList) when editing.
    property var member: null
    readonly property bool editing: member !== null && member !== undefined
    readonly property string requestId: "staff-" + Math.random()

    // The dialog's own copies until "Add" or "Save".
    property string role: editing ? String(member.role) : "CASHIER"
    property var permissions: editing ? (member.permissionList || []).slice()
                                      : (controller ? controller.rolePreset("CASHIER") : [])
    property bool active: editing ? member.is_active === true : false
    property bool busy: false

    readonly property var roleValues: ["ADMIN", "CASHIER", "INVENTORY_MANAGER", "SALES_REP"]
    readonly property var roleLabels: ["Admin", "Cashier", "Inventory Manager", "Sales Rep"]
    readonly property var keys: ["pos", "inventory", "suppliers", "sales", "salesrep", "quotes", "settings"]

    title: editing ? "Edit Staff Member" : "Add Staff Member"
    maxWidth: 480
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function chooseRole(value) {
        role = value
        permissions = controller ? controller.rolePreset(value) : []
    }
    function toggle(key, on) {
        const list = permissions.filter(k => k !== key)
        if (on)
            list.push(key)
        permissions = list
    }
    function submit() {
        if (busy || !controller)
            return
        busy = true
        if (editing)
            controller.submitStaffUpdate(requestId, String(member.id), active, permissions, role)
        else
            controller.submitStaffInvite(requestId, emailField.input.text, permissions, role)
    }

    Connections {
        target: dialog.controller
        function onStaffWriteFinished(requestId, ok) {
            if (requestId !== dialog.requestId)
                return
            dialog.busy = false
            if (!ok || !dialog.visible)
                return
            dialog.controller.showSuccess(dialog.editing ? "Staff member updated successfully"
                                                         : "Staff member added successfully")
            dialog.close()
        }
    }

    component Field: ColumnLayout {
        property alias label: caption.text
        property alias input: input
        Layout.fillWidth: true
        spacing: 4
        AppLabel {
            id: caption
            color: AppColor.sublabel
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        TextField {
            Accessible.name: caption.text
            id: input
            Layout.fillWidth: true
            selectByMouse: true
            color: enabled ? AppColor.label : AppColor.sublabel
            placeholderTextColor: AppColor.hint
            // A long text starts at its beginning unless being typed.
            onTextChanged: if (!activeFocus) cursorPosition = 0
        }
    }

    Flickable {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(form.implicitHeight,
                                         (dialog.parent ? dialog.parent.height : 800) - 220)
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 12

            Field {
                id: emailField
                objectName: "staffEmailField"
                visible: !dialog.editing
                label: "Email"
                input.objectName: "staffEmailInput"
                input.placeholderText: "staff@example.com"
                input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                input.onAccepted: dialog.submit()
            }
            Field {
                visible: dialog.editing
                label: "Name"
                input.objectName: "staffNameInput"
                input.enabled: false
                input.text: dialog.editing && dialog.member.user_name ? String(dialog.member.user_name) : ""
            }
            Field {
                visible: dialog.editing
                label: "Email"
                input.objectName: "staffEmailReadOnly"
                input.enabled: false
                input.text: dialog.editing && dialog.member.user_email ? String(dialog.member.user_email) : ""
            }
            Field {
                visible: dialog.editing
                label: "Phone"
                input.objectName: "staffPhoneInput"
                input.enabled: false
                input.text: dialog.editing && dialog.member.user_phone ? String(dialog.member.user_phone) : ""
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppLabel {
                    text: "Role"
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                AppComboBox {
                    objectName: "staffRolePicker"
                    Layout.fillWidth: true
                    // A role the backend sent that is not one of the four
                    // shows as itself.
                    readonly property bool known: dialog.roleValues.indexOf(dialog.role) >= 0
                    model: dialog.roleLabels
                    currentIndex: dialog.roleValues.indexOf(dialog.role)
                    displayText: known ? currentText : dialog.role
                    onActivated: index => dialog.chooseRole(dialog.roleValues[index])
                }
            }

            RowLayout {
                visible: dialog.editing
                Layout.fillWidth: true
                AppLabel {
                    Layout.fillWidth: true
                    text: "Active Account"
                    color: AppColor.label
                    font.pixelSize: 14
                }
                Switch {
                    objectName: "staffActiveSwitch"
                    Accessible.name: "Active Account"
                    checked: dialog.active
                    onToggled: dialog.active = checked
                }
            }

            AppLabel {
                text: "Permissions:"
                color: AppColor.label
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            GridLayout {
                Layout.fillWidth: true
                columns: dialog.width > 400 ? 2 : 1
                columnSpacing: 8
                rowSpacing: 0
                Repeater {
                    model: dialog.keys
                    RowLayout {
                        id: box
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 0
                        CheckBox {
                            objectName: "permission_" + box.modelData
                            Accessible.name: box.modelData.toUpperCase()
                            checked: dialog.permissions.indexOf(box.modelData) >= 0
                            onToggled: {
                                dialog.toggle(box.modelData, checked)
                                checked = Qt.binding(() => dialog.permissions.indexOf(box.modelData) >= 0)
                            }
                        }
                        AppLabel {
                            Layout.fillWidth: true
                            text: box.modelData.toUpperCase()
                            color: AppColor.label
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "staffCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "staffSubmit"
            highlighted: true
            text: dialog.editing ? "Save" : "Add"
            enabled: !dialog.busy && (dialog.editing || !(dialog.controller && dialog.controller.isInviting))
            onClicked: dialog.submit()
        }
    }
}
