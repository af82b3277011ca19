// A captioned text field of the listing form, bound to a controller's
// TextFieldController (or to a plain `text` when `fieldController` is
// null), with the message of a failed check below it. `lines` above 1 makes
// it a multi-line field.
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
    property QtObject fieldController: null
    // Used when there is no fieldController.
    property string text
    property string error
    property int lines: 1
    property int inputMethodHints: Qt.ImhNone
    property int horizontalAlignment: TextInput.AlignLeft
    readonly property string currentText: fieldController ? fieldController.text : text
    signal edited(string text)
    spacing: 6
    Layout.fillWidth: true
    // Equal shares beside other fields in a grid row.
    Layout.preferredWidth: 1

    AppLabel {
        Layout.fillWidth: true
        visible: field.label.length > 0
        text: field.label
        color: AppColor.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: field.lines > 1 ? Math.max(48, 24 + 20 * field.lines) : 48
        radius: 10
        color: field.enabled ? AppColor.inputBackground
                             : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.12)
        border.width: (field.lines > 1 ? area.activeFocus : input.activeFocus) ? 2 : 1
        border.color: field.error.length > 0 ? AppColor.error
                      : (field.lines > 1 ? area.activeFocus : input.activeFocus) ? AppColor.primary
                      : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        TextField {
            id: input
            objectName: field.objectName + "Input"
            visible: field.lines <= 1
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            background: null
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: field.horizontalAlignment
            placeholderText: field.hint
            placeholderTextColor: AppColor.hint
            color: AppColor.label
            selectByMouse: true
            inputMethodHints: field.inputMethodHints
            text: field.currentText
            onTextEdited: {
                if (field.fieldController)
                    field.fieldController.text = text
                field.edited(text)
            }
        }
        ScrollView {
            visible: field.lines > 1
            anchors.fill: parent
            anchors.margins: 12
            TextArea {
                id: area
                objectName: field.objectName + "Area"
                background: null
                padding: 0
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: field.hint
                placeholderTextColor: AppColor.hint
                color: AppColor.label
                selectByMouse: true
                text: field.currentText
                onTextChanged: {
                    if (!activeFocus)
                        return
                    if (field.fieldController)
                        field.fieldController.text = text
                    field.edited(text)
                }
            }
        }
    }
    AppLabel {
        objectName: field.objectName + "Error"
        Layout.fillWidth: true
        visible: field.error.length > 0
        text: field.error
        color: AppColor.error
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
