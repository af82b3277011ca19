// A captioned one-line text field of the supplier dialogs and the restock
// form; `text` is what is typed, `edited(text)` tells each edit by the user.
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
    // A Material Icons glyph in front of the text, when set.
    property string leadingGlyph
    property alias text: input.text
    property int inputMethodHints: Qt.ImhNone
    readonly property alias input: input
    signal edited(string text)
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
        implicitHeight: 46
        radius: 10
        color: AppColor.inputBackground
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? "#35A79C"
                                        : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6
            Glyph {
                visible: field.leadingGlyph !== ""
                text: field.leadingGlyph
                color: AppColor.sublabel
            }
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
                onTextEdited: field.edited(text)
            }
        }
    }
}
