#pragma once
// Writes a planted source into a small tree of a check's test, and lists a
// tree's sources for a check to read.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

inline void writeFile(const QDir& root, const QString& relative, const QByteArray& text)
{
    QVERIFY(root.mkpath(QFileInfo(root.filePath(relative)).path()));
    QFile f(root.filePath(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The files matching `nameFilters` below `root`/`folder` (those that
// exist), sorted.
inline QStringList sourcesUnder(const QString& root, const QStringList& folders, const QStringList& nameFilters)
{
    const QDir base(root);
    QStringList paths;
    for (const QString& folder : folders) {
        if (!base.exists(folder))
            continue;
        QStringList found;
        QDirIterator it(base.filePath(folder), nameFilters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        paths << found;
    }
    return paths;
}

// A planted source read by a check's `faultsIn(path, text)` and, planted in a
// tree of its own, by its `scanTree(root)`: both find `expected`.
template <typename FaultsIn, typename ScanTree>
void checkPlanted(const QString& path, const QByteArray& text, const QStringList& expected, FaultsIn faultsIn,
                  ScanTree scanTree)
{
    QCOMPARE(faultsIn(path, QString::fromUtf8(text)), expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(QDir(dir.path()), path, text);
    QCOMPARE(scanTree(dir.path()), expected);
}
