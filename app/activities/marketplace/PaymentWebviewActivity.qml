// The payment page: opens the gateway at `paymentLink` and closes itself
// with the transaction id once the gateway reaches `callbackUrl`; every
// other way of leaving gives back nothing. Pushed as a page: see
// web_pages.h (C++ and the QML singleton WebPages).
import QtQuick
import Vendrova 1.0

WebPageScaffold {
    id: page
    objectName: "paymentWebviewActivity"
    property string paymentLink
    property string callbackUrl
    // This page's place on the stack, to close exactly it at the callback.
    readonly property int entryId: Navigator.currentEntryId()

    controller: Services.put("PaymentWebviewController")
    elevated: true
    iconColor: AppColor.primaryInk
    Component.onCompleted: {
        controller.setCallbackUrl(callbackUrl)
        controller.load(paymentLink)
    }

    Connections {
        target: page.controller
        function onCallbackReached(result) { Navigator.closeEntry(page.entryId, result) }
    }
}
