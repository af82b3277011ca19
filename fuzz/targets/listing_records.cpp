// The record readers of backend JSON (a marketplace listing, a sub-order, a
// wallet and its history entries): any JSON shape reads without a crash and
// gives values within what each reader promises; money keys are whole minor
// units read exactly from a JSON integer; a card's price is an amount within
// the money limit or none (and then nothing goes to the cart); a distance is
// one on the earth or none; pictures are web addresses.
//
// Input: a JSON text, read as the backend client reads an answer. An object
// is read as a record; a list's objects one by one.

#include "fuzz_check.h"

#include "api/api_types.h"
#include "helpers/money.h"
#include "models/listing_record.h"
#include "models/sub_order_record.h"
#include "models/wallet_record.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr double kMinorLimit = 9e15;   // the largest amount the readers take

// A JSON integer (the client keeps non-negative ones unsigned).
std::optional<__int128> wholeNumber(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::ULongLong)
        return value.toULongLong();
    return std::nullopt;
}

__int128 magnitude(__int128 v) { return v < 0 ? -v : v; }

bool isWholeNumberText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c.isDigit() || (i == 0 && c == QLatin1Char('-') && text.size() > 1)))
            return false;
    }
    return true;
}

void checkListing(const QVariantMap& r)
{
    using namespace ListingRecord;
    static const QList<int> heights = {140, 195, 155, 215, 150, 180};
    const QString id = cardId(r);
    FUZZ_CHECK(heights.contains(staggeredHeight(id)));
    FUZZ_CHECK(pictureHeight(r, ListingViewMode::Grid) == 135);
    FUZZ_CHECK(pictureHeight(r, ListingViewMode::List) == 120);
    FUZZ_CHECK(pictureHeight(r, ListingViewMode::Staggered) == staggeredHeight(id));
    FUZZ_CHECK(reviewsCount(r) >= 0);
    // An amount shown is one: within the money limit and never negative.
    const std::optional<double> amount = cardAmount(r);
    if (amount)
        FUZZ_CHECK(std::isfinite(*amount) && *amount >= 0 && *amount * 100 <= double(Money::kMaxMinor));
    FUZZ_CHECK(cardAddable(r) == amount.has_value());
    FUZZ_CHECK(std::isfinite(averageRating(r)));
    // A whole-number id reads as its decimal text.
    const QVariant rawId = r.value(QStringLiteral("id"));
    if (const auto n = wholeNumber(rawId))
        FUZZ_CHECK(favoriteId(r) == rawId.toString());
    // The money keys are minor units: the card shows a hundredth of them.
    const QVariant base = r.value(QStringLiteral("base_price"));
    if (const auto n = wholeNumber(base); n && *n >= 0 && *n <= Money::kMaxMinor
        && text(r.value(QStringLiteral("pricing_model"))).value_or(QString()) != QLatin1String("PACKAGES_TIER"))
        FUZZ_CHECK(amount == base.toDouble() / 100.0);
    // A price beyond the money limit or below 0 is no price.
    if (const auto n = wholeNumber(base); n && (*n < 0 || *n > Money::kMaxMinor)) {
        FUZZ_CHECK(!priceMinor(base).has_value());
        FUZZ_CHECK(adPriceText(r).isEmpty());
    }
    FUZZ_CHECK(cardPriceText(r).isEmpty() == !amount);
    FUZZ_CHECK(!ratingText(r).isEmpty());
    if (const auto km = distanceKm(r)) {
        FUZZ_CHECK(std::isfinite(*km) && *km >= 0 && *km <= kMaxDistanceKm && !distanceText(*km).isEmpty());
        FUZZ_CHECK(!distanceText(*km).startsWith(QLatin1Char('-')));
    }
    // Pictures from outside are web addresses or none.
    for (const QString& picture : {cardPictureUrl(r), adPictureUrl(r)}) {
        if (!picture.isEmpty())
            FUZZ_CHECK(isWebPicture(picture));
    }
    FUZZ_CHECK(!sellerName(r).isNull());
    (void)typeLabel(r);
    (void)placeText(r);
    (void)isAd(r);
    (void)description(r);

    // The card's one reading gives what the single readers give.
    ListingRecordObject object;
    const QVariantMap view = object.cardView(r);
    FUZZ_CHECK(view.value(QStringLiteral("cardId")).toString() == id);
    FUZZ_CHECK(view.value(QStringLiteral("priceText")).toString() == cardPriceText(r));
    FUZZ_CHECK(view.value(QStringLiteral("addable")).toBool() == cardAddable(r));
    FUZZ_CHECK(view.value(QStringLiteral("pictureUrl")).toString() == cardPictureUrl(r));
    FUZZ_CHECK(view.value(QStringLiteral("reviewsCount")).toInt() == reviewsCount(r));
}

void checkSubOrder(const QVariantMap& r)
{
    using namespace SubOrderRecord;
    for (const QString& key : {QStringLiteral("id"), QStringLiteral("order_id"), QStringLiteral("business_id")}) {
        const QVariant raw = r.value(key);
        const QString read = idText(r, key);
        if (const auto n = wholeNumber(raw); n && magnitude(*n) < 9000000000000000LL)
            FUZZ_CHECK(read == raw.toString());
        if (raw.metaType().id() != QMetaType::QString && !read.isEmpty())
            FUZZ_CHECK(isWholeNumberText(read));
    }
    const int count = extensionCount(r);
    FUZZ_CHECK(count >= 0 && count <= 1000000);
    if (const auto days = requestedExtensionDays(r))
        FUZZ_CHECK(std::abs(*days) < 1000000);
    FUZZ_CHECK(!status(r).trimmed().isEmpty());
    FUZZ_CHECK(!statusLabel(status(r)).contains(QLatin1Char('_')));
    FUZZ_CHECK(!extensionStatus(r).isEmpty());
    FUZZ_CHECK(std::isfinite(amountMajor(r, QStringLiteral("total_amount"))));
    for (const auto& t : {fundReleaseDeadline(r), protectionDeadline(r), disputeDeadline(r), escalationDeadline(r),
                          time(r, QStringLiteral("created_at"))}) {
        if (t)
            FUZZ_CHECK(t->isValid() && t->timeSpec() == Qt::UTC);
    }
    // A new dispute is never allowed while one is open.
    if (disputeOpen(r))
        FUZZ_CHECK(!disputeAllowed(r));
    FUZZ_CHECK(hasDispute(r) == (disputeStage(r) != DisputeStage::None));
    (void)extensionAllowed(r, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    for (const QVariantMap& item : items(r))
        (void)idText(item, QStringLiteral("listing_id"));
    const QVariantMap reviewed = afterReview(r, QStringLiteral("L1"));
    FUZZ_CHECK(items(reviewed).size() == items(r).size());
    const QVariantMap extended = afterExtensionRequested(r, 3);
    FUZZ_CHECK(extensionCount(extended) == std::min(count + 1, 1000000));
    FUZZ_CHECK(extensionPending(extended));
}

// A JSON integer amount is read exactly; any other amount within the limit.
void checkAmount(const QVariantMap& r, const QString& key, qint64 read)
{
    const QVariant raw = r.value(key);
    FUZZ_CHECK(double(magnitude(read)) <= kMinorLimit);
    if (const auto n = wholeNumber(raw); n && double(magnitude(*n)) <= kMinorLimit)
        FUZZ_CHECK(read == *n);
    // An amount never changes its sign on the way in.
    if (const auto number = ListingRecord::number(raw))
        FUZZ_CHECK(read == 0 || (read < 0) == (*number < 0));
}

void checkWallet(const QVariantMap& r)
{
    using namespace WalletRecord;
    // A balance read is an amount (never below 0); one that cannot be read
    // is one the wallet gives.
    const std::optional<qint64> balance = balanceMinor(r);
    FUZZ_CHECK(balance || givesBalance(r));
    FUZZ_CHECK(!balance || *balance >= 0);
    if (balance && (!r.contains(QStringLiteral("balance_cents")) || r.value(QStringLiteral("balance_cents")).isNull()))
        checkAmount(r, QStringLiteral("balance"), *balance);
    else if (balance)
        checkAmount(r, QStringLiteral("balance_cents"), *balance);
    const qint64 amount = amountMinor(r);
    if (!r.contains(QStringLiteral("amount_cents")) || r.value(QStringLiteral("amount_cents")).isNull())
        checkAmount(r, QStringLiteral("amount"), amount);
    else
        checkAmount(r, QStringLiteral("amount_cents"), amount);
    if (const auto fee = minorOf(r, QStringLiteral("fee")))
        checkAmount(r, QStringLiteral("fee"), *fee);
    const QVariant rawId = r.value(QStringLiteral("id"));
    if (wholeNumber(rawId))
        FUZZ_CHECK(WalletRecord::id(r) == rawId.toString());
    const QString code = WalletRecord::currency(r, QStringLiteral("NGN"));
    FUZZ_CHECK(!code.isEmpty() && code == code.trimmed());
    if (const auto t = WalletRecord::time(r, QStringLiteral("created_at")))
        FUZZ_CHECK(t->isValid());
    (void)isCredit(r);
}

void checkRecord(const QVariantMap& r)
{
    checkListing(r);
    checkSubOrder(r);
    checkWallet(r);
    // Every nested object is a record of its own somewhere (packages,
    // items, the dispute, the nearest store).
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        if (it->metaType().id() == QMetaType::QVariantMap) {
            checkListing(it->toMap());
            checkWallet(it->toMap());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json json;
    try {
        json = parseJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ApiError&) {
        return 0;   // not JSON: the client refuses the answer before any reader sees it
    }
    const QVariant value = toVariant(json);
    if (value.metaType().id() == QMetaType::QVariantMap) {
        checkRecord(value.toMap());
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            if (item.metaType().id() == QMetaType::QVariantMap)
                checkRecord(item.toMap());
        }
    }
    return 0;
}
