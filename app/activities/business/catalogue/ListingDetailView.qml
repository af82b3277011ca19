// The business-side page of one listing's details, opened from a line of
// the point-of-sale cart with the listing's id. It is not finished: it says
// which listing was asked for and reads nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "listingDetailView"

    // Given when the page is pushed; never changes.
    property string listingId

    readonly property color slate: "#1E293B"
    background: Rectangle { color: AppTheme.dark ? "#0B0F19" : "#F8FAFC" }

    header: ToolBar {
        objectName: "listingDetailBar"
        Material.background: page.slate
        Material.foreground: "white"
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                icon.source: "qrc:/activities/business/icons/back.svg"
                icon.color: "white"
                onClicked: Navigator.back()
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Listing Detail"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    AppLabel {
        objectName: "listingDetailText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Listing details for " + page.listingId + "\n\n(Work in progress)"
        color: AppTheme.dark ? "#E2E8F0" : page.slate
        font.pixelSize: 16
    }
}
