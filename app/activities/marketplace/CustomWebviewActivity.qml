// The web page: shows `url` under `title` (terms of service, privacy
// policy) and gives back nothing. Pushed as a page with {url, title}: see
// web_pages.h (C++ and the QML singleton WebPages).
import QtQuick
import Vendrova 1.0

WebPageScaffold {
    id: page
    objectName: "customWebviewActivity"
    property string url

    controller: Services.put("CustomWebviewController")
    Component.onCompleted: controller.load(url)
}
