// The frame of the registration and password-reset pages: the brand
// gradient with its two circles, a transparent app bar with only the back
// button, and the form column, which sits in a frosted card `cardWidth` wide
// when the window is wider than 800 and otherwise fills the width with 32 on
// each side. The page puts its fields in as children (a column).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: scaffold

    default property alias content: form.data
    property real cardWidth: 500
    // Prefix of the objectNames of the card and the form ("register" gives
    // "registerCard" and "registerForm").
    property string name: "auth"
    readonly property bool wide: width > 800
    // The back button (the page closes itself through it).
    signal backRequested()
    // The field that has the keyboard when the page opens.
    property Item initialFocus: null

    // Given when the page has come in (and again when it is back on top).
    StackView.onActivated: if (initialFocus) initialFocus.forceActiveFocus()

    BrandGradient {
        id: backdrop
        anchors.fill: parent

        // Decoration only.
        Rectangle {
            width: 320; height: width; radius: width / 2
            x: -width / 3; y: -width / 4
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        Rectangle {
            width: 260; height: width; radius: width / 2
            x: parent.width - width * 2 / 3; y: parent.height - width * 3 / 4
            color: Qt.rgba(1, 1, 1, 0.10)
        }
        // The dark theme dims the gradient.
        Rectangle {
            anchors.fill: parent
            color: AppColor.background
            opacity: AppTheme.dark ? 0.55 : 0
        }
        // A narrow window has no card: the light theme's gradient is smoked
        // as the card is, so that the form's white text reads on it.
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: !scaffold.wide && !AppTheme.dark ? 0.3 : 0
        }
    }

    ToolButton {
        id: backButton
        objectName: "backButton"
        Accessible.name: "Back"
        z: 2
        x: 8
        y: 8
        icon.source: Qt.resolvedUrl("icons/back.svg")
        icon.color: "white"
        onClicked: scaffold.backRequested()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: backButton.y + backButton.height
        contentWidth: width
        contentHeight: Math.max(height, (scaffold.wide ? card.height : form.implicitHeight) + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        GlassContainer {
            id: card
            objectName: scaffold.name + "Card"
            visible: scaffold.wide
            anchors.centerIn: parent
            backdrop: backdrop
            width: scaffold.cardWidth
            height: form.implicitHeight + 2 * padding
            padding: 32
            Item {
                id: cardSlot
                width: parent.width
                height: form.implicitHeight
            }
        }

        Item {
            id: narrowSlot
            x: 32
            width: parent.width - 64
            height: form.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
        }

        ColumnLayout {
            id: form
            objectName: scaffold.name + "Form"
            parent: scaffold.wide ? cardSlot : narrowSlot
            width: parent ? parent.width : 0
            spacing: 16
        }
    }
}
