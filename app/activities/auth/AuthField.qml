// A labelled input over the gradient: an icon, the text, and its text lives in
// a controller so it survives rebuilds of the page. Enter in the input
// emits `accepted`; the sign-in pages leave it unused (only their button
// sends the form).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

ColumnLayout {
    id: root
    property string label
    property url iconSource
    property int echoMode: TextInput.Normal
    property var fieldController: null
    readonly property alias input: input
    signal accepted()

    Layout.fillWidth: true
    spacing: 6

    AppLabel {
        text: root.label
        color: "white"
        font.weight: Font.DemiBold
    }
    TextField {
        id: input
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        echoMode: root.echoMode
        passwordCharacter: "•"
        leftPadding: 44
        color: "white"
        placeholderTextColor: Qt.rgba(1, 1, 1, 0.6)
        Material.accent: "white"
        text: root.fieldController ? root.fieldController.text : ""
        onTextEdited: if (root.fieldController) root.fieldController.text = text
        onAccepted: root.accepted()
        background: Rectangle {
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.14)
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.35)
        }
        Image {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(20, 20)
            source: root.iconSource
        }
    }
}
