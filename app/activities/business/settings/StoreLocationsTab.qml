// The Locations tab of the business settings page: the business's store
// locations as cards (name, main-branch badge, address, place, phone) with
// edit and remove, and "Add Location". The badge and the place come from
// the backend's record of each location, when the controller has one. The
// tab fills the area the page gives it and scrolls itself; `controller` is
// the page's StaffLocationsController.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: tab
    objectName: "storeLocationsTab"
    property QtObject controller: null
    // The widest the cards grow, as on the settings' other tabs.
    readonly property int columnWidth: 760
    readonly property var rows: controller ? controller.locationList : []
    readonly property var details: controller ? controller.locationDetails : ({})

    implicitWidth: 600
    implicitHeight: Math.max(360, list.contentHeight + 96)

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppColor.primaryInk
    Material.foreground: AppColor.label
    Material.background: AppColor.surface

    readonly property color teal: AppColor.ink("#009688", AppColor.surface)
    readonly property color green: AppColor.successText

    // The place line of a backend record: city, state and country, blanks
    // left out.
    function placeOf(record) {
        if (!record)
            return ""
        const parts = []
        for (const key of ["city", "state", "country"]) {
            const value = record[key]
            if (value === undefined || value === null)
                continue
            const text = String(value).trim()
            if (text.length > 0)
                parts.push(text)
        }
        return parts.join(", ")
    }
    function isMain(record) {
        return !!record && (record.is_primary === true || record.is_default === true)
    }
    function openForm(row) {
        const props = { controller: tab.controller }
        if (row) {
            props.location = row
            const record = tab.details[row.id]
            if (record)
                props.locationDetails = record
        }
        Dialogs.open("qrc:/activities/business/settings/LocationFormDialog.qml", props)
    }
    function confirmRemove(row) {
        const c = tab.controller
        Dialogs.open("qrc:/activities/business/settings/SettingsRemoveDialog.qml", {
            objectName: "removeLocationDialog",
            title: "Remove Location",
            message: "Are you sure you want to remove " + row.name + "? This will soft-delete their location row.",
            successMessage: "Location removed successfully",
            source: c,
            finishedSignal: "locationWriteFinished",
            submit: function(requestId) { c.submitLocationRemoval(requestId, row.id) }
        })
    }

    component InfoLine: RowLayout {
        property string glyph
        property alias text: lineText.text
        property color tint: AppColor.sublabel
        Layout.fillWidth: true
        spacing: 6
        AppGlyph {
            text: parent.glyph
            font.pixelSize: 16
            color: parent.tint
        }
        AppLabel {
            id: lineText
            Layout.fillWidth: true
            color: parent.tint
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    ListView {
        id: list
        objectName: "locationList"
        anchors.fill: parent
        clip: true
        spacing: 12
        topMargin: 4
        bottomMargin: 88
        boundsBehavior: Flickable.StopAtBounds
        model: tab.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            readonly property var record: tab.details[modelData.id]
            readonly property string place: tab.placeOf(record)
            objectName: "locationCard" + index
            // The same centred column as the settings' other tabs.
            width: Math.min(list.width - 32, tab.columnWidth)
            x: (list.width - width) / 2
            implicitHeight: cardBody.implicitHeight + 32
            radius: 14
            color: AppColor.surface
            border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)

            RowLayout {
                id: cardBody
                x: 16
                y: 16
                width: parent.width - 24
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignTop
                    radius: 12
                    color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.12)
                    AppGlyph {
                        anchors.centerIn: parent
                        text: "store"
                        font.pixelSize: 24
                        color: AppColor.primaryInk
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    // The name, cut to leave room for the badge beside it.
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(nameLabel.implicitHeight, badge.height)
                        AppLabel {
                            id: nameLabel
                            objectName: "locationName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                            text: card.modelData.name
                            color: AppColor.label
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            id: badge
                            objectName: "mainBranchBadge"
                            x: nameLabel.width + 8
                            anchors.verticalCenter: parent.verticalCenter
                            visible: tab.isMain(card.record)
                            width: badgeText.implicitWidth + 14
                            height: 22
                            radius: 11
                            color: Qt.rgba(tab.green.r, tab.green.g, tab.green.b, 0.15)
                            AppLabel {
                                id: badgeText
                                anchors.centerIn: parent
                                text: "MAIN BRANCH"
                                color: AppColor.primaryInk
                                font.pixelSize: 10
                                font.weight: Font.Bold
                            }
                        }
                    }
                    InfoLine {
                        objectName: "locationAddress"
                        visible: !!card.modelData.address && String(card.modelData.address).length > 0
                        glyph: "place"
                        text: card.modelData.address ? String(card.modelData.address) : ""
                    }
                    InfoLine {
                        objectName: "locationPlace"
                        visible: card.place.length > 0
                        glyph: "location_on"
                        tint: tab.teal
                        text: card.place
                    }
                    InfoLine {
                        objectName: "locationPhone"
                        visible: !!card.modelData.phone && String(card.modelData.phone).length > 0
                        glyph: "phone"
                        text: card.modelData.phone ? String(card.modelData.phone) : ""
                    }
                }
                AppIconButton {
                    objectName: "editLocationButton"
                    Layout.alignment: Qt.AlignTop
                    label: "Edit location"
                    glyph: "edit"
                    onClicked: tab.openForm(card.modelData)
                }
                AppIconButton {
                    objectName: "removeLocationButton"
                    Layout.alignment: Qt.AlignTop
                    label: "Remove location"
                    glyph: "delete"
                    glyphColor: AppColor.dangerText
                    onClicked: tab.confirmRemove(card.modelData)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "locationsEmpty"
        visible: tab.rows.length === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8
        AppGlyph {
            Layout.alignment: Qt.AlignHCenter
            text: "location_on"
            font.pixelSize: 64
            color: AppColor.hint
        }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "No Locations"
            color: AppColor.label
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        AppLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Add stores or physical business branches."
            color: AppColor.sublabel
            font.pixelSize: 14
        }
    }

    AppButton {
        objectName: "addLocationButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        // At the right edge of the cards' column.
        anchors.rightMargin: Math.max(16, (tab.width - tab.columnWidth) / 2)
        highlighted: true
        text: "Add Location"
        icon.source: "qrc:/components/icons/add.svg"
        enabled: tab.controller !== null
        onClicked: tab.openForm(null)
    }
}
