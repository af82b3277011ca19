// The three-button switch of a listing collection's layout: grid, staggered,
// list. It owns nothing: the page passes its controller's mode and gets the
// tapped mode back (also when it is the selected one).
//   ViewModeToggleWidget { currentMode: controller.viewMode
//                          onModeChanged: (mode) => controller.setViewMode(mode) }
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Vendrova 1.0

Rectangle {
    id: toggleRoot
    objectName: "viewModeToggle"
    property int currentMode: ListingViewMode.Grid
    signal modeChanged(int mode)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: 8
    color: "transparent"
    border.color: Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.15)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [
                { mode: ListingViewMode.Grid, icon: "grid_view", tip: "Grid", name: "viewModeGrid" },
                { mode: ListingViewMode.Staggered, icon: "dashboard", tip: "Staggered", name: "viewModeStaggered" },
                { mode: ListingViewMode.List, icon: "view_list", tip: "List", name: "viewModeList" }
            ]
            delegate: AbstractButton {
                id: button
                objectName: modelData.name
                Accessible.name: modelData.tip
                readonly property bool selected: toggleRoot.currentMode === modelData.mode
                width: 30; height: 28
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: modelData.tip
                onClicked: toggleRoot.modeChanged(modelData.mode)
                background: Rectangle {
                    radius: 6
                    color: button.selected ? AppColor.surface : "transparent"
                    border.color: button.selected ? Qt.rgba(AppColor.label.r, AppColor.label.g, AppColor.label.b, 0.15) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }
                    Rectangle {
                        visible: button.selected
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: 1; anchors.bottomMargin: -1
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.12)
                    }
                }
                contentItem: Item {
                    IconImage {
                        anchors.centerIn: parent
                        width: 18; height: 18
                        source: "qrc:/components/icons/" + modelData.icon + ".svg"
                        color: button.selected ? AppColor.primaryInk : AppColor.hint
                        Behavior on color { ColorAnimation { duration: 150 } }
                    }
                }
            }
        }
    }
}
