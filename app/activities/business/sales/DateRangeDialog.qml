// The range picker of the sales page: a month calendar on which the first
// and the last day are tapped, or reached with Tab and chosen with Space or
// Enter (a single day is a range of one day); days run from 1 January 2020
// to today. "Save" hands the two days to the controller; "Cancel" changes
// nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "salesRangeDialog"
    title: "Select date range"
    maxWidth: 380

    property var controller
    property date start
    property date end
    // The chosen days (null until tapped).
    property var first: isNaN(start.getTime()) ? null : dayOf(start)
    property var last: isNaN(end.getTime()) ? null : dayOf(end)
    readonly property date minDay: new Date(2020, 0, 1)
    readonly property date today: dayOf(new Date())
    // The month shown: the range's last day's when the dialog opens, then
    // only the month buttons move it (a bound value would jump to this
    // month once the first day of a new range is chosen).
    property int shownMonth: 0
    property int shownYear: 0
    Component.onCompleted: {
        const shown = last || today
        shownMonth = shown.getMonth()
        shownYear = shown.getFullYear()
    }

    function dayOf(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function pick(d) {
        const day = dayOf(d)
        if (day < minDay || day > today)
            return
        if (first === null || last !== null) {
            first = day
            last = null
        } else if (day < first) {
            last = first
            first = day
        } else {
            last = day
        }
    }
    function label(d) { return d ? Qt.formatDate(d, "MMM dd, yyyy") : "…" }
    function moveMonth(n) {
        const d = new Date(shownYear, shownMonth + n, 1)
        if (d > today || new Date(d.getFullYear(), d.getMonth() + 1, 0) < minDay)
            return
        shownMonth = d.getMonth()
        shownYear = d.getFullYear()
    }

    AppLabel {
        objectName: "salesRangeChosen"
        Layout.fillWidth: true
        text: dialog.label(dialog.first) + " – " + dialog.label(dialog.last || dialog.first)
        color: AppColor.label
        font.weight: Font.DemiBold
    }
    RowLayout {
        Layout.fillWidth: true
        AppIconButton { objectName: "salesRangePrevMonth"; glyph: "chevron_left"; label: "Previous month"; onClicked: dialog.moveMonth(-1) }
        AppLabel {
            objectName: "salesRangeMonth"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Qt.formatDate(new Date(dialog.shownYear, dialog.shownMonth, 1), "MMMM yyyy")
            color: AppColor.label
        }
        AppIconButton { objectName: "salesRangeNextMonth"; glyph: "chevron_right"; label: "Next month"; onClicked: dialog.moveMonth(1) }
    }
    // The weeks of the shown month, Sunday first: 42 days from the Sunday
    // on or before its first day.
    GridLayout {
        id: grid
        objectName: "salesRangeGrid"
        Layout.fillWidth: true
        columns: 7
        rowSpacing: 2
        columnSpacing: 2
        readonly property date firstCell: {
            const d = new Date(dialog.shownYear, dialog.shownMonth, 1)
            return new Date(d.getFullYear(), d.getMonth(), 1 - d.getDay())
        }
        Repeater {
            model: ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]
            delegate: AppLabel {
                required property string modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                color: AppColor.sublabel
                font.pixelSize: 12
            }
        }
        Repeater {
            model: 42
            // A day is a button: Tab reaches every day that may be chosen,
            // Space or Enter chooses it as a press does.
            delegate: AbstractButton {
                id: cell
                required property int index
                readonly property date day: new Date(grid.firstCell.getFullYear(), grid.firstCell.getMonth(),
                                                     grid.firstCell.getDate() + index)
                readonly property bool inMonth: day.getMonth() === dialog.shownMonth
                readonly property bool selectable: inMonth && day >= dialog.minDay && day <= dialog.today
                readonly property bool isEnd: (dialog.first !== null && day.getTime() === dialog.first.getTime())
                                              || (dialog.last !== null && day.getTime() === dialog.last.getTime())
                readonly property bool inside: dialog.first !== null && dialog.last !== null
                                               && day > dialog.first && day < dialog.last
                objectName: selectable ? "salesRangeDay_" + Qt.formatDate(day, "yyyy-MM-dd") : ""
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 34
                opacity: inMonth ? 1 : 0
                enabled: selectable
                hoverEnabled: true
                Accessible.name: Qt.formatDate(day, "MMMM d, yyyy")
                Accessible.checkable: true
                Accessible.checked: isEnd || inside
                background: Rectangle {
                    radius: 17
                    color: cell.isEnd ? AppColor.primaryInk
                                      : cell.inside ? Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.18)
                                      : cell.hovered ? Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.08)
                                      : "transparent"
                }
                contentItem: AppLabel {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: cell.day.getDate()
                    color: cell.isEnd ? AppColor.onPrimary : cell.selectable ? AppColor.label : AppColor.hint
                }
                onClicked: dialog.pick(cell.day)
                Keys.onReturnPressed: dialog.pick(cell.day)
                Keys.onEnterPressed: dialog.pick(cell.day)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "salesRangeCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "salesRangeSave"
            highlighted: true
            enabled: dialog.first !== null
            text: "Save"
            onClicked: {
                dialog.controller.setDateRange(dialog.first, dialog.last || dialog.first)
                dialog.close()
            }
        }
    }
}
