// One bought line: the picture (or a placeholder), the name, the unit price
// times the quantity, and the line's amount.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

ColumnLayout {
    id: row
    property string name
    property string priceLine
    property string lineTotal
    property string mediaUrl
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 60
            Layout.preferredHeight: 60
            Layout.alignment: Qt.AlignTop
            radius: 8
            color: AppColor.background
            clip: true
            Image {
                id: picture
                anchors.fill: parent
                source: row.mediaUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(120, 120)
                visible: status === Image.Ready
            }
            AppLabel {
                anchors.centerIn: parent
                visible: !picture.visible
                text: "image_not_supported"
                font.family: "Material Icons"
                font.pixelSize: 24
                color: AppColor.hint
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppLabel {
                objectName: "itemName"
                Layout.fillWidth: true
                text: row.name
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            AppLabel {
                objectName: "itemPriceLine"
                Layout.fillWidth: true
                text: row.priceLine
                color: AppColor.sublabel
                font.pixelSize: 13
            }
        }
        AppLabel {
            objectName: "itemLineTotal"
            Layout.alignment: Qt.AlignTop
            text: row.lineTotal
            font.bold: true
        }
    }
}
