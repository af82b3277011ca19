// The promotion sheet of one listing in the referral catalogue: its
// pictures, the download button, name and brand, price and commission, the
// earnings for 1, 5, 10 and 20 units, the ad caption and the referral link
// with their copy buttons, the WhatsApp share and the QR code.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "salesRepListingSheet"

    property var catalog: null
    property string listingId
    // Read again when the catalogue changes (the rep's code arriving).
    readonly property var listing: catalog ? (catalog.listings, catalog.listing(listingId)) : ({})
    readonly property bool codeKnown: catalog ? catalog.codeKnown : false
    readonly property color green: AppColor.primaryInk

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    width: Math.min(windowWidth, 720)
    height: Math.round(windowHeight * 0.85)
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 20
            y: 12
            width: flick.width - 40
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 5
                radius: 3
                color: AppColor.hint
            }
            ListView {
                objectName: "sheetGallery"
                Layout.fillWidth: true
                Layout.preferredHeight: 180
                visible: (sheet.listing.gallery || []).length > 0
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: sheet.listing.gallery || []
                delegate: Rectangle {
                    required property var modelData
                    width: 180
                    height: 180
                    radius: 8
                    color: "#E0E0E0"
                    clip: true
                    Image {
                        id: galleryPicture
                        anchors.fill: parent
                        source: parent.modelData.source
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize: Qt.size(360, 360)
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: galleryPicture.status !== Image.Ready
                        size: 40
                        source: "qrc:/components/icons/broken_image.svg"
                        color: AppColor.sublabel
                    }
                }
            }
            AppButton {
                objectName: "downloadMedia"
                Layout.fillWidth: true
                text: "Download Listing Images & Media for Ads"
                icon.source: "qrc:/components/icons/download.svg"
                onClicked: sheet.catalog.downloadMedia(sheet.listingId)
            }
            AppLabel {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                text: sheet.listing.name || ""
                color: AppColor.label
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            AppLabel {
                objectName: "sheetBrand"
                Layout.fillWidth: true
                visible: text.length > 0
                text: sheet.listing.brandLine || ""
                color: AppColor.sublabel
                font.pixelSize: 14
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: priceRow.implicitHeight + 24
                radius: 10
                color: Qt.rgba(0.21, 0.65, 0.61, 0.12)
                RowLayout {
                    id: priceRow
                    anchors.fill: parent
                    anchors.margins: 12
                    ColumnLayout {
                        AppLabel { text: "Selling Price"; color: AppColor.sublabel; font.pixelSize: 13 }
                        AppLabel {
                            objectName: "sheetPrice"
                            text: sheet.listing.priceText || ""
                            color: AppColor.label
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ColumnLayout {
                        AppLabel {
                            Layout.alignment: Qt.AlignRight
                            text: "Commission / Sale"
                            color: AppColor.sublabel
                            font.pixelSize: 13
                        }
                        AppLabel {
                            objectName: "sheetCommission"
                            Layout.alignment: Qt.AlignRight
                            text: sheet.listing.commissionText || ""
                            color: AppColor.primaryInk
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                    }
                }
            }
            AppLabel {
                text: "Your Sales Earnings Potential"
                color: AppColor.label
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: chips.implicitHeight
                contentWidth: chips.implicitWidth
                clip: true
                Row {
                    id: chips
                    spacing: 8
                    Repeater {
                        model: sheet.listing.earnings || []
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "earningsChip"
                            implicitWidth: chipColumn.implicitWidth + 24
                            implicitHeight: chipColumn.implicitHeight + 16
                            radius: 10
                            color: AppColor.inputBackground
                            Column {
                                id: chipColumn
                                anchors.centerIn: parent
                                AppLabel { text: parent.parent.modelData.label; color: AppColor.sublabel; font.pixelSize: 12 }
                                AppLabel {
                                    objectName: "earningsAmount"
                                    text: parent.parent.modelData.amount
                                    color: AppColor.label
                                    font.pixelSize: 15
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                AppLabel {
                    Layout.fillWidth: true
                    text: "High-Converting Ad Caption"
                    color: AppColor.label
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                AppIconButton {
                    objectName: "copySheetCaption"
                    glyph: "content_copy"
                    label: "Copy ad caption"
                    enabled: sheet.codeKnown
                    onClicked: sheet.catalog.copySheetCaption(sheet.listingId)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: caption.implicitHeight + 24
                radius: 8
                color: AppColor.inputBackground
                AppLabel {
                    id: caption
                    objectName: "sheetCaption"
                    anchors.fill: parent
                    anchors.margins: 12
                    wrapMode: Text.Wrap
                    text: sheet.codeKnown ? (sheet.listing.sheetCaption || "")
                                          : "Your referral code has not arrived yet."
                    color: AppColor.label
                    font.pixelSize: 13
                }
            }
            AppLabel {
                text: "Your Referral Link"
                color: AppColor.label
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "sheetLink"
                    Accessible.name: "Your Referral Link"
                    Layout.fillWidth: true
                    readOnly: true
                    text: sheet.listing.productLink || ""
                    placeholderText: "Available once your referral code is known"
                }
                AppIconButton {
                    objectName: "copySheetLink"
                    glyph: "content_copy"
                    label: "Copy referral link"
                    enabled: sheet.codeKnown
                    onClicked: sheet.catalog.copySheetLink(sheet.listingId)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppButton {
                    objectName: "shareWhatsApp"
                    Layout.fillWidth: true
                    text: "Share on WhatsApp"
                    enabled: sheet.codeKnown
                    Material.background: AppColor.whatsappFill
                    Material.foreground: AppColor.onWhatsapp
                    onClicked: sheet.catalog.shareWhatsApp(sheet.listingId)
                }
                AppButton {
                    objectName: "showQr"
                    Layout.fillWidth: true
                    text: "QR Code"
                    enabled: sheet.codeKnown
                    onClicked: Dialogs.open("qrc:/activities/business/catalogue/SalesRepQrDialog.qml",
                                            { catalog: sheet.catalog, listingId: sheet.listingId })
                }
            }
        }
    }
}
