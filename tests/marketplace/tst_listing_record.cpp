// The listing record's readers, the sponsored-item mixing, the staggered
// height hash and the masonry placement: pure functions over records.
#include <QGuiApplication>
#include <QSet>
#include <QtTest>

#include "api/api_types.h"
#include "models/ad_mixer.h"
#include "models/listing_list_model.h"
#include "models/listing_record.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// Lets the rows below write JSON with single quotes: every apostrophe becomes a double quote
// before parsing, so a value that itself needs an apostrophe cannot be written this way. The
// parsed value is then turned into a QVariantMap.
QVariantMap R(const char* json)
{
    return toVariant(parseJson(QByteArray(json).replace('\'', '"'))).toMap();
}
// Parses the text as given, for rows whose JSON holds escaped quotes inside a string value, such
// as media_urls given as the JSON text of a list.
QVariantMap RJ(const char* json)
{
    return toVariant(parseJson(QByteArray(json))).toMap();
}
// Empty parts are skipped, so an empty spec gives an empty list. Each record carries only an "id".
QVariantList entries(const QString& spec)
{
    // "O0 O1 S0" -> records with those ids.
    QVariantList list;
    for (const auto& id : spec.split(u' ', Qt::SkipEmptyParts))
        list.append(QVariantMap{{QStringLiteral("id"), id}});
    return list;
}
// Renders a list as one comparable string, so mixing results can be checked as text such as "O0 O1
// S0*". Identities come from ListingRecord::identity, and a star marks an entry whose is_sponsored
// reads as true.
QString ids(const QVariantList& list)
{
    QStringList out;
    for (const auto& e : list) {
        const QVariantMap m = e.toMap();
        QString id = ListingRecord::identity(m);
        if (m.value(QStringLiteral("is_sponsored")).toBool())
            id += u'*';
        out << id;
    }
    return out.join(u' ');
}
// For example, range("O", 3) gives "O0 O1 O2".
QString range(const char* prefix, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(prefix) + QString::number(i);
    return out.join(u' ');
}
} // namespace

// Every slot calls pure readers on plain maps, so no network, feed or paging state is involved.
class TestListingRecord : public QObject {
    Q_OBJECT
private slots:
    // Amounts are in minor units and shown divided by 100. For example, selling_price 1500 reads
    // "15.00", and 123456.7 becomes 1234.567, shown rounded as "1,234.57". A rating of 4.16 shows
    // as "4.2". The seller falls back to "Local Store".
    void cardReaders_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("favoriteId");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<bool>("ad");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("seller");

        // With nothing to read, each reader gives its default; the price still reads "0.00" rather
        // than empty.
        QTest::newRow("empty record: every default") << R("{}") << "" << "" << "0.00" << "" << "0.0" << 0 << false << ""
                                                     << "Local Store";
        // A null key counts as absent. The card id falls back to listing_id, but the favorite id
        // stays empty, so in these rows only the id key feeds the favorite id.
        QTest::newRow("nulls read as absent")
            << R("{'id':null,'listing_id':'L-2','base_price':null,'selling_price':1500,'image_url':null,'business_name':null,'is_sponsored':null}")
            << "L-2" << "" << "15.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        // Text where a number or boolean is expected is ignored key by key. The text base_price
        // gives way to selling_price 250, which the NGN currency shows as "₦2.50". The rating,
        // review count and is_sponsored texts read as their defaults.
        QTest::newRow("wrong types: price text and rating text ignored")
            << R("{'id':'a','base_price':'1500','selling_price':250,'average_rating':'4.5','reviews_count':'3','is_sponsored':'true','business_currency':'NGN'}")
            << "a" << "a" << "₦2.50" << "" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("fraction amount in minor units")
            << R("{'id':7,'base_price':123456.7,'business_currency_symbol':'GH₵','average_rating':4.16,'reviews_count':3}")
            << "7" << "7" << "GH₵1,234.57" << "" << "4.2" << 3 << false << "" << "Local Store";
        // A name alone gives a card id but no favorite id. From a media list, the first address is
        // the picture.
        QTest::newRow("name as the last id; media list")
            << R("{'name':'Rice','media_urls':['https://x/1.jpg','https://x/2.jpg']}") << "Rice" << "" << "0.00"
            << "https://x/1.jpg" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("media as a JSON text of a list")
            << RJ("{\"id\":\"m\",\"media_urls\":\"[\\\"https://x/a.png\\\"]\"}") << "m" << "m" << "0.00"
            << "https://x/a.png" << "0.0" << 0 << false << "" << "Local Store";
        // A plain text is taken as one address only because it starts with http; the ftp row below
        // gives no picture.
        QTest::newRow("media as one plain URL text") << R("{'id':'m','media_urls':'http://x/one.png'}") << "m" << "m"
                                                     << "0.00" << "http://x/one.png" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("media text neither JSON nor http") << R("{'id':'m','media_urls':'ftp://x'}") << "m" << "m" << "0.00"
                                                          << "" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("image_url wins over media") << R("{'id':'m','image_url':'https://i','media_urls':['https://m']}")
                                                   << "m" << "m" << "0.00" << "https://i" << "0.0" << 0 << false << ""
                                                   << "Local Store";
        // A campaign id alone marks the record as an ad, with no is_sponsored key.
        QTest::newRow("campaign id makes an ad") << R("{'id':'c','campaign_id':'ac-1'}") << "c" << "c" << "0.00" << ""
                                                 << "0.0" << 0 << true << "" << "Local Store";
        // The nested location has no city here, so its state is the place. The business name
        // replaces the default seller.
        QTest::newRow("nested business place: city, else state")
            << R("{'id':'n','is_sponsored':true,'business_name':'Mama Put','nearest_store_location':{'state':'Lagos'}}")
            << "n" << "n" << "0.00" << "" << "0.0" << 0 << true << "Lagos" << "Mama Put";
        // A location given as text rather than an object yields no place.
        QTest::newRow("nested place not an object") << R("{'id':'n','nearest_store_location':'Lagos'}") << "n" << "n"
                                                    << "0.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        // 250000 minor units is 2,500.00. The base price of 100 is not used, and only the service
        // row gets the "Starting from " prefix; the product row below has none.
        QTest::newRow("service priced by packages")
            << R("{'id':'s','item_type':'service','pricing_model':'PACKAGES_TIER','base_price':100,'packages':[{'name':'Basic','price':250000}]}")
            << "s" << "s" << "Starting from 2,500.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("product priced by packages given as JSON text")
            << RJ("{\"id\":\"p\",\"pricing_model\":\"PACKAGES_TIER\",\"packages\":\"[{\\\"price\\\":250000}]\"}")
            << "p" << "p" << "2,500.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        // Package text that is not JSON falls back to base_price 900, shown as "9.00".
        QTest::newRow("unreadable packages fall back to the base price")
            << R("{'id':'p','pricing_model':'PACKAGES_TIER','packages':'not json','base_price':900}") << "p" << "p" << "9.00"
            << "" << "0.0" << 0 << false << "" << "Local Store";
        // A JSON text nested deeper than any record is not read at all.
        const QString deep = QString(200, u'[') + QString(200, u']');
        // 200 levels of brackets inside the packages text make the whole text unread, even though
        // its first package is valid, so the base price is shown.
        QTest::newRow("packages text nested too deep: the base price")
            << QVariantMap{{u"id"_s, u"p"_s}, {u"pricing_model"_s, u"PACKAGES_TIER"_s}, {u"base_price"_s, 900},
                           {u"packages"_s, u"[{\"price\":250000},"_s + deep + u"]"_s}}
            << "p" << "p" << "9.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        QTest::newRow("media text nested too deep: no picture")
            << QVariantMap{{u"id"_s, u"m"_s}, {u"media_urls"_s, u"[\"https://x/a.png\","_s + deep + u"]"_s}}
            << "m" << "m" << "0.00" << "" << "0.0" << 0 << false << "" << "Local Store";
        // An empty package list is like no packages at all: selling_price 900 reads "9.00".
        QTest::newRow("empty package list falls back to the selling price")
            << R("{'id':'p','pricing_model':'PACKAGES_TIER','packages':[],'selling_price':900}") << "p" << "p" << "9.00"
            << "" << "0.0" << 0 << false << "" << "Local Store";
    }
    void cardReaders()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, cardId);
        QFETCH(QString, favoriteId);
        QFETCH(QString, price);
        QFETCH(QString, picture);
        QFETCH(QString, rating);
        QFETCH(int, reviews);
        QFETCH(bool, ad);
        QFETCH(QString, place);
        QFETCH(QString, seller);
        QCOMPARE(ListingRecord::cardId(record), cardId);
        QCOMPARE(ListingRecord::favoriteId(record), favoriteId);
        QCOMPARE(ListingRecord::cardPriceText(record), price);
        QCOMPARE(ListingRecord::cardPictureUrl(record), picture);
        QCOMPARE(ListingRecord::ratingText(record), rating);
        QCOMPARE(ListingRecord::reviewsCount(record), reviews);
        QCOMPARE(ListingRecord::isAd(record), ad);
        QCOMPARE(ListingRecord::placeText(record), place);
        QCOMPARE(ListingRecord::sellerName(record), seller);
    }

    // Below 1 km the value is shown in whole metres, truncated, so 0.9999 gives "999m" and not
    // "1000m". From 1 km on, it is shown in km with one decimal.
    void distanceText_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("below 1 km in metres") << 0.45 << "450m";
        QTest::newRow("metres truncated") << 0.9999 << "999m";
        QTest::newRow("one decimal") << 12.34 << "12.3km";
        QTest::newRow("exactly 1 km") << 1.0 << "1.0km";
    }
    void distanceText()
    {
        QFETCH(double, km);
        QFETCH(QString, text);
        QCOMPARE(ListingRecord::distanceText(km), text);
    }

    // Numbers from outside that are no amount or no distance: the card shows
    // no price and offers nothing to the cart; the distance badge is gone;
    // the featured slide shows no price. Wrong types of one key still give
    // way to the other.
    void outOfRangeNumbers_data()
    {
        // Each row sets the card's price text and whether it can be added to the cart, which move
        // together in every row. The featured slide's price is read separately and does not always
        // agree: a selling_price of 1e300 hides the card price but the slide shows "0.00".
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("price");     // the card's price text; empty: none
        QTest::addColumn<bool>("addable");
        QTest::addColumn<QString>("distance");  // empty: no badge
        QTest::addColumn<QString>("adPrice");   // the featured slide's price; empty: none

        QTest::newRow("beyond 64 bits") << R("{'base_price':18446744073709551615,'business_currency':'NGN'}")
                                        << "" << false << "" << "";
        QTest::newRow("NaN text") << R("{'base_price':'NaN','business_currency':'NGN'}") << "" << false << "" << "";
        QTest::newRow("1e300") << R("{'selling_price':1e300,'distance_km':1e300}") << "" << false << "" << "0.00";
        QTest::newRow("negative") << R("{'base_price':-5,'distance_km':-0.4}") << "" << false << "" << "";
        // 900000000000000 minor units is the highest amount shown, as the next row proves. One
        // more unit gives no price at all.
        QTest::newRow("just beyond the money limit") << R("{'base_price':900000000000001}") << "" << false << ""
                                                     << "";
        QTest::newRow("at the money limit") << R("{'base_price':900000000000000,'business_currency':'NGN'}")
                                            << "₦9,000,000,000,000.00" << true << "" << "₦9,000,000,000,000.00";
        // The negative base_price gives way to selling_price 250, shown as "2.50" with no symbol
        // because no currency is given; the slide's price stays empty.
        QTest::newRow("an amount in the other key") << R("{'base_price':-5,'selling_price':250,'distance_km':0.45}")
                                                    << "2.50" << true << "450m" << "";
        QTest::newRow("no price given: 0.00") << R("{'distance_km':12.34}") << "0.00" << true << "12.3km" << "0.00";
        // A package price past the limit hides the card price, while the slide reads base_price
        // 100 as "1.00".
        QTest::newRow("package price beyond the limit")
            << R("{'pricing_model':'PACKAGES_TIER','base_price':100,'packages':[{'price':1e300}]}") << "" << false << ""
            << "1.00";
        QTest::newRow("negative package price")
            << R("{'pricing_model':'PACKAGES_TIER','selling_price':100,'packages':[{'price':-1}]}") << "" << false << ""
            << "0.00";
        // A distance that cannot be real only drops the badge; the price and the cart stay as for
        // an empty record.
        QTest::newRow("distance -1e300") << R("{'distance_km':-1e300}") << "0.00" << true << "" << "0.00";
        QTest::newRow("distance -1") << R("{'distance_km':-1}") << "0.00" << true << "" << "0.00";
        QTest::newRow("distance beyond the earth") << R("{'distance_km':20041}") << "0.00" << true << "" << "0.00";
        // Zero is still a distance, and it is shown as "0m".
        QTest::newRow("distance 0") << R("{'distance_km':0}") << "0.00" << true << "0m" << "0.00";
        QTest::newRow("distance NaN text") << R("{'distance_km':'NaN'}") << "0.00" << true << "" << "0.00";
    }
    void outOfRangeNumbers()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, price);
        QFETCH(bool, addable);
        QFETCH(QString, distance);
        QFETCH(QString, adPrice);
        // cardView returns a map keyed by priceText, addable and distanceText, which is the form
        // checked here.
        ListingRecordObject object;
        const QVariantMap view = object.cardView(record);
        QCOMPARE(view.value(u"priceText"_s).toString(), price);
        QCOMPARE(view.value(u"addable"_s).toBool(), addable);
        QCOMPARE(view.value(u"distanceText"_s).toString(), distance);
        QCOMPARE(ListingRecord::adPriceText(record), adPrice);
        // The slide's line under the name: the price only when there is one.
        QCOMPARE(object.adSubtitle(record), adPrice.isEmpty() ? QString() : adPrice + u" • "_s);
    }

    // Negative, NaN, infinite and huge distances all give an empty text, which means no badge.
    void distanceTextOfNoDistance_data()
    {
        QTest::addColumn<double>("km");
        QTest::newRow("-1e300") << -1e300;
        QTest::newRow("-400 m") << -0.4;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("1e300") << 1e300;
    }
    void distanceTextOfNoDistance()
    {
        QFETCH(double, km);
        QCOMPARE(ListingRecord::distanceText(km), QString());
    }

    // Pictures from outside are web addresses only: a file, the program's
    // own resources, inline data, script or a relative path is no picture.
    void pictureAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https") << "https://cdn.example/p/1.jpg" << true;
        QTest::newRow("http") << "http://cdn.example/p/1.jpg" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://cdn.example/p/1.jpg" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("file with a host") << "file://server/share/a.png" << false;
        QTest::newRow("qrc") << "qrc:/components/icons/image.svg" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "pictures/a.png" << false;
        QTest::newRow("absolute path") << "/etc/passwd" << false;
        QTest::newRow("http without a host") << "http:///etc/passwd" << false;
        QTest::newRow("begins with http") << "httpx://cdn.example/a.png" << false;
    }
    void pictureAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, shown);
        // A rejected address must come back as an empty text, not as the address.
        const QString expected = shown ? url : QString();
        QCOMPARE(ListingRecord::isWebPicture(url), shown);
        // Every way a card or a slide finds its picture.
        QCOMPARE(ListingRecord::cardPictureUrl({{u"image_url"_s, url}}), expected);
        QCOMPARE(ListingRecord::cardPictureUrl({{u"media_urls"_s, QVariantList{url}}}), expected);
        // A plain media text is tried only when it starts with lower-case "http". The upper-case
        // HTTPS row therefore expects no picture from this path alone, even though the address
        // passes as a web picture.
        QCOMPARE(ListingRecord::cardPictureUrl({{u"media_urls"_s, url}}), url.startsWith(u"http"_s) ? expected : QString());
        // Builds media_urls as the JSON text of a one-element list, so the same check runs through
        // the JSON-text path.
        const QString jsonList = QString::fromUtf8(toJsonText(Json::array({url.toStdString()})));
        QCOMPARE(ListingRecord::cardPictureUrl({{u"media_urls"_s, jsonList}}), expected);
        QCOMPARE(ListingRecord::adPictureUrl({{u"banner_image_url"_s, url}}), expected);
        QCOMPARE(ListingRecord::adPictureUrl({{u"media_urls"_s, QVariantList{url}}}), expected);
    }

    // The slide's price shows the currency symbol on a zero amount. banner_image_url wins over
    // media, and an empty banner falls back to media given as JSON text. An empty list or a broken
    // JSON text gives no picture.
    void adSlideReaders()
    {
        QCOMPARE(ListingRecord::adPriceText(R("{'business_currency':'NGN'}")), QStringLiteral("₦0.00"));
        QCOMPARE(ListingRecord::adPictureUrl(R("{'banner_image_url':'https://b','media_urls':['https://m']}")), QStringLiteral("https://b"));
        QCOMPARE(ListingRecord::adPictureUrl(RJ("{\"banner_image_url\":\"\",\"media_urls\":\"[\\\"https://j\\\"]\"}")), QStringLiteral("https://j"));
        QCOMPARE(ListingRecord::adPictureUrl(R("{'media_urls':[]}")), QString());
        QCOMPARE(ListingRecord::adPictureUrl(R("{'media_urls':'{broken'}")), QString());
    }

    // The staggered height depends on the id text alone, is the same on
    // every run (fixed values below), and spreads over all six heights.
    void staggeredHeightIsStable()
    {
        // The fixed hash values of "" and "a" pin the function, so heights cannot change between
        // runs or builds.
        QCOMPARE(ListingRecord::stableHash(QStringLiteral("")), 2166136261u);
        QCOMPARE(ListingRecord::stableHash(QStringLiteral("a")), 0xe40c292cu);
        const QVariantMap a = R("{'id':'9a1b2c3d-4e5f'}");
        const QVariantMap b = R("{'id':'9a1b2c3d-4e5f','name':'other'}");
        // Records with the same id but different other keys get one height, so only the id feeds
        // the staggered height. In Grid mode every picture is 135 high.
        QCOMPARE(ListingRecord::pictureHeight(a, ListingViewMode::Staggered),
                 ListingRecord::pictureHeight(b, ListingViewMode::Staggered));
        QCOMPARE(ListingRecord::pictureHeight(a, ListingViewMode::Grid), 135);
        // 600 ids spread over exactly six heights. About 100 are expected per height, and each
        // count must fall between 60 and 140.
        QMap<int, int> spread;
        for (int i = 0; i < 600; ++i)
            ++spread[ListingRecord::staggeredHeight(QStringLiteral("listing-%1").arg(i))];
        QCOMPARE(spread.keys(), (QList<int>{140, 150, 155, 180, 195, 215}));
        for (int n : spread)
            QVERIFY2(n > 60 && n < 140, "the six heights are used about evenly");
    }

    void mixing_data()
    {
        QTest::addColumn<QString>("organic");
        QTest::addColumn<QString>("sponsored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no sponsored: the page") << "O0 O1 O2" << "" << "O0 O1 O2";
        QTest::newRow("no organic: every sponsored, tagged") << "" << "S0 S1" << "S0* S1*";
        // Sponsored entries land at indexes 2, 7 and 13 of the result; the two candidates without
        // a slot follow the page as leftovers.
        QTest::newRow("12 organic, 5 candidates")
            << range("O", 12) << range("S", 5) << "O0 O1 S0* O2 O3 O4 O5 S1* O6 O7 O8 O9 O10 S2* O11 S3* S4*";
        QTest::newRow("2 organic: no insertion, leftovers appended") << "O0 O1" << "S0 S1" << "O0 O1 S0* S1*";
        // Three organic entries leave room for one slot at index 2; S1 follows as a leftover.
        QTest::newRow("3 organic: one at index 2") << "O0 O1 O2" << "S0 S1" << "O0 O1 S0* O2 S1*";
        // S0 is already on the page, so it is dropped from the candidates. S1 takes the first
        // slot, and the page's own S0 stays untagged.
        QTest::newRow("a sponsored already on the page is dropped") << "O0 O1 S0" << "S0 S1" << "O0 O1 S1* S0";
    }
    void mixing()
    {
        QFETCH(QString, organic);
        QFETCH(QString, sponsored);
        QFETCH(QString, expected);
        const QVariantList o = entries(organic), s = entries(sponsored);
        QCOMPARE(ids(AdMixer::mixSponsoredIntoFeed(o, s)), expected);
        // The sponsored input must still read without stars, so the tag goes on copies and the
        // input maps stay unchanged.
        QCOMPARE(ids(s), sponsored);   // inputs untouched
    }

    // Two organic entries with 40 candidates give 30 entries in all, which shows where the
    // leftovers stop. A page of 30 keeps all its entries, gains 7 inserted entries and gets no
    // leftovers: 37.
    void mixingLimitsAndIds()
    {
        // Leftovers stop at 30 entries.
        QCOMPARE(AdMixer::mixSponsoredIntoFeed(entries(range("O", 2)), entries(range("S", 40))).size(), 30);
        // A page of 30 or more is never shortened and gets no leftovers.
        const QVariantList big = AdMixer::mixSponsoredIntoFeed(entries(range("O", 30)), entries(range("S", 20)));
        QCOMPARE(ids(big).count(u'*'), 7);   // at 2, 7, 13, 17, 22, 28, 32
        QCOMPARE(big.size(), 37);
        // The last slot is index 32, just past the page's 30 organic entries, which is within the
        // 37 entries.
        QVERIFY(big.at(32).toMap().value(QStringLiteral("is_sponsored")).toBool());
        // Ids compare as text: the number 7 excludes the listing_id "7".
        const QVariantList mixed = AdMixer::mixSponsoredIntoFeed({R("{'id':7}"), R("{'id':8}"), R("{'id':9}")},
                                                                 {R("{'listing_id':'7'}"), R("{'name':'no id'}")});
        // The sponsored listing_id "7" matches the organic id 7 once both are read as text. The
        // record with no id is also dropped while organic entries exist, so three entries remain.
        QCOMPARE(mixed.size(), 3);
        // Without organic entries even records without an id stay.
        QCOMPARE(AdMixer::mixSponsoredIntoFeed({}, {R("{'name':'no id'}")}).size(), 1);
    }

    void masonryPlacesIntoTheShortestColumn()
    {
        ListingListModel model;
        model.setListings(entries(range("L", 7)));
        // Each entry takes four values (x, y, width, height), and the total height comes last. The
        // fifth argument is added to the picture height: 135 + 100 = 235 in Grid mode.
        const QList<qreal> grid = model.masonryLayout(3, 312, 12, ListingViewMode::Grid, 100, 132);
        // Three columns of (312 - 24) / 3 = 96; rows of 235 + 12.
        QCOMPARE(grid.size(), 7 * 4 + 1);
        // Columns are (312 - 2 * 12) / 3 = 96 wide, so the second column starts at 96 + 12 = 108.
        QCOMPARE(grid.mid(0, 4), (QList<qreal>{0, 0, 96, 235}));
        QCOMPARE(grid.mid(4, 2), (QList<qreal>{108, 0}));
        QCOMPARE(grid.mid(12, 2), (QList<qreal>{0, 247}));
        QCOMPARE(grid.mid(24, 2), (QList<qreal>{0, 494}));
        // Three rows of 235 plus two gaps of 12 give 729. No gap is counted after the last row.
        QCOMPARE(grid.last(), 729.0);

        // The staggered check replays the placement. Each entry goes to the column with the lower
        // bottom, the left one on a tie, and its y is that bottom. Its height is its staggered
        // picture height plus 100, and the bottom then grows by that height plus the gap of 10.
        const QList<qreal> staggered = model.masonryLayout(2, 200, 10, ListingViewMode::Staggered, 100, 132);
        std::vector<qreal> bottoms(2, 0);
        for (int i = 0; i < 7; ++i) {
            const int column = staggered[i * 4] == 0 ? 0 : 1;
            const int shortest = bottoms[0] <= bottoms[1] ? 0 : 1;
            QCOMPARE(column, shortest);
            QCOMPARE(staggered[i * 4 + 1], bottoms[size_t(column)]);
            QCOMPARE(staggered[i * 4 + 3],
                     qreal(ListingRecord::staggeredHeight(QStringLiteral("L%1").arg(i)) + 100));
            bottoms[size_t(column)] += staggered[i * 4 + 3] + 10;
        }
        // List mode puts one entry per row at the full width of 500, each 132 high and with no gap
        // between rows. Entry 1 therefore starts at y 132, and the total is 7 * 132 = 924.
        const QList<qreal> list = model.masonryLayout(3, 500, 12, ListingViewMode::List, 100, 132);
        QCOMPARE(list.mid(4, 4), (QList<qreal>{0, 132, 500, 132}));
        QCOMPARE(list.last(), 7 * 132.0);
    }
};

VENDROVA_TEST_MAIN(TestListingRecord)
#include "tst_listing_record.moc"
