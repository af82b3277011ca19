/*
 * Reads what a listing card and a featured-ad slide show out of a backend record map, each reader
 * falling back to its own default on a missing or wrongly typed key. Small typed readers (text,
 * idLike, flag, priceMinor) sit under the field readers. The card readers feed cardView, which
 * ListingRecordObject hands to QML as one map. Picture readers pass every address through
 * isWebPicture before it is returned. Picture heights come from a fixed table picked by a stable
 * hash of the card id.
 */
#include "models/listing_record.h"

#include "core/currency_formatter.h"
#include "helpers/json_depth.h"
#include "helpers/money.h"
#include "helpers/web_link.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QVariantList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ListingRecord {

namespace {
// A JSON text held in a text value; none (a null document) when it is not
// JSON or nests deeper than any record does (the list is converted level by
// level).
QJsonDocument jsonDocumentOf(const QString& text)
{
    return parseQtJsonOrNull(text.toUtf8());
}

// A list from a list value, or from a text holding a JSON list.
std::optional<QVariantList> listOrJsonList(const QVariant& value)
{
    // A text is parsed as JSON and only an array is taken, so a JSON object or bad JSON gives
    // nothing.
    if (value.metaType().id() == QMetaType::QVariantList)
        return value.toList();
    if (const auto t = text(value)) {
        const QJsonDocument doc = jsonDocumentOf(*t);
        if (doc.isArray())
            return doc.array().toVariantList();
    }
    return std::nullopt;
}

QString firstText(const QVariantList& list)
{
    if (list.isEmpty())
        return {};
    // Only a text first element counts; a number or a map there gives "" without looking further.
    return text(list.first()).value_or(QString());
}
} // namespace

std::optional<QString> text(const QVariant& value)
{
    // Only a QString variant counts, so the text "5" is text and the number 5 is not.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QString> idLike(const QVariant& value)
{
    if (const auto t = text(value))
        return *t;
    // Whole reals below 1e15 print without a fraction: 42.0 gives "42", while 4.5 stays "4.5". The
    // bound keeps the qint64 cast in range.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    // Whatever number() accepts beyond reals is turned into text by QVariant::toString.
    if (number(value))
        return value.toString();
    return std::nullopt;
}

bool flag(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    // Only a real bool true counts; the text "true" or the number 1 gives false.
    return v.metaType().id() == QMetaType::Bool && v.toBool();
}

QString identity(const QVariantMap& record)
{
    if (const auto id = idLike(record.value(u"id"_s)))
        return *id;
    // A present "id" that is not id-like, such as a map or a bool, blocks the fallback to
    // "listing_id" and gives "".
    if (isPresent(record, u"id"_s))
        return {};
    return idLike(record.value(u"listing_id"_s)).value_or(QString());
}

QString cardId(const QVariantMap& record)
{
    // The first present key decides. A value that is not id-like goes through QVariant::toString,
    // so a map gives "" without trying later keys.
    for (const auto& key : {u"id"_s, u"listing_id"_s, u"name"_s}) {
        if (isPresent(record, key)) {
            if (const auto id = idLike(record.value(key)))
                return *id;
            return record.value(key).toString();
        }
    }
    return {};
}

QString favoriteId(const QVariantMap& record)
{
    return idLike(record.value(u"id"_s)).value_or(QString());
}

QString typeLabel(const QVariantMap& record)
{
    if (!isPresent(record, u"item_type"_s))
        return u"PRODUCT"_s;
    // A present value that is not text is converted with toString before upper-casing, so the
    // number 2 gives "2".
    return record.value(u"item_type"_s).toString().toUpper();
}

std::optional<double> priceMinor(const QVariant& value)
{
    const auto minor = number(value);
    return minor ? Outside::amount(*minor) : std::nullopt;
}

std::optional<double> cardAmount(const QVariantMap& record)
{
    // A missing or non-text "pricing_model" counts as "FIXED".
    const QString model = text(record.value(u"pricing_model"_s)).value_or(u"FIXED"_s);
    if (model == u"PACKAGES_TIER"_s && isPresent(record, u"packages"_s)) {
        const QVariantList packages = listOrJsonList(record.value(u"packages"_s)).value_or(QVariantList());
        // An empty package list, or one whose first entry is not a map, falls through to the base
        // and selling prices.
        if (!packages.isEmpty() && packages.first().metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap first = packages.first().toMap();
            // Once the first package has "price", it alone decides. A price of 2500 gives 25.0,
            // while the text "2500" gives no amount and base_price is never tried.
            if (isPresent(first, u"price"_s)) {
                const auto price = priceMinor(first.value(u"price"_s));
                return price ? std::optional<double>(*price / 100.0) : std::nullopt;
            }
        }
    }
    // A key of the wrong type is passed over, as if absent; only when no
    // key gives an amount does a given one leave the card without a price.
    bool given = false;
    for (const auto& key : {u"base_price"_s, u"selling_price"_s}) {
        if (const auto price = priceMinor(record.value(key)))
            return *price / 100.0;
        given = given || isPresent(record, key);
    }
    // For example, a base_price given as the text "12" with no selling_price gives no amount, so
    // the card has no price and cannot be added. Both keys missing give 0.0.
    if (given)
        return std::nullopt;
    return 0.0;
}

QString cardCurrency(const QVariantMap& record)
{
    for (const auto& key : {u"business_currency_symbol"_s, u"business_currency"_s}) {
        if (isPresent(record, key))
            return record.value(key).toString();
    }
    return {};
}

QString cardPriceText(const QVariantMap& record)
{
    const auto amount = cardAmount(record);
    if (!amount)
        return {};
    const QString priceText = CurrencyFormatter::formatPrice(cardCurrency(record), *amount);
    const QString model = text(record.value(u"pricing_model"_s)).value_or(u"FIXED"_s);
    if (typeLabel(record) == u"SERVICE"_s && model == u"PACKAGES_TIER"_s)
        return u"Starting from "_s + priceText;
    return priceText;
}

bool cardAddable(const QVariantMap& record)
{
    return cardAmount(record).has_value();
}

bool isWebPicture(const QString& url)
{
    // Read as the picture's loader reads it (leniently), so that what is
    // checked is what would be loaded.
    const QUrl parsed(url);
    return parsed.isValid() && WebLink::hasWebSchemeAndHost(parsed);
}

namespace {
QString cardPictureOf(const QVariantMap& record)
{
    // An empty "image_url" text counts as missing, so "media_urls" is tried next.
    const QString image = text(record.value(u"image_url"_s)).value_or(QString());
    if (!image.isEmpty())
        return image;
    const QVariant media = record.value(u"media_urls"_s);
    if (media.metaType().id() == QMetaType::QVariantList)
        return firstText(media.toList());
    if (const auto t = text(media)) {
        const QJsonDocument doc = jsonDocumentOf(*t);
        if (doc.isArray())
            return firstText(doc.array().toVariantList());
        // A text that is not a JSON array is used whole only when it starts with "http", and
        // isWebPicture still checks it afterwards.
        if (t->startsWith(u"http"_s))
            return *t;
    }
    return {};
}

QString webPictureOrNone(const QString& url)
{
    return isWebPicture(url) ? url : QString();
}
} // namespace

QString cardPictureUrl(const QVariantMap& record)
{
    // The check runs once on the address already chosen. A rejected "image_url" gives "" rather
    // than falling back to "media_urls".
    return webPictureOrNone(cardPictureOf(record));
}

double averageRating(const QVariantMap& record)
{
    return number(record.value(u"average_rating"_s)).value_or(0.0);
}

int reviewsCount(const QVariantMap& record)
{
    const double n = number(record.value(u"reviews_count"_s)).value_or(0.0);
    // Non-numbers and values at or below 0 give 0. Values beyond 2e9 are held there so the int
    // conversion stays in range, and 12.7 truncates to 12.
    return n > 0 ? int(std::min(n, 2e9)) : 0;
}

QString ratingText(const QVariantMap& record)
{
    const double rating = averageRating(record);
    // Negative ratings also give "0.0"; 4.36 gives "4.4".
    return rating > 0 ? QString::number(rating, 'f', 1) : u"0.0"_s;
}

bool isAd(const QVariantMap& record)
{
    return flag(record, u"is_sponsored"_s) || isPresent(record, u"campaign_id"_s);
}

bool isFavorite(const QVariantMap& record)
{
    return flag(record, u"is_favorite"_s);
}

QString placeText(const QVariantMap& record)
{
    const QVariant place = record.value(u"nearest_store_location"_s);
    if (place.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariantMap m = place.toMap();
    const QString city = text(m.value(u"city"_s)).value_or(QString());
    if (!city.isEmpty())
        return city;
    return text(m.value(u"state"_s)).value_or(QString());
}

std::optional<double> distanceKm(const QVariantMap& record)
{
    const auto km = number(record.value(u"distance_km"_s));
    // The negated range test also turns down NaN, which fails every comparison.
    if (!km || !(*km >= 0 && *km <= kMaxDistanceKm))
        return std::nullopt;
    return km;
}

QString distanceText(double km)
{
    if (!(km >= 0 && km <= kMaxDistanceKm))
        return {};
    // Metres are truncated, not rounded: 0.4567 gives "456m" and 0.9999 gives "999m".
    if (km < 1)
        return QString::number(qint64(std::trunc(km * 1000))) + u"m"_s;
    return QString::number(km, 'f', 1) + u"km"_s;
}

QString sellerName(const QVariantMap& record)
{
    // Only a missing or null name gives the default. A present value that is not text is converted
    // with toString.
    if (isPresent(record, u"business_name"_s))
        return record.value(u"business_name"_s).toString();
    return u"Local Store"_s;
}

QString description(const QVariantMap& record)
{
    return text(record.value(u"description"_s)).value_or(QString());
}

quint32 stableHash(const QString& value)
{
    quint32 h = 2166136261u;
    // Hashing the UTF-8 bytes makes the result independent of QString's internal form. quint8
    // stops a negative char from spreading its sign bits.
    for (const char c : value.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

int staggeredHeight(const QString& idText)
{
    static constexpr int kHeights[] = {140, 195, 155, 215, 150, 180};
    // The modulo always gives an index from 0 to 5, so every id text maps to one fixed table
    // height.
    return kHeights[stableHash(idText) % 6];
}

int pictureHeight(const QVariantMap& record, ListingViewMode::Mode mode)
{
    switch (mode) {
    case ListingViewMode::Staggered:
        // Keyed on cardId, so cards with the same id text get the same height.
        return staggeredHeight(cardId(record));
    case ListingViewMode::List:
        return 120;
    case ListingViewMode::Grid:
    // Any mode number outside the enum gets the grid height.
    default:
        return 135;
    }
}

QString adPriceText(const QVariantMap& ad)
{
    double minor = 0;
    // A missing base_price prices the ad at 0. A present one that is not an amount empties the
    // whole text.
    if (isPresent(ad, u"base_price"_s)) {
        const auto price = priceMinor(ad.value(u"base_price"_s));
        if (!price)
            return {};
        minor = *price;
    }
    return CurrencyFormatter::formatPrice(text(ad.value(u"business_currency"_s)).value_or(QString()), minor / 100.0);
}

QString adPictureUrl(const QVariantMap& ad)
{
    const QString banner = text(ad.value(u"banner_image_url"_s)).value_or(QString());
    // A non-empty banner that fails the web check gives "" without trying "media_urls".
    if (!banner.isEmpty())
        return webPictureOrNone(banner);
    // Unlike the card picture, a plain "http..." text in "media_urls" is not accepted here.
    if (const auto list = listOrJsonList(ad.value(u"media_urls"_s)))
        return webPictureOrNone(firstText(*list));
    return {};
}

} // namespace ListingRecord

QVariantMap ListingRecordObject::cardView(const QVariantMap& r) const
{
    using namespace ListingRecord;
    // Read once and used both as the card id and for the staggered height.
    const QString id = cardId(r);
    // pictureHeights is in ListingViewMode order (grid, staggered, list), so QML can index it by
    // mode; its values match pictureHeight's.
    return {
        {u"cardId"_s, id},
        {u"favoriteId"_s, favoriteId(r)},
        {u"typeLabel"_s, typeLabel(r)},
        {u"priceText"_s, cardPriceText(r)},
        {u"addable"_s, cardAddable(r)},
        {u"pictureUrl"_s, cardPictureUrl(r)},
        {u"reviewsCount"_s, reviewsCount(r)},
        {u"ratingText"_s, ratingText(r)},
        {u"isAd"_s, isAd(r)},
        {u"isFavorite"_s, isFavorite(r)},
        {u"placeText"_s, placeText(r)},
        {u"distanceText"_s, distanceText(r)},
        {u"sellerName"_s, sellerName(r)},
        {u"name"_s, isPresent(r, u"name"_s) ? r.value(u"name"_s).toString() : QString()},
        {u"description"_s, description(r)},
        {u"pictureHeights"_s, QVariantList{135, staggeredHeight(id), 120}},
    };
}

QString ListingRecordObject::distanceText(const QVariantMap& r) const
{
    const auto km = ListingRecord::distanceKm(r);
    // The range check is done in distanceKm, so the text is built only for a real distance.
    return km ? ListingRecord::distanceText(*km) : QString();
}

QString ListingRecordObject::adName(const QVariantMap& ad) const
{
    return ListingRecord::text(ad.value(u"name"_s)).value_or(QString());
}

QString ListingRecordObject::adSubtitle(const QVariantMap& ad) const
{
    const QString business = ListingRecord::text(ad.value(u"business_name"_s)).value_or(QString());
    const QString price = ListingRecord::adPriceText(ad);
    // Without a price, only the business name is shown, with no separator.
    return price.isEmpty() ? business : price + u" • "_s + business;
}
