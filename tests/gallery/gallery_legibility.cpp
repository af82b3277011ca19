#include "gallery_legibility.h"

#include <QFontInfo>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "page_checks.h"

namespace {

// How far a text may reach past its box, or overlap another, before it
// counts: a line's box is a little taller than its glyphs.
constexpr qreal kSlackPx = 3;
// A pixel this close (largest channel difference) to the text's colour is a
// glyph's pixel, not background.
constexpr int kGlyphNear = 24;
// The text's colour appears in its box when a pixel comes this close.
constexpr int kDrawnNear = 60;

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QRgb over(const QColor& top, qreal alpha, QRgb below)
{
    const auto mix = [alpha](int t, int b) { return int(std::lround(t * alpha + b * (1 - alpha))); };
    return qRgb(mix(top.red(), qRed(below)), mix(top.green(), qGreen(below)), mix(top.blue(), qBlue(below)));
}

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isAncestor(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// A text made only of pictographs (emoji, flags) drawn in their own
// colours, not the text's: a picture, like an icon.
bool isPictograph(const QString& text)
{
    bool any = false;
    for (const uint c : text.toUcs4()) {
        if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || QChar::isSpace(c))
            continue;
        if (c < 0x2600 || (c >= 0x2800 && c < 0x1F000))
            return false;
        any = true;
    }
    return any;
}

// Whether a text elides what does not fit (Text.ElideNone is 3).
bool isElided(const QQuickItem* item)
{
    const QVariant elide = item->property("elide");
    return elide.isValid() && elide.toInt() != 3;
}

// The box of a text's laid-out lines in its own coordinates: its content's
// size placed by its alignment inside its padding (a text that does not fit
// reaches past its width).
QRectF linesBox(const QQuickItem* item)
{
    const auto real = [item](const char* name) { return item->property(name).toReal(); };
    const qreal left = real("leftPadding"), right = real("rightPadding");
    const qreal top = real("topPadding"), bottom = real("bottomPadding");
    // A text that neither wraps nor elides reports its content no wider
    // than itself: its natural width is what it paints.
    const bool wraps = item->property("wrapMode").toInt() != 0 || isElided(item);
    const qreal natural = item->implicitWidth() - left - right;
    const qreal width = wraps ? real("contentWidth") : std::max(real("contentWidth"), natural);
    const qreal height = real("contentHeight");
    const qreal freeX = item->width() - left - right - width;
    const qreal freeY = item->height() - top - bottom - height;
    const int h = item->property("effectiveHorizontalAlignment").toInt();
    const int v = item->property("verticalAlignment").toInt();
    const qreal x = left + (h & Qt::AlignRight ? freeX : h & Qt::AlignHCenter ? freeX / 2 : 0);
    const qreal y = top + (v & Qt::AlignBottom ? freeY : v & Qt::AlignVCenter ? freeY / 2 : 0);
    return QRectF(x, y, width, height);
}

QString describe(const QQuickItem* item, const QString& text, const QRectF& box)
{
    QString name;
    for (const QQuickItem* p = item; p && name.isEmpty(); p = p->parentItem())
        name = p->objectName();
    QString shown = text.simplified();
    if (shown.size() > 40)
        shown = shown.left(39) + QChar(0x2026);
    return QStringLiteral("'%1'%2 at %3,%4")
        .arg(shown, name.isEmpty() ? QString() : QStringLiteral(" (in %1)").arg(name))
        .arg(int(box.x()))
        .arg(int(box.y()));
}

// A layer is painted over the ones before it: the page, each popup and
// dimmer of the overlay, the message bar.
struct Layer {
    QQuickItem* root = nullptr;
    // What it covers of the layers below.
    QRectF covers;
    // A modal popup's dimmer: what lies below is inactive.
    bool dimmer = false;
};

std::vector<QQuickItem*> paintOrder(QQuickItem* parent)
{
    auto children = parent->childItems();
    std::vector<QQuickItem*> ordered(children.begin(), children.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    return ordered;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool shown(const QQuickItem* item)
{
    return item->isVisible() && item->opacity() > 0.01;
}

std::vector<Layer> layersOf(QQuickWindow* window)
{
    const QRectF whole(QPointF(0, 0), QSizeF(window->size()));
    std::vector<Layer> layers;
    const auto add = [&](QQuickItem* item) {
        if (!shown(item))
            return;
        Layer layer{item, {}, false};
        const QRectF rect = sceneRect(item);
        if (item->inherits("QQuickPopupItem")) {
            layer.covers = rect;
        } else if (rect.contains(whole) && item->parentItem() && item->parentItem()->inherits("QQuickOverlay")) {
            layer.covers = rect;
            layer.dimmer = true;
        } else {
            // A layer that only holds what it draws (the message bar's
            // view fills the window and draws only its bar).
            for (QQuickItem* child : item->childItems()) {
                if (shown(child))
                    layer.covers |= sceneRect(child);
            }
        }
        layers.push_back(layer);
    };
    for (QQuickItem* top : paintOrder(window->contentItem())) {
        if (top->inherits("QQuickOverlay")) {
            for (QQuickItem* inOverlay : paintOrder(top))
                add(inOverlay);
        } else {
            add(top);
        }
    }
    return layers;
}

struct Found {
    QQuickItem* item;
    QString description;
    QRectF box;
    size_t layer;
};

class Measure {
public:
    Measure(QQuickWindow* window, const QImage& picture)
        : m_window(window), m_picture(picture), m_whole(QPointF(0, 0), QSizeF(window->size())),
          m_layers(layersOf(window))
    {
    }

    QStringList run()
    {
        for (size_t i = 0; i < m_layers.size(); ++i) {
            m_layer = i;
            visit(m_layers[i].root, State{1.0, m_whole, m_whole});
        }
        for (const Pending& text : m_texts) {
            m_layer = text.layer;
            if (!coveredLater(text))
                measureText(text.item, text.state);
        }
        for (size_t a = 0; a < m_found.size(); ++a) {
            for (size_t b = a + 1; b < m_found.size(); ++b) {
                const Found& x = m_found[a];
                const Found& y = m_found[b];
                if (x.layer != y.layer || isAncestor(x.item, y.item) || isAncestor(y.item, x.item))
                    continue;
                const QRectF both = x.box & y.box;
                if (both.width() > kSlackPx && both.height() > kSlackPx)
                    m_faults << QStringLiteral("overlap: %1 and %2").arg(x.description, y.description);
            }
        }
        return m_faults;
    }

private:
    struct State {
        qreal opacity;
        // What is seen of the item: its clipping ancestors and the window.
        QRectF seen;
        // What cuts the item off: the clipping ancestors inside its
        // innermost scrolling view (whose content scrolls out of sight on
        // purpose), or without one, those and the window.
        QRectF cuts;
    };

    // A text met in the walk, and an opaque fill: each with its place in
    // the order things are painted.
    struct Pending {
        QQuickItem* item;
        State state;
        size_t layer;
        int order;
    };
    struct Fill {
        QQuickItem* item;
        QRectF rect;
        size_t layer;
        int order;
    };

    void visit(QQuickItem* item, State state)
    {
        // A view's delegate out of its view (or kept for reuse) is not
        // painted, though it counts as visible.
        if (!shown(item) || QQuickItemPrivate::get(item)->culled)
            return;
        state.opacity *= item->opacity();
        if (item->inherits("QQuickFlickable")) {
            state.seen &= sceneRect(item);
            state.cuts = QRectF(-1e6, -1e6, 2e6, 2e6);
        } else if (item->clip()) {
            state.seen &= sceneRect(item);
            state.cuts &= sceneRect(item);
        }
        ++m_order;
        if (isText(item))
            m_texts.push_back(Pending{item, state, m_layer, m_order});
        else if (item->inherits("QQuickRectangle") && state.opacity > 0.99
                 && item->property("color").value<QColor>().alpha() == 255)
            m_fills.push_back(Fill{item, sceneRect(item) & state.seen, m_layer, m_order});
        for (QQuickItem* child : paintOrder(item))
            visit(child, state);
    }

    // Painted over, within its own layer, by an opaque fill drawn after it
    // (a list of suggestions over the page, a floating button over a list)
    // that hides a fifth of it or more: what is left of it cannot be
    // measured as a whole.
    bool coveredLater(const Pending& text) const
    {
        const QRectF box = text.item->mapRectToScene(linesBox(text.item)) & text.state.seen;
        if (box.isEmpty())
            return false;
        return std::any_of(m_fills.begin(), m_fills.end(), [&](const Fill& fill) {
            if (fill.layer != text.layer || fill.order <= text.order || isAncestor(fill.item, text.item))
                return false;
            const QRectF hidden = fill.rect & box;
            return hidden.width() * hidden.height() >= 0.2 * box.width() * box.height();
        });
    }

    // Under a popup or the message bar, or behind a modal popup's dimmer.
    bool behindOtherLayer(const QRectF& box) const
    {
        for (size_t j = m_layer + 1; j < m_layers.size(); ++j) {
            if (m_layers[j].dimmer || m_layers[j].covers.intersects(box))
                return true;
        }
        return false;
    }

    void measureText(QQuickItem* item, const State& state)
    {
        const bool input = !item->inherits("QQuickText");
        const QString text = item->property(input && item->inherits("QQuickTextInput") ? "displayText" : "text").toString();
        if (text.trimmed().isEmpty())
            return;
        // A field whose whole text is selected draws it in its selection's
        // colours.
        const bool selected = input && !item->property("selectedText").toString().isEmpty()
                              && item->property("selectedText").toString() == text;
        const QColor colour = item->property(selected ? "selectedTextColor" : "color").value<QColor>();
        // Under half its opacity a text is fading in or out (a message
        // going), or faint on purpose as a decoration: not there to be read.
        if (state.opacity < 0.5)
            return;
        const qreal alpha = colour.alphaF() * state.opacity;
        if (alpha < 0.05)
            return;
        const QRectF own = linesBox(item);
        const QRectF glyphs = item->mapRectToScene(own);
        const QRectF seen = glyphs & state.seen;
        if (seen.width() < 1 || seen.height() < 1)
            return;
        if (behindOtherLayer(seen))
            return;
        const QString description = describe(item, text, glyphs);
        const bool icon = item->property("font").value<QFont>().family().contains(QStringLiteral("Icons"))
                          || isPictograph(text);

        // Its colour must appear somewhere in its box: otherwise something
        // of the same layer is drawn over it, and it is not seen at all.
        const QRect pixels = QRectF(seen.topLeft() * m_window->devicePixelRatio(),
                                    seen.size() * m_window->devicePixelRatio())
                                 .toAlignedRect()
                                 .intersected(m_picture.rect());
        if (pixels.isEmpty())
            return;
        // Colours counted in bins of 16 levels a channel, each bin standing
        // for the mean of its pixels: a gradient's neighbouring shades count
        // as one colour.
        struct Bin {
            int count = 0;
            qint64 red = 0, green = 0, blue = 0;
            QRgb mean() const { return qRgb(int(red / count), int(green / count), int(blue / count)); }
        };
        QHash<int, Bin> bins;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(m_picture.constScanLine(y));
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb c = line[x];
                Bin& bin = bins[(qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | qBlue(c) >> 4];
                ++bin.count;
                bin.red += qRed(c);
                bin.green += qGreen(c);
                bin.blue += qBlue(c);
            }
        }
        const auto mostAmong = [&bins](const std::function<bool(QRgb)>& wanted) {
            QRgb best = 0;
            int most = -1;
            for (const Bin& bin : std::as_const(bins)) {
                if (bin.count > most && wanted(bin.mean())) {
                    most = bin.count;
                    best = bin.mean();
                }
            }
            return std::pair{best, most};
        };
        QRgb background = mostAmong([](QRgb) { return true; }).first;
        QRgb ink = over(colour, alpha, background);
        if (channelDistance(background, ink) <= kGlyphNear) {
            // The box is mostly the text's own colour (bold large text, or
            // a text on a fill of its own colour): the background is what
            // else is drawn most, when there is enough of it to be one.
            const auto [other, count] = mostAmong([ink](QRgb c) { return channelDistance(c, ink) > kGlyphNear; });
            if (count * 10 >= pixels.width() * pixels.height()) {
                background = other;
                ink = over(colour, alpha, background);
            }
        }
        const bool drawn = std::any_of(bins.cbegin(), bins.cend(),
                                       [ink](const Bin& bin) { return channelDistance(bin.mean(), ink) <= kDrawnNear; });
        if (!drawn)
            return;

        if (!icon)
            m_found.push_back(Found{item, description, seen, m_layer});

        // Cut: past its own width without eliding, lines lost to its line
        // limit without eliding, or past what clips it.
        if (!input) {
            const bool elides = isElided(item);
            if (!elides && item->property("truncated").toBool())
                m_faults << QStringLiteral("cut (lines dropped without eliding): %1").arg(description);
            else if (!elides && item->width() > 0 && (own.right() > item->width() + kSlackPx || own.left() < -kSlackPx))
                m_faults << QStringLiteral("cut (%1 px wide in %2 px, not elided): %3")
                                .arg(int(own.width()))
                                .arg(int(item->width()))
                                .arg(description);
        }
        const QRectF& cuts = state.cuts;
        const bool past = glyphs.left() < cuts.left() - kSlackPx || glyphs.right() > cuts.right() + kSlackPx
                          || glyphs.top() < cuts.top() - kSlackPx || glyphs.bottom() > cuts.bottom() + kSlackPx;
        if (past && !input)
            m_faults << QStringLiteral("cut (by its container or the window, which show %2,%3 %4x%5 of %6x%7): %1")
                            .arg(description)
                            .arg(int(state.cuts.x()))
                            .arg(int(state.cuts.y()))
                            .arg(int(state.cuts.width()))
                            .arg(int(state.cuts.height()))
                            .arg(int(glyphs.width()))
                            .arg(int(glyphs.height()));

        // Contrast, of what a user must read.
        if (icon || !item->isEnabled() || item->inherits("QQuickPlaceholderText"))
            return;
        const QFont font = item->property("font").value<QFont>();
        const qreal px = QFontInfo(font).pixelSize();
        const bool large = px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
        const double needed = large ? 3.0 : 4.5;
        const double ratio = pagecheck::contrast(QColor(ink), QColor(background));
        if (ratio < needed)
            m_faults << QStringLiteral("contrast %1:1 (needs %2): %3 in %4 on %5")
                            .arg(ratio, 0, 'f', 2)
                            .arg(needed, 0, 'f', 1)
                            .arg(description, colour.name(QColor::HexArgb), QColor(background).name());
    }

    QQuickWindow* m_window;
    const QImage& m_picture;
    QRectF m_whole;
    std::vector<Layer> m_layers;
    size_t m_layer = 0;
    int m_order = 0;
    std::vector<Pending> m_texts;
    std::vector<Fill> m_fills;
    std::vector<Found> m_found;
    QStringList m_faults;
};

} // namespace

QStringList legibilityFaults(QQuickWindow* window, const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    return Measure(window, image).run();
}
