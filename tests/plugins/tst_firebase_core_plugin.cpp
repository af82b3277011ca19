/*
 * Tests the firebase_core plugin, through the app's FirebaseCore client and through the raw
 * initializeCore channel method. Before each test function init registers the plugin on a fresh
 * TestRegistrar; cleanup drops it, unsets the environment variables that the settings test sets
 * and reloads InstallationSettings, so no test sees another's plugin state or settings. Failed
 * calls throw engine::MethodError, which failureOf turns into its error code, so that checks
 * compare plain strings. The cases cover echoing options, required and optional fields, a repeat
 * initialisation, options read from installation settings and a call with no plugin registered.
 */
#include <QGuiApplication>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "constants/installation_settings.h"
#include "firebase_core/firebase_core_plugin.h"
#include "services/platform/firebase_core.h"
#include "test_env.h"
#include "plugin_test_support.h"

namespace {
FirebaseOptions fullOptions()
{
    // All seven options filled in, so a test can blank one field and know that any refusal comes
    // from that field alone.
    return FirebaseOptions{"AIzaTestKey", "1:123:web:abc", "123", "vendrova-test",
                           "vendrova-test.firebaseapp.com", "vendrova-test.appspot.com", "G-TEST1"};
}

// The error code an initialisation fails with; empty when it succeeds.
QString failureOf(const FirebaseOptions& options, QString* message = nullptr)
{
    // awaitTask rethrows the channel's MethodError, which is caught here; an empty string
    // therefore means success, as every test's checks assume.
    try {
        awaitTask(FirebaseCore::initializeApp(options));
        return {};
    } catch (const engine::MethodError& e) {
        if (message)
            *message = e.message();
        return e.code();
    }
}
} // namespace

class TestFirebaseCorePlugin : public QObject {
    Q_OBJECT
private slots:
    void init() { m_registrar = std::make_unique<TestRegistrar>(); FirebaseCorePluginRegisterWithRegistrar(m_registrar.get()); }
    void cleanup()
    {
        // The plugin goes first, then the variables; reloading afterwards makes the next test read
        // settings without them.
        m_registrar.reset();
        for (const char* key : {"VENDROVA_FIREBASE_API_KEY", "VENDROVA_FIREBASE_APP_ID", "VENDROVA_FIREBASE_MESSAGING_SENDER_ID",
                                "VENDROVA_FIREBASE_PROJECT_ID", "VENDROVA_FIREBASE_MEASUREMENT_ID"})
            qunsetenv(key);
        InstallationSettings::reload();
    }

    void validOptionsAreRecordedAndEchoed()
    {
        const FirebaseOptions options = fullOptions();
        const QVariantMap echoed = awaitTask(FirebaseCore::initializeApp(options));
        // On success the client returns the options map exactly as sent.
        QCOMPARE(echoed, options.toMap());
        QCOMPARE(echoed.value("apiKey").toString(), QString("AIzaTestKey"));
        QCOMPARE(echoed.value("measurementId").toString(), QString("G-TEST1"));
    }

    void rawReplyCarriesTheDefaultName()
    {
        QVariantMap args{{"options", fullOptions().toMap()}};
        const QVariantMap reply = awaitTask(PlatformChannels::channel("firebase_core").invokeMethod("initializeCore", args)).toMap();
        // The raw channel reply wraps the options under "options", next to the app name
        // "[DEFAULT]".
        QCOMPARE(reply.value("name").toString(), QString("[DEFAULT]"));
        QCOMPARE(reply.value("options").toMap(), fullOptions().toMap());
    }

    void optionalOptionsMayBeMissing()
    {
        FirebaseOptions options = fullOptions();
        options.authDomain.clear();
        options.storageBucket.clear();
        // A value of only spaces counts as missing, like an empty one: that key is left out of the
        // reply rather than sent blank.
        options.measurementId = "   ";
        const QVariantMap echoed = awaitTask(FirebaseCore::initializeApp(options));
        QStringList keys = echoed.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"apiKey", "appId", "messagingSenderId", "projectId"}));
    }

    void missingRequiredOptionIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        for (const char* field : {"apiKey", "appId", "messagingSenderId", "projectId"}) {
            // Row names come out like "apiKey empty" and "apiKey blank", eight rows in all.
            QTest::addRow("%s empty", field) << field << "";
            QTest::addRow("%s blank", field) << field << "  \t";
        }
    }
    void missingRequiredOptionIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        FirebaseOptions options = fullOptions();
        QString* target = field == "apiKey" ? &options.apiKey
                        : field == "appId" ? &options.appId
                        : field == "messagingSenderId" ? &options.messagingSenderId
                                                       : &options.projectId;
        *target = value;
        QString message;
        QCOMPARE(failureOf(options, &message), QString("invalid-options"));
        // The error message names the missing field, so each of the four fields gets its own
        // message.
        QVERIFY2(message.contains(field), qPrintable(message));
        // Nothing was recorded: the full options still go through.
        QCOMPARE(failureOf(fullOptions()), QString());
    }

    void optionsMapMissingEntirely()
    {
        // Arguments with a name but no options key at all are refused with the same code as a
        // blank field.
        QVariantMap args{{"name", "[DEFAULT]"}};
        try {
            awaitTask(PlatformChannels::channel("firebase_core").invokeMethod("initializeCore", args));
            QFAIL("initialised without options");
        } catch (const engine::MethodError& e) {
            QCOMPARE(e.code(), QString("invalid-options"));
        }
    }

    void secondInitialisation()
    {
        // A repeat with the same options succeeds, but a different projectId is refused, so the
        // plugin compares new options with the ones it recorded.
        QCOMPARE(failureOf(fullOptions()), QString());
        // The same options again: fine, as after a restart of the app code.
        QCOMPARE(failureOf(fullOptions()), QString());
        FirebaseOptions other = fullOptions();
        other.projectId = "another-project";
        QCOMPARE(failureOf(other), QString("duplicate-app"));
    }

    void optionsFromInstallationSettings()
    {
        // The project id variable is left unset on purpose, to show the built-in default that
        // fills its place.
        qputenv("VENDROVA_FIREBASE_API_KEY", "AIzaFromEnv");
        qputenv("VENDROVA_FIREBASE_APP_ID", "1:9:web:env");
        qputenv("VENDROVA_FIREBASE_MESSAGING_SENDER_ID", "9");
        qputenv("VENDROVA_FIREBASE_MEASUREMENT_ID", "G-ENV");
        InstallationSettings::reload();
        const FirebaseOptions options = FirebaseOptions::fromInstallationSettings();
        QCOMPARE(options.apiKey, QString("AIzaFromEnv"));
        QCOMPARE(options.appId, QString("1:9:web:env"));
        QCOMPARE(options.messagingSenderId, QString("9"));
        QCOMPARE(options.projectId, QString("vendrova"));  // the built-in default
        // authDomain and storageBucket are not set from the environment here; the expected values
        // follow from the default project id.
        QCOMPARE(options.authDomain, QString("vendrova.firebaseapp.com"));
        QCOMPARE(options.storageBucket, QString("vendrova.appspot.com"));
        QCOMPARE(options.measurementId, QString("G-ENV"));
        QCOMPARE(failureOf(options), QString());
    }

    // An installation without Firebase settings fails the initialisation,
    // which start-up ignores.
    void unconfiguredInstallationIsRefused()
    {
        // Runs with the variables unset by the previous cleanup, so the settings give blank
        // required fields and a refusal.
        InstallationSettings::reload();
        QCOMPARE(failureOf(FirebaseOptions::fromInstallationSettings()), QString("invalid-options"));
    }

    void withoutThePluginTheCallFails()
    {
        // Destroying the registrar removes the plugin; the new TestRegistrar points the app's
        // channels at an empty messenger, so the call finds no handler and fails as not
        // implemented.
        m_registrar.reset();
        TestRegistrar empty;
        try {
            awaitTask(FirebaseCore::initializeApp(fullOptions()));
            QFAIL("initialised without a plugin");
        } catch (const engine::MethodError& e) {
            QVERIFY(e.isNotImplemented());
        }
    }

private:
    std::unique_ptr<TestRegistrar> m_registrar;
};

VENDROVA_TEST_MAIN(TestFirebaseCorePlugin)
#include "tst_firebase_core_plugin.moc"
