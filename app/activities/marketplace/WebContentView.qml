// The web content of the embedded pages (QtWebEngine). Every navigation is
// asked of the page's controller; downloads and pop-ups are refused; the
// content gets no script bridge, no clipboard and no external schemes. An
// off-the-record profile keeps nothing of a gateway's session on disk.
import QtQuick
import QtWebEngine

WebEngineView {
    id: view
    objectName: "webContent"
    property var controller

    url: controller ? controller.url : ""

    profile: WebEngineProfile {
        offTheRecord: true
        onDownloadRequested: function(download) {
            download.cancel()
            if (view.controller)
                view.controller.refuseDownload(download.url)
        }
    }
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.javascriptCanPaste: false
    settings.pluginsEnabled: false
    settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes

    onNavigationRequested: function(request) {
        if (view.controller && view.controller.allowNavigation(request.url, request.isMainFrame))
            request.accept()
        else
            request.reject()
    }
    // Not opening the request refuses the pop-up.
    onNewWindowRequested: function(request) {
        if (view.controller)
            view.controller.refusePopup(request.requestedUrl)
    }
    onLoadingChanged: function(info) {
        if (!view.controller)
            return
        switch (info.status) {
        case WebEngineView.LoadStartedStatus:
            view.controller.loadStarted()
            break
        case WebEngineView.LoadFailedStatus:
            view.controller.loadFinished(false)
            break
        default:
            view.controller.loadFinished(true)
        }
    }

    Connections {
        target: view.controller
        function onReloadRequested() { view.reload() }
    }
}
