// The Categories tab: the business's own categories, oldest first, with
// their add, edit and delete dialogs.
import QtQuick
import Vendrova 1.0

InventoryCategoryList {
    id: tab
    objectName: "categoriesTab"

    property var inventory

    title: "Categories"
    caption: "Organize inventory into custom product categories"
    addLabel: "Add Category"
    emptyTitle: "No Categories Added Yet"
    emptyText: "Create categories to group your business items"
    emptyButton: "Create Category"
    iconSource: "qrc:/activities/business/icons/category.svg"
    editTooltip: "Edit Category"
    deleteTooltip: "Delete Category"
    rows: inventory ? inventory.categories : null
    subtitleOf: function(row) { return "Slug: " + row.slug }

    onAddRequested: Dialogs.open("qrc:/activities/business/catalogue/CategoryDialog.qml", { inventory: inventory })
    onEditRequested: (row) => Dialogs.open("qrc:/activities/business/catalogue/CategoryDialog.qml",
                                                   { inventory: inventory, categoryId: row.id, initialName: row.name })
    onDeleteRequested: (row) => {
        const inv = inventory
        Dialogs.open("qrc:/activities/business/catalogue/InventoryConfirmDialog.qml", {
            objectName: "deleteCategoryDialog",
            title: "Delete Category",
            message: "Are you sure you want to delete \"" + row.name + "\"?",
            confirmAction: function() { inv.removeCategory("delete-category-" + row.id, row.id) }
        })
    }

    Connections {
        target: tab.inventory
        function onWriteFinished(requestId, ok) {
            if (ok && requestId.startsWith("delete-category-"))
                ToastHelper.tell(ToastHelper.Success, "Deleted", "Category deleted successfully")
        }
    }
}
