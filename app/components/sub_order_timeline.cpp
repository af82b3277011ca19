/*
 * Turns a list of order events into display rows for the timeline widget. rows reads each event
 * map through valueText and present, and picks a style from the type table or falls back to the
 * actor's icon and colour. It formats each time against a given now and fills the arbitration
 * fields only for AI decisions. The QML object supplies the program clock's time, so the free
 * functions take now as an argument.
 */
#include "components/sub_order_timeline.h"

#include "core/clock.h"
#include "core/iso_time.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace SubOrderTimeline {

namespace {

// Several event types can share one style; eventStyle returns the first entry whose list holds the
// type.
struct TypeStyle {
    QStringList types;
    Style style;
};

const QList<TypeStyle>& typeStyles()
{
    static const QList<TypeStyle> table = {
        {{u"ORDER_PLACED"_s}, {u"Order Placed"_s, u"shopping_bag"_s, 0xFF2563EB, 0xFFEFF6FF, 0xFFBFDBFE}},
        {{u"ORDER_PAID"_s}, {u"Payment Received"_s, u"account_balance_wallet"_s, 0xFF059669, 0xFFECFDF5, 0xFFA7F3D0}},
        {{u"ORDER_SHIPPED"_s},
         {u"Order Shipped & In Transit"_s, u"local_shipping"_s, 0xFF0284C7, 0xFFF0F9FF, 0xFFBAE6FD}},
        {{u"PIN_VERIFIED"_s}, {u"Delivery PIN Verified"_s, u"verified_user"_s, 0xFF16A34A, 0xFFF0FDF4, 0xFFBBF7D0}},
        {{u"RECEIPT_CONFIRMED"_s},
         {u"Receipt Confirmed"_s, u"check_circle_outline"_s, 0xFF059669, 0xFFECFDF5, 0xFFA7F3D0}},
        {{u"ORDER_COMPLETED"_s, u"AUTO_COMPLETED"_s},
         {u"Order Completed"_s, u"task_alt"_s, 0xFF047857, 0xFFECFDF5, 0xFFA7F3D0}},
        {{u"EXTENSION_REQUESTED"_s, u"EXTENSION_2_REQUESTED"_s},
         {u"Delivery Extension Requested"_s, u"more_time"_s, 0xFFD97706, 0xFFFFFBEB, 0xFFFDE68A}},
        {{u"EXTENSION_ACCEPTED"_s, u"EXTENSION_2_ACCEPTED"_s, u"EXTENSION_AUTO_ACCEPTED"_s},
         {u"Delivery Extension Granted"_s, u"update"_s, 0xFF0D9488, 0xFFF0FDFA, 0xFF99F6E4}},
        {{u"EXTENSION_REJECTED"_s, u"EXTENSION_2_REJECTED"_s},
         {u"Extension Request Declined"_s, u"event_busy"_s, 0xFFE11D48, 0xFFFFF1F2, 0xFFFECDD3}},
        {{u"DISPUTE_OPENED"_s}, {u"Dispute Filed"_s, u"warning_amber"_s, 0xFFDC2626, 0xFFFEF2F2, 0xFFFCA5A5}},
        {{u"DISPUTE_EVIDENCE_SUBMITTED"_s},
         {u"Dispute Evidence Uploaded"_s, u"upload_file"_s, 0xFF4338CA, 0xFFEEF2FF, 0xFFC7D2FE}},
        {{u"DISPUTE_AI_DECISION"_s},
         {u"AI Arbitration Decision"_s, u"auto_awesome"_s, 0xFF7C3AED, 0xFFF5F3FF, 0xFFDDD6FE}},
        {{u"DISPUTE_HUMAN_ESCALATED"_s},
         {u"Escalated to Human Review"_s, u"gavel"_s, 0xFFC026D3, 0xFFFDF4FF, 0xFFF5D0FE}},
        {{u"ORDER_CANCELLED"_s}, {u"Order Cancelled"_s, u"cancel"_s, 0xFF4B5563, 0xFFF9FAFB, 0xFFE5E7EB}},
    };
    return table;
}

// A value of the event written as text whatever its JSON type; "" when
// absent or null.
QString valueText(const QVariantMap& event, const QString& key)
{
    const QVariant v = event.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    // Booleans are written as "true" or "false"; every other type is handed to QVariant::toString.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? u"true"_s : u"false"_s;
    return v.toString();
}

// Unlike valueText, this tells an absent or null key apart from one holding an empty string.
bool present(const QVariantMap& event, const QString& key)
{
    const QVariant v = event.value(key);
    return v.isValid() && !v.isNull();
}

QString colorName(QRgb rgba)
{
    // Gives "#AARRGGBB", so QML receives the alpha as well as the colour.
    return QColor::fromRgba(rgba).name(QColor::HexArgb);
}

} // namespace

Style eventStyle(const QString& eventType, const QString& actorType)
{
    for (const TypeStyle& entry : typeStyles()) {
        if (entry.types.contains(eventType))
            return entry.style;
    }
    // Unknown types, including an empty one, get a humanised title, the actor's icon and colour,
    // and a fixed pale background and border.
    return {humanizeEventType(eventType), actorIcon(actorType), actorColor(actorType), 0xFFFAFAFA, 0xFFEEEEEE};
}

QRgb actorColor(const QString& actorType)
{
    // Upper-casing makes "buyer" and "Buyer" match; an empty or unlisted actor, SYSTEM included,
    // gets the grey colour.
    const QString actor = actorType.toUpper();
    if (actor == u"BUYER"_s)
        return 0xFF2563EB;
    if (actor == u"SELLER"_s)
        return 0xFF059669;
    if (actor == u"AI"_s)
        return 0xFF7C3AED;
    if (actor == u"ADMIN"_s)
        return 0xFFD97706;
    return 0xFF616161;
}

QString actorIcon(const QString& actorType)
{
    const QString actor = actorType.toUpper();
    if (actor == u"BUYER"_s)
        return u"person_outline"_s;
    if (actor == u"SELLER"_s)
        return u"storefront"_s;
    if (actor == u"AI"_s)
        return u"smart_toy"_s;
    if (actor == u"ADMIN"_s)
        return u"admin_panel_settings"_s;
    return u"info_outline"_s;
}

QString humanizeEventType(const QString& eventType)
{
    if (eventType.isEmpty())
        return u"Activity Update"_s;
    // Underscores become blanks before the split, so doubled separators leave empty pieces that
    // stay empty, and the join keeps the spacing: "A__B" gives "A  B".
    QStringList pieces = QString(eventType).replace(u'_', u' ').split(u' ');
    for (QString& piece : pieces) {
        if (!piece.isEmpty())
            piece = piece.left(1).toUpper() + piece.mid(1).toLower();
    }
    return pieces.join(u' ');
}

QString actorBadgeText(const QString& actorType, const QString& actorName)
{
    const QString text = actorName.isEmpty() ? actorType : actorName;
    // A 20-character name becomes its first 16 characters and "...", 19 in all; names of 18 or
    // fewer characters pass unchanged.
    return text.size() > 18 ? text.left(16) + u"..."_s : text;
}

QString formatEventDate(const QDateTime& when, const QDateTime& now)
{
    // Both times go to local time first, so the Today and Yesterday tests compare calendar dates
    // in the user's zone, not elapsed hours.
    const QDateTime local = when.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QDate day = local.date();
    // English month names and AM/PM whatever the user's locale.
    const QLocale c = QLocale::c();
    const QString clock = c.toString(local.time(), u"h:mm AP"_s);
    if (day == today)
        return u"Today at "_s + clock;
    if (day == today.addDays(-1))
        return u"Yesterday at "_s + clock;
    return c.toString(local, u"MMM d, yyyy"_s) + u" • "_s + clock;
}

QVariantList rows(const QVariantList& events, const QDateTime& now)
{
    QVariantList out;
    for (int i = 0; i < events.size(); ++i) {
        const QVariantMap event = events.at(i).toMap();
        const QString type = valueText(event, u"event_type"_s);
        QString actorType = valueText(event, u"actor_type"_s);
        // A missing or null actor_type counts as SYSTEM, which eventStyle and the badge then use;
        // an empty string stays empty.
        if (!present(event, u"actor_type"_s))
            actorType = u"SYSTEM"_s;
        const QString actorName = valueText(event, u"actor_name"_s);
        const Style style = eventStyle(type, actorType);

        QString time;
        // An event without created_at is shown as happening now; one whose text fails to parse
        // reads "Unknown Date".
        if (!present(event, u"created_at"_s)) {
            time = formatEventDate(now, now);
        } else if (const auto when = parseIsoTime(valueText(event, u"created_at"_s))) {
            time = formatEventDate(*when, now);
        } else {
            time = u"Unknown Date"_s;
        }

        const QVariantMap metadata = event.value(u"metadata"_s).toMap();
        // Reasoning and winner are filled only for AI decisions whose metadata carries reasoning;
        // otherwise both are empty strings.
        const bool hasReasoning = type == u"DISPUTE_AI_DECISION"_s && present(metadata, u"reasoning"_s);

        // first and last mark the ends of the list, so a one-event list has both true.
        out.append(QVariantMap{
            {u"title"_s, style.title},
            {u"icon"_s, style.icon},
            {u"color"_s, colorName(style.color)},
            {u"bgColor"_s, colorName(style.bgColor)},
            {u"borderColor"_s, colorName(style.borderColor)},
            {u"badge"_s, actorBadgeText(actorType, present(event, u"actor_name"_s) ? actorName : QString())},
            {u"description"_s, valueText(event, u"description"_s)},
            {u"time"_s, time},
            {u"first"_s, i == 0},
            {u"last"_s, i == events.size() - 1},
            {u"hasReasoning"_s, hasReasoning},
            {u"reasoning"_s, hasReasoning ? valueText(metadata, u"reasoning"_s) : QString()},
            {u"winner"_s, hasReasoning ? valueText(metadata, u"winner"_s) : QString()},
        });
    }
    return out;
}

} // namespace SubOrderTimeline

QVariantList SubOrderTimelineObject::rows(const QVariantList& events) const
{
    // Reads the clock once per call, so every row in one result is dated against the same now.
    return SubOrderTimeline::rows(events, Clock::now());
}
