// A captioned one-line text field of the catalogue dialogs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../../components"

ColumnLayout {
    id: field
    property string label
    property string hint
    property alias text: input.text
    readonly property alias input: input
    spacing: 6
    Layout.fillWidth: true

    AppLabel {
        Layout.fillWidth: true
        text: field.label
        color: AppColor.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TextField {
        id: input
        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        color: AppColor.label
        placeholderText: field.hint
        placeholderTextColor: AppColor.hint
        selectByMouse: true
        Material.accent: "#35A79C"
    }
}
