// "Review <item>": a rating of one to five stars (five when it opens) and
// an optional comment. "Submit Review" closes the sheet and hands the
// rating and the trimmed text to `submit`; "Cancel", Escape or closing it
// any other way sends nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "reviewSheet"
    property string listingId
    property string listingName
    // function(listingId, rating, comment)
    property var submit: null
    property int rating: 5

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width : 600, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    radius: 20
    initialFocus: comment

    contentItem: ColumnLayout {
        spacing: 12
        AppLabel {
            objectName: "reviewSheetTitle"
            Layout.fillWidth: true
            text: "Review " + sheet.listingName
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        AppLabel { text: "Rate this item:"; color: AppColor.sublabel }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Repeater {
                model: 5
                delegate: AppIconButton {
                    required property int index
                    objectName: "reviewStar_" + (index + 1)
                    label: (index + 1) + (index === 0 ? " star" : " stars")
                    glyph: sheet.rating >= index + 1 ? "star" : "star_border"
                    glyphSize: 34
                    glyphColor: "#FFB300"
                    onClicked: sheet.rating = index + 1
                }
            }
        }
        TextArea {
            id: comment
            objectName: "reviewComment"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(implicitHeight, 96)
            placeholderText: "Describe your experience with this item..."
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            Accessible.name: "Tell us more (Optional)"
        }
        AppLabel { text: "Tell us more (Optional)"; font.pixelSize: 12; color: AppColor.hint }
        AppButton {
            objectName: "submitReviewButton"
            Layout.fillWidth: true
            highlighted: true
            text: "Submit Review"
            onClicked: {
                const id = sheet.listingId
                const stars = sheet.rating
                const text = comment.text.trim()
                const submit = sheet.submit
                sheet.close()
                if (typeof submit === "function")
                    submit(id, stars, text)
            }
        }
        AppButton {
            objectName: "cancelReviewButton"
            Layout.fillWidth: true
            flat: true
            text: "Cancel"
            onClicked: sheet.close()
        }
    }
}
