// A listing's picture on the POS page: a network or local picture with a
// progress indicator and an icon when it fails, or the item type's icon
// when the listing has none.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Vendrova 1.0

Rectangle {
    id: box
    property string source
    property string itemType
    property url fallbackIcon: itemType === "SERVICE" ? "icons/service.svg" : "icons/bag.svg"
    property int size: 50
    implicitWidth: size
    implicitHeight: size
    radius: 8
    clip: true
    color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.10)

    Image {
        id: picture
        anchors.fill: parent
        visible: box.source !== "" && status === Image.Ready
        source: box.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(box.size * 2, box.size * 2)
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: box.size * 0.6
        height: width
        running: box.source !== "" && picture.status === Image.Loading
        visible: running
    }
    IconImage {
        anchors.centerIn: parent
        visible: box.source === "" || picture.status === Image.Error
        source: box.source === "" ? box.fallbackIcon
                                  : box.source.startsWith("http") ? "qrc:/components/icons/image_outline.svg"
                                                                  : "qrc:/components/icons/broken_image.svg"
        sourceSize: Qt.size(box.size / 2, box.size / 2)
        color: AppColor.primaryInk
    }
}
