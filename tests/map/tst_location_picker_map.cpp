// The map pin picker: the tile maths, the tiles requested from the tile
// service (served as generated PNGs by the fake backend, with the
// User-Agent header), drag and zoom, and where the pin lands and what it
// reports. The real component is loaded offscreen and driven with the mouse.
#include <QDirIterator>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "components/map_viewport.h"
#include "constants/installation_settings.h"
#include "api/engine_network.h"
#include "fake_backend.h"
#include "generated_pictures.h"
#include "my_app.h"
#include "fake_geolocator.h"
#include "services/platform/platform_channels.h"
#include "test_env.h"

namespace {
const QString kUserAgent = QStringLiteral("vendrova-test-map/1.0 (com.vendrova.desktop)");

} // namespace

class TestLocationPickerMap : public QObject {
    Q_OBJECT
    FakeBackend m_tiles;
    engine::BinaryMessenger m_messenger;
    FakeGeolocator m_geo;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_map = nullptr;

    MapViewport* viewport() { return m_map->property("viewport").value<MapViewport*>(); }
    // Any item below the picker (Repeater delegates included) by objectName.
    static QQuickItem* find(QQuickItem* from, const QString& name)
    {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* item(const char* name) { return find(m_map, QLatin1String(name)); }
    QString chip() { return item("mapStatusText")->property("text").toString(); }
    QPointF pinPoint()
    {
        return viewport()->coordinateToScreen(m_map->property("pinLatitude").toDouble(),
                                              m_map->property("pinLongitude").toDouble());
    }
    QPoint toWindow(QPointF p) { return m_map->mapToScene(p).toPoint(); }
    QSet<QString> tilePaths()
    {
        QSet<QString> paths;
        for (const auto& r : m_tiles.requests())
            paths.insert(r.path);
        return paths;
    }

    // The picker at 400×200, with the given inputs (none: no coordinates).
    bool open(const QString& inputs = {})
    {
        m_engine = std::make_unique<QQmlEngine>();
        AppNetworkAccessManagerFactory::install(m_engine.get());
        QQmlComponent component(m_engine.get());
        component.setData(("import QtQuick\nimport \"qrc:/components\"\n"
                           "LocationPickerMapWidget { width: 400; height: 200; " + inputs + " }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/map_case.qml")));
        m_map = qobject_cast<QQuickItem*>(component.create());
        if (!m_map) {
            qWarning() << component.errorString();
            return false;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 200);
        m_map->setParentItem(m_window->contentItem());
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    void drag(QPointF from, QPointF by)
    {
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, toWindow(from));
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window.get(), toWindow(from + by * (double(i) / steps)));
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, toWindow(from + by));
    }

private slots:
    void initTestCase()
    {
        // A cache folder of the tests' own, empty at the start.
        QStandardPaths::setTestModeEnabled(true);
        QDir(AppNetworkAccessManager::cacheDirectory()).removeRecursively();
        MyApp::registerQmlTypes();
        // The geolocator plugin's channel, answered by a stand-in.
        PlatformChannels::setMessenger(&m_messenger);
        m_geo.install(&m_messenger);
        GeneratedPictures::serve(m_tiles);
        qputenv("VENDROVA_TILE_HOST", m_tiles.origin().toUtf8());
        qputenv("VENDROVA_TILE_USER_AGENT", kUserAgent.toUtf8());
        InstallationSettings::reload();
    }
    void cleanup()
    {
        delete m_map;
        m_map = nullptr;
        m_window.reset();
        m_engine.reset();
        m_tiles.clearLog();
        m_geo.permission = QStringLiteral("whileInUse");
        m_geo.current.reset();
        m_geo.calls.clear();
    }
    void cleanupTestCase()
    {
        qunsetenv("VENDROVA_TILE_HOST");
        qunsetenv("VENDROVA_TILE_USER_AGENT");
        InstallationSettings::reload();
    }

    // The tile under a position at a zoom level, the URL from the setting.
    void tileUrls_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("url");
        QTest::newRow("Berlin, bare host") << "tile.example.org" << 52.52 << 13.405 << 14
                                           << "https://tile.example.org/14/8802/5373.png";
        QTest::newRow("Lagos, http origin") << "http://127.0.0.1:8/" << 6.5244 << 3.3792 << 13
                                            << "http://127.0.0.1:8/13/4172/3947.png";
        QTest::newRow("whole world") << "tile.example.org" << 0.0 << 0.0 << 0 << "https://tile.example.org/0/0/0.png";
        QTest::newRow("other scheme") << "ftp://tile.example.org" << 0.0 << 0.0 << 1 << "";
    }
    void tileUrls()
    {
        QFETCH(QString, host);
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        QFETCH(QString, url);
        const QByteArray saved = qgetenv("VENDROVA_TILE_HOST");
        qputenv("VENDROVA_TILE_HOST", host.toUtf8());
        InstallationSettings::reload();
        // A 1×1 view holds exactly the tile under its centre.
        MapViewport v;
        v.setViewWidth(1);
        v.setViewHeight(1);
        v.moveTo(lat, lng, zoom);
        const QVariantList tiles = v.tiles();
        qputenv("VENDROVA_TILE_HOST", saved);
        InstallationSettings::reload();
        if (url.isEmpty()) {
            QVERIFY(tiles.isEmpty());
            return;
        }
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0].toMap().value("url").toString(), url);
    }

    // The tiles cover the view exactly; the world wraps east and west;
    // nothing is drawn above level 19.
    void tileGrid()
    {
        MapViewport v;
        v.setViewWidth(400);
        v.setViewHeight(200);
        v.moveTo(52.52, 13.405, 14);
        const QVariantList tiles = v.tiles();
        QVERIFY(tiles.size() >= 2 && tiles.size() <= 6);
        for (const auto& t : tiles) {
            const auto m = t.toMap();
            QVERIFY(m.value("x").toDouble() < 400 && m.value("x").toDouble() + 256 > 0);
            QVERIFY(m.value("y").toDouble() < 200 && m.value("y").toDouble() + 256 > 0);
        }
        v.moveTo(0, 179.99, 1);
        QStringList urls;
        for (const auto& t : v.tiles())
            urls << t.toMap().value("url").toString().section('/', -3);
        QVERIFY2(urls.contains("1/0/0.png") && urls.contains("1/1/0.png"), qPrintable(urls.join(' ')));
        v.setZoom(20);
        QVERIFY(v.tiles().isEmpty());
        v.setZoom(19);
        QVERIFY(!v.tiles().isEmpty());
    }

    // Position → view point → position is the identity; a pan moves the
    // content with the pointer.
    void pinMaths()
    {
        MapViewport v;
        v.setViewWidth(400);
        v.setViewHeight(200);
        v.moveTo(6.5244, 3.3792, 15);
        QCOMPARE(v.coordinateToScreen(6.5244, 3.3792), QPointF(200, 100));
        const QVariantMap c = v.screenToCoordinate(250, 40);
        const QPointF back = v.coordinateToScreen(c.value("latitude").toDouble(), c.value("longitude").toDouble());
        QVERIFY(qAbs(back.x() - 250) < 1e-6 && qAbs(back.y() - 40) < 1e-6);
        // North is up and east is right.
        QVERIFY(c.value("latitude").toDouble() > 6.5244);
        QVERIFY(c.value("longitude").toDouble() > 3.3792);
        const QPointF before = v.coordinateToScreen(6.5, 3.4);
        v.panBy(30, -20);
        const QPointF after = v.coordinateToScreen(6.5, 3.4);
        QVERIFY(qAbs(after.x() - before.x() - 30) < 1e-6 && qAbs(after.y() - before.y() + 20) < 1e-6);
    }

    // Built without coordinates: default pin, zoom 13, the hint; the tiles
    // come from the tile service with its User-Agent and are drawn.
    void tilesLoad()
    {
        QVERIFY(open());
        QCOMPARE(viewport()->zoom(), 13);
        QCOMPARE(m_map->property("hasPin").toBool(), false);
        QCOMPARE(chip(), "Tap or drag marker to set store location");
        QCOMPARE(pinPoint(), QPointF(200, 100));
        QVERIFY(m_tiles.waitForRequests(2, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(item("mapTile_13/4172/3947"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(item("mapTile_13/4172/3947")->property("status").toInt(), 1, 15000);   // Ready
        for (const auto& r : m_tiles.requests()) {
            QVERIFY2(r.path.startsWith("/13/") && r.path.endsWith(".png"), qPrintable(r.path));
            QCOMPARE(r.header("User-Agent"), kUserAgent);
        }
        // The tiles went into the disk cache.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDirIterator(AppNetworkAccessManager::cacheDirectory(), QDir::Files, QDirIterator::Subdirectories).hasNext(),
            10000);
    }

    // Built with coordinates: the pin there, zoom 15, its position shown.
    void givenCoordinates()
    {
        QVERIFY(open("latitude: 6.45; longitude: 3.4"));
        QCOMPARE(viewport()->zoom(), 15);
        QCOMPARE(m_map->property("hasPin").toBool(), true);
        QCOMPARE(chip(), "Pin: 6.4500, 3.4000 (Drag or click map)");
        QCOMPARE(pinPoint(), QPointF(200, 100));
    }

    // Dragging the map and zooming ask for other tiles; the zoom buttons
    // centre the pin.
    void dragAndZoom()
    {
        QVERIFY(open());
        QVERIFY(m_tiles.waitForRequests(2, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(item("mapTile_13/4172/3947"), 10000);
        const QSet<QString> first = tilePaths();
        const double lng = viewport()->centerLongitude();
        QSignalSpy picked(m_map, SIGNAL(locationPicked(double, double)));
        drag({100, 150}, {-300, 0});
        QVERIFY(viewport()->centerLongitude() > lng);   // dragged west: the view looks further east
        QCOMPARE(picked.count(), 0);                     // a drag is not a tap
        QTRY_VERIFY_WITH_TIMEOUT(!(tilePaths() - first).isEmpty(), 15000);

        m_tiles.clearLog();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, toWindow(item("mapZoomInButton")->mapToItem(m_map, QPointF(17, 17))));
        QTRY_COMPARE(viewport()->zoom(), 14);
        QCOMPARE(pinPoint(), QPointF(200, 100));   // centred on the pin, not on the dragged view
        // Tiles of the new level are asked for (late answers of the drag may
        // still arrive for level 13).
        const auto askedAt14 = [this] {
            for (const auto& r : m_tiles.requests())
                if (r.path.startsWith("/14/"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(askedAt14(), 15000);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, toWindow(item("mapZoomOutButton")->mapToItem(m_map, QPointF(17, 17))));
        QTRY_COMPARE(viewport()->zoom(), 13);

        // The wheel zooms around the pointer: the position under it stays.
        const QVariantMap under = viewport()->screenToCoordinate(300, 60);
        QWheelEvent wheel(toWindow({300, 60}), m_window->mapToGlobal(toWindow({300, 60})), {}, {0, 120}, Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.get(), &wheel);
        QTRY_COMPARE(viewport()->zoom(), 14);
        const QPointF p = viewport()->coordinateToScreen(under.value("latitude").toDouble(), under.value("longitude").toDouble());
        QVERIFY(qAbs(p.x() - 300) < 0.01 && qAbs(p.y() - 60) < 0.01);
    }

    // A click sets the pin where it was clicked and reports it once; a
    // parent feeding it back centres the map at the same zoom.
    void tapSetsPin()
    {
        QVERIFY(open());
        QSignalSpy picked(m_map, SIGNAL(locationPicked(double, double)));
        const QVariantMap expected = viewport()->screenToCoordinate(120, 150);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, toWindow({120, 150}));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked[0][0].toDouble(), expected.value("latitude").toDouble());
        QCOMPARE(picked[0][1].toDouble(), expected.value("longitude").toDouble());
        QCOMPARE(m_map->property("hasPin").toBool(), true);
        QCOMPARE(pinPoint(), QPointF(120, 150));   // the map itself does not move
        QVERIFY(chip().startsWith("Pin: "));

        m_map->setProperty("latitude", picked[0][0]);
        m_map->setProperty("longitude", picked[0][1]);
        QTRY_VERIFY(qAbs(pinPoint().x() - 200) < 1e-6 && qAbs(pinPoint().y() - 100) < 1e-6);
        QCOMPARE(viewport()->zoom(), 13);
        QCOMPARE(picked.count(), 1);

        // Cleared inputs leave the pin where it is.
        const double lat = m_map->property("pinLatitude").toDouble();
        m_map->setProperty("latitude", QVariant());
        m_map->setProperty("longitude", QVariant());
        QTest::qWait(50);
        QCOMPARE(m_map->property("pinLatitude").toDouble(), lat);
    }

    // Dragging the pin moves it by the pointer's movement, keeps the map
    // still, and reports once at the end.
    void dragPin()
    {
        QVERIFY(open("latitude: 6.45; longitude: 3.4"));
        QSignalSpy picked(m_map, SIGNAL(locationPicked(double, double)));
        const double centreLat = viewport()->centerLatitude();
        // Grab the pin a little above its tip.
        const QPointF grab = pinPoint() + QPointF(0, -20);
        const QVariantMap expected = viewport()->screenToCoordinate(200 + 60, 100 + 40);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, toWindow(grab));
        QTRY_VERIFY(m_map->property("isDragging").toBool());
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(m_window.get(), toWindow(grab + QPointF(15 * i, 10 * i)));
        QVERIFY(chip().startsWith("Dragging pin: "));
        QCOMPARE(picked.count(), 0);   // nothing while moving
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, toWindow(grab + QPointF(60, 40)));
        QTRY_COMPARE(picked.count(), 1);
        QVERIFY(qAbs(picked[0][0].toDouble() - expected.value("latitude").toDouble()) < 1e-9);
        QVERIFY(qAbs(picked[0][1].toDouble() - expected.value("longitude").toDouble()) < 1e-9);
        QCOMPARE(viewport()->centerLatitude(), centreLat);
        QVERIFY(!m_map->property("isDragging").toBool());

        // A cancelled drag keeps the moved pin and reports nothing.
        QVERIFY(QMetaObject::invokeMethod(m_map, "_onPointerDown"));
        QVERIFY(QMetaObject::invokeMethod(m_map, "_onPointerMove", Q_ARG(QVariant, 10.0), Q_ARG(QVariant, 0.0)));
        const double moved = m_map->property("pinLongitude").toDouble();
        // A click on the map during a drag is ignored.
        QVERIFY(QMetaObject::invokeMethod(m_map, "_onTap", Q_ARG(QVariant, 5.0), Q_ARG(QVariant, 5.0)));
        QVERIFY(QMetaObject::invokeMethod(m_map, "_onPointerCancel"));
        QCOMPARE(m_map->property("pinLongitude").toDouble(), moved);
        QVERIFY(!m_map->property("isDragging").toBool());
        QCOMPARE(picked.count(), 1);
    }

    // "Center on My Location": with a position the pin goes there at zoom
    // 15 and is reported; without permission nothing happens.
    void centerOnDevice_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("moves");
        QTest::newRow("granted") << "whileInUse" << true;
        QTest::newRow("denied") << "denied" << false;
    }
    void centerOnDevice()
    {
        QFETCH(QString, permission);
        QFETCH(bool, moves);
        m_geo.permission = permission;
        m_geo.current = FakeGeolocator::Position(9.0765, 7.3986);
        QVERIFY(open());
        QSignalSpy picked(m_map, SIGNAL(locationPicked(double, double)));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, toWindow(item("mapCenterButton")->mapToItem(m_map, QPointF(17, 17))));
        if (moves) {
            QTRY_COMPARE(picked.count(), 1);
            QCOMPARE(picked[0][0].toDouble(), 9.0765);
            QCOMPARE(viewport()->zoom(), 15);
            const QVariantMap asked = m_geo.lastArguments(QStringLiteral("getCurrentPosition"));
            QCOMPARE(asked.value(QStringLiteral("timeLimitMs")).toInt(), 4000);
            QCOMPARE(asked.value(QStringLiteral("accuracy")).toString(), QStringLiteral("medium"));
            QCOMPARE(chip(), "Pin: 9.0765, 7.3986 (Drag or click map)");
        } else {
            QTest::qWait(200);
            QCOMPARE(picked.count(), 0);
            QCOMPARE(viewport()->zoom(), 13);
            QCOMPARE(m_map->property("hasPin").toBool(), false);
        }
    }
};

VENDROVA_TEST_MAIN(TestLocationPickerMap)
#include "tst_location_picker_map.moc"
