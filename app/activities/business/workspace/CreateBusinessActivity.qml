// The create-business page (pushed as a page of its own, no arguments):
// the store identity and the first store location with its map pin, then
// "Launch My Store", which creates the business and opens its workspace.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Page {
    id: page
    objectName: "createBusinessActivity"
    readonly property CreateBusinessController controller: Services.put("CreateBusinessController") as CreateBusinessController
    // The page's scroll position.
    property alias contentY: flick.contentY
    readonly property real maxContentY: Math.max(0, flick.contentHeight - flick.height)
    background: Rectangle { color: AppColor.background }

    Component {
        id: symbolBadge
        Rectangle {
            // The sheet's row that shows it carries the entry.
            readonly property var entry: {
                for (let p = parent; p; p = p.parent)
                    if (p.entry !== undefined)
                        return p.entry
                return null
            }
            implicitWidth: 44
            implicitHeight: 28
            radius: 8
            color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
            AppLabel {
                id: badgeText
                anchors.centerIn: parent
                width: parent.width - 6
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: parent.entry ? String(parent.entry.symbol) : ""
                color: AppColor.primaryInk
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }

    header: ToolBar {
        Material.background: AppColor.appBarBackground
        Material.foreground: AppColor.appBarForeground
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                icon.source: Qt.resolvedUrl("../icons/back.svg")
                icon.color: AppColor.appBarForeground
                onClicked: Navigator.back()
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Create a Business"
                color: AppColor.appBarForeground
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            y: 24
            width: Math.min(500, flick.width - 32)
            spacing: 8

            AppLabel {
                Layout.fillWidth: true
                text: "Set up your Vendrova Store"
                color: AppColor.label
                font.pixelSize: 24
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            AppLabel {
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                text: "Configure your store identity, operating currency, and primary location."
                color: AppColor.sublabel
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 40
                radius: 16
                color: AppColor.surface
                border.width: 1
                border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.15)

                ColumnLayout {
                    id: card
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14

                    AppLabel {
                        text: "1. Store Identity"
                        color: AppColor.primaryInk
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    AppTextField {
                        objectName: "businessNameField"
                        label: "Business / Store Name"
                        placeholder: "e.g. Apex Supermarket"
                        fieldController: page.controller ? page.controller.nameController : null
                    }
                    AppTextField {
                        objectName: "subdomainField"
                        label: "Store Web Address (Subdomain)"
                        placeholder: "e.g. apex-store"
                        suffix: page.controller ? page.controller.storefrontDomain : ""
                        fieldController: page.controller ? page.controller.subdomainController : null
                    }
                    SearchableDropdownField {
                        objectName: "currencyPicker"
                        Layout.fillWidth: true
                        label: "Default Currency"
                        hint: "Select currency"
                        // Each entry with its symbol in a badge in front.
                        model: page.controller ? page.controller.currencyItems : null
                        leading: symbolBadge
                        value: page.controller ? page.controller.selectedCurrency : ""
                        onChanged: id => page.controller.chooseCurrency(id)
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        height: 1
                        color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.2)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel {
                            Layout.fillWidth: true
                            text: "2. Physical Store Location"
                            color: AppColor.primaryInk
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            wrapMode: Text.WordWrap
                        }
                        AppButton {
                            id: gpsButton
                            objectName: "gpsButton"
                            flat: true
                            readonly property bool capturing: page.controller ? page.controller.isCapturing : false
                            enabled: !capturing
                            text: page.controller && page.controller.latitude !== undefined ? "GPS Saved" : "Get GPS Pin"
                            icon.source: capturing ? "" : (page.controller && page.controller.latitude !== undefined
                                                            ? "../../../components/icons/check.svg"
                                                            : "../../../components/icons/my_location.svg")
                            icon.width: 18
                            icon.height: 18
                            onClicked: page.controller.captureCurrentLocation()
                            BusyIndicator {
                                anchors.left: parent.left
                                anchors.leftMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                visible: gpsButton.capturing
                                running: visible
                            }
                        }
                    }
                    AppTextField {
                        objectName: "locationNameField"
                        label: "Location Outlet Name"
                        placeholder: "e.g. Main Store / Lekki Outlet"
                        fieldController: page.controller ? page.controller.locationNameController : null
                    }
                    AppTextField {
                        objectName: "addressField"
                        label: "Physical Street Address"
                        placeholder: "e.g. 12 Admiralty Way, Lekki Phase 1"
                        fieldController: page.controller ? page.controller.addressController : null
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        SearchableDropdownField {
                            objectName: "countryPicker"
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            label: "Country"
                            hint: "Select country"
                            model: page.controller ? page.controller.countryItems : null
                            value: page.controller ? page.controller.countryName : ""
                            onChanged: id => page.controller.chooseCountry(id)
                        }
                        SearchableDropdownField {
                            objectName: "statePicker"
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            label: "State / Region"
                            hint: "Select state"
                            model: page.controller ? page.controller.stateItems : null
                            value: page.controller ? page.controller.stateName : ""
                            onChanged: id => page.controller.chooseState(id)
                        }
                    }
                    SearchableDropdownField {
                        objectName: "cityPicker"
                        Layout.fillWidth: true
                        label: "City / Municipality"
                        hint: "Select city"
                        model: page.controller ? page.controller.cityItems : null
                        value: page.controller ? page.controller.cityName : ""
                        onChanged: id => page.controller.chooseCity(id)
                    }
                    LocationPickerMapWidget {
                        objectName: "createBusinessMap"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 200
                        latitude: page.controller ? page.controller.latitude : undefined
                        longitude: page.controller ? page.controller.longitude : undefined
                        onLocationPicked: (lat, lng) => page.controller.setPin(lat, lng)
                    }
                    AppTextField {
                        objectName: "phoneField"
                        label: "Store Contact Phone (Optional)"
                        placeholder: page.controller ? page.controller.phoneHint : "e.g. +234 800 000 0000"
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        fieldController: page.controller ? page.controller.phoneController : null
                    }
                }
            }

            Button {
                id: launchButton
                objectName: "launchButton"
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.preferredHeight: 52
                readonly property bool loading: page.controller ? page.controller.isLoading : false
                enabled: !loading
                highlighted: true
                Material.accent: AppColor.primaryInk
                text: "Launch My Store"
                onClicked: page.controller.launch()
                contentItem: Item {
                    implicitHeight: 24
                    BusyIndicator {
                        objectName: "launchSpinner"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: launchButton.loading
                        running: visible
                        Material.accent: "white"
                    }
                    AppLabel {
                        anchors.centerIn: parent
                        visible: !launchButton.loading
                        text: launchButton.text
                        color: AppColor.onPrimary
                        font.weight: Font.Bold
                        font.pixelSize: 16
                    }
                }
            }
        }
    }
}
