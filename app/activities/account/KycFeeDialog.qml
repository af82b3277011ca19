// "Confirm Identity Verification": the verification fee in its currency
// before anything is paid. "Proceed & Pay" answers true to `request`;
// "Cancel", Escape and back close it without an answer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "kycFeeDialog"
    title: "Confirm Identity Verification"
    maxWidth: 440

    property QtObject request: null
    property QtObject controller: null
    property string feeText

    onClosed: if (request) request.dismiss()

    AppGlyph {
        Layout.alignment: Qt.AlignHCenter
        text: "verified_user"
        font.pixelSize: 48
        color: AppColor.primaryInk
    }
    AppLabel {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: "Identity Verification Fee Notice"
        color: AppColor.label
        font.pixelSize: 16
        font.weight: Font.Bold
    }
    AppLabel {
        objectName: "kycFeeText"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Smile ID identity verification costs " + dialog.feeText
              + ". This fee will be deducted directly from your personal wallet balance."
        color: AppColor.sublabel
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "kycFeeCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "kycFeeProceed"
            text: "Proceed & Pay " + dialog.feeText
            Material.background: AppColor.primaryFill
            Material.foreground: AppColor.onPrimary
            onClicked: {
                if (dialog.request)
                    dialog.request.answer(true)
                dialog.close()
            }
        }
    }
}
