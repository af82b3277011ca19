/*
 * Registers the screen-retriever plugin on a fresh test registrar before every case and checks its
 * answers. The cases cover the raw map shape on its channel, the typed client's displays against
 * Qt's own QScreen list, how the client reads loosely typed maps, and the error for a method it
 * lacks. init and cleanup bracket each case, so no handler carries over from one case into the
 * next.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "screen_retriever/screen_retriever_plugin.h"
#include "services/platform/screen_retriever.h"
#include "test_env.h"
#include "plugin_test_support.h"

class TestScreenRetrieverPlugin : public QObject {
    Q_OBJECT
private slots:
    void init() { m_registrar = std::make_unique<TestRegistrar>(); ScreenRetrieverPluginRegisterWithRegistrar(m_registrar.get()); }
    void cleanup() { m_registrar.reset(); }

    // The raw map the channel carries: every key, with numbers where the
    // client expects them.
    void displayMapShape()
    {
        // Calling the channel directly, not through ScreenRetriever, shows the map exactly as the
        // plugin sends it.
        const QVariantMap map = awaitTask(PlatformChannels::channel("screen_retriever").invokeMethod("getPrimaryDisplay")).toMap();
        QStringList keys = map.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"id", "name", "scaleFactor", "size", "visiblePosition", "visibleSize"}));
        // QVariantMap is a QMap, so its keys come back sorted and can be compared with a sorted
        // list as they are.
        QCOMPARE(map.value("size").toMap().keys(), (QStringList{"height", "width"}));
        QCOMPARE(map.value("visibleSize").toMap().keys(), (QStringList{"height", "width"}));
        QCOMPARE(map.value("visiblePosition").toMap().keys(), (QStringList{"x", "y"}));
        QVERIFY(!map.value("id").toString().isEmpty());
        bool ok = false;
        QVERIFY(map.value("scaleFactor").toDouble(&ok) > 0 && ok);
    }

    void primaryDisplayMatchesTheScreen()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const ScreenDisplay d = awaitTask(ScreenRetriever::getPrimaryDisplay());
        // Offscreen screens have no connector name: the id is then the index.
        QCOMPARE(d.id, screen->name().isEmpty() ? QString("0") : screen->name());
        QCOMPARE(d.size, screen->geometry().size());
        QCOMPARE(d.visiblePosition, screen->availableGeometry().topLeft());
        QCOMPARE(d.visibleSize, screen->availableGeometry().size());
        QCOMPARE(d.scaleFactor, screen->devicePixelRatio());
        QVERIFY(d.size.width() > 0 && d.size.height() > 0);
    }

    void allDisplays()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        const QList<ScreenDisplay> displays = awaitTask(ScreenRetriever::getAllDisplays());
        // The plugin reports one display per QScreen, in the same order, so index i is matched
        // against screens[i].
        QCOMPARE(displays.size(), screens.size());
        QSet<QString> ids;
        for (int i = 0; i < displays.size(); ++i) {
            QCOMPARE(displays[i].size, screens[i]->geometry().size());
            QCOMPARE(displays[i].visibleSize, screens[i]->availableGeometry().size());
            ids.insert(displays[i].id);
        }
        // A set drops repeats, so equal sizes mean that no two displays share an id.
        QCOMPARE(ids.size(), displays.size());
        // The primary display is the one listed first.
        QCOMPARE(displays.first().id, awaitTask(ScreenRetriever::getPrimaryDisplay()).id);
    }

    // The client takes whole numbers where doubles are sent, and falls back to a scale of 1 when
    // the scale is missing or 0.
    void clientReadsMapsLeniently_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        const QVariantMap size{{"width", 1920.0}, {"height", 1080.0}};
        QTest::newRow("doubles") << QVariantMap{{"size", size}, {"scaleFactor", 1.5}} << QSize(1920, 1080) << 1.5;
        QTest::newRow("ints") << QVariantMap{{"size", QVariantMap{{"width", 800}, {"height", 600}}}, {"scaleFactor", 2}}
                              << QSize(800, 600) << 2.0;
        QTest::newRow("no scale gives 1") << QVariantMap{{"size", size}} << QSize(1920, 1080) << 1.0;
        QTest::newRow("zero scale gives 1") << QVariantMap{{"size", size}, {"scaleFactor", 0}} << QSize(1920, 1080) << 1.0;
    }
    void clientReadsMapsLeniently()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        // Reads the map directly, with no channel involved.
        const ScreenDisplay d = ScreenDisplay::fromMap(map);
        QCOMPARE(d.size, size);
        QCOMPARE(d.scaleFactor, scale);
    }

    void unknownMethodIsNotImplemented()
    {
        try {
            awaitTask(PlatformChannels::channel("screen_retriever").invokeMethod("getCursorScreenPoint"));
            QFAIL("an unknown method answered");
        } catch (const engine::MethodError& e) {
            // An unknown method fails as not implemented instead of giving an empty answer.
            QVERIFY(e.isNotImplemented());
        }
    }

private:
    std::unique_ptr<TestRegistrar> m_registrar;
};

VENDROVA_TEST_MAIN(TestScreenRetrieverPlugin)
#include "tst_screen_retriever_plugin.moc"
