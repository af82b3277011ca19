/*
 * Reads displays from the "screen_retriever" channel and turns each answer map into a
 * ScreenDisplay through fromMap, guarding every number. pixels rounds a value to an int and maps
 * non-numbers and magnitudes of a million or more to 0. A missing or non-positive scale factor
 * falls back to 1.0. getAllDisplays keeps the plugin's order.
 */
#include "services/platform/screen_retriever.h"

#include "services/platform/platform_channels.h"
#include "helpers/outside_values.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A length or a position in pixels, rounded; 0 when it is no number or
// beyond any screen.
int pixels(const QVariant& value)
{
    const auto n = Outside::number(value);
    // Example: 1919.6 gives 1920 and 2e6 gives 0; the bound also keeps the value well inside int's
    // range before qRound.
    return n && std::fabs(*n) < 1e6 ? qRound(*n) : 0;
}

QSize sizeFrom(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    // A missing or non-map size converts to an empty map, so its width and height come out as 0.
    return QSize(pixels(map.value(u"width"_s)), pixels(map.value(u"height"_s)));
}
} // namespace

ScreenDisplay ScreenDisplay::fromMap(const QVariantMap& map)
{
    ScreenDisplay d;
    d.id = map.value(u"id"_s).toString();
    d.name = map.value(u"name"_s).toString();
    d.size = sizeFrom(map.value(u"size"_s));
    const QVariantMap position = map.value(u"visiblePosition"_s).toMap();
    d.visiblePosition = QPoint(pixels(position.value(u"x"_s)), pixels(position.value(u"y"_s)));
    d.visibleSize = sizeFrom(map.value(u"visibleSize"_s));
    const auto scale = Outside::number(map.value(u"scaleFactor"_s));
    // Example: a scaleFactor of 0 or -2 gives 1.0, while 1.5 stays 1.5.
    d.scaleFactor = scale && *scale > 0 ? *scale : 1.0;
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
    // A non-map item is kept as a display with empty texts and zero geometry, not skipped.
    for (const QVariant& item : r.toList())
        displays.append(ScreenDisplay::fromMap(item.toMap()));
    co_return displays;
}
