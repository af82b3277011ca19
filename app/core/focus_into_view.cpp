#include "core/focus_into_view.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtMath>

namespace {
// Room left between a revealed item and the edge of its viewport.
constexpr qreal kRevealMargin = 12;

bool isFlickable(const QQuickItem* item)
{
    return item && item->inherits("QQuickFlickable");
}

qreal realProperty(const QObject* object, const char* name)
{
    return object->property(name).toReal();
}

// The content position along one axis that brings [low, high] (in the
// flickable's own coordinates) into [0, extent], with the margin where
// there is room for it; the position unchanged when it is in already.
qreal positionFor(qreal position, qreal low, qreal high, qreal extent)
{
    const qreal margin = qMin(kRevealMargin, qMax<qreal>(0, (extent - (high - low)) / 2));
    if (low < margin || high - low > extent)
        return position + low - margin;
    if (high > extent - margin)
        return position + high - (extent - margin);
    return position;
}

// One axis of a flickable moved so that `rect` (in its coordinates) shows,
// kept within the content's bounds.
void revealAlong(QQuickItem* flickable, const QRectF& rect, bool vertical)
{
    const char* posName = vertical ? "contentY" : "contentX";
    const qreal extent = vertical ? flickable->height() : flickable->width();
    const qreal contentExtent = realProperty(flickable, vertical ? "contentHeight" : "contentWidth");
    if (extent <= 0 || contentExtent <= 0)
        return;
    const qreal position = realProperty(flickable, posName);
    qreal wanted = positionFor(position, vertical ? rect.top() : rect.left(),
                               vertical ? rect.bottom() : rect.right(), extent);
    if (qFuzzyCompare(wanted, position))
        return;
    const qreal origin = realProperty(flickable, vertical ? "originY" : "originX");
    const qreal lowMargin = realProperty(flickable, vertical ? "topMargin" : "leftMargin");
    const qreal highMargin = realProperty(flickable, vertical ? "bottomMargin" : "rightMargin");
    const qreal lowest = origin - lowMargin;
    const qreal highest = qMax(lowest, origin + contentExtent + highMargin - extent);
    wanted = qBound(lowest, wanted, highest);
    if (!qFuzzyCompare(wanted, position))
        flickable->setProperty(posName, wanted);
}
} // namespace

void FocusIntoView::install(QQuickWindow* window, QObject* owner)
{
    if (window)
        new FocusIntoView(window, owner);
}

FocusIntoView::FocusIntoView(QQuickWindow* window, QObject* owner) : QObject(owner), m_window(window)
{
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusIntoView::focusMoved);
}

void FocusIntoView::focusMoved()
{
    QQuickItem* item = m_window ? m_window->activeFocusItem() : nullptr;
    if (!item || item == m_window->contentItem())
        return;
    // Controls and fields tell how the focus came (Control.focusReason,
    // TextInput's own); a click has put it where the user looks.
    const QVariant reason = item->property("focusReason");
    if (reason.isValid() && reason.toInt() == Qt::MouseFocusReason)
        return;
    reveal(item);
}

void FocusIntoView::reveal(QQuickItem* item)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!isFlickable(up))
            continue;
        // Mapped anew for each: moving an inner one moves the item within
        // the outer ones too.
        const QRectF rect = item->mapRectToItem(up, QRectF(0, 0, item->width(), item->height()));
        revealAlong(up, rect, true);
        revealAlong(up, item->mapRectToItem(up, QRectF(0, 0, item->width(), item->height())), false);
    }
}
