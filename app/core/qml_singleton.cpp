/*
 * Marks an object as C++-owned so no QML engine deletes it; null is ignored.
 */
#include "core/qml_singleton.h"

#include <QJSEngine>

void QmlSingleton::keepInCpp(QObject* object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
}
