// The business's quotes: QuotesController against the fake backend (the
// list and its failures, replies and rejections, their messages, a second
// press, and a session that changes while an answer is on its way), and the
// real quotes tab of the business home (cards, the price sheet's checks,
// the rejection dialog).
#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>

#include "controller_fixture.h"
#include "test_env.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/quotes/quotes_controller.h"
#include "core/currency_formatter.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_checks.h"
#include "business_tab.h"
#include "page_harness.h"
#include "../../support/sales_pages_fixture.h"
#include "../lost_answers.h"

using namespace salesfixture;

namespace {
// Route of the list fetch. Every test registers its GET answer here and counts the requests made
// to it to tell whether the list was read again.
const QString kQuotes = QStringLiteral("/api/quotes/business");

// Four requests, each in a different status (PENDING, REPLIED, PRICE_QUOTED, REJECTED), each
// carrying different keys. The second has a price in cents and no currency or listing name, the
// third a plain price, the fourth customer notes. Their ids, q-1 to q-4 in this order, are the
// list a failed fetch or action must leave in place.
QByteArray quoteList()
{
    return J("{'status':'success','data':["
             "{'id':'q-1','status':'PENDING','listing_name':'Wedding cake','customer_name':'Chioma Eze',"
             "'request_message':'Three tiers, white icing','created_at':'2026-03-04T10:00:00Z','currency':'GHS'},"
             "{'id':'q-2','status':'REPLIED','customer_name':'Tunde','quoted_price_cents':250000,"
             "'reply_message':'Ready Friday','created_at':'2026-03-02T23:30:00+01:00'},"
             "{'id':'q-3','status':'PRICE_QUOTED','listing_name':'Catering','quoted_price':1999,'currency':'NGN'},"
             "{'id':'q-4','status':'REJECTED','listing_name':'Logo design','customer_notes':'Blue','quoted_price':500}]}");
}

} // namespace

// The reference members are declared after `f` and initialised in declaration order, so they bind
// to the fixture's members once it exists.
class TestQuotes : public QObject {
    Q_OBJECT
    ControllerFixture f;
    FakeBackend& m_backend = f.backend;
    std::unique_ptr<Messages>& m_messages = f.messages;

    // A controller with the list of quoteList() loaded.
    std::unique_ptr<QuotesController> loaded()
    {
        // Registered before loading so the first fetch finds this list. Several tests register the
        // same route again after `loaded()` and expect the new answer, so a later `on()` for a
        // route takes effect. Callers QVERIFY the result, so an empty pointer ends the test.
        m_backend.on("GET", kQuotes, 200, quoteList());
        return f.loaded(std::make_unique<QuotesController>(), [](QuotesController& c) { return c.fetchQuotes(); });
    }

private slots:
    void initTestCase() { QVERIFY(f.start({"/marketplace-home"})); }
    // Runs before each test function and each data row. The price test expects no recorded request
    // at all and the session tests expect no list fetch, so nothing recorded by an earlier row may
    // remain after `reset()`.
    void init()
    {
        f.reset();
    }

    // The list as the backend gives it; a failed fetch keeps the list it
    // had and says why.
    void fetch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The ids `loaded()` put in place. Every failing row expects them unchanged, because a
        // failed fetch keeps the previous list.
        const QStringList kept{"q-1", "q-2", "q-3", "q-4"};
        QTest::newRow("list") << 200 << J("{'status':'success','data':[{'id':'a'},{'id':'b'}]}")
                              << QStringList{"a", "b"} << QString();
        // A null `data` is an empty list, not a failure.
        QTest::newRow("no data") << 200 << J("{'status':'success','data':null}") << QStringList{} << QString();
        // Entries that are not objects are dropped one by one. The number and the string go, and
        // only the `c` map stays.
        QTest::newRow("entries not maps skipped") << 200 << J("{'status':'success','data':[1,{'id':'c'},'x']}")
                                                  << QStringList{"c"} << QString();
        // A refused request with a text message shows that text as the error.
        QTest::newRow("refused with message") << 403 << J("{'status':'error','message':'Not a member'}") << kept
                                              << "Not a member";
        // An error status without a message falls back to the generic text, even though the HTTP
        // status is 200.
        QTest::newRow("error without message") << 200 << J("{'status':'error'}") << kept << "Failed to load quotes";
        // A success body is not enough: a 500 fails the fetch, so both the HTTP status and the
        // body's status are checked.
        QTest::newRow("success on 500") << 500 << J("{'status':'success','data':[]}") << kept
                                        << "Failed to load quotes";
        // A single object in `data` fails the fetch rather than becoming a one-item list.
        QTest::newRow("data not a list") << 200 << J("{'status':'success','data':{'id':'a'}}") << kept
                                         << "Failed to load quotes";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << kept << "Failed to load quotes";
        // A message that is not a string is not shown. The generic text is used instead.
        QTest::newRow("message not a text") << 400 << J("{'status':'error','message':{'a':1}}") << kept
                                            << "Failed to load quotes";
    }
    void fetch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        // Loaded first, so the failing rows have a list to keep.
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("GET", kQuotes, status, body);
        QSignalSpy loading(c.get(), &QuotesController::isLoadingChanged);
        auto done = launch(c->fetchQuotes());
        // Checked right after the launch, before any answer can arrive, so the loading flag is set
        // synchronously when the fetch starts.
        QVERIFY(c->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c->isLoading());
        QCOMPARE(idsOf(c->quotes()), ids);
        QCOMPARE(c->loadError(), error);
        // A successful row says nothing. A failed one posts exactly one line, the error prefixed
        // with "Error: ".
        QCOMPARE(m_messages->lines(), error.isEmpty() ? QStringList{} : QStringList{"Error: " + error});
    }

    // A fetch that cannot reach the backend keeps the list too.
    void fetchTransportFailureKeepsList()
    {
        auto c = loaded();
        QVERIFY(c);
        FakeResponse cut{200, quoteList()};
        // The answer is cut off partway through, so the fetch fails in transport instead of on the
        // content of the reply. Hence the longer timeout below.
        cut.cutAfter = 10;
        m_backend.on("GET", kQuotes, [cut](const RecordedRequest&) { return cut; });
        auto done = launch(c->fetchQuotes());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QCOMPARE(c->quotes().size(), 4);
        QCOMPARE(c->loadError(), QStringLiteral("Failed to load quotes"));
        QCOMPARE(m_messages->lines(), QStringList{"Error: Failed to load quotes"});
    }

    // Two fetches at once: only the later one's answer is applied, whatever
    // order they end in, and the page loads until both have ended.
    void latestFetchWins()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate first;
        int calls = 0;
        // The first request's answer is held by the gate until `release()`. Every later request
        // gets the `new` list at once.
        const FakeHandler held = first.hold(FakeResponse::json(J("{'status':'success','data':[{'id':'old'}]}")));
        m_backend.on("GET", kQuotes, [&calls, held](const RecordedRequest& r) {
            if (++calls == 1)
                return held(r);
            return FakeResponse::json(J("{'status':'success','data':[{'id':'new'}]}"));
        });
        auto a = launch(c->fetchQuotes());
        // Waits until the first request has reached the backend before the second fetch starts, so
        // the first is certainly the one the gate holds.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kQuotes), 1, 10000);
        auto b = launch(c->fetchQuotes());
        QTRY_VERIFY_WITH_TIMEOUT(*b, 10000);
        QCOMPARE(idsOf(c->quotes()), QStringList{"new"});
        // The later fetch has been applied, but loading stays on while the earlier one is still
        // outstanding.
        QVERIFY(c->isLoading());
        first.release();
        QTRY_VERIFY_WITH_TIMEOUT(*a, 10000);
        // The earlier fetch answers last with `old`, and its answer is still not applied.
        QCOMPARE(idsOf(c->quotes()), QStringList{"new"});
        QVERIFY(!c->isLoading());
    }

    // What a card reads of a request, with each key's fallbacks.
    void card_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap empty;
        // An empty record shows each key's fallback. The price is 0 and the currency defaults to
        // NGN.
        QTest::newRow("nothing") << empty
                                 << QVariantMap{{"status", "UNKNOWN"}, {"title", "Custom Request"},
                                                {"customer", "Customer"}, {"requirement", ""}, {"date", ""},
                                                {"quotedPrice", 0}, {"currency", "NGN"}, {"reply", ""},
                                                {"pending", false}, {"priced", false}};
        // `notes` is not one of the requirement's keys, so only `request_message` is read.
        QTest::newRow("request message") << QVariantMap{{"status", "PENDING"}, {"request_message", "Three tiers"},
                                                        {"notes", "ignored"}}
                                         << QVariantMap{{"requirement", "Three tiers"}, {"pending", true},
                                                        {"priced", false}};
        // When both are present, `customer_notes` wins over `request_message`.
        QTest::newRow("customer notes first")
            << QVariantMap{{"customer_notes", "Blue"}, {"request_message", "Red"}} << QVariantMap{{"requirement", "Blue"}};
        // `quotedPrice` stays in cents (250000). The shown price is the amount divided by 100,
        // 2500.0, formatted in the record's currency.
        QTest::newRow("price in cents")
            << QVariantMap{{"status", "REPLIED"}, {"quoted_price_cents", 250000}, {"currency", "GHS"},
                           {"reply_message", "Ready"}}
            << QVariantMap{{"quotedPrice", 250000}, {"priceText", CurrencyFormatter::formatPrice("GHS", 2500.0)}, {"reply", "Ready"}, {"priced", true}};
        // `quoted_price` wins over `quoted_price_cents`, and `seller_reply` wins over
        // `reply_message`. 1999 minor units are shown as 19.99 in the default NGN.
        QTest::newRow("quoted price first")
            << QVariantMap{{"status", "ACCEPTED"}, {"quoted_price", 1999}, {"quoted_price_cents", 5},
                           {"seller_reply", "Done"}, {"reply_message", "x"}}
            << QVariantMap{{"quotedPrice", 1999}, {"priceText", CurrencyFormatter::formatPrice("NGN", 19.99)}, {"reply", "Done"}, {"priced", true}};
        // PRICE_QUOTED counts as priced, like REPLIED and ACCEPTED, and not as pending.
        QTest::newRow("price quoted") << QVariantMap{{"status", "PRICE_QUOTED"}, {"quoted_price", 100}}
                                      << QVariantMap{{"priced", true}, {"pending", false}};
        // A fractional amount is rounded to a whole number of minor units: 1999.5 becomes 2000.
        QTest::newRow("fractional price rounded") << QVariantMap{{"quoted_price", 1999.5}}
                                                  << QVariantMap{{"quotedPrice", 2000}};
        // A rejected request is not shown as priced even when it carries a price.
        QTest::newRow("rejected") << QVariantMap{{"status", "REJECTED"}, {"quoted_price", 100}}
                                  << QVariantMap{{"priced", false}, {"pending", false}};
        // The expected day here is only a marker. `card()` recomputes it in the machine's zone,
        // because the instant can fall on another local day.
        QTest::newRow("date with zone") << QVariantMap{{"created_at", "2026-03-02T23:30:00-05:00"}}
                                        << QVariantMap{{"date", "Mar 3, 2026"}};
        QTest::newRow("date only") << QVariantMap{{"created_at", "2026-03-02"}} << QVariantMap{{"date", "Mar 2, 2026"}};
        // Text that does not parse as a date gives an empty date.
        QTest::newRow("no date") << QVariantMap{{"created_at", "soon"}} << QVariantMap{{"date", ""}};
    }
    void card()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QVariantMap, expected);
        const QVariantMap card = QuotesController::card(record);
        // Only the keys a row lists are compared, so each row checks just the fields it is about.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (it.key() == QLatin1String("date") && !it.value().toString().isEmpty()) {
                // The day in this zone of the instant.
                const auto when = QDateTime::fromString(record.value("created_at").toString(), Qt::ISODate);
                // A full timestamp is longer than the 10 characters of a date alone. Only then is
                // the expected day the local day of the instant; a bare date keeps the day it
                // states.
                const QString local = when.isValid() && record.value("created_at").toString().size() > 10
                                          ? QLocale::c().toString(when.toLocalTime().date(), "MMM d, yyyy")
                                          : it.value().toString();
                QCOMPARE(card.value(it.key()).toString(), local);
                continue;
            }
            // Values are compared as text, so numbers and booleans match their string forms, for
            // example `false` and "false".
            QCOMPARE(card.value(it.key()).toString(), it.value().toString());
        }
    }

    // The typed total in minor units; anything that is not a price above 0
    // is refused.
    void price_data()
    {
        QTest::addColumn<QString>("typed");
        // The same rows also drive `submitPrice`. Only a positive amount starts a request.
        QTest::addColumn<qint64>("minor");   // -1: refused
        QTest::newRow("19.99") << "19.99" << qint64(1999);
        QTest::newRow("0.29") << "0.29" << qint64(29);
        QTest::newRow("blanks") << "  250 " << qint64(25000);
        // 0.005 is half a minor unit and rounds up to 1.
        QTest::newRow("half rounds away") << "0.005" << qint64(1);
        QTest::newRow("zero") << "0" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("no number") << "abc" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("infinite") << "inf" << qint64(-1);
        // 0.004 rounds to 0 minor units, and a price of 0 is refused.
        QTest::newRow("below a minor unit") << "0.004" << qint64(-1);
    }
    void price()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, minor);
        // Static conversion of the typed text. It gives no value when the text is refused.
        const auto got = QuotesController::priceToMinor(typed);
        QCOMPARE(got.value_or(-1), minor);
        m_backend.on("PATCH", "/api/quotes/q-1/reply", 200, J("{'status':'success'}"));
        m_backend.on("GET", kQuotes, 200, J("{'status':'success','data':[]}"));
        // A fresh controller with no list loaded, since only the submit path is under test.
        QuotesController c;
        // The reply is passed with blanks around it. The sent body below expects them trimmed.
        const bool started = c.submitPrice(QStringLiteral("q-1"), typed, QStringLiteral(" thanks "));
        QCOMPARE(started, minor > 0);
        if (started) {
            // Sent, then the list fetched again.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kQuotes), 1, 10000);
            QCOMPARE(bodyOf(m_backend.requestsTo("PATCH", "/api/quotes/q-1/reply").first()),
                     (QJsonObject{{"quoted_price", double(minor)}, {"seller_reply", "thanks"}}));
            QTRY_VERIFY(!c.isSubmitting());
        } else {
            QCOMPARE(m_messages->lines(), QStringList{"Error: Enter a valid price"});
            // Gives any stray request time to arrive before checking that none was made.
            QTest::qWait(50);
            QCOMPARE(m_backend.requests().size(), 0);
        }
    }

    // A reply and a rejection: what is sent, what is said, and the list
    // fetched again after a success only.
    void actions_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // Each row gives the request's HTTP status and body, whether the action succeeds, and the
        // single message line expected.
        QTest::newRow("reply") << true << 200 << J("{'status':'success'}") << true << "Success: Reply sent successfully";
        QTest::newRow("reply refused") << true << 400 << J("{'status':'error','message':'Quote closed'}") << false
                                       << "Error: Quote closed";
        // A 200 whose body reports an error still fails, with the action's own generic text.
        QTest::newRow("reply failed") << true << 200 << J("{'status':'error'}") << false << "Error: Failed to send reply";
        // A non-text message on a failed reply falls back to "An error occurred", which is not the
        // text a fetch uses in the same case.
        QTest::newRow("reply message not text") << true << 400 << J("{'status':'error','message':5}") << false
                                                << "Error: An error occurred";
        // A refused reply whose body is not JSON gets the reply's generic failure text.
        QTest::newRow("reply refused, not JSON") << true << 400 << QByteArray("Bad request") << false
                                                 << "Error: Failed to send reply";
        // Any 2xx status with a success body counts, 201 included.
        QTest::newRow("reject") << false << 201 << J("{'status':'success'}") << true << "Success: Quote rejected";
        QTest::newRow("reject refused") << false << 409 << J("{'status':'error','message':'Already accepted'}") << false
                                        << "Error: Already accepted";
        // A status other than `success` fails the action, even when the HTTP status is 200.
        QTest::newRow("reject failed") << false << 200 << J("{'status':'fail'}") << false
                                       << "Error: Failed to reject quote";
    }
    void actions()
    {
        QFETCH(bool, reply);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        // A reply is a PATCH to `/reply`, a rejection a POST to `/reject`, both on the quote's id.
        const QString path = reply ? QStringLiteral("/api/quotes/q-1/reply") : QStringLiteral("/api/quotes/q-1/reject");
        const QString method = reply ? QStringLiteral("PATCH") : QStringLiteral("POST");
        m_backend.on(method, path, status, body);
        // The list fetched after a success holds only q-1, so a changed list proves the fetch was
        // applied.
        m_backend.on("GET", kQuotes, 200, J("{'status':'success','data':[{'id':'q-1','status':'REPLIED'}]}"));
        auto result = reply ? launch(c->replyToQuote(QStringLiteral("q-1"), 1999, QString()))
                            : launch(c->rejectQuote(QStringLiteral("q-1")));
        // Right after the launch, the controller is submitting and lists q-1 as busy, before any
        // answer.
        QVERIFY(c->isSubmitting());
        QCOMPARE(c->busyQuoteIds(), QStringList{"q-1"});
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QCOMPARE(**result, ok);
        QVERIFY(!c->isSubmitting());
        QCOMPARE(m_backend.count(method, path), 1);
        const QJsonObject sent = bodyOf(m_backend.requestsTo(method, path).first());
        // A reply sends the minor-unit price and the message as given, here empty. A rejection
        // sends an empty object.
        const QJsonObject expected = reply ? QJsonObject{{"quoted_price", 1999}, {"seller_reply", ""}} : QJsonObject{};
        QCOMPARE(sent, expected);
        QCOMPARE(m_messages->lines(), QStringList{message});
        // The load made by `loaded()` is not counted here. Only a successful action reads the list
        // again.
        QCOMPARE(m_backend.count("GET", kQuotes), ok ? 1 : 0);
        const QStringList ids = ok ? QStringList{"q-1"} : QStringList{"q-1", "q-2", "q-3", "q-4"};
        QCOMPARE(idsOf(c->quotes()), ids);
    }

    // The backend takes the reply (or the rejection) and its answer is lost
    // or cannot be read: the page says it could not be confirmed and reads
    // the list again, which shows the request answered (its buttons gone);
    // a second press while the first runs sends nothing.
    void lostAnswer_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<FakeResponse>("answer");
        // Each lost or unreadable answer shape becomes two rows, one for a reply and one for a
        // rejection.
        for (const auto& [name, answer] : lostanswers::after(J("{'status':'success'}"))) {
            QTest::addRow("reply, %s", qPrintable(name)) << true << answer;
            QTest::addRow("reject, %s", qPrintable(name)) << false << answer;
        }
        // An extra row, for replies only: a 500 whose body claims success is treated as
        // unconfirmed.
        QTest::newRow("reply, 500 claiming success") << true << FakeResponse::json(500, J("{'status':'success'}"));
    }
    void lostAnswer()
    {
        QFETCH(bool, reply);
        QFETCH(FakeResponse, answer);
        auto c = loaded();
        QVERIFY(c);
        const QString path = reply ? QStringLiteral("/api/quotes/q-1/reply") : QStringLiteral("/api/quotes/q-1/reject");
        const QString method = reply ? QStringLiteral("PATCH") : QStringLiteral("POST");
        // Every request to the action's route gets the same answer.
        m_backend.on(method, path, [answer](const RecordedRequest&) { return answer; });
        // The list read afterwards shows q-1 no longer pending, as if the backend had taken the
        // action.
        const QByteArray after = reply ? J("{'status':'success','data':[{'id':'q-1','status':'REPLIED'}]}")
                                       : J("{'status':'success','data':[{'id':'q-1','status':'REJECTED'}]}");
        m_backend.on("GET", kQuotes, 200, after);
        const auto press = [&] {
            return reply ? launch(c->replyToQuote(QStringLiteral("q-1"), 1999, QString()))
                         : launch(c->rejectQuote(QStringLiteral("q-1")));
        };
        auto first = press();
        // Pressed again at once, while the first press is still running, so this press meets the
        // busy guard.
        auto second = press();
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value() && second->has_value(), 40000);
        QCOMPARE(**first, false);
        QCOMPARE(**second, false);
        const QString message = reply ? "Error: Could not confirm that the reply was sent. Check the quote before trying again."
                                      : "Error: Could not confirm that the quote was rejected. Check the quote before "
                                        "trying again.";
        // A single message: the blocked second press adds none of its own.
        QCOMPARE(m_messages->lines(), QStringList{message});
        QVERIFY(!lostanswers::hasParserWords(m_messages->lines().join(' ')));
        // Only the first press reached the backend.
        QCOMPARE(m_backend.count(method, path), 1);
        // Unlike a plain failure, an unconfirmed action still reads the list once.
        QCOMPARE(m_backend.count("GET", kQuotes), 1);
        QCOMPARE(QuotesController::card(c->quotes().first().toMap()).value("pending").toBool(), false);
        QVERIFY(!c->isSubmitting());
    }

    // A request that has a reply under way takes no second reply or
    // rejection; another request can be answered meanwhile.
    void secondPressOnSameQuoteDoesNothing()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // The gate holds the reply to q-1 so it stays under way for the checks below.
        m_backend.on("PATCH", "/api/quotes/q-1/reply", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        m_backend.on("POST", "/api/quotes/q-2/reject", 200, J("{'status':'success'}"));
        auto first = launch(c->replyToQuote(QStringLiteral("q-1"), 500, QStringLiteral("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PATCH", "/api/quotes/q-1/reply"), 1, 10000);
        // Both the second reply and the rejection of the busy q-1 return false without sending
        // anything.
        auto again = launch(c->replyToQuote(QStringLiteral("q-1"), 500, QStringLiteral("ok")));
        auto reject = launch(c->rejectQuote(QStringLiteral("q-1")));
        QTRY_VERIFY(again->has_value() && reject->has_value());
        QCOMPARE(**again, false);
        QCOMPARE(**reject, false);
        // A different request is not blocked by the busy one.
        auto other = launch(c->rejectQuote(QStringLiteral("q-2")));
        QTRY_VERIFY_WITH_TIMEOUT(other->has_value(), 10000);
        QCOMPARE(**other, true);
        // Still submitting after q-2's rejection has ended, because q-1's reply is held, so the
        // flag covers any outstanding action.
        QVERIFY(c->isSubmitting());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value(), 10000);
        QCOMPARE(**first, true);
        QVERIFY(!c->isSubmitting());
        QCOMPARE(m_backend.count("PATCH", "/api/quotes/q-1/reply"), 1);
        QCOMPARE(m_backend.count("POST", "/api/quotes/q-1/reject"), 0);
    }

    // The session changes while the list is on its way: the answer is
    // dropped, nothing is said.
    void fetchAfterSessionChange_data() { sessionChangeRows(); }
    // Takes its `change` rows from `sessionChangeRows()`.
    void fetchAfterSessionChange()
    {
        QFETCH(int, change);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("GET", kQuotes, gate.hold(FakeResponse::json(J("{'status':'success','data':[{'id':'other'}]}"))));
        auto done = launch(c->fetchQuotes());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kQuotes), 1, 10000);
        // The session changes after the request has been sent and before its answer is released.
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        // The held answer, a list with `other`, is dropped and the loaded list stays.
        QCOMPARE(idsOf(c->quotes()), (QStringList{"q-1", "q-2", "q-3", "q-4"}));
        QVERIFY(!c->isLoading());
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The session changes while a reply or rejection is on its way: no
    // message, no fetch, a false result.
    void actionAfterSessionChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("reply");
        for (const bool reply : {true, false}) {
            const char* what = reply ? "reply" : "reject";
            // Four rows in all: a reply and a rejection, each under a sign-out and under a
            // business switch.
            QTest::addRow("%s, sign-out", what) << int(SessionChange::SignOut) << reply;
            QTest::addRow("%s, business switch", what) << int(SessionChange::BusinessSwitch) << reply;
        }
    }
    void actionAfterSessionChange()
    {
        QFETCH(int, change);
        QFETCH(bool, reply);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        const QString path = reply ? QStringLiteral("/api/quotes/q-1/reply") : QStringLiteral("/api/quotes/q-1/reject");
        m_backend.on(reply ? "PATCH" : "POST", path, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto result = reply ? launch(c->replyToQuote(QStringLiteral("q-1"), 100, QString()))
                            : launch(c->rejectQuote(QStringLiteral("q-1")));
        // Waits until the action itself has reached the backend. The load done by `loaded()` is
        // not among the recorded requests, as the zero fetch count below also requires.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        // Even though the backend answered with success, the action reports false once the session
        // has changed.
        QCOMPARE(**result, false);
        QVERIFY(!c->isSubmitting());
        // Leaves time for any late list fetch before checking that none was made.
        QTest::qWait(50);
        QCOMPARE(m_backend.count("GET", kQuotes), 0);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The controller goes (its page left) while an answer is on its way.
    void controllerGoneDuringAwait()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("PATCH", "/api/quotes/q-1/reply", gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto result = launch(c->replyToQuote(QStringLiteral("q-1"), 100, QString()));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        // Destroys the controller while its reply is held at the gate.
        c.reset();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        // The launched result still gets a value, false, after the controller is gone, and nothing
        // is said.
        QCOMPARE(**result, false);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // ---- the page

    // The cards as the list gives them, in its order.
    void pageShowsCards()
    {
        m_backend.on("GET", kQuotes, 200, quoteList());
        auto h = openQuotesTab();
        QVERIFY(h);
        // The last card in list order appearing is the sign that the list has been drawn.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("quoteCard_q-4"), 10000);
        QQuickItem* pending = h->findItem("quoteCard_q-1");
        QVERIFY(pending);
        // Finds a named item among the card's children.
        const auto inCard = [](QQuickItem* card, const char* name) {
            return card->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        QCOMPARE(inCard(pending, "quoteTitle")->property("text").toString(), QStringLiteral("Wedding cake"));
        QCOMPARE(inCard(pending, "quoteRequirement")->property("text").toString(),
                 QStringLiteral("Three tiers, white icing"));
        QVERIFY(inCard(pending, "submitPriceButton")->isVisible());
        // A pending request shows its price button and no quoted price.
        QVERIFY(!inCard(pending, "quotedPrice")->isVisible());
        QQuickItem* replied = h->findItem("quoteCard_q-2");
        // q-2 carries no currency, so its 250000 cents are shown as 2500.0 in the default NGN,
        // after the "Quoted Price: " label.
        QCOMPARE(inCard(replied, "quotedPrice")->property("text").toString(), "Quoted Price: " + CurrencyFormatter::formatPrice("NGN", 2500.0));
        QCOMPARE(inCard(replied, "quoteReply")->property("text").toString(), QStringLiteral("Your Reply: Ready Friday"));
        QVERIFY(!inCard(replied, "submitPriceButton")->isVisible());
        // The PRICE_QUOTED badge colour is compared with a fixed value.
        QCOMPARE(inCard(h->findItem("quoteCard_q-3"), "quoteStatusBadge")->property("badge").value<QColor>(),
                 QColor("#9E9E9E"));
        QQuickItem* rejected = h->findItem("quoteCard_q-4");
        // The rejected q-4 has a price but shows none, and offers no reject button.
        QVERIFY(!inCard(rejected, "quotedPrice")->isVisible());
        QVERIFY(!inCard(rejected, "rejectQuoteButton")->isVisible());
    }

    // "Send Quote" refuses a price that is no price and keeps the sheet;
    // a valid one closes it and sends the total in minor units with the
    // trimmed reply.
    void priceSheet()
    {
        m_backend.on("GET", kQuotes, 200, quoteList());
        m_backend.on("PATCH", "/api/quotes/q-1/reply", 200, J("{'status':'success'}"));
        auto h = openQuotesTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("quoteCard_q-1"), 10000);
        QVERIFY(h->click(h->findItem("quoteCard_q-1")->findChild<QQuickItem*>("submitPriceButton")));
        QVERIFY(h->waitForDialog("quoteReplySheet"));
        QTRY_VERIFY(h->findItem("pricePrefix"));
        // The prefix comes from q-1's currency, GHS, followed by a space.
        QCOMPARE(h->text("pricePrefix"), QStringLiteral("GHS "));
        // A negative total is refused with the same message as `priceToMinor`'s refusals.
        QVERIFY(h->typeText(h->findItem("quotePriceField"), "-3"));
        // Cleared before the click so that only the refusal's line is compared.
        m_messages->clear();
        QVERIFY(h->click(h->findItem("sendQuoteButton")));
        QTRY_COMPARE(m_messages->lines(), QStringList{"Error: Enter a valid price"});
        // The refused total leaves the sheet open.
        QVERIFY(h->findObject("quoteReplySheet"));
        // Empties the field so it holds only the new value.
        h->findItem("quotePriceField")->setProperty("text", QString());
        QVERIFY(h->typeText(h->findItem("quotePriceField"), "19.99"));
        QVERIFY(h->typeText(h->findItem("quoteReplyField"), "  Ready by Friday  "));
        // The message over the sheet's foot has gone.
        m_messages->clear();
        QTRY_VERIFY(!h->shown("snackbar"));
        QVERIFY(h->click(h->findItem("sendQuoteButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("quoteReplySheet") == nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PATCH", "/api/quotes/q-1/reply"), 1, 10000);
        // 19.99 is sent as 1999 minor units, with the reply trimmed of its blanks.
        QCOMPARE(bodyOf(m_backend.requestsTo("PATCH", "/api/quotes/q-1/reply").first()),
                 (QJsonObject{{"quoted_price", 1999}, {"seller_reply", "Ready by Friday"}}));
    }

    // "Reject" asks first: "Cancel" sends nothing, "Reject" rejects.
    void rejectAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void rejectAsksFirst()
    {
        QFETCH(bool, confirm);
        m_backend.on("GET", kQuotes, 200, quoteList());
        m_backend.on("POST", "/api/quotes/q-1/reject", 200, J("{'status':'success'}"));
        auto h = openQuotesTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("quoteCard_q-1"), 10000);
        QVERIFY(h->click(h->findItem("quoteCard_q-1")->findChild<QQuickItem*>("rejectQuoteButton")));
        QVERIFY(h->waitForDialog("rejectQuoteDialog"));
        // Waits until the chosen button of the dialog exists before clicking it.
        QTRY_VERIFY(h->findItem(confirm ? "rejectConfirmButton" : "rejectCancelButton"));
        QVERIFY(h->click(h->findItem(confirm ? "rejectConfirmButton" : "rejectCancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("rejectQuoteDialog") == nullptr, 10000);
        if (confirm) {
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/quotes/q-1/reject"), 1, 10000);
            // Two fetches: the tab's first load and the one that follows the rejection.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kQuotes), 2, 10000);
        } else {
            // Gives a cancelled rejection time to send anything before checking that nothing went
            // out.
            QTest::qWait(200);
            QCOMPARE(m_backend.count("POST", "/api/quotes/q-1/reject"), 0);
        }
    }

    // The page's empty and failed states, and the refresh that keeps the
    // list when it fails.
    void pageStates()
    {
        // The first load fails, so the page has no list to keep.
        m_backend.on("GET", kQuotes, 500, J("{'status':'error','message':'Service unavailable'}"));
        auto h = openQuotesTab();
        QVERIFY(h);
        // A failed first load shows the error state, not the empty state.
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("quotesLoadError"), 10000);
        QVERIFY(!h->shown("noQuotes"));
        m_backend.on("GET", kQuotes, 200, quoteList());
        QVERIFY(h->click(h->findItem("quotesRetryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("quoteCard_q-1"), 10000);
        // A refresh that fails while cards are shown keeps the list and adds a banner above it.
        m_backend.on("GET", kQuotes, 500, J("{'status':'error','message':'Service unavailable'}"));
        QVERIFY(h->click(h->findByAccessibleName("Refresh quotes")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("quotesErrorBanner"), 10000);
        QVERIFY(h->shown("quotesList"));
        QVERIFY(h->findItem("quoteCard_q-1"));
        // A later successful refresh with no entries shows the empty state and removes the banner.
        m_backend.on("GET", kQuotes, 200, J("{'status':'success','data':[]}"));
        QVERIFY(h->click(h->findByAccessibleName("Refresh quotes")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("noQuotes"), 10000);
        QVERIFY(!h->shown("quotesErrorBanner"));
    }

private:
    // Opens the business home on its quotes tab, identified by the tab name and the view's object
    // name.
    std::unique_ptr<PageHarness> openQuotesTab() { return openBusinessTab(m_backend, QStringLiteral("quotes"), QStringLiteral("quotesView")); }
};

VENDROVA_TEST_MAIN(TestQuotes)
#include "tst_quotes.moc"
