// One bought line: the picture (or a placeholder), the name (two lines at
// most), the unit price times the quantity, and the line's amount at the
// right. Placed by hand rather than by nested layouts: the texts get their
// widths from this row's width in the same binding pass, so the name's
// wrapped height is right from the first frame. (Nested layouts measured
// the wrapped name at no width first and kept that height: names hundreds
// of pixels tall over the next items until the page was scrolled.)
import QtQuick
import Vendrova 1.0
import Vendrova.Components

Item {
    id: row
    property string name
    property string priceLine
    property string lineTotal
    property string mediaUrl

    readonly property int pictureSize: 60
    readonly property int gap: 12

    implicitWidth: pictureSize + gap + Math.max(nameLabel.implicitWidth, priceLabel.implicitWidth) + gap
                   + totalLabel.implicitWidth
    implicitHeight: Math.max(pictureSize, texts.height)

    Rectangle {
        id: pictureBox
        width: row.pictureSize
        height: row.pictureSize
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
        AppGlyph {
            anchors.centerIn: parent
            visible: !picture.visible
            text: "image_not_supported"
            font.pixelSize: 24
            color: AppColor.hint
            Accessible.ignored: true
        }
    }
    Column {
        id: texts
        x: row.pictureSize + row.gap
        width: Math.max(0, totalLabel.x - row.gap - x)
        spacing: 4
        AppLabel {
            id: nameLabel
            objectName: "itemName"
            width: parent.width
            text: row.name
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        AppLabel {
            id: priceLabel
            objectName: "itemPriceLine"
            width: parent.width
            text: row.priceLine
            color: AppColor.sublabel
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }
    AppLabel {
        id: totalLabel
        objectName: "itemLineTotal"
        x: row.width - width
        text: row.lineTotal
        font.bold: true
    }
}
