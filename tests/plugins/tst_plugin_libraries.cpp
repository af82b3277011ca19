/*
 * Loads each built plugin library by file name at run time, looks up its exported registration
 * function and checks that one call with a test registrar adds one plugin with a handler on each
 * expected channel. registration() runs once per data row, so each library is checked on its own,
 * with a fresh registrar.
 */
#include <QGuiApplication>
#include <QLibrary>
#include <QtTest>

#include "plugin_test_support.h"
#include "test_env.h"

class TestPluginLibraries : public QObject {
    Q_OBJECT
private slots:
    void registration_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("channels");
        // Each row holds the library's base name, the exported function to resolve, and the
        // channels its plugin must answer on.
        QTest::newRow("connectivity") << "vendrova_plugin_connectivity" << "ConnectivityPluginRegisterWithRegistrar"
                                      << QStringList{"connectivity"};
        QTest::newRow("file_selector") << "vendrova_plugin_file_selector" << "FileSelectorPluginRegisterWithRegistrar"
                                       << QStringList{"file_selector"};
        QTest::newRow("firebase_core") << "vendrova_plugin_firebase_core" << "FirebaseCorePluginRegisterWithRegistrar"
                                       << QStringList{"firebase_core"};
        QTest::newRow("geolocator") << "vendrova_plugin_geolocator" << "GeolocatorPluginRegisterWithRegistrar"
                                    << QStringList{"geolocator"};
        QTest::newRow("printing") << "vendrova_plugin_printing" << "PrintingPluginRegisterWithRegistrar"
                                  << QStringList{"printing"};
        QTest::newRow("screen_retriever") << "vendrova_plugin_screen_retriever"
                                          << "ScreenRetrieverPluginRegisterWithRegistrar" << QStringList{"screen_retriever"};
        QTest::newRow("url_launcher") << "vendrova_plugin_url_launcher" << "UrlLauncherPluginRegisterWithRegistrar"
                                      << QStringList{"url_launcher"};
    }
    void registration()
    {
        QFETCH(QString, library);
        QFETCH(QString, function);
        QFETCH(QStringList, channels);
        // The path carries no suffix, since QLibrary tries the platform's shared-library suffixes
        // itself.
        QLibrary lib(qEnvironmentVariable("VENDROVA_PLUGIN_DIR") + "/lib" + library);
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        using Register = void (*)(engine::PluginRegistrar*);
        // resolve finds the symbol only by this exact name, so a name that differs in case or by
        // C++ mangling gives null and fails the next check.
        const auto registerPlugin = reinterpret_cast<Register>(lib.resolve(function.toLatin1().constData()));
        QVERIFY2(registerPlugin, qPrintable(lib.errorString()));

        {
            // Scoped so the registrar and its handlers are destroyed at the block's end, while the
            // library they came from is still loaded.
            TestRegistrar registrar;
            registerPlugin(&registrar);
            // One call registers exactly one plugin, however many channels it serves.
            QCOMPARE(registrar.pluginCount(), 1);
            for (const QString& channel : channels)
                QVERIFY2(registrar.messenger()->hasHandler(channel), qPrintable(channel));
        }
        // The library stays loaded: Qt keeps plugin state (the network
        // monitor) for the process.
    }
};

VENDROVA_TEST_MAIN(TestPluginLibraries)
#include "tst_plugin_libraries.moc"
