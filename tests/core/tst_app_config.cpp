#include <QGuiApplication>
#include <QTemporaryFile>
#include <QtTest>

#include "constants/app_config.h"
#include "constants/installation_settings.h"
#include "test_env.h"

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("VENDROVA_API_URL");
        qunsetenv("VENDROVA_SETTINGS_FILE");
        InstallationSettings::reload();
    }

    void currencySymbol_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("NGN") << "NGN" << "₦";
        QTest::newRow("lower ngn") << "ngn" << "₦";
        QTest::newRow("USD") << "USD" << "$";
        QTest::newRow("eur") << "eur" << "€";
        QTest::newRow("GBP") << "GBP" << "£";
        QTest::newRow("unknown keeps case") << "kes" << "kes ";
        QTest::newRow("empty") << "" << " ";
    }
    void currencySymbol()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(AppConfig::getCurrencySymbolFromCode(code), symbol);
    }

    void endpointsFollowApiUrl()
    {
        qputenv("VENDROVA_API_URL", "http://127.0.0.1:9/api");
        InstallationSettings::reload();
        QCOMPARE(AppConfig::loginEndpoint(), QStringLiteral("http://127.0.0.1:9/api/auth/login"));
        QCOMPARE(AppConfig::businessEndpoint(), QStringLiteral("http://127.0.0.1:9/api/business/"));
        const QStringList others = {AppConfig::versionCheckEndpoint(), AppConfig::registerEndpoint(),
                                    AppConfig::passwordResetEndpoint(), AppConfig::profileEndpoint(),
                                    AppConfig::avatarUploadEndpoint(), AppConfig::changePasswordEndpoint(),
                                    AppConfig::setup2faEndpoint(), AppConfig::verify2faEndpoint(),
                                    AppConfig::disable2faEndpoint(), AppConfig::logoutEndpoint(),
                                    AppConfig::businessMembershipsEndpoint(), AppConfig::businessSwitchEndpoint(),
                                    AppConfig::favoritesEndpoint(), AppConfig::marketplaceFeedEndpoint()};
        for (const QString& url : others) {
            QVERIFY2(url.startsWith(QStringLiteral("http://127.0.0.1:9/api/")), qPrintable(url));
            QVERIFY2(!url.endsWith(QLatin1Char('/')), qPrintable(url));
        }
    }

    void settingsFileThenEnvironment()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("[installation]\napi_url=https://file.example/api\nsocket_url=https://file.example\n");
        file.close();
        qputenv("VENDROVA_SETTINGS_FILE", file.fileName().toUtf8());
        InstallationSettings::reload();
        QCOMPARE(AppConfig::apiUrl(), QStringLiteral("https://file.example/api"));
        QCOMPARE(AppConfig::socketUrl(), QStringLiteral("https://file.example"));
        // Not in the file: the built-in default.
        QCOMPARE(AppConfig::sentryDsn(), InstallationSettings::builtInDefault(QStringLiteral("sentry_dsn")));
        // The environment wins over the file.
        qputenv("VENDROVA_API_URL", "https://env.example/api");
        QCOMPARE(AppConfig::apiUrl(), QStringLiteral("https://env.example/api"));
    }
};

VENDROVA_TEST_MAIN(TestAppConfig)
#include "tst_app_config.moc"
