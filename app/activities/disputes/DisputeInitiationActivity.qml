// "/dispute-initiation": a customer opens a dispute on a sub-order
// ("sub_order_id"), or a party adds evidence to an open dispute
// ("dispute_id"). Closes with true once the backend accepted the evidence.
import QtQuick
import Vendrova 1.0

DisputeEvidencePage {
    id: page
    objectName: "disputeInitiationActivity"

    controller: Services.put("DisputeInitiationController")
    readonly property bool evidenceMode: controller ? controller.evidenceMode : false

    title: evidenceMode ? "Submit Evidence" : "Open a Dispute"
    infoText: "Submit your evidence and our AI will review both sides and deliver a fair decision within minutes. No fees."
    evidenceHint: "Provide clear reasons, photos, or videos explaining your claim. The other party will see this."
    submitLabel: evidenceMode ? "Submit Evidence" : "Submit Dispute"
}
