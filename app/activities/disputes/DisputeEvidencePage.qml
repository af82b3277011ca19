// The evidence page of a dispute, shared by "/dispute-initiation" and
// "/business-dispute-response": the explanation of the resolution, the
// collected evidence (typed texts, pictures, videos, PDFs), the composer
// and the submit button. The activity gives the controller and its texts.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page

    property var controller: null
    property string title
    property string infoText
    property string evidenceHint
    property string submitLabel

    readonly property bool submitting: controller ? controller.isSubmitting : false
    readonly property var evidence: controller ? controller.evidenceList : []
    readonly property color dividerColor: AppTheme.dark ? "#2E3348" : "#E0E0E0"

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: AppColor.surface
        AppIconButton {
            objectName: "backButton"
            label: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: "qrc:/activities/auth/icons/back.svg"
            icon.color: AppColor.label
            onClicked: Navigator.back()
        }
        AppLabel {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            width: parent.width - 72
            elide: Text.ElideRight
            text: page.title
            font.pixelSize: 20
            font.bold: true
        }
    }

    Flickable {
        id: flick
        objectName: "evidenceScroll"
        anchors.top: appBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 14

            // How disputes are resolved.
            Rectangle {
                objectName: "resolutionPanel"
                Layout.fillWidth: true
                implicitHeight: infoRow.implicitHeight + 28
                radius: 12
                color: AppTheme.dark ? "#2A2440" : "#F5F3FF"
                border.width: 1
                border.color: AppTheme.dark ? "#4C3F7A" : "#DDD6FE"
                RowLayout {
                    id: infoRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    AppGlyph {
                        Layout.alignment: Qt.AlignTop
                        text: "smart_toy"
                        font.pixelSize: 28
                        color: "#7C3AED"
                        Accessible.ignored: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        AppLabel {
                            Layout.fillWidth: true
                            text: "AI-Powered Resolution — Free"
                            font.bold: true
                            font.pixelSize: 15
                            color: AppTheme.dark ? "#C4B5FD" : "#6D28D9"
                            wrapMode: Text.Wrap
                        }
                        AppLabel {
                            objectName: "resolutionText"
                            Layout.fillWidth: true
                            text: page.infoText
                            wrapMode: Text.Wrap
                            color: AppColor.label
                        }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.dividerColor }

            AppLabel { text: "Your Evidence"; font.bold: true; font.pixelSize: 17 }
            AppLabel {
                objectName: "evidenceHint"
                Layout.fillWidth: true
                text: page.evidenceHint
                wrapMode: Text.Wrap
                color: AppColor.sublabel
            }

            // The collected items.
            Rectangle {
                objectName: "evidenceEmpty"
                visible: page.evidence.length === 0
                Layout.fillWidth: true
                implicitHeight: 64
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: page.dividerColor
                AppLabel {
                    anchors.centerIn: parent
                    text: "No evidence added yet."
                    color: AppColor.hint
                }
            }
            Repeater {
                objectName: "evidenceRepeater"
                model: page.evidence
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "evidenceItem_" + index
                    Layout.fillWidth: true
                    implicitHeight: Math.max(48, cardRow.implicitHeight + 20)
                    radius: 10
                    color: AppColor.surface
                    border.width: 1
                    border.color: page.dividerColor
                    RowLayout {
                        id: cardRow
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 4
                        spacing: 10
                        AppGlyph {
                            text: card.modelData.type === "text" ? "text_snippet"
                                : card.modelData.type === "image" ? "image"
                                : card.modelData.type === "video" ? "videocam" : "picture_as_pdf"
                            font.pixelSize: 22
                            color: AppColor.primaryInk
                            Accessible.ignored: true
                        }
                        AppLabel {
                            objectName: "evidenceTitle_" + card.index
                            Layout.fillWidth: card.modelData.type !== "image"
                            text: card.modelData.type === "text" ? card.modelData.content
                                : card.modelData.type === "image" ? "Image selected"
                                : card.modelData.type === "video" ? "Video selected" : "Document selected"
                            font.bold: card.modelData.type !== "text"
                            wrapMode: Text.Wrap
                        }
                        Image {
                            objectName: "evidenceThumbnail_" + card.index
                            visible: card.modelData.type === "image"
                            Layout.preferredWidth: 30
                            Layout.preferredHeight: 30
                            sourceSize: Qt.size(60, 60)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            source: visible ? "file://" + card.modelData.content : ""
                        }
                        Item { Layout.fillWidth: card.modelData.type === "image" }
                        AppIconButton {
                            objectName: "removeEvidence_" + card.index
                            label: "Remove evidence"
                            glyph: "delete_outline"
                            glyphColor: enabled ? AppColor.dangerText : AppColor.hint
                            enabled: !page.submitting
                            onClicked: page.controller.removeEvidence(card.index)
                        }
                    }
                }
            }

            // The composer.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: composer.implicitHeight + 8
                radius: 10
                color: AppColor.surface
                border.width: 1
                border.color: page.dividerColor
                ColumnLayout {
                    id: composer
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    spacing: 0
                    TextArea {
                        id: explanation
                        objectName: "evidenceTextField"
                        Accessible.name: "Your explanation"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.max(implicitHeight, 3 * font.pixelSize * 1.5 + topPadding + bottomPadding)
                        placeholderText: "Type your explanation here..."
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        background: null
                        leftPadding: 10
                        rightPadding: 10
                        color: AppColor.label
                        text: page.controller ? page.controller.text : ""
                        onTextChanged: if (page.controller && page.controller.text !== text) page.controller.text = text
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: page.dividerColor }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        AppIconButton {
                            objectName: "addPhotoButton"
                            label: "Add Photo"
                            glyph: "photo_camera"
                            glyphColor: enabled ? AppColor.primaryInk : AppColor.hint
                            enabled: !page.submitting && !(page.controller && page.controller.isPicking)
                            onClicked: page.controller.startPickMedia()
                        }
                        AppIconButton {
                            objectName: "addFileButton"
                            label: "Add Video/PDF"
                            glyph: "attach_file"
                            glyphColor: enabled ? AppColor.primaryInk : AppColor.hint
                            enabled: !page.submitting && !(page.controller && page.controller.isPicking)
                            onClicked: page.controller.startPickFile()
                        }
                        Item { Layout.fillWidth: true }
                        AppButton {
                            objectName: "addTextButton"
                            flat: true
                            text: "Add Text"
                            icon.source: "qrc:/components/icons/add.svg"
                            enabled: !page.submitting
                            onClicked: page.controller.addTextEvidence()
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 74
        color: AppColor.surface
        Button {
            id: submitButton
            objectName: "submitEvidenceButton"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 720)
            height: 50
            enabled: !page.submitting
            Accessible.name: page.submitLabel
            Material.background: "#D32F2F"
            onClicked: {
                submitButton.forceActiveFocus()
                page.controller.startSubmit()
            }
            contentItem: Item {
                AppLabel {
                    objectName: "submitEvidenceLabel"
                    anchors.centerIn: parent
                    visible: !page.submitting
                    text: page.submitLabel
                    color: "white"
                    font.bold: true
                    font.pixelSize: 16
                }
                BusyIndicator {
                    objectName: "submitEvidenceBusy"
                    anchors.centerIn: parent
                    width: 26; height: 26
                    visible: page.submitting
                    running: visible
                    Material.accent: "white"
                }
            }
            background: Rectangle {
                radius: 10
                color: submitButton.down ? "#B71C1C" : "#D32F2F"
                opacity: page.submitting ? 0.85 : 1
            }
        }
    }
}
