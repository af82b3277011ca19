// Asks before a sign-out while changes of the session are still queued:
// says how many, and that they go at the owner's next sign-in; "Cancel"
// keeps the session, a red "Sign Out" signs out.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0

AppDialog {
    id: dialog
    property int waitingCount: 0
    property var confirmAction: null
    title: "Sign Out?"
    maxWidth: 420

    AppLabel {
        objectName: "signOutMessage"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: dialog.waitingCount === 1
              ? "1 change is not sent yet. It will be sent the next time you sign in."
              : dialog.waitingCount + " changes are not sent yet. They will be sent the next time you sign in."
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "signOutCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "signOutConfirm"
            text: "Sign Out"
            font.capitalization: Font.MixedCase
            Material.background: AppColor.dangerFill
            Material.foreground: AppColor.onDanger
            onClicked: {
                const confirmed = dialog.confirmAction
                dialog.close()
                if (confirmed)
                    confirmed()
            }
        }
    }
}
