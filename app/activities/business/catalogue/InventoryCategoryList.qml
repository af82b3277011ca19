// The shared frame of the Categories and Subcategories tabs: a header with
// its add button, an empty state, and one card per row with edit and
// delete icons.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Flickable {
    id: list

    property string title
    property string caption
    property string addLabel
    property string emptyTitle
    property string emptyText
    property string emptyButton
    property url iconSource
    property string editTooltip
    property string deleteTooltip
    // The rows (an EntryListModel of maps); `subtitleOf(row)` gives each
    // card's second line.
    property EntryListModel rows: null
    property var subtitleOf: function(row) { return "" }
    property bool wide: false
    signal addRequested()
    signal editRequested(var row)
    signal deleteRequested(var row)

    readonly property color green: AppColor.primaryInk

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: list.width - 32
        spacing: 12

        // The header; narrow windows put the button under the text.
        GridLayout {
            Layout.fillWidth: true
            columns: list.wide ? 2 : 1
            columnSpacing: 12
            rowSpacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    Layout.fillWidth: true
                    text: list.title
                    color: AppColor.label
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: list.caption
                    color: AppColor.sublabel
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
            AppButton {
                objectName: list.objectName + "Add"
                highlighted: true
                text: list.addLabel
                icon.source: "qrc:/components/icons/add.svg"
                onClicked: list.addRequested()
            }
        }

        // Nothing yet.
        ColumnLayout {
            objectName: list.objectName + "Empty"
            Layout.fillWidth: true
            Layout.topMargin: 40
            visible: !list.rows || list.rows.count === 0
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignHCenter
                source: list.iconSource
                color: AppColor.hint
                size: 64
            }
            AppLabel {
                Layout.alignment: Qt.AlignHCenter
                text: list.emptyTitle
                color: AppColor.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            AppLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: list.emptyText
                color: AppColor.sublabel
            }
            AppButton {
                objectName: list.objectName + "Create"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                flat: true
                text: list.emptyButton
                Material.foreground: list.green
                onClicked: list.addRequested()
            }
        }

        Repeater {
            model: list.rows
            Rectangle {
                id: card
                required property var entry
                objectName: list.objectName + "Row_" + card.entry.id
                Layout.fillWidth: true
                implicitHeight: 68
                radius: 12
                color: AppColor.surface
                border.width: 1
                border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.18)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 6
                    spacing: 12
                    Rectangle {
                        implicitWidth: 38
                        implicitHeight: 38
                        radius: 19
                        color: Qt.rgba(0.21, 0.65, 0.61, 0.12)
                        Icon {
                            anchors.centerIn: parent
                            source: list.iconSource
                            color: list.green
                            size: 20
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppLabel {
                            Layout.fillWidth: true
                            text: card.entry.name
                            color: AppColor.label
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        AppLabel {
                            objectName: "rowSubtitle"
                            Layout.fillWidth: true
                            text: list.subtitleOf(card.entry)
                            color: AppColor.sublabel
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                    ToolButton {
                        objectName: "rowEdit"
                        Accessible.name: list.editTooltip
                        icon.source: "qrc:/activities/business/icons/edit.svg"
                        icon.color: AppColor.sublabel
                        ToolTip.visible: hovered
                        ToolTip.text: list.editTooltip
                        onClicked: list.editRequested(card.entry)
                    }
                    ToolButton {
                        objectName: "rowDelete"
                        Accessible.name: list.deleteTooltip
                        icon.source: "qrc:/activities/business/icons/delete.svg"
                        icon.color: AppColor.dangerText
                        ToolTip.visible: hovered
                        ToolTip.text: list.deleteTooltip
                        onClicked: list.deleteRequested(card.entry)
                    }
                }
            }
        }
    }
}
