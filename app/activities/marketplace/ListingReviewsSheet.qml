// "Reviews": the listing's reviews with their stars, date and comment.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "reviewsSheet"
    property var reviews: []
    property var controller: null

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.8 : 600)
    padding: 20
    radius: 20

    contentItem: ColumnLayout {
        spacing: 10
        AppLabel { text: "Reviews"; font.pixelSize: 18; font.bold: true }
        ColumnLayout {
            objectName: "noReviews"
            visible: sheet.reviews.length === 0
            Layout.alignment: Qt.AlignHCenter
            AppGlyph { Layout.alignment: Qt.AlignHCenter; text: "reviews"; font.pixelSize: 40; color: AppColor.hint }
            AppLabel { Layout.alignment: Qt.AlignHCenter; text: "No reviews yet"; color: AppColor.sublabel }
        }
        ListView {
            visible: sheet.reviews.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 400)
            clip: true
            model: sheet.reviews
            delegate: ColumnLayout {
                required property var modelData
                required property int index
                readonly property real rating: typeof modelData.rating === "number" ? modelData.rating : 5
                width: ListView.view.width
                spacing: 4
                Rectangle { visible: index > 0; Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
                RowLayout {
                    AppLabel { Layout.fillWidth: true; text: typeof modelData.user_name === "string" ? modelData.user_name : "Anonymous"; font.bold: true }
                    AppLabel { text: sheet.controller ? sheet.controller.reviewDate(modelData.created_at) : ""; font.pixelSize: 12; color: AppColor.sublabel }
                }
                Row {
                    Repeater {
                        model: 5
                        AppGlyph {
                            required property int index
                            text: index < parent.parent.rating ? "star" : "star_border"
                            font.pixelSize: 16; font.capitalization: Font.MixedCase
                            color: "#FFB300"
                        }
                    }
                }
                AppLabel {
                    visible: text.length > 0
                    Layout.fillWidth: true; wrapMode: Text.Wrap
                    text: typeof modelData.comment === "string" ? modelData.comment : ""
                }
            }
        }
        AppButton {
            objectName: "closeReviewsButton"
            Layout.fillWidth: true
            text: "Close"
            onClicked: sheet.close()
        }
    }
}
