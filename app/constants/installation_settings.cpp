#include "constants/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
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
        {QStringLiteral("tile_host"), QStringLiteral("tile.openstreetmap.org")},
        {QStringLiteral("tile_user_agent"), QStringLiteral("com.vendrova.desktop")},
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

void load()
{
    Cache& c = cache();
    if (c.loaded)
        return;
    c.loaded = true;
    c.fileValues.clear();
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return;
    QSettings file(path, QSettings::IniFormat);
    for (const QString& key : file.allKeys()) {
        // Keys may stand in a section ("[installation]") or at the top.
        const QString bare = key.section(QLatin1Char('/'), -1);
        c.fileValues.insert(bare, file.value(key).toString());
    }
}

} // namespace

QString InstallationSettings::value(const QString& key)
{
    const QByteArray envName = "VENDROVA_" + key.toUpper().toUtf8();
    if (qEnvironmentVariableIsSet(envName.constData()))
        return qEnvironmentVariable(envName.constData());
    load();
    auto it = cache().fileValues.constFind(key);
    if (it != cache().fileValues.constEnd())
        return *it;
    return builtInDefault(key);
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
