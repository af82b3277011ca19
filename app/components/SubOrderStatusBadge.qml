// A sub-order's status as a small pill: the status with "_" as blanks, upper
// case, in the status colours (PENDING, PAID, SHIPPED, DELIVERED, CANCELLED
// have their own; any other status the neutral grey pair).
import QtQuick
import Vendrova 1.0

Rectangle {
    id: badge
    property string status: "UNKNOWN"
    readonly property string key: status.toUpperCase()

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: AppColor.getStatusBgColor(key)

    AppLabel {
        id: label
        objectName: "statusBadgeText"
        anchors.centerIn: parent
        text: SubOrderRecord.statusLabel(badge.status)
        font.pixelSize: 11
        font.bold: true
        color: AppColor.ink(AppColor.getStatusTextColor(badge.key), AppColor.getStatusBgColor(badge.key))
    }
}
