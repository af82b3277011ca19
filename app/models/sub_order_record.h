#pragma once
// Readers of a sub-order record: the JSON object the backend sends for one
// selling business's share of an order (customer and business views alike),
// held as a QVariantMap. Every reader takes the key it needs with its own
// default; a missing key, a null and a value of the wrong type read as absent.
// Money keys are minor units of "business_currency". Times are read by the one
// ISO reader (a text without a zone is UTC) and compared as instants.
//
// Also the vocabularies (status, delivery-extension state, dispute stage), the
// two deadline rules both sides compute, "extension allowed", and the local
// changes the customer's sub-order page makes after a successful action.
//
// SubOrderRecordObject exposes the same readers to QML as the singleton
// "SubOrderRecord".

#include "core/qml_singleton.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace SubOrderRecord {

// Held funds are released this long after delivery when the record names no
// release time of its own (the customer's 3-day review window).
inline constexpr qint64 reviewWindowSecs = 259200;
// A customer may ask for a delivery extension this many times in all.
inline constexpr int maxExtensionRequests = 2;
// A request asks for this many whole days.
inline constexpr int minExtensionDays = 1;
inline constexpr int maxExtensionDays = 60;

// The status vocabulary, in the order of the customer list's tabs (after ALL).
QStringList statuses();

// ---- identity and plain keys ----------------------------------------------

// An identifier key ("id", "order_id", "business_id", "user_id", ...) as text:
// a text as it comes, a whole number written in decimal; "" when absent.
QString idText(const QVariantMap& record, const QString& key);
QString id(const QVariantMap& record);
QString orderId(const QVariantMap& record);
QString businessId(const QVariantMap& record);
// A text key, else `fallback`.
QString text(const QVariantMap& record, const QString& key, const QString& fallback = {});
// A number key (integer or real), else nothing.
std::optional<double> number(const QVariantMap& record, const QString& key);
// "business_currency", else `fallback`.
QString currency(const QVariantMap& record, const QString& fallback);
// A minor-unit amount key in major units; 0 when absent.
double amountMajor(const QVariantMap& record, const QString& key);
// "items" as a list of maps (entries that are not maps are left out).
QList<QVariantMap> items(const QVariantMap& record);

// ---- status ----------------------------------------------------------------

// "status" as it comes; "UNKNOWN" when absent or empty.
QString status(const QVariantMap& record);
// The status upper-cased (what every rule compares).
QString statusKey(const QVariantMap& record);
// The badge text of a status: every "_" a blank, upper-cased.
QString statusLabel(const QString& status);
// One of the seven statuses of the vocabulary.
bool isKnownStatus(const QString& status);
// The business list's tab label of a status ("Packaging" for PAID, ...);
// "" for PENDING and any status outside the vocabulary.
QString businessTabLabel(const QString& status);

// ---- delivery extension ----------------------------------------------------

// "extension_status" upper-cased; "NONE" when absent or empty.
QString extensionStatus(const QVariantMap& record);
// "extension_count" as a whole number (a fraction is dropped); 0 when absent.
int extensionCount(const QVariantMap& record);
// "requested_extension_days"; nothing when absent.
std::optional<int> requestedExtensionDays(const QVariantMap& record);
// "PENDING" or "PENDING_2".
bool extensionPending(const QVariantMap& record);
// Status PAID or SHIPPED, a protection deadline that has not passed at `now`,
// extension state NONE, ACCEPTED or REJECTED, and fewer than two requests.
bool extensionAllowed(const QVariantMap& record, const QDateTime& now);
// Days typed into the extension dialog: trimmed, a whole number from 1 to 60;
// nothing otherwise.
std::optional<int> parseExtensionDays(const QString& typed);

// ---- dispute ---------------------------------------------------------------

enum class DisputeStage {
    None,              // no dispute record
    WaitingRespondent, // "WAITING_RESPONDENT"
    AiAnalysis,        // "AI_ANALYSIS"
    BuyerWon,          // "DISPUTE_BUYER_WON"
    SellerWon,         // "DISPUTE_SELLER_WON"
    HumanEscalated,    // "HUMAN_ESCALATED"
    Resolved,          // "RESOLVED"
    Other,             // a dispute in a stage outside the vocabulary: a generic open dispute
};

// "active_dispute" when it is a map; empty otherwise (null means no dispute).
QVariantMap activeDispute(const QVariantMap& record);
bool hasDispute(const QVariantMap& record);
// "active_dispute.id" as text; "" when none.
QString disputeId(const QVariantMap& record);
// "current_turn" upper-cased; "" when there is no dispute or no stage.
QString disputeTurn(const QVariantMap& record);
DisputeStage disputeStage(const QVariantMap& record);
// The dispute's "initiator" and "winner" upper-cased ("" when absent).
QString disputeInitiator(const QVariantMap& record);
QString disputeWinner(const QVariantMap& record);
// A dispute that is not resolved (any stage but RESOLVED).
bool disputeOpen(const QVariantMap& record);
// The respondent's evidence window ("deadline") and the appeal window
// ("escalation_deadline"); nothing when absent or unreadable.
std::optional<QDateTime> disputeDeadline(const QVariantMap& record);
std::optional<QDateTime> escalationDeadline(const QVariantMap& record);
// A new dispute may be opened: status neither PENDING, COMPLETED nor
// CANCELLED (nor absent), and no open dispute (none, or resolved).
bool disputeAllowed(const QVariantMap& record);

// ---- deadlines ---------------------------------------------------------------

// A time key read by the one ISO reader; nothing when absent or unreadable.
std::optional<QDateTime> time(const QVariantMap& record, const QString& key);
// Fund release of a DELIVERED sub-order (the status is not looked at): the
// first present key of "auto_complete_at", "delivered_at" (+72 h),
// "updated_at" (+72 h), "created_at" (+72 h) decides; when it does not parse
// there is no deadline and the later keys are not tried. In UTC.
std::optional<QDateTime> fundReleaseDeadline(const QVariantMap& record);
// Delivery protection of a PAID or SHIPPED sub-order: "auto_confirm_at" when
// present and readable; nothing for other statuses. In UTC.
std::optional<QDateTime> protectionDeadline(const QVariantMap& record);

// ---- local changes after a successful action ---------------------------------

// Receipt confirmed: "status" becomes "DELIVERED".
QVariantMap afterReceiptConfirmed(QVariantMap record);
// Extension of `days` requested: "extension_status" "PENDING",
// "requested_extension_days" the days, "extension_count" one more.
QVariantMap afterExtensionRequested(QVariantMap record, int days);
// Listing reviewed: "reviewed" true on every item of that "listing_id".
QVariantMap afterReview(QVariantMap record, const QString& listingId);

} // namespace SubOrderRecord

// The readers for QML (the singleton "SubOrderRecord"). Times are handed as
// QDateTime; "nothing" is an invalid date (check with isNaN(d.getTime())) —
// or use the has...() readers.
class SubOrderRecordObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SubOrderRecord)
    QML_SINGLETON
public:
    static SubOrderRecordObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<SubOrderRecordObject>(); }
    using QObject::QObject;

    Q_INVOKABLE QStringList statuses() const { return SubOrderRecord::statuses(); }
    Q_INVOKABLE QString id(const QVariantMap& r) const { return SubOrderRecord::id(r); }
    Q_INVOKABLE QString orderId(const QVariantMap& r) const { return SubOrderRecord::orderId(r); }
    Q_INVOKABLE QString businessId(const QVariantMap& r) const { return SubOrderRecord::businessId(r); }
    Q_INVOKABLE QString currency(const QVariantMap& r, const QString& fallback) const
    {
        return SubOrderRecord::currency(r, fallback);
    }
    Q_INVOKABLE double amountMajor(const QVariantMap& r, const QString& key) const
    {
        return SubOrderRecord::amountMajor(r, key);
    }
    Q_INVOKABLE QString status(const QVariantMap& r) const { return SubOrderRecord::status(r); }
    Q_INVOKABLE QString statusKey(const QVariantMap& r) const { return SubOrderRecord::statusKey(r); }
    Q_INVOKABLE QString statusLabel(const QString& status) const { return SubOrderRecord::statusLabel(status); }
    Q_INVOKABLE QString businessTabLabel(const QString& status) const { return SubOrderRecord::businessTabLabel(status); }
    Q_INVOKABLE QString extensionStatus(const QVariantMap& r) const { return SubOrderRecord::extensionStatus(r); }
    Q_INVOKABLE int extensionCount(const QVariantMap& r) const { return SubOrderRecord::extensionCount(r); }
    Q_INVOKABLE bool extensionPending(const QVariantMap& r) const { return SubOrderRecord::extensionPending(r); }
    // At the program clock's current time.
    Q_INVOKABLE bool extensionAllowed(const QVariantMap& r) const;
    Q_INVOKABLE bool hasDispute(const QVariantMap& r) const { return SubOrderRecord::hasDispute(r); }
    Q_INVOKABLE QString disputeId(const QVariantMap& r) const { return SubOrderRecord::disputeId(r); }
    Q_INVOKABLE QString disputeTurn(const QVariantMap& r) const { return SubOrderRecord::disputeTurn(r); }
    Q_INVOKABLE bool disputeOpen(const QVariantMap& r) const { return SubOrderRecord::disputeOpen(r); }
    Q_INVOKABLE bool disputeAllowed(const QVariantMap& r) const { return SubOrderRecord::disputeAllowed(r); }
    Q_INVOKABLE QString disputeInitiator(const QVariantMap& r) const { return SubOrderRecord::disputeInitiator(r); }
    Q_INVOKABLE QString disputeWinner(const QVariantMap& r) const { return SubOrderRecord::disputeWinner(r); }
    Q_INVOKABLE bool hasDisputeDeadline(const QVariantMap& r) const { return SubOrderRecord::disputeDeadline(r).has_value(); }
    Q_INVOKABLE QDateTime disputeDeadline(const QVariantMap& r) const;
    Q_INVOKABLE bool hasEscalationDeadline(const QVariantMap& r) const
    {
        return SubOrderRecord::escalationDeadline(r).has_value();
    }
    Q_INVOKABLE QDateTime escalationDeadline(const QVariantMap& r) const;
    Q_INVOKABLE bool hasFundReleaseDeadline(const QVariantMap& r) const
    {
        return SubOrderRecord::fundReleaseDeadline(r).has_value();
    }
    Q_INVOKABLE QDateTime fundReleaseDeadline(const QVariantMap& r) const;
    Q_INVOKABLE bool hasProtectionDeadline(const QVariantMap& r) const
    {
        return SubOrderRecord::protectionDeadline(r).has_value();
    }
    Q_INVOKABLE QDateTime protectionDeadline(const QVariantMap& r) const;
    // A time key in UTC; an invalid date when absent or unreadable.
    Q_INVOKABLE QDateTime time(const QVariantMap& r, const QString& key) const;
};
