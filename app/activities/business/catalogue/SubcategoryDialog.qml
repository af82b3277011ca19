// "Add New Subcategory" and "Edit Subcategory": the parent category (the
// business's categories, oldest first) and the name. A parent that is no
// longer active shows no selection and stays chosen until another is
// picked.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: editing ? "editSubcategoryDialog" : "addSubcategoryDialog"

    property var inventory
    // Empty: a new subcategory.
    property string subcategoryId
    property string initialName
    property string initialCategoryId
    readonly property bool editing: subcategoryId !== ""
    // The business's categories (an EntryListModel).
    readonly property EntryListModel categories: inventory ? inventory.categories : null
    // The chosen parent id.
    property string parentId: ""
    readonly property string requestId: "subcategory-" + Math.random()

    title: editing ? "Edit Subcategory" : "Add New Subcategory"
    initialFocus: nameField.input
    maxWidth: 440

    function indexOfParent() {
        if (!categories)
            return -1
        // Found again when the categories change.
        void categories.revision
        return categories.indexOf(parentId)
    }

    function submit() {
        if (parentId === "") {
            ToastHelper.error("Please select a parent category")
            return
        }
        const name = nameField.text.trim()
        if (name === "") {
            ToastHelper.error("Subcategory name is required")
            return
        }
        if (editing)
            inventory.submitSubcategory(requestId, subcategoryId, parentId, name)
        else
            inventory.submitSubcategory(requestId, "", parentId, name)
    }

    Component.onCompleted: {
        parentId = editing ? initialCategoryId : (categories && categories.count > 0 ? categories.get(0).id : "")
        nameField.text = initialName
    }

    Connections {
        target: dialog.inventory
        function onWriteFinished(requestId, ok) {
            if (requestId !== dialog.requestId || !ok)
                return
            dialog.close()
            ToastHelper.success(dialog.editing ? "Subcategory updated successfully"
                                               : "Subcategory created successfully")
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        AppLabel {
            Layout.fillWidth: true
            text: "Parent Category *"
            color: AppColor.label
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppComboBox {
            id: parentChoice
            objectName: "parentCategory"
            Layout.fillWidth: true
            model: dialog.categories
            textRole: "name"
            valueRole: "itemId"
            currentIndex: dialog.indexOfParent()
            displayText: currentIndex < 0 ? "" : currentText
            Material.accent: AppColor.primaryInk
            onActivated: (index) => { dialog.parentId = dialog.categories.get(index).id }
        }
    }
    AppTextField {
        id: nameField
        objectName: "subcategoryName"
        label: "Subcategory Name *"
        placeholder: dialog.editing ? "" : "e.g. Smartphones, Laptops"
        onAccepted: dialog.submit()
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "subcategoryCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "subcategorySubmit"
            highlighted: true
            text: dialog.editing ? "Save" : "Create"
            onClicked: dialog.submit()
        }
    }
}
