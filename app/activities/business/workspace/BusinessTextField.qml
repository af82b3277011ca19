// A captioned text field of the business forms, bound to a controller's
// TextFieldController; an optional fixed `suffix` follows the typed text.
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
    property string suffix
    property QtObject fieldController: null
    property int inputMethodHints: Qt.ImhNone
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
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 10
        color: AppColor.inputBackground
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? AppColor.primary : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 4
            TextField {
                id: input
                objectName: field.objectName + "Input"
                Layout.fillWidth: true
                background: null
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                placeholderText: field.hint
                placeholderTextColor: AppColor.hint
                color: AppColor.label
                selectByMouse: true
                inputMethodHints: field.inputMethodHints
                text: field.fieldController ? field.fieldController.text : ""
                onTextEdited: if (field.fieldController) field.fieldController.text = text
            }
            AppLabel {
                visible: field.suffix.length > 0
                text: field.suffix
                color: AppColor.sublabel
            }
        }
    }
}
