#pragma once
// What the sub-order timeline (SubOrderTimelineWidget.qml) shows of each
// event: the title, icon and colours of its type (an unknown type takes its
// actor's icon and colour), the actor badge, the friendly time and the
// arbitration card's texts. Pure functions of the events and the clock;
// the QML singleton "SubOrderTimeline" hands the rows to the widget.

#include "core/qml_singleton.h"
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace SubOrderTimeline {

struct Style {
    QString title;
    QString icon;   // a glyph of the "Material Icons" font
    QRgb color;
    QRgb bgColor;
    QRgb borderColor;
};

// By the event type (exact letter case), else by the actor.
Style eventStyle(const QString& eventType, const QString& actorType);
// The actor (compared in upper case): its colour and icon.
QRgb actorColor(const QString& actorType);
QString actorIcon(const QString& actorType);
// "Activity Update" for an empty type; else every "_" a blank and each
// piece capitalised ("order_placed" -> "Order Placed").
QString humanizeEventType(const QString& eventType);
// The actor name, else the actor type; over 18 characters cut to 16 and "...".
QString actorBadgeText(const QString& actorType, const QString& actorName);
// "Today at 3:07 PM", "Yesterday at 3:07 PM" or "Mar 5, 2025 • 3:07 PM",
// by calendar days in local time.
QString formatEventDate(const QDateTime& when, const QDateTime& now);

// One row per event, in list order: "title", "icon", "color", "bgColor",
// "borderColor", "badge", "description", "time", "first", "last",
// "hasReasoning", "reasoning", "winner" ("" when none).
QVariantList rows(const QVariantList& events, const QDateTime& now);

} // namespace SubOrderTimeline

// QML: SubOrderTimeline.rows(events) at the program clock's time.
class SubOrderTimelineObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SubOrderTimeline)
    QML_SINGLETON
public:
    static SubOrderTimelineObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<SubOrderTimelineObject>(); }
    using QObject::QObject;
    Q_INVOKABLE QVariantList rows(const QVariantList& events) const;
};
