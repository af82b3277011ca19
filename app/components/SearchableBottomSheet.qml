// The searchable list of a SearchableDropdownField: a modal sheet from the
// bottom, 75 % of the window high, with a title, a search field over the
// entries' name, subtitle and id, and the entries. A chosen row closes the
// sheet and is then reported through `selected(id)`; closing it any other
// way reports nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

AppPopup {
    id: sheet
    objectName: "searchableBottomSheet"

    property string label
    // The label without the form's required-field mark ("Item to Restock *"
    // reads "Item to Restock" in the title and the search hint).
    readonly property string plainLabel: label.replace(/\s*\*+\s*$/, "")
    property var items: []
    property string selectedId
    // The search as typed, and the entries it lists.
    readonly property alias searchText: search.text
    readonly property var filteredItems: filter(items, search.text)
    readonly property var filteredIds: filteredItems.map(function(item) { return String(item.id) })

    signal selected(string id)

    // An entry is listed when its name, subtitle or id, in lower case,
    // contains the trimmed query in lower case; the order is kept.
    function filter(list, text) {
        const all = list || []
        const query = text.trim().toLowerCase()
        if (query.length === 0)
            return all.slice()
        return all.filter(function(item) {
            if (!item)
                return false
            if (String(item.name).toLowerCase().indexOf(query) >= 0)
                return true
            if (item.subtitle !== undefined && item.subtitle !== null
                    && String(item.subtitle).toLowerCase().indexOf(query) >= 0)
                return true
            return String(item.id).toLowerCase().indexOf(query) >= 0
        })
    }

    function choose(id) {
        close()
        selected(id)
    }

    parent: Overlay.overlay
    // A tap on the dimmed page closes it too.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20

    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    width: Math.min(windowWidth, 720)
    height: Math.round(windowHeight * 0.75)
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0
    topPadding: 0

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.windowHeight; to: sheet.windowHeight - sheet.height; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.windowHeight; duration: 180; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: AppColor.surface
        radius: sheet.radius
        // Square lower corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    onOpened: search.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0

        // The drag handle: pulling it down closes the sheet.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.4)
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: if (!active && translation.y > 60) sheet.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            spacing: 8
            AppLabel {
                objectName: "searchableSheetTitle"
                Layout.fillWidth: true
                text: "Select " + sheet.plainLabel
                elide: Text.ElideRight
                color: AppColor.label
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            ToolButton {
                objectName: "searchableSheetClose"
                Accessible.name: "Close"
                icon.source: Qt.resolvedUrl("icons/close.svg")
                icon.color: AppColor.sublabel
                focusPolicy: Qt.TabFocus
                onClicked: sheet.close()
            }
        }

        TextField {
            id: search
            objectName: "searchableSheetSearch"
            Accessible.name: "Search " + sheet.label.toLowerCase()
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            Layout.bottomMargin: 12
            placeholderText: "Search " + sheet.plainLabel.toLowerCase() + "..."
            color: AppColor.label
            placeholderTextColor: AppColor.hint
            leftPadding: 44
            topPadding: 0
            bottomPadding: 0
            implicitHeight: 48
            verticalAlignment: TextInput.AlignVCenter
            rightPadding: clear.visible ? 44 : 12
            background: Rectangle {
                radius: 12
                color: AppColor.inputBackground
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppColor.primaryInk
                                                 : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.3)
            }
            onTextChanged: list.currentIndex = -1

            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                source: "icons/search.svg"
                size: 20
                color: AppColor.sublabel
            }
            ToolButton {
                id: clear
                objectName: "searchableSheetClear"
                Accessible.name: "Clear search"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text.length > 0
                focusPolicy: Qt.NoFocus
                icon.source: Qt.resolvedUrl("icons/clear.svg")
                icon.color: AppColor.hint
                icon.width: 20
                icon.height: 20
                onClicked: {
                    search.clear()
                    search.forceActiveFocus()
                }
            }

            // Up and Down move through the rows, Enter picks the marked one
            // (or the only one listed).
            Keys.onDownPressed: list.currentIndex = Math.min(list.currentIndex + 1, list.count - 1)
            Keys.onUpPressed: list.currentIndex = Math.max(list.currentIndex - 1, -1)
            Keys.onReturnPressed: pickFromKeyboard()
            Keys.onEnterPressed: pickFromKeyboard()
            function pickFromKeyboard() {
                if (list.currentIndex >= 0)
                    sheet.choose(String(sheet.filteredItems[list.currentIndex].id))
                else if (sheet.filteredItems.length === 1)
                    sheet.choose(String(sheet.filteredItems[0].id))
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.2)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "searchableSheetList"
                anchors.fill: parent
                clip: true
                visible: count > 0
                model: sheet.filteredItems
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool isSelected: String(modelData.id) === sheet.selectedId
                    objectName: "searchableRow_" + String(modelData.id)
                    Accessible.name: String(modelData.name)
                    width: ListView.view.width
                    focusPolicy: Qt.NoFocus
                    highlighted: ListView.isCurrentItem
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 12
                    bottomPadding: 12
                    onClicked: sheet.choose(String(modelData.id))

                    contentItem: RowLayout {
                        spacing: 14
                        Loader {
                            active: row.modelData.leading !== undefined && row.modelData.leading !== null
                            visible: active
                            sourceComponent: active ? row.modelData.leading : null
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel {
                                objectName: "searchableRowName"
                                Layout.fillWidth: true
                                text: String(row.modelData.name)
                                elide: Text.ElideRight
                                color: row.isSelected ? AppColor.primaryInk : AppColor.label
                                font.weight: row.isSelected ? Font.Bold : Font.Normal
                                font.pixelSize: 15
                            }
                            AppLabel {
                                Layout.fillWidth: true
                                visible: row.modelData.subtitle !== undefined && row.modelData.subtitle !== null
                                         && String(row.modelData.subtitle).length > 0
                                text: visible ? String(row.modelData.subtitle) : ""
                                elide: Text.ElideRight
                                color: AppColor.sublabel
                                font.pixelSize: 12
                            }
                        }
                        Icon {
                            objectName: "searchableRowCheck"
                            visible: row.isSelected
                            source: "icons/check_circle.svg"
                            size: 22
                            color: AppColor.primaryInk
                        }
                    }

                    // The thin indented divider under each row.
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        height: 1
                        visible: row.index < sheet.filteredItems.length - 1
                        color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)
                    }
                }
            }

            ColumnLayout {
                objectName: "searchableSheetEmpty"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: list.count === 0
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    source: "icons/search_off.svg"
                    size: 48
                    color: AppColor.hint
                }
                AppLabel {
                    objectName: "searchableSheetEmptyText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "No results for \"" + search.text + "\""
                    color: AppColor.sublabel
                    font.pixelSize: 15
                }
            }
        }
    }
}
