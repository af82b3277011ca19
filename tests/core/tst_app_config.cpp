/*
 * Tests how the installation settings and the configuration built on them resolve values: currency
 * codes map to symbols, endpoint getters join the API base with a path, and values come from the
 * environment, then a settings file, then built-in defaults. The settings file is named by
 * VENDROVA_SETTINGS_FILE. Tests set environment variables and call InstallationSettings::reload()
 * before reading values. The cleanup step clears the two variables most tests set and reloads, so
 * the next test does not see them.
 */
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QtTest>

#include "constants/app_config.h"
#include "constants/installation_settings.h"
#include "api/api_url.h"
#include "test_env.h"

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test function. The reload makes the settings match the cleared
    // environment again, so a settings file named by one test is not used by the next.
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
        // An unknown code comes back as given, in its own case, followed by a space: "kes" gives
        // "kes ". An empty code gives just " ".
        QTest::newRow("unknown keeps case") << "kes" << "kes ";
        QTest::newRow("empty") << "" << " ";
    }
    void currencySymbol()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(AppConfig::getCurrencySymbolFromCode(code), symbol);
    }

    // Every endpoint getter is the API base followed by its own path.
    void endpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // A _data function runs before the rows it makes are tested. So the getters are called
        // here, while the base is set, and their URLs are stored in the rows. The variable is then
        // cleared below, and endpoints() only compares the stored strings.
        qputenv("VENDROVA_API_URL", "http://127.0.0.1:9/api");
        InstallationSettings::reload();
        const QString base = QStringLiteral("http://127.0.0.1:9/api");
        const struct {
            const char* name;
            QString (*getter)();
            const char* path;
        } table[] = {
            {"versionCheckEndpoint", &AppConfig::versionCheckEndpoint, "/health/app-version"},
            {"loginEndpoint", &AppConfig::loginEndpoint, "/auth/login"},
            {"registerEndpoint", &AppConfig::registerEndpoint, "/auth/register"},
            {"passwordResetEndpoint", &AppConfig::passwordResetEndpoint, "/auth/password-reset/request"},
            {"profileEndpoint", &AppConfig::profileEndpoint, "/auth/profile"},
            {"avatarUploadEndpoint", &AppConfig::avatarUploadEndpoint, "/auth/profile/avatar"},
            {"changePasswordEndpoint", &AppConfig::changePasswordEndpoint, "/auth/change-password"},
            {"setup2faEndpoint", &AppConfig::setup2faEndpoint, "/auth/2fa/setup"},
            {"verify2faEndpoint", &AppConfig::verify2faEndpoint, "/auth/2fa/verify"},
            {"disable2faEndpoint", &AppConfig::disable2faEndpoint, "/auth/2fa/disable"},
            {"logoutEndpoint", &AppConfig::logoutEndpoint, "/auth/logout"},
            {"businessEndpoint", &AppConfig::businessEndpoint, "/business/"},
            {"businessMembershipsEndpoint", &AppConfig::businessMembershipsEndpoint, "/business/memberships"},
            {"businessSwitchEndpoint", &AppConfig::businessSwitchEndpoint, "/business/switch"},
            {"favoritesEndpoint", &AppConfig::favoritesEndpoint, "/marketplace/favorites"},
            {"marketplaceFeedEndpoint", &AppConfig::marketplaceFeedEndpoint, "/marketplace/feed"},
        };
        for (const auto& row : table)
            QTest::newRow(row.name) << row.getter() << base + QLatin1String(row.path);
        qunsetenv("VENDROVA_API_URL");
        InstallationSettings::reload();
    }
    void endpoints()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(url, expected);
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
        // There is no reload between setting the variable and reading it. The test expects
        // apiUrl() to pick up the new environment value, above the file's, without one. cleanup
        // clears the variable afterwards.
        QCOMPARE(AppConfig::apiUrl(), QStringLiteral("https://env.example/api"));
    }

    // Values of the settings file are read as written; an empty value
    // means the built-in default.
    void fileValuesAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");   // "<default>": the built-in default
        QTest::newRow("comma") << QByteArray("desktop_download_url=https://x/dl?a=1,2") << "desktop_download_url"
                               << "https://x/dl?a=1,2";
        QTest::newRow("semicolon") << QByteArray("tile_user_agent=Vendrova/1.0 (X11; Linux)") << "tile_user_agent"
                                   << "Vendrova/1.0 (X11; Linux)";
        QTest::newRow("hash and equals") << QByteArray("desktop_download_url=https://x/dl?a=1&b=2#top")
                                         << "desktop_download_url" << "https://x/dl?a=1&b=2#top";
        QTest::newRow("backslash kept") << QByteArray("tile_user_agent=Vendrova\\desk\\n") << "tile_user_agent"
                                        << "Vendrova\\desk\\n";
        QTest::newRow("blanks around trimmed") << QByteArray("  site_host =  shop.example  ") << "site_host"
                                               << "shop.example";
        QTest::newRow("quoted value unquoted") << QByteArray("site_host=\"shop.example\"") << "site_host"
                                               << "shop.example";
        QTest::newRow("empty is the default") << QByteArray("firebase_project_id=") << "firebase_project_id"
                                              << "<default>";
        QTest::newRow("blank is the default") << QByteArray("firebase_project_id=   ") << "firebase_project_id"
                                              << "<default>";
        QTest::newRow("unicode") << QByteArray("tile_user_agent=Vendrová ✓") << "tile_user_agent" << "Vendrová ✓";
        // Found by fuzzing: an API base of slashes only lost them all and
        // read as an empty base instead of the default.
        QTest::newRow("API base of slashes only is the default") << QByteArray("api_url = ///") << "api_url"
                                                                 << "<default>";
        // The quotes are removed first, leaving "/". That falls under the same slash-only rule as
        // above.
        QTest::newRow("quoted slash only is the default") << QByteArray("api_url=\"/\"") << "api_url"
                                                          << "<default>";
    }
    void fileValuesAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // "<default>" is a marker in the data, replaced here by the built-in default for this
        // row's key.
        if (expected == QLatin1String("<default>"))
            expected = InstallationSettings::builtInDefault(key);
        // A non-empty default is required. Otherwise the "empty is the default" rows could not
        // tell the default apart from a value read as empty.
        QVERIFY(!expected.isEmpty());
        QTemporaryFile file;
        QVERIFY(file.open());
        // The file opens with a ';' comment line and the [installation] header. The tested line
        // sits between the header and socket_url, so the parser must handle the comment and carry
        // on past the tested line.
        file.write("; the installation's settings\n[installation]\n" + line + "\nsocket_url=https://s.example\n");
        file.close();
        qputenv("VENDROVA_SETTINGS_FILE", file.fileName().toUtf8());
        InstallationSettings::reload();
        QCOMPARE(InstallationSettings::value(key), expected);
        // The line after it is read too.
        QCOMPARE(InstallationSettings::value(QStringLiteral("socket_url")), QStringLiteral("https://s.example"));
    }

    void slashOnlyEnvironmentApiBaseIsTheDefault()
    {
        // The environment follows the same rule as the file: a base of "/" alone gives the
        // built-in default.
        qputenv("VENDROVA_API_URL", "/");
        InstallationSettings::reload();
        QCOMPARE(InstallationSettings::value(QStringLiteral("api_url")),
                 InstallationSettings::builtInDefault(QStringLiteral("api_url")));
    }

    void emptyEnvironmentValueIsTheDefault()
    {
        // cleanup does not clear this variable. It is therefore unset before the comparison, so a
        // failing QCOMPARE, which returns at once, cannot leave it set for later tests.
        qputenv("VENDROVA_FIREBASE_PROJECT_ID", "");
        InstallationSettings::reload();
        const QString value = InstallationSettings::value(QStringLiteral("firebase_project_id"));
        qunsetenv("VENDROVA_FIREBASE_PROJECT_ID");
        QCOMPARE(value, InstallationSettings::builtInDefault(QStringLiteral("firebase_project_id")));
    }

    // A trailing slash on the API base does not double the slash of the
    // paths built on it.
    void apiUrlTrailingSlash_data()
    {
        QTest::addColumn<QByteArray>("apiUrl");
        QTest::newRow("one slash") << QByteArray("https://x.example/api/");
        QTest::newRow("two slashes") << QByteArray("https://x.example/api//");
        QTest::newRow("none") << QByteArray("https://x.example/api");
    }
    void apiUrlTrailingSlash()
    {
        QFETCH(QByteArray, apiUrl);
        // All three rows, with two, one or no trailing slashes, must give the same base without a
        // slash. That shows trailing slashes are trimmed before paths are appended.
        qputenv("VENDROVA_API_URL", apiUrl);
        InstallationSettings::reload();
        QCOMPARE(AppConfig::apiUrl(), QStringLiteral("https://x.example/api"));
        // The path's leading slash joins the trimmed base, so there is exactly one slash between
        // them.
        QCOMPARE(AppConfig::loginEndpoint(), QStringLiteral("https://x.example/api/auth/login"));
        QCOMPARE(AppConfig::businessEndpoint(), QStringLiteral("https://x.example/api/business/"));
        // ApiUrl::of takes a path without a leading slash and still yields a single slash after
        // the base.
        QCOMPARE(ApiUrl::of(QStringLiteral("auth/token/refresh")).toString(),
                 QStringLiteral("https://x.example/api/auth/token/refresh"));
    }
};

VENDROVA_TEST_MAIN(TestAppConfig)
#include "tst_app_config.moc"
