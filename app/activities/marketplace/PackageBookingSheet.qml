// "Select a Package": a tap chooses the package, closes the sheet and adds
// the listing to the cart with it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "packageBookingSheet"
    property var controller: null
    property var packages: []
    // Set by the first choice: a second press while the sheet closes adds
    // nothing more.
    property bool chosen: false
    onAboutToShow: chosen = false

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.8 : 600)
    padding: 20
    radius: 20

    contentItem: ColumnLayout {
        spacing: 10
        RowLayout {
            AppLabel { Layout.fillWidth: true; text: "Select a Package"; font.pixelSize: 18; font.bold: true }
            ToolButton {
                objectName: "closeSheetButton"
                Accessible.name: "Close"
                contentItem: AppGlyph { text: "close"; font.pixelSize: 22; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: sheet.close()
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 420)
            clip: true
            spacing: 8
            model: sheet.packages
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "bookPackage_" + index
                Accessible.name: typeof modelData.name === "string" ? modelData.name : "Package"
                width: ListView.view.width
                background: Rectangle { radius: 10; color: AppColor.background }
                onClicked: {
                    if (sheet.chosen)
                        return
                    sheet.chosen = true
                    sheet.controller.selectPackage(modelData)
                    sheet.close()
                    sheet.controller.addToCart()
                }
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        AppLabel { Layout.fillWidth: true; text: typeof modelData.name === "string" ? modelData.name : ""; font.bold: true }
                        AppLabel {
                            visible: text.length > 0
                            Layout.fillWidth: true; wrapMode: Text.Wrap
                            text: typeof modelData.description === "string" ? modelData.description : ""
                            font.pixelSize: 12; color: AppColor.sublabel
                        }
                    }
                    AppLabel { text: sheet.controller ? sheet.controller.formatMinor(modelData.price) : ""; font.bold: true; color: AppColor.primaryInk }
                }
            }
        }
    }
}
