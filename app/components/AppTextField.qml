// The project's text field: its label above, the input in a rounded box,
// the message of a failed check below. A screen reader reads the field by
// its label (`accessibleName`, which a field with no visible label, such as
// a search box, sets to what it searches); the placeholder is its
// description.
//
// The text is bound to a controller's TextFieldController when
// `fieldController` is set, else `text` is what the field shows and what
// was typed. `edited(text)` follows each change the user makes (not the
// ones made by a binding); `accepted()` is Enter in a one-line field.
// `lines` above 1 makes it a text area that many lines high.
//
// `overGradient` draws it over the sign-in pages' gradient (white on a
// translucent fill, an `iconSource` picture in front); otherwise it is in
// the theme's input fill, with an optional icon-font `glyph` in front and a
// fixed `suffix` after the typed text.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

ColumnLayout {
    id: field

    property string label
    property string placeholder
    property string error
    // What a screen reader calls the field: its label, or what it is for
    // when it shows none.
    property string accessibleName: label
    property QtObject fieldController: null
    property alias text: line.text
    property int lines: 1
    property int inputMethodHints: Qt.ImhNone
    property int horizontalAlignment: TextInput.AlignLeft
    property alias echoMode: line.echoMode
    property alias validator: line.validator
    property alias maximumLength: line.maximumLength
    property alias inputMask: line.inputMask
    property bool readOnly: false
    property string suffix
    property string glyph
    property url iconSource
    property bool overGradient: false
    // The box's look: its height (one line), and a border when not focused.
    property int boxHeight: overGradient ? 42 : 48
    property bool outlined: true
    property color focusColor: AppColor.primaryInk

    // The one-line input and the text area, for focus and selection.
    readonly property alias input: line
    readonly property Item area: areaLoader.item ? areaLoader.item.textArea : null
    readonly property bool inputFocused: lines > 1 ? area !== null && area.activeFocus : line.activeFocus

    signal edited(string text)
    signal accepted()

    spacing: 6
    Layout.fillWidth: true

    AppLabel {
        objectName: field.objectName + "Label"
        Layout.fillWidth: true
        visible: field.label.length > 0
        text: field.label
        color: field.overGradient ? "white" : AppColor.label
        font.pixelSize: field.overGradient ? 14 : 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        // The field itself carries the label as its name.
        Accessible.ignored: true
    }
    Rectangle {
        id: box
        Layout.fillWidth: true
        implicitHeight: field.lines > 1 ? Math.max(field.boxHeight, 24 + 20 * field.lines) : field.boxHeight
        radius: field.overGradient ? 12 : 10
        color: field.overGradient ? Qt.rgba(1, 1, 1, 0.14)
               : field.readOnly ? Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.15)
               : field.enabled ? AppColor.inputBackground
               : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.12)
        border.width: field.inputFocused ? 2 : (field.outlined || field.error.length > 0 ? 1 : 0)
        border.color: field.overGradient ? (field.inputFocused ? "white" : Qt.rgba(1, 1, 1, 0.35))
                      : field.error.length > 0 ? AppColor.dangerText
                      : field.inputFocused ? field.focusColor
                      : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            Image {
                visible: field.iconSource.toString().length > 0
                Layout.alignment: Qt.AlignVCenter
                // The text starts 44 px in, as it always has on the sign-in pages.
                Layout.rightMargin: 4
                sourceSize: Qt.size(20, 20)
                source: field.iconSource
                Accessible.ignored: true
            }
            AppGlyph {
                font.pixelSize: 20
                visible: field.glyph.length > 0
                Layout.alignment: field.lines > 1 ? Qt.AlignTop : Qt.AlignVCenter
                Layout.topMargin: field.lines > 1 ? 12 : 0
                text: field.glyph
                color: AppColor.sublabel
            }
            TextField {
                id: line
                objectName: field.objectName + "Input"
                visible: field.lines <= 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                background: null
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: field.horizontalAlignment
                passwordCharacter: "•"
                placeholderText: field.placeholder
                placeholderTextColor: field.overGradient ? Qt.rgba(1, 1, 1, 0.6) : AppColor.hint
                color: field.overGradient ? "white" : field.readOnly ? AppColor.sublabel : AppColor.label
                Material.accent: field.overGradient ? "white" : field.focusColor
                // Selected text stands on the accent: the colour that reads on it.
                selectedTextColor: field.overGradient ? AppColor.appBarBackground : AppColor.onPrimary
                selectByMouse: true
                readOnly: field.readOnly
                activeFocusOnTab: !field.readOnly
                inputMethodHints: field.inputMethodHints
                Accessible.name: field.accessibleName
                Accessible.description: field.error.length > 0 ? field.error : field.placeholder
                // The name again, for a password field, whose accessible
                // name the toolkit reads as empty (masked_text_accessible).
                readonly property string spokenName: field.accessibleName
                text: field.fieldController ? field.fieldController.text : ""
                onTextEdited: {
                    if (field.fieldController)
                        field.fieldController.text = text
                    field.edited(text)
                }
                onAccepted: field.accepted()
            }
            // The text area exists only in a field of several lines: a
            // one-line field (a password among them) has no second, hidden
            // editor holding a copy of its text for a reader to find.
            Loader {
                id: areaLoader
                active: field.lines > 1
                visible: active
                Layout.fillWidth: true
                // Its width is the row's share, never its text's: the text
                // wraps to it.
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                sourceComponent: ScrollView {
                    contentWidth: availableWidth
                    property alias textArea: area
                    TextArea {
                        id: area
                        objectName: field.objectName + "Area"
                        background: null
                        padding: 0
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        placeholderText: field.placeholder
                        placeholderTextColor: AppColor.hint
                        color: AppColor.label
                        selectByMouse: true
                        readOnly: field.readOnly
                        inputMethodHints: field.inputMethodHints
                        Accessible.name: field.accessibleName
                        Accessible.description: field.error.length > 0 ? field.error : field.placeholder
                        text: field.fieldController ? field.fieldController.text : field.text
                        // Only what the user types is handed on, not what a
                        // binding sets.
                        onTextChanged: {
                            if (!activeFocus)
                                return
                            if (field.fieldController && field.fieldController.text !== text)
                                field.fieldController.text = text
                            field.edited(text)
                        }
                    }
                }
            }
            AppLabel {
                visible: field.suffix.length > 0
                text: field.suffix
                color: AppColor.sublabel
            }
        }
    }
    AppLabel {
        objectName: field.objectName + "Error"
        Layout.fillWidth: true
        visible: field.error.length > 0
        text: field.error
        color: AppColor.dangerText
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
