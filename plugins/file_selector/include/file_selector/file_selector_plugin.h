#pragma once
// File dialogs, on the "file_selector" channel:
//   openFile {acceptedTypeGroups: [{label, extensions, mimeTypes}],
//             initialDirectory, confirmButtonText}
//     -> the chosen file's local path, or null when the user cancelled.
// Where the XDG desktop portal answers on the session bus, its file chooser
// (org.freedesktop.portal.FileChooser.OpenFile) is asked, so the desktop's
// own dialog opens (and a sandboxed program gets access to the file);
// otherwise Qt's file dialog (QtQuick.Dialogs) opens over the window.
// One dialog at a time: a second openFile while one is open fails with
// "already_active".

#include <QObject>
#include <QString>

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(FILE_SELECTOR_PLUGIN_BUILDING)
#    define FILE_SELECTOR_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define FILE_SELECTOR_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define FILE_SELECTOR_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" FILE_SELECTOR_PLUGIN_EXPORT void FileSelectorPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

// Tests: the Qt dialog currently open (a QtQuick.Dialogs FileDialog), or
// nullptr; and whether the portal is tried at all.
FILE_SELECTOR_PLUGIN_EXPORT QObject* FileSelectorPluginOpenDialogForTests();
