// The program's plugin registration: a registrar is asked for every plugin,
// "sentry" included, in the alphabetical order of the names, and each
// plugin built into this program installs its channel.
#include "test_env.h"

#include "engine/embedding.h"
#include "engine/method_channel.h"
#include "plugin_registrant.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

namespace {

class Registrar : public engine::PluginRegistrar {
public:
    Registrar(engine::BinaryMessenger* m, QWindow* w) : m_messenger(m), m_window(w) {}
    engine::BinaryMessenger* messenger() override { return m_messenger; }
    QWindow* window() override { return m_window; }
    void addPlugin(std::shared_ptr<void> plugin) override { plugins.push_back(std::move(plugin)); }
    std::vector<std::shared_ptr<void>> plugins;

private:
    engine::BinaryMessenger* m_messenger;
    QWindow* m_window;
};

// An engine that records which registrars are asked for, in order.
class RecordingEngine : public engine::Engine {
public:
    bool run() override { return false; }
    engine::BinaryMessenger* messenger() override { return &m_messenger; }
    QQmlEngine* qmlEngine() override { return nullptr; }
    engine::PluginRegistrar* registrarForPlugin(const QString& name) override
    {
        requested << name;
        registrars.push_back(std::make_unique<Registrar>(&m_messenger, &window));
        return registrars.back().get();
    }
    void reloadSystemFonts() override {}
    const engine::EngineProject& project() const override { return m_project; }

    QStringList requested;
    std::vector<std::unique_ptr<Registrar>> registrars;
    QQuickWindow window;

private:
    engine::BinaryMessenger m_messenger;
    engine::EngineProject m_project;
};

} // namespace

class TestPluginRegistration : public QObject {
    Q_OBJECT
private slots:
    void registrarsInAlphabeticalOrder();
};

void TestPluginRegistration::registrarsInAlphabeticalOrder()
{
    RecordingEngine e;
    const QStringList registered = registerNativePlugins(&e);

    QCOMPARE(e.requested.size(), 10);
    QCOMPARE(QSet<QString>(e.requested.begin(), e.requested.end()).size(), 10);
    QStringList sorted = e.requested;
    sorted.sort();
    QCOMPARE(e.requested, sorted);
    QVERIFY(e.requested.contains("sentry"));
    QVERIFY(e.requested.contains("window_manager"));

    // Registered: the plugins built here, in the same order; never sentry.
    QVERIFY(!registered.contains("sentry"));
    QVERIFY(registered.contains("window_manager"));
    QStringList inOrder = registered;
    inOrder.sort();
    QCOMPARE(registered, inOrder);
    for (const QString& name : registered) {
        QVERIFY2(e.messenger()->hasHandler(name), qPrintable(name + " installed no channel"));
        QVERIFY2(!e.registrars.at(e.requested.indexOf(name))->plugins.empty(), qPrintable(name + " kept no state"));
    }
    // The sentry registrar is asked for and left unused.
    QVERIFY(e.registrars.at(e.requested.indexOf("sentry"))->plugins.empty());
}

VENDROVA_TEST_MAIN(TestPluginRegistration)
#include "tst_plugin_registration.moc"
