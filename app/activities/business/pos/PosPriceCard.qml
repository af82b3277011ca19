// The check-price card: the scanned listing's picture, name, brand, model,
// type, barcode, description and selling price, with a close button. A
// listing whose price cannot be used shows "Price unavailable" and why.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

PosCard {
    id: card
    objectName: "posPriceCard"
    property var controller
    readonly property var listing: controller ? controller.lastCheckedListing : ({})
    readonly property bool priceUnavailable: !!listing.priceProblem
    // Dark enough to read on the card's tint in the light theme.
    readonly property color problemColor: AppTheme.dark ? AppColor.dangerText : AppColor.dangerText
    color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, AppTheme.dark ? 0.14 : 0.08)
    border.color: AppColor.primaryInk

    RowLayout {
        Layout.fillWidth: true
        AppLabel {
            Layout.fillWidth: true
            text: "Price Information Check"
            color: AppColor.primaryInk
            font.weight: Font.Bold
        }
        ToolButton {
            objectName: "posPriceCardClose"
            icon.source: "qrc:/components/icons/close.svg"
            icon.color: AppColor.label
            Accessible.name: "Close price card"
            onClicked: card.controller.clearLastCheckedListing()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 16
        PosPicture {
            size: 80
            Layout.alignment: Qt.AlignTop
            source: card.listing.picture || ""
            fallbackIcon: "icons/category.svg"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppLabel {
                objectName: "posPriceCardName"
                Layout.fillWidth: true
                text: card.listing.name || ""
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppColor.label
                wrapMode: Text.Wrap
            }
            AppLabel {
                visible: (card.listing.brand || "") !== ""
                text: "Brand: " + (card.listing.brand || "")
                color: AppColor.sublabel
            }
            AppLabel {
                visible: (card.listing.model || "") !== ""
                text: "Model: " + (card.listing.model || "")
                color: AppColor.sublabel
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 12
                implicitHeight: badge.implicitHeight + 4
                radius: 6
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.15)
                AppLabel {
                    id: badge
                    anchors.centerIn: parent
                    text: card.listing.itemType || ""
                    color: AppColor.primaryInk
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
            AppLabel {
                visible: (card.listing.barcode || "") !== ""
                text: "UPC: " + (card.listing.barcode || "")
                font.family: "monospace"
                color: AppColor.label
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 2
            AppLabel {
                Layout.alignment: Qt.AlignRight
                text: "Base Price"
                color: AppColor.sublabel
                font.pixelSize: 12
            }
            AppLabel {
                objectName: "posPriceCardPrice"
                Layout.alignment: Qt.AlignRight
                // A price the catalogue holds but that is no amount is never
                // shown as 0.
                text: card.priceUnavailable ? "Price unavailable"
                      : card.controller ? card.controller.formatMoney(card.listing.sellingPrice || 0) : ""
                color: card.priceUnavailable ? card.problemColor : AppColor.primaryInk
                font.pixelSize: card.priceUnavailable ? 16 : 22
                font.weight: Font.Bold
            }
        }
    }
    AppLabel {
        objectName: "posPriceCardProblem"
        Layout.fillWidth: true
        visible: card.priceUnavailable
        text: card.listing.priceProblem || ""
        color: card.problemColor
        wrapMode: Text.Wrap
    }
    AppLabel {
        Layout.fillWidth: true
        visible: (card.listing.description || "") !== ""
        text: card.listing.description || ""
        color: AppColor.sublabel
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
