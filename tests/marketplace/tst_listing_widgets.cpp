// The listing card, the masonry grid, the view mode toggle and the featured
// ads carousel, loaded offscreen as real QML and driven by objectName:
// the card's states (no id: no heart; price; missing, broken and served
// pictures; ad clicks), the toggle, and the carousel's turning with its
// timer held and its click registration.
#include <QDir>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkDiskCache>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QEasingCurve>
#include <QtTest>

#include "../endpoints/endpoint_harness.h"
#include "api/api_client.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "api/engine_network.h"
#include "generated_pictures.h"
#include "models/listing_list_model.h"
#include "models/listing_record.h"
#include "my_app.h"
#include "test_env.h"

namespace {
QVariantMap R(const char* json)
{
    return toVariant(parseJson(QByteArray(json).replace('\'', '"'))).toMap();
}
QByteArray listingsPage(int n, int pages)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("{\"id\":\"s%1\",\"name\":\"Result %1\"}").arg(i);
    return QStringLiteral("{\"status\":\"success\",\"data\":[%1],\"pages\":%2}").arg(items.join(u',')).arg(pages).toUtf8();
}
QByteArray pngBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x35, 0xA7, 0x9C));
    return GeneratedPictures::encode(image);
}
} // namespace

class TestListingWidgets : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;
    QQmlEngine* m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_item;
    QList<QVariantMap> m_opened;

    QQuickItem* load(const QString& qml, const QVariantMap& properties = {})
    {
        m_item.reset();
        QQmlComponent component(m_engine);
        component.setData(("import QtQuick\nimport Vendrova 1.0\nimport \"qrc:/components\"\n" + qml).toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/widget.qml")));
        QObject* object = component.createWithInitialProperties(properties);
        if (!object)
            qWarning() << component.errorString();
        m_item.reset(qobject_cast<QQuickItem*>(object));
        if (m_item)
            m_item->setParentItem(m_window->contentItem());
        return m_item.get();
    }
    // Items made by repeaters and views are found through the item tree.
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem* child : item->childItems())
            collect(child, name, out);
    }
    QList<QQuickItem*> findAll(const char* name) const
    {
        QList<QQuickItem*> out;
        collect(m_item.get(), QLatin1String(name), out);
        return out;
    }
    QQuickItem* find(const char* name) const
    {
        const auto all = findAll(name);
        return all.isEmpty() ? nullptr : all.first();
    }
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        // Views place their delegates at polish time: a rendered frame
        // (grabbing one polishes and renders) puts everything in place.
        (void)m_window->grabWindow();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        h = std::make_unique<EndpointHarness>();
        const QByteArray png = pngBytes();
        h->backend.on("GET", "/pictures/ok.png", [png](const RecordedRequest&) {
            FakeResponse r{200, png};
            r.contentType = QStringLiteral("image/png");
            return r;
        });
        h->backend.on("POST", "/api/ad-campaigns/ac-1/click", 200, "{\"status\":\"success\"}");
        MyApp::registerQmlTypes();
        Navigator::instance()->setRoutes(
            {{QStringLiteral("/marketplace-listing-detail"),
              {QUrl(QStringLiteral("qrc:/none.qml")), Navigator::Fade, [this](const QVariantMap& args) {
                   m_opened << args;
                   return QVariantMap();
               }}}});
        m_engine = new QQmlEngine(this);
        // A cache of the program's first versions, whose entries cannot be
        // trusted, is removed when the engine gets its network access.
        QVERIFY(QDir().mkpath(AppNetworkAccessManager::formerCacheDirectory() + QStringLiteral("/data8")));
        AppNetworkAccessManagerFactory::install(m_engine);
        QVERIFY(!QDir(AppNetworkAccessManager::formerCacheDirectory()).exists());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        m_item.reset();
        m_window.reset();
        Navigator::instance()->resetForTests();
    }
    void init()
    {
        m_opened.clear();
        h->backend.clearLog();
    }

    void engineHasOneDiskCache()
    {
        auto* factory = dynamic_cast<AppNetworkAccessManagerFactory*>(m_engine->networkAccessManagerFactory());
        QVERIFY(factory);
        std::unique_ptr<QNetworkAccessManager> manager(factory->create(nullptr));
        auto* cache = qobject_cast<QNetworkDiskCache*>(manager->cache());
        QVERIFY(cache);
        QCOMPARE(cache->cacheDirectory(), AppNetworkAccessManager::cacheDirectory() + u'/');
        AppNetworkAccessManagerFactory::install(m_engine);   // a second call keeps the first
        QCOMPARE(m_engine->networkAccessManagerFactory(), factory);
    }

    // Many pictures loaded at once, each at two sizes, from a server that
    // closes a kept-alive connection after five answers (cpp-httplib's
    // default, like the demo backend's): every picture shows its own
    // pixels, and the disk cache holds each picture's own bytes under its
    // address.
    void picturesUnderConcurrentLoading()
    {
        constexpr int kPictures = 48;
        FakeBackend server;
        QHash<int, QByteArray> served;
        const auto colourOf = [](int n) { return QColor(n * 5, 255 - n * 5, (n * 37) % 256); };
        for (int n = 0; n < kPictures; ++n) {
            QImage image(30 + n % 9, 30 + n % 5, QImage::Format_RGB32);
            image.fill(colourOf(n));
            served[n] = GeneratedPictures::encode(image);
        }
        server.onAnything([served](const RecordedRequest& r) {
            const int n = r.path.section(u'/', -1).section(u'.', 0, 0).toInt();
            FakeResponse answer{200, served.value(n)};
            answer.contentType = QStringLiteral("image/png");
            answer.headers = {{"Cache-Control", "max-age=3600"}};
            return answer;
        });
        server.setKeepAliveMaxCount(5);
        const QString base = server.origin() + QStringLiteral("/pictures/");
        QQuickItem* grid = load(QStringLiteral(R"(
Grid {
    id: grid
    property string pictureBase
    property int pictureCount
    columns: 16
    Repeater {
        model: grid.pictureCount * 2
        Image {
            required property int index
            objectName: "picture"
            property int number: index % grid.pictureCount
            width: 40; height: 40
            cache: false
            sourceSize.width: index < grid.pictureCount ? 24 : 40
            source: grid.pictureBase + number + ".png"
        }
    }
})"),
                                {{QStringLiteral("pictureBase"), base}, {QStringLiteral("pictureCount"), kPictures}});
        QVERIFY(grid);
        const QList<QQuickItem*> pictures = findAll("picture");
        QCOMPARE(pictures.size(), kPictures * 2);
        // 1 is Image.Ready; 3 (Error) would stop the wait early and fail.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(pictures.begin(), pictures.end(),
                                             [](QQuickItem* p) { return p->property("status").toInt() != 2; }),
                                 30000);
        for (QQuickItem* p : pictures)
            QCOMPARE(p->property("status").toInt(), 1);
        const QImage frame = m_window->grabWindow();
        for (QQuickItem* p : pictures) {
            const QPoint centre = p->mapToScene(QPointF(20, 20)).toPoint();
            const int n = p->property("number").toInt();
            QVERIFY2(frame.pixelColor(centre) == colourOf(n),
                     qPrintable(QStringLiteral("picture %1 shows %2").arg(n).arg(frame.pixelColor(centre).name())));
        }
        // The disk cache: every entry is its own picture's bytes.
        QNetworkDiskCache cache;
        cache.setCacheDirectory(AppNetworkAccessManager::cacheDirectory());
        int cached = 0;
        for (int n = 0; n < kPictures; ++n) {
            std::unique_ptr<QIODevice> entry(cache.data(QUrl(base + QString::number(n) + QStringLiteral(".png"))));
            if (!entry)
                continue;
            ++cached;
            QVERIFY2(entry->readAll() == served.value(n), qPrintable(QStringLiteral("cache entry %1").arg(n)));
        }
        QCOMPARE(cached, kPictures);
        m_item.reset();
    }

    // Every picture has the client's limits, a size and a whole deadline:
    // one that is sent without end, is larger than the limit (announced or
    // not, or once inflated) or trickles past the deadline is aborted, the card shows its
    // broken-picture placeholder, and the disk cache keeps nothing of it;
    // a picture within the limits shows and is cached.
    void picturesBeyondTheClientsLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("shown");
        // A deadline long beyond the wait: the size alone must stop these.
        QTest::newRow("sent without end") << "endless" << 60000 << false;
        QTest::newRow("over the limit, announced") << "announced" << 60000 << false;
        QTest::newRow("over the limit, without a length") << "unannounced" << 60000 << false;
        // Small as it travels, over the limit once inflated.
        QTest::newRow("compressed, over the limit inflated") << "inflating" << 60000 << false;
        QTest::newRow("trickled past the deadline") << "trickled" << 1500 << false;
        QTest::newRow("within the limits") << "fine" << 60000 << true;
    }
    void picturesBeyondTheClientsLimits()
    {
        QFETCH(QString, name);
        QFETCH(int, deadlineMs);
        QFETCH(bool, shown);
        constexpr qint64 kLimit = 256 * 1024;
        ApiClient::setAnswerLimitForTests(kLimit);
        ApiClient::setTimeoutsForTests(std::chrono::milliseconds(deadlineMs), std::nullopt);
        const auto restore = qScopeGuard([] {
            ApiClient::setAnswerLimitForTests(std::nullopt);
            ApiClient::setTimeoutsForTests(std::nullopt, std::nullopt);
        });
        const QByteArray png = pngBytes();
        // A real picture with more bytes after it than the limit allows.
        const QByteArray large = png + QByteArray(int(kLimit) * 4, '\0');
        FakeBackend server;
        server.onAnything([=](const RecordedRequest&) {
            FakeResponse r{200, png};
            r.contentType = QStringLiteral("image/png");
            r.headers = {{"Cache-Control", "max-age=3600"}};
            if (name == u"endless") {
                r.body = QByteArray(64 * 1024, 'x');
                r.endless = true;
            } else if (name == u"announced") {
                r.body = large;
            } else if (name == u"unannounced") {
                r.body = large;
                r.withoutLength = true;
            } else if (name == u"inflating") {
                r.body = qCompress(large, 9).mid(4);   // a zlib stream, without Qt's length prefix
                r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
                r.contentType = QStringLiteral("application/octet-stream");
            } else if (name == u"trickled") {
                r.trickleInterval = std::chrono::milliseconds(100);
            }
            return r;
        });
        const QString address = server.origin() + QStringLiteral("/pictures/") + name + QStringLiteral(".png");
        QVariantMap listing = R("{'id':'L-9','name':'Rice'}");
        listing[QStringLiteral("image_url")] = address;
        QQuickItem* card = load(QStringLiteral("ListingCardWidget { width: 260 }"), {{"listing", listing}});
        QVERIFY(card);
        QTRY_VERIFY(find("cardImage"));
        QQuickItem* image = find("cardImage");
        // 2 is Image.Loading: the picture ends one way or the other well
        // before a deadline of a minute.
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2 && image->property("status").toInt() != 0,
                                 20000);
        QNetworkDiskCache cache;
        cache.setCacheDirectory(AppNetworkAccessManager::cacheDirectory());
        std::unique_ptr<QIODevice> entry(cache.data(QUrl(address)));
        if (shown) {
            QCOMPARE(image->property("status").toInt(), 1);   // Image.Ready
            QVERIFY(image->isVisible());
            QVERIFY(entry);
            QCOMPARE(entry->readAll(), png);
        } else {
            QCOMPARE(image->property("status").toInt(), 3);   // Image.Error
            QVERIFY(find("cardPictureError") && find("cardPictureError")->isVisible());
            QVERIFY2(!entry, "a refused picture was filed in the disk cache");
            QVERIFY(!cache.metaData(QUrl(address)).isValid());
        }
        m_item.reset();
    }

    void cardStates_data()
    {
        QTest::addColumn<QVariantMap>("listing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("heart");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("pictureState");   // "none", "error", "ready"
        QTest::addColumn<bool>("adBadge");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<QString>("rating");

        QTest::newRow("no id: no heart, no picture")
            << R("{'listing_id':'L-1','name':'Rice','base_price':150000,'business_currency':'NGN'}") << int(ListingViewMode::Grid)
            << false << QStringLiteral("₦1,500.00") << "none" << false << 135 << "";
        QTest::newRow("with id: heart; picture that fails")
            << R("{'id':'L-2','name':'Beans','selling_price':99,'image_url':'BASE/pictures/missing.png','is_sponsored':true}")
            << int(ListingViewMode::Grid) << true << QStringLiteral("0.99") << "error" << true << 135 << "";
        QTest::newRow("staggered, picture served, rated")
            << R("{'id':'L-3','name':'Yam','image_url':'BASE/pictures/ok.png','average_rating':4.16,'reviews_count':3}")
            << int(ListingViewMode::Staggered) << true << QStringLiteral("0.00") << "ready" << false
            << ListingRecord::staggeredHeight(QStringLiteral("L-3")) << "4.2 (3)";
        QTest::newRow("list layout, rating without count")
            << R("{'id':'L-4','name':'Gari','average_rating':4.16,'reviews_count':3,'business_currency_symbol':'$','base_price':250}")
            << int(ListingViewMode::List) << true << QStringLiteral("$2.50") << "none" << false << 120 << "4.2";
    }
    void cardStates()
    {
        QFETCH(QVariantMap, listing);
        QFETCH(int, mode);
        QFETCH(bool, heart);
        QFETCH(QString, price);
        QFETCH(QString, pictureState);
        QFETCH(bool, adBadge);
        QFETCH(int, pictureHeight);
        QFETCH(QString, rating);
        const QString origin = h->backend.origin();
        for (const auto& key : {QStringLiteral("image_url")})
            if (listing.contains(key))
                listing[key] = listing[key].toString().replace(QStringLiteral("BASE"), origin);

        QQuickItem* card = load(QStringLiteral("ListingCardWidget { width: 260 }"), {{"listing", listing}, {"viewMode", mode}});
        QVERIFY(card);
        QTRY_VERIFY(find("cardHeart"));
        QCOMPARE(find("cardHeart")->isVisible(), heart);
        const bool isList = mode == ListingViewMode::List;
        QCOMPARE(find(isList ? "cardPriceList" : "cardPrice")->property("text").toString(), price);
        QCOMPARE(find("cardAdBadge")->isVisible(), adBadge);
        QCOMPARE(qRound(find("cardPicture")->height()), pictureHeight);
        QCOMPARE(find("cardRating")->isVisible(), !rating.isEmpty());
        if (!rating.isEmpty())
            QCOMPARE(find("cardRatingText")->property("text").toString(), rating);
        auto* image = find("cardImage");
        if (pictureState == u"none") {
            QVERIFY(find("cardNoPicture") && find("cardNoPicture")->isVisible());
        } else if (pictureState == u"error") {
            QTRY_VERIFY_WITH_TIMEOUT(find("cardPictureError") && find("cardPictureError")->isVisible(), 15000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(image->isVisible(), 15000);
            QCOMPARE(image->property("status").toInt(), 1);   // Image.Ready
        }
    }

    // The card's face is drawn once: not under the picture (which covers
    // it), and its plain middle as an opaque fill that changes no pixel of
    // the card (whole and half-pixel positions, every layout).
    void cardFaceDrawnOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("x");
        for (const auto& [name, mode] : {std::pair{"grid", int(ListingViewMode::Grid)},
                                        std::pair{"staggered", int(ListingViewMode::Staggered)},
                                        std::pair{"list", int(ListingViewMode::List)}}) {
            QTest::addRow("%s whole pixel", name) << mode << qreal(20);
            QTest::addRow("%s half pixel", name) << mode << qreal(20.5);
        }
    }
    void cardFaceDrawnOnce()
    {
        QFETCH(int, mode);
        QFETCH(qreal, x);
        QVariantMap listing = R("{'id':'L-1','name':'Rice','base_price':850000,'business_currency':'NGN',"
                                "'business_name':'Mama Put','image_url':'BASE/pictures/ok.png'}");
        listing[QStringLiteral("image_url")] = listing[QStringLiteral("image_url")].toString().replace(
            QStringLiteral("BASE"), h->backend.origin());
        QQuickItem* card = load(QStringLiteral("ListingCardWidget { y: 10; width: 283; height: implicitHeight }"),
                                {{"listing", listing}, {"viewMode", mode}, {"x", x}});
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(find("cardImage") && find("cardImage")->isVisible(), 15000);
        QQuickItem* face = find("cardFace");
        QQuickItem* fill = find("cardFaceFill");
        QQuickItem* picture = find("cardPicture");
        QVERIFY(face && fill && picture);
        const qreal radius = face->property("radius").toReal();
        if (mode == ListingViewMode::List) {
            QVERIFY(face->x() >= picture->width() - radius - 1);
            QVERIFY(face->x() > 0);
        } else {
            QVERIFY(face->y() >= picture->height() - radius - 1);
            QVERIFY(face->y() > 0);
        }
        QVERIFY(fill->isVisible());
        QCOMPARE(fill->property("color").value<QColor>().alpha(), 255);
        // Its area is a good part of the face, not a token.
        QVERIFY(fill->width() * fill->height() > 0.5 * face->width() * (face->height() - picture->height()));

        const QImage withFill = m_window->grabWindow();
        fill->setVisible(false);
        const QImage withoutFill = m_window->grabWindow();
        QCOMPARE(withFill.size(), withoutFill.size());
        QVERIFY(withFill == withoutFill);
    }

    // The heart and the cart report themselves and never open the page; a
    // tap elsewhere opens it and counts an ad's click.
    void cardActions()
    {
        QQuickItem* card = load(QStringLiteral("ListingCardWidget { width: 260 }\n"),
                                {{"listing", R("{'id':'L-9','name':'Tea','campaign_id':'ac-1'}")}});
        QVERIFY(card);
        QSignalSpy hearts(card, SIGNAL(favoriteToggle(QString)));
        QSignalSpy carts(card, SIGNAL(addToCart(QVariant)));
        click(find("cardHeart"));
        QCOMPARE(hearts.size(), 1);
        QCOMPARE(hearts.first().first().toString(), QStringLiteral("L-9"));
        click(find("cardCart"));
        QCOMPARE(carts.size(), 1);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(h->backend.count("POST", "/api/ad-campaigns/ac-1/click"), 0);

        click(find("cardName"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().value(QStringLiteral("listing_id")).toString(), QStringLiteral("L-9"));
        QVERIFY(h->backend.waitForRequests(1, 10000));
        QCOMPARE(h->backend.count("POST", "/api/ad-campaigns/ac-1/click"), 1);

        // Without any id nothing opens.
        m_opened.clear();
        load(QStringLiteral("ListingCardWidget { width: 260 }\n"), {{"listing", R("{'name':'Nameless'}")}});
        click(find("cardName"));
        QVERIFY(m_opened.isEmpty());
    }

    // Numbers from outside as the shopper sees them: a price that is no
    // amount shows nothing and its cart button is off (a press adds
    // nothing), an amount shows and adds; a distance off the earth shows no
    // badge.
    void cardNumbersFromOutside_data()
    {
        QTest::addColumn<QVariantMap>("listing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("addable");
        QTest::addColumn<QString>("distance");   // empty: no badge
        const int grid = int(ListingViewMode::Grid), list = int(ListingViewMode::List);
        QTest::newRow("price beyond 64 bits") << R("{'id':'P1','base_price':18446744073709551615,'distance_km':-1e300}")
                                              << grid << "" << false << "";
        QTest::newRow("price NaN text, list") << R("{'id':'P2','base_price':'NaN','distance_km':-1}") << list << ""
                                              << false << "";
        QTest::newRow("price 1e300") << R("{'id':'P3','selling_price':1e300,'distance_km':1e300}") << grid << "" << false
                                     << "";
        QTest::newRow("price -5, list") << R("{'id':'P4','base_price':-5,'distance_km':-0.4}") << list << "" << false << "";
        QTest::newRow("an amount, list") << R("{'id':'P5','base_price':150000,'business_currency':'NGN','distance_km':0.45}")
                                         << list << "₦1,500.00" << true << "450m";
        QTest::newRow("an amount") << R("{'id':'P6','base_price':250,'distance_km':12.34}") << grid << "2.50" << true
                                   << "12.3km";
    }
    void cardNumbersFromOutside()
    {
        QFETCH(QVariantMap, listing);
        QFETCH(int, mode);
        QFETCH(QString, price);
        QFETCH(bool, addable);
        QFETCH(QString, distance);
        QQuickItem* card = load(QStringLiteral("ListingCardWidget { width: 260 }"), {{"listing", listing}, {"viewMode", mode}});
        QVERIFY(card);
        QSignalSpy carts(card, SIGNAL(addToCart(QVariant)));
        QTRY_VERIFY(find("cardCart"));
        const bool isList = mode == ListingViewMode::List;
        QCOMPARE(find(isList ? "cardPriceList" : "cardPrice")->property("text").toString(), price);
        QCOMPARE(find("cardDistanceBadge")->isVisible(), !distance.isEmpty());
        if (!distance.isEmpty()) {
            QList<QString> texts;
            for (QQuickItem* label : find("cardDistanceBadge")->findChildren<QQuickItem*>())
                texts << label->property("text").toString();
            QVERIFY2(texts.contains(distance), qPrintable(texts.join(u'|')));
        }
        QCOMPARE(find("cardCart")->isEnabled(), addable);
        click(find("cardCart"));
        QCOMPARE(carts.size(), addable ? 1 : 0);
    }

    // The toggle reports every tap and highlights what its owner says.
    void viewModeToggle()
    {
        QQuickItem* toggle = load(QStringLiteral("ViewModeToggleWidget {}"));
        QVERIFY(toggle);
        QSignalSpy modes(toggle, SIGNAL(modeChanged(int)));
        click(find("viewModeList"));
        click(find("viewModeGrid"));   // the selected one: reported again
        QCOMPARE(modes.size(), 2);
        QCOMPARE(modes.at(0).first().toInt(), int(ListingViewMode::List));
        QCOMPARE(modes.at(1).first().toInt(), int(ListingViewMode::Grid));
        QVERIFY(find("viewModeGrid")->property("selected").toBool());
        toggle->setProperty("currentMode", int(ListingViewMode::Staggered));
        QVERIFY(find("viewModeStaggered")->property("selected").toBool());
        QVERIFY(!find("viewModeGrid")->property("selected").toBool());
    }

    // The grid builds only the cards near what is shown.
    void gridBuildsVisibleCardsOnly()
    {
        ListingListModel model;
        QVariantList items;
        for (int i = 0; i < 200; ++i)
            items << QVariantMap{{QStringLiteral("id"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)}};
        model.setListings(items);
        QQuickItem* grid = load(QStringLiteral("ListingMasonryGrid { width: 800; viewportTop: 0; viewportHeight: 700 }"),
                                {{"model", QVariant::fromValue(&model)}, {"columns", 4}});
        QVERIFY(grid);
        QTRY_VERIFY(grid->height() > 10000);
        const auto cards = [&] { return findAll("listingCard").size(); };
        QVERIFY2(cards() > 8 && cards() < 60, qPrintable(QString::number(cards())));
        grid->setProperty("viewportTop", 5000);
        QTRY_VERIFY(cards() > 8 && cards() < 80);
        grid->setProperty("viewMode", int(ListingViewMode::List));
        QTRY_COMPARE(grid->height(), 200 * 132.0);
    }

    // The cards near the view follow it, whatever the layout and however it
    // moves: after any move, exactly the slots within `overscan` of the view
    // hold a card, the ones on screen at once (no frame shows a gap), the
    // others once the window's incubation has built them between frames.
    // Scrolling in steps shorter than the overscan brings only cards built
    // ahead onto the screen; cards left far behind are released.
    void gridWindowFollowsView_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<qreal>>("jumps");   // viewport tops, in order
        const QList<qreal> jumps{0, -900, 5000, 5000.5, 123456, 2500, 0};
        QTest::newRow("grid, 4 columns") << int(ListingViewMode::Grid) << 4 << jumps;
        QTest::newRow("staggered, 3 columns") << int(ListingViewMode::Staggered) << 3 << jumps;
        QTest::newRow("staggered, 1 column") << int(ListingViewMode::Staggered) << 1 << jumps;
        QTest::newRow("list") << int(ListingViewMode::List) << 4 << jumps;
    }
    void gridWindowFollowsView()
    {
        QFETCH(int, mode);
        QFETCH(int, columns);
        QFETCH(QList<qreal>, jumps);
        m_engine->setIncubationController(m_window->incubationController());
        ListingListModel model;
        QVariantList items;
        for (int i = 0; i < 150; ++i)
            items << QVariantMap{{QStringLiteral("id"), QStringLiteral("W%1").arg(i)}, {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)}};
        model.setListings(items);
        QQuickItem* grid = load(QStringLiteral("ListingMasonryGrid { width: 780; viewportHeight: 700 }"),
                                {{"model", QVariant::fromValue(&model)}, {"columns", columns}, {"viewMode", mode}});
        QVERIFY(grid);
        const qreal overscan = grid->property("overscan").toReal();
        const auto gridSlots = [&] {
            QList<QQuickItem*> out;
            for (QQuickItem* child : grid->childItems())
                if (child->property("listing").isValid())
                    out << child;
            return out;
        };
        // A card counts once its build has finished: an incubating card is
        // already in the item tree, under its placeholder.
        const auto hasCard = [](QQuickItem* s) {
            for (QQuickItem* child : s->childItems()) {
                if (!child->property("asynchronous").isValid())
                    continue;
                auto* card = child->property("item").value<QQuickItem*>();
                return child->property("status").toInt() == 1 && card && card->objectName() == u"listingCard" &&
                       card->isVisible();
            }
            return false;
        };
        const auto within = [](QQuickItem* s, qreal top, qreal bottom) {
            return s->y() + s->height() >= top && s->y() <= bottom;
        };
        // Every slot holds a card exactly when it is near the view.
        const auto settled = [&](qreal top) {
            const qreal bottom = top + 700;
            for (QQuickItem* s : gridSlots())
                if (hasCard(s) != within(s, top - overscan, bottom + overscan))
                    return false;
            return true;
        };
        // Drawn exactly when on screen, from the move on: a card built
        // ahead is left out of the frames until it comes on screen.
        const auto drawnOnScreenOnly = [&](qreal top) {
            for (QQuickItem* s : gridSlots()) {
                const bool onScreen = within(s, top, top + 700);
                if (s->opacity() != (onScreen ? 1.0 : 0.0)) {
                    qWarning() << "top" << top << "slot at" << s->y() << "opacity" << s->opacity();
                    return false;
                }
            }
            return true;
        };
        QTRY_COMPARE(gridSlots().size(), 150);
        for (const qreal top : jumps) {
            grid->setProperty("viewportTop", top);
            // On screen: built at once, before any event is processed.
            for (QQuickItem* s : gridSlots())
                if (within(s, top, top + 700))
                    QVERIFY2(hasCard(s), qPrintable(QStringLiteral("top %1: card at %2 not built").arg(top).arg(s->y())));
            QVERIFY(drawnOnScreenOnly(top));
            QTRY_VERIFY2(settled(top), qPrintable(QStringLiteral("top %1").arg(top)));
            QVERIFY(drawnOnScreenOnly(top));
        }
        // Scrolling down in steps shorter than the overscan, letting the
        // incubation catch up between them: nothing is built on screen.
        const int atOnce = grid->property("cardsBuiltAtOnce").toInt();
        const qreal end = std::min<qreal>(grid->height(), 4000);
        for (qreal top = 0; top < end; top += overscan / 2) {
            grid->setProperty("viewportTop", top);
            QVERIFY(drawnOnScreenOnly(top));
            QTRY_VERIFY2(settled(top), qPrintable(QStringLiteral("top %1").arg(top)));
        }
        // The first position was already built by the jumps above.
        QCOMPARE(grid->property("cardsBuiltAtOnce").toInt(), atOnce);
        // A record that changes (a favourite) and a further page appended
        // keep the window right.
        model.replaceAt(0, QVariantMap{{QStringLiteral("id"), QStringLiteral("W0")}, {QStringLiteral("name"), QStringLiteral("Changed")}});
        model.append({QVariantMap{{QStringLiteral("id"), QStringLiteral("W150")}, {QStringLiteral("name"), QStringLiteral("Last")}}});
        QTRY_COMPARE(gridSlots().size(), 151);
        grid->setProperty("viewportTop", grid->height() - 300);
        QTRY_VERIFY(settled(grid->height() - 300));
        QVERIFY(hasCard(gridSlots().last()));
        QVERIFY(drawnOnScreenOnly(grid->height() - 300));
        grid->setProperty("viewportTop", 0);
        QTRY_VERIFY(settled(0));
        // Another list in the same grid (the page's controller set later):
        // its cards follow the view as well.
        ListingListModel other;
        other.setListings(items.mid(0, 120));
        grid->setProperty("model", QVariant::fromValue<ListingListModel*>(nullptr));
        QTRY_COMPARE(gridSlots().size(), 0);
        grid->setProperty("model", QVariant::fromValue(&other));
        QTRY_COMPARE(gridSlots().size(), 120);
        QTRY_VERIFY(settled(0));
        QVERIFY(drawnOnScreenOnly(0));
        for (const qreal top : {3000.0, 0.0}) {
            grid->setProperty("viewportTop", top);
            QTRY_VERIFY2(settled(top), qPrintable(QStringLiteral("other list, top %1").arg(top)));
            QVERIFY(drawnOnScreenOnly(top));
        }
        m_item.reset();
        m_engine->setIncubationController(nullptr);
    }

    void carousel_data()
    {
        QTest::addColumn<QVariantList>("ads");
        QTest::addColumn<int>("slides");
        QTest::newRow("no ads: seller and knowledge") << QVariantList() << 2;
        QTest::newRow("three ads and knowledge")
            << QVariantList{R("{'id':'a1','name':'One'}"), R("{'id':'a2'}"), R("{'id':'a3'}")} << 4;
    }
    // The band turns on each tick and goes back to the first after the last.
    void carousel()
    {
        QFETCH(QVariantList, ads);
        QFETCH(int, slides);
        QQuickItem* band = load(QStringLiteral("FeaturedAdsCarousel { width: 700; height: 196 }"), {{"ads", ads}});
        QVERIFY(band);
        QCOMPARE(band->property("slideCount").toInt(), slides);
        auto* timer = band->findChild<QObject*>(QStringLiteral("carouselTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->property("interval").toInt(), 4000);
        QVERIFY(timer->property("running").toBool());
        // A slide's button with the keyboard focus holds the band still,
        // so the focused button never turns away under the focus.
        const char* button = ads.isEmpty() ? "sellerSlideButton" : "shopNowButton";
        QQuickItem* focused = nullptr;
        QTRY_VERIFY((focused = find(button)));
        focused->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasActiveFocus());
        QVERIFY(!timer->property("running").toBool());
        band->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!focused->hasActiveFocus());
        QVERIFY(timer->property("running").toBool());
        band->setProperty("running", false);
        QVERIFY(!timer->property("running").toBool());
        auto* carousel = band->findChild<QQuickItem*>(QStringLiteral("autoSlidingCarousel"));
        QCOMPARE(band->property("currentIndex").toInt(), 0);
        QList<int> seen;
        for (int i = 0; i < slides + 1; ++i) {
            QMetaObject::invokeMethod(carousel, "tick");
            seen << band->property("currentIndex").toInt();
        }
        QList<int> expected;
        for (int i = 1; i <= slides; ++i)
            expected << i % slides;
        expected << 1;
        QCOMPARE(seen, expected);

        // A turn slides to its slide in 350 ms on an ease-in curve: slow
        // at the start, so half the time covers less than half the way.
        auto* turn = band->findChild<QObject*>(QStringLiteral("carouselTurn"));
        QVERIFY(turn);
        QCOMPARE(turn->property("duration").toInt(), 350);
        const auto curve = turn->property("easing").value<QEasingCurve>();
        QVERIFY2(curve.valueForProgress(0.25) < 0.15 && curve.valueForProgress(0.5) < 0.4,
                 qPrintable(QString::number(curve.valueForProgress(0.5))));
        QCOMPARE(curve.valueForProgress(1.0), 1.0);
        auto* view = band->findChild<QQuickItem*>(QStringLiteral("carouselView"));
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("contentX").toDouble() - view->property("originX").toDouble(),
                                  1 * view->width(), 5000);
    }

    // The slides made anew under the keyboard focus (the ads arrive while
    // the seller slide's button has it): the focus goes to the new current
    // slide's button, not to a bare item of the band that a reader cannot
    // name.
    void carouselKeepsTheFocusOnASlide()
    {
        QQuickItem* band = load(QStringLiteral("FeaturedAdsCarousel { width: 700; height: 196 }"), {{"ads", QVariantList()}});
        QVERIFY(band);
        QQuickItem* seller = nullptr;
        QTRY_VERIFY((seller = find("sellerSlideButton")));
        seller->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(seller->hasActiveFocus());
        band->setProperty("ads", QVariantList{R("{'id':'a1','name':'One'}")});
        QTRY_COMPARE(m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : QString(),
                     QStringLiteral("shopNowButton"));
    }

    // "Shop Now" counts the campaign's click without waiting and opens the
    // ad's listing; the seller slide's label follows the memberships.
    void carouselActions()
    {
        QQuickItem* band = load(QStringLiteral("FeaturedAdsCarousel { width: 700; height: 196; running: false }"),
                                {{"ads", QVariantList{R("{'id':'a1','name':'Deal','campaign_id':'ac-1','base_price':150000,'business_currency':'NGN','business_name':'Shop'}")}}});
        QVERIFY(band);
        QQuickItem* shop = nullptr;
        QTRY_VERIFY((shop = find("shopNowButton")));
        click(shop);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().value(QStringLiteral("listing_id")).toString(), QStringLiteral("a1"));
        QVERIFY(h->backend.waitForRequests(1, 10000));
        QCOMPARE(h->backend.count("POST", "/api/ad-campaigns/ac-1/click"), 1);

        band = load(QStringLiteral("FeaturedAdsCarousel { width: 700; height: 196; running: false }"), {{"ads", QVariantList()}});
        QQuickItem* seller = nullptr;
        QTRY_VERIFY((seller = find("sellerSlideButton")));
        QCOMPARE(seller->property("text").toString(), QStringLiteral("Start Selling"));
        band->setProperty("hasMembership", true);
        QTRY_COMPARE(find("sellerSlideButton")->property("text").toString(), QStringLiteral("Create Ad"));
    }

    // The search section's listing block: the end line only after the last
    // page with 8 or more listings; the empty cards; stores hidden with a
    // listing type chosen do not leave a blank.
    void searchSection_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QByteArray>("stores");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");   // objectName expected visible
        QTest::addColumn<QString>("hidden");
        const QByteArray none = "{\"status\":\"success\",\"data\":[]}";
        const QByteArray three = "{\"status\":\"success\",\"data\":[{\"id\":\"b1\",\"name\":\"A\"},{\"id\":\"b2\"},{\"id\":\"b3\"}]}";
        QTest::newRow("8 listings, last page: end line") << "" << none << listingsPage(8, 1) << "endOfResults" << "noListings";
        QTest::newRow("7 listings, last page: no end line") << "" << none << listingsPage(7, 1) << "listingGrid" << "endOfResults";
        QTest::newRow("8 listings, more pages: no end line") << "" << none << listingsPage(8, 2) << "listingGrid" << "endOfResults";
        QTest::newRow("nothing found") << "" << none << listingsPage(0, 1) << "noListings" << "listingGrid";
        QTest::newRow("stores only, all listings: strip, no empty card") << "" << three << listingsPage(0, 1) << "viewAllStores" << "noListings";
        QTest::newRow("stores chosen, none found") << "STORE" << none << listingsPage(5, 1) << "noStores" << "listingGrid";
        QTest::newRow("products chosen, stores matched, no listing") << "PRODUCT" << three << listingsPage(0, 1) << "noListings" << "viewAllStores";
    }
    void searchSection()
    {
        QFETCH(QString, itemType);
        QFETCH(QByteArray, stores);
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        auto& b = h->backend;
        const QByteArray none = "{\"status\":\"success\",\"data\":[]}";
        b.on("GET", "/api/marketplace/featured-ads", 200, none);
        b.on("GET", "/api/marketplace/global-categories", 200, none);
        b.on("GET", "/api/marketplace/feed/sponsored", 200, none);
        b.on("GET", "/api/marketplace/business/search", 200, stores);
        b.on("GET", "/api/marketplace/feed", 200, page);
        auto* home = ServiceRegistry::instance().put(new MarketplaceHomeController());
        home->filterItemType(itemType);
        home->startSearch(QStringLiteral("tea"));
        QTRY_VERIFY_WITH_TIMEOUT(!home->isSearching() && !home->isLoading(), 15000);
        QQuickItem* section = load(QStringLiteral("HomeSearchResults { width: 800 }"), {{"controller", QVariant::fromValue<QObject*>(home)}});
        QVERIFY(section);
        const auto visibleItem = [&](const QString& name) {
            const auto all = findAll(name.toLatin1().constData());
            return std::any_of(all.begin(), all.end(), [](QQuickItem* i) { return i->isVisible(); });
        };
        QTRY_VERIFY2(visibleItem(shown), qPrintable(shown));
        QVERIFY2(!visibleItem(hidden), qPrintable(hidden));
        QCOMPARE(find("searchCount")->property("text").toString(),
                 QStringLiteral("Found %1 items matching \"tea\"").arg(home->searchResultsModel()->count()));
        m_item.reset();
        ServiceRegistry::instance().remove<MarketplaceHomeController>();
    }
};


VENDROVA_TEST_MAIN(TestListingWidgets)
#include "tst_listing_widgets.moc"
