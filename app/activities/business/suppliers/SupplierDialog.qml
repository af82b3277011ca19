// "Add Supplier" and "Edit Supplier": name, phone, e-mail and address.
// Save hands the four texts as typed to the suppliers controller, which
// refuses a blank name ("Supplier name is required") and shows the outcome;
// the dialog closes only once the supplier was stored, so a failed write
// loses nothing typed. Save is disabled while its write runs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: editing ? "editSupplierDialog" : "addSupplierDialog"

    property var suppliers
    // The supplier edited ({id, name, phone, email, address}); none: a new one.
    property var supplier: null
    readonly property bool editing: supplier !== null && supplier !== undefined
    readonly property string requestId: "supplier-" + Math.random()
    property bool busy: false

    title: editing ? "Edit Supplier" : "Add Supplier"
    maxWidth: 460

    function submit() {
        if (busy || !suppliers)
            return
        busy = true
        if (editing)
            suppliers.submitEdit(requestId, supplier.id, nameField.text, phoneField.text, emailField.text,
                                 addressField.text)
        else
            suppliers.submitAdd(requestId, nameField.text, phoneField.text, emailField.text, addressField.text)
    }

    Connections {
        target: dialog.suppliers
        function onWriteFinished(requestId, ok) {
            if (requestId !== dialog.requestId)
                return
            dialog.busy = false
            if (ok)
                dialog.close()
        }
    }

    AppTextField {
        boxHeight: 46
        id: nameField
        objectName: "supplierName"
        label: "Supplier Name *"
        Component.onCompleted: {
            text = dialog.editing ? dialog.supplier.name : ""
            input.forceActiveFocus()
        }
        onAccepted: dialog.submit()
    }
    AppTextField {
        boxHeight: 46
        id: phoneField
        objectName: "supplierPhone"
        label: "Phone Number"
        inputMethodHints: Qt.ImhDialableCharactersOnly
        Component.onCompleted: text = dialog.editing ? dialog.supplier.phone : ""
    }
    AppTextField {
        boxHeight: 46
        id: emailField
        objectName: "supplierEmail"
        label: "Email (Optional)"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        Component.onCompleted: text = dialog.editing ? dialog.supplier.email : ""
    }
    AppTextField {
        boxHeight: 46
        id: addressField
        objectName: "supplierAddress"
        label: "Address (Optional)"
        Component.onCompleted: text = dialog.editing ? dialog.supplier.address : ""
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "supplierCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "supplierSave"
            enabled: !dialog.busy
            text: dialog.editing ? "Save Changes" : "Save"
            font.capitalization: Font.MixedCase
            Material.background: AppColor.primaryFill
            Material.foreground: AppColor.onPrimary
            onClicked: dialog.submit()
        }
    }
}
