#pragma once
// Writes a planted source into a small tree of a check's test.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

inline void writeFile(const QDir& root, const QString& relative, const QByteArray& text)
{
    QVERIFY(root.mkpath(QFileInfo(root.filePath(relative)).path()));
    QFile f(root.filePath(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
