// The code field of every two-factor dialog (sign-in, set-up, removal):
// at most six characters in large spaced type, and the one rule of the
// code: exactly six characters, else "Please enter 6 digits" under the
// field. validate() is called by the dialog's button; typing clears the
// error.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

ColumnLayout {
    id: field
    spacing: 4

    // Names of the input and of its error line, for tests and the gallery.
    property string inputName: "twoFactorCodeInput"
    property string errorName: "twoFactorCodeError"
    // The border colour while focused.
    property color accent: AppColor.primaryInk
    readonly property alias text: code.text
    readonly property alias input: code

    // True when the code may be sent; otherwise the error shows.
    function validate() {
        if (code.text.length !== 6) {
            error.text = "Please enter 6 digits"
            return false
        }
        error.text = ""
        return true
    }

    TextField {
        id: code
        objectName: field.inputName
        Accessible.name: "Two-factor authentication code"
        Layout.fillWidth: true
        horizontalAlignment: TextInput.AlignHCenter
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        placeholderText: "000000"
        font.pixelSize: 28
        font.bold: true
        font.letterSpacing: 10
        color: AppColor.label
        Material.accent: field.accent
        onTextEdited: error.text = ""
        Component.onCompleted: forceActiveFocus()
    }
    AppLabel {
        id: error
        objectName: field.errorName
        Layout.fillWidth: true
        visible: text.length > 0
        color: AppColor.dangerText
        font.pixelSize: 12
    }
}
