// The sales rep's referral catalogue: the values it derives (commission,
// links, captions, media, share link) and the page in the shell over a real
// database and the business home's figures from the fake backend: which
// listings it offers, the earnings, the copy actions, nothing handed out
// without the rep's own code, and the QR code shown being the one copied.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>

#include "../../sync/sync_fixture.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/sales_rep_catalog_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "generated_pictures.h"
#include "jwt.h"
#include "page_harness.h"
#include "pdf_reading.h"

using namespace Qt::StringLiterals;
using Catalog = SalesRepCatalogController;

namespace {
// A fixed timestamp, so listing creation and update times are reproducible. addListing adds its
// age argument in seconds, so a larger age gives a newer row.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000);
}

// Each test gets a fresh fixture in init and a full teardown in cleanup. The navigator, service
// registry, database and snackbar therefore carry nothing from one test to the next.
class TestSalesRepCatalog : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Made anew in each init and reset in cleanup before the service registry and the fixture are
    // torn down.
    std::unique_ptr<PageHarness> h;
    // Holds the grabbed and copied QR pictures that qrShownIsQrCopied writes out for the decoder.
    QTemporaryDir out;

    // Finds an item by objectName through the harness and returns null when none exists, which is
    // what the QTRY checks poll on.
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    Catalog* catalog()
    {
        // Reaches the controller through the view's catalog property rather than the registry. The
        // result is null until the inventory page has built the sales rep view, and openAsRep
        // waits on exactly that.
        QQuickItem* view = item(u"salesRepCatalogView"_s);
        return view ? view->property("catalog").value<Catalog*>() : nullptr;
    }
    // Inserts a fixed-price product of business b-1 straight into the database. Optional fields
    // are written only when given, so a nullopt affiliate price leaves the column unset, which the
    // commission treats as no affiliate price.
    void addListing(const QString& id, double selling, std::optional<double> affiliate, const QString& media = u"[]"_s,
                    std::optional<QString> brand = std::nullopt, std::optional<QString> model = std::nullopt,
                    std::optional<QString> description = std::nullopt, int age = 0)
    {
        // The title is "Product " plus the id, so listing l-a reads "Product l-a" in the captions
        // copyActions expects.
        auto row = ListingsCompanion::insert(id, "b-1", "PRODUCT", "FIXED", u"Product "_s + id, selling, media,
                                             kStamp.addSecs(age), kStamp.addSecs(age));
        if (affiliate)
            row.affiliatePrice = *affiliate;
        if (brand)
            row.brand = *brand;
        if (model)
            row.model = *model;
        if (description)
            row.description = *description;
        // Waits for the insert to finish, so the row is already stored when the page opens.
        awaitTask(f.db->insert(f.db->listings(), row));
    }
    // The business home with the rep's figures, then the inventory tab.
    void openAsRep(const QString& code)
    {
        // The dashboard reply supplies the subdomain and currency that links and prices are built
        // from.
        QJsonObject data{{"business_subdomain", "adas"}, {"business_currency", "NGN"}};
        // isNull rather than isEmpty: only a null code drops the affiliate_code key, which is how
        // noCodeNoLinks gets a rep without a code, while an empty string would still be sent.
        if (!code.isNull())
            data.insert("affiliate_code", code);
        // The stubs are registered before BusinessHomeController is created, and the wait below
        // needs the currency that only this stubbed reply supplies.
        f.backend->on("GET", "/api/business-orders/dashboard-stats", 200,
                      QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson());
        f.backend->on("GET", "/api/business/memberships", 200, "[]");
        auto* home = ServiceRegistry::instance().put(new BusinessHomeController());
        // Once the currency has arrived, the dashboard reply has been applied, so the code and
        // subdomain are known before the inventory page derives any link.
        QTRY_VERIFY_WITH_TIMEOUT(home->businessCurrency() == u"NGN"_s, 10000);
        ServiceRegistry::instance().put(new InventoryController(f.db));
        Navigator::instance()->replaceAll(u"/inventory"_s);
        QTRY_VERIFY_WITH_TIMEOUT(catalog() != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // Clears any snackbar raised while loading, so copy tests see only the one their own click
        // produces.
        Snackbar::instance()->dismiss();
    }
    // Ids of the offered listings in the catalogue's order. catalog() is not checked for null
    // here, so this may run only after openAsRep.
    QStringList cards()
    {
        QStringList ids;
        for (const QVariant& v : catalog()->listings())
            ids << v.toMap().value(u"id"_s).toString();
        return ids;
    }

private slots:
    void initTestCase()
    {
        // Wraps the real InventoryView in a one-line QML page, registered as /inventory with a
        // fade transition next to the /base start route.
        const QUrl page = PageHarness::qmlPage("import QtQuick\nimport \"qrc:/activities/business/catalogue\"\nInventoryView { }\n",
                                               u"Inventory.qml"_s);
        PageHarness::standInRoutes({u"/base"_s}, {{u"/inventory"_s, {page, Navigator::Fade, {}}}});
    }
    void init()
    {
        f.setUp(false);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A token for user u-1 with role SALES_REP in business b-1, the business addListing writes
        // to. It expires an hour after the current time, so it stays valid for the whole test.
        SessionManager::setAuth(
            makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", "b-1"}, {"role", "SALES_REP"}}));
        Navigator::instance()->resetForTests();
        // Answers the categories request with an empty list.
        f.backend->on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        // A 1200×900 window that starts at /base.
        h = PageHarness::open({1200, 900}, u"/base"_s);
        QVERIFY(h);
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // Goes back to /base and waits for the page stack to settle before the harness is dropped.
        // qFail reports a stuck transition here instead of leaving it to break the next test.
        Navigator::instance()->replaceAll(u"/base"_s);
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        h.reset();
        ServiceRegistry::instance().reset();
        f.tearDown();
    }

    // ---- the values

    void commission_data()
    {
        QTest::addColumn<double>("selling");
        // QTest rows cannot hold std::optional, so a negative value stands for "no affiliate
        // price" and commission() maps it back.
        QTest::addColumn<double>("affiliate");   // negative: absent
        QTest::addColumn<double>("expected");
        // The commission is (selling − affiliate) / 100, as 5000 − 4000 = 1000 minor units gives
        // 10.00.
        QTest::newRow("pays 10.00") << 5000.0 << 4000.0 << 10.0;
        QTest::newRow("no affiliate price") << 5000.0 << -1.0 << 0.0;
        QTest::newRow("affiliate price 0") << 5000.0 << 0.0 << 0.0;
        QTest::newRow("equal") << 5000.0 << 5000.0 << 0.0;
        QTest::newRow("above") << 5000.0 << 6000.0 << 0.0;
        // 1001 − 1000.5 = 0.5 minor units, divided by 100 gives 0.005, so the result is not
        // rounded to cents.
        QTest::newRow("fraction kept") << 1001.0 << 1000.5 << 0.005;
    }
    void commission()
    {
        QFETCH(double, selling);
        QFETCH(double, affiliate);
        QFETCH(double, expected);
        const auto aff = affiliate < 0 ? std::nullopt : std::optional<double>(affiliate);
        QCOMPARE(Catalog::commission(selling, aff), expected);
    }

    void links_data()
    {
        QTest::addColumn<QString>("subdomain");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("product");
        // With a subdomain the host is "<subdomain>.<domain>". The store link ends in
        // "/?ref=<code>" and the product link in "/p/<id>?ref=<code>".
        QTest::newRow("subdomain") << "adas" << "DAYO10" << "https://adas.vendrova.com/?ref=DAYO10"
                                   << "https://adas.vendrova.com/p/l-1?ref=DAYO10";
        QTest::newRow("no subdomain") << "" << "DAYO10" << "https://vendrova.com/?ref=DAYO10"
                                      << "https://vendrova.com/p/l-1?ref=DAYO10";
        // An empty code gives empty store and product links, not a link with an empty ref.
        QTest::newRow("no code: no link") << "adas" << "" << "" << "";
        // The code is percent-encoded in the query, so & becomes %26 and = becomes %3D.
        QTest::newRow("code encoded") << "adas" << "A&B=1" << "https://adas.vendrova.com/?ref=A%26B%3D1"
                                      << "https://adas.vendrova.com/p/l-1?ref=A%26B%3D1";
    }
    void links()
    {
        QFETCH(QString, subdomain);
        QFETCH(QString, code);
        QFETCH(QString, store);
        QFETCH(QString, product);
        // linkHost falls back to the bare domain when the subdomain is empty, as the second row
        // shows.
        const QString host = Catalog::linkHost(subdomain, u"vendrova.com"_s);
        QCOMPARE(Catalog::storeLink(host, code), store);
        QCOMPARE(Catalog::productLink(host, u"l-1"_s, code), product);
    }

    void captions()
    {
        const QString link = u"https://x.test/p/1?ref=C"_s;
        // The card caption is the short form: the title line, the price on the next line, then a
        // blank line before the link.
        QCOMPARE(Catalog::cardCaption(u"Rice"_s, u"₦50.00"_s, link),
                 u"🔥 Special Deal: Rice!\nPrice: ₦50.00\n\nOrder here: https://x.test/p/1?ref=C"_s);
        const QString without = Catalog::sheetCaption(u"Rice"_s, u"₦50.00"_s, std::nullopt, link);
        // With no description, the sheet caption keeps the empty description slot, so four line
        // breaks separate the price from the link line.
        QCOMPARE(without, u"🔥 EXCLUSIVE DEAL: Rice!\n\n💰 Price: ₦50.00\n\n\n\n👉 Buy directly using my official "
                          u"referral link:\nhttps://x.test/p/1?ref=C"_s);
        QVERIFY(without.contains(u"₦50.00\n\n\n\n👉"_s));
        // A description fills that slot between the price and the link, each separated by a blank
        // line.
        QCOMPARE(Catalog::sheetCaption(u"Rice"_s, u"₦1.00"_s, u"Long grain"_s, link),
                 u"🔥 EXCLUSIVE DEAL: Rice!\n\n💰 Price: ₦1.00\n\nLong grain\n\n👉 Buy directly using my official "
                 u"referral link:\nhttps://x.test/p/1?ref=C"_s);
    }

    void encoding()
    {
        // Behaves like JavaScript's encodeURIComponent: letters, digits and -_.!~*'() stay, a
        // space becomes %20, é becomes its UTF-8 bytes %C3%A9, a newline becomes %0A and & becomes
        // %26.
        QCOMPARE(Catalog::encodeUriComponent(u"a b-_.!~*'()é\n&"_s), u"a%20b-_.!~*'()%C3%A9%0A%26"_s);
        QCOMPARE(Catalog::whatsAppLink(u"wa.me"_s, u"Hi there"_s), u"https://wa.me/?text=Hi%20there"_s);
    }

    void mediaAndBrand_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("list");
        // mediaList reads a JSON array of strings and passes local paths through unchanged.
        QTest::newRow("two") << R"(["http://a/1.png","/local/2.png"])" << QStringList{"http://a/1.png", "/local/2.png"};
        // Anything that is not a JSON array, including empty text, plain text or an object, gives
        // an empty list.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("not json") << "http://a/1.png" << QStringList{};
        QTest::newRow("not a list") << R"({"a":1})" << QStringList{};
        // Numbers in the array come back as their text.
        QTest::newRow("numbers as text") << "[1]" << QStringList{"1"};
        // An array nested 200 levels deep gives an empty list.
        QTest::newRow("nested too deep") << QString(200, u'[') + QString(200, u']') << QStringList{};
    }
    void mediaAndBrand()
    {
        QFETCH(QString, media);
        QFETCH(QStringList, list);
        QCOMPARE(Catalog::mediaList(media), list);
        // A missing model prints as N/A, but an empty or missing brand drops the whole line,
        // whatever the model.
        QCOMPARE(Catalog::brandLine(u"Acme"_s, std::nullopt), u"Brand: Acme | Model: N/A"_s);
        QCOMPARE(Catalog::brandLine(u"Acme"_s, u"X1"_s), u"Brand: Acme | Model: X1"_s);
        QCOMPARE(Catalog::brandLine(u""_s, u"X1"_s), QString());
        QCOMPARE(Catalog::brandLine(std::nullopt, u"X1"_s), QString());
    }

    // ---- the page

    // Only listings that pay a commission are offered, in the inventory's
    // order; the chip and the sheet's earnings are in the business currency.
    void offersCommissionListings()
    {
        // l-a gets age 1 and l-f age 2, so l-f is the newest. The expected order l-f, l-a is
        // newest first.
        addListing(u"l-a"_s, 5000, 4000, u"[]"_s, u"Acme"_s, std::nullopt, std::nullopt, 1);
        // l-b through l-e have no, zero, equal or higher affiliate prices, so none pays a
        // commission and none is offered.
        addListing(u"l-b"_s, 5000, std::nullopt);
        addListing(u"l-c"_s, 5000, 0);
        addListing(u"l-d"_s, 5000, 5000);
        addListing(u"l-e"_s, 5000, 6000);
        addListing(u"l-f"_s, 9000, 1000, u"[]"_s, std::nullopt, std::nullopt, std::nullopt, 2);
        openAsRep(u"DAYO10"_s);
        QTRY_COMPARE(cards(), (QStringList{u"l-f"_s, u"l-a"_s}));
        QTRY_VERIFY(item(u"affiliateCard_l-a"_s));
        QCOMPARE(item(u"referralCode"_s)->property("text").toString(), u"DAYO10"_s);
        const QVariantMap a = catalog()->listing(u"l-a"_s);
        // (5000 − 4000) / 100 gives ₦10.00, and the selling price of 5000 minor units shows as
        // ₦50.00.
        QCOMPARE(a.value(u"commissionText"_s).toString(), u"₦10.00"_s);
        QCOMPARE(a.value(u"priceText"_s).toString(), u"₦50.00"_s);

        QQuickItem* promote = nullptr;
        // The loop keeps the last descendant named promote inside the card.
        for (QQuickItem* child : item(u"affiliateCard_l-a"_s)->findChildren<QQuickItem*>(u"promote"_s))
            promote = child;
        QVERIFY(promote);
        QVERIFY(h->click(promote));
        QVERIFY(h->waitForDialog(u"salesRepListingSheet"_s));
        QVERIFY(h->waitIdle());
        QStringList amounts;
        // Collects every earningsAmount label under the sheet's content item, depth first in child
        // order, so the list keeps the on-screen order.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* parent) {
            for (QQuickItem* child : parent->childItems()) {
                if (child->objectName() == u"earningsAmount"_s)
                    amounts << child->property("text").toString();
                collect(child);
            }
        };
        collect(h->findObject(u"salesRepListingSheet"_s)->property("contentItem").value<QQuickItem*>());
        // The four figures are the ₦10.00 commission times 1, 5, 10 and 20 sales.
        QCOMPARE(amounts, (QStringList{u"₦10.00"_s, u"₦50.00"_s, u"₦100.00"_s, u"₦200.00"_s}));
        QCOMPARE(item(u"sheetBrand"_s)->property("text").toString(), u"Brand: Acme | Model: N/A"_s);
        QCOMPARE(item(u"sheetLink"_s)->property("text").toString(), u"https://adas.vendrova.com/p/l-a?ref=DAYO10"_s);

        // A search that leaves only listings without commission shows the
        // empty text.
        catalog()->setSearchQuery(u"l-b"_s);
        QTRY_VERIFY(cards().isEmpty());
        QTRY_VERIFY(item(u"noAffiliateProducts"_s)->isVisible());
    }

    void copyActions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Each row names the button to click, the text expected on the clipboard, and the
        // snackbar's title and message.
        QTest::newRow("code") << "copyCode" << "DAYO10" << "Copied" << "Affiliate code copied: DAYO10";
        QTest::newRow("store link") << "copyStoreLink" << "https://adas.vendrova.com/?ref=DAYO10" << "Copied"
                                    << "Store referral link copied!";
        QTest::newRow("card link") << "copyLink" << "https://adas.vendrova.com/p/l-a?ref=DAYO10" << "Copied"
                                   << "Referral link copied to clipboard!";
        QTest::newRow("card caption") << "copyCaption"
                                      << "🔥 Special Deal: Product l-a!\nPrice: ₦50.00\n\nOrder here: "
                                         "https://adas.vendrova.com/p/l-a?ref=DAYO10"
                                      << "Ad Copy Ready" << "Promotional caption copied!";
    }
    void copyActions()
    {
        QFETCH(QString, button);
        QFETCH(QString, clipboard);
        QFETCH(QString, title);
        QFETCH(QString, message);
        addListing(u"l-a"_s, 5000, 4000);
        openAsRep(u"DAYO10"_s);
        QTRY_VERIFY(item(button));
        // Clears the clipboard first, so a value left from an earlier row cannot satisfy the
        // comparison.
        QGuiApplication::clipboard()->clear();
        QVERIFY(h->click(item(button)));
        // QTRY because the clipboard may change only after the event loop runs.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QTRY_VERIFY(Snackbar::instance()->isShowing());
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
    }

    // Without the rep's own code nothing is handed out: no built-in code,
    // no link, the link and QR actions disabled.
    void noCodeNoLinks()
    {
        addListing(u"l-a"_s, 5000, 4000);
        openAsRep(QString());
        QTRY_VERIFY(item(u"affiliateCard_l-a"_s));
        QVERIFY(!catalog()->codeKnown());
        // Placeholder text shown in place of a code.
        QCOMPARE(item(u"referralCode"_s)->property("text").toString(), u"Not available yet"_s);
        for (const char* name : {"copyCode", "copyStoreLink", "copyLink", "copyCaption"})
            QVERIFY2(!item(QString::fromLatin1(name))->isEnabled(), name);
        // Promote stays enabled, so the sheet can still be opened and its own disabled actions
        // checked.
        QVERIFY(item(u"promote"_s)->isEnabled());
        // Seeds the clipboard, so any write by the calls below would show as a changed value.
        QGuiApplication::clipboard()->setText(u"before"_s);
        // Calls the actions on the controller directly, past the disabled buttons, to show that
        // the controller itself hands nothing out.
        catalog()->copyCode();
        catalog()->copyStoreLink();
        catalog()->copyLink(u"l-a"_s);
        catalog()->copyCardCaption(u"l-a"_s);
        catalog()->shareWhatsApp(u"l-a"_s);
        catalog()->copyQrImage(u"l-a"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        QVERIFY(!Snackbar::instance()->isShowing());
        QVERIFY(catalog()->listing(u"l-a"_s).value(u"productLink"_s).toString().isEmpty());
        QVERIFY(h->click(item(u"promote"_s)));
        QVERIFY(h->waitForDialog(u"salesRepListingSheet"_s));
        QVERIFY(h->waitIdle());
        for (const char* name : {"shareWhatsApp", "showQr", "copySheetLink", "copySheetCaption"})
            QVERIFY2(!item(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(!h->findByText(u"LZI-BOQYHFQ"_s));
    }

    // The QR code on screen and the one put on the clipboard both decode to
    // the product link.
    void qrShownIsQrCopied()
    {
        // zbar-tools and poppler-utils are external programs, and their absence fails the test
        // outright.
        QVERIFY2(pdf_reading::toolsPresent(), "zbar-tools (and poppler-utils) are missing: run scripts/setup");
        addListing(u"l-a"_s, 5000, 4000);
        openAsRep(u"DAYO10"_s);
        QTRY_VERIFY(item(u"promote"_s));
        QVERIFY(h->click(item(u"promote"_s)));
        QVERIFY(h->waitForDialog(u"salesRepListingSheet"_s));
        QVERIFY(h->waitIdle());
        QVERIFY(h->clickInView(item(u"showQr"_s)));
        QVERIFY(h->waitForDialog(u"salesRepQrDialog"_s));
        QVERIFY(h->waitIdle());
        const QString link = u"https://adas.vendrova.com/p/l-a?ref=DAYO10"_s;
        QQuickItem* qr = item(u"qrCode"_s);
        // valid must be true, so the item actually encoded the link rather than showing an empty
        // code.
        QVERIFY(qr && qr->property("valid").toBool());
        QCOMPARE(qr->property("text").toString(), link);
        const QImage window = h->window()->grabWindow();
        const QRectF r = qr->mapRectToScene(qr->boundingRect());
        const qreal dpr = window.devicePixelRatio();
        // The scene rectangle is scaled by the device pixel ratio to match the grabbed image's
        // pixels, and widened by 8 pixels on each side to keep a margin around the code.
        const QImage shown = window.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect().adjusted(-8, -8, 8, 8));
        const QString shownPath = out.filePath(u"shown.png"_s);
        QVERIFY(shown.scaled(shown.size() * 2).save(shownPath));
        QCOMPARE(pdf_reading::decodeQr(shownPath), QStringList{link});

        QVERIFY(h->click(item(u"copyQrImage"_s)));
        QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
        const QString copiedPath = out.filePath(u"copied.png"_s);
        QVERIFY(QGuiApplication::clipboard()->image().save(copiedPath));
        QCOMPARE(pdf_reading::decodeQr(copiedPath), QStringList{link});
        // The controller's qrImage equals the clipboard picture once converted to 8-bit grayscale,
        // so the copied picture is the generated one and not a screen grab.
        QCOMPARE(catalog()->qrImage(u"l-a"_s), QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8));

        // Copying the link from the QR dialog also closes the dialog, as the last check waits for.
        QVERIFY(h->click(item(u"qrCopyLink"_s)));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
        QTRY_VERIFY(h->findObject(u"salesRepQrDialog"_s) == nullptr);
    }

    // The WhatsApp share opens the share link when it can, else copies the
    // caption; the download button opens a picture at a web address, and
    // says the media is ready otherwise.
    void shareAndDownload_data()
    {
        // launchable decides whether the harness accepts URL openings, and launched records the
        // ones it accepted.
        QTest::addColumn<bool>("launchable");
        QTest::addColumn<QString>("media");
        // The picture comes either from the fake backend, whose origin replaces {origin}, or from
        // a local path.
        QTest::newRow("launcher can") << true << R"(["{origin}/pictures/1.png"])";
        QTest::newRow("launcher cannot, local media") << false << R"(["/tmp/1.png"])";
    }
    void shareAndDownload()
    {
        QFETCH(bool, launchable);
        QFETCH(QString, media);
        media.replace(u"{origin}"_s, f.backend->origin());
        // Makes the fake backend answer the /pictures/ addresses with generated images.
        GeneratedPictures::serve(*f.backend);
        addListing(u"l-a"_s, 5000, 4000, media);
        openAsRep(u"DAYO10"_s);
        // Set after openAsRep, so only the clicks below are affected.
        h->launchable = launchable;
        QTRY_VERIFY(item(u"promote"_s));
        QVERIFY(h->click(item(u"promote"_s)));
        QVERIFY(h->waitForDialog(u"salesRepListingSheet"_s));
        QVERIFY(h->waitIdle());
        const QString caption = catalog()->listing(u"l-a"_s).value(u"sheetCaption"_s).toString();
        QGuiApplication::clipboard()->clear();
        QVERIFY(h->clickInView(item(u"shareWhatsApp"_s)));
        if (launchable) {
            // The share URL is the wa.me text link built from the encoded sheet caption, the same
            // value whatsAppLink produces.
            QTRY_COMPARE(h->launched, QStringList{u"https://wa.me/?text="_s + Catalog::encodeUriComponent(caption)});
        } else {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), caption);
            QCOMPARE(Snackbar::instance()->message(), u"Ad caption copied for WhatsApp!"_s);
            QVERIFY(h->launched.isEmpty());
        }
        // Resets the snackbar and the launched list, so the download check sees only its own
        // effects.
        Snackbar::instance()->dismiss();
        h->launched.clear();
        QVERIFY(h->clickInView(item(u"downloadMedia"_s)));
        if (launchable) {
            // A picture at a web address is opened through the launcher as is.
            QTRY_COMPARE(h->launched, QStringList{f.backend->origin() + u"/pictures/1.png"_s});
        } else {
            QTRY_VERIFY(Snackbar::instance()->isShowing());
            QCOMPARE(Snackbar::instance()->title(), u"Media Ready"_s);
            QCOMPARE(Snackbar::instance()->message(), u"Media is ready for promo use."_s);
        }
    }
};

VENDROVA_TEST_MAIN(TestSalesRepCatalog)
#include "tst_sales_rep_catalog.moc"
