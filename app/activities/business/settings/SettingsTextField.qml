// A labelled text field of the business settings page, bound to a
// controller's TextFieldController: the label above a filled, borderless
// field with rounded corners, the hint, and an icon glyph in front. With
// `lines` above 1 it is a text area that many lines high.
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
    property string glyph
    property int lines: 1
    property QtObject fieldController: null
    property int inputMethodHints: Qt.ImhNone
    readonly property Item input: lines > 1 ? area : line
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
        implicitHeight: field.lines > 1 ? Math.max(48, field.lines * 22 + 22) : 48
        radius: 10
        color: AppColor.inputBackground
        border.width: field.input.activeFocus ? 2 : 0
        border.color: AppColor.primary
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            AppLabel {
                visible: field.glyph.length > 0
                Layout.alignment: field.lines > 1 ? Qt.AlignTop : Qt.AlignVCenter
                Layout.topMargin: field.lines > 1 ? 12 : 0
                text: field.glyph
                font.family: "Material Icons"
                font.pixelSize: 20
                color: AppColor.sublabel
                Accessible.ignored: true
            }
            TextField {
                id: line
                objectName: field.objectName + "Input"
                visible: field.lines <= 1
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
                Accessible.name: field.label
                text: field.fieldController ? field.fieldController.text : ""
                onTextEdited: if (field.fieldController) field.fieldController.text = text
            }
            TextArea {
                id: area
                objectName: field.objectName + "Area"
                visible: field.lines > 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                background: null
                leftPadding: 0
                rightPadding: 0
                topPadding: 12
                bottomPadding: 12
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: field.hint
                placeholderTextColor: AppColor.hint
                color: AppColor.label
                selectByMouse: true
                Accessible.name: field.label
                text: field.fieldController ? field.fieldController.text : ""
                onTextChanged: if (field.fieldController && field.fieldController.text !== text)
                                   field.fieldController.text = text
            }
        }
    }
}
