// The withdrawal sheet of the billing page: a verified payout account, the
// amount in major units, the gateway's transfer fee for that amount and the
// total that leaves the wallet, and "Submit Request". Submit waits while the
// fee is being looked up and while a withdrawal runs; the sheet closes when
// the backend accepted the request, or when its answer was lost (it may have
// been made), and stays open with its amount otherwise.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppPopup {
    id: sheet
    objectName: "withdrawalSheet"

    property var controller: null

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    radius: 20
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real windowWidth: parent ? parent.width : 450
    width: Math.min(windowWidth, 560)
    height: Math.min(windowHeight - 24, body.implicitHeight + 48)
    x: Math.round((windowWidth - width) / 2)
    y: windowHeight - height
    padding: 0
    initialFocus: amountInput

    // One line of the summary: the label at the left, the value at the right.
    component SummaryRow: Item {
        id: row
        property string label
        property string value
        property string valueName
        property color valueColor: AppColor.label
        property bool strong: false
        Layout.fillWidth: true
        implicitHeight: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)
        AppLabel {
            id: rowLabel
            anchors.left: parent.left
            anchors.right: rowValue.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            elide: Text.ElideRight
            color: row.strong ? AppColor.label : AppColor.sublabel
            font.pixelSize: row.strong ? 16 : 14
            font.weight: row.strong ? Font.Bold : Font.Normal
        }
        AppLabel {
            id: rowValue
            objectName: row.valueName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            color: row.valueColor
            font.pixelSize: row.strong ? 16 : 14
            font.weight: row.strong ? Font.Bold : Font.Normal
        }
    }

    WithdrawalFormController {
        id: form
        controller: sheet.controller
        onFinished: function(accepted) { if (accepted) sheet.close() }
        // The answer was lost after sending: the page has said it could not
        // be confirmed and shows the balance read again; the same request
        // is not offered again.
        onUnconfirmedSubmission: sheet.close()
    }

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
            AppLabel {
                Layout.fillWidth: true
                text: "Withdraw Funds"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppColor.label
            }

            AppLabel {
                text: "Select Bank Account"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppColor.label
            }
            AppComboBox {
                id: bankBox
                objectName: "withdrawalBank"
                Layout.fillWidth: true
                model: form.bankChoices
                textRole: "label"
                valueRole: "id"
                Accessible.name: "Select Bank Account"
                currentIndex: {
                    const choices = form.bankChoices
                    for (let i = 0; i < choices.length; ++i)
                        if (choices[i].id === form.selectedBankId)
                            return i
                    return -1
                }
                onActivated: function(index) { form.selectedBankId = form.bankChoices[index].id }
            }

            AppLabel {
                text: "Amount (" + form.currency + ")"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppColor.label
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 48
                radius: 10
                color: AppColor.inputBackground
                border.width: amountInput.activeFocus ? 2 : 1
                border.color: amountInput.activeFocus ? AppColor.primaryInk
                                                      : Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
                TextField {
                    id: amountInput
                    objectName: "withdrawalAmount"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    background: null
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    placeholderText: "e.g. 50.00"
                    placeholderTextColor: AppColor.hint
                    color: AppColor.label
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Accessible.name: "Amount (" + form.currency + ")"
                    onTextChanged: form.amountText = text
                }
            }

            // The summary, while the amount is above 0.
            Rectangle {
                objectName: "withdrawalSummary"
                Layout.fillWidth: true
                visible: form.amountCents > 0
                implicitHeight: summary.implicitHeight + 24
                radius: 12
                color: Qt.rgba(AppColor.primary.r, AppColor.primary.g, AppColor.primary.b, 0.08)

                ColumnLayout {
                    id: summary
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 8
                    SummaryRow {
                        label: "Withdrawal Amount:"
                        valueName: "withdrawalAmountLine"
                        value: form.amountLine(form.amountCents)
                    }
                    SummaryRow {
                        label: "Gateway Transfer Fee:"
                        valueName: "withdrawalFeeLine"
                        value: form.isCalculatingFee ? "Calculating..."
                               : form.feeFailed ? "Unavailable"
                               : form.amountLine(form.transferFeeCents)
                        valueColor: form.feeFailed ? AppColor.dangerText : AppColor.label
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Qt.rgba(AppColor.hint.r, AppColor.hint.g, AppColor.hint.b, 0.3)
                    }
                    SummaryRow {
                        label: "Total Wallet Debit:"
                        valueName: "withdrawalTotalLine"
                        // Only with the fee of this amount known: never a
                        // total of an earlier or an unreadable fee.
                        value: form.feeKnown ? form.amountLine(form.totalDebitCents)
                               : form.isCalculatingFee ? "Calculating..." : "Unavailable"
                        valueColor: form.feeKnown || form.isCalculatingFee ? AppColor.label : AppColor.dangerText
                        strong: true
                    }
                }
            }

            AppButton {
                objectName: "withdrawalSubmit"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                highlighted: true
                enabled: form.canSubmit
                text: "Submit Request"
                onClicked: form.submit()
            }
        }
    }
}
