// A listing's 70×70 thumbnail in the referral catalogue: the picture at a
// web address, cropped to fill, on light grey while it loads and with an
// image icon when it fails; without one a tinted box with a catalogue icon.
import QtQuick
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: box
    property string source
    property color accent: AppColor.primaryInk
    property int size: 70

    implicitWidth: size
    implicitHeight: size
    radius: 8
    clip: true
    color: source === "" ? Qt.rgba(accent.r, accent.g, accent.b, 0.15) : "#E0E0E0"

    Image {
        id: picture
        objectName: "thumbnailImage"
        anchors.fill: parent
        visible: box.source !== "" && status === Image.Ready
        source: box.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(box.size * 2, box.size * 2)
    }
    Icon {
        anchors.centerIn: parent
        visible: box.source === "" || picture.status === Image.Error
        size: box.size / 2
        source: box.source === "" ? "qrc:/activities/business/icons/inventory.svg"
                                  : "qrc:/components/icons/image_outline.svg"
        color: box.source === "" ? box.accent : AppColor.sublabel
    }
}
