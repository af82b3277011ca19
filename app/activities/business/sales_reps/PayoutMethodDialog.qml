// "Payout Method": from the business wallet or in cash. Each button closes
// the dialog first; closing it any other way ends the payout.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "payoutMethodDialog"
    property var controller: null
    property bool chosen: false
    title: "Payout Method"
    maxWidth: 440

    // The flow ended without this dialog (the page's controller closed,
    // the session changed): nothing is left to answer.
    Connections {
        target: dialog.controller
        function onPayoutChanged() {
            if (!dialog.controller.isPayoutRunning)
                dialog.close()
        }
    }

    onClosed: {
        if (!dialog.chosen && dialog.controller)
            dialog.controller.cancelPayout()
    }

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "How would you like to pay this sales rep?"
        color: AppColor.label
        font.pixelSize: 15
    }
    AppButton {
        objectName: "payViaWalletButton"
        Layout.fillWidth: true
        highlighted: true
        text: "Pay via Business Wallet"
        onClicked: {
            const c = dialog.controller
            dialog.chosen = true
            dialog.close()
            if (c)
                c.chooseWallet()
        }
    }
    AppButton {
        objectName: "payManuallyButton"
        Layout.fillWidth: true
        text: "Pay Manually (Cash)"
        onClicked: {
            const c = dialog.controller
            dialog.chosen = true
            dialog.close()
            if (c)
                c.chooseManual()
        }
    }
}
