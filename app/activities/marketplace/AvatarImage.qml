// A round picture from the network; while it loads a small spinner, and
// when it fails the name's initials in the accent colour.
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vendrova 1.0
import Vendrova.Components

Item {
    id: avatar
    property int size: 40
    property string source
    property string name
    // The letters shown without a picture (the name's initials unless a
    // page has its own rule).
    property string initials: MarketplaceShell.initials(name)
    property color failedBackground: "white"
    // The brand teal in the shade that reads on the fallback's ground.
    property color initialsColor: AppColor.ink(AppColor.primary, failedBackground)
    property color background: AppColor.primaryInk
    readonly property bool failed: picture.status === Image.Error || source === ""
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: avatar.failed ? avatar.failedBackground : avatar.background
    }
    Image {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        source: avatar.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        visible: status === Image.Ready
        // Cut to the circle.
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: avatar.size; height: avatar.size; radius: avatar.size / 2 }
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: avatar.size / 2; height: width
        visible: picture.status === Image.Loading
        running: visible
    }
    AppLabel {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        visible: avatar.failed
        text: avatar.initials
        color: avatar.initialsColor
        font.pixelSize: avatar.size * 0.4
        font.weight: Font.Black
    }
}
