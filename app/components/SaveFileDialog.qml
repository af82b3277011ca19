// "Save as", in the running theme: the folder (its path as written, with a
// button to the folder above), its folders and the files of the kinds
// asked for, the file name, and "Cancel" / "Save". Enter in the name saves.
// It answers once through `answered`: the chosen file's URL, or "" when
// cancelled, closed with Escape or taken away by the back action.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Vendrova 1.0

AppDialog {
    id: dialog

    // The folder shown, and the file proposed (its name fills the field).
    property url currentFolder
    property url selectedFile
    // The kinds of file listed ("*.pdf") and the suffix a name without one
    // gets ("pdf").
    property var nameFilters: []
    property string defaultSuffix: ""
    property string acceptLabel: "Save"
    property bool answeredOnce: false

    signal answered(string fileUrl)

    maxWidth: 560
    closePolicy: Popup.CloseOnEscape
    initialFocus: nameField

    // The name typed, with the default suffix when it has none; "" when it
    // cannot name a file in the folder.
    readonly property string fileName: {
        const name = nameField.text.trim()
        if (name.length === 0 || name === "." || name === ".." || name.indexOf("/") >= 0 || name.indexOf("\\") >= 0)
            return ""
        if (defaultSuffix.length > 0 && name.indexOf(".") < 0)
            return name + "." + defaultSuffix
        return name
    }

    function folderPath(url) {
        const s = String(url)
        return s.startsWith("file://") ? decodeURIComponent(s.substring(7)) : s
    }
    function answer(fileUrl) {
        if (answeredOnce)
            return
        answeredOnce = true
        answered(fileUrl)
        close()
    }
    function accept() {
        if (fileName.length === 0)
            return
        const folder = String(currentFolder).replace(/\/+$/, "")
        selectedFile = folder + "/" + encodeURIComponent(fileName)
        answer(String(selectedFile))
    }
    function reject() { answer("") }

    onClosed: answer("")
    Component.onCompleted: {
        const s = String(selectedFile)
        if (s.length > 0)
            nameField.text = decodeURIComponent(s.substring(s.lastIndexOf("/") + 1))
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        AppIconButton {
            objectName: "saveDialogUp"
            label: "Folder above"
            glyph: "arrow_upward"
            glyphSize: 20
            enabled: String(folders.parentFolder).length > 0
            onClicked: dialog.currentFolder = folders.parentFolder
        }
        AppLabel {
            objectName: "saveDialogFolder"
            Layout.fillWidth: true
            text: dialog.folderPath(dialog.currentFolder)
            color: AppColor.sublabel
            elide: Text.ElideMiddle
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 240
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
        ListView {
            id: listing
            objectName: "saveDialogList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            ScrollBar.vertical: ScrollBar {}
            model: FolderListModel {
                id: folders
                folder: dialog.currentFolder
                nameFilters: dialog.nameFilters
                showDirsFirst: true
                showDotAndDotDot: false
                showHidden: false
                sortCaseSensitive: false
            }
            delegate: AppItemDelegate {
                id: entry
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                width: ListView.view.width
                text: fileName
                Accessible.name: (fileIsDir ? "Folder " : "File ") + fileName
                contentItem: RowLayout {
                    spacing: 12
                    AppGlyph {
                        text: entry.fileIsDir ? "folder" : "description"
                        font.pixelSize: 20
                        color: entry.fileIsDir ? AppColor.primaryInk : AppColor.sublabel
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        text: entry.fileName
                        elide: Text.ElideRight
                        color: AppColor.label
                    }
                }
                onClicked: {
                    if (entry.fileIsDir)
                        dialog.currentFolder = entry.fileUrl
                    else
                        nameField.text = entry.fileName
                }
            }
            AppLabel {
                anchors.centerIn: parent
                visible: listing.count === 0
                text: "This folder is empty"
                color: AppColor.sublabel
            }
        }
    }

    AppLabel {
        text: "File name"
        color: AppColor.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TextField {
        id: nameField
        objectName: "saveDialogName"
        Accessible.name: "File name"
        Layout.fillWidth: true
        selectByMouse: true
        onAccepted: dialog.accept()
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "saveDialogCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.reject()
        }
        AppButton {
            objectName: "saveDialogSave"
            highlighted: true
            enabled: dialog.fileName.length > 0
            text: dialog.acceptLabel
            onClicked: dialog.accept()
        }
    }
}
