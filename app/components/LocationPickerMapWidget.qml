// A small map with one pin that gives a store location its coordinates.
// The user sets the pin by clicking the map, dragging the pin, or with
// "Center on My Location"; each completed gesture reports the position
// through locationPicked. The embedding form owns the coordinates and may
// move the pin by setting latitude and longitude (absent: undefined/null).
//
// Tiles: OpenStreetMap's standard tile service (MapViewport), 256 px, Web
// Mercator; levels 0 to 19 are drawn, the grey background elsewhere.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Vendrova 1.0

Item {
    id: root
    objectName: "locationPickerMap"

    property var latitude
    property var longitude
    signal locationPicked(real latitude, real longitude)

    implicitHeight: 200

    // From the keyboard: Tab stops on the map and the arrow keys move the
    // pin (with Shift, further), each press a completed gesture; the map
    // follows a pin that leaves it. Zoom and "Center on My Location" are
    // the buttons beside it.
    activeFocusOnTab: true
    readonly property bool visualFocus: activeFocus
    Accessible.role: Accessible.Graphic
    Accessible.name: hasPin ? "Store location map, pin at " + _fixed4(pinLatitude) + ", " + _fixed4(pinLongitude)
                            : "Store location map, no pin placed"
    Accessible.description: "Arrow keys move the pin"
    Keys.onPressed: event => {
        const step = (event.modifiers & Qt.ShiftModifier) ? 64 : 16
        let dx = 0
        let dy = 0
        if (event.key === Qt.Key_Left) dx = -step
        else if (event.key === Qt.Key_Right) dx = step
        else if (event.key === Qt.Key_Up) dy = -step
        else if (event.key === Qt.Key_Down) dy = step
        else return
        event.accepted = true
        if (isDragging || viewport.viewWidth <= 0 || viewport.viewHeight <= 0)
            return
        const p = viewport.coordinateToScreen(pinLatitude, pinLongitude)
        _onTap(p.x + dx, p.y + dy)
        const q = viewport.coordinateToScreen(pinLatitude, pinLongitude)
        if (q.x < 0 || q.y < 0 || q.x > viewport.viewWidth || q.y > viewport.viewHeight)
            viewport.moveTo(pinLatitude, pinLongitude, viewport.zoom)
    }

    readonly property real defaultLatitude: 6.5244
    readonly property real defaultLongitude: 3.3792
    readonly property color accent: "#64FFDA"       // teal accent
    readonly property color accentDark: "#00BFA5"   // its shade 700

    // The pin's state.
    property real pinLatitude: defaultLatitude
    property real pinLongitude: defaultLongitude
    property bool hasPin: false
    property bool isDragging: false
    property var dragPoint: null
    property alias viewport: viewport

    property var _lastLatitude
    property var _lastLongitude
    property int _positionRequest: -1
    property real _wheelDelta: 0

    function _given(v) { return v !== undefined && v !== null && !isNaN(v) }
    function _fixed4(v) { return Number(v).toFixed(4) }

    Component.onCompleted: {
        if (_given(latitude) && _given(longitude)) {
            pinLatitude = latitude
            pinLongitude = longitude
            hasPin = true
        }
        _lastLatitude = latitude
        _lastLongitude = longitude
        viewport.moveTo(pinLatitude, pinLongitude, hasPin ? 15 : 13)
    }

    // New inputs from the parent: both at once, after the change settles.
    onLatitudeChanged: Qt.callLater(_inputsChanged)
    onLongitudeChanged: Qt.callLater(_inputsChanged)
    function _inputsChanged() {
        if (isDragging)
            return
        if (!_given(latitude) || !_given(longitude)) {
            // The parent dropped the pin it gave (another country was
            // chosen): no pin any more; the marker stays to be placed again.
            if (_given(_lastLatitude) && _given(_lastLongitude)) {
                _lastLatitude = undefined
                _lastLongitude = undefined
                hasPin = false
            }
            return
        }
        if (latitude === _lastLatitude && longitude === _lastLongitude)
            return
        _lastLatitude = latitude
        _lastLongitude = longitude
        pinLatitude = latitude
        pinLongitude = longitude
        hasPin = true
        viewport.moveTo(latitude, longitude, viewport.zoom)
    }

    function _onTap(x, y) {
        if (isDragging)
            return
        const c = viewport.screenToCoordinate(x, y)
        pinLatitude = c.latitude
        pinLongitude = c.longitude
        hasPin = true
        locationPicked(pinLatitude, pinLongitude)
    }
    function _onPointerDown() {
        if (viewport.viewWidth <= 0 || viewport.viewHeight <= 0)
            return   // not drawn yet
        // The pin's own point, so it keeps its offset from the pointer.
        dragPoint = viewport.coordinateToScreen(pinLatitude, pinLongitude)
        isDragging = true
    }
    function _onPointerMove(dx, dy) {
        if (!isDragging || !dragPoint)
            return
        dragPoint = Qt.point(dragPoint.x + dx, dragPoint.y + dy)
        const c = viewport.screenToCoordinate(dragPoint.x, dragPoint.y)
        pinLatitude = c.latitude
        pinLongitude = c.longitude
    }
    function _onPointerUp() {
        if (!isDragging)
            return
        if (dragPoint) {
            const c = viewport.screenToCoordinate(dragPoint.x, dragPoint.y)
            dragPoint = null
            pinLatitude = c.latitude
            pinLongitude = c.longitude
        }
        isDragging = false
        hasPin = true
        locationPicked(pinLatitude, pinLongitude)
    }
    function _onPointerCancel() {
        if (!isDragging)
            return
        isDragging = false
        dragPoint = null
    }
    function _zoomIn() { viewport.moveTo(pinLatitude, pinLongitude, viewport.zoom + 1) }
    function _zoomOut() { viewport.moveTo(pinLatitude, pinLongitude, viewport.zoom - 1) }
    function _centerOnDeviceLocation() { _positionRequest = Geolocator.requestPosition(4000) }
    // Zooms by `steps` keeping the position under (x, y) in place.
    function _zoomAround(steps, x, y) {
        const c = viewport.screenToCoordinate(x, y)
        viewport.zoom = viewport.zoom + steps
        const p = viewport.coordinateToScreen(c.latitude, c.longitude)
        viewport.panBy(x - p.x, y - p.y)
    }

    Connections {
        target: Geolocator
        function onPositionReady(request, found, lat, lng) {
            if (request !== root._positionRequest || !found)
                return
            root.pinLatitude = lat
            root.pinLongitude = lng
            root.hasPin = true
            viewport.moveTo(lat, lng, 15)
            root.locationPicked(lat, lng)
        }
    }

    MapViewport {
        id: viewport
        viewWidth: root.width
        viewHeight: root.height
    }

    Item {
        id: clipBox
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: clipBox.width; height: clipBox.height; radius: 16 }
        }

        Rectangle {
            anchors.fill: parent
            color: "#E0E0E0"   // where no tile is drawn
        }

        Repeater {
            model: viewport.tiles
            delegate: Image {
                objectName: "mapTile_" + modelData.key
                x: modelData.x
                y: modelData.y
                width: 256
                height: 256
                source: modelData.url
                asynchronous: true
                cache: true
                smooth: false
            }
        }

        // Map gestures: drag to pan, wheel to zoom, click to set the pin;
        // none while the pin is dragged.
        MouseArea {
            id: mapArea
            objectName: "mapGestureArea"
            anchors.fill: parent
            enabled: !root.isDragging
            // A drag pans the map: a scrolling page around it does not take
            // the gesture over.
            preventStealing: true
            property point last
            property bool moved: false
            onPressed: mouse => { last = Qt.point(mouse.x, mouse.y); moved = false }
            onPositionChanged: mouse => {
                const dx = mouse.x - last.x
                const dy = mouse.y - last.y
                if (!moved && Math.abs(dx) < 4 && Math.abs(dy) < 4)
                    return
                moved = true
                last = Qt.point(mouse.x, mouse.y)
                viewport.panBy(dx, dy)
            }
            onReleased: mouse => {
                if (!moved)
                    root._onTap(mouse.x, mouse.y)
            }
            onWheel: wheel => {
                root._wheelDelta += wheel.angleDelta.y
                while (Math.abs(root._wheelDelta) >= 120) {
                    const step = root._wheelDelta > 0 ? 1 : -1
                    root._wheelDelta -= step * 120
                    root._zoomAround(step, wheel.x, wheel.y)
                }
            }
        }

        // The pin: its tip stands on the position.
        Item {
            id: marker
            objectName: "mapPin"
            // Placed on every change of the view or the pin (a binding on
            // the view's single change signal would loop).
            property point tip
            function place() { tip = viewport.coordinateToScreen(root.pinLatitude, root.pinLongitude) }
            Component.onCompleted: place()
            Connections {
                target: viewport
                function onViewChanged() { marker.place() }
            }
            Connections {
                target: root
                function onPinLatitudeChanged() { marker.place() }
                function onPinLongitudeChanged() { marker.place() }
            }
            width: root.isDragging ? 64 : 52
            height: width
            x: tip.x - width / 2
            y: tip.y - height
            scale: root.isDragging ? 1.25 : 1.0
            transformOrigin: Item.Bottom
            Behavior on scale { NumberAnimation { duration: 150 } }

            IconImage {
                id: pinIcon
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                // The icon's tip is 2/24 above its box's bottom edge.
                anchors.bottomMargin: -sourceSize.height / 12
                sourceSize: root.isDragging ? Qt.size(54, 54) : Qt.size(46, 46)
                source: "qrc:/components/icons/location_pin.svg"
                color: root.isDragging ? root.accentDark : root.accent
                layer.enabled: true
                layer.effect: DropShadow {
                    color: root.isDragging ? Qt.rgba(0, 0, 0, 0.4) : Qt.rgba(0, 0, 0, 0.2)
                    verticalOffset: root.isDragging ? 8 : 2
                    radius: root.isDragging ? 14 : 6
                    samples: 1 + radius * 2
                }
            }

            MouseArea {
                objectName: "mapPinArea"
                anchors.fill: parent
                preventStealing: true
                cursorShape: root.isDragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                property point last
                onPressed: mouse => {
                    last = mapToItem(root, mouse.x, mouse.y)
                    root._onPointerDown()
                }
                onPositionChanged: mouse => {
                    const p = mapToItem(root, mouse.x, mouse.y)
                    root._onPointerMove(p.x - last.x, p.y - last.y)
                    last = p
                }
                onReleased: root._onPointerUp()
                onCanceled: root._onPointerCancel()
            }
        }

        // What the pin says.
        Rectangle {
            objectName: "mapStatusChip"
            x: 12
            y: 10
            width: Math.max(0, root.width - 12 - 60)
            height: 28
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.92)
            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                IconImage {
                    anchors.verticalCenter: parent.verticalCenter
                    sourceSize: Qt.size(16, 16)
                    source: root.isDragging ? "qrc:/components/icons/pan_tool.svg" : "qrc:/components/icons/touch_app.svg"
                    color: root.isDragging ? root.accentDark : "#424242"
                }
                AppLabel {
                    objectName: "mapStatusText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 22
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: root.isDragging ? root.accentDark : "#212121"
                    text: root.isDragging
                          ? "Dragging pin: " + root._fixed4(root.pinLatitude) + ", " + root._fixed4(root.pinLongitude)
                          : root.hasPin
                            ? "Pin: " + root._fixed4(root.pinLatitude) + ", " + root._fixed4(root.pinLongitude) + " (Drag or click map)"
                            : "Tap or drag marker to set store location"
                }
            }
        }

        Column {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 10
            anchors.rightMargin: 10
            spacing: 6
            Repeater {
                model: [
                    { name: "mapCenterButton", icon: "my_location", tip: "Center on My Location" },
                    { name: "mapZoomInButton", icon: "add", tip: "Zoom In" },
                    { name: "mapZoomOutButton", icon: "remove", tip: "Zoom Out" }
                ]
                delegate: RoundButton {
                    objectName: modelData.name
                    Accessible.name: modelData.tip
                    width: 34
                    height: 34
                    padding: 0
                    topInset: 0
                    bottomInset: 0
                    leftInset: 0
                    rightInset: 0
                    radius: 8
                    display: AbstractButton.IconOnly
                    icon.source: "qrc:/components/icons/" + modelData.icon + ".svg"
                    icon.width: 18
                    icon.height: 18
                    icon.color: "#212121"
                    Material.background: "white"
                    Material.elevation: 2
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.tip
                    onClicked: {
                        if (modelData.icon === "my_location")
                            root._centerOnDeviceLocation()
                        else if (modelData.icon === "add")
                            root._zoomIn()
                        else
                            root._zoomOut()
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: "#D0D0D0"
    }
}
