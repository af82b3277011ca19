#include "services/platform/screen_retriever.h"

#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

namespace {
QSize sizeFrom(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return QSize(qRound(map.value(u"width"_s).toDouble()), qRound(map.value(u"height"_s).toDouble()));
}
} // namespace

ScreenDisplay ScreenDisplay::fromMap(const QVariantMap& map)
{
    ScreenDisplay d;
    d.id = map.value(u"id"_s).toString();
    d.name = map.value(u"name"_s).toString();
    d.size = sizeFrom(map.value(u"size"_s));
    const QVariantMap position = map.value(u"visiblePosition"_s).toMap();
    d.visiblePosition = QPoint(qRound(position.value(u"x"_s).toDouble()), qRound(position.value(u"y"_s).toDouble()));
    d.visibleSize = sizeFrom(map.value(u"visibleSize"_s));
    bool ok = false;
    const double scale = map.value(u"scaleFactor"_s).toDouble(&ok);
    d.scaleFactor = ok && scale > 0 ? scale : 1.0;
    return d;
}

QCoro::Task<ScreenDisplay> ScreenRetriever::getPrimaryDisplay()
{
    const QVariant r = co_await PlatformChannels::channel(u"screen_retriever"_s).invokeMethod(u"getPrimaryDisplay"_s);
    co_return ScreenDisplay::fromMap(r.toMap());
}

QCoro::Task<QList<ScreenDisplay>> ScreenRetriever::getAllDisplays()
{
    const QVariant r = co_await PlatformChannels::channel(u"screen_retriever"_s).invokeMethod(u"getAllDisplays"_s);
    QList<ScreenDisplay> displays;
    for (const QVariant& item : r.toList())
        displays.append(ScreenDisplay::fromMap(item.toMap()));
    co_return displays;
}
