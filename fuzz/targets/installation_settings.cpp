// The installation settings file ("key = value" lines) as written by hand:
// every key reads the value its last line gives, trimmed and without one
// pair of surrounding quotes, or its built-in default when the file gives
// none (or only an empty one); the API bases never end with "/", and a key
// with a default never reads as empty.
//
// Input: the file's bytes.

#include "fuzz_check.h"

#include "constants/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

QString settingsFile()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("vendrova-fuzz-settings-%1.ini")
                                                    .arg(QString::number(qint64(getpid()))));
        qputenv("VENDROVA_SETTINGS_FILE", QFile::encodeName(p));
        // Only the file speaks here.
        for (const QString& key : InstallationSettings::keys())
            qunsetenv(("VENDROVA_" + key.toUpper().toUtf8()).constData());
        return p;
    }();
    return path;
}

// What a person reading the file expects for `key`: the value of the last
// line "key = value" outside comments, or nothing.
QString lastValueOf(const QString& fileText, const QString& key)
{
    QString found;
    for (const QString& raw : fileText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != key)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.mid(1, value.size() - 2);
        found = value;
    }
    return found;
}

bool isApiBase(const QString& key)
{
    return key == QLatin1String("api_url") || key == QLatin1String("geo_api_url");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = settingsFile();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    InstallationSettings::reload();

    QString fileText = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (fileText.startsWith(QChar(0xFEFF)))
        fileText.remove(0, 1);

    for (const QString& key : InstallationSettings::keys()) {
        const QString value = InstallationSettings::value(key);
        QString fromFile = lastValueOf(fileText, key);
        QString builtIn = InstallationSettings::builtInDefault(key);
        if (isApiBase(key)) {
            while (fromFile.endsWith(QLatin1Char('/')))
                fromFile.chop(1);
            while (builtIn.endsWith(QLatin1Char('/')))
                builtIn.chop(1);
            FUZZ_CHECK(!value.endsWith(QLatin1Char('/')));
        }
        // The file's value when it gives one, else the built-in default.
        FUZZ_CHECK(value == (fromFile.isEmpty() ? builtIn : fromFile));
        // A key with a default never reads as empty.
        if (!builtIn.isEmpty())
            FUZZ_CHECK(!value.isEmpty());
        // A value is one line.
        FUZZ_CHECK(!value.contains(QLatin1Char('\n')));
    }
    return 0;
}
