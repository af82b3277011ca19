// The customer's quotes: CustomerQuotesController against the fake backend
// (the list and its failures, the latest fetch winning, rejections with
// their messages, one rejection at a time, answers that arrive after a
// sign-out, another user's sign-in or the page's end), acceptance into the
// real cart kept in its file (one line per quote, at the quote's price and
// in its currency; no price, no acceptance), and the real page pushed from
// the marketplace sidebar (cards, empty and failed states, accept opens the
// cart, a rejection whose answer comes after the page closed).
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "controllers/quotes/customer_quotes_controller.h"
#include "core/currency_formatter.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_harness.h"
#include "test_env.h"
#include "../support/sales_pages_fixture.h"
#include "services/cart_service.h"

using namespace salesfixture;

namespace {
// The endpoint that every test stubs for the shopper's own quote list. The tests count the
// requests to it to tell whether the list was loaded again.
const QString kMine = QStringLiteral("/api/quotes/my");
// openPage loads this page into the harness on top of the marketplace home route.
const QUrl kPage(QStringLiteral("qrc:/activities/quotes/CustomerQuotesView.qml"));

// Four quotes that cover the card states: cq-1 is replied with a GHS price and a reply, cq-2 is
// pending with only ids, cq-3 is rejected with an NGN price, and cq-4 is quoted without a price.
// loaded() checks for exactly four entries, and later tests read a size of 4 as the list left
// unchanged.
QByteArray quoteList()
{
    return J("{'status':'success','data':["
             "{'id':'cq-1','status':'REPLIED','listing_id':'lst-9','listing_name':'Deep cleaning','business_id':'biz-3',"
             "'business_name':'SparkleCo','customer_notes':'Three bedrooms','quoted_price':4500000,'currency':'GHS',"
             "'seller_reply':'Two cleaners, five hours'},"
             "{'id':'cq-2','status':'pending','listing_id':'lst-4','business_id':'biz-3'},"
             "{'id':'cq-3','status':'REJECTED','listing_id':'lst-5','listing_name':'Fan repair','business_id':'biz-8',"
             "'quoted_price':350000,'currency':'NGN'},"
             "{'id':'cq-4','status':'quoted','listing_id':'lst-6','listing_name':'Gutters','business_id':'biz-3',"
             "'business_name':'SparkleCo'}]}");
}

// Gives the map form that card() and acceptQuote take. Text that is not a JSON object yields an
// empty map.
QVariantMap quoteOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

QString shopperToken(const QString& userId)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The token's subject is userId and it expires an hour after the current time, well beyond any
    // wait in these tests.
    return makeJwt({{"sub", userId}, {"exp", double(now + 3600)}, {"user_name", "Ada Obi"}});
}

void signInShopper(const QString& userId = QStringLiteral("shopper-1"))
{
    // Clears the stored identity first, then sets the access token and a refresh token that lasts
    // a day (86400 s), both under the same subject.
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(shopperToken(userId));
    SessionManager::setRefreshToken(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", userId}}));
}

// The two session changes that the late-answer tests replay. OtherUser signs in shopper-2, a
// subject other than the shopper-1 that init() signs in.
enum class Change { SignOut, OtherUser };
void change(Change c)
{
    if (c == Change::SignOut)
        SessionManager::clearSession();
    else
        signInShopper(QStringLiteral("shopper-2"));
}
} // namespace

// Each test runs against a fresh session for shopper-1, a fresh cart file and an empty notice log.
// Controller tests drive CustomerQuotesController directly, while page tests click through
// PageHarness.
class TestCustomerQuotes : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Collects the notices the app shows as "Success: ..." and "Error: ..." lines. It is created
    // once and cleared by init() and loaded(), so each check sees only the test's own notices.
    std::unique_ptr<Messages> m_messages;
    // Keeps the cart files for the whole run; each test's cart gets its own file name inside it.
    QTemporaryDir m_dir;
    // newCart replaces this before every test, so lines from an earlier test never show.
    CartService* m_cart = nullptr;

    // A controller with the list of quoteList() loaded.
    std::unique_ptr<CustomerQuotesController> loaded()
    {
        // The handler stays in place after loading, so a later reload returns the same four quotes
        // unless the test registers a new answer for kMine.
        m_backend.on("GET", kMine, 200, quoteList());
        auto c = std::make_unique<CustomerQuotesController>();
        // The wait polls the launched task until it reports that it is done, giving up after 10 s.
        auto done = launch(c->fetchMyQuotes());
        // Returns null instead of failing here, because QVERIFY can only return from a void
        // function; callers check the result with QVERIFY(c).
        if (!QTest::qWaitFor([&] { return *done; }, 10000) || c->quotes().size() != 4) {
            qWarning() << "the list did not load:" << *done << c->quotes().size() << c->loadError();
            return nullptr;
        }
        // Clearing the notices and the request log hides the loading fetch from the test's counts;
        // fetch() relies on this to expect exactly one GET for its own call.
        m_messages->clear();
        m_backend.clearLog();
        return c;
    }
    // Returns an empty map when no loaded quote has that id.
    QVariantMap loadedQuote(CustomerQuotesController* c, const QString& id)
    {
        for (const QVariant& q : c->quotes())
            if (q.toMap().value(QStringLiteral("id")).toString() == id)
                return q.toMap();
        return {};
    }
    // The cart as its file holds it: the lines' listing copies with their
    // quantities.
    QJsonArray cartFileLines() const
    {
        // A missing or unreadable file counts as a cart with no lines.
        QFile file(m_cart->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // fromJson on damaged text gives an empty object, so the result is then an empty array
        // too.
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        return root.value("lines").toArray();
    }
    // A fresh real cart kept in a file, the one the program finds.
    void newCart()
    {
        // The millisecond stamp gives each test's cart its own file inside m_dir.
        const QString path = m_dir.filePath(QStringLiteral("cart-%1.json").arg(QDateTime::currentMSecsSinceEpoch()));
        m_cart = ServiceRegistry::instance().put(new CartService(path), true);
    }
    // Opens the quotes page over the home route and waits for its root item and an idle harness;
    // any failure returns null. The default size is 1200x800, and pageStates uses a narrow 420
    // width.
    std::unique_ptr<PageHarness> openPage(QSize size = {1200, 800})
    {
        auto h = PageHarness::openPage(size, QStringLiteral("/marketplace-home"), kPage);
        if (!h || !PageHarness::waitFor([&] { return h->findItem("customerQuotesView") != nullptr; }) || !h->waitIdle())
            return nullptr;
        return h;
    }

private slots:
    // Runs once: the backend wiring, the session start and the controller registration stay in
    // force for the whole suite, while per-test state is reset in init().
    void initTestCase()
    {
        // All cart files live under m_dir, so an invalid temporary directory stops the suite.
        QVERIFY(m_dir.isValid());
        // Requests to the marketplace hosts go to m_backend's handlers and are recorded in its
        // log.
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        // Controllers are registered before any page is opened.
        MyApp::registerControllers();
        m_messages = std::make_unique<Messages>();
    }
    // Resets the app and routes, then drops the last test's handlers and log, then sets up a new
    // session for shopper-1 and a new cart. After this, no answer, identity or cart line carries
    // over between tests.
    void init()
    {
        PageHarness::resetApp();
        PageHarness::standInRoutes({"/marketplace-home"});
        m_backend.clearHandlers();
        m_backend.clearLog();
        // The session is cleared before signInShopper so that the sign-in starts from no session
        // at all.
        SessionManager::clearSession();
        signInShopper();
        newCart();
        m_messages->clear();
    }

    // The list as the backend gives it; a failed fetch keeps the list it
    // had, says why in loadError, and shows no message.
    void fetch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The list that loaded() leaves in place. Every failing row expects it unchanged.
        const QStringList kept{"cq-1", "cq-2", "cq-3", "cq-4"};
        const QString generic = QStringLiteral("Your quotes could not be loaded.");
        QTest::newRow("list") << 200 << J("{'status':'success','data':[{'id':'a'},{'id':'b'}]}")
                              << QStringList{"a", "b"} << QString();
        QTest::newRow("empty list") << 200 << J("{'status':'success','data':[]}") << QStringList{} << QString();
        // A null data value is read as an empty list, not as a failure.
        QTest::newRow("no data") << 200 << J("{'status':'success','data':null}") << QStringList{} << QString();
        // Only objects inside data become quotes: [1,{'id':'c'},'x'] leaves just c.
        QTest::newRow("entries not maps skipped") << 200 << J("{'status':'success','data':[1,{'id':'c'},'x']}")
                                                  << QStringList{"c"} << QString();
        // The refusal's own message becomes loadError.
        QTest::newRow("refused with message") << 403 << J("{'status':'error','message':'Not allowed'}") << kept
                                              << "Not allowed";
        // An error body without a message falls back to the generic text.
        QTest::newRow("error without message") << 200 << J("{'status':'error'}") << kept << generic;
        // Both the HTTP status and the body must say success, so a success body under 500 still
        // counts as a failure.
        QTest::newRow("success on 500") << 500 << J("{'status':'success','data':[]}") << kept << generic;
        // An object where a list belongs is a failure, not a list with one entry.
        QTest::newRow("data not a list") << 200 << J("{'status':'success','data':{'id':'a'}}") << kept << generic;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << kept << generic;
    }
    // Starts from loaded() so that the failing rows can check that the four quotes survive.
    void fetch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        auto c = loaded();
        QVERIFY(c);
        // Replaces loaded()'s handler so the test's own fetch gets the row's answer.
        m_backend.on("GET", kMine, status, body);
        auto done = launch(c->fetchMyQuotes());
        // Checked right after launch, which shows that isLoading is set before the backend
        // answers.
        QVERIFY(c->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c->isLoading());
        QCOMPARE(idsOf(c->quotes()), ids);
        QCOMPARE(c->loadError(), error);
        // A failed fetch reports only through loadError and never through a notice.
        QCOMPARE(m_messages->lines(), QStringList{});
        // Exactly one GET, so a failure is not retried.
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 1);
    }

    // A fetch that cannot reach the backend (the answer cut short) keeps
    // the list too.
    void fetchTransportFailureKeepsList()
    {
        auto c = loaded();
        QVERIFY(c);
        // The handler returns a copy of cut each time, so a repeated request would be cut the same
        // way.
        FakeResponse cut{200, quoteList()};
        cut.cutAfter = 10;
        m_backend.on("GET", kMine, [cut](const RecordedRequest&) { return cut; });
        auto done = launch(c->fetchMyQuotes());
        // This wait is twice the usual 10 s, leaving time for the broken answer to end the fetch.
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QCOMPARE(c->quotes().size(), 4);
        // Only the core of the generic text is checked.
        QVERIFY(c->loadError().contains(QStringLiteral("could not be loaded")));
    }

    // Two fetches under way: the later one's answer stands even when the
    // earlier one answers last.
    void latestFetchWins()
    {
        auto c = loaded();
        QVERIFY(c);
        // The gate holds the first answer until release(), so the first fetch stays in flight
        // while the second one runs.
        Gate gate;
        m_backend.on("GET", kMine, gate.hold(FakeResponse::json(J("{'status':'success','data':[{'id':'old'}]}"))));
        auto first = launch(c->fetchMyQuotes());
        // Waiting for the first request to reach the backend before the handler is swapped keeps
        // the second answer from serving the first fetch.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("GET", kMine).size(), 1, 10000);
        m_backend.on("GET", kMine, 200, J("{'status':'success','data':[{'id':'new'}]}"));
        auto second = launch(c->fetchMyQuotes());
        QTRY_VERIFY_WITH_TIMEOUT(*second, 10000);
        // The second answer is applied at once, and isLoading stays true while the first fetch is
        // still out.
        QCOMPARE(idsOf(c->quotes()), QStringList{"new"});
        QVERIFY(c->isLoading());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*first, 10000);
        // The first fetch's late "old" answer is dropped rather than applied over "new".
        QCOMPARE(idsOf(c->quotes()), QStringList{"new"});
        QVERIFY(!c->isLoading());
    }

    // A fetch whose answer arrives after the session changed is dropped.
    void fetchAfterSessionChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("sign-out") << int(Change::SignOut);
        QTest::newRow("another user") << int(Change::OtherUser);
    }
    void fetchAfterSessionChange()
    {
        QFETCH(int, change);
        // A fresh controller rather than loaded(), so an empty list afterwards shows that the held
        // answer was never applied.
        auto c = std::make_unique<CustomerQuotesController>();
        Gate gate;
        m_backend.on("GET", kMine, gate.hold(FakeResponse::json(quoteList())));
        auto done = launch(c->fetchMyQuotes());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("GET", kMine).size(), 1, 10000);
        ::change(Change(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        // The late answer is dropped without a trace: no quotes, no error and no loading flag.
        QVERIFY(c->quotes().isEmpty());
        QVERIFY(c->loadError().isEmpty());
        QVERIFY(!c->isLoading());
    }

    // What a card shows: the state's badge and buttons, the price in the
    // quote's own currency, and the fallbacks of absent keys.
    void card_data()
    {
        // A card is built from the quote map alone by the static card(), so these rows need no
        // backend.
        QTest::addColumn<QByteArray>("quote");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answerable");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("price");
        // quoted_price is in minor units: 4500000 divided by 100 shows as 45000.0 GHS.
        QTest::newRow("replied, priced in GHS")
            << J("{'id':'a','status':'REPLIED','quoted_price':4500000,'currency':'GHS'}") << "PRICE QUOTED" << "quoted"
            << true << true << CurrencyFormatter::formatPrice("GHS", 45000.0);
        // Status is matched without regard to case, so replied behaves like REPLIED; 250 shows as
        // 2.5.
        QTest::newRow("lower-case replied keeps its buttons")
            << J("{'id':'a','status':'replied','quoted_price':250,'currency':'NGN'}") << "PRICE QUOTED" << "quoted"
            << true << true << CurrencyFormatter::formatPrice("NGN", 2.5);
        // When currency is absent, business_currency supplies it: 1999 shows as 19.99 KES.
        QTest::newRow("quoted, business currency")
            << J("{'id':'a','status':'QUOTED','quoted_price':1999,'business_currency':'KES'}") << "PRICE QUOTED"
            << "quoted" << true << true << CurrencyFormatter::formatPrice("KES", 19.99);
        // The minor-unit amount is rounded before the division: 1999.6 becomes 2000 and shows as
        // 20.0.
        QTest::newRow("price with a fraction is rounded")
            << J("{'id':'a','status':'QUOTED','quoted_price':1999.6,'currency':'NGN'}") << "PRICE QUOTED" << "quoted"
            << true << true << CurrencyFormatter::formatPrice("NGN", 20.0);
        // With no currency at all, formatPrice gets an empty currency and shows the amount alone.
        QTest::newRow("no currency: the amount alone")
            << J("{'id':'a','status':'QUOTED','quoted_price':1000}") << "PRICE QUOTED" << "quoted" << true << true
            << CurrencyFormatter::formatPrice(QString(), 10.0);
        // The card can be answered but not accepted; priceText is empty, so hasPrice is false.
        QTest::newRow("replied without a price cannot be accepted")
            << J("{'id':'a','status':'REPLIED'}") << "PRICE QUOTED" << "quoted" << true << false << QString();
        // A price of 0 still shows as a price but cannot be accepted.
        QTest::newRow("price 0 cannot be accepted")
            << J("{'id':'a','status':'REPLIED','quoted_price':0,'currency':'NGN'}") << "PRICE QUOTED" << "quoted"
            << true << false << CurrencyFormatter::formatPrice("NGN", 0.0);
        // A price that is not a number counts as no price at all, with no price text.
        QTest::newRow("price as words cannot be accepted")
            << J("{'id':'a','status':'REPLIED','quoted_price':'soon'}") << "PRICE QUOTED" << "quoted" << true << false
            << QString();
        // PRICE_QUOTED shares the badge of REPLIED and QUOTED but gets no buttons.
        QTest::newRow("price quoted: no buttons")
            << J("{'id':'a','status':'PRICE_QUOTED','quoted_price':800000,'currency':'NGN'}") << "PRICE QUOTED"
            << "quoted" << false << false << CurrencyFormatter::formatPrice("NGN", 8000.0);
        QTest::newRow("accepted") << J("{'id':'a','status':'ACCEPTED','quoted_price':100}") << "ACCEPTED" << "accepted"
                                  << false << false << CurrencyFormatter::formatPrice(QString(), 1.0);
        // The mixed-case Rejected maps to the REJECTED badge.
        QTest::newRow("rejected") << J("{'id':'a','status':'Rejected'}") << "REJECTED" << "rejected" << false << false
                                  << QString();
        // A missing status and an unknown status both fall back to PENDING.
        QTest::newRow("no status") << J("{'id':'a'}") << "PENDING" << "pending" << false << false << QString();
        QTest::newRow("unknown status") << J("{'id':'a','status':'ON_HOLD'}") << "PENDING" << "pending" << false
                                        << false << QString();
    }
    void card()
    {
        QFETCH(QByteArray, quote);
        QFETCH(QString, badge);
        QFETCH(QString, kind);
        QFETCH(bool, answerable);
        QFETCH(bool, acceptable);
        QFETCH(QString, price);
        // card() is static and is called without a controller instance.
        const QVariantMap card = CustomerQuotesController::card(quoteOf(quote));
        QCOMPARE(card.value("badgeText").toString(), badge);
        QCOMPARE(card.value("badgeKind").toString(), kind);
        QCOMPARE(card.value("answerable").toBool(), answerable);
        QCOMPARE(card.value("acceptable").toBool(), acceptable);
        QCOMPARE(card.value("priceText").toString(), price);
        // hasPrice is true exactly when the row expects a price text.
        QCOMPARE(card.value("hasPrice").toBool(), !price.isEmpty());
    }

    void cardFallbacks()
    {
        // Notes made only of spaces count as absent and take the fallback text.
        const QVariantMap bare = CustomerQuotesController::card(quoteOf(J("{'id':'a','customer_notes':'  '}")));
        QCOMPARE(bare.value("title").toString(), QStringLiteral("Custom Service"));
        QCOMPARE(bare.value("provider").toString(), QStringLiteral("Merchant"));
        QCOMPARE(bare.value("notes").toString(), QStringLiteral("No requirements provided."));
        // The reply has no fallback text; it stays empty.
        QCOMPARE(bare.value("reply").toString(), QString());
        const QVariantMap full = CustomerQuotesController::card(
            quoteOf(J("{'id':'a','listing_name':'<b>Cake</b>','business_name':'Ada','customer_notes':'White',"
                      "'seller_reply':'Friday'}")));
        // The text is kept as given, tags and all.
        QCOMPARE(full.value("title").toString(), QStringLiteral("<b>Cake</b>"));
        QCOMPARE(full.value("provider").toString(), QStringLiteral("Ada"));
        QCOMPARE(full.value("notes").toString(), QStringLiteral("White"));
        QCOMPARE(full.value("reply").toString(), QStringLiteral("Friday"));
    }

    // Accepting puts one line into the real cart (its file): the listing,
    // the quoted price, the quote id, the service type, the business and the
    // quote's currency; then the cart opens.
    void acceptAddsOneLine()
    {
        auto c = loaded();
        QVERIFY(c);
        // loadedQuote passes the map exactly as the fetch stored it.
        QVERIFY(c->acceptQuote(loadedQuote(c.get(), "cq-1")));
        QCOMPARE(m_cart->lineCount(), 1);
        const MarketplaceCartItem& line = m_cart->items().constFirst();
        QCOMPARE(line.listingId(), QStringLiteral("lst-9"));
        QCOMPARE(line.quoteId(), QStringLiteral("cq-1"));
        // The raw price stays in minor units, 4500000, not the 45000.0 shown on the card.
        QCOMPARE(line.rawPriceCents(), 4500000.0);
        QCOMPARE(line.quantity, 1);
        // The quote becomes a line of type SERVICE, carrying the business and the quote's
        // currency.
        QCOMPARE(line.itemType(), QStringLiteral("SERVICE"));
        QCOMPARE(line.businessId, QStringLiteral("biz-3"));
        QCOMPARE(line.businessName, QStringLiteral("SparkleCo"));
        QCOMPARE(line.currency(), QStringLiteral("GHS"));
        QCOMPARE(line.name(), QStringLiteral("Deep cleaning"));
        // Reading the file shows the line was written through, with the quote id inside the stored
        // listing copy.
        const QJsonArray stored = cartFileLines();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toObject().value("listing").toObject().value("quote_id").toString(), QStringLiteral("cq-1"));
        // Only the last notice is checked, since loaded() cleared the earlier ones.
        QCOMPARE(m_messages->lines().constLast(), QStringLiteral("Success: Quoted item added to your cart."));
        // Nothing goes to the backend on acceptance.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // A second acceptance of the same quote keeps the one line at quantity
    // 1; another quote of the same listing is a line of its own.
    void acceptTwiceKeepsOneLine()
    {
        auto c = loaded();
        QVERIFY(c);
        const QVariantMap quote = loadedQuote(c.get(), "cq-1");
        // The same map is accepted twice in a row.
        QVERIFY(c->acceptQuote(quote));
        QVERIFY(c->acceptQuote(quote));
        QCOMPARE(m_cart->lineCount(), 1);
        // Both counts stay at 1: the second press changes neither the lines nor the quantity, only
        // the notice.
        QCOMPARE(m_cart->count(), 1);
        QCOMPARE(m_messages->lines().constLast(), QStringLiteral("Success: This quote is already in your cart."));
        // Same listing lst-9 under another id: lines are told apart by quote id, so this one
        // becomes a second line, which is also written to the file.
        QVariantMap other = quote;
        other.insert("id", "cq-77");
        QVERIFY(c->acceptQuote(other));
        QCOMPARE(m_cart->lineCount(), 2);
        QCOMPARE(cartFileLines().size(), 2);
    }

    // No price, no acceptance: nothing reaches the cart.
    void acceptRefused_data()
    {
        QTest::addColumn<QByteArray>("quote");
        QTest::addColumn<QString>("message");
        // A missing, null, zero or negative price all give this same notice.
        const QString noPrice = QStringLiteral("Error: This quote has no price yet, so it cannot be accepted.");
        QTest::newRow("no price") << J("{'id':'q','listing_id':'l','business_id':'b','status':'REPLIED'}") << noPrice;
        QTest::newRow("price null") << J("{'id':'q','listing_id':'l','business_id':'b','quoted_price':null}") << noPrice;
        QTest::newRow("price 0") << J("{'id':'q','listing_id':'l','business_id':'b','quoted_price':0}") << noPrice;
        QTest::newRow("negative price") << J("{'id':'q','listing_id':'l','business_id':'b','quoted_price':-5}") << noPrice;
        // Without an id the refusal is silent, with no notice at all.
        QTest::newRow("no id") << J("{'listing_id':'l','business_id':'b','quoted_price':500}") << QString();
        // The expected notice is CartService's refusal text after "Error: ".
        QTest::newRow("no business") << J("{'id':'q','listing_id':'l','quoted_price':500}")
                                     << "Error: " + CartService::refusedText();
    }
    void acceptRefused()
    {
        QFETCH(QByteArray, quote);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        // acceptQuote returns false when it refuses.
        QVERIFY(!c->acceptQuote(quoteOf(quote)));
        QCOMPARE(m_cart->lineCount(), 0);
        // An empty expected message means no notice lines, not one empty line.
        QCOMPARE(m_messages->lines(), message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // A list fetched before the session changed is not accepted into the
    // cart of whoever is signed in now.
    void acceptAfterSessionChange()
    {
        auto c = loaded();
        QVERIFY(c);
        const QVariantMap quote = loadedQuote(c.get(), "cq-1");
        // The quote was loaded under shopper-1, and shopper-2 is now signed in.
        change(Change::OtherUser);
        QVERIFY(!c->acceptQuote(quote));
        QCOMPARE(m_cart->lineCount(), 0);
    }

    // A rejection's outcomes: success reloads the list; a refusal shows its
    // message and keeps the list; an answer that cannot be read (a 5xx,
    // HTML under 200) may hide a rejection made: said so, and the list is
    // read again.
    void reject_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        // The success message gets a period added: "Quote rejected" becomes "Success: Quote
        // rejected.".
        QTest::newRow("accepted") << 200 << J("{'status':'success','message':'Quote rejected'}") << true
                                  << "Success: Quote rejected.";
        // A refusal's message is shown after "Error: " with no period added.
        QTest::newRow("refused with message") << 409 << J("{'status':'error','message':'Already accepted'}") << false
                                              << "Error: Already accepted";
        // A refusal without a message uses the generic failure text.
        QTest::newRow("refused without message") << 400 << J("{'status':'error'}") << false
                                                 << "Error: Failed to reject quote.";
        // An unreadable answer gives false, the could-not-confirm notice and a fresh read of the
        // list.
        QTest::newRow("success status on 500")
            << 500 << J("{'status':'success'}") << false
            << "Error: Could not confirm the rejection. Check your quotes before trying again.";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false
                                  << "Error: Could not confirm the rejection. Check your quotes before trying again.";
    }
    void reject()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", "/api/quotes/cq-1/reject", status, body);
        // The reread list has one entry, so a list size of 1 afterwards shows that the reload
        // happened.
        m_backend.on("GET", kMine, 200, J("{'status':'success','data':[{'id':'cq-1','status':'REJECTED'}]}"));
        auto done = launch(c->rejectQuote(QStringLiteral("cq-1")));
        // isProcessing is set at launch, before the answer arrives.
        QVERIFY(c->isProcessing());
        // The task's value is optional: has_value means the rejection has finished, and ** reads
        // its result.
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 10000);
        QCOMPARE(**done, result);
        QVERIFY(!c->isProcessing());
        QCOMPARE(m_messages->lines(), QStringList{message});
        const auto posts = m_backend.requestsTo("POST", "/api/quotes/cq-1/reject");
        QCOMPARE(posts.size(), 1);
        // The POST carries an empty JSON object as its body.
        QCOMPARE(bodyOf(posts.first()), QJsonObject());
        // The list is read again after a success or an unreadable answer, but not after a plain
        // refusal: the 409 row expects no GET and the four loaded quotes.
        const bool reread = result || message.contains(QStringLiteral("Could not confirm"));
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), reread ? 1 : 0);
        QCOMPARE(c->quotes().size(), reread ? 1 : 4);
    }

    // The POST's answer breaks off partway, so the success body never fully arrives.
    void rejectTransportFailure()
    {
        auto c = loaded();
        QVERIFY(c);
        FakeResponse cut{200, J("{'status':'success','message':'Quote rejected'}")};
        cut.cutAfter = 5;
        m_backend.on("POST", "/api/quotes/cq-1/reject", [cut](const RecordedRequest&) { return cut; });
        auto done = launch(c->rejectQuote(QStringLiteral("cq-1")));
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 20000);
        QCOMPARE(**done, false);
        // The rejection may have been made: said so, and the list read again.
        QCOMPARE(m_messages->lines(),
                 QStringList{"Error: Could not confirm the rejection. Check your quotes before trying again."});
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 1);
    }

    // One rejection at a time: a second one while the first runs sends
    // nothing.
    void secondRejectionWhileRunning()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // cq-1's answer is held; cq-4 would answer at once if it were ever asked.
        m_backend.on("POST", "/api/quotes/cq-1/reject", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        m_backend.on("POST", "/api/quotes/cq-4/reject", 200, J("{'status':'success'}"));
        m_backend.on("GET", kMine, 200, quoteList());
        auto first = launch(c->rejectQuote(QStringLiteral("cq-1")));
        // Since loaded() cleared the log, requests() counts only the first POST.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        auto second = launch(c->rejectQuote(QStringLiteral("cq-4")));
        QTRY_VERIFY_WITH_TIMEOUT(second->has_value(), 10000);
        // The second call returns false at once, without waiting for the first.
        QCOMPARE(**second, false);
        // The refused second call leaves the first rejection's processing flag set.
        QVERIFY(c->isProcessing());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value(), 10000);
        QCOMPARE(**first, true);
        // No POST for cq-4 was ever sent.
        QCOMPARE(m_backend.requestsTo("POST", "/api/quotes/cq-4/reject").size(), 0);
        QVERIFY(!c->isProcessing());
    }

    // A rejection whose answer arrives after a sign-out, another user's
    // sign-in or the page's end: no message, no reload, nothing changed.
    void rejectAnswerAfterChange_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("sign-out") << "sign-out";
        QTest::newRow("another user") << "another user";
        QTest::newRow("page closed") << "page closed";
    }
    void rejectAnswerAfterChange()
    {
        QFETCH(QString, what);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", "/api/quotes/cq-1/reject", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        // An empty list, so the size-4 check at the end would catch any reload.
        m_backend.on("GET", kMine, 200, J("{'status':'success','data':[]}"));
        auto done = launch(c->rejectQuote(QStringLiteral("cq-1")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        // The session changes, or the controller is told the page ended, while the POST's answer
        // is still held.
        if (what == QLatin1String("sign-out"))
            change(Change::SignOut);
        else if (what == QLatin1String("another user"))
            change(Change::OtherUser);
        else
            c->onClose();
        // Notices are cleared after the change, so any line left at the end would come from the
        // late answer.
        m_messages->clear();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 10000);
        // The result is false in every case, even though the backend said success.
        QCOMPARE(**done, false);
        QCOMPARE(m_messages->lines(), QStringList{});
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 0);
        QCOMPARE(c->quotes().size(), 4);
        // isProcessing is cleared even though the answer was dropped.
        QVERIFY(!c->isProcessing());
    }

    // The controller is destroyed while its rejection waits; the task still finishes, with false
    // and no notice.
    void controllerGoneDuringReject()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", "/api/quotes/cq-1/reject", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto done = launch(c->rejectQuote(QStringLiteral("cq-1")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        c.reset();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 10000);
        QCOMPARE(**done, false);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // ---- the page

    // The sidebar's "Quotes" opens the page as a tab, which shows the cards: the
    // badge, the price, the reply, and the buttons of a quote waiting for
    // an answer (Accept disabled without a price).
    void sidebarOpensThePageWithCards()
    {
        // A catch-all empty-success answer for the requests the real home page makes; kMine gets
        // its own list just below.
        m_backend.onAnything([](const RecordedRequest&) {
            return FakeResponse::json(200, R"({"status":"success","data":[]})");
        });
        m_backend.on("GET", kMine, 200, quoteList());
        // The empty list means the real home route is used here, so its sidebar exists.
        PageHarness::standInRoutes({});
        auto h = PageHarness::open({1400, 800}, QStringLiteral("/marketplace-home"));
        QVERIFY(h);
        QQuickItem* entry = nullptr;
        // entry is assigned inside the condition, so it is set once the menu entry is found and
        // visible.
        QTRY_VERIFY_WITH_TIMEOUT((entry = h->findItem("menuEntry_Quotes")) && entry->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        // The depth is recorded before the click, to show later that the page opens without a
        // push.
        const int depth = Navigator::instance()->depth();
        QVERIFY(h->click(entry));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerQuotesView"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerQuoteCard_cq-4"), 10000);
        // A tab of the home, as the shopper's other pages: the home's bar
        // with the page's title and the sidebar beside it; no bar of its own.
        QCOMPARE(Navigator::instance()->depth(), depth);
        QCOMPARE(h->text("tabTitle"), QStringLiteral("My Service Quotes"));
        QVERIFY(h->shown("marketplaceSidebar"));
        QVERIFY(!h->shown("customerQuotesTitle"));
        // The page may have no backButton; if it has one, it must be hidden.
        QQuickItem* ownBack = h->findItem("customerQuotesView")->findChild<QQuickItem*>("backButton");
        QVERIFY(!ownBack || !ownBack->isVisible());
        // Looks up a child by objectName inside the named card.
        const auto inCard = [&](const char* card, const char* name) {
            return h->findItem(QString::fromLatin1(card))->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        QCOMPARE(inCard("customerQuoteCard_cq-1", "customerQuoteBadgeText")->property("text").toString(),
                 QStringLiteral("PRICE QUOTED"));
        QCOMPARE(inCard("customerQuoteCard_cq-1", "customerQuotePrice")->property("text").toString(),
                 CurrencyFormatter::formatPrice("GHS", 45000.0));
        // The page puts "Merchant Reply: " before the reply, and "Provider: " before the business
        // name.
        QCOMPARE(inCard("customerQuoteCard_cq-1", "customerQuoteReply")->property("text").toString(),
                 QStringLiteral("Merchant Reply: Two cleaners, five hours"));
        QCOMPARE(inCard("customerQuoteCard_cq-1", "customerQuoteProvider")->property("text").toString(),
                 QStringLiteral("Provider: SparkleCo"));
        QVERIFY(inCard("customerQuoteCard_cq-1", "acceptQuoteButton")->isVisible());
        QVERIFY(inCard("customerQuoteCard_cq-1", "acceptQuoteButton")->isEnabled());
        QCOMPARE(inCard("customerQuoteCard_cq-2", "customerQuoteBadgeText")->property("text").toString(),
                 QStringLiteral("PENDING"));
        // cq-2 is pending, so it has no reject button and no price row; its missing notes show the
        // fallback text.
        QVERIFY(!inCard("customerQuoteCard_cq-2", "rejectQuoteButton")->isVisible());
        QVERIFY(!inCard("customerQuoteCard_cq-2", "customerQuotePriceRow")->isVisible());
        QCOMPARE(inCard("customerQuoteCard_cq-2", "customerQuoteNotes")->property("text").toString(),
                 QStringLiteral("No requirements provided."));
        // cq-3 is rejected, so it has no reject button.
        QVERIFY(!inCard("customerQuoteCard_cq-3", "rejectQuoteButton")->isVisible());
        // Waiting for an answer but without a price: Reject only.
        QVERIFY(inCard("customerQuoteCard_cq-4", "rejectQuoteButton")->isEnabled());
        QVERIFY(!inCard("customerQuoteCard_cq-4", "acceptQuoteButton")->isEnabled());
        QVERIFY(inCard("customerQuoteCard_cq-4", "customerQuoteNoPrice")->isVisible());
    }

    // "Accept & Add to Cart" opens the cart with the one line; back on the
    // page, a second press keeps the one line.
    void acceptOpensTheCart()
    {
        m_backend.on("GET", kMine, 200, quoteList());
        auto h = openPage();
        QVERIFY(h);
        // The card appears only once the page's own fetch has answered.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerQuoteCard_cq-1"), 10000);
        QQuickItem* accept = h->findItem("customerQuoteCard_cq-1")->findChild<QQuickItem*>("acceptQuoteButton");
        QVERIFY(h->click(accept));
        // Accepting navigates to the cart route, and the cart holds the one line.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/marketplace-cart"), 10000);
        QCOMPARE(m_cart->lineCount(), 1);
        QVERIFY(h->waitIdle());
        // The notice would take the back action first.
        m_messages->clear();
        // back() returns from the cart to the quotes page, which is still on the stack.
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerQuotesView") && h->findItem("customerQuotesView")->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        // Coming back does not fetch again.
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 1);
        // The second press on the same card must leave one line at quantity 1, as
        // acceptTwiceKeepsOneLine shows at the controller level.
        accept = h->findItem("customerQuoteCard_cq-1")->findChild<QQuickItem*>("acceptQuoteButton");
        QVERIFY(h->click(accept));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/marketplace-cart"), 10000);
        QCOMPARE(m_cart->lineCount(), 1);
        QCOMPARE(m_cart->count(), 1);
    }

    // While a rejection runs every card's buttons are disabled; a rejection
    // answered after the page closed shows nothing.
    void rejectOnThePage()
    {
        m_backend.on("GET", kMine, 200, quoteList());
        Gate gate;
        // The POST is held so that the processing state lasts while the buttons are checked.
        m_backend.on("POST", "/api/quotes/cq-1/reject", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto h = openPage();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerQuoteCard_cq-4"), 10000);
        QVERIFY(h->click(h->findItem("customerQuoteCard_cq-1")->findChild<QQuickItem*>("rejectQuoteButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("POST", "/api/quotes/cq-1/reject").size(), 1, 10000);
        // The pressed card's accept button is disabled while the rejection runs.
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("customerQuoteCard_cq-1")->findChild<QQuickItem*>("acceptQuoteButton")->isEnabled(), 10000);
        // Another card's reject button is disabled too, so the whole list is locked, not only the
        // pressed card.
        QVERIFY(!h->findItem("customerQuoteCard_cq-4")->findChild<QQuickItem*>("rejectQuoteButton")->isEnabled());
        QVERIFY(h->waitIdle());
        Navigator::instance()->back();
        // back() pops the page; the wait lasts until its root item is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("customerQuotesView"), 10000);
        // Notices from before the release are cleared, so any line after it would come from the
        // late answer.
        m_messages->clear();
        gate.release();
        // The answer has come and gone: give the page's task its turn.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.requests().size() >= 2, 10000);
        // qWait(0) runs the pending events once more, so a late notice or reload would already
        // have happened.
        QTest::qWait(0);
        QCOMPARE(m_messages->lines(), QStringList{});
        // Still only the page's first GET, so no reload followed the late success.
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 1);
    }

    // Empty, failed (with its retry) and a failed refresh over the list.
    void pageStates()
    {
        // A 503 with a message: the full error state shows that message.
        m_backend.on("GET", kMine, 503, J("{'status':'error','message':'Service unavailable'}"));
        auto h = openPage({420, 800});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerQuotesError"), 10000);
        // The error state shows its message through the same text item the empty state uses.
        QCOMPARE(h->text("customerQuotesEmptyText"), QStringLiteral("Service unavailable"));
        m_backend.on("GET", kMine, 200, J("{'status':'success','data':[]}"));
        // The retry button fetches again, now getting an empty list.
        QVERIFY(h->click(h->findItem("retryCustomerQuotesButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerQuotesEmpty"), 10000);
        QCOMPARE(h->text("customerQuotesEmptyTitle"), QStringLiteral("No requested quotes found."));
        QCOMPARE(h->text("customerQuotesEmptyText"),
                 QStringLiteral("When you request a custom quote for a service, it will appear here."));
        m_backend.on("GET", kMine, 200, quoteList());
        // The refresh button is found by its accessible name.
        QVERIFY(h->click(h->findByAccessibleName("Refresh quotes")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerQuotesList") && h->findItem("customerQuoteCard_cq-1"), 10000);
        // A successful refresh shows no error banner.
        QVERIFY(!h->shown("customerQuotesErrorBanner"));
        m_backend.on("GET", kMine, 500, J("{'status':'error','message':'Try later'}"));
        // F5 also refreshes, this time into a 500.
        h->pressKey(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerQuotesErrorBanner"), 10000);
        // A failed refresh over a loaded list keeps the cards and adds a banner, unlike the first
        // failure, which showed the full error state.
        QVERIFY(h->shown("customerQuotesList"));
        QVERIFY(h->findItem("customerQuoteCard_cq-1"));
        // Four GETs: the first load, the retry, the refresh button and F5.
        QCOMPARE(m_backend.requestsTo("GET", kMine).size(), 4);
    }
};

VENDROVA_TEST_MAIN(TestCustomerQuotes)
#include "tst_customer_quotes.moc"
