// "Edit Price": a new unit price for one cart line. Enter updates, Escape
// cancels; a text that is not a number of 0 or more is refused in place.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "posEditPriceDialog"
    property var controller
    property var line: ({})
    property string error: ""
    title: "Edit Price: " + (line.name || "")

    function update() {
        // The controller refuses what cannot be a price; the dialog then stays.
        const text = priceField.text.trim()
        const readable = /^\d+(\.\d+)?$|^\.\d+$/.test(text)
        if (!readable) {
            dialog.error = "Enter a price of 0 or more."
            priceField.input.forceActiveFocus()
            return
        }
        if (dialog.controller.updateCustomPrice(dialog.line.listingId, text))
            dialog.close()
    }

    AppLabel {
        id: priceCaption
        text: "Selling Price (" + (dialog.controller ? dialog.controller.formatMoney(0).replace(/[\d.,\s]/g, "") : "") + ")"
        color: AppColor.label
        font.weight: Font.DemiBold
    }
    AppTextField {
        id: priceField
        objectName: "posEditPriceField"
        boxHeight: 44
        accessibleName: priceCaption.text
        text: dialog.line.price !== undefined ? Number(dialog.line.price).toFixed(2) : ""
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]*[.]?[0-9]*/ }
        onEdited: dialog.error = ""
        Keys.onReturnPressed: dialog.update()
        Keys.onEnterPressed: dialog.update()
        Component.onCompleted: { input.forceActiveFocus(); input.selectAll() }
    }
    AppLabel {
        objectName: "posEditPriceError"
        Layout.fillWidth: true
        visible: dialog.error !== ""
        text: dialog.error
        color: AppColor.dangerText
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "posEditPriceCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "posEditPriceUpdate"
            highlighted: true
            text: "Update"
            onClicked: dialog.update()
        }
    }
}
