// "/business-home": the business workspace. Shows the page of the selected
// tab (clamped to the role's tabs) inside the business scaffold.
import QtQuick
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "businessHomeActivity"

    readonly property BusinessHomeController controller: Services.put("BusinessHomeController") as BusinessHomeController
    // The route's entry: a tab page built later still registers its
    // controllers with this route, so they go when the route goes (and when
    // the session it was built in ends).
    readonly property int routeEntryId: Navigator.currentEntryId()
    readonly property var tabs: controller ? controller.visibleTabs : []
    readonly property int index: tabs.length === 0 ? 0
                                 : Math.max(0, Math.min(controller.selectedTabIndex, tabs.length - 1))
    // The selected tab: {key, label, icon, page}.
    readonly property var tab: tabs.length === 0 ? ({ key: "dashboard", page: "" }) : tabs[index]

    BusinessScaffold {
        id: scaffold
        anchors.fill: parent
        controller: page.controller
        selectedIndex: page.index
        onTabTapped: (index) => { if (page.controller) page.controller.onTabTapped(index) }

        // Only the selected tab's page exists. Its controllers belong to
        // this route and to the session it was built in.
        ScopedPageLoader {
            id: body
            objectName: "tabBody"
            anchors.fill: parent
            routeEntryId: page.routeEntryId
            property string tabKey: ""
        }
    }

    function showTab() {
        const key = page.tab.key
        const source = String(page.tab.page)
        if (body.tabKey === key && String(body.pageUrl) === source)
            return
        body.tabKey = key
        if (key === "dashboard" && source !== "")
            body.show(source, { controller: page.controller })
        else
            body.show(source, {})
    }
    onTabChanged: showTab()
    Component.onCompleted: showTab()
}
