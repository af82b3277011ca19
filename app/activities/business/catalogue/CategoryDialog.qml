// "Add New Category" and "Edit Category": one name field. The trimmed name
// is required; a successful write closes the dialog with a message, a
// failed one leaves it open as it was.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: editing ? "editCategoryDialog" : "addCategoryDialog"

    property var inventory
    // Empty: a new category.
    property string categoryId
    property string initialName
    readonly property bool editing: categoryId !== ""
    readonly property string requestId: "category-" + Math.random()

    title: editing ? "Edit Category" : "Add New Category"
    maxWidth: 440

    function submit() {
        const name = nameField.text.trim()
        if (name === "") {
            ToastHelper.error("Category name is required")
            return
        }
        inventory.submitCategory(requestId, categoryId, name)
    }

    Connections {
        target: dialog.inventory
        function onWriteFinished(requestId, ok) {
            if (requestId !== dialog.requestId || !ok)
                return
            dialog.close()
            ToastHelper.success(dialog.editing ? "Category updated successfully" : "Category created successfully")
        }
    }

    AppTextField {
        id: nameField
        objectName: "categoryName"
        label: "Category Name *"
        placeholder: dialog.editing ? "" : "e.g. Electronics, Groceries"
        Component.onCompleted: {
            text = dialog.initialName
            input.forceActiveFocus()
        }
        onAccepted: dialog.submit()
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "categoryCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "categorySubmit"
            highlighted: true
            text: dialog.editing ? "Save" : "Create"
            onClicked: dialog.submit()
        }
    }
}
