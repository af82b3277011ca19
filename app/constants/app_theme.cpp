/*
 * Decides whether the app is dark and loads bundled fonts. An explicit dark or light mode wins. In
 * system mode the answer comes from an injected source if one is set, else from the desktop
 * settings portal's color-scheme over the D-Bus session bus, else from the window palette's
 * lightness. Portal reads are asynchronous and numbered so that late replies are dropped, and
 * changed fires only when the mode or the effective darkness changes.
 */
#include "constants/app_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFontDatabase>
#include <QResource>
#include <QSet>
#include <functional>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Process-wide; once set, it replaces both portal and palette, and portal replies and
// announcements are ignored.
AppTheme::SystemThemeSource& sourceOverride()
{
    static AppTheme::SystemThemeSource source;
    return source;
}

AppTheme::SavedModeSource& savedModeSource()
{
    static AppTheme::SavedModeSource source;
    return source;
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// 0: no preference or unreadable, 1: dark, 2: light. The value arrives as a
// variant, sometimes wrapped in a second one.
int schemeOf(QVariant v)
{
    // Unwraps nested D-Bus variants; a value above 2 or a non-number counts as 0.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme <= 2 ? int(scheme) : 0;
}

bool paletteIsDark()
{
    // Without a QGuiApplication there is no palette, so the answer is light.
    return qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

AppTheme* AppTheme::instance()
{
    // Created on first use and never deleted, so the pointer stays valid for the whole process.
    static AppTheme* theme = new AppTheme();
    return theme;
}

AppTheme::AppTheme()
{
    // Starts from the override or the palette, since the portal has not answered yet.
    m_systemDark = systemPrefersDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
    if (!sourceOverride())
        readPortal();
}

void AppTheme::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // Each read and each announcement bumps the counter; the reply handler drops any reply whose
    // number is no longer current.
    const quint64 reading = ++m_portalReading;
    // A timeout after 2000 ms or an error reply sets scheme 0, which falls back to the palette.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, reading] {
        watcher->deleteLater();
        if (reading != m_portalReading || sourceOverride())
            return;
        const QDBusMessage reply = watcher->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        setPortalScheme(answered ? schemeOf(reply.arguments().first()) : 0);
    });
}

void AppTheme::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kAppearance || key != kColorScheme || sourceOverride())
        return;
    // The announced value is the answer: a reading still under way is older.
    ++m_portalReading;
    setPortalScheme(schemeOf(value.variant()));
}

void AppTheme::setPortalScheme(int scheme)
{
    m_portalScheme = scheme;
    updateSystemDark();
}

bool AppTheme::systemPrefersDark() const
{
    if (sourceOverride())
        return sourceOverride()();
    switch (m_portalScheme) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return paletteIsDark();
    }
}

void AppTheme::updateSystemDark()
{
    // Only a flip of the effective result emits; in dark or light mode, system changes update
    // m_systemDark silently.
    const bool before = isDark();
    m_systemDark = systemPrefersDark();
    if (before != isDark())
        emit changed();
}

void AppTheme::setSystemThemeSource(SystemThemeSource source)
{
    sourceOverride() = std::move(source);
    // Goes through instance(), so installing a source also creates the theme.
    instance()->refreshSystemTheme();
}

void AppTheme::refreshSystemTheme()
{
    // The palette may have changed; the portal's last answer holds until
    // its new one arrives.
    updateSystemDark();
    if (!sourceOverride())
        readPortal();
}

void AppTheme::setSavedModeSource(SavedModeSource source)
{
    savedModeSource() = std::move(source);
}

void AppTheme::loadSavedMode()
{
    // No source or no saved value gives an empty mode, which becomes system.
    const std::optional<QString> saved = savedModeSource() ? savedModeSource()() : std::nullopt;
    setThemeMode(saved.value_or(QString()));
}

void AppTheme::setThemeMode(const QString& mode)
{
    // Any string other than exactly "dark" or "light", a different letter case included, becomes
    // "system".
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

namespace {

// Registers the bundled font files that `wanted` accepts and that are not
// registered yet.
void registerFonts(const std::function<bool(const QString&)>& wanted)
{
    // Kept across calls, so loadFonts after loadFirstFrameFonts registers only the files not yet
    // added.
    static QSet<QString> registered;
    const QStringList files = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.woff")}, QDir::Files);
    for (const QString& file : files) {
        if (registered.contains(file) || !wanted(file))
            continue;
        registered.insert(file);
        const QString path = QStringLiteral(":/fonts/") + file;
        // An uncompressed resource is registered from the library's own
        // data, which stays mapped for the life of the process: no copy of
        // every font on the heap, and only the pages the font engine reads
        // become resident.
        const QResource resource(path);
        // Compressed or unreadable resources are registered by path instead.
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
            QFontDatabase::addApplicationFontFromData(
                QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
        else
            QFontDatabase::addApplicationFont(path);
    }
}

} // namespace

void AppTheme::loadFonts()
{
    registerFonts([](const QString&) { return true; });
}

void AppTheme::loadFirstFrameFonts()
{
    // Only the two faces needed for the first frame; the rest wait for loadFonts.
    registerFonts([](const QString& file) {
        return file == QLatin1String("Mulish_400Regular.ttf") || file == QLatin1String("Mulish_900Black.ttf");
    });
}
