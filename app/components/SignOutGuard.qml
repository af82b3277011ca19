// The one way a page or menu signs out: while changes of the session signed
// in still wait in the sync queue, it asks first (SignOutDialog); otherwise
// it signs out at once.
//
//   SignOutGuard { id: signOut }
//   ... onClicked: signOut.ask(() => controller.startLogout())
import QtQuick
import Vendrova 1.0

QtObject {
    // The push engine (anything with waitingQueueRows); the registered one
    // when not set.
    property QtObject engine: null

    function ask(signOutNow) {
        const source = engine ? engine : Services.find("PowerSyncService")
        const waiting = source ? (source.waitingQueueRows || 0) : 0
        if (waiting <= 0) {
            signOutNow()
            return
        }
        Dialogs.open(Qt.resolvedUrl("SignOutDialog.qml"),
                     { objectName: "signOutDialog", waitingCount: waiting, confirmAction: signOutNow })
    }
}
