// The SQLite loading plugin answers on its channel with the library version.

#include <QtTest>
#include <engine/embedding.h>
#include <engine/method_channel.h>
#include <sqlite3.h>
#include <sqlite3_loader/sqlite3_loader_plugin.h>

#include "database_fixture.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// Stands in for the engine's registrar: it owns the messenger the plugin answers on and keeps each
// registered plugin alive for the registrar's lifetime.
class TestRegistrar : public engine::PluginRegistrar {
public:
    engine::BinaryMessenger* messenger() override { return &m_messenger; }
    QWindow* window() override { return nullptr; }
    void addPlugin(std::shared_ptr<void> plugin) override { m_plugins.push_back(std::move(plugin)); }

private:
    engine::BinaryMessenger m_messenger;
    std::vector<std::shared_ptr<void>> m_plugins;
};
} // namespace

class TestSqlite3LoaderPlugin : public QObject {
    Q_OBJECT
private slots:
    void answersWithTheLinkedVersion()
    {
        TestRegistrar registrar;
        // Registers before the channel calls, so the plugin's handler on the registrar's messenger
        // already exists when "loadLibrary" is sent.
        Sqlite3LoaderPluginRegisterWithRegistrar(&registrar);
        engine::MethodChannel channel(registrar.messenger(), u"sqlite3_loader"_s);
        const QVariant version = await(channel.invokeMethod(u"loadLibrary"_s));
        // Compared with the SQLite linked into this test, so the plugin reports that same library.
        QCOMPARE(version.toString(), QString::fromLatin1(sqlite3_libversion()));
        QVERIFY(version.toString().startsWith(u"3."_s));
        // "openDatabase" is not answered with a value: the awaited error is non-empty.
        QVERIFY(awaitError(channel.invokeMethod(u"openDatabase"_s)).size() > 0);
    }
};

VENDROVA_TEST_MAIN(TestSqlite3LoaderPlugin)
#include "tst_sqlite3_loader_plugin.moc"
