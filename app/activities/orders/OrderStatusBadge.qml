// A sub-order's or order's status as a small label in the status colours
// (the text is given as it is to be shown).
import QtQuick
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: badge
    property string status
    property bool pill: true
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: pill ? height / 2 : 12
    color: AppColor.getStatusBgColor(status)
    AppLabel {
        id: label
        objectName: badge.objectName.length > 0 ? badge.objectName + "Text" : ""
        anchors.centerIn: parent
        text: badge.status
        color: AppColor.ink(AppColor.getStatusTextColor(badge.status), AppColor.getStatusBgColor(badge.status))
        font.pixelSize: 11
        font.bold: true
    }
}
