// "/business-dispute-response": a business answers an open dispute
// ("dispute_id") with its own evidence. Closes with true once the backend
// accepted it.
import QtQuick
import Vendrova 1.0

DisputeEvidencePage {
    id: page
    objectName: "businessDisputeResponseActivity"

    controller: Services.put("BusinessDisputeResponseController")

    title: "Respond to Dispute"
    infoText: "Submit your response and our AI will review all evidence from both sides for a fair decision."
    evidenceHint: "Provide clear reasons, photos, or videos explaining your claim. The customer will see this."
    submitLabel: "Submit Response"
}
