// "/update-required": the page a forced update leaves as the only route.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "updateRequiredActivity"
    readonly property UpdateRequiredController controller: Services.put("UpdateRequiredController") as UpdateRequiredController

    BrandGradient {
        id: backdrop
        anchors.fill: parent
    }

    GlassContainer {
        anchors.centerIn: parent
        backdrop: backdrop
        width: Math.min(page.width - 48, 420)
        height: content.implicitHeight + 64
        padding: 32

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 16

            Image {
                Layout.alignment: Qt.AlignHCenter
                sourceSize: Qt.size(64, 64)
                source: "../../components/icons/update.svg"
            }
            AppLabel {
                objectName: "updateTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.controller ? page.controller.title : ""
                color: "white"
                font.pixelSize: 24
                font.weight: Font.Bold
            }
            AppLabel {
                objectName: "updateMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.controller ? page.controller.message : ""
                color: Qt.rgba(1, 1, 1, 0.9)
                font.pixelSize: 15
            }
            AppLabel {
                objectName: "installedVersion"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: page.controller && page.controller.installedVersion.length > 0
                text: page.controller ? "Installed Version: v" + page.controller.installedVersion : ""
                color: Qt.rgba(1, 1, 1, 0.75)
                font.pixelSize: 13
            }
            Button {
                id: updateButton
                objectName: "updateButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                enabled: page.controller && !page.controller.busy
                highlighted: true
                Material.accent: "white"
                Material.foreground: "#2F65F6"
                text: "Update App Now"
                onClicked: page.controller.openDownloadLink()
                contentItem: Item {
                    implicitHeight: 24
                    implicitWidth: row.implicitWidth
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: page.controller && page.controller.busy
                        running: visible
                        width: 20
                        height: 20
                    }
                    Row {
                        id: row
                        anchors.centerIn: parent
                        visible: !(page.controller && page.controller.busy)
                        spacing: 8
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            sourceSize: Qt.size(20, 20)
                            source: "../../components/icons/download.svg"
                            // The icon is white; on the white button it takes the label's blue.
                            layer.enabled: true
                            layer.effect: ColorOverlay { color: "#2F65F6" }
                        }
                        AppLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: updateButton.text
                            color: "#2F65F6"
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }
}
