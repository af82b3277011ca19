// A labelled text field of the bank account sheets: the label above, the
// input in the theme's input fill. `text` is what is typed; `edited(text)`
// follows every change the user makes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import "../../../components"

ColumnLayout {
    id: field

    property string label
    property string placeholder
    property alias text: input.text
    property alias input: input
    property int inputMethodHints: Qt.ImhNone
    property bool readOnly: false

    signal edited(string text)

    spacing: 6

    AppLabel {
        Layout.fillWidth: true
        text: field.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: AppColor.label
        elide: Text.ElideRight
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 10
        color: field.readOnly ? Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.15) : AppColor.inputBackground
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? AppColor.primary
                                        : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        TextField {
            id: input
            objectName: field.objectName + "Input"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            background: null
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: field.placeholder
            placeholderTextColor: AppColor.hint
            color: field.readOnly ? AppColor.sublabel : AppColor.label
            readOnly: field.readOnly
            enabled: !field.readOnly
            inputMethodHints: field.inputMethodHints
            Accessible.name: field.label
            onTextEdited: field.edited(text)
        }
    }
}
