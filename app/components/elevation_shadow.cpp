/*
 * Draws a drop shadow as a 32 × 32 grid of black vertex colours, with each vertex's opacity taken
 * from three blurred box shadows chosen by elevation. glows turns an elevation, item size and
 * corner radius into three glow rectangles with ramp lengths. glowAt gives one glow's opacity at a
 * point, alphaAt combines the three, and reach unites their rectangles into the area the mesh
 * spans. A change of elevation, radius or size schedules updatePaintNode, which builds the node
 * and its indices once and rewrites the vertices on every call.
 */
#include "components/elevation_shadow.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// The style's shadows per elevation, 0 to 24: {y offset, blur, spread} of
// each of its three box shadows, whose colours are black at 20 %, 14 % and
// 12 %.
struct Box {
    // In pixels: offset moves the box down, blur sets the glow radius (half of it) and the corner,
    // and spread grows each side, or shrinks it when negative.
    int offset, blur, spread;
};
// Indexed by elevation after clamping; row 0 is all zeros, but alphaAt and reach return before
// elevation 0 is ever looked up.
constexpr std::array<std::array<Box, 3>, 25> kShadows{{
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},        {{{1, 3, 0}, {1, 1, 0}, {2, 1, -1}}},
    {{{1, 5, 0}, {2, 2, 0}, {3, 1, -2}}},       {{{1, 8, 0}, {3, 4, 0}, {3, 3, -2}}},
    {{{2, 4, -1}, {4, 5, 0}, {1, 10, 0}}},      {{{3, 5, -1}, {5, 8, 0}, {1, 14, 0}}},
    {{{3, 5, -1}, {6, 10, 0}, {1, 18, 0}}},     {{{4, 5, -2}, {7, 10, 1}, {2, 16, 1}}},
    {{{5, 5, -3}, {8, 10, 1}, {3, 14, 2}}},     {{{5, 6, -3}, {9, 12, 1}, {3, 16, 2}}},
    {{{6, 6, -3}, {10, 14, 1}, {4, 18, 3}}},    {{{6, 7, -4}, {11, 15, 1}, {4, 20, 3}}},
    {{{7, 8, -4}, {12, 17, 2}, {5, 22, 4}}},    {{{7, 8, -4}, {13, 19, 2}, {5, 24, 4}}},
    {{{7, 9, -4}, {14, 21, 2}, {5, 26, 4}}},    {{{8, 9, -5}, {15, 22, 2}, {6, 28, 5}}},
    {{{8, 10, -5}, {16, 24, 2}, {6, 30, 5}}},   {{{8, 11, -5}, {17, 26, 2}, {6, 32, 5}}},
    {{{9, 11, -5}, {18, 28, 2}, {7, 34, 6}}},   {{{9, 12, -6}, {19, 29, 2}, {7, 36, 6}}},
    {{{10, 13, -6}, {20, 31, 3}, {8, 38, 7}}},  {{{10, 13, -6}, {21, 33, 3}, {8, 40, 7}}},
    {{{10, 14, -6}, {22, 35, 3}, {8, 42, 7}}},  {{{11, 14, -7}, {23, 36, 3}, {9, 44, 8}}},
    {{{11, 15, -7}, {24, 38, 3}, {9, 46, 8}}},
}};
// Matched by position: glows gives the i-th box of a row the i-th alpha.
constexpr std::array<double, 3> kAlpha{0.2, 0.14, 0.12};
// The glow's own spread (the style's 0.05).
constexpr double kSpread = 0.05;
// Mesh vertices a side: at most 1024 in all, so that the scene graph
// batches the mesh with the page's other shapes.
constexpr int kSide = 32;

// One box shadow's glow: its rectangle and the ramp lengths of its edges
// (fractions of the rectangle), as the style's glow item lays them out.
struct Glow {
    QRectF rect;
    double rampX = 0, rampY = 0, alpha = 0;
};

const std::array<Box, 3>& shadowsOf(int elevation)
{
    // Out-of-range elevations read the nearest row, so 30 reads row 24 and -3 reads row 0.
    return kShadows[size_t(std::clamp(elevation, 0, int(kShadows.size()) - 1))];
}

std::array<Glow, 3> glows(int elevation, QSizeF size, qreal radius)
{
    std::array<Glow, 3> out;
    const auto& boxes = shadowsOf(elevation);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        // Example, used below: a 100 × 40 item with radius 20 at elevation 6, first box {3, 5,
        // -1}, gives w = 98 and h = 38.
        const double w = size.width() + 2 * b.spread;
        const double h = size.height() + 2 * b.spread;
        const double glowRadius = b.blur / 2.0;
        // Blur plus radius, capped at half the smaller side plus the glow radius, never negative:
        // min(25, 19 + 2.5) = 21.5.
        const double corner = std::max(0.0, std::min(b.blur + radius, std::min(w, h) / 2 + glowRadius));
        // Glow radius and corner go on both sides: 98 + 5 + 43 = 146 wide, 38 + 5 + 43 = 86 high.
        const double outerW = w + 2 * glowRadius + 2 * corner;
        const double outerH = h + 2 * glowRadius + 2 * corner;
        const QPointF centre(size.width() / 2, size.height() / 2 + b.offset);
        Glow& g = out[i];
        // Centred below the item's centre by the offset: (50, 23) gives the rect (-23, -20, 146,
        // 86).
        g.rect = QRectF(centre.x() - outerW / 2, centre.y() - outerH / 2, outerW, outerH);
        const double inverse = 1 - kSpread;
        // One ramp length in pixels, 0.9025 × 2.5 + 43 ≈ 45.3, stored as a fraction of each side:
        // ≈ 0.31 across and ≈ 0.53 down; the guards skip a division by a zero or negative side.
        g.rampX = outerW > 0 ? (inverse * inverse * glowRadius + corner * 2) / outerW : 0;
        g.rampY = outerH > 0 ? g.rampX * (outerW / outerH) : 0;
        g.alpha = kAlpha[i];
    }
    return out;
}

double smoothstep(double edge, double x)
{
    // A zero or negative edge is a hard step: 1 for any positive x, else 0.
    if (edge <= 0)
        return x > 0 ? 1 : 0;
    const double t = std::clamp(x / edge, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double glowAt(const Glow& g, QPointF p)
{
    if (g.rect.isEmpty())
        return 0;
    const double u = (p.x() - g.rect.x()) / g.rect.width();
    const double v = (p.y() - g.rect.y()) / g.rect.height();
    // 0.5 - |0.5 - u| is the distance to the nearer edge, negative outside the rect and so 0
    // there; at u = 0.1 with rampX 0.31, t ≈ 0.32 and the factor ≈ 0.25.
    const double a = smoothstep(g.rampX, 0.5 - std::abs(0.5 - u)) * smoothstep(g.rampY, 0.5 - std::abs(0.5 - v));
    const double half = kSpread / 2;
    // Below 0.025 gives nothing and 0.975 or more full strength; a = 0.5 gives m = 0.5, so the
    // third shadow returns 0.12 × 0.25 = 0.03.
    const double m = std::clamp((a - half) / (1 - 2 * half), 0.0, 1.0);
    return g.alpha * m * m;
}
} // namespace

ElevationShadow::ElevationShadow(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents, true);
}

void ElevationShadow::setElevation(int elevation)
{
    if (elevation == m_elevation)
        return;
    m_elevation = elevation;
    emit elevationChanged();
    update();
}

void ElevationShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

double ElevationShadow::alphaAt(int elevation, QSizeF size, qreal radius, QPointF point)
{
    if (elevation <= 0 || size.isEmpty())
        return 0;
    // The three shadows black over one another.
    double clear = 1;
    // Each glow lets 1 - alpha through, so 0.2 and 0.14 alone combine to 1 - 0.8 × 0.86 = 0.312,
    // not their sum.
    for (const Glow& g : glows(elevation, size, radius))
        clear *= 1 - glowAt(g, point);
    return 1 - clear;
}

QRectF ElevationShadow::reach(int elevation, QSizeF size, qreal radius)
{
    QRectF area;
    if (elevation <= 0 || size.isEmpty())
        return area;
    // A default QRectF adds nothing to united, so the result is the bounding box of the three
    // glows, reaching past the item.
    for (const Glow& g : glows(elevation, size, radius))
        area = area.united(g.rect);
    return area;
}

void ElevationShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the item-local mesh as it is, so only a size change repaints.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* ElevationShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const QSizeF box = size();
    const QRectF area = reach(m_elevation, box, m_radius);
    // At elevation 0 or for an empty item the old node is deleted, and returning null leaves
    // nothing drawn.
    if (area.isEmpty()) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        // 1024 vertices and 31 × 31 cells of two triangles, 5766 indices, all fitting 16-bit
        // indices.
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), kSide * kSide,
                                         (kSide - 1) * (kSide - 1) * 6);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16* index = geometry->indexDataAsUShort();
        for (int row = 0; row + 1 < kSide; ++row) {
            for (int col = 0; col + 1 < kSide; ++col) {
                // Row-major indices: cell (0, 0) gives triangles 0, 1, 32 and 1, 33, 32.
                const auto at = [](int r, int c) { return quint16(r * kSide + c); };
                *index++ = at(row, col);
                *index++ = at(row, col + 1);
                *index++ = at(row + 1, col);
                *index++ = at(row, col + 1);
                *index++ = at(row + 1, col + 1);
                *index++ = at(row + 1, col);
            }
        }
        node->setGeometry(geometry);
        // With these flags the node deletes its geometry and material with itself, including
        // through the delete above.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry::ColoredPoint2D* vertex = node->geometry()->vertexDataAsColoredPoint2D();
    for (int row = 0; row < kSide; ++row) {
        // Evenly spaced, edges included: row 0 lies on area.top() and row 31 on area.bottom().
        const double y = area.top() + area.height() * row / (kSide - 1);
        for (int col = 0; col < kSide; ++col) {
            const double x = area.left() + area.width() * col / (kSide - 1);
            // Opacity rounds to a byte: 0.312 becomes 80.
            const auto a = uchar(std::lround(255 * alphaAt(m_elevation, box, m_radius, {x, y})));
            // Black, premultiplied.
            vertex++->set(float(x), float(y), 0, 0, 0, a);
        }
    }
    // So the renderer takes up the rewritten vertices of a reused node.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
