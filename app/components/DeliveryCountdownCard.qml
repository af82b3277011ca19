// A full-width card counting down to a delivery protection deadline or a
// fund-release moment: days, hours, minutes and seconds in boxes, coloured by
// the time left (Expired, Expiring Soon under 12 h, Under 48 Hours, Active),
// and for the customer an "Extend Delivery" row. The time left comes from
// the program's clock once a second (CountdownTicker).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

Rectangle {
    id: card
    objectName: "deliveryCountdownCard"

    // The moment counted down to (any zone; compared as an instant).
    property date targetDate
    property string title
    // Whether the extension row may be offered, and what it runs (a
    // function, or null for none).
    property bool canExtend: false
    property var extendAction: null

    readonly property alias ticker: ticker
    readonly property bool expired: ticker.expired
    readonly property bool extendOffered: canExtend && typeof extendAction === "function" && !expired
    // Colours of the band: accent, background, border.
    readonly property var bands: [
        ["#616161", "#F5F5F5", "#E0E0E0"],   // Expired
        ["#D32F2F", "#FFEBEE", "#EF9A9A"],   // Expiring Soon
        ["#EF6C00", "#FFF3E0", "#FFCC80"],   // Under 48 Hours
        ["#0D9488", "#F0FDFA", "#99F6E4"]    // Active
    ]
    // Its text and icons read on the band (the same in both themes).
    readonly property color accent: AppColor.ink(bands[ticker.band][0], bands[ticker.band][1])

    CountdownTicker { id: ticker; target: card.targetDate }

    Layout.fillWidth: true
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: bands[ticker.band][1]
    border.width: 1.5
    border.color: bands[ticker.band][2]

    // A faint shadow of the accent colour.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: parent.radius
        color: card.accent
        opacity: 0.08
    }

    component UnitBox: ColumnLayout {
        id: box
        property string value
        property string caption
        property string name
        spacing: 4
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Math.max(58, digits.implicitWidth + 16)
            implicitHeight: 44
            radius: 8
            color: AppColor.surface
            border.color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.25)
            AppLabel {
                id: digits
                objectName: "countdown_" + box.name
                anchors.centerIn: parent
                text: box.value
                font.pixelSize: 18
                font.bold: true
                color: AppColor.ink(card.accent, AppColor.surface)
            }
        }
        AppLabel {
            Layout.alignment: Qt.AlignHCenter
            text: box.caption
            font.pixelSize: 10
            font.bold: true
            color: AppColor.ink("#757575", card.color)
        }
    }
    component Colon: AppLabel {
        text: ":"
        font.pixelSize: 18
        font.bold: true
        color: card.accent
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 10
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.15)
                AppGlyph {
                    anchors.centerIn: parent
                    text: card.expired ? "alarm_off" : "timer"
                    font.pixelSize: 22
                    color: card.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppLabel {
                    objectName: "countdownTitle"
                    Layout.fillWidth: true
                    text: card.title
                    font.pixelSize: 14
                    font.bold: true
                    color: card.accent
                    wrapMode: Text.Wrap
                }
                AppLabel {
                    objectName: "countdownTarget"
                    Layout.fillWidth: true
                    text: "Target: " + ticker.targetText
                    font.pixelSize: 11
                    color: AppColor.ink("#757575", card.color)
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 16
                implicitHeight: badge.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)
                AppLabel {
                    id: badge
                    objectName: "countdownBadge"
                    anchors.centerIn: parent
                    text: ticker.badge
                    font.pixelSize: 11
                    font.bold: true
                    color: card.accent
                }
            }
        }

        AppLabel {
            objectName: "countdownElapsed"
            visible: card.expired
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Auto-confirmation period has elapsed."
            font.pixelSize: 13
            font.bold: true
            color: card.accent
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "countdownUnits"
            visible: !card.expired
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            UnitBox { name: "days"; value: ticker.days; caption: "DAYS" }
            Colon {}
            UnitBox { name: "hours"; value: ticker.hours; caption: "HOURS" }
            Colon {}
            UnitBox { name: "minutes"; value: ticker.minutes; caption: "MINS" }
            Colon {}
            UnitBox { name: "seconds"; value: ticker.seconds; caption: "SECS" }
        }

        ColumnLayout {
            objectName: "countdownExtendRow"
            visible: card.extendOffered
            Layout.fillWidth: true
            spacing: 10
            Rectangle { Layout.fillWidth: true; height: 1; color: card.accent; opacity: 0.2 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppLabel {
                    Layout.fillWidth: true
                    text: "Need more delivery time?"
                    font.pixelSize: 13
                    color: "#424242"   // on the band's light background in either theme
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "extendDeliveryButton"
                    text: "Extend Delivery"
                    icon.source: ""
                    flat: true
                    Material.foreground: card.accent
                    leftPadding: 12
                    rightPadding: 12
                    background: Rectangle {
                        implicitHeight: 36
                        radius: 8
                        color: "transparent"
                        border.color: card.accent
                        border.width: 1.2
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        AppGlyph { text: "schedule"; font.pixelSize: 18; color: card.accent }
                        AppLabel { text: "Extend Delivery"; font.bold: true; color: card.accent }
                    }
                    onClicked: {
                        if (typeof card.extendAction === "function")
                            card.extendAction()
                    }
                }
            }
        }
    }
}
