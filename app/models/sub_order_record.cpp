/*
 * Type-strict readers of a sub-order record held as a QVariantMap: each reader accepts only the
 * exact variant type it expects and otherwise returns its default. Status, extension and dispute
 * values are upper-cased before any rule compares them, and every deadline goes through time(),
 * which parses ISO text and converts it to UTC. The after... functions take the record by value
 * and return an edited copy. SubOrderRecordObject forwards to these readers for QML, turning an
 * absent time into an invalid QDateTime.
 */
#include "models/sub_order_record.h"

#include "core/clock.h"
#include "core/iso_time.h"
#include "models/record_value.h"

#include <QVariantList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace SubOrderRecord {

namespace {

using RecordValue::isPresent;

// text() gives "" for a missing or non-text key, so this gives "" too.
QString upperText(const QVariantMap& record, const QString& key)
{
    return text(record, key).trimmed().toUpper();
}

// An unreadable time gives nothing. A time read as T gives T + 259200 s, which is 72 h later.
std::optional<QDateTime> plusReviewWindow(const QVariantMap& record, const QString& key)
{
    const auto at = time(record, key);
    if (!at)
        return std::nullopt;
    return at->addSecs(reviewWindowSecs);
}

} // namespace

QStringList statuses()
{
    // isKnownStatus compares upper-cased input against these entries, so they must stay
    // upper-case.
    return {u"PENDING"_s, u"PAID"_s, u"SHIPPED"_s, u"DELIVERED"_s, u"COMPLETED"_s, u"DISPUTED"_s, u"CANCELLED"_s};
}

QString idText(const QVariantMap& record, const QString& key)
{
    const QVariant value = record.value(key);
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    // Only whole numbers below 9e15 in magnitude are accepted, which keeps the qint64 cast exact:
    // 42.0 gives "42", while 42.5 or a bool gives "".
    if (const auto n = RecordValue::number(value); n && std::floor(*n) == *n && std::fabs(*n) < 9e15)
        return QString::number(qint64(*n));
    return {};
}

QString id(const QVariantMap& record) { return idText(record, u"id"_s); }
QString orderId(const QVariantMap& record) { return idText(record, u"order_id"_s); }
QString businessId(const QVariantMap& record) { return idText(record, u"business_id"_s); }

QString text(const QVariantMap& record, const QString& key, const QString& fallback)
{
    const QVariant value = record.value(key);
    // A text is returned untrimmed. A number under the key gives the fallback, not its digits.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return fallback;
}

std::optional<double> number(const QVariantMap& record, const QString& key)
{
    return RecordValue::number(record.value(key));
}

QString currency(const QVariantMap& record, const QString& fallback)
{
    const QString code = text(record, u"business_currency"_s).trimmed();
    // A blank or whitespace-only code also falls back.
    return code.isEmpty() ? fallback : code;
}

double amountMajor(const QVariantMap& record, const QString& key)
{
    // Not rounded: 1999 gives 19.99, and an absent key gives 0.
    return number(record, key).value_or(0.0) / 100.0;
}

QList<QVariantMap> items(const QVariantMap& record)
{
    QList<QVariantMap> out;
    const QVariant value = record.value(u"items"_s);
    if (value.metaType().id() != QMetaType::QVariantList)
        return out;
    for (const QVariant& item : value.toList()) {
        if (item.metaType().id() == QMetaType::QVariantMap)
            out.append(item.toMap());
    }
    return out;
}

QString status(const QVariantMap& record)
{
    const QString s = text(record, u"status"_s);
    // Only a blank status is replaced; any other status is returned untrimmed, and statusKey trims
    // it.
    return s.trimmed().isEmpty() ? u"UNKNOWN"_s : s;
}

QString statusKey(const QVariantMap& record) { return status(record).trimmed().toUpper(); }

QString statusLabel(const QString& status)
{
    QString label = status;
    // "in_transit" becomes "IN TRANSIT".
    label.replace(u'_', u' ');
    return label.toUpper();
}

bool isKnownStatus(const QString& status) { return statuses().contains(status.trimmed().toUpper()); }

QString businessTabLabel(const QString& status)
{
    const QString key = status.trimmed().toUpper();
    if (key == u"PAID")
        return u"Packaging"_s;
    if (key == u"SHIPPED")
        return u"In-Transit"_s;
    if (key == u"DELIVERED")
        return u"Delivered"_s;
    if (key == u"COMPLETED")
        return u"Completed"_s;
    if (key == u"DISPUTED")
        return u"Disputed"_s;
    if (key == u"CANCELLED")
        return u"Cancelled"_s;
    return {};
}

QString extensionStatus(const QVariantMap& record)
{
    const QString s = upperText(record, u"extension_status"_s);
    // A missing or blank state reads as "NONE", which extensionAllowed accepts as no request made.
    return s.isEmpty() ? u"NONE"_s : s;
}

int extensionCount(const QVariantMap& record)
{
    const auto n = number(record, u"extension_count"_s);
    if (!n || *n <= 0)
        return 0;
    // Values at or above 1e6 are capped so the int conversion cannot overflow; 1.9 gives 1. Zero,
    // negatives and absent values give 0.
    return *n >= 1e6 ? 1000000 : int(std::floor(*n));
}

std::optional<int> requestedExtensionDays(const QVariantMap& record)
{
    const auto n = number(record, u"requested_extension_days"_s);
    if (!n || std::fabs(*n) >= 1e6)
        return std::nullopt;
    // Truncates toward zero and keeps the sign: -2.7 gives -2. Magnitudes of 1e6 or more read as
    // absent.
    return int(std::trunc(*n));
}

bool extensionPending(const QVariantMap& record)
{
    const QString s = extensionStatus(record);
    // Both pending states block a new request in extensionAllowed.
    return s == u"PENDING" || s == u"PENDING_2";
}

bool extensionAllowed(const QVariantMap& record, const QDateTime& now)
{
    const QString s = statusKey(record);
    if (s != u"PAID" && s != u"SHIPPED")
        return false;
    const auto deadline = protectionDeadline(record);
    // A deadline equal to `now` counts as passed. A PAID record without a readable
    // "auto_confirm_at" is refused here.
    if (!deadline || *deadline <= now)
        return false;
    const QString ext = extensionStatus(record);
    if (ext != u"NONE" && ext != u"ACCEPTED" && ext != u"REJECTED")
        return false;
    // A SHIPPED record with a future deadline, state ACCEPTED and count 1 is allowed; the same
    // record with count 2 is not.
    return extensionCount(record) < maxExtensionRequests;
}

std::optional<int> parseExtensionDays(const QString& typed)
{
    const QString t = typed.trimmed();
    // The three-character limit keeps toInt far from overflow, and the loop accepts ASCII digits
    // only, so "+5" and "-1" are rejected. "007" reads as 7, and "0" and "61" fail the range
    // check.
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int days = t.toInt();
    if (days < minExtensionDays || days > maxExtensionDays)
        return std::nullopt;
    return days;
}

QVariantMap activeDispute(const QVariantMap& record)
{
    const QVariant value = record.value(u"active_dispute"_s);
    // A null or any value that is not a map gives an empty map, so every dispute reader built on
    // it yields "" or nothing.
    if (value.metaType().id() == QMetaType::QVariantMap)
        return value.toMap();
    return {};
}

bool hasDispute(const QVariantMap& record)
{
    // The test is on the type, not the content, so an empty map still counts as a dispute.
    return record.value(u"active_dispute"_s).metaType().id() == QMetaType::QVariantMap;
}

QString disputeId(const QVariantMap& record) { return idText(activeDispute(record), u"id"_s); }

QString disputeTurn(const QVariantMap& record) { return upperText(activeDispute(record), u"current_turn"_s); }

DisputeStage disputeStage(const QVariantMap& record)
{
    if (!hasDispute(record))
        return DisputeStage::None;
    const QString turn = disputeTurn(record);
    if (turn == u"WAITING_RESPONDENT")
        return DisputeStage::WaitingRespondent;
    if (turn == u"AI_ANALYSIS")
        return DisputeStage::AiAnalysis;
    if (turn == u"DISPUTE_BUYER_WON")
        return DisputeStage::BuyerWon;
    if (turn == u"DISPUTE_SELLER_WON")
        return DisputeStage::SellerWon;
    if (turn == u"HUMAN_ESCALATED")
        return DisputeStage::HumanEscalated;
    if (turn == u"RESOLVED")
        return DisputeStage::Resolved;
    // A dispute with a missing or unmatched turn (an empty dispute map included) is Other, which
    // disputeOpen counts as open.
    return DisputeStage::Other;
}

QString disputeInitiator(const QVariantMap& record) { return upperText(activeDispute(record), u"initiator"_s); }
QString disputeWinner(const QVariantMap& record) { return upperText(activeDispute(record), u"winner"_s); }

bool disputeOpen(const QVariantMap& record)
{
    const DisputeStage stage = disputeStage(record);
    // BuyerWon and SellerWon still count as open; only Resolved and None do not.
    return stage != DisputeStage::None && stage != DisputeStage::Resolved;
}

std::optional<QDateTime> disputeDeadline(const QVariantMap& record)
{
    return time(activeDispute(record), u"deadline"_s);
}

std::optional<QDateTime> escalationDeadline(const QVariantMap& record)
{
    return time(activeDispute(record), u"escalation_deadline"_s);
}

bool disputeAllowed(const QVariantMap& record)
{
    const QString s = statusKey(record);
    // UNKNOWN is what status() gives for a missing or blank status, so a record without a status
    // never allows a dispute.
    if (s == u"PENDING" || s == u"COMPLETED" || s == u"CANCELLED" || s == u"UNKNOWN")
        return false;
    return !disputeOpen(record);
}

std::optional<QDateTime> time(const QVariantMap& record, const QString& key)
{
    const QVariant value = record.value(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    // Qt::UTC is handed to the ISO reader as the zone for a text that names none; the result is
    // converted to UTC so all deadlines compare on one zone.
    auto parsed = parseIsoTime(value.toString(), Qt::UTC);
    if (!parsed)
        return std::nullopt;
    return parsed->toUTC();
}

std::optional<QDateTime> fundReleaseDeadline(const QVariantMap& record)
{
    // The first key present decides, readable or not.
    if (isPresent(record, u"auto_complete_at"_s))
        return time(record, u"auto_complete_at"_s);
    // isPresent skips a null key: a null "delivered_at" with a readable "updated_at" gives
    // "updated_at" + 72 h. A present but unreadable "delivered_at" gives nothing, and "updated_at"
    // is not tried.
    for (const QString& key : {u"delivered_at"_s, u"updated_at"_s, u"created_at"_s}) {
        if (isPresent(record, key))
            return plusReviewWindow(record, key);
    }
    return std::nullopt;
}

std::optional<QDateTime> protectionDeadline(const QVariantMap& record)
{
    // The status is checked here, so a DELIVERED record with a leftover "auto_confirm_at" has no
    // protection deadline.
    const QString s = statusKey(record);
    if (s != u"PAID" && s != u"SHIPPED")
        return std::nullopt;
    return time(record, u"auto_confirm_at"_s);
}

QVariantMap afterReceiptConfirmed(QVariantMap record)
{
    // The caller's map is left unchanged; the edited copy is returned.
    record.insert(u"status"_s, u"DELIVERED"_s);
    return record;
}

QVariantMap afterExtensionRequested(QVariantMap record, int days)
{
    // The count is read before the insert, so an absent or invalid count becomes 1. A count of 1
    // becomes 2, after which extensionAllowed refuses further requests.
    const int count = extensionCount(record);
    record.insert(u"extension_status"_s, u"PENDING"_s);
    record.insert(u"requested_extension_days"_s, days);
    record.insert(u"extension_count"_s, count + 1);
    return record;
}

QVariantMap afterReview(QVariantMap record, const QString& listingId)
{
    const QVariant value = record.value(u"items"_s);
    // Without an item list or a listing id, the record comes back unchanged.
    if (value.metaType().id() != QMetaType::QVariantList || listingId.isEmpty())
        return record;
    QVariantList list = value.toList();
    for (QVariant& item : list) {
        if (item.metaType().id() != QMetaType::QVariantMap)
            continue;
        QVariantMap line = item.toMap();
        // The comparison goes through idText, so a numeric listing_id of 17 matches "17"; every
        // matching line is marked, not just the first.
        if (idText(line, u"listing_id"_s) == listingId) {
            line.insert(u"reviewed"_s, true);
            // toMap gave a copy, so the edited line must be written back into the list.
            item = line;
        }
    }
    // toList also gave a copy; without re-inserting it, the record would keep the old items.
    record.insert(u"items"_s, list);
    return record;
}

} // namespace SubOrderRecord

namespace {
// An absent time becomes a default QDateTime, which is invalid.
QDateTime orInvalid(const std::optional<QDateTime>& t) { return t.value_or(QDateTime()); }
} // namespace

bool SubOrderRecordObject::extensionAllowed(const QVariantMap& r) const
{
    // The clock is read at each call, so the answer holds only for that moment.
    return SubOrderRecord::extensionAllowed(r, Clock::nowUtc());
}

QDateTime SubOrderRecordObject::disputeDeadline(const QVariantMap& r) const
{
    return orInvalid(SubOrderRecord::disputeDeadline(r));
}

QDateTime SubOrderRecordObject::escalationDeadline(const QVariantMap& r) const
{
    return orInvalid(SubOrderRecord::escalationDeadline(r));
}

QDateTime SubOrderRecordObject::fundReleaseDeadline(const QVariantMap& r) const
{
    return orInvalid(SubOrderRecord::fundReleaseDeadline(r));
}

QDateTime SubOrderRecordObject::protectionDeadline(const QVariantMap& r) const
{
    return orInvalid(SubOrderRecord::protectionDeadline(r));
}

QDateTime SubOrderRecordObject::time(const QVariantMap& r, const QString& key) const
{
    return orInvalid(SubOrderRecord::time(r, key));
}
