// The POS tab: the counter sale. Above 900 pixels two columns (catalogue
// search, price card and cart on the left; checkout and settings on the
// right), otherwise one column that starts with the settings. Everything
// lives in PosScannerController, which outlives the page.
//
// The page is wrapped in the keyboard-wedge scanner's listener: a scanned
// code goes to the controller's barcode lookup, and its characters never
// reach the focused field.
//
// Keyboard: the catalogue search has the focus when the page opens; Down
// and Up walk its results, Enter adds the highlighted one, Escape clears
// it; Tab walks the cart, the customer, affiliate and voucher fields and
// "Submit Checkout"; Ctrl+Enter submits from anywhere on the page. When a
// dialog or sheet over the page closes, the search has the focus again.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

DesktopScannerListener {
    id: listener
    objectName: "posScannerView"
    readonly property PosScannerController controller: Services.put("PosScannerController") as PosScannerController
    onScan: (code) => listener.controller.startScan(code)
    // After any dialog or sheet of the page closes, the catalogue search has
    // the focus again, so the next burst is read.
    returnFocusTo: leftPane.searchField

FocusScope {
    id: page
    anchors.fill: parent
    focus: true

    readonly property var controller: listener.controller
    readonly property bool wide: width > 900
    // The camera scanner is offered on mobile platforms only.
    readonly property bool cameraScannerAvailable: false

    function openEditPrice(line) {
        Dialogs.open(Qt.resolvedUrl("PosEditPriceDialog.qml"), { controller: page.controller, line: line })
    }
    function openAddCustomer() {
        page.controller.clearUserResults()
        Dialogs.open(Qt.resolvedUrl("PosAddCustomerDialog.qml"), { controller: page.controller })
    }
    function openListing(listingId) {
        page.controller.openListingDetail(listingId)
    }
    function focusSearch() { leftPane.focusSearch() }

    // A barcode that several listings share: the cashier picks one.
    Connections {
        target: page.controller
        function onScanChoicesChanged() {
            if (page.controller.scanChoices.count > 0)
                Dialogs.open(Qt.resolvedUrl("PosBarcodeChoiceDialog.qml"), { controller: page.controller })
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: page.visible && page.controller && page.controller.cartCount > 0 && !page.controller.isCheckingOut
        onActivated: page.controller.submitCheckout()
    }

    Component {
        id: settingsCard
        PosSettingsCard { controller: page.controller; cameraScannerAvailable: page.cameraScannerAvailable }
    }

    // Wide: two columns, each scrolling on its own.
    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: page.wide

        Flickable {
            id: leftScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 3
            contentWidth: width
            contentHeight: leftHolder.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            Item {
                id: leftHolder
                x: 16
                y: 16
                width: leftScroll.width - 24
                implicitHeight: page.wide ? leftPane.implicitHeight : 0
            }
        }
        Flickable {
            id: rightScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 2
            contentWidth: width
            contentHeight: rightColumn.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: rightColumn
                x: 8
                y: 16
                width: rightScroll.width - 24
                spacing: 16
                Item {
                    id: wideCheckoutHolder
                    Layout.fillWidth: true
                    implicitHeight: page.wide ? checkoutCard.implicitHeight : 0
                }
                Loader {
                    Layout.fillWidth: true
                    active: page.wide
                    sourceComponent: settingsCard
                }
            }
        }
    }

    // Narrow: one column, the settings first.
    Flickable {
        id: narrowScroll
        anchors.fill: parent
        visible: !page.wide
        contentWidth: width
        contentHeight: narrowColumn.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: narrowColumn
            x: 12
            y: 12
            width: narrowScroll.width - 24
            spacing: 16
            Loader {
                Layout.fillWidth: true
                active: !page.wide
                sourceComponent: settingsCard
            }
            Item {
                id: narrowLeftHolder
                Layout.fillWidth: true
                implicitHeight: page.wide ? 0 : leftPane.implicitHeight
            }
            Item {
                id: narrowCheckoutHolder
                Layout.fillWidth: true
                implicitHeight: page.wide ? 0 : checkoutCard.implicitHeight
            }
        }
    }

    // The two parts move between the layouts, keeping their state.
    PosLeftPane {
        id: leftPane
        parent: page.wide ? leftHolder : narrowLeftHolder
        width: parent ? parent.width : 0
        focus: true
        controller: page.controller
        onEditPrice: (line) => page.openEditPrice(line)
        onOpenListing: (listingId) => page.openListing(listingId)
    }
    PosCheckoutCard {
        id: checkoutCard
        parent: page.wide ? wideCheckoutHolder : narrowCheckoutHolder
        width: parent ? parent.width : 0
        controller: page.controller
        onAddCustomer: page.openAddCustomer()
    }

    Component.onCompleted: leftPane.focusSearch()
}
}
