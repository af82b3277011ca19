#pragma once
// Readers of a marketplace listing record: the JSON object the backend sends
// for one listing, held as a QVariantMap. There is no typed wrapper: each
// reader takes the keys it needs with its own default. A missing key, a null
// and a value of the wrong type all read as absent. Money keys are minor
// units; the readers that give amounts divide by 100.
//
// ListingRecordObject exposes the same readers to QML as the singleton
// "ListingRecord"; what a card or a featured slide does when pressed is
// ListingActions' (controllers/marketplace/listing_actions.h).

#include <QtQml/qqmlregistration.h>
#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "models/record_value.h"

// The three layouts of a listing collection.
class ListingViewMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an enumeration")
public:
    enum Mode { Grid = 0, Staggered = 1, List = 2 };
    Q_ENUM(Mode)

    // A page's layout set to `mode`: taken when it is one of the layouts
    // and not the current one. True when `current` changed.
    static bool change(int& current, int mode)
    {
        if (mode < Grid || mode > List || mode == current)
            return false;
        current = mode;
        return true;
    }
};

namespace ListingRecord {

// A value that is present: not missing, not null.
using RecordValue::isPresent;
// A JSON number (integer or real); anything else is absent.
using RecordValue::number;
// A text value; anything else is absent.
std::optional<QString> text(const QVariant& value);
// A number or a text, as text ("5" for the number 5); else absent.
std::optional<QString> idLike(const QVariant& value);
// A JSON true.
bool flag(const QVariantMap& record, const QString& key);

// "id", else "listing_id", as text; empty when neither is usable.
QString identity(const QVariantMap& record);
// The card's id text: "id", else "listing_id", else "name", else "".
QString cardId(const QVariantMap& record);
// "id" alone, as text: what favourite toggles match on. Empty when absent.
QString favoriteId(const QVariantMap& record);

// "item_type" upper-cased, "PRODUCT" when absent.
QString typeLabel(const QVariantMap& record);
// A price key's value in minor units when it is an amount: a finite number
// from 0 to Money::kMaxMinor. Anything else (a text, a negative number, one
// beyond the money limit) is not a price.
std::optional<double> priceMinor(const QVariant& value);
// The card's amount in major units (base, else selling, else 0; the first
// package's price for a "PACKAGES_TIER" listing with packages). Nothing
// when the price the card would show is there but is not an amount: the
// first package's "price", or base and selling when neither is an amount
// and one of them is given.
std::optional<double> cardAmount(const QVariantMap& record);
// "business_currency_symbol", else "business_currency", else "".
QString cardCurrency(const QVariantMap& record);
// The card's price text, "Starting from " for a service priced by packages;
// empty when the card has no amount.
QString cardPriceText(const QVariantMap& record);
// Whether the card offers the listing to the cart: only with a price.
bool cardAddable(const QVariantMap& record);
// A picture address from outside that may be loaded: http or https with a
// host. Anything else (file:, qrc:, data:, a relative path, which would be
// read beside the program's own pages) is no picture.
bool isWebPicture(const QString& url);
// The card's picture: "image_url", else the first of "media_urls" (a list,
// a JSON text of a list, or one "http..." text). Empty: no picture, also
// when the address found is not a web picture.
QString cardPictureUrl(const QVariantMap& record);
double averageRating(const QVariantMap& record);
int reviewsCount(const QVariantMap& record);
// One decimal when above 0, else "0.0".
QString ratingText(const QVariantMap& record);
// "is_sponsored" true, or "campaign_id" present.
bool isAd(const QVariantMap& record);
bool isFavorite(const QVariantMap& record);
// "city" of "nearest_store_location", else its "state"; empty when none.
QString placeText(const QVariantMap& record);
// The farthest two places on the earth's surface lie apart, in km.
inline constexpr double kMaxDistanceKm = 20040;
// "distance_km" when it is a distance: from 0 to kMaxDistanceKm. A
// negative or larger number is none.
std::optional<double> distanceKm(const QVariantMap& record);
// "450m" below 1 km, else "12.3km"; empty for a km that is not a distance.
QString distanceText(double km);
// "business_name", else "Local Store".
QString sellerName(const QVariantMap& record);
QString description(const QVariantMap& record);

// The picture height of a staggered card: one of 140, 195, 155, 215, 150,
// 180, picked by a hash of the id text that is the same on every run.
int staggeredHeight(const QString& idText);
// The picture height of a card in `mode` (grid: 135).
int pictureHeight(const QVariantMap& record, ListingViewMode::Mode mode);
// A stable, non-negative hash of a text (FNV-1a over its UTF-8 bytes).
quint32 stableHash(const QString& text);

// Featured-ad slide: "base_price"/100 (0 when absent; empty when it is not
// an amount) with "business_currency", and its picture
// ("banner_image_url", else the first of "media_urls" as a list or a JSON
// text of a list; empty when that is not a web picture).
QString adPriceText(const QVariantMap& ad);
QString adPictureUrl(const QVariantMap& ad);

} // namespace ListingRecord

class ListingRecordObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ListingRecord)
    QML_SINGLETON
public:
    static ListingRecordObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<ListingRecordObject>(); }
    using QObject::QObject;

    // Everything a card shows, read once: cardId, favoriteId, typeLabel,
    // priceText, addable, pictureUrl, reviewsCount, ratingText, isAd, isFavorite,
    // placeText, distanceText, sellerName, name, description, and
    // pictureHeights (grid, staggered, list).
    Q_INVOKABLE QVariantMap cardView(const QVariantMap& r) const;
    Q_INVOKABLE QString cardId(const QVariantMap& r) const { return ListingRecord::cardId(r); }
    Q_INVOKABLE QString favoriteId(const QVariantMap& r) const { return ListingRecord::favoriteId(r); }
    Q_INVOKABLE QString typeLabel(const QVariantMap& r) const { return ListingRecord::typeLabel(r); }
    Q_INVOKABLE QString priceText(const QVariantMap& r) const { return ListingRecord::cardPriceText(r); }
    Q_INVOKABLE QString pictureUrl(const QVariantMap& r) const { return ListingRecord::cardPictureUrl(r); }
    Q_INVOKABLE int reviewsCount(const QVariantMap& r) const { return ListingRecord::reviewsCount(r); }
    Q_INVOKABLE QString ratingText(const QVariantMap& r) const { return ListingRecord::ratingText(r); }
    Q_INVOKABLE bool isAd(const QVariantMap& r) const { return ListingRecord::isAd(r); }
    Q_INVOKABLE bool isFavorite(const QVariantMap& r) const { return ListingRecord::isFavorite(r); }
    Q_INVOKABLE QString placeText(const QVariantMap& r) const { return ListingRecord::placeText(r); }
    // Empty when the record has no distance.
    Q_INVOKABLE QString distanceText(const QVariantMap& r) const;
    Q_INVOKABLE QString sellerName(const QVariantMap& r) const { return ListingRecord::sellerName(r); }
    Q_INVOKABLE QString description(const QVariantMap& r) const { return ListingRecord::description(r); }
    Q_INVOKABLE int pictureHeight(const QVariantMap& r, int mode) const
    {
        return ListingRecord::pictureHeight(r, ListingViewMode::Mode(mode));
    }
    // The column count of the home feed and search results for a window
    // width: above 900 four, above 600 three, else two.
    Q_INVOKABLE int homeColumns(qreal windowWidth) const { return windowWidth > 900 ? 4 : windowWidth > 600 ? 3 : 2; }
    Q_INVOKABLE QString adName(const QVariantMap& ad) const;
    Q_INVOKABLE QString adPriceText(const QVariantMap& ad) const { return ListingRecord::adPriceText(ad); }
    Q_INVOKABLE QString adPictureUrl(const QVariantMap& ad) const { return ListingRecord::adPictureUrl(ad); }
    Q_INVOKABLE QString adSubtitle(const QVariantMap& ad) const;
};
