// The sales rep's inventory tab: the referral catalogue. The rep's code
// with the store referral link, a search, and one card per listing that
// pays a commission, with its referral link, ad caption and the promotion
// sheet. Links and QR codes exist only once the rep's own code is known.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: view
    objectName: "salesRepCatalogView"

    property var inventory: null
    property var controller: null
    readonly property alias catalog: catalog
    // The brand teal a shade darker: the card under white text, the labels on white.
    readonly property color green: AppColor.appBarBackground

    SalesRepCatalogController {
        id: catalog
        inventory: view.inventory
        home: view.controller
    }

    function openSheet(id) {
        Dialogs.open("qrc:/activities/business/catalogue/SalesRepListingSheet.qml", { catalog: catalog, listingId: id })
    }

    Rectangle {
        anchors.fill: parent
        color: AppColor.pageBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: AppColor.surface
            AppLabel {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                text: "Affiliate Products Marketplace"
                color: AppColor.label
                font.pixelSize: 20
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }

        Flickable {
            id: scroller
            objectName: "salesRepScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: Math.min(scroller.width - 32, 900)
                spacing: 12

                // The referral card.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 32
                    radius: 12
                    color: view.green
                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            AppLabel {
                                text: "Your Referral Code"
                                color: "white"
                                font.pixelSize: 14
                            }
                            Item { Layout.fillWidth: true }
                            AppLabel {
                                objectName: "referralCode"
                                text: catalog.codeKnown ? catalog.referralCode : "Not available yet"
                                color: "white"
                                font.pixelSize: catalog.codeKnown ? 18 : 14
                                font.weight: Font.Bold
                                font.italic: !catalog.codeKnown
                            }
                        }
                        AppLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: catalog.codeKnown
                                  ? "Promote products to earn instant commission on every customer purchase!"
                                  : "Your referral code has not arrived yet: links and QR codes appear once it is known."
                            color: "white"
                            font.pixelSize: 13
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            AppButton {
                                objectName: "copyCode"
                                text: "Copy Code"
                                enabled: catalog.codeKnown
                                Material.background: "white"
                                Material.foreground: view.green
                                onClicked: catalog.copyCode()
                            }
                            AppButton {
                                objectName: "copyStoreLink"
                                text: "Copy Store Link"
                                enabled: catalog.codeKnown
                                Material.background: "white"
                                Material.foreground: view.green
                                onClicked: catalog.copyStoreLink()
                            }
                        }
                    }
                }

                TextField {
                    objectName: "salesRepSearch"
                    Accessible.name: "Search affiliate products"
                    Layout.fillWidth: true
                    placeholderText: "Search affiliate products by name, brand, or model..."
                    text: view.inventory ? view.inventory.searchQuery : ""
                    onTextEdited: catalog.setSearchQuery(text)
                }

                ColumnLayout {
                    objectName: "noAffiliateProducts"
                    Layout.fillWidth: true
                    Layout.topMargin: 32
                    visible: catalog.listings.length === 0
                    spacing: 12
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        size: 64
                        source: "qrc:/activities/business/icons/inventory.svg"
                        color: AppColor.sublabel
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "No affiliate products available for promotion yet."
                        color: AppColor.sublabel
                        font.pixelSize: 15
                    }
                }

                Repeater {
                    objectName: "affiliateList"
                    model: catalog.listings
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        objectName: "affiliateCard_" + modelData.id
                        Layout.fillWidth: true
                        implicitHeight: cardBody.implicitHeight + 24
                        radius: 12
                        color: AppColor.surface
                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                        ColumnLayout {
                            id: cardBody
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                SalesRepThumbnail {
                                    source: card.modelData.thumbnail
                                    accent: view.green
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    AppLabel {
                                        objectName: "affiliateName"
                                        Layout.fillWidth: true
                                        text: card.modelData.name
                                        color: AppColor.label
                                        font.pixelSize: 16
                                        font.weight: Font.Bold
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                    AppLabel {
                                        objectName: "affiliatePrice"
                                        text: "Price: " + card.modelData.priceText
                                        color: AppColor.sublabel
                                        font.pixelSize: 14
                                    }
                                    Rectangle {
                                        implicitWidth: earn.implicitWidth + 16
                                        implicitHeight: earn.implicitHeight + 8
                                        radius: 12
                                        color: Qt.rgba(0.21, 0.65, 0.61, 0.15)
                                        AppLabel {
                                            id: earn
                                            objectName: "affiliateEarn"
                                            anchors.centerIn: parent
                                            text: "Earn " + card.modelData.commissionText + " / sale"
                                            color: AppColor.primaryInk
                                            font.pixelSize: 13
                                            font.weight: Font.Bold
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 4
                                AppButton {
                                    objectName: "copyLink"
                                    flat: true
                                    text: "Copy Link"
                                    enabled: catalog.codeKnown
                                    onClicked: catalog.copyLink(card.modelData.id)
                                }
                                AppButton {
                                    objectName: "copyCaption"
                                    flat: true
                                    text: "Copy Ad Caption"
                                    enabled: catalog.codeKnown
                                    onClicked: catalog.copyCardCaption(card.modelData.id)
                                }
                                AppButton {
                                    objectName: "promote"
                                    highlighted: true
                                    text: "Promote"
                                    onClicked: view.openSheet(card.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
