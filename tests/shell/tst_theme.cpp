// Theme colours, status colours and the theme-mode choice.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

#include "constants/app_color.h"
#include "constants/app_theme.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

namespace {
bool systemDark = false;

void runSync(QCoro::Task<void> task)
{
    bool done = false;
    [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), &done);
    QTRY_VERIFY(done);
}
} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppTheme::setSystemThemeSource([] { return systemDark; });
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        runSync(SessionManager::initSharedPrefrence());
    }

    void themeColors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QColor>("expected");
        const struct {
            const char* name;
            QRgb dark, light;
        } table[] = {
            {"background", 0xFF060812, 0xFFF5F6FC}, {"surface", 0xFF1A1D2E, 0xFFFFFFFF},
            {"label", 0xFFE8EAF0, 0xFF384050},      {"sublabel", 0xFF9BA3AF, 0xFF727986},
            {"hint", 0xFF6B7280, 0xFF9E9E9E},       {"inputBackground", 0xFF12151F, 0xFFF5F5F5},
        };
        for (const auto& row : table) {
            QTest::addRow("%s dark", row.name) << true << row.name << QColor::fromRgba(row.dark);
            QTest::addRow("%s light", row.name) << false << row.name << QColor::fromRgba(row.light);
        }
    }
    void themeColors()
    {
        QFETCH(bool, dark);
        QFETCH(QString, getter);
        QFETCH(QColor, expected);
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        const QHash<QString, QColor (*)()> getters = {
            {QStringLiteral("background"), &AppColor::background}, {QStringLiteral("surface"), &AppColor::surface},
            {QStringLiteral("label"), &AppColor::label},           {QStringLiteral("sublabel"), &AppColor::sublabel},
            {QStringLiteral("hint"), &AppColor::hint}, {QStringLiteral("inputBackground"), &AppColor::inputBackground},
        };
        QCOMPARE(getters.value(getter)(), expected);
        // The QML singleton answers the same, and follows a switch.
        AppColorObject qml;
        QCOMPARE(qml.property(getter.toUtf8()).value<QColor>(), expected);
        QSignalSpy spy(&qml, &AppColorObject::changed);
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("light") : QStringLiteral("dark"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(qml.property(getter.toUtf8()).value<QColor>() == getters.value(getter)());
    }

    void statusColors_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("PENDING") << "PENDING" << QColor(0xE6, 0x51, 0x00) << QColor(0xFF, 0xE0, 0xB2);
        QTest::newRow("PAID") << "PAID" << QColor(0x15, 0x65, 0xC0) << QColor(0xBB, 0xDE, 0xFB);
        QTest::newRow("shipped lower case") << "shipped" << QColor(0x6A, 0x1B, 0x9A) << QColor(0xE1, 0xBE, 0xE7);
        QTest::newRow("Delivered mixed") << "Delivered" << QColor(0x2E, 0x7D, 0x32) << QColor(0xC8, 0xE6, 0xC9);
        QTest::newRow("CANCELLED") << "CANCELLED" << QColor(0xC6, 0x28, 0x28) << QColor(0xFF, 0xCD, 0xD2);
        QTest::newRow("REFUNDED grey") << "REFUNDED" << QColor(0x42, 0x42, 0x42) << QColor(0xEE, 0xEE, 0xEE);
        QTest::newRow("empty grey") << "" << QColor(0x42, 0x42, 0x42) << QColor(0xEE, 0xEE, 0xEE);
    }
    void statusColors()
    {
        QFETCH(QString, status);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        // The same in both themes.
        for (const char* mode : {"dark", "light"}) {
            AppTheme::instance()->setThemeMode(QString::fromLatin1(mode));
            QCOMPARE(AppColor::getStatusTextColor(status), text);
            QCOMPARE(AppColor::getStatusBgColor(status), background);
        }
    }

    // Saved "dark" / "light" win; nothing saved (or anything else) follows
    // the system's preference.
    void themeModeChoice_data()
    {
        QTest::addColumn<QString>("saved");   // "-" for nothing saved
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("saved dark, system light") << "dark" << false << "dark" << true;
        QTest::newRow("saved light, system dark") << "light" << true << "light" << false;
        QTest::newRow("nothing saved, system dark") << "-" << true << "system" << true;
        QTest::newRow("nothing saved, system light") << "-" << false << "system" << false;
        QTest::newRow("unknown value follows system") << "sepia" << true << "system" << true;
    }
    void themeModeChoice()
    {
        QFETCH(QString, saved);
        QFETCH(bool, systemDark);
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        ::systemDark = systemDark;
        AppTheme::instance()->refreshSystemTheme();
        if (saved == QLatin1String("-"))
            SessionManager::preferences()->remove(QStringLiteral("themeMode"));
        else
            runSync(SessionManager::saveThemeMode(saved));
        AppTheme::instance()->loadSavedMode();
        QCOMPARE(AppTheme::instance()->themeMode(), mode);
        QCOMPARE(AppTheme::instance()->isDark(), dark);
        QCOMPARE(AppColor::background(), QColor::fromRgba(dark ? 0xFF060812 : 0xFFF5F6FC));
    }

    void followsSystemChange()
    {
        AppTheme::instance()->setThemeMode(QString());
        ::systemDark = false;
        AppTheme::instance()->refreshSystemTheme();
        QVERIFY(!AppTheme::instance()->isDark());
        QSignalSpy spy(AppTheme::instance(), &AppTheme::changed);
        ::systemDark = true;
        AppTheme::instance()->refreshSystemTheme();
        QCOMPARE(spy.count(), 1);
        QVERIFY(AppTheme::instance()->isDark());
        // A saved choice is not overridden by the system.
        AppTheme::instance()->setThemeMode(QStringLiteral("light"));
        AppTheme::instance()->refreshSystemTheme();
        QVERIFY(!AppTheme::instance()->isDark());
    }

    void fontIsBundled()
    {
        AppTheme::loadFonts();
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Mulish")), "the Mulish resource is missing");
        QVERIFY(QFontDatabase::styles(QStringLiteral("Mulish")).size() >= 9);
    }
};

VENDROVA_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
