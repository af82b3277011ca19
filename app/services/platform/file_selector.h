#pragma once
// Choosing files with the desktop's own dialog, through the file_selector
// plugin ("file_selector" channel):
//   openFile {acceptedTypeGroups: [{label, extensions, mimeTypes}],
//             initialDirectory, confirmButtonText} -> the chosen path, or
//             null when the user cancelled.
// The plugin uses the XDG desktop portal's file chooser when one answers on
// the session bus, else Qt's own file dialog.

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

struct FileTypeGroup {
    QString label;
    QStringList extensions;   // without the dot: "jpg", "png"
    QStringList mimeTypes;
};

class FileSelector {
public:
    // Nothing when the user picked nothing. Throws engine::MethodError when
    // the plugin fails.
    static QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups, QString confirmButtonText = {});
    // The one group of pictures a listing may carry.
    static FileTypeGroup imageGroup();
};
