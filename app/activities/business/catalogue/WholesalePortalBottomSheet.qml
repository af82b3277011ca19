// The wholesale hub: the portal's secret link (copy, revoke and
// regenerate), the scope and generation of the PDF price list, and the
// portal's settings (switch, minimum order, terms). A sheet from the bottom
// edge, opened by the inventory page and the business settings. Its state
// lives in the WholesalePortalController made with it; what still runs
// when it closes drops its result.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "wholesalePortalSheet"

    // Set by the inventory page; not needed here.
    property var controller: null
    readonly property alias portal: portal
    readonly property color green: AppColor.primaryInk

    WholesalePortalController {
        id: portal
        Component.onCompleted: startLoad()
    }

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    width: Math.min(windowWidth, 720)
    // The title and "Save Settings" stay in view; what lies between scrolls.
    height: Math.min(windowHeight, portal.isLoading && !portal.loaded
                                   ? 290 : Math.max(320, head.implicitHeight + 24 + flick.contentHeight + footer.height))
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0

    contentItem: Item {
        ColumnLayout {
            id: head
            x: 20
            y: 12
            width: parent.width - 40
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 5
                radius: 3
                color: AppColor.hint
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Icon {
                    source: "qrc:/activities/business/icons/lock.svg"
                    color: sheet.green
                    size: 28
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppLabel {
                        objectName: "wholesaleTitle"
                        Layout.fillWidth: true
                        text: "Wholesale Hub"
                        color: AppColor.label
                        font.pixelSize: 20
                        font.weight: Font.Bold
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: "Secret Wholesale Link & PDF Price List"
                        color: AppColor.sublabel
                        font.pixelSize: 13
                    }
                }
                AppIconButton {
                    objectName: "wholesaleClose"
                    glyph: "close"
                    label: "Close"
                    onClicked: sheet.close()
                }
            }
        }
        BusyIndicator {
            objectName: "wholesaleLoading"
            anchors.centerIn: parent
            visible: portal.isLoading && !portal.loaded
            running: visible
        }
        Flickable {
            id: flick
            anchors.top: head.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            visible: !(portal.isLoading && !portal.loaded)
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + Qt.inputMethod.keyboardRectangle.height
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 20
                y: 0
                width: flick.width - 40
                spacing: 12

                // The link card.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: linkColumn.implicitHeight + 24
                    radius: 12
                    color: AppColor.inputBackground
                    ColumnLayout {
                        id: linkColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        RowLayout {
                            AppLabel {
                                text: "UNIQUE WHOLESALE LINK"
                                color: AppColor.sublabel
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                font.letterSpacing: 1
                            }
                            Rectangle {
                                implicitWidth: badge.implicitWidth + 12
                                implicitHeight: badge.implicitHeight + 4
                                radius: 8
                                color: sheet.green
                                AppLabel {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "Protected"
                                    color: AppColor.onPrimary
                                    font.pixelSize: 11
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            AppLabel {
                                objectName: "wholesaleLink"
                                Layout.fillWidth: true
                                text: portal.wholesaleLink
                                color: AppColor.label
                                font.family: "monospace"
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                            AppButton {
                                objectName: "wholesaleCopyChip"
                                flat: true
                                text: "Copy"
                                onClicked: portal.copyLink()
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            AppButton {
                                objectName: "wholesaleCopyLink"
                                text: "Copy Wholesale Link"
                                onClicked: portal.copyLink()
                            }
                            AppButton {
                                objectName: "wholesaleRegenerate"
                                text: "Revoke & Regenerate"
                                enabled: !portal.isRegenerating
                                icon.source: portal.isRegenerating ? "" : "qrc:/activities/business/icons/refresh.svg"
                                Material.background: AppColor.dangerFill
                                Material.foreground: AppColor.onDanger
                                onClicked: Dialogs.open("qrc:/activities/business/catalogue/WholesaleRegenerateDialog.qml",
                                                        { confirmAction: function() { if (portal) portal.startRegenerate() } })
                                BusyIndicator {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    visible: portal.isRegenerating
                                    running: visible
                                }
                            }
                        }
                    }
                }

                // The scope of the price list.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: scopeColumn.implicitHeight + 24
                    radius: 12
                    color: AppColor.inputBackground
                    ColumnLayout {
                        id: scopeColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        AppLabel {
                            text: "PDF PRICE LIST SCOPE"
                            color: AppColor.sublabel
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                        }
                        AppLabel { text: "Category Scope"; color: AppColor.label; font.pixelSize: 13 }
                        AppComboBox {
                            objectName: "categoryScope"
                            Layout.fillWidth: true
                            textRole: "name"
                            valueRole: "itemId"
                            model: portal.categoryScopes
                            currentIndex: Math.max(0, indexOfValue(portal.selectedCategoryId))
                            onActivated: portal.selectedCategoryId = currentValue
                        }
                        AppLabel {
                            visible: subScope.visible
                            text: "Subcategory Scope"
                            color: AppColor.label
                            font.pixelSize: 13
                        }
                        AppComboBox {
                            id: subScope
                            objectName: "subcategoryScope"
                            Layout.fillWidth: true
                            visible: portal.selectedCategoryId !== "" && portal.subcategoryScopes.count > 0
                            textRole: "name"
                            valueRole: "itemId"
                            model: portal.subcategoryScopes
                            currentIndex: Math.max(0, indexOfValue(portal.selectedSubcategoryId))
                            onActivated: portal.selectedSubcategoryId = currentValue
                        }
                    }
                }

                AppButton {
                    objectName: "generatePdf"
                    Layout.fillWidth: true
                    highlighted: true
                    enabled: portal.loaded && !portal.isGeneratingPdf
                    text: portal.isGeneratingPdf ? "Generating PDF..." : "Generate Wholesale PDF Price List"
                    icon.source: portal.isGeneratingPdf ? "" : "qrc:/activities/business/icons/receipt.svg"
                    onClicked: portal.startGeneratePdf()
                    BusyIndicator {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        visible: portal.isGeneratingPdf
                        running: visible
                    }
                }

                AppLabel {
                    Layout.topMargin: 8
                    text: "PORTAL CONFIGURATION"
                    color: AppColor.sublabel
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppLabel { Layout.fillWidth: true; text: "Enable Wholesale Portal"; color: AppColor.label; font.pixelSize: 15 }
                        AppLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: "Disable to temporarily block wholesale access"
                            color: AppColor.sublabel
                            font.pixelSize: 12
                        }
                    }
                    Switch {
                        objectName: "wholesaleEnabled"
                        Accessible.name: "Enable Wholesale Portal"
                        checked: portal.wholesaleEnabled
                        Material.accent: sheet.green
                        onToggled: portal.wholesaleEnabled = checked
                    }
                }
                AppLabel { text: portal.minOrderLabel; color: AppColor.label; font.pixelSize: 13 }
                TextField {
                    objectName: "minOrderField"
                    Accessible.name: portal.minOrderLabel
                    Layout.fillWidth: true
                    placeholderText: "e.g. 50000.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: portal.minOrder
                    onTextEdited: portal.minOrder = text
                }
                AppLabel {
                    objectName: "minOrderError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: portal.minOrderError
                    color: AppColor.dangerText
                    font.pixelSize: 12
                }
                AppLabel { text: "Wholesale Terms & Conditions"; color: AppColor.label; font.pixelSize: 13 }
                TextArea {
                    objectName: "termsField"
                    Accessible.name: "Wholesale Terms & Conditions"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(90, implicitHeight)
                    placeholderText: "e.g. 100% upfront payment. Valid for 7 days. Minimum 10 units."
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: portal.terms
                    onTextChanged: if (text !== portal.terms) portal.terms = text
                }
            }
        }
        Item {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: !(portal.isLoading && !portal.loaded)
            height: visible ? saveButton.implicitHeight + 24 : 0
            AppButton {
                id: saveButton
                objectName: "saveSettings"
                x: 20
                y: 12
                width: parent.width - 40
                highlighted: true
                enabled: portal.loaded && !portal.isSaving && portal.minOrderError === ""
                text: portal.isSaving ? "" : "Save Settings"
                onClicked: portal.startSave()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: portal.isSaving
                    running: visible
                }
            }
        }
    }
}
