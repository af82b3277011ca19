#pragma once
// Every host setting of the installation on loopback, for the benchmarks:
// nothing a benchmark does may look up or reach a real host. URL and origin
// settings become the given loopback origin (keeping their path), bare host
// settings its host and port; the settings without a default (the
// geography base, which then follows the API, and the crash-report DSN,
// which is then off) stay empty, whatever the environment or a settings
// file beside the program said.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdio>

#include "constants/installation_settings.h"

namespace loopback {

inline QByteArray variableOf(const QString& key)
{
    return "VENDROVA_" + key.toUpper().toUtf8();
}

// The environment variables that put every host setting on `origin`
// ("http://127.0.0.1:PORT"); an empty value means "unset".
inline QList<QPair<QByteArray, QByteArray>> environment(const QString& origin)
{
    const QUrl base(origin);
    const QString hostAndPort = base.host() + (base.port() > 0 ? QStringLiteral(":%1").arg(base.port()) : QString());
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QString& key : InstallationSettings::hostKeys()) {
        const QString builtIn = InstallationSettings::builtInDefault(key);
        QString value;
        if (builtIn.contains(QStringLiteral("://")))
            value = origin + QUrl(builtIn).path();
        else if (!builtIn.isEmpty())
            value = hostAndPort;
        out.append({variableOf(key), value.toUtf8()});
    }
    // No settings file: only the environment and the built-in defaults.
    out.append({"VENDROVA_SETTINGS_FILE", QDir::temp().filePath(QStringLiteral("vendrova-no-settings-file.ini")).toUtf8()});
    return out;
}

// The host a setting's value names ("" for an empty value).
inline QString hostOf(const QString& value)
{
    if (value.trimmed().isEmpty())
        return {};
    const QString url = value.contains(QStringLiteral("://")) ? value : QStringLiteral("https://") + value;
    return QUrl(url).host();
}

// Sets the variables in this process and re-reads the settings.
inline void apply(const QString& origin)
{
    for (const auto& [name, value] : environment(origin)) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    InstallationSettings::reload();
}

// The host settings whose value names anything but 127.0.0.1.
inline QStringList offLoopback()
{
    QStringList out;
    for (const QString& key : InstallationSettings::hostKeys()) {
        const QString host = hostOf(InstallationSettings::value(key));
        if (!host.isEmpty() && host != QStringLiteral("127.0.0.1"))
            out << key + QStringLiteral("=") + host;
    }
    return out;
}

// Prints the check; false when a host setting names another host.
inline bool report()
{
    const QStringList off = offLoopback();
    const QStringList keys = InstallationSettings::hostKeys();
    if (!off.isEmpty()) {
        std::printf("host settings not on loopback: %s\n", qPrintable(off.join(QStringLiteral(", "))));
        return false;
    }
    std::printf("host settings: all %lld on 127.0.0.1 or off\n", qint64(keys.size()));
    return true;
}

} // namespace loopback
