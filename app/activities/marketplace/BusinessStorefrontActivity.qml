// "/business-storefront": a business's public page: banner, logo, name,
// description, rating and contact block, social links (opened only when
// http or https), category and subcategory chips, and its listings, paged
// as the page scrolls. Absent figures (rating, reviews, verification) show
// nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

Item {
    id: page
    objectName: "storefrontActivity"

    readonly property string key: MarketplaceShell.storefrontKey(Navigator.currentArguments())
    readonly property BusinessStorefrontController controller: Services.put("BusinessStorefrontController", key) as BusinessStorefrontController
    readonly property var header: controller ? controller.header : ({})
    readonly property int count: controller ? controller.listingsModel.count : 0
    readonly property bool hasBusiness: controller ? controller.hasBusiness : false
    readonly property bool loading: controller ? controller.isLoading : false
    readonly property color accent: AppColor.primaryInk

    Rectangle { anchors.fill: parent; color: AppColor.background }

    component Chip: AbstractButton {
        id: chip
        Accessible.name: text
        property bool selected: false
        implicitHeight: 32
        implicitWidth: chipText.implicitWidth + 26
        background: Rectangle {
            radius: 16
            color: chip.selected ? page.accent : AppColor.surface
            border.color: chip.selected ? page.accent : Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
        contentItem: AppLabel {
            id: chipText
            text: chip.text
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            color: chip.selected ? AppColor.onPrimary : AppColor.label
            font.pixelSize: 13
        }
    }
    component InfoLine: RowLayout {
        property string glyph
        property string value
        visible: value.length > 0
        spacing: 8
        AppGlyph { text: parent.glyph; font.pixelSize: 18; color: AppColor.sublabel }
        AppLabel { Layout.fillWidth: true; text: parent.value; wrapMode: Text.Wrap }
    }

    BusyIndicator {
        objectName: "storefrontLoading"
        anchors.centerIn: parent
        visible: page.loading && !page.hasBusiness
        running: visible
    }
    // A storefront that could not load: the way back and another try.
    AppIconButton {
        objectName: "storefrontFailedBack"
        visible: !page.hasBusiness
        x: 4; y: 8
        glyph: "arrow_back"
        label: "Back"
        glyphColor: AppColor.label
        onClicked: Navigator.back()
    }
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: !page.loading && !page.hasBusiness
        spacing: 12
        AppLabel {
            objectName: "storefrontFailed"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Failed to load storefront."
            color: AppColor.sublabel
        }
        AppButton {
            objectName: "storefrontRetryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            highlighted: true
            onClicked: if (page.controller) page.controller.retry()
        }
    }

    // The app bar, always at the top: back and cart over the banner, in the
    // brand's colour once the banner has scrolled up under it.
    Rectangle {
        id: appBar
        objectName: "storefrontAppBar"
        visible: page.hasBusiness
        z: 3
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        height: 56
        readonly property real collapse: Math.max(0, Math.min(1, (flick.contentY - (bannerBox.height - height - 24)) / 24))
        color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, collapse)
        // Collapsed, it takes the clicks on its own place.
        MouseArea { anchors.fill: parent; enabled: appBar.collapse > 0 }
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            anchors.left: parent.left; anchors.leftMargin: 4; anchors.verticalCenter: parent.verticalCenter
            contentItem: AppGlyph { text: "arrow_back"; font.pixelSize: 24; color: "white"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: Navigator.back()
        }
        CartButton { iconColor: "white"; anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter }
    }

    Flickable {
        id: flick
        objectName: "storefrontScroll"
        visible: page.hasBusiness
        anchors.fill: parent
        contentHeight: body.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        function check() { if (page.controller) page.controller.onScroll(contentY, Math.max(0, contentHeight - height)) }
        onContentYChanged: check()
        onContentHeightChanged: check()

        Column {
            id: body
            width: flick.width

            // The banner, under the app bar while it shows.
            Rectangle {
                id: bannerBox
                objectName: "storefrontBanner"
                width: parent.width
                height: 220
                color: banner.status === Image.Loading ? "#E0E0E0" : page.accent
                clip: true
                Image {
                    id: banner
                    anchors.fill: parent
                    source: page.header.banner_url || ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: "#66000000" }
                    }
                }
            }

            ColumnLayout {
                id: details
                x: 16
                width: parent.width - 32
                spacing: 12

                Item { height: 4; width: 1 }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        width: 70; height: 70; radius: 35
                        color: AppColor.surface
                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                        clip: true
                        Image {
                            id: logo
                            // Inside the circle (no rounded mask in this Qt).
                            anchors.fill: parent; anchors.margins: 11
                            source: page.header.logo_url || ""
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        AppGlyph {
                            anchors.centerIn: parent
                            visible: logo.status !== Image.Ready
                            text: "storefront"; font.pixelSize: 32
                            color: page.accent
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            AppLabel { objectName: "businessName"; Layout.fillWidth: true; text: page.header.name || ""; font.pixelSize: 20; font.bold: true; elide: Text.ElideRight }
                            AppGlyph { objectName: "verifiedMark"; visible: page.header.verified === true; text: "verified"; font.pixelSize: 20; color: "#2F65F6" }
                            Rectangle {
                                visible: (page.header.business_code || "").length > 0
                                radius: 6; color: "#1F35A79C"
                                implicitWidth: codeText.implicitWidth + 12; implicitHeight: 22
                                AppLabel { id: codeText; objectName: "businessCode"; anchors.centerIn: parent; text: page.header.business_code || ""; font.pixelSize: 11; color: AppColor.primaryInk }
                            }
                        }
                        AppLabel { objectName: "subdomainText"; text: "Subdomain: " + (page.header.subdomain || ""); font.pixelSize: 12; color: AppColor.sublabel }
                    }
                }
                AppLabel {
                    objectName: "businessDescription"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: page.header.description || ""
                }

                Rectangle {
                    objectName: "infoCard"
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + 24
                    radius: 12
                    color: AppColor.surface
                    ColumnLayout {
                        id: info
                        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 12
                        spacing: 8
                        RowLayout {
                            visible: (page.header.rating || "").length > 0 || (page.header.reviews || "").length > 0 || (page.header.hours || "").length > 0
                            AppGlyph { visible: ratingValue.visible; text: "star"; font.pixelSize: 18; color: "#FFB300" }
                            AppLabel { id: ratingValue; objectName: "ratingValue"; visible: text.length > 0; text: page.header.rating || ""; font.bold: true }
                            AppLabel { objectName: "reviewsValue"; visible: (page.header.reviews || "").length > 0; text: " (" + (page.header.reviews || "") + " reviews)"; color: AppColor.sublabel }
                            Item { Layout.fillWidth: true }
                            AppGlyph { visible: hoursValue.visible; text: "schedule"; font.pixelSize: 18; color: AppColor.sublabel }
                            AppLabel { id: hoursValue; objectName: "hoursValue"; visible: text.length > 0; text: page.header.hours || "" }
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
                        InfoLine { objectName: "addressLine"; Layout.fillWidth: true; glyph: "location_on"; value: page.header.address || "" }
                        InfoLine { objectName: "phoneLine"; Layout.fillWidth: true; glyph: "phone"; value: page.header.phone || "" }
                        InfoLine { objectName: "emailLine"; Layout.fillWidth: true; glyph: "email"; value: page.header.email || "" }
                        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
                        Row {
                            objectName: "socialRow"
                            spacing: 10
                            readonly property var links: page.header.socials || []
                            AppLabel {
                                objectName: "noSocialLinks"
                                visible: parent.links.length === 0
                                text: "No social links added yet."
                                font.italic: true; font.pixelSize: 12
                                color: AppColor.sublabel
                            }
                            Repeater {
                                model: parent.links
                                delegate: RoundButton {
                                    required property var modelData
                                    readonly property var look: ({
                                        facebook: { glyph: "facebook", color: "#1877F2" },
                                        instagram: { glyph: "photo_camera", color: "#E1306C" },
                                        twitter: { glyph: "alternate_email", color: "#1DA1F2" },
                                        linkedin: { glyph: "business", color: "#0A66C2" }
                                    })[modelData.kind]
                                    objectName: "social_" + modelData.kind
                                    Accessible.name: modelData.kind.charAt(0).toUpperCase() + modelData.kind.slice(1)
                                    width: 40; height: 40
                                    background: Rectangle { radius: 20; color: Qt.rgba(0.5, 0.5, 0.5, 0.12) }
                                    contentItem: AppGlyph { text: parent.look.glyph; font.pixelSize: 20; color: parent.look.color; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                                    onClicked: page.controller.startOpenSocialLink(modelData.link)
                                }
                            }
                        }
                    }
                }

                // The category bar's place in the page; the bar itself stays
                // below the app bar once it reaches it.
                Item {
                    id: categorySlot
                    Layout.fillWidth: true
                    Layout.preferredHeight: categoryBar.height
                    // Above the listings it passes over.
                    z: 2
                    Rectangle {
                        id: categoryBar
                        objectName: "storefrontCategoryBar"
                        // Below the app bar once the page has scrolled it there.
                        readonly property real held: Math.max(0, flick.contentY + appBar.height - details.y - categorySlot.y)
                        readonly property bool stuck: held > 0
                        y: held
                        x: -details.x
                        width: flick.width
                        height: chipColumn.implicitHeight + 8
                        color: stuck ? AppColor.background : "transparent"
                        // Held, it takes the clicks beside its chips.
                        MouseArea { anchors.fill: parent; enabled: categoryBar.stuck }
                        ColumnLayout {
                            id: chipColumn
                            anchors.left: parent.left; anchors.right: parent.right
                            anchors.leftMargin: details.x; anchors.rightMargin: details.x
                            y: 4
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                Flickable {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 36
                                    contentWidth: catRow.implicitWidth
                                    clip: true
                                    boundsBehavior: Flickable.StopAtBounds
                                    Row {
                                        id: catRow
                                        spacing: 8
                                        Chip {
                                            objectName: "categoryChip_all"
                                            text: "All Items"
                                            selected: page.controller && page.controller.selectedCategoryId === ""
                                            onClicked: page.controller.selectCategory("")
                                        }
                                        Repeater {
                                            model: page.controller ? page.controller.categories : []
                                            delegate: Chip {
                                                required property var modelData
                                                required property int index
                                                readonly property string catId: modelData.id !== undefined && modelData.id !== null ? String(modelData.id) : ""
                                                objectName: "categoryChip_" + index
                                                text: typeof modelData.name === "string" ? modelData.name : ""
                                                selected: page.controller && catId.length > 0 && page.controller.selectedCategoryId === catId
                                                onClicked: page.controller.selectCategory(catId)
                                            }
                                        }
                                    }
                                }
                                ViewModeToggleWidget {
                                    objectName: "viewModeToggle"
                                    currentMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                                    onModeChanged: mode => page.controller.setViewMode(mode)
                                }
                            }
                            Flickable {
                                objectName: "subcategoryRow"
                                visible: page.controller && page.controller.selectedCategoryId !== "" && page.controller.subcategories.length > 0
                                Layout.fillWidth: true
                                Layout.preferredHeight: visible ? 36 : 0
                                contentWidth: subRow.implicitWidth
                                clip: true
                                Row {
                                    id: subRow
                                    spacing: 8
                                    Chip {
                                        objectName: "subcategoryChip_all"
                                        text: "All"
                                        selected: page.controller && page.controller.selectedSubcategoryId === ""
                                        onClicked: page.controller.selectSubcategory("")
                                    }
                                    Repeater {
                                        model: page.controller ? page.controller.subcategories : []
                                        delegate: Chip {
                                            required property var modelData
                                            required property int index
                                            readonly property string subId: modelData.id !== undefined && modelData.id !== null ? String(modelData.id) : ""
                                            objectName: "subcategoryChip_" + index
                                            text: typeof modelData.name === "string" ? modelData.name : ""
                                            selected: page.controller && subId.length > 0 && page.controller.selectedSubcategoryId === subId
                                            onClicked: page.controller.selectSubcategory(subId)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                AppLabel {
                    objectName: "storefrontEmpty"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    visible: page.count === 0 && !page.loading
                    text: "No listings found in this storefront."
                    color: AppColor.sublabel
                }
                Item { visible: page.count === 0 && page.loading; Layout.preferredHeight: 80; Layout.fillWidth: true }

                ListingMasonryGrid {
                    id: grid
                    objectName: "storefrontGrid"
                    Layout.fillWidth: true
                    visible: page.count > 0
                    model: page.controller ? page.controller.listingsModel : null
                    viewMode: page.controller ? page.controller.viewMode : ListingViewMode.Grid
                    columns: page.width < 600 ? 2 : 4
                    // Followed as the page above the grid changes height (a
                    // banner, the subcategory row): a card on screen is drawn.
                    viewportTop: flick.contentY - details.y - grid.y
                    viewportHeight: flick.height
                    onFavoriteToggle: id => page.controller.startToggleFavorite(id)
                    onAddToCart: record => Services.put("CartService").addToCart(record)
                }
                BusyIndicator {
                    objectName: "storefrontLoadingMore"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.controller && page.controller.isLoadingMore
                    running: visible
                }
                Item { Layout.preferredHeight: 40; Layout.fillWidth: true }
            }
        }
    }
}
