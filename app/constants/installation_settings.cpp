#include "constants/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFile>
#include <utility>
#include <vector>

namespace {

// The one table of installation settings and their built-in defaults.
const std::vector<std::pair<QString, QString>>& defaults()
{
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("api_url"), QStringLiteral("https://api.vendrova.com/api")},
        {QStringLiteral("socket_url"), QStringLiteral("https://api.vendrova.com")},
        // Host of the geography look-ups; empty: the API base.
        {QStringLiteral("geo_api_url"), QString()},
        // Empty: crash reports are off unless an installation names its DSN.
        {QStringLiteral("sentry_dsn"), QString()},
        {QStringLiteral("firebase_api_key"), QString()},
        {QStringLiteral("firebase_app_id"), QString()},
        {QStringLiteral("firebase_messaging_sender_id"), QString()},
        {QStringLiteral("firebase_project_id"), QStringLiteral("vendrova")},
        {QStringLiteral("firebase_auth_domain"), QStringLiteral("vendrova.firebaseapp.com")},
        {QStringLiteral("firebase_storage_bucket"), QStringLiteral("vendrova.appspot.com")},
        {QStringLiteral("firebase_measurement_id"), QString()},
        {QStringLiteral("site_host"), QStringLiteral("vendrova.com")},
        // The avatar-image service of the marketplace (pictures from initials).
        {QStringLiteral("avatar_host"), QStringLiteral("ui-avatars.com")},
        {QStringLiteral("tile_host"), QStringLiteral("tile.openstreetmap.org")},
        {QStringLiteral("tile_user_agent"), QStringLiteral("com.vendrova.desktop")},
        // The placeholder pictures of a business without its own logo or banner.
        {QStringLiteral("placeholder_image_url"), QStringLiteral("https://picsum.photos")},
        // The links of the update check (only the desktop one is opened here).
        {QStringLiteral("android_store_url"), QStringLiteral("https://play.google.com/store/apps/details?id=com.vendrova.app")},
        {QStringLiteral("ios_store_url"), QStringLiteral("https://apps.apple.com/app/vendrova")},
        {QStringLiteral("desktop_download_url"), QStringLiteral("https://vendrova.com/download")},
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
    // built-in default.
    const QByteArray envName = "VENDROVA_" + key.toUpper().toUtf8();
    const QString fromEnv = qEnvironmentVariable(envName.constData());
    if (!fromEnv.trimmed().isEmpty())
        return normalised(key, fromEnv);
    load();
    const QString fromFile = cache().fileValues.value(key);
    if (!fromFile.isEmpty())
        return normalised(key, fromFile);
    return normalised(key, builtInDefault(key));
}

QStringList InstallationSettings::keys()
{
    QStringList out;
    for (const auto& [key, value] : defaults())
        out << key;
    return out;
}

QString InstallationSettings::builtInDefault(const QString& key)
{
    for (const auto& [k, v] : defaults()) {
        if (k == key)
            return v;
    }
    return {};
}

void InstallationSettings::reload()
{
    cache().loaded = false;
    load();
}
