// The project's drop-down list in the running theme. The choice shown and
// every row of the list are plain text (AppLabel): a currency, a category
// or a printer name from outside is never read as markup. Pages use it
// instead of a bare ComboBox; `textRole`, `valueRole`, `model`,
// `displayText` and `contentItem` work as on the toolkit's own.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0

ComboBox {
    id: control

    // The text of row `index` of the model, as the toolkit's combo box takes
    // it (the role `textRole` of a record, else the entry itself).
    function rowText(entry, modelEntry) {
        if (!control.textRole)
            return entry === undefined || entry === null ? "" : String(entry)
        const record = Array.isArray(control.model) ? entry : modelEntry
        const value = record ? record[control.textRole] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    Material.foreground: AppColor.label

    delegate: ItemDelegate {
        id: row
        required property int index
        required property var model
        readonly property var modelData: model.modelData
        objectName: control.objectName + "Row" + index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        text: control.rowText(modelData, model)
        Accessible.name: text
        contentItem: AppLabel {
            text: row.text
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: control.currentIndex === row.index ? AppColor.primaryInk : AppColor.label
        }
    }

    contentItem: AppLabel {
        leftPadding: control.mirrored ? 0 : 12
        rightPadding: control.mirrored ? 12 : 0
        text: control.displayText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? AppColor.label : control.Material.hintTextColor
    }

    popup: Popup {
        y: 0
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        transformOrigin: Item.Top
        topMargin: 12
        bottomMargin: 12
        padding: 0
        topPadding: 8
        bottomPadding: 8

        // A popup does not take the page's theme by itself.
        Material.theme: AppTheme.dark ? Material.Dark : Material.Light
        Material.accent: AppColor.primaryInk
        Material.foreground: AppColor.label
        Material.background: AppColor.surface

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; to: 0.0; easing.type: Easing.OutCubic; duration: 150 }
        }

        contentItem: ListView {
            objectName: control.objectName + "List"
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator { }
        }

        background: Rectangle {
            radius: 4
            color: AppColor.surface
            border.width: 1
            border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        }
    }
}
