#pragma once
// Where a picture on any screen may come from: http or https (with a host),
// the program's own resources (qrc:), or a file inside the program's media
// folder or its cache folder. One check on the QML engine (a URL
// interceptor), which every Image, icon and other source the engine
// resolves passes through before anything is read: a screen cannot skip it
// by forgetting its own. A picture address from an answer, the cart file or
// the database that names any other local file (file:///etc/..., a Windows
// share file://host/...), an inline data: picture or another scheme is
// replaced by an empty address, so the Image shows its empty or error
// state and the file is never opened.

#include <QSet>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace PictureSource {

// The rule: http or https with a host; qrc:; a local file whose canonical
// path (symbolic links resolved) lies inside the media folder or the
// program's cache folder.
bool mayLoad(const QUrl& url);

// Puts the check on `engine` (once per engine).
void install(QQmlEngine* engine);

// Addresses the check refused in this process, each logged once.
QSet<QString> refused();
void clearRefused();

} // namespace PictureSource
