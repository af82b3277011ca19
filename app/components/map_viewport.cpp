/*
 * Converts between latitude/longitude and pixel points of a Web Mercator world whose width doubles
 * with each zoom level, and lists the 256-pixel tiles that cover a view. TileMath holds the
 * projection and the tile service's address taken from installation settings. MapViewport keeps a
 * centre, zoom and view size; its setters, panBy and moveTo emit viewChanged, which also notifies
 * tiles. tiles, coordinateToScreen and screenToCoordinate all project the centre and offset by
 * half the view, so the view point (w/2, h/2) is the centre.
 */
#include "components/map_viewport.h"

#include "constants/installation_settings.h"
#include "api/engine_network.h"

#include <QUrl>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {
// Web Mercator stops short of the poles.
constexpr double kMaxLatitude = 85.05112878;
} // namespace

double TileMath::worldSize(int zoom)
{
    // ldexp(1, zoom) is 2^zoom: zoom 0 is one 256-pixel tile, zoom 13 is 2,097,152 pixels.
    return kTileSize * std::ldexp(1.0, zoom);
}

QPointF TileMath::project(double latitude, double longitude, int zoom)
{
    const double size = worldSize(zoom);
    // Clamping first keeps tan and 1/cos finite and y within 0..size.
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0 * size;
    // At zoom 0, (0, 0) gives x = 128 and y = 128, since log(0 + 1) = 0: the centre of the single
    // tile.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

QPointF TileMath::unproject(const QPointF& world, int zoom)
{
    const double size = worldSize(zoom);
    double longitude = world.x() / size * 360.0 - 180.0;
    // fmod keeps the sign, so negatives are shifted up: world x -64 at zoom 0 gives -270, then
    // -90, 270, and finally 90.
    longitude = std::fmod(longitude + 180.0, 360.0);
    if (longitude < 0)
        longitude += 360.0;
    longitude -= 180.0;
    // Inverse of project's y: y = size/2 gives the equator.
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {longitude, std::clamp(latitude, -kMaxLatitude, kMaxLatitude)};
}

QString TileMath::tileBase()
{
    QString host = InstallationSettings::value(u"tile_host"_s).trimmed();
    // Trailing slashes go so tileUrl's join never doubles them; an empty setting means no tiles.
    while (host.endsWith(u'/'))
        host.chop(1);
    if (host.isEmpty())
        return {};
    // A value without a scheme is taken as https; another scheme, an empty host or an invalid URL
    // gives empty.
    if (!host.contains(u"://"_s))
        host = u"https://"_s + host;
    const QUrl url(host);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
        return {};
    return host;
}

bool TileMath::isTileRequest(const QUrl& url)
{
    const QUrl base(tileBase());
    // port(-1) compares ports as written: a base without a port matches only requests that name
    // none, not an explicit :443.
    return base.isValid() && !base.host().isEmpty() && url.scheme() == base.scheme()
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == base.port(-1);
}

void TileMath::installTileUserAgent()
{
    // The setting is read on each matching request, so a changed User-Agent applies without
    // installing the rule again.
    AppNetworkAccessManager::setUserAgentRule([](const QUrl& url) -> std::optional<QString> {
        if (!isTileRequest(url))
            return std::nullopt;
        return InstallationSettings::value(u"tile_user_agent"_s);
    });
}

QString TileMath::tileUrl(int zoom, int x, int y)
{
    const QString base = tileBase();
    if (base.isEmpty())
        return {};
    return u"%1/%2/%3/%4.png"_s.arg(base).arg(zoom).arg(x).arg(y);
}

void MapViewport::setCenterLatitude(double value)
{
    if (value == m_latitude)
        return;
    m_latitude = value;
    emit viewChanged();
}

void MapViewport::setCenterLongitude(double value)
{
    if (value == m_longitude)
        return;
    m_longitude = value;
    emit viewChanged();
}

void MapViewport::setZoom(int value)
{
    if (value == m_zoom)
        return;
    m_zoom = value;
    emit viewChanged();
}

void MapViewport::setViewWidth(double value)
{
    if (value == m_width)
        return;
    m_width = value;
    emit viewChanged();
}

void MapViewport::setViewHeight(double value)
{
    if (value == m_height)
        return;
    m_height = value;
    emit viewChanged();
}

QVariantList MapViewport::tiles() const
{
    using namespace TileMath;
    QVariantList out;
    // Above the last level the service draws nothing (and below the first
    // there is no tile): the background shows.
    if (m_zoom < kMinDrawnZoom || m_zoom > kMaxDrawnZoom || m_width <= 0 || m_height <= 0)
        return out;
    const QPointF centre = project(m_latitude, m_longitude, m_zoom);
    const double left = centre.x() - m_width / 2;
    const double top = centre.y() - m_height / 2;
    // Tiles per row and column, 2^zoom.
    const qint64 count = qint64(1) << m_zoom;
    const qint64 firstX = qint64(std::floor(left / kTileSize));
    // The epsilon keeps an edge exactly on a tile boundary from adding the next tile: left 0 and
    // width 512 give columns 0 and 1 only.
    const qint64 lastX = qint64(std::floor((left + m_width - 1e-9) / kTileSize));
    const qint64 firstY = std::max<qint64>(0, qint64(std::floor(top / kTileSize)));
    // Rows stay within 0..count-1; columns do not, and wrap below.
    const qint64 lastY = std::min<qint64>(count - 1, qint64(std::floor((top + m_height - 1e-9) / kTileSize)));
    for (qint64 ty = firstY; ty <= lastY; ++ty) {
        for (qint64 tx = firstX; tx <= lastX; ++tx) {
            // The world repeats east and west.
            const qint64 wrapped = ((tx % count) + count) % count;
            const QString url = tileUrl(m_zoom, int(wrapped), int(ty));
            // Without a usable tile host every URL is empty and the list stays empty.
            if (url.isEmpty())
                continue;
            QVariantMap tile;
            tile.insert(u"url"_s, url);
            // The tile's corner relative to the view's top left, negative for tiles cut by the
            // edge.
            tile.insert(u"x"_s, double(tx) * kTileSize - left);
            tile.insert(u"y"_s, double(ty) * kTileSize - top);
            tile.insert(u"key"_s, u"%1/%2/%3"_s.arg(m_zoom).arg(tx).arg(ty));
            out.append(tile);
        }
    }
    return out;
}

QPointF MapViewport::coordinateToScreen(double latitude, double longitude) const
{
    const QPointF centre = TileMath::project(m_latitude, m_longitude, m_zoom);
    const QPointF point = TileMath::project(latitude, longitude, m_zoom);
    // The centre itself maps to (width/2, height/2).
    return {point.x() - centre.x() + m_width / 2, point.y() - centre.y() + m_height / 2};
}

QVariantMap MapViewport::screenToCoordinate(double x, double y) const
{
    const QPointF centre = TileMath::project(m_latitude, m_longitude, m_zoom);
    const QPointF world(centre.x() + x - m_width / 2, centre.y() + y - m_height / 2);
    const QPointF position = TileMath::unproject(world, m_zoom);
    return {{u"latitude"_s, position.y()}, {u"longitude"_s, position.x()}};
}

void MapViewport::panBy(double dx, double dy)
{
    const QPointF centre = TileMath::project(m_latitude, m_longitude, m_zoom);
    // Subtracting the drag moves the centre against the pointer, so the content follows it;
    // unproject also wraps the longitude and clamps the latitude.
    const QPointF position = TileMath::unproject(QPointF(centre.x() - dx, centre.y() - dy), m_zoom);
    m_latitude = position.y();
    m_longitude = position.x();
    emit viewChanged();
}

void MapViewport::moveTo(double latitude, double longitude, int zoom)
{
    // Only the latitude is clamped; the longitude is stored as given, and a zoom outside 0..19
    // leaves tiles empty.
    m_latitude = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
    m_longitude = longitude;
    m_zoom = zoom;
    emit viewChanged();
}
