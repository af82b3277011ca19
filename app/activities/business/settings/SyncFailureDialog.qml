// The list of queued changes that "Sync Now" could not push: each one's
// title and the server's reason, with "Discard" (asked again, naming the
// change), which removes it from the queue for good. A sale offers no
// Discard (it was made at the counter and has no server version to take
// its place): it says that it stays in the sales history and is sent again
// at every sync (SyncFailureItem::discardable). Changes of another account
// or business are not failures: they are counted as waiting.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AppDialog {
    id: dialog
    objectName: "syncFailureDialog"
    // The business settings controller (syncFailures, heldSyncRows,
    // pullError, discardingQueueId, startDiscard).
    property var controller: null
    readonly property var failures: controller ? controller.syncFailures : []
    maxWidth: 520

    function confirmDiscard(failure) {
        Dialogs.open("qrc:/activities/business/settings/DiscardChangeDialog.qml", {
            objectName: "discardChangeDialog",
            recordTitle: failure.title,
            confirmAction: function() { if (dialog.controller) dialog.controller.startDiscard(failure.queueId) }
        })
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Icon {
            source: "qrc:/activities/business/icons/warning.svg"
            color: "#FF9800"
            size: 26
        }
        AppLabel {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: "Sync Incomplete"
            color: AppColor.label
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
    AppLabel {
        Layout.fillWidth: true
        visible: dialog.failures.length > 0
        text: "The following item(s) could not be pushed to the server and will remain queued for retry:"
        color: AppColor.label
        wrapMode: Text.Wrap
    }
    AppLabel {
        objectName: "noFailuresLeft"
        Layout.fillWidth: true
        visible: dialog.failures.length === 0
        text: "No failed changes are left in the queue."
        color: AppColor.sublabel
        wrapMode: Text.Wrap
    }
    ListView {
        id: list
        objectName: "syncFailureList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 320)
        clip: true
        model: dialog.failures
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ColumnLayout {
            id: entry
            required property var modelData
            required property int index
            // The one kind of change that is never discarded.
            readonly property bool isSale: modelData.targetTable === "marketplace_checkout"
            width: ListView.view.width
            spacing: 4
            Rectangle {
                Layout.fillWidth: true
                visible: entry.index > 0
                height: 1
                color: Qt.rgba(AppColor.sublabel.r, AppColor.sublabel.g, AppColor.sublabel.b, 0.25)
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppLabel {
                        objectName: "failureTitle" + entry.index
                        Layout.fillWidth: true
                        text: entry.modelData.title
                        color: AppColor.label
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    AppLabel {
                        objectName: "failureReason" + entry.index
                        Layout.fillWidth: true
                        text: "Reason: " + entry.modelData.error
                        color: AppColor.dangerText
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    AppLabel {
                        objectName: "saleKept" + entry.index
                        Layout.fillWidth: true
                        visible: entry.isSale
                        text: "Sales are never discarded: this sale stays in your sales history"
                              + " and is sent again at every sync."
                        color: AppColor.sublabel
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
                AppButton {
                    objectName: "discardFailure" + entry.index
                    visible: !entry.isSale
                    flat: true
                    text: "Discard"
                    enabled: !!dialog.controller && dialog.controller.discardingQueueId === 0
                    Material.foreground: AppColor.dangerText
                    onClicked: dialog.confirmDiscard(entry.modelData)
                }
            }
        }
    }
    AppLabel {
        objectName: "heldChangesText"
        Layout.fillWidth: true
        visible: !!dialog.controller && dialog.controller.heldSyncRows > 0
        text: dialog.controller ? dialog.controller.heldSyncRows
                                  + " change(s) made under another account or business are waiting for it to sign in again."
                                : ""
        color: AppColor.sublabel
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    AppLabel {
        objectName: "pullErrorText"
        Layout.fillWidth: true
        visible: !!dialog.controller && dialog.controller.pullError.length > 0
        text: "The latest data could not be fetched from the server either."
        color: AppColor.sublabel
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "syncFailureOk"
            flat: true
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
