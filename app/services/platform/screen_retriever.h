#pragma once
// Screens and their geometry, through the screen_retriever plugin.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

struct ScreenDisplay {
    QString id;
    QString name;
    QSize size;              // logical pixels
    QPoint visiblePosition;  // top left of the part windows may use
    QSize visibleSize;
    double scaleFactor = 1.0;

    static ScreenDisplay fromMap(const QVariantMap& map);
};

class ScreenRetriever {
public:
    // Both throw engine::MethodError when the plugin fails.
    static QCoro::Task<ScreenDisplay> getPrimaryDisplay();
    static QCoro::Task<QList<ScreenDisplay>> getAllDisplays();
};
