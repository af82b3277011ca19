// The dialling-code picker of a phone field: the chosen country's flag and
// dialling code; a click (or Space, Enter) opens the country dialog.
// The page owns the choice: it binds `countryCode` and is told each choice
// through `countryChosen(code)`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

AbstractButton {
    id: picker
    objectName: "dialCodePicker"
    Accessible.name: country.dialCode !== undefined && country.dialCode.length > 0 ? "Dialling code " + country.dialCode : "Dialling code"

    property string countryCode: "US"
    // Colours of the surface the picker sits on.
    property color textColor: AppColor.label
    property color fillColor: AppColor.inputBackground
    property color borderColor: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.35)
    readonly property var country: CountryCodes.find(countryCode)
    property var dialog: null

    signal countryChosen(string code)

    function openDialog() {
        if (dialog)
            return null
        const url = Qt.resolvedUrl("DialCodeDialog.qml")
        const properties = { selectedCode: picker.countryCode }
        let opened = Dialogs.open(url, properties)
        if (!opened) {
            const component = Qt.createComponent(url)
            opened = component.createObject(picker.Window.window ? picker.Window.window.contentItem : picker, properties)
            if (!opened)
                return null
            opened.closed.connect(function() { opened.destroy() })
            opened.open()
        }
        dialog = opened
        opened.selected.connect(function(code) { if (picker) picker.countryChosen(code) })
        // The picker may have gone with its page by the time the dialog
        // closes.
        opened.closed.connect(function() {
            if (!picker)
                return
            picker.dialog = null
            picker.forceActiveFocus()
        })
        return opened
    }

    focusPolicy: Qt.StrongFocus
    implicitHeight: 50
    implicitWidth: row.implicitWidth + 24
    onClicked: openDialog()
    Keys.onReturnPressed: openDialog()
    Keys.onEnterPressed: openDialog()

    background: Rectangle {
        radius: 12
        color: picker.fillColor
        border.width: picker.activeFocus ? 2 : 1
        border.color: picker.activeFocus ? picker.textColor : picker.borderColor
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            AppLabel {
                objectName: "dialCodePickerFlag"
                text: picker.country.flag !== undefined ? picker.country.flag : ""
                font.family: "Noto Color Emoji"
                font.pixelSize: 20
            }
            AppLabel {
                objectName: "dialCodePickerCode"
                text: picker.country.dialCode !== undefined ? picker.country.dialCode : ""
                color: picker.textColor
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }
}
