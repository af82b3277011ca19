// A listing's detail page, pushed with the listing's id (from a POS cart
// line): for now the page names the listing and says it is not finished.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import "../../components"

Page {
    id: page
    objectName: "listingDetailView"
    property string listingId
    background: Rectangle { color: AppColor.background }

    header: ToolBar {
        Material.background: AppColor.appBarBackground
        Material.foreground: AppColor.appBarForeground
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                icon.source: "icons/back.svg"
                icon.color: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Listing Detail"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    AppLabel {
        objectName: "listingDetailText"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Listing details for " + page.listingId + "\n\n(Work in progress)"
        color: AppColor.label
    }
    Keys.onEscapePressed: Navigator.back()
    Component.onCompleted: forceActiveFocus()
}
