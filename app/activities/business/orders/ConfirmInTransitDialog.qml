// "Confirm In-Transit": "Cancel" closes it; "Yes, Mark In-Transit" closes
// it and runs `confirmed` (a function).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "confirmInTransitDialog"
    property var confirmed: null
    title: "Confirm In-Transit"
    maxWidth: 420

    AppLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "Are you sure you want to mark this order as In-Transit?"
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "inTransitCancelButton"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "inTransitConfirmButton"
            highlighted: true
            text: "Yes, Mark In-Transit"
            onClicked: {
                const run = dialog.confirmed
                dialog.close()
                if (typeof run === "function")
                    run()
            }
        }
    }
}
