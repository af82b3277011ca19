// The "settings" tab of the business home: the settings of the current
// business in six tabs (Store Profile, Configuration, Print Settings,
// Staff, Locations, Verification), "Save Changes" under the first three,
// and in the bar the wholesale sheet and "Sync Now". Everything shown is a
// field of the BusinessSettingsController registered here.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "businessSettingsView"

    // Registered in the business home's route (its tab pages are built in
    // that route's scope): the loaded settings and typed texts survive a
    // visit to another tab.
    readonly property BusinessSettingsController settings: Services.put("BusinessSettingsController") as BusinessSettingsController
    // The wholesale price list sheet, opened from the bar's action.
    property bool wholesaleSheetAvailable: true
    readonly property string wholesaleSheet: "qrc:/activities/business/catalogue/WholesalePortalBottomSheet.qml"
    readonly property bool wide: width >= 700
    property alias currentTab: tabBar.currentIndex
    // "Save Changes" belongs to the three tabs of business settings.
    readonly property bool saveShown: currentTab <= 2

    function openWholesale() {
        const sheet = Dialogs.open(wholesaleSheet, {})
        if (sheet && sheet.hasOwnProperty("controller"))
            sheet.controller = Services.find("BusinessHomeController")
    }
    function openFailureList() {
        Dialogs.open("qrc:/activities/business/settings/SyncFailureDialog.qml", { controller: view.settings })
    }

    Connections {
        target: view.settings
        function onSyncFailureListRequested() { view.openFailureList() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppColor.pageBackground
    }

    component TabPage: Flickable {
        id: flick
        default property alias content: column.data
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, 760)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The page's bar: title and actions.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppColor.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 4
                AppLabel {
                    Layout.fillWidth: true
                    text: "Business Settings"
                    color: AppColor.label
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                AppIconButton {
                    objectName: "wholesaleAction"
                    visible: view.wholesaleSheetAvailable
                    label: "Wholesale Price List & Link"
                    icon.source: "qrc:/activities/business/icons/lock.svg"
                    icon.color: AppColor.label
                    onClicked: view.openWholesale()
                }
                AppIconButton {
                    objectName: "syncNowAction"
                    label: "Sync Now"
                    glyph: "sync"
                    glyphColor: AppColor.label
                    onClicked: if (view.settings) view.settings.startSyncNow()
                }
            }
        }

        TabBar {
            id: tabBar
            objectName: "settingsTabs"
            Layout.fillWidth: true
            Material.accent: AppColor.primaryInk
            Material.background: AppColor.surface
            Repeater {
                model: [
                    { label: "Store Profile", glyph: "storefront" },
                    { label: "Configuration", glyph: "settings" },
                    { label: "Print Settings", glyph: "print" },
                    { label: "Staff", glyph: "people" },
                    { label: "Locations", glyph: "location_on" },
                    { label: "Verification", glyph: "verified_user" }
                ]
                AppTabButton {
                    id: settingsTab
                    required property var modelData
                    required property int index
                    objectName: "settingsTab_" + settingsTab.modelData.label
                    // Scrolls rather than squeezing the labels on a narrow window.
                    width: Math.max(implicitWidth, view.width / 6)
                    text: settingsTab.modelData.label
                    font.capitalization: Font.MixedCase
                    display: AbstractButton.TextBesideIcon
                    leftPadding: 14
                    rightPadding: 14
                    contentItem: RowLayout {
                        spacing: 6
                        AppGlyph {
                            text: settingsTab.modelData.glyph
                            font.pixelSize: 18
                            color: tabBar.currentIndex === settingsTab.index ? AppColor.primaryInk : AppColor.sublabel
                            Accessible.ignored: true
                        }
                        AppLabel {
                            text: settingsTab.modelData.label
                            font.pixelSize: 14
                            font.weight: tabBar.currentIndex === settingsTab.index ? Font.DemiBold : Font.Normal
                            color: tabBar.currentIndex === settingsTab.index ? AppColor.primaryInk : AppColor.sublabel
                        }
                    }
                }
            }
        }

        // While the settings load, one spinner stands for all six tabs.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "settingsLoadingSpinner"
                anchors.centerIn: parent
                visible: !!view.settings && view.settings.isLoading
                running: visible
            }
            StackLayout {
                objectName: "settingsPages"
                anchors.fill: parent
                visible: !(view.settings && view.settings.isLoading)
                currentIndex: tabBar.currentIndex
                TabPage {
                    StoreProfileTab { Layout.fillWidth: true; controller: view.settings }
                }
                TabPage {
                    ConfigurationTab { Layout.fillWidth: true; controller: view.settings }
                }
                TabPage {
                    PrintSettingsTab { Layout.fillWidth: true; controller: view.settings }
                }
                Loader {
                    objectName: "staffTabLoader"
                    source: "qrc:/activities/business/settings/StaffManagementTab.qml"
                    onLoaded: if (item.hasOwnProperty("controller")) item.controller = Qt.binding(() => view.settings ? view.settings.staff : null)
                }
                Loader {
                    objectName: "locationsTabLoader"
                    source: "qrc:/activities/business/settings/StoreLocationsTab.qml"
                    onLoaded: if (item.hasOwnProperty("controller")) item.controller = Qt.binding(() => view.settings ? view.settings.staff : null)
                }
                TabPage {
                    VerificationTab { Layout.fillWidth: true; controller: view.settings }
                }
            }
        }

        // The bottom bar: "Save Changes" under the first three tabs.
        Rectangle {
            Layout.fillWidth: true
            visible: view.saveShown
            implicitHeight: visible ? 72 : 0
            color: AppColor.surface
            AppButton {
                id: saveButton
                objectName: "saveChangesButton"
                anchors.fill: parent
                anchors.margins: 12
                highlighted: true
                enabled: !!view.settings && view.settings.canSave
                text: view.settings && view.settings.isSaving ? "" : "Save Changes"
                Accessible.name: "Save Changes"
                onClicked: view.settings.startSave()
                BusyIndicator {
                    objectName: "saveSpinner"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: !!view.settings && view.settings.isSaving
                    running: visible
                }
            }
        }
    }
}
