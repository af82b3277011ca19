// A removal on the settings page asked for again: the question, "Cancel"
// and a red "Remove". "Remove" runs `submit(requestId)` and waits for the
// controller's answer (`finishedSignal` of `source`, with that request
// id): on success the dialog closes with `successMessage`, else it stays
// open. "Remove" is off while the removal runs. A tap outside closes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    property string message
    property string successMessage
    property QtObject source: null
    property string finishedSignal
    property var submit: null
    property bool busy: false
    readonly property string requestId: "remove-" + Math.random()

    maxWidth: 420
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function finished(id, ok) {
        if (id !== dialog.requestId)
            return
        dialog.busy = false
        if (!ok || !dialog.visible)
            return
        if (dialog.successMessage.length > 0)
            ToastHelper.tell(ToastHelper.Success, "Success", dialog.successMessage, true)
        dialog.close()
    }
    Component.onCompleted: {
        if (source && finishedSignal.length > 0 && source[finishedSignal])
            source[finishedSignal].connect(dialog.finished)
    }
    Component.onDestruction: {
        if (source && finishedSignal.length > 0 && source[finishedSignal])
            source[finishedSignal].disconnect(dialog.finished)
    }

    AppLabel {
        objectName: "confirmMessage"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: dialog.message
        color: AppColor.label
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "confirmCancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "confirmRemove"
            text: "Remove"
            enabled: !dialog.busy
            font.capitalization: Font.MixedCase
            Material.background: AppColor.dangerFill
            Material.foreground: AppColor.onDanger
            onClicked: {
                if (dialog.busy || !dialog.submit)
                    return
                dialog.busy = true
                dialog.submit(dialog.requestId)
            }
        }
    }
}
