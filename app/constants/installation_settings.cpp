#include "constants/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFile>
#include <utility>
#include <vector>

namespace {

// The one table of installation settings, their built-in defaults, and
// whether the value names a place the program reaches or links to (a host,
// an origin or a URL).
struct Setting {
    QString key;
    QString value;
    bool namesHost = false;
};

const std::vector<Setting>& defaults()
{
    static const std::vector<Setting> table = {
        {QStringLiteral("api_url"), QStringLiteral("https://api.vendrova.com/api"), true},
        {QStringLiteral("socket_url"), QStringLiteral("https://api.vendrova.com"), true},
        // Host of the geography look-ups; empty: the API base.
        {QStringLiteral("geo_api_url"), QString(), true},
        // Empty: crash reports are off unless an installation names its DSN.
        {QStringLiteral("sentry_dsn"), QString(), true},
        {QStringLiteral("firebase_api_key"), QString()},
        {QStringLiteral("firebase_app_id"), QString()},
        {QStringLiteral("firebase_messaging_sender_id"), QString()},
        {QStringLiteral("firebase_project_id"), QStringLiteral("vendrova")},
        {QStringLiteral("firebase_auth_domain"), QStringLiteral("vendrova.firebaseapp.com"), true},
        {QStringLiteral("firebase_storage_bucket"), QStringLiteral("vendrova.appspot.com"), true},
        {QStringLiteral("firebase_measurement_id"), QString()},
        {QStringLiteral("site_host"), QStringLiteral("vendrova.com"), true},
        // The messaging share links of the referral catalogue ("https://<host>/?text=...").
        {QStringLiteral("whatsapp_host"), QStringLiteral("wa.me"), true},
        // The one-line tagline in the wholesale price list's footer.
        {QStringLiteral("pricelist_tagline"), QStringLiteral("The marketplace for every business")},
        // The avatar-image service of the marketplace (pictures from initials).
        {QStringLiteral("avatar_host"), QStringLiteral("ui-avatars.com"), true},
        {QStringLiteral("tile_host"), QStringLiteral("tile.openstreetmap.org"), true},
        {QStringLiteral("tile_user_agent"), QStringLiteral("com.vendrova.desktop")},
        // The placeholder pictures of a business without its own logo or banner.
        {QStringLiteral("placeholder_image_url"), QStringLiteral("https://picsum.photos"), true},
        // The links of the update check (only the desktop one is opened here).
        {QStringLiteral("android_store_url"), QStringLiteral("https://play.google.com/store/apps/details?id=com.vendrova.app"), true},
        {QStringLiteral("ios_store_url"), QStringLiteral("https://apps.apple.com/app/vendrova"), true},
        {QStringLiteral("desktop_download_url"), QStringLiteral("https://vendrova.com/download"), true},
    };
    return table;
}

struct Cache {
    bool loaded = false;
    QHash<QString, QString> fileValues;
};

Cache& cache()
{
    static Cache c;
    return c;
}

QString settingsFilePath()
{
    const QString fromEnv = qEnvironmentVariable("VENDROVA_SETTINGS_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("vendrova.ini"));
}

// One line of the settings file: "key = value". Everything after the first
// "=" is the value as written (commas, semicolons, "#" and backslashes
// included), trimmed, and without one pair of surrounding double quotes.
// Lines beginning with ";" or "#" are comments; "[section]" lines only
// group keys.
void readLine(const QString& raw, QHash<QString, QString>& into)
{
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
        || line.startsWith(QLatin1Char('[')))
        return;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    into.insert(key, value);
}

void load()
{
    Cache& c = cache();
    if (c.loaded)
        return;
    c.loaded = true;
    c.fileValues.clear();
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString& line : text.split(QLatin1Char('\n')))
        readLine(line, c.fileValues);
}

// The API bases are written without a trailing slash, so that the paths
// built on them never hold "//".
QString normalised(const QString& key, QString value)
{
    if (key == QLatin1String("api_url") || key == QLatin1String("geo_api_url")) {
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
    }
    return value;
}

} // namespace

QString InstallationSettings::value(const QString& key)
{
    // An empty (or blank) value, in the environment or the file, means the
    // next source.
    // An API base of slashes only is empty too once they are dropped.
    const QByteArray envName = "VENDROVA_" + key.toUpper().toUtf8();
    const QString fromEnv = normalised(key, qEnvironmentVariable(envName.constData()));
    if (!fromEnv.trimmed().isEmpty())
        return fromEnv;
    load();
    const QString fromFile = normalised(key, cache().fileValues.value(key));
    if (!fromFile.isEmpty())
        return fromFile;
    return normalised(key, builtInDefault(key));
}

QStringList InstallationSettings::keys()
{
    QStringList out;
    for (const Setting& s : defaults())
        out << s.key;
    return out;
}

QStringList InstallationSettings::hostKeys()
{
    QStringList out;
    for (const Setting& s : defaults()) {
        if (s.namesHost)
            out << s.key;
    }
    return out;
}

QString InstallationSettings::builtInDefault(const QString& key)
{
    for (const Setting& s : defaults()) {
        if (s.key == key)
            return s.value;
    }
    return {};
}

void InstallationSettings::reload()
{
    cache().loaded = false;
    load();
}
