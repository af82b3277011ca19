// The location filter sheet: GPS, distance radius, country / state / city
// and the sort. It edits copies held by LocationFilterController and writes
// them to the shopper's location only on "Apply Location Filters"; the GPS
// action alone changes the location at once. `onApply` runs after the
// values were written and the sheet closed (`applied` is emitted then too).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "locationFilterSheet"

    // Called after "Apply Location Filters" (the re-run of the listings).
    property var onApply: null
    signal applied()
    // The sheet's own copies of the filters, written back by "Apply".
    readonly property LocationFilterController controller: LocationFilterController {}
    readonly property var location: controller ? controller.locationService : null
    readonly property color accent: AppColor.primaryInk

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.85 : 700)
    padding: 0
    radius: 20

    Component.onCompleted: controller.open()

    Connections {
        target: sheet.location
        ignoreUnknownSignals: true
        function onForcedDetectionFinished(found) {
            if (!found)
                return
            sheet.controller.selectSort("distance_asc")
            Snackbar.show("Location Updated", "Using: " + sheet.location.locationLabel + " (Nearest to Me)")
        }
    }

    component SectionTitle: AppLabel {
        font.pixelSize: 14
        font.bold: true
        Layout.topMargin: 8
    }

    // A searchable picker of the sheet: it shows the entry whose id equals
    // the chosen text, else its hint; it opens only when it has entries.
    component Picker: SearchableDropdownField {
        property var selected
        property bool pickerEnabled: true
        signal chosen(string id)
        Layout.fillWidth: true
        value: selected === undefined || selected === null ? "" : String(selected)
        enabled: pickerEnabled
        onChanged: id => chosen(id)
    }

    contentItem: ColumnLayout {
        spacing: 0

        // Drag handle
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 40; height: 4; radius: 2
            color: AppColor.hint
            opacity: 0.5
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            AppLabel {
                Layout.fillWidth: true
                text: "Filter Market by Location"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "resetAllButton"
                flat: true
                text: "Reset All"
                font.capitalization: Font.MixedCase
                Material.foreground: sheet.accent
                onClicked: sheet.controller.resetAll()
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: scroller.width - 32
                x: 16
                spacing: 8

                ItemDelegate {
                    id: gpsRow
                    objectName: "gpsRow"
                    Accessible.name: "Use Current GPS Location"
                    Layout.fillWidth: true
                    background: Rectangle { radius: 12; color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.10) }
                    onClicked: if (sheet.location) sheet.location.detectLocationForced()
                    contentItem: RowLayout {
                        spacing: 12
                        AppGlyph { text: "my_location"; font.pixelSize: 24; color: sheet.accent }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel { text: "Use Current GPS Location"; font.bold: true }
                            AppLabel {
                                objectName: "gpsLabel"
                                Layout.fillWidth: true
                                text: sheet.location ? sheet.location.locationLabel : ""
                                font.pixelSize: 12
                                color: AppColor.sublabel
                                elide: Text.ElideRight
                            }
                        }
                        BusyIndicator {
                            implicitWidth: 24; implicitHeight: 24
                            visible: sheet.location ? sheet.location.isDetecting : false
                            running: visible
                        }
                        AppGlyph {
                            visible: !(sheet.location && sheet.location.isDetecting)
                            text: "chevron_right"; font.pixelSize: 22
                            color: AppColor.sublabel
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    SectionTitle { Layout.fillWidth: true; Layout.topMargin: 0; text: "Distance Radius (Kilometers)" }
                    AppLabel {
                        objectName: "radiusText"
                        text: sheet.controller ? sheet.controller.radiusText : ""
                        color: AppColor.primaryInk
                        font.bold: true
                    }
                }
                Slider {
                    id: slider
                    objectName: "radiusSlider"
                    // Named after its title; a reader reads its value as a slider's.
                    Accessible.name: "Distance Radius (Kilometers)"
                    Layout.fillWidth: true
                    from: 5; to: 100; stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: sheet.controller ? sheet.controller.sliderValue : 100
                    onMoved: sheet.controller.moveSlider(value)
                    ToolTip {
                        parent: slider.handle
                        visible: slider.pressed
                        text: sheet.controller ? sheet.controller.sliderLabel : ""
                    }
                }

                SectionTitle { text: "Filter by Administrative Region" }
                Picker {
                    objectName: "countryPicker"
                    label: "Country"
                    items: sheet.controller ? sheet.controller.countryEntries : []
                    selected: sheet.controller ? sheet.controller.selectedCountry : undefined
                    hint: sheet.controller ? sheet.controller.countryHint : ""
                    onChosen: id => sheet.controller.selectCountry(id)
                }
                Picker {
                    objectName: "statePicker"
                    label: "State / Region"
                    items: sheet.controller ? sheet.controller.stateEntries : []
                    selected: sheet.controller ? sheet.controller.selectedState : undefined
                    hint: sheet.controller ? sheet.controller.stateHint : ""
                    pickerEnabled: sheet.controller ? sheet.controller.stateEnabled : false
                    onChosen: id => sheet.controller.selectState(id)
                }
                Picker {
                    objectName: "cityPicker"
                    label: "City / Municipality"
                    items: sheet.controller ? sheet.controller.cityEntries : []
                    selected: sheet.controller ? sheet.controller.selectedCity : undefined
                    hint: sheet.controller ? sheet.controller.cityHint : ""
                    pickerEnabled: sheet.controller ? sheet.controller.cityEnabled : false
                    onChosen: id => sheet.controller.selectCity(id)
                }

                SectionTitle { text: "Sort Listings By" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [
                            { "label": "Nearest to Me", "key": "distance_asc", "icon": "near_me" },
                            { "label": "Newest", "key": "newest", "icon": "schedule" },
                            { "label": "Price: Low to High", "key": "price_asc", "icon": "trending_up" },
                            { "label": "Price: High to Low", "key": "price_desc", "icon": "trending_down" },
                            { "label": "Most Popular", "key": "popular", "icon": "local_fire_department" }
                        ]
                        delegate: AbstractButton {
                            id: chip
                            required property var modelData
                            readonly property bool selected: sheet.controller && sheet.controller.sortBy === modelData.key
                            objectName: "sortChip_" + modelData.key
                            Accessible.name: modelData.label
                            implicitHeight: 34
                            implicitWidth: chipRow.implicitWidth + 24
                            onClicked: sheet.controller.selectSort(modelData.key)
                            background: Rectangle {
                                radius: 17
                                color: chip.selected ? sheet.accent : "transparent"
                                border.color: chip.selected ? sheet.accent : Qt.rgba(0.5, 0.5, 0.5, 0.4)
                            }
                            contentItem: Item {
                                Row {
                                    id: chipRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    AppGlyph {
                                        text: chip.modelData.icon; font.pixelSize: 16
                                        color: chip.selected ? AppColor.onPrimary : AppColor.sublabel
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    AppLabel {
                                        text: chip.modelData.label
                                        font.bold: chip.selected
                                        color: chip.selected ? AppColor.onPrimary : AppColor.label
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
                Item { Layout.preferredHeight: 8 }
            }
        }

        AppButton {
            objectName: "applyLocationFilters"
            Layout.fillWidth: true
            Layout.margins: 16
            highlighted: true
            text: "Apply Location Filters"
            onClicked: {
                sheet.controller.apply()
                const apply = sheet.onApply
                sheet.close()
                if (apply)
                    apply()
                sheet.applied()
            }
        }
    }
}
