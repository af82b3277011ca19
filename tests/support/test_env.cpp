#include "test_env.h"

#include <QDir>
#include <QtCore/private/qabstractanimation_p.h>
#include <QLocale>
#include <ctime>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& homeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void TestEnvironment::prepare(const QByteArray& timeZone)
{
    homeDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vendrova-test-XXXXXX"));
    const QByteArray home = homeDir()->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qunsetenv("XDG_DOCUMENTS_DIR");
    QDir(QString::fromUtf8(home)).mkpath(QStringLiteral("Documents"));
    // VENDROVA_TEST_TZ runs a test program in another zone (a second CTest
    // entry of the same program, e.g. one west of UTC).
    qputenv("TZ", qEnvironmentVariableIsSet("VENDROVA_TEST_TZ") ? qgetenv("VENDROVA_TEST_TZ") : timeZone);
    tzset();
    // The process locale is en_US unless CTest runs the test again under
    // another one (VENDROVA_TEST_LOCALE, e.g. C.UTF-8): what the program
    // shows must not depend on it.
    const QByteArray locale = qEnvironmentVariableIsEmpty("VENDROVA_TEST_LOCALE") ? QByteArray("en_US.UTF-8")
                                                                                   : qgetenv("VENDROVA_TEST_LOCALE");
    qputenv("LANG", locale);
    qputenv("LC_ALL", locale);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

QString TestEnvironment::home()
{
    return homeDir() ? homeDir()->path() : QDir::homePath();
}

QString TestEnvironment::documentsDir()
{
    return home() + QStringLiteral("/Documents");
}

void TestEnvironment::useTestDisplay()
{
    const QByteArray display = qgetenv("VENDROVA_TEST_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

void TestEnvironment::shortenAnimations()
{
    if (qgetenv("VENDROVA_TEST_ANIMATIONS") == "full")
        return;
    // Qt's slow-motion switch, the other way: every animation of this
    // thread advances a thousand times its frame's time, so the longest
    // (under a second) is done on the next frame. Timers are untouched.
    QUnifiedTimer* timer = QUnifiedTimer::instance();
    timer->setSlowdownFactor(0.001);
    timer->setSlowModeEnabled(true);
}
