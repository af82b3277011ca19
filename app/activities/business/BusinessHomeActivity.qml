// "/business-home": the business workspace. Shows the page of the selected
// tab (clamped to the role's tabs) inside the business scaffold.
import QtQuick
import Vendrova 1.0

Item {
    id: page
    objectName: "businessHomeActivity"

    readonly property var controller: Services.put("BusinessHomeController")
    // The route's entry: a tab page built later still registers its
    // controllers with this route, so they go when the route goes.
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

        // Only the selected tab's page exists.
        Loader {
            id: body
            objectName: "tabBody"
            anchors.fill: parent
            property string tabKey: ""
        }
    }

    function showTab() {
        const key = page.tab.key
        const source = String(page.tab.page)
        if (body.tabKey === key && String(body.source) === source)
            return
        body.tabKey = key
        Services.openScope(page.routeEntryId)
        if (source === "")
            body.source = ""
        else if (key === "dashboard")
            body.setSource(source, { controller: page.controller })
        else
            body.setSource(source, {})
        Services.closeScope()
    }
    onTabChanged: showTab()
    Component.onCompleted: showTab()
}
