// Shows a page inside a route's page after the route was built (a home's
// tab). The page's controllers belong to the hosting route and to the
// session the page was built in: they go when the route leaves the stack,
// and when the user or the business changes, when the page is built again
// for the new session. The host sets routeEntryId while it builds and
// calls show() with the page to show ("" for none).
import QtQuick
import Vendrova 1.0

Loader {
    id: loader

    property alias routeEntryId: scope.routeEntryId
    // What show() was last given.
    property url pageUrl: ""
    property var pageProperties: ({})

    function show(url, properties) {
        pageUrl = url
        pageProperties = properties || {}
        build()
    }

    function build() {
        if (String(pageUrl) === "") {
            source = ""
            return
        }
        // A page of a route that has gone is not built.
        if (!scope.begin()) {
            source = ""
            return
        }
        setSource(pageUrl, pageProperties)
        scope.end()
    }

    // A page asked for before the route was known is built once it is.
    onRouteEntryIdChanged: if (String(pageUrl) !== "" && !item) build()

    PageScope {
        id: scope
        onExpired: loader.source = ""
        onRebuild: loader.build()
    }
}
