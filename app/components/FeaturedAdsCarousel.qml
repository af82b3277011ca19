// The band of featured ads at the top of the marketplace home: one slide
// per featured ad ("Shop Now" counts the campaign's click and opens the
// listing), or the seller slide when there is none, and always the
// knowledge slide last. Turns every 4 s.
//   FeaturedAdsCarousel { ads: controller.featuredAds; loading: controller.isLoadingFeaturedAds
//                         hasMembership: <the user belongs to a business> }
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0

Item {
    id: band
    objectName: "featuredAdsCarousel"
    property var ads: []
    property bool loading: false
    property bool hasMembership: false
    property alias running: carousel.running
    property alias currentIndex: carousel.currentIndex
    readonly property alias carousel: carousel
    readonly property int slideCount: carousel.count

    implicitHeight: 180 + 16
    // The slides' fill: the brand teal a shade darker, under white text.
    readonly property color accent: AppColor.appBarBackground

    Rectangle {
        objectName: "featuredAdsLoading"
        visible: band.loading
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.rightMargin: 16; anchors.topMargin: 8; anchors.bottomMargin: 8
        radius: 16
        color: AppColor.inputBackground
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }

    AutoSlidingCarousel {
        id: carousel
        visible: !band.loading
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.rightMargin: 16; anchors.topMargin: 8; anchors.bottomMargin: 8
        slides: {
            const list = []
            const ads = band.ads || []
            for (let i = 0; i < ads.length; ++i)
                list.push({ kind: "ad", ad: ads[i] })
            if (ads.length === 0)
                list.push({ kind: "seller" })
            list.push({ kind: "knowledge" })
            return list
        }
        slideDelegate: Component {
            Loader {
                property var slideData: ({})
                sourceComponent: slideData.kind === "ad" ? adSlide : slideData.kind === "seller" ? sellerSlide : knowledgeSlide
                onLoaded: if (slideData.kind === "ad") item.ad = Qt.binding(() => slideData.ad)
            }
        }
    }

    // A featured-ad slide; made per ad by binding `ad`.
    component AdSlide: Rectangle {
        id: slide
        property var ad: ({})
        readonly property string picture: ListingRecord.adPictureUrl(ad)
        radius: 16
        color: band.accent
        clip: true
        Image {
            id: adImage
            anchors.fill: parent
            source: slide.picture
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
            // Cut to the card's rounded corners.
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: adImage.width; height: adImage.height; radius: 16 }
            }
        }
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.5); visible: adImage.visible; radius: 16 }
        ColumnLayout {
            anchors.left: parent.left; anchors.leftMargin: 20
            anchors.right: parent.right; anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                color: Qt.rgba(0, 0, 0, 0.45); radius: 4
                implicitWidth: tag.implicitWidth + 12; implicitHeight: tag.implicitHeight + 4
                AppLabel { id: tag; anchors.centerIn: parent; text: "FEATURED AD"; color: "white"; font.pixelSize: 10; font.bold: true }
            }
            AppLabel { Layout.fillWidth: true; text: ListingRecord.adName(slide.ad); color: "white"; font.pixelSize: 18; font.bold: true; elide: Text.ElideRight; maximumLineCount: 1 }
            AppLabel { Layout.fillWidth: true; text: ListingRecord.adSubtitle(slide.ad); color: "white"; font.pixelSize: 12; elide: Text.ElideRight; maximumLineCount: 1 }
            SlideButton { objectName: "shopNowButton"; text: "Shop Now"; labelColor: band.accent; onClicked: ListingActions.openFeaturedAd(slide.ad) }
        }
    }
    Component { id: adSlide; AdSlide {} }

    component SlideButton: AbstractButton {
        id: b
        Accessible.name: text
        property color labelColor
        implicitWidth: Math.max(100, label.implicitWidth + 28)
        implicitHeight: 32
        background: Rectangle { radius: 8; color: AppColor.pageBackground; opacity: b.pressed ? 0.85 : 1 }
        contentItem: AppLabel { id: label; text: b.text; color: AppColor.ink(b.labelColor, AppColor.pageBackground); font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    component StaticSlide: Rectangle {
        id: s
        property string eyebrow
        property string title
        property string body
        property string buttonLabel
        property string buttonName
        property string iconName
        signal action()
        radius: 16
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20; anchors.rightMargin: 20
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 4
                AppLabel { Layout.fillWidth: true; text: s.eyebrow; color: "white"; font.pixelSize: 12; font.bold: true; elide: Text.ElideRight; maximumLineCount: 1 }
                AppLabel { Layout.fillWidth: true; text: s.title; color: "white"; font.pixelSize: 18; font.bold: true; wrapMode: Text.Wrap; elide: Text.ElideRight; maximumLineCount: 2 }
                AppLabel { Layout.fillWidth: true; text: s.body; color: "white"; font.pixelSize: 12; wrapMode: Text.Wrap; elide: Text.ElideRight; maximumLineCount: 2 }
                SlideButton { objectName: s.buttonName; Layout.topMargin: 6; text: s.buttonLabel; labelColor: s.color; onClicked: s.action() }
            }
            IconImage { source: "qrc:/components/icons/" + s.iconName + ".svg"; color: Qt.rgba(1, 1, 1, 0.8); Layout.preferredWidth: 80; Layout.preferredHeight: 80 }
        }
    }

    Component {
        id: sellerSlide
        StaticSlide {
            color: band.accent
            eyebrow: "GROW YOUR BUSINESS"
            title: "Place Your Advert Here"
            body: "Reach thousands of customers on Vendrova."
            buttonLabel: band.hasMembership ? "Create Ad" : "Start Selling"
            buttonName: "sellerSlideButton"
            iconName: "campaign"
            onAction: ListingActions.openSellerSlide(band.hasMembership)
        }
    }
    Component {
        id: knowledgeSlide
        StaticSlide {
            color: AppColor.fillUnderWhite("#E67E22")
            eyebrow: "KNOWLEDGE BASE"
            title: "Turn Inventory to Cash"
            body: "Learn how to buy and sell safely on Vendrova."
            buttonLabel: "Learn More"
            buttonName: "knowledgeSlideButton"
            iconName: "school"
            onAction: ListingActions.openKnowledgeBase()
        }
    }
}
