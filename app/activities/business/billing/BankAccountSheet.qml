// The payout bank account sheet of the billing page: adds an account for
// the wallet's currency, or modifies `existingBank`. The country and bank
// pickers, the Nigerian holder-name look-up, the fields of the chosen
// country and the send all live in its BankAccountFormController. When the
// backend took the details (it e-mails a code) the sheet emits saved() with
// the account's id and closes; after a refusal it stays open as typed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "bankAccountSheet"

    // The billing page's PaymentsController.
    property var controller: null
    // The bank account record to modify; null to add one.
    property var existingBank: null

    // The backend took the details; `bankAccountId` may be empty.
    signal saved(string bankAccountId)

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    width: Math.min(windowWidth, 600)
    height: Math.min(windowHeight - 24, body.implicitHeight + 48)
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0
    initialFocus: numberField.input

    BankAccountFormController {
        id: form
        objectName: "bankAccountForm"
        onAccepted: function(bankAccountId) {
            sheet.saved(bankAccountId)
            sheet.close()
        }
        // The answer was lost: the page said so and shows the accounts read
        // again; the same details are not offered again.
        onUnconfirmed: sheet.close()
    }

    Component.onCompleted: form.start(sheet.controller, sheet.existingBank,
                                      sheet.controller ? sheet.controller.selectedCurrency : "")
    onClosed: form.close()

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 24
            y: 12
            width: flick.width - 48
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 5
                radius: 3
                color: AppColor.hint
            }
            RowLayout {
                Layout.fillWidth: true
                AppLabel {
                    objectName: "bankSheetTitle"
                    Layout.fillWidth: true
                    text: form.title
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: AppColor.label
                    elide: Text.ElideRight
                }
                AppIconButton {
                    objectName: "bankSheetClose"
                    glyph: "close"
                    label: "Close"
                    onClicked: sheet.close()
                }
            }

            // Country and the locked currency, side by side.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    spacing: 6
                    AppLabel {
                        text: "Country"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: AppColor.label
                    }
                    BusyIndicator {
                        objectName: "bankCountryLoading"
                        visible: form.isLoadingCountries
                        running: visible
                        implicitWidth: 28
                        implicitHeight: 28
                        Layout.preferredHeight: 48
                    }
                    AppComboBox {
                        id: countryBox
                        objectName: "bankCountry"
                        visible: !form.isLoadingCountries
                        Layout.fillWidth: true
                        model: form.countries
                        textRole: "label"
                        valueRole: "code"
                        currentIndex: form.selectedCountryIndex
                        Accessible.name: "Country"
                        onActivated: function(index) { form.chooseCountry(form.countries[index].code) }
                    }
                }
                AppTextField {
                    objectName: "bankCurrency"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    label: "Currency (Locked)"
                    text: form.sheetCurrency
                    readOnly: true
                }
            }

            // The bank: a list when the country has one, else typed.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                visible: form.isLoadingBanks || form.supportedBanks.length > 0
                AppLabel {
                    text: "Bank Name"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: AppColor.label
                }
                BusyIndicator {
                    objectName: "bankListLoading"
                    visible: form.isLoadingBanks
                    running: visible
                    implicitWidth: 28
                    implicitHeight: 28
                }
                AppComboBox {
                    objectName: "bankPicker"
                    visible: !form.isLoadingBanks
                    Layout.fillWidth: true
                    model: form.supportedBanks
                    textRole: "name"
                    valueRole: "code"
                    currentIndex: form.selectedBankIndex
                    displayText: currentIndex < 0 ? "-- Select Bank Name --" : currentText
                    Accessible.name: "Bank Name"
                    onActivated: function(index) { form.chooseBank(form.supportedBanks[index].code) }
                }
            }
            AppTextField {
                objectName: "bankNameField"
                Layout.fillWidth: true
                visible: !form.isLoadingBanks && form.supportedBanks.length === 0
                label: "Bank Name"
                placeholder: "e.g. GTBank, Chase"
                text: form.bankName
                onEdited: function(text) { form.bankName = text }
            }

            AppTextField {
                id: numberField
                objectName: "bankAccountNumber"
                Layout.fillWidth: true
                label: "Account Number / IBAN"
                placeholder: "e.g. 0123456789"
                inputMethodHints: Qt.ImhPreferNumbers
                text: form.accountNumber
                onEdited: function(text) { form.accountNumber = text }
            }
            AppLabel {
                objectName: "bankResolving"
                visible: form.isResolving
                text: "Resolving account name..."
                font.pixelSize: 12
                color: AppColor.secondary
            }
            AppTextField {
                objectName: "bankAccountHolder"
                Layout.fillWidth: true
                label: "Account Holder Name"
                placeholder: "Official full name on account"
                text: form.accountHolder
                onEdited: function(text) { form.accountHolder = text }
            }
            AppTextField {
                objectName: "bankRouting"
                Layout.fillWidth: true
                visible: form.routingLabel.length > 0
                label: form.routingLabel
                text: form.routingCode
                onEdited: function(text) { form.routingCode = text }
            }
            AppTextField {
                objectName: "bankSwift"
                Layout.fillWidth: true
                visible: form.showsInternational
                label: "SWIFT / BIC Code"
                text: form.swiftCode
                onEdited: function(text) { form.swiftCode = text }
            }
            AppTextField {
                objectName: "bankAddress"
                Layout.fillWidth: true
                visible: form.showsInternational
                label: "Beneficiary Address"
                placeholder: "Street, City, Country"
                text: form.beneficiaryAddress
                onEdited: function(text) { form.beneficiaryAddress = text }
            }

            AppButton {
                objectName: "bankSendButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                Layout.topMargin: 6
                highlighted: true
                enabled: !form.isSaving
                text: form.isSaving ? "" : form.sendLabel
                Accessible.name: form.sendLabel
                onClicked: form.send()
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: form.isSaving
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                    Material.accent: "white"
                }
            }
        }
    }
}
