#pragma once
// The program's files are its user's alone: every file it makes is 0600 and
// every folder of its own 0700. One place says how, for the database and
// its journals, the profile's lock, the preferences, the cart, the crash
// reports not yet sent, the picture caches, the media copies and the PDFs
// it saves.
//
// On Linux the modes are the file system's own. On Windows a file or folder
// created here gets an access list of its owner alone (Qt maps the modes to
// an ACL when it creates); changing the mode of one that exists only sets
// or clears its read-only flag there, and such a file stays private through
// the access list it inherits from the user's profile folders.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace PrivateFiles {

inline constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes `folder` and every missing folder above it, each one made 0700.
// A folder of the program's own (`own`) is set 0700 when it was there
// already; a folder that is not (the documents folder that holds the
// database) keeps its mode. False when it cannot be made.
bool makeFolder(const QString& folder, bool own = true);

// Sets the existing file `path` 0600. True when there is no such file.
bool restrictFile(const QString& path);

// Makes the file `path` (empty) as 0600 when it does not exist, else sets
// it 0600: for a file another part of the toolkit writes afterwards, which
// keeps the mode it finds.
bool prepareFile(const QString& path);

// Opens `file` for writing and makes its temporary copy 0600 before a byte
// is written (QSaveFile keeps the mode of the file it replaces, or makes a
// new one by the process's umask).
bool openForWriting(QSaveFile& file);

// Writes `bytes` to `path` in one piece (the old file is replaced only
// once the new one is whole) as a 0600 file. `error` (when given) says why
// it failed.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The process's own default for what it makes afterwards (umask 077 on
// Linux; nothing on Windows): a second line for files the toolkit makes
// itself (the disk cache's inner folders, a settings file's lock). The
// explicit modes above never rely on it.
void restrictProcessDefault();

} // namespace PrivateFiles
