// The payout bank section of the billing page (given the page's
// PaymentsController): the business's payout account with its verification
// state, and the add, modify and verify sheets. One account per wallet
// currency: once an account is listed the section offers to modify it and
// never to add another. After the backend took an add or a modify, the
// accounts are loaded again and the verify sheet for the account follows
// 300 ms later, while the page is still shown.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: section
    objectName: "bankAccountSection"

    property var controller: null

    // The account shown: the first verified one, else the first, else none.
    readonly property var account: {
        const banks = controller ? controller.banks : []
        if (!controller || !banks || banks.length === 0)
            return null
        const shown = controller.shownBank()
        return shown && Object.keys(shown).length > 0 ? shown : null
    }
    readonly property bool hasAccount: account !== null
    readonly property bool pendingUpdate: hasAccount && controller.hasPendingUpdate(account)
    readonly property bool shownVerified: hasAccount && controller.isBankVerified(account) && !pendingUpdate
    readonly property string holderName: !hasAccount ? ""
                                         : (account.account_name || account.account_holder_name || "Bank Account")
    readonly property string numberLine: {
        if (!hasAccount)
            return ""
        const bank = account.bank_name ? String(account.bank_name) + " • " : ""
        const currency = account.currency || (controller ? controller.selectedCurrency : "")
        return bank + (account.account_number ? String(account.account_number) : "") + " (" + currency + ")"
    }
    readonly property string routingLine: hasAccount && account.routing_code && String(account.routing_code).length > 0
                                          ? "Routing / Sort Code: " + account.routing_code : ""
    readonly property bool narrow: width < 520
    // The account box as a screen reader reads it, in parts: the holder,
    // the bank, the number's last four digits and currency, its state.
    readonly property string spokenAccount: {
        if (!hasAccount)
            return ""
        const number = account.account_number ? String(account.account_number) : ""
        const currency = account.currency || (controller ? controller.selectedCurrency : "")
        const parts = [holderName]
        if (account.bank_name)
            parts.push(String(account.bank_name))
        if (number.length > 0)
            parts.push("account ending " + number.slice(-4) + (currency ? " (" + currency + ")" : ""))
        parts.push(shownVerified ? "Verified Single Account"
                   : pendingUpdate ? "Pending Modification Verification" : "Pending Verification")
        if (routingLine !== "")
            parts.push(routingLine)
        return parts.join(", ")
    }

    property string pendingVerifyId: ""

    // The add sheet (no record) or the modify sheet.
    function openAccountSheet(existing) {
        const sheet = Dialogs.open(Qt.resolvedUrl("BankAccountSheet.qml"),
                                   { controller: section.controller, existingBank: existing || null })
        if (sheet)
            sheet.saved.connect(section.accountSaved)
        return sheet
    }
    function openVerifySheet(bankAccountId) {
        return Dialogs.open(Qt.resolvedUrl("BankVerifySheet.qml"),
                            { controller: section.controller, bankAccountId: bankAccountId })
    }
    function accountSaved(bankAccountId) {
        if (!bankAccountId)
            return
        section.pendingVerifyId = bankAccountId
        verifyDelay.restart()
    }

    Timer {
        id: verifyDelay
        interval: 300
        onTriggered: {
            if (section.visible && section.pendingVerifyId !== "")
                section.openVerifySheet(section.pendingVerifyId)
            section.pendingVerifyId = ""
        }
    }

    implicitHeight: content.implicitHeight + 40
    radius: 16
    color: AppColor.surface
    border.width: 1
    border.color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.25)

    ColumnLayout {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16

        GridLayout {
            Layout.fillWidth: true
            columns: section.narrow ? 1 : 2
            columnSpacing: 12
            rowSpacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppLabel {
                    Layout.fillWidth: true
                    text: "Payout Bank Accounts"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: AppColor.label
                    wrapMode: Text.Wrap
                }
                AppLabel {
                    Layout.fillWidth: true
                    text: "One bank account connected per wallet currency for direct automated withdrawals."
                    font.pixelSize: 13
                    color: AppColor.sublabel
                    wrapMode: Text.Wrap
                }
            }
            AppButton {
                objectName: section.hasAccount ? "modifyAccountButton" : "addBankButton"
                Layout.alignment: section.narrow ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignTop)
                highlighted: !section.hasAccount
                icon.source: section.hasAccount ? "" : "qrc:/components/icons/add.svg"
                text: section.hasAccount ? "Modify Account" : "Add Bank"
                onClicked: section.openAccountSheet(section.account)
            }
        }

        // No account yet.
        Rectangle {
            objectName: "noBankAccountBox"
            Layout.fillWidth: true
            visible: !section.hasAccount
            implicitHeight: emptyColumn.implicitHeight + 40
            radius: 12
            color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.08)
            border.width: 1
            border.color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.3)
            ColumnLayout {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 12
                AppLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "No payout bank account configured yet."
                    color: AppColor.sublabel
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "addBankNowButton"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    text: "+ Add Bank Account Now"
                    Material.foreground: AppColor.primaryInk
                    onClicked: section.openAccountSheet(null)
                }
            }
        }

        // The account shown.
        Rectangle {
            objectName: "bankAccountBox"
            Layout.fillWidth: true
            visible: section.hasAccount
            Accessible.role: Accessible.Grouping
            Accessible.name: section.spokenAccount
            implicitHeight: accountColumn.implicitHeight + 32
            radius: 12
            color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.06)
            border.width: 1
            border.color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.25)
            ColumnLayout {
                id: accountColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    AppLabel {
                        objectName: "bankHolderName"
                        // Read as part of the box's name.
                        Accessible.ignored: true
                        width: Math.min(implicitWidth, accountColumn.width)
                        text: section.holderName
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: AppColor.label
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        readonly property color tone: section.shownVerified ? AppColor.successText : AppColor.ink("#E65100", AppColor.surface)
                        implicitWidth: badgeText.implicitWidth + 16
                        implicitHeight: badgeText.implicitHeight + 6
                        radius: height / 2
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.15)
                        AppLabel {
                            id: badgeText
                            objectName: "bankStatusBadge"
                            // Read as part of the box's name.
                            Accessible.ignored: true
                            anchors.centerIn: parent
                            text: section.shownVerified ? "Verified Single Account"
                                  : section.pendingUpdate ? "Pending Modification Verification"
                                  : "Pending Verification"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: parent.tone
                        }
                    }
                }
                AppLabel {
                    objectName: "bankNumberLine"
                    // Read as part of the box's name.
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    text: section.numberLine
                    font.family: "monospace"
                    font.pixelSize: 14
                    color: AppColor.label
                    wrapMode: Text.WrapAnywhere
                }
                AppLabel {
                    objectName: "bankRoutingLine"
                    // Read as part of the box's name.
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    visible: section.routingLine !== ""
                    text: section.routingLine
                    font.pixelSize: 13
                    color: AppColor.sublabel
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    AppButton {
                        objectName: "modifyAccountDetailsButton"
                        text: "Modify Account Details"
                        onClicked: section.openAccountSheet(section.account)
                    }
                    AppButton {
                        objectName: "verifyBankButton"
                        visible: !section.shownVerified
                        flat: true
                        Material.foreground: AppColor.primaryInk
                        text: section.pendingUpdate ? "Verify Modification OTP" : "Verify with OTP"
                        onClicked: section.openVerifySheet(String(section.account.id))
                    }
                }
            }
        }
    }
}
