// "Select Country": the favourite countries, then every country with its
// flag and dialling code; the search (code, dialling code or name, ignoring
// case and accents) narrows the full list. A chosen country closes the
// dialog and is then reported through `selected(code)`.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

AppPopup {
    id: dialog
    objectName: "dialCodeDialog"

    property string selectedCode
    readonly property var favourites: CountryCodes.favourites()
    readonly property var countries: CountryCodes.search(search.text)
    readonly property var countryCodes: countries.map(function(c) { return c.code })

    signal selected(string code)

    function choose(code) {
        close()
        selected(code)
    }

    // Centred like AppDialog, but of a fixed height whose list scrolls.
    parent: Overlay.overlay
    // A tap outside closes it too.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 440, 480)
    height: Math.min(parent ? parent.height - 64 : 640, 640)
    padding: 0

    onOpened: {
        // The favourites' header is sized after the list: show it.
        list.positionViewAtBeginning()
        search.forceActiveFocus()
    }

    component CountryRow: ItemDelegate {
        id: row
        Accessible.name: country.name
        required property var country
        property bool marked: false
        width: ListView.view ? ListView.view.width : parent.width
        focusPolicy: Qt.NoFocus
        highlighted: marked
        leftPadding: 20
        rightPadding: 20
        topPadding: 10
        bottomPadding: 10
        onClicked: dialog.choose(country.code)
        contentItem: RowLayout {
            spacing: 14
            AppLabel {
                text: row.country.flag
                font.family: "Noto Color Emoji"
                font.pixelSize: 22
            }
            AppLabel {
                Layout.fillWidth: true
                text: row.country.name
                elide: Text.ElideRight
                color: row.country.code === dialog.selectedCode ? AppColor.primaryInk : AppColor.label
                font.weight: row.country.code === dialog.selectedCode ? Font.Bold : Font.Normal
                font.pixelSize: 15
            }
            AppLabel {
                text: row.country.dialCode
                color: AppColor.sublabel
                font.pixelSize: 14
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            Layout.topMargin: 8
            AppLabel {
                Layout.fillWidth: true
                text: "Select Country"
                color: AppColor.label
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            ToolButton {
                objectName: "dialCodeDialogClose"
                Accessible.name: "Close"
                icon.source: Qt.resolvedUrl("icons/close.svg")
                icon.color: AppColor.sublabel
                focusPolicy: Qt.TabFocus
                onClicked: dialog.close()
            }
        }

        TextField {
            id: search
            objectName: "dialCodeSearch"
            Accessible.name: "Search countries and dial codes"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            placeholderText: "Search"
            color: AppColor.label
            placeholderTextColor: AppColor.hint
            leftPadding: 44
            topPadding: 0
            bottomPadding: 0
            implicitHeight: 48
            verticalAlignment: TextInput.AlignVCenter
            background: Rectangle {
                radius: 12
                color: AppColor.inputBackground
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppColor.primaryInk
                                                 : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.3)
            }
            onTextChanged: {
                list.currentIndex = -1
                list.positionViewAtBeginning()
            }
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                source: "icons/search.svg"
                size: 20
                color: AppColor.sublabel
            }
            // Up and Down move through the full list, Enter picks the marked
            // country (or the only one listed).
            Keys.onDownPressed: list.currentIndex = Math.min(list.currentIndex + 1, list.count - 1)
            Keys.onUpPressed: list.currentIndex = Math.max(list.currentIndex - 1, -1)
            Keys.onReturnPressed: pickFromKeyboard()
            Keys.onEnterPressed: pickFromKeyboard()
            function pickFromKeyboard() {
                if (list.currentIndex >= 0)
                    dialog.choose(dialog.countries[list.currentIndex].code)
                else if (dialog.countries.length === 1)
                    dialog.choose(dialog.countries[0].code)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.2)
        }

        ListView {
            id: list
            objectName: "dialCodeList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.countries
            currentIndex: -1
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            header: Column {
                width: ListView.view.width
                Repeater {
                    model: dialog.favourites
                    delegate: CountryRow {
                        required property var modelData
                        objectName: "dialCodeFavourite_" + modelData.code
                        country: modelData
                        width: parent.width
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.35)
                }
            }

            delegate: CountryRow {
                required property var modelData
                required property int index
                objectName: "dialCodeRow_" + modelData.code
                country: modelData
                marked: ListView.isCurrentItem
            }

            footer: AppLabel {
                objectName: "dialCodeEmpty"
                width: ListView.view.width
                visible: dialog.countries.length === 0
                height: visible ? 80 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "No country found"
                color: AppColor.sublabel
                font.pixelSize: 15
            }
        }
    }
}
