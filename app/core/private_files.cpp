#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace PrivateFiles {

bool makeFolder(const QString& folder, bool own)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(absolute);
    if (info.isDir())
        return !own || QFile::setPermissions(absolute, kFolderMode);
    if (info.exists())
        return false;   // a file in the way
    // The missing folders, outermost first, each made with its mode (on
    // Windows with an access list of the owner alone).
    QStringList missing;
    for (QString path = absolute; !QFileInfo(path).isDir();) {
        if (QFileInfo::exists(path))
            return false;   // a file in the way
        missing.prepend(path);
        const QString up = QFileInfo(path).path();
        if (up == path)
            return false;   // no root to make it under
        path = up;
    }
    for (const QString& path : std::as_const(missing)) {
        if (QDir().mkdir(path, kFolderMode))
            continue;
        if (!QFileInfo(path).isDir())   // not made by another process meanwhile
            return false;
    }
    return true;
}

bool restrictFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::setPermissions(path, kFileMode);
}

bool prepareFile(const QString& path)
{
    QFile file(path);
    if (file.exists())
        return file.setPermissions(kFileMode);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode))
        return true;
    // Made by someone else since the check: give it the mode.
    return QFileInfo::exists(path) && QFile::setPermissions(path, kFileMode);
}

bool openForWriting(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary copy, which becomes the file at commit.
    if (!file.setPermissions(kFileMode)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const bool ok = openForWriting(file) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

void restrictProcessDefault()
{
#ifndef Q_OS_WIN
    ::umask(S_IRWXG | S_IRWXO);
#endif
}

} // namespace PrivateFiles
