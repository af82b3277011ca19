// A labelled drop-down of the business settings page: the label above a
// filled box holding a full-width list of `items` ({text, value}). It
// shows `value` when an item carries it, else the first item; choosing an
// item emits `chosen` with its value (never an empty one).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: field
    property string label
    property var items: []
    property string value
    signal chosen(string value)
    readonly property alias box: box
    spacing: 6
    Layout.fillWidth: true

    AppLabel {
        Layout.fillWidth: true
        text: field.label
        color: AppColor.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    AppComboBox {
        id: box
        objectName: field.objectName + "Box"
        Layout.fillWidth: true
        textRole: "text"
        valueRole: "value"
        model: field.items
        Accessible.name: field.label
        currentIndex: {
            if (field.items.length === 0)
                return -1
            const at = field.items.findIndex(item => item.value === field.value)
            return at >= 0 ? at : 0
        }
        onActivated: (index) => {
            const chosen = field.items[index] ? field.items[index].value : ""
            if (chosen)
                field.chosen(chosen)
        }
    }
}
