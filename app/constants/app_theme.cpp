#include "constants/app_theme.h"

#include "storage/session_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace {

AppTheme::SystemThemeSource& sourceOverride()
{
    static AppTheme::SystemThemeSource source;
    return source;
}

// 0: no preference or no portal, 1: dark, 2: light.
int portalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    // The value arrives as a variant, sometimes wrapped in a second one.
    QVariant v = reply.arguments().first();
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme <= 2 ? int(scheme) : 0;
}

} // namespace

AppTheme* AppTheme::instance()
{
    static AppTheme* theme = new AppTheme();
    return theme;
}

AppTheme::AppTheme()
{
    m_systemDark = readSystemPrefersDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
}

void AppTheme::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant&)
{
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        refreshSystemTheme();
}

void AppTheme::setSystemThemeSource(SystemThemeSource source)
{
    sourceOverride() = std::move(source);
    instance()->refreshSystemTheme();
}

bool AppTheme::readSystemPrefersDark()
{
    if (sourceOverride())
        return sourceOverride()();
    switch (portalColorScheme()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        break;
    }
    if (!qGuiApp)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void AppTheme::refreshSystemTheme()
{
    const bool before = isDark();
    m_systemDark = readSystemPrefersDark();
    if (before != isDark())
        emit changed();
}

void AppTheme::loadSavedMode()
{
    const auto saved = SessionManager::getSavedThemeMode();
    setThemeMode(saved.value_or(QString()));
}

void AppTheme::setThemeMode(const QString& mode)
{
    const QString normalised = (mode == QLatin1String("dark") || mode == QLatin1String("light"))
                                   ? mode
                                   : QStringLiteral("system");
    if (normalised == m_mode)
        return;
    m_mode = normalised;
    emit changed();
}

bool AppTheme::isDark() const
{
    if (m_mode == QLatin1String("dark"))
        return true;
    if (m_mode == QLatin1String("light"))
        return false;
    return m_systemDark;
}

void AppTheme::loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QStringList files = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
}
