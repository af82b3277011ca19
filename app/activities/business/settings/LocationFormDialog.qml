// "Add Store Location" / "Edit Store Location": branch name, street
// address, country, state and city, the map pin (with "Use Current GPS"),
// the branch phone and the main-branch box. The dialog saves through the
// staff and locations controller (backend first, queued when the backend cannot be
// reached) and closes when the save succeeded; a tap beside it does not
// close it. Its state lives in a LocationFormController of its own.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: form.editing ? "editLocationDialog" : "addLocationDialog"

    // The settings page's StaffLocationsController.
    property QtObject controller: null
    // The row's map when editing (id, name, address, phone).
    property var location: null
    // The backend's record of the location, when the controller has one.
    property var locationDetails: null
    readonly property bool busy: form.isSaving

    maxWidth: 520
    // Escape closes it, except while the save runs.
    closePolicy: form.isSaving ? Popup.NoAutoClose : Popup.CloseOnEscape
    initialFocus: nameField.input

    LocationFormController {
        id: form
        onSaved: dialog.close()
    }
    Component.onCompleted: form.start(controller, location, locationDetails)
    onClosed: form.close()

    component Field: ColumnLayout {
        property alias label: caption.text
        property alias input: input
        Layout.fillWidth: true
        spacing: 4
        AppLabel {
            id: caption
            Layout.fillWidth: true
            color: AppColor.sublabel
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        TextField {
            Accessible.name: caption.text
            id: input
            Layout.fillWidth: true
            selectByMouse: true
            color: AppColor.label
            placeholderTextColor: AppColor.hint
            // A long text starts at its beginning unless being typed.
            onTextChanged: if (!activeFocus) cursorPosition = 0
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppGlyph {
            text: form.editing ? "edit_location" : "add_location"
            font.pixelSize: 24
            color: AppColor.primaryInk
        }
        AppLabel {
            objectName: "locationDialogTitle"
            Layout.fillWidth: true
            text: form.editing ? "Edit Store Location" : "Add Store Location"
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: flick
        objectName: "locationFormScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(content.implicitHeight,
                                         (dialog.parent ? dialog.parent.height : 800) - 200)
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: flick.width - 8
            spacing: 12

            Field {
                id: nameField
                label: "Branch / Location Name *"
                input.objectName: "locationNameInput"
                input.placeholderText: "e.g. Victoria Island Main Branch"
                input.text: dialog.location && dialog.location.name ? String(dialog.location.name) : ""
            }
            Field {
                id: addressField
                label: "Street Address"
                input.objectName: "locationAddressInput"
                input.placeholderText: "e.g. 12 Adeola Odeku Street"
                input.text: dialog.location && dialog.location.address ? String(dialog.location.address) : ""
            }
            GridLayout {
                Layout.fillWidth: true
                columns: dialog.width >= 440 ? 2 : 1
                columnSpacing: 12
                rowSpacing: 12
                SearchableDropdownField {
                    objectName: "locationCountryPicker"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Country"
                    hint: "Select country"
                    model: form.countryItems
                    value: form.countryName
                    onChanged: id => form.chooseCountry(id)
                }
                SearchableDropdownField {
                    objectName: "locationStatePicker"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "State / Region"
                    hint: form.stateHint
                    model: form.stateItems
                    value: form.stateName
                    enabled: form.stateItems.count > 0
                    onChanged: id => form.chooseState(id)
                }
            }
            SearchableDropdownField {
                objectName: "locationCityPicker"
                Layout.fillWidth: true
                label: "City / District"
                hint: form.cityHint
                model: form.cityItems
                value: form.cityName
                enabled: form.cityItems.count > 0
                onChanged: id => form.chooseCity(id)
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                AppLabel {
                    Layout.fillWidth: true
                    text: "Store Location Map Pin"
                    color: AppColor.label
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                BusyIndicator {
                    visible: form.isLocating
                    running: form.isLocating
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                AppButton {
                    objectName: "useCurrentGpsButton"
                    flat: true
                    highlighted: true
                    enabled: !form.isLocating
                    text: form.isLocating ? "Acquiring..." : "Use Current GPS"
                    icon.source: form.isLocating ? "" : "qrc:/components/icons/my_location.svg"
                    onClicked: form.captureCurrentLocation()
                }
            }
            LocationPickerMapWidget {
                objectName: "locationFormMap"
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                latitude: form.latitude
                longitude: form.longitude
                onLocationPicked: (lat, lng) => form.setPin(lat, lng)
            }
            RowLayout {
                Layout.fillWidth: true
                AppLabel {
                    objectName: "coordinatesLine"
                    Layout.fillWidth: true
                    text: form.coordinatesText
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                AppLabel {
                    objectName: "coordinatesSet"
                    visible: form.coordinatesSet
                    text: "✓ Coordinates set"
                    color: AppColor.successText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            Field {
                id: phoneField
                label: "Branch Phone (Optional)"
                input.objectName: "locationPhoneInput"
                input.placeholderText: "e.g. +234 800 000 0000"
                input.inputMethodHints: Qt.ImhDialableCharactersOnly
                input.text: dialog.location && dialog.location.phone ? String(dialog.location.phone) : ""
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                CheckBox {
                    objectName: "mainBranchCheck"
                    Accessible.name: "Set as Main / Default Outlet Branch for this Store"
                    checked: form.isPrimary
                    onToggled: {
                        form.isPrimary = checked
                        checked = Qt.binding(() => form.isPrimary)
                    }
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: "Set as Main / Default Outlet Branch for this Store"
                    color: AppColor.label
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "locationCancel"
            flat: true
            text: "Cancel"
            enabled: !form.isSaving
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "locationSave"
            highlighted: true
            enabled: !form.isSaving
            text: form.isSaving ? "" : (form.editing ? "Update Location" : "Save Location")
            Layout.preferredWidth: Math.max(implicitWidth, 150)
            onClicked: form.save(nameField.input.text, addressField.input.text, phoneField.input.text)
            BusyIndicator {
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: form.isSaving
                running: form.isSaving
                Material.accent: "white"
            }
        }
    }
}
