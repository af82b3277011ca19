// "/splash": the icon and the name over the brand gradient while the update
// check runs; the controller decides where the user goes.
import QtQuick
import QtQuick.Controls
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "splashActivity"
    readonly property SplashController controller: Services.put("SplashController") as SplashController

    BrandGradient {
        id: backdrop
        anchors.fill: parent
    }

    GlassContainer {
        id: card
        anchors.centerIn: parent
        backdrop: backdrop
        // The plain gradient blurred is the same gradient: nothing to blur,
        // so the first screen loads no effect module.
        blurBackdrop: false
        width: 260
        height: 260
        padding: 24

        Column {
            objectName: "splashContent"
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            opacity: page.controller ? page.controller.opacity : 1
            scale: page.controller ? page.controller.scale : 1

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 130
                height: 130
                sourceSize: Qt.size(130, 130)
                source: "../../components/icons/app_icon.svg"
            }
            AppLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Vendrova"
                color: "white"
                font.pixelSize: 24
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
        }
    }
}
