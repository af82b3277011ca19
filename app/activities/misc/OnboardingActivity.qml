// "/onboarding": four slides that introduce the marketplace, shown once per
// installation. The circular button (or Enter) turns to the next slide and
// ends the onboarding on the last one; "Skip" ends it at once; the arrow
// keys and dragging move between slides.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0
import Vendrova.Components

Rectangle {
    id: page
    objectName: "onboardingActivity"
    readonly property OnboardingController controller: Services.put("OnboardingController") as OnboardingController
    readonly property var slides: controller ? controller.slides : []
    readonly property int current: controller ? controller.currentPage : 0
    readonly property bool last: controller ? controller.isLastPage : false
    readonly property var slide: slides.length > 0 ? slides[Math.min(current, slides.length - 1)] : null
    // The slides are drawn on white in both themes.
    // The page is white in both themes: its teal and grey are the shades
    // that read on white.
    readonly property color titleColor: AppColor.ink(AppColor.primary, "white")
    readonly property color textColor: AppColor.ink("#727986", "white")

    color: "white"
    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onRightPressed: controller.showNextSlide()
    Keys.onLeftPressed: controller.showPreviousSlide()
    Keys.onReturnPressed: controller.nextPage()
    Keys.onEnterPressed: controller.nextPage()

    // The band behind the pictures takes the slide's colour.
    Rectangle {
        id: band
        objectName: "onboardingBand"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: parent.height * 0.65
        color: page.slide ? page.slide.backgroundColor : "white"
        Behavior on color {
            ColorAnimation { duration: 600; easing.type: Easing.InOutCubic }
        }
    }

    // The white panel over the band's lower edge, with a soft shadow above.
    Item {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.40

        RectangularGlow {
            anchors.fill: panelShape
            glowRadius: 18
            spread: 0.1
            cornerRadius: panelShape.radius + glowRadius
            color: Qt.rgba(0, 0, 0, 0.08)
        }
        Rectangle {
            id: panelShape
            anchors.fill: parent
            anchors.bottomMargin: -radius
            radius: 40
            color: "white"
        }
    }

    Item {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        height: parent.height

        ListView {
            id: pager
            objectName: "onboardingPager"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            flickDeceleration: 4000
            clip: true
            model: page.slides
            // The page being turned to, while a turn runs.
            property int target: -1

            // Where page `index` starts. A resize can move the view's
            // origin (originX), so positions are taken from it.
            function pageX(index) {
                return originX + index * width
            }
            function pageAt(x) {
                return width > 0 ? Math.max(0, Math.min(count - 1, Math.round((x - originX) / width))) : 0
            }

            function turnTo(index) {
                turn.stop()
                target = index
                turn.from = contentX
                turn.to = pageX(index)
                turn.start()
            }
            // Shows the current slide whole, after a resize.
            function settle() {
                if (turn.running || moving || width <= 0)
                    return
                forceLayout()
                contentX = pageX(page.current)
            }

            NumberAnimation {
                id: turn
                target: pager
                property: "contentX"
                duration: 500
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
                onFinished: {
                    const index = pager.target
                    pager.target = -1
                    page.controller.onPageChanged(index)
                    pager.settle()
                }
            }

            onMovementEnded: {
                if (width > 0)
                    page.controller.onPageChanged(pageAt(contentX))
            }
            // A resized window keeps the slide shown: at once, and again once
            // the slides have taken the new width.
            onWidthChanged: {
                settle()
                Qt.callLater(settle)
            }

            delegate: Item {
                id: slideItem
                required property var modelData
                required property int index
                objectName: "onboardingSlide" + index
                width: pager.width
                height: pager.height

                // The upper six tenths: the picture, over the band.
                Item {
                    id: picture
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    height: parent.height * 0.6 - 48

                    Image {
                        id: single
                        visible: slideItem.modelData.imageAsset.length > 0
                        anchors.fill: parent
                        anchors.margins: 8
                        fillMode: Image.PreserveAspectFit
                        sourceSize: Qt.size(width * 2, height * 2)
                        asynchronous: true
                        source: visible ? "qrc:/" + slideItem.modelData.imageAsset : ""
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: single.visible && single.status !== Image.Ready
                        source: "../../components/icons/image_outline.svg"
                        size: 96
                        color: "#9BA3AF"
                    }

                    // Three pictures in one scene: two at the bottom, one
                    // above between them.
                    Item {
                        anchors.fill: parent
                        visible: slideItem.modelData.imageAssets.length === 3
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.top: parent.top
                            height: 150
                            width: height * 320 / 260
                            sourceSize: Qt.size(width * 2, height * 2)
                            source: parent.visible ? "qrc:/" + slideItem.modelData.imageAssets[2] : ""
                        }
                        Image {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 20
                            height: 120
                            width: height * 320 / 260
                            sourceSize: Qt.size(width * 2, height * 2)
                            source: parent.visible ? "qrc:/" + slideItem.modelData.imageAssets[0] : ""
                        }
                        Image {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 20
                            height: 120
                            width: height * 320 / 260
                            sourceSize: Qt.size(width * 2, height * 2)
                            source: parent.visible ? "qrc:/" + slideItem.modelData.imageAssets[1] : ""
                        }
                    }
                }

                // The lower four tenths, on the white panel: title and
                // description, clear of the controls below.
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    y: parent.height * 0.6 + 28
                    anchors.leftMargin: 32
                    anchors.rightMargin: 32
                    spacing: 14
                    AppLabel {
                        objectName: "onboardingTitle" + slideItem.index
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: slideItem.modelData.title
                        color: page.titleColor
                        font.pixelSize: 28
                        font.weight: Font.Black
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: slideItem.modelData.description
                        color: page.textColor
                        font.pixelSize: 16
                        lineHeight: 1.5
                    }
                }
            }
        }

        // Skip on the left; the progress ring and the circular button on
        // the right, over the pager's lower edge.
        Item {
            id: controls
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 24
            height: 72

            AppButton {
                id: skip
                objectName: "skipButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "Skip"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                font.weight: Font.DemiBold
                Material.foreground: page.textColor
                focusPolicy: Qt.TabFocus
                opacity: page.last ? 0 : 1
                enabled: !page.last
                Behavior on opacity {
                    NumberAnimation { duration: 300 }
                }
                onClicked: page.controller.startFinish()
                Keys.onReturnPressed: page.controller.startFinish()
                Keys.onEnterPressed: page.controller.startFinish()
            }

            Item {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                height: 72

                Canvas {
                    id: ring
                    objectName: "onboardingRing"
                    anchors.fill: parent
                    // (slide + 1) / slides, moving to each new value in 300 ms.
                    property real value: page.slides.length > 0 ? (page.current + 1) / page.slides.length : 0
                    Behavior on value {
                        NumberAnimation { duration: 300 }
                    }
                    onValueChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const r = width / 2 - 3
                        ctx.lineWidth = 3
                        ctx.strokeStyle = "#E2E6EE"
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI, false)
                        ctx.stroke()
                        ctx.strokeStyle = page.titleColor
                        ctx.lineCap = "round"
                        ctx.beginPath()
                        const start = -Math.PI / 2
                        ctx.arc(width / 2, height / 2, r, start, start + 2 * Math.PI * value, false)
                        ctx.stroke()
                    }
                }

                AbstractButton {
                    id: next
                    objectName: "nextButton"
                    Accessible.name: page.last ? "Finish" : "Next slide"
                    anchors.centerIn: parent
                    width: 56
                    height: 56
                    focusPolicy: Qt.TabFocus
                    onClicked: page.controller.nextPage()
                    Keys.onReturnPressed: page.controller.nextPage()
                    Keys.onEnterPressed: page.controller.nextPage()
                    background: Rectangle {
                        radius: width / 2
                        color: next.down ? Qt.darker(page.titleColor, 1.15) : page.titleColor
                        border.width: next.activeFocus ? 3 : 0
                        border.color: Qt.lighter(page.titleColor, 1.5)
                    }
                    contentItem: Item {
                        Icon {
                            id: nextIcon
                            objectName: "nextIcon"
                            anchors.centerIn: parent
                            size: 26
                            color: "white"
                            // "check" on the last slide, else "arrow".
                            readonly property string kind: page.last ? "check" : "arrow"
                            source: kind === "check" ? "../../components/icons/check.svg"
                                                     : "../../components/icons/arrow_forward.svg"
                            onKindChanged: swap.restart()
                            NumberAnimation on scale {
                                id: swap
                                running: false
                                from: 0
                                to: 1
                                duration: 300
                                easing.type: Easing.OutBack
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: page.controller
        function onPageRequested(index) { pager.turnTo(index) }
    }
}
