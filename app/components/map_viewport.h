#pragma once
// The maths of the map pin picker's tile layer: Web Mercator (EPSG:3857)
// with 256-pixel tiles, the tiles that cover a view of a given size around
// a centre at a zoom level, and the conversions between positions and
// points of the view. QML: `MapViewport` (import Vendrova 1.0).
//
// Tiles come from the installation setting "tile_host" under the path
// "/{z}/{x}/{y}.png": a bare host means https, a value with "http://" or
// "https://" is used as written (tests point it at the fake backend).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace TileMath {
constexpr int kTileSize = 256;
constexpr int kMinDrawnZoom = 0;
constexpr int kMaxDrawnZoom = 19;
// The world's width in pixels at a zoom level.
double worldSize(int zoom);
// A position as a point of the world map at `zoom` (pixels from the top left
// corner of tile 0/0).
QPointF project(double latitude, double longitude, int zoom);
// The position of a world point at `zoom`; longitudes are wrapped into
// [-180, 180).
QPointF unproject(const QPointF& world, int zoom);   // x = longitude, y = latitude
// The tile service's base (scheme and host, no trailing slash), or empty
// when the setting is not a usable http(s) host.
QString tileBase();
QString tileUrl(int zoom, int x, int y);
// Same scheme, host and port as the tile service.
bool isTileRequest(const QUrl& url);
// Gives the program's network access the tile service's User-Agent (the
// installation setting "tile_user_agent") on every request to that
// service. The shell calls it once.
void installTileUserAgent();
} // namespace TileMath

class MapViewport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double centerLatitude READ centerLatitude WRITE setCenterLatitude NOTIFY viewChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude WRITE setCenterLongitude NOTIFY viewChanged)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    // One map per tile in view: "url", "x", "y" (the tile's top left corner
    // in the view), "key" ("z/x/y").
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY viewChanged)
public:
    using QObject::QObject;

    double centerLatitude() const { return m_latitude; }
    void setCenterLatitude(double value);
    double centerLongitude() const { return m_longitude; }
    void setCenterLongitude(double value);
    int zoom() const { return m_zoom; }
    void setZoom(int value);
    double viewWidth() const { return m_width; }
    void setViewWidth(double value);
    double viewHeight() const { return m_height; }
    void setViewHeight(double value);

    QVariantList tiles() const;

    // The view's point of a position, and the position of a view point
    // ({"latitude", "longitude"}).
    Q_INVOKABLE QPointF coordinateToScreen(double latitude, double longitude) const;
    Q_INVOKABLE QVariantMap screenToCoordinate(double x, double y) const;
    // Moves the map by a drag of (dx, dy) pixels: the content follows the
    // pointer.
    Q_INVOKABLE void panBy(double dx, double dy);
    // Centres the view on a position at a zoom level.
    Q_INVOKABLE void moveTo(double latitude, double longitude, int zoom);

signals:
    void viewChanged();

private:
    double m_latitude = 0;
    double m_longitude = 0;
    int m_zoom = 13;
    double m_width = 0;
    double m_height = 0;
};
