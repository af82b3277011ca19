#pragma once
// The Material style's elevation shadow under a rounded item
// ("ElevationShadow" in QML), drawn as one mesh of vertex colours instead
// of the style's offscreen layers and shader effects. It covers the item it
// shadows (same geometry) and reaches past it. Each point is what the
// style's three box shadows of `elevation` give there (the same glow
// formula, evaluated at the mesh's vertices), so the look is the style's;
// what it saves is the drawing: no layer, no shader of its own, so no
// pipeline of its own for a software rasteriser to compile. The mesh
// (32 × 32) matches the style within 3 levels of 255 for the round buttons
// (circles and rounded buttons up to some 150 px wide, elevations 6 and
// 12); it is coarser for square corners, much wider items and the sharp
// shadows of elevations 1 to 3, which no button has.

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

class ElevationShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int elevation READ elevation WRITE setElevation NOTIFY elevationChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit ElevationShadow(QQuickItem* parent = nullptr);

    int elevation() const { return m_elevation; }
    void setElevation(int elevation);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The shadow's opacity (0..1) at (x, y) in the item's coordinates, for
    // an item of `size` with corners of `radius`.
    static double alphaAt(int elevation, QSizeF size, qreal radius, QPointF point);
    // The area the shadow reaches, in the item's coordinates.
    static QRectF reach(int elevation, QSizeF size, qreal radius);

signals:
    void elevationChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    int m_elevation = 0;
    qreal m_radius = 0;
};
