#pragma once
// A test's own folder inside the program's cache folder: pages and pictures
// a test writes there load as the program's own files do (the pictures'
// check lets the cache folder through), with no exception for tests.

#include <QDir>
#include <QStandardPaths>
#include <QString>

// The template for a QTemporaryDir in the program's cache folder (made
// first, as the program makes it).
inline QString programCacheTemplate()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return cache + QStringLiteral("/test-XXXXXX");
}
