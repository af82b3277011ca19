// A single-line field of the POS page in the business forms' look.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0

TextField {
    id: field
    implicitHeight: 44
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    color: AppColor.label
    placeholderTextColor: AppColor.hint
    selectByMouse: true
    background: Rectangle {
        radius: 10
        color: AppColor.inputBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppColor.primary
                                        : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
    }
}
