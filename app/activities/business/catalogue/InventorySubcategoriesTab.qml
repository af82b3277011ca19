// The Subcategories tab: the business's subcategories, oldest first, each
// with its parent's name ("General" when the parent is gone), and their
// add, edit and delete dialogs.
import QtQuick
import Vendrova 1.0

InventoryCategoryList {
    id: tab
    objectName: "subcategoriesTab"

    property var inventory

    title: "Subcategories"
    caption: "Fine-tune catalog organization under parent categories"
    addLabel: "Add Subcategory"
    emptyTitle: "No Subcategories Added Yet"
    emptyText: "Create subcategories under parent categories"
    emptyButton: "Create Subcategory"
    iconSource: "qrc:/activities/business/icons/layers.svg"
    editTooltip: "Edit Subcategory"
    deleteTooltip: "Delete Subcategory"
    rows: inventory ? inventory.subcategories : null
    subtitleOf: function(row) {
        const categories = inventory ? inventory.categories : null
        let parent = ""
        if (categories) {
            // Re-read when the categories change.
            void categories.revision
            const i = categories.indexOf(row.categoryId)
            if (i >= 0)
                parent = categories.get(i).name
        }
        return "Category: " + (parent === "" ? "General" : parent) + " • Slug: " + row.slug
    }

    onAddRequested: Dialogs.open("qrc:/activities/business/catalogue/SubcategoryDialog.qml", { inventory: inventory })
    onEditRequested: (row) => Dialogs.open("qrc:/activities/business/catalogue/SubcategoryDialog.qml", {
        inventory: inventory, subcategoryId: row.id, initialName: row.name, initialCategoryId: row.categoryId
    })
    onDeleteRequested: (row) => {
        const inv = inventory
        Dialogs.open("qrc:/activities/business/catalogue/InventoryConfirmDialog.qml", {
            objectName: "deleteSubcategoryDialog",
            title: "Delete Subcategory",
            message: "Are you sure you want to delete \"" + row.name + "\"?",
            confirmAction: function() { inv.removeSubcategory("delete-subcategory-" + row.id, row.id) }
        })
    }

    Connections {
        target: tab.inventory
        function onWriteFinished(requestId, ok) {
            if (ok && requestId.startsWith("delete-subcategory-"))
                ToastHelper.tell(ToastHelper.Success, "Deleted", "Subcategory deleted successfully")
        }
    }
}
