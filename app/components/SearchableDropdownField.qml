// A form field that picks one entry of a list that may be long (countries,
// currencies, branches): a caption, the current choice, and a searchable
// bottom sheet that opens on a click, Space or Enter.
//
// The field keeps no choice of its own: the page owns the selected id,
// binds it to `value`, and is told each choice through `changed(id)`.
// The entries are a EntryListModel (`model`, a controller's list), or, for a
// short list written in the page, `items`: objects with `id` and `name`
// (texts), and optionally `subtitle` (text). `leading` (a Component) is
// drawn at the start of every row; it finds the row's entry as `entry` on
// its parents.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

FocusScope {
    id: field

    property string label
    property string value
    property string hint
    property var items: []
    property EntryListModel model: null
    property Component leading: null
    // `enabled` (the item's own) says whether a click opens the sheet; it
    // never opens without items.

    // Told the chosen entry's id (also when it is the current one).
    signal changed(string id)

    // The entries listed: `model`, else `items`.
    readonly property EntryListModel entryModel: field.model ? field.model : ownEntries
    EntryListModel {
        id: ownEntries
        entries: field.items || []
    }

    // The entry whose id equals `value`, or null.
    readonly property var selectedItem: {
        const entries = field.entryModel
        void entries.revision
        const row = entries.indexOf(field.value)
        return row >= 0 ? entries.get(row) : null
    }
    readonly property bool canOpen: field.enabled && field.entryModel.count > 0
    // The open sheet, while one is open.
    property var sheet: null

    implicitWidth: 280
    implicitHeight: column.implicitHeight
    activeFocusOnTab: true
    // What takes the focus is what a screen reader announces: a drop-down
    // list named by its caption, the current choice (or the hint) read as
    // its description.
    Accessible.role: Accessible.ComboBox
    Accessible.name: field.label.length > 0 ? field.label : field.hint
    Accessible.description: field.selectedItem ? String(field.selectedItem.name) : field.hint
    Accessible.focusable: true
    Accessible.onPressAction: field.open()

    function open() {
        if (!canOpen || sheet)
            return null
        const url = Qt.resolvedUrl("SearchableBottomSheet.qml")
        const properties = { label: field.label, model: field.entryModel, leading: field.leading,
                             selectedId: field.value }
        // In the shell the sheet joins its dialogs (back and Escape close
        // the newest first); on its own it opens over this window.
        let opened = Dialogs.open(url, properties)
        if (!opened) {
            const component = Qt.createComponent(url)
            opened = component.createObject(field.Window.window ? field.Window.window.contentItem : field, properties)
            if (!opened)
                return null
            opened.closed.connect(function() { opened.destroy() })
            opened.open()
        }
        sheet = opened
        opened.selected.connect(function(id) { if (field) field.changed(id) })
        // The field may have gone with its page by the time the sheet
        // closes.
        opened.closed.connect(function() {
            if (!field)
                return
            field.sheet = null
            field.forceActiveFocus()
        })
        return opened
    }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            field.open()
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6

        AppLabel {
            objectName: field.objectName + "Label"
            Accessible.ignored: true
            visible: field.label.length > 0
            text: field.label
            color: AppColor.label
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }

        Rectangle {
            id: box
            objectName: field.objectName + "Box"
            Layout.fillWidth: true
            implicitHeight: 50
            radius: 12
            color: AppColor.inputBackground
            border.width: field.activeFocus ? 2 : 1
            border.color: field.selectedItem ? Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b,
                                                       field.activeFocus ? 1 : 0.6)
                                             : (field.activeFocus ? AppColor.primaryInk
                                                                  : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g,
                                                                            AppColor.sublabel.b, 0.35))

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 10
                spacing: 8

                AppLabel {
                    objectName: field.objectName + "Text"
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    text: field.selectedItem ? String(field.selectedItem.name) : field.hint
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: field.selectedItem ? AppColor.label : AppColor.hint
                    font.weight: field.selectedItem ? Font.DemiBold : Font.Normal
                    font.pixelSize: 15
                }
                Icon {
                    objectName: field.objectName + "Arrow"
                    source: "icons/chevron_down.svg"
                    size: 22
                    color: field.canOpen ? AppColor.sublabel : AppColor.hint
                    opacity: field.canOpen ? 1 : 0.45
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: field.canOpen ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: {
                    field.forceActiveFocus()
                    field.open()
                }
            }
        }
    }
}
