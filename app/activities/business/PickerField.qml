// A captioned picker of the business forms: shows the name of the entry
// whose id equals `value`, or the hint; opens only with entries; tells the
// chosen entry's id through `changed`. Entries: {id, name, subtitle?}.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

ColumnLayout {
    id: field
    property string label
    property string hint
    property string value
    property var items: []
    signal changed(string id)
    spacing: 6
    Layout.fillWidth: true

    readonly property int selectedIndex: {
        const list = field.items || []
        for (let i = 0; i < list.length; ++i)
            if (String(list[i].id) === field.value)
                return i
        return -1
    }

    AppLabel {
        Layout.fillWidth: true
        text: field.label
        color: AppColor.sublabel
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    ComboBox {
        id: combo
        objectName: field.objectName + "Combo"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
        topInset: 0
        bottomInset: 0
        enabled: (field.items || []).length > 0
        model: field.items
        textRole: "name"
        currentIndex: field.selectedIndex
        displayText: field.selectedIndex >= 0 ? field.items[field.selectedIndex].name : field.hint
        Material.background: AppColor.inputBackground
        Material.foreground: field.selectedIndex >= 0 ? AppColor.label : AppColor.hint
        onActivated: index => field.changed(String(field.items[index].id))
    }
}
