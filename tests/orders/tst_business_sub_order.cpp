// The business's sub-order page: BusinessSubOrderDetailController against
// the fake backend over real HTTP (opening, a page without its id, failed
// loads, a session change during a load, the extension answer, the
// delivery PIN, escalation, the dispute page and its result, the chat, a
// second press, an action without its id), the page's reading of the record
// (BusinessSubOrderView: countdowns only from times the record gives,
// amounts, panels, actions), and the real page with its PIN dialog.
#include <QJsonArray>
#include <QLocale>
#include <QtTest>

#include "../support/sales_pages_fixture.h"
#include "business_orders_fixture.h"
#include "api/api_types.h"
#include "controllers/business/orders/business_sub_order_detail_controller.h"
#include "controllers/business/orders/business_sub_order_view.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_harness.h"
#include "spoilt_answers.h"
#include "test_env.h"

using namespace salesfixture;
using businessorders::answerOrCut;
using namespace Qt::StringLiterals;

namespace {
// The detail and timeline paths of the sub-order "bso-1" that most tests open. Counting requests
// to them shows whether a load or a reread happened.
const QString kDetail = u"/api/business-orders/bso-1"_s;
const QString kTimeline = u"/api/business-orders/bso-1/timeline"_s;

// R passes single-quoted JSON through J, parseJson and toVariant, and returns the result as a map.
// The view tests feed BusinessSubOrderView records this way, without the backend.
QVariantMap R(const char* json) { return toVariant(parseJson(J(json))).toMap(); }

QByteArray record(const char* fields)
{
    // The given fields are spliced in after a trailing comma, so they must be non-empty and must
    // not start with a comma. For example, record("'status':'PAID'") answers a success envelope
    // whose data holds id, order_num, customer_name, user_id, business_currency and status.
    return J("{'status':'success','data':{'id':'bso-1','order_num':'ORD-9','customer_name':'Chioma Eze',"
             "'user_id':'u-55','business_currency':'NGN',")
           + J(fields) + "}}";
}
} // namespace

// Every test function here shares one fake backend and one message recorder. The default answers
// are registered again before each function, so a test that needs another record registers its own
// kDetail answer before opening.
class TestBusinessSubOrder : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Created in initTestCase and cleared after each opening, so lines() holds only what the
    // action under test said.
    std::unique_ptr<Messages> m_messages;

    // A controller opened on "bso-1", its opening loads done.
    std::unique_ptr<BusinessSubOrderDetailController> opened(const QVariant& arguments = QVariantMap{{"subOrderId", "bso-1"}})
    {
        // onInit starts the loads. The wait allows up to ten seconds for loading to stop; after
        // that it returns null, which each caller catches with QVERIFY(c).
        auto c = std::make_unique<BusinessSubOrderDetailController>(arguments);
        c->onInit();
        if (!QTest::qWaitFor([&] { return !c->isLoading(); }, 10000))
            return nullptr;
        // A request can still go out after loading stops; the opening test waits for the second
        // timeline request with QTRY_COMPARE. The short pause gives such a request time to be
        // logged before the log and messages are cleared, so later counts start from zero.
        QTest::qWait(50);
        m_messages->clear();
        m_backend.clearLog();
        return c;
    }
    // Counts logged requests with this method and path since the last clearLog.
    int count(const char* method, const QString& path) const { return m_backend.count(method, path); }

private slots:
    // Runs once. The backend is chosen and the session started before the controllers are
    // registered, and a failed session start fails the whole case.
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        MyApp::registerControllers();
        m_messages = std::make_unique<Messages>();
    }
    // Runs before each test. The routes the controller may navigate to are stood in, so navigation
    // can be checked by route name alone. Handlers and log are cleared, the app signs in as ADMIN,
    // and the default record is set: shipped, dispute d-7 lost to the buyer, and an extension of
    // four days pending.
    void init()
    {
        PageHarness::resetApp();
        PageHarness::standInRoutes({u"/base"_s, u"/marketplace-home"_s, u"/dispute-initiation"_s, u"/chat-detail"_s});
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearSession();
        signIn(u"ADMIN"_s);
        m_messages->clear();
        m_backend.on("GET", kDetail, 200,
                     record("'status':'SHIPPED','active_dispute':{'id':'d-7','current_turn':'DISPUTE_BUYER_WON'},"
                            "'extension_status':'PENDING','requested_extension_days':4"));
        m_backend.on("GET", kTimeline, 200, J("{'status':'success','data':[{'event_type':'ORDER_SHIPPED'}]}"));
    }
    // Routes pushed by one test, such as the dispute or chat page, must not remain on the
    // navigator for the next.
    void cleanup() { Navigator::instance()->resetForTests(); }

    // ---- loads

    // Opening asks for the sub-order once and the timeline twice (at once
    // and after the sub-order); a sub-order that does not load asks for
    // the timeline once and says it could not load.
    void opening()
    {
        auto c = std::make_unique<BusinessSubOrderDetailController>(QVariantMap{{"subOrderId", "bso-1"}});
        c->onInit();
        // onInit raises the loading flag at once, before any answer arrives.
        QVERIFY(c->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->subOrder().value("order_num").toString(), u"ORD-9"_s);
        QCOMPARE(c->timeline().size(), 1);
        QCOMPARE(count("GET", kDetail), 1);
        // A retry wait is used here because the second timeline request follows the sub-order's
        // answer and can arrive after loading has stopped.
        QTRY_COMPARE(count("GET", kTimeline), 2);
        QCOMPARE(c->loadError(), QString());

        // Only the log is cleared. The timeline handler stays, and the detail answer is replaced
        // by a 404.
        m_backend.clearLog();
        m_backend.on("GET", kDetail, 404, J("{'status':'error','message':'Sub-order not found'}"));
        c = std::make_unique<BusinessSubOrderDetailController>(QVariantMap{{"subOrderId", "bso-1"}});
        c->onInit();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        // The pause leaves time for a second timeline request. The count of one shows that none
        // follows a sub-order that failed to load.
        QTest::qWait(100);
        QCOMPARE(count("GET", kTimeline), 1);
        QVERIFY(c->subOrder().isEmpty());
        QCOMPARE(c->loadError(), u"Could not load details."_s);
        // The backend's own message is shown after "Error: ".
        QCOMPARE(m_messages->lines(), QStringList{"Error: Sub-order not found"});
    }

    // A whole-number id is read as its decimal text.
    void numericId()
    {
        // The handler matches only the path built from the text "42", so an id read any other way
        // finds no answer and the record stays empty.
        m_backend.on("GET", u"/api/business-orders/42"_s, 200, record("'status':'PAID'"));
        auto c = std::make_unique<BusinessSubOrderDetailController>(QVariantMap{{"subOrderId", 42}});
        c->onInit();
        // The id is set before any answer arrives.
        QCOMPARE(c->subOrderId(), u"42"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!c->subOrder().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
    }

    // Without "subOrderId" nothing is asked, and the page is told so
    // instead of spinning.
    void missingIdRefused_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::newRow("no arguments") << QVariant();
        QTest::newRow("no id") << QVariant(QVariantMap{{"other", "x"}});
        QTest::newRow("empty id") << QVariant(QVariantMap{{"subOrderId", ""}});
        QTest::newRow("id not a text") << QVariant(QVariantMap{{"subOrderId", QVariantMap{{"a", 1}}}});
        // An id made only of spaces is refused like an empty one.
        QTest::newRow("blank id") << QVariant(QVariantMap{{"subOrderId", "  "}});
    }
    void missingIdRefused()
    {
        QFETCH(QVariant, arguments);
        auto c = std::make_unique<BusinessSubOrderDetailController>(arguments);
        c->onInit();
        // Loading is never raised, so the page shows the message instead of a spinner.
        QVERIFY(!c->isLoading());
        QCOMPARE(c->loadError(), u"Sub-order information not available."_s);
        // A well-formed PIN is taken from the dialog, and then refused for want of an id.
        QVERIFY(c->submitPin(u"1234"_s));
        // All four paths that would reach the backend are started. launch gives back a handle that
        // is dereferenced to see whether each one has finished.
        auto tasks = {launch(c->runRespondToExtension(true)), launch(c->runEscalateDispute()),
                      launch(c->runRespondToDispute(u"d-7"_s)), launch(c->fetchDetail())};
        for (const auto& done : tasks)
            QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QTest::qWait(200);
        // Not one request reached the backend, and no page was opened.
        QCOMPARE(m_backend.requests().size(), 0);
        QCOMPARE(Navigator::instance()->currentRoute(), QString());
    }

    // A reload that fails keeps the sub-order shown and says why.
    void reloadFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A cut of -1 leaves the answer whole. Any other value goes into cutAfter, so the reply is
        // cut short.
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with message") << 403 << J("{'status':'error','message':'Not your order'}") << -1
                                              << "Error: Not your order";
        QTest::newRow("refused without message") << 400 << J("{'status':'error'}") << -1 << "Error: Failed to load details";
        // A success body under status 500 still fails: the status code decides.
        QTest::newRow("success under 500") << 500 << record("'status':'PAID'") << -1 << "Error: Failed to load details";
        // A data field that is a list rather than an object falls to the generic message.
        QTest::newRow("data is a list") << 200 << J("{'status':'success','data':[1]}") << -1 << "Error: An error occurred";
        QTest::newRow("no answer") << 200 << record("'status':'PAID'") << 10 << "Error: An error occurred";
    }
    void reloadFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, cut);
        QFETCH(QString, message);
        auto c = opened();
        QVERIFY(c);
        FakeResponse response{status, body};
        response.cutAfter = cut;
        // The lambda copies the prepared response and answers every detail request with it.
        m_backend.on("GET", kDetail, [response](const RecordedRequest&) { return response; });
        auto done = launch(c->fetchDetail());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QVERIFY(!c->isLoading());
        // The record from the first load stays, with status SHIPPED, and loadError stays empty.
        // The page therefore keeps showing the sub-order, and the failure appears only as a
        // message.
        QCOMPARE(c->subOrder().value("status").toString(), u"SHIPPED"_s);
        QCOMPARE(c->loadError(), QString());
        QCOMPARE(m_messages->lines(), QStringList{message});
    }

    // The session changes while the sub-order is on its way: nothing of it
    // is kept or said, and the spinner stops.
    void sessionChangeDuringLoad_data() { sessionChangeRows(); }
    void sessionChangeDuringLoad()
    {
        QFETCH(int, change);
        // The gate holds both held answers until it is opened.
        Gate gate;
        m_backend.on("GET", kDetail, gate.hold(FakeResponse::json(record("'status':'PAID'"))));
        m_backend.on("GET", kTimeline, gate.hold(FakeResponse::json(J("{'status':'success','data':[{'a':1}]}"))));
        auto c = std::make_unique<BusinessSubOrderDetailController>(QVariantMap{{"subOrderId", "bso-1"}});
        c->onInit();
        // Both the detail request and the first timeline request must have arrived, so that the
        // session changes while they are in flight.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 2, 10000);
        changeSession(SessionChange(change));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QTest::qWait(200);
        // Neither held answer is kept, and no message is shown. A timeline count of one shows that
        // the timeline request which follows a loaded sub-order is never sent.
        QVERIFY(c->subOrder().isEmpty());
        QVERIFY(c->timeline().isEmpty());
        QCOMPARE(m_messages->lines(), QStringList{});
        QCOMPARE(count("GET", kTimeline), 1);
    }

    // ---- actions

    // Accept and Decline send their flag; after success the sub-order is
    // asked for once and the timeline twice, after the message.
    void extension_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Each of the five cases is added once for Accept and once for Decline, giving ten rows.
        for (const bool accept : {true, false}) {
            const char* what = accept ? "accept" : "decline";
            QTest::addRow("%s, success", what) << accept << 200 << J("{'status':'success','message':'Extension accepted'}")
                                              << "Success: Extension accepted";
            QTest::addRow("%s, success without message", what) << accept << 200 << J("{'status':'success'}")
                                                              << "Success: Extension response recorded";
            QTest::addRow("%s, refused", what) << accept << 409 << J("{'status':'error','message':'No request to answer'}")
                                              << "Error: No request to answer";
            QTest::addRow("%s, refused without message", what) << accept << 400 << J("{'status':'error'}")
                                                              << "Error: Failed to respond to extension";
            // The answer may have been recorded: said so, and read again.
            QTest::addRow("%s, no answer", what)
                << accept << 0 << QByteArray()
                << "Error: Could not confirm the answer to the extension. Check the order before trying again.";
        }
    }
    void extension()
    {
        QFETCH(bool, accept);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = opened();
        QVERIFY(c);
        const QString path = u"/api/business-orders/bso-1/respond-extension"_s;
        answerOrCut(m_backend, "POST", path, status, body);
        auto done = launch(c->runRespondToExtension(accept));
        // Both flags are raised as soon as the action starts, before any answer.
        QVERIFY(c->isRespondingToExtension());
        QVERIFY(c->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QVERIFY(!c->isLoading());
        // The body holds only the accept flag.
        QCOMPARE(bodyOf(m_backend.requests().first()), (QJsonObject{{"accept", accept}}));
        QCOMPARE(m_messages->lines(), QStringList{message});
        // A reread happens after success or after no answer, and never after a refusal. For
        // example, "decline, refused" answers 409 and is followed by no GET at all.
        const bool reread = message.startsWith(u"Success"_s) || status == 0;
        QCOMPARE(count("GET", kDetail), reread ? 1 : 0);
        QCOMPARE(count("GET", kTimeline), reread ? 2 : 0);
    }

    // The PIN typed on the page: trimmed, exactly four characters, else the
    // red message at the top and nothing sent; right and wrong answers with
    // their messages; the PIN never in the log.
    void pin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The leading and trailing blanks are trimmed away, and the body sent is {"pin":"9713"}.
        QTest::newRow("right") << " 9713 " << 200 << J("{'status':'success','message':'Delivery confirmed'}")
                               << "Success: Delivery confirmed";
        QTest::newRow("right without message") << "9713" << 200 << J("{'status':'success'}")
                                               << "Success: Delivery PIN verified";
        QTest::newRow("wrong") << "9713" << 400 << J("{'status':'error','message':'Invalid delivery PIN'}")
                               << "Error: Invalid delivery PIN";
        QTest::newRow("wrong without message") << "9713" << 400 << J("{'status':'error'}") << "Error: Failed to verify PIN";
        QTest::newRow("no answer") << "9713" << 0 << QByteArray()
                                   << "Error: Could not confirm the PIN check. Check the order before trying again.";
        // A status of -1 marks a row that must be refused before anything is sent. status >= 0 is
        // the expected return of submitPin. "971 " trims to three characters.
        QTest::newRow("three digits and a blank") << "971 " << -1 << QByteArray()
                                                  << "Error: Please enter a valid 4-digit PIN.";
    }
    void pin()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = opened();
        QVERIFY(c);
        QStringList logged;
        // The sink collects every log line written during the action, so the lines can be searched
        // for the PIN afterwards.
        const int sink = addLogSink([&logged](const QString& line) { logged << line; });
        const QString path = u"/api/business-orders/bso-1/verify-pin"_s;
        answerOrCut(m_backend, "PUT", path, status, body);
        const bool taken = c->submitPin(typed);
        QCOMPARE(taken, status >= 0);
        if (!taken) {
            QCOMPARE(m_messages->lines(), QStringList{message});
            // The refusal appears at the top of the screen, in the error colour.
            QCOMPARE(Snackbar::instance()->position(), int(SnackbarOptions::Top));
            QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), MessageColor::error);
            QTest::qWait(100);
            QCOMPARE(m_backend.requests().size(), 0);
            // The sink is removed before returning because its lambda holds a reference to the
            // local list. Left in place, it would write into a list that no longer exists.
            removeLogSink(sink);
            return;
        }
        QVERIFY(c->isVerifyingPin());
        // Loading ends only after the answer and any reread.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 20000);
        // Removed here for the same reason, before the checks below can fail and leave the
        // function.
        removeLogSink(sink);
        QCOMPARE(bodyOf(m_backend.requests().first()), (QJsonObject{{"pin", "9713"}}));
        QCOMPARE(m_messages->lines(), QStringList{message});
        const bool reread = message.startsWith(u"Success"_s) || status == 0;
        // Success and no answer each lead to exactly one reread. A refusal leads to none.
        QCOMPARE(count("GET", kDetail), reread ? 1 : 0);
        for (const QString& line : std::as_const(logged))
            QVERIFY2(!line.contains(u"9713"_s), qPrintable(line));
    }

    // The backend acts and its answer cannot be read (dropped, a 504 or a
    // 200 HTML page, JSON nested 300 deep): the business is told it could
    // not be confirmed (no parser's words), the sub-order is read again, and
    // the same action pressed again sends nothing (it says so again and
    // reads again).
    void unreadableChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Spoilt>("how");
        // spoiltAnswers supplies named ways to spoil an answer. Each one gives three rows: the
        // PIN, the extension answer and the escalation.
        for (const auto& [name, how] : spoiltAnswers()) {
            const QString suffix = u", "_s + QLatin1String(name);
            QTest::newRow(qPrintable(u"PIN"_s + suffix))
                << u"pin"_s << u"/api/business-orders/bso-1/verify-pin"_s
                << u"Error: Could not confirm the PIN check. Check the order before trying again."_s << how;
            QTest::newRow(qPrintable(u"extension answer"_s + suffix))
                << u"extension"_s << u"/api/business-orders/bso-1/respond-extension"_s
                << u"Error: Could not confirm the answer to the extension. Check the order before trying again."_s << how;
            QTest::newRow(qPrintable(u"escalation"_s + suffix))
                << u"escalate"_s << u"/api/disputes/d-7/escalate"_s
                << u"Error: Could not confirm the escalation. Check the dispute before trying again."_s << how;
        }
    }
    void unreadableChange()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(Spoilt, how);
        // The record is registered again with only the shipped status and dispute d-7, which the
        // escalation rows need.
        m_backend.on("GET", kDetail, 200,
                     record("'status':'SHIPPED','active_dispute':{'id':'d-7','current_turn':'DISPUTE_BUYER_WON'}"));
        auto c = opened();
        QVERIFY(c);
        // The wrapped handler answers success. actsThenSpoils then spoils that answer in the way
        // given by the row. The PIN goes by PUT, the other actions by POST.
        m_backend.on(action == u"pin"_s ? "PUT" : "POST", path, actsThenSpoils([](const RecordedRequest&) {
            return FakeResponse::json(J("{'status':'success','message':'Done'}"));
        }, how));
        // The PIN is passed straight to runVerifyDeliveryPin as four digits, without the page's
        // PIN dialog.
        const auto run = [&] {
            return launch(action == u"pin"_s         ? c->runVerifyDeliveryPin(u"9713"_s)
                          : action == u"extension"_s ? c->runRespondToExtension(true)
                                                     : c->runEscalateDispute());
        };
        auto done = run();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QCOMPARE(m_messages->lines(), QStringList{message});
        // The message must not carry a JSON parser's error text.
        QVERIFY(!hasParserWords(m_messages->lines().join(u' ')));
        QCOMPARE(count("GET", kDetail), 1);
        // One request reached the action's path, and one reread followed.
        QCOMPARE(m_backend.requestsTo(action == u"pin"_s ? "PUT" : "POST", path).size(), 1);

        m_messages->clear();
        // The second press repeats the message and rereads a second time. The action path still
        // has only one request, so an unconfirmed action is not sent again.
        done = run();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QCOMPARE(m_messages->lines(), QStringList{message});
        // A retry wait is used because the reread may arrive after the awaited task has finished.
        QTRY_COMPARE(count("GET", kDetail), 2);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(m_backend.requestsTo(action == u"pin"_s ? "PUT" : "POST", path).size(), 1);
    }

    // A second press while an action runs sends nothing more.
    void doublePressSendsOnce()
    {
        auto c = opened();
        QVERIFY(c);
        Gate gate;
        // All three actions are held at the gate with an error answer, so none of them finishes
        // while the second presses happen.
        m_backend.on("PUT", u"/api/business-orders/bso-1/verify-pin"_s, gate.hold(FakeResponse::json(J("{'status':'error'}"))));
        m_backend.on("POST", u"/api/business-orders/bso-1/respond-extension"_s, gate.hold(FakeResponse::json(J("{'status':'error'}"))));
        m_backend.on("POST", u"/api/disputes/d-7/escalate"_s, gate.hold(FakeResponse::json(J("{'status':'error'}"))));
        // The second PIN is accepted by the dialog check too. Only the sending is refused.
        QVERIFY(c->submitPin(u"1111"_s));
        QVERIFY(c->submitPin(u"2222"_s));
        // These are the non-awaiting forms, as the page's buttons would call them.
        c->respondToExtension(true);
        c->respondToExtension(false);
        c->escalateDispute();
        c->escalateDispute();
        // One request per action. The pause shows that no late second request follows.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 3, 10000);
        QTest::qWait(200);
        QCOMPARE(m_backend.requests().size(), 3);
        // Only the PUT body has a "pin" key, and the other two bodies add empty text. The sum is
        // therefore the first PIN, whatever order the requests arrived in.
        QCOMPARE(bodyOf(m_backend.requests().value(0)).value("pin").toString() + bodyOf(m_backend.requests().value(1)).value("pin").toString()
                     + bodyOf(m_backend.requests().value(2)).value("pin").toString(),
                 u"1111"_s);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
    }

    // Escalation: nothing without a dispute; the fixed success text and a
    // reload; the backend's refusal.
    void escalate_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A record with a dispute lost to the buyer, which is the stage that offers escalation.
        const QByteArray lost = record("'status':'SHIPPED','active_dispute':{'id':'d-7','current_turn':'DISPUTE_BUYER_WON'}");
        QTest::newRow("accepted") << lost << 200 << J("{'status':'success','message':'ok'}")
                                  << "Success: Dispute escalated to human support.";
        QTest::newRow("refused") << lost << 400 << J("{'status':'error','message':'Window closed'}") << "Error: Window closed";
        QTest::newRow("refused without message") << lost << 400 << J("{'status':'error'}") << "Error: Failed to escalate.";
        // A success body under 409 still fails: the status code decides.
        QTest::newRow("success under 409") << lost << 409 << J("{'status':'success'}") << "Error: Failed to escalate.";
        // Without a dispute, an empty expected message means no POST and no message.
        QTest::newRow("no dispute") << record("'status':'SHIPPED','active_dispute':null") << 200
                                    << J("{'status':'success'}") << QString();
    }
    void escalate()
    {
        QFETCH(QByteArray, detail);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_backend.on("GET", kDetail, 200, detail);
        auto c = opened();
        QVERIFY(c);
        m_backend.on("POST", u"/api/disputes/d-7/escalate"_s, status, body);
        auto done = launch(c->runEscalateDispute());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(count("POST", u"/api/disputes/d-7/escalate"_s), message.isEmpty() ? 0 : 1);
        QCOMPARE(m_messages->lines(), message.isEmpty() ? QStringList{} : QStringList{message});
        // Only a successful escalation leads to a reread.
        QCOMPARE(count("GET", kDetail), message.startsWith(u"Success"_s) ? 1 : 0);
        QVERIFY(!c->isEscalating());
    }

    // "Submit Evidence" opens the dispute page with the dispute's and the
    // sub-order's ids; evidence accepted (true) reloads, the back button
    // does not.
    void disputePage_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("evidence accepted") << QVariant(true) << true;
        QTest::newRow("left with back") << QVariant() << false;
        QTest::newRow("false") << QVariant(false) << false;
    }
    void disputePage()
    {
        QFETCH(QVariant, result);
        QFETCH(bool, reloads);
        // A base page is opened first, so the dispute page is pushed onto a stack and can return a
        // result.
        auto h = PageHarness::open({900, 700}, u"/base"_s);
        QVERIFY(h);
        auto c = opened();
        QVERIFY(c);
        c->respondToDispute(u"d-7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s, 10000);
        // The dispute page gets exactly these two arguments.
        QCOMPARE(Navigator::instance()->currentArguments(),
                 (QVariantMap{{"dispute_id", "d-7"}, {"sub_order_id", "bso-1"}}));
        // The opening flag stays raised while the dispute page is open, without raising the
        // loading flag.
        QVERIFY(c->isOpeningDispute());
        QVERIFY(!c->isLoading());
        // A second press while the page is open opens nothing more.
        c->respondToDispute(u"d-7"_s);
        QTest::qWait(100);
        // Depth 2 is the base page and a single dispute page.
        QCOMPARE(Navigator::instance()->depth(), 2);
        // Going back passes the row's result to the controller.
        Navigator::instance()->back(result);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isOpeningDispute(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QTest::qWait(100);
        QCOMPARE(count("GET", kDetail), reloads ? 1 : 0);
        // Only the result true rereads, asking for the sub-order once and the timeline twice, as
        // at opening.
        QCOMPARE(count("GET", kTimeline), reloads ? 2 : 0);
    }

    // "Message": a conversation with the customer only (user id alone),
    // opened as the business; a refusal says so with the answer's message.
    void chat_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << 200 << J("{'status':'success','data':{'id':'conv-3'}}") << QString();
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Customer not found'}") << "Error: Customer not found";
        // The extra key in the error body is never shown, and the generic text is used instead.
        QTest::newRow("refused without message") << 400 << J("{'status':'error','secret':'x'}") << "Error: Failed to start chat";
        QTest::newRow("no answer") << 0 << QByteArray()
                                   << "Error: Failed to start chat. Check your connection and try again.";
    }
    void chat()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto h = PageHarness::open({900, 700}, u"/base"_s);
        QVERIFY(h);
        auto c = opened();
        QVERIFY(c);
        answerOrCut(m_backend, "POST", u"/api/chat/initiate"_s, status, body);
        auto done = launch(c->runChatWithCustomer(u"u-55"_s, u"Chioma Eze"_s));
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        // The body carries the customer's user id and nothing else.
        QCOMPARE(bodyOf(m_backend.requests().first()), (QJsonObject{{"user_id", "u-55"}}));
        QCOMPARE(m_messages->lines(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-detail"_s, 10000);
            // The chat page gets the conversation id from the answer, the customer's name as its
            // title, and is_business true.
            QCOMPARE(Navigator::instance()->currentArguments(),
                     (QVariantMap{{"conversation_id", "conv-3"}, {"title", "Chioma Eze"}, {"is_business", true}}));
        } else {
            // A failed start leaves the base page where it was.
            QCOMPARE(Navigator::instance()->currentRoute(), u"/base"_s);
        }
        QVERIFY(!c->isStartingChat());
        // No customer id: nothing is asked.
        m_backend.clearLog();
        // With an empty customer id the task finishes without asking the backend.
        done = launch(c->runChatWithCustomer(QString(), u"X"_s));
        QTRY_VERIFY(*done);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // An action's answer arriving after the session changed: nothing said,
    // nothing reloaded.
    void actionAfterSessionChange_data() { sessionChangeRows(); }
    void actionAfterSessionChange()
    {
        QFETCH(int, change);
        auto c = opened();
        QVERIFY(c);
        Gate gate;
        // The PIN check's success answer is held until the session has changed.
        m_backend.on("PUT", u"/api/business-orders/bso-1/verify-pin"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        QVERIFY(c->submitPin(u"1234"_s));
        // The PUT has arrived before the change.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QTest::qWait(100);
        // Only the PUT was sent: there is no reread after a success that arrives under another
        // session.
        QCOMPARE(m_backend.requests().size(), 1);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The controller goes with its page while an answer is on its way.
    void controllerGoneDuringAwait()
    {
        auto c = opened();
        QVERIFY(c);
        Gate gate;
        // Both the action's answer and a reload's answer are held, so two awaits are pending at
        // once.
        m_backend.on("POST", u"/api/business-orders/bso-1/respond-extension"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        m_backend.on("GET", kDetail, gate.hold(FakeResponse::json(record("'status':'PAID'"))));
        auto action = launch(c->runRespondToExtension(true));
        auto load = launch(c->fetchDetail());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 2, 10000);
        // The controller is destroyed while both awaits are still waiting for their answers.
        c.reset();
        gate.open();
        // Both tasks still finish, and neither shows a message.
        QTRY_VERIFY_WITH_TIMEOUT(*action && *load, 10000);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // ---- what the page shows of a record

    // The countdown card: the fund release of a delivered sub-order, the
    // protection deadline of a paid or shipped one; none without a time the
    // record gives (no invented deadline). The funds panel counts down only
    // with a deadline too.
    void countdowns_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("funds");
        QTest::newRow("delivered, release time") << R("{'status':'DELIVERED','auto_complete_at':'2026-05-01T10:00:00Z','delivered_at':'2026-01-01T00:00:00Z'}")
                                                 << "Auto Fund Release Countdown" << "2026-05-01T10:00:00Z" << true;
        // The delivery time, 10:00 at +01:00, is 09:00 UTC. Three days later gives
        // 2026-05-04T09:00Z.
        QTest::newRow("delivered, delivery time + 3 days") << R("{'status':'DELIVERED','delivered_at':'2026-05-01T10:00:00+01:00'}")
                                                           << "Auto Fund Release Countdown" << "2026-05-04T09:00:00Z" << true;
        // A time without a zone is read as UTC: 10:00 plus three days gives 2026-05-04T10:00Z.
        QTest::newRow("delivered, zone-less update time") << R("{'status':'DELIVERED','updated_at':'2026-05-01T10:00:00'}")
                                                          << "Auto Fund Release Countdown" << "2026-05-04T10:00:00Z" << true;
        QTest::newRow("delivered, no time at all") << R("{'status':'DELIVERED'}") << "" << "" << true;
        // An unreadable auto_complete_at gives no countdown, even though created_at is readable.
        QTest::newRow("delivered, unreadable first key") << R("{'status':'DELIVERED','auto_complete_at':'later','created_at':'2026-05-01T10:00:00Z'}")
                                                         << "" << "" << true;
        QTest::newRow("paid") << R("{'status':'PAID','auto_confirm_at':'2026-06-01T00:00:00Z'}")
                              << "Delivery Protection Deadline" << "2026-06-01T00:00:00Z" << false;
        QTest::newRow("shipped without deadline") << R("{'status':'SHIPPED'}") << "" << "" << false;
        // A completed sub-order shows no countdown even when the record has a deadline.
        QTest::newRow("completed with a deadline") << R("{'status':'COMPLETED','auto_confirm_at':'2026-06-01T00:00:00Z'}")
                                                   << "" << "" << false;
    }
    void countdowns()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, title);
        QFETCH(QString, target);
        QFETCH(bool, funds);
        // NGN is only the currency used when the record has none.
        const QVariantMap view = BusinessSubOrderView::view(record, u"NGN"_s);
        QCOMPARE(view.value("countdownTitle").toString(), title);
        const QDateTime expected = target.isEmpty() ? QDateTime() : QDateTime::fromString(target, Qt::ISODate);
        // Validity is compared first, and then milliseconds since the epoch, so differing time
        // zones do not matter.
        QCOMPARE(view.value("countdownTarget").toDateTime().isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(view.value("countdownTarget").toDateTime().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(view.value("showFunds").toBool(), funds);
        // The funds panel counts down to the card's release time, or not at all.
        QCOMPARE(view.value("fundsTarget").toDateTime().isValid(), funds && expected.isValid());
    }

    // Amounts: two decimals through the one formatter, every amount (items
    // too) in minor units; fee rows only above 0.
    void amounts()
    {
        // Amounts are in minor units. The subtotal 123450 becomes 1234.50, the payment fee 150
        // becomes 1.50 and the service VAT 1 becomes 0.01. Zero, negative and null fees give no
        // row, and the total 123601 becomes 1236.01.
        const QVariantMap view = BusinessSubOrderView::view(
            R("{'status':'PAID','business_currency':'XYZ','subtotal':123450,'transaction_fee':0,'business_vat':-5,"
              "'payment_gateway_fee':150,'service_fee':null,'service_vat':1,'total_amount':123601,"
              "'items':[{'package_name':'Kente','quantity':2,'unit_price':61725,'total_price':123450,"
              "'quote_details':{'customer_notes':'Blue','seller_reply':''}},{'media_url':'file:///etc/passwd'}]}"),
            u"NGN"_s);
        // Every expected text is built through the same formatter and currency as the page.
        const auto money = [](double major) { return CurrencyFormatter::formatPrice(u"XYZ"_s, major); };
        // This shows that the formatter groups thousands and gives two decimals for this currency.
        QVERIFY2(money(1234.5).contains(u"1,234.50"_s), qPrintable(money(1234.5)));
        QVariantList rows = view.value("totalRows").toList();
        QStringList labels;
        for (const QVariant& row : rows)
            labels << row.toMap().value("label").toString() + u"="_s + row.toMap().value("amount").toString();
        QCOMPARE(labels, (QStringList{"Subtotal=" + money(1234.5), "Payment Fee=" + money(1.5), "Service VAT=" + money(0.01)}));
        QCOMPARE(view.value("totalText").toString(), money(1236.01));
        const QVariantList items = view.value("items").toList();
        QCOMPARE(items.size(), 2);
        // The unit price 61725 becomes 617.25, followed by " each".
        QCOMPARE(items[0].toMap().value("unitText").toString(), money(617.25) + u" each"_s);
        QCOMPARE(items[0].toMap().value("totalText").toString(), money(1234.5));
        QCOMPARE(items[0].toMap().value("quantityText").toString(), u"Qty: 2"_s);
        // A quote with customer notes counts as a quote even when the seller's reply is empty.
        QVERIFY(items[0].toMap().value("hasQuote").toBool());
        QCOMPARE(items[0].toMap().value("customerNotes").toString(), u"Blue"_s);
        // The bare second item gets the default name, a quantity of 1 and a price of zero. Its
        // file URL is not passed on to the page.
        QCOMPARE(items[1].toMap().value("name").toString(), u"Unknown Item"_s);
        QCOMPARE(items[1].toMap().value("quantityText").toString(), u"Qty: 1"_s);
        QCOMPARE(items[1].toMap().value("unitText").toString(), money(0) + u" each"_s);
        QCOMPARE(items[1].toMap().value("mediaUrl").toString(), QString());
        QVERIFY(!items[1].toMap().value("hasQuote").toBool());
        // Without the record's currency, the business's.
        QCOMPARE(BusinessSubOrderView::view(R("{'total_amount':100}"), u"GHS"_s).value("totalText").toString(),
                 CurrencyFormatter::formatPrice(u"GHS"_s, 1.0));
    }

    // The actions, the extension panel and the summary texts.
    void actionsAndPanels_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("extension");
        QTest::addColumn<int>("days");
        // A shipped sub-order offers the PIN check. Without user_id, the customer id is empty.
        QTest::newRow("shipped without customer id") << R("{'status':'SHIPPED'}") << true << "" << false << 7;
        QTest::newRow("paid with customer id") << R("{'status':'PAID','user_id':'u-1'}") << false << "u-1" << false << 7;
        // A numeric customer id is given as its decimal text.
        QTest::newRow("numeric customer id") << R("{'status':'DELIVERED','user_id':42}") << false << "42" << false << 7;
        QTest::newRow("extension pending") << R("{'status':'SHIPPED','extension_status':'PENDING','requested_extension_days':4}")
                                           << true << "" << true << 4;
        // PENDING_2 counts as pending. With no requested days, the panel shows 7.
        QTest::newRow("second request, no days") << R("{'status':'SHIPPED','extension_status':'PENDING_2'}")
                                                 << true << "" << true << 7;
        // Every other extension status hides the panel.
        QTest::newRow("accepted") << R("{'status':'SHIPPED','extension_status':'ACCEPTED'}") << true << "" << false << 7;
        QTest::newRow("rejected") << R("{'status':'SHIPPED','extension_status':'REJECTED'}") << true << "" << false << 7;
        QTest::newRow("none") << R("{'status':'SHIPPED','extension_status':'NONE'}") << true << "" << false << 7;
    }
    void actionsAndPanels()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, pin);
        QFETCH(QString, userId);
        QFETCH(bool, extension);
        QFETCH(int, days);
        const QVariantMap view = BusinessSubOrderView::view(record, u"NGN"_s);
        QCOMPARE(view.value("showPin").toBool(), pin);
        QCOMPARE(view.value("userId").toString(), userId);
        QCOMPARE(view.value("showExtension").toBool(), extension);
        if (extension)
            QCOMPARE(view.value("extensionDays").toInt(), days);
        // A record without customer_name and order_num gives "Unknown" and "Order #" with nothing
        // after it.
        QCOMPARE(view.value("customerName").toString(), u"Unknown"_s);
        QCOMPARE(view.value("orderNumText").toString(), u"Order #"_s);
    }

    // The dispute panel from the seller's side, by stage.
    void disputePanel_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("resolved");
        // When the seller opened the dispute, the seller has no button and only watches the
        // buyer's time.
        QTest::newRow("seller opened") << R("{'status':'DISPUTED','active_dispute':{'id':'d','current_turn':'WAITING_RESPONDENT','initiator':'SELLER','deadline':'2026-05-01T00:00:00Z'}}")
                                       << "Awaiting Buyer Response" << "Time left for buyer to respond" << "" << false;
        QTest::newRow("buyer opened") << R("{'status':'DISPUTED','active_dispute':{'id':'d','current_turn':'WAITING_RESPONDENT','initiator':'BUYER','deadline':'2026-05-01T00:00:00Z'}}")
                                      << "Response Required" << "Time left to submit response" << "evidence" << false;
        // Without a deadline there is no countdown label, but the evidence button remains.
        QTest::newRow("buyer opened, no deadline") << R("{'status':'DISPUTED','active_dispute':{'id':'d','current_turn':'WAITING_RESPONDENT'}}")
                                                   << "Response Required" << "" << "evidence" << false;
        QTest::newRow("AI deciding") << R("{'active_dispute':{'id':'d','current_turn':'AI_ANALYSIS'}}")
                                     << "AI Reviewing Case" << "" << "" << false;
        QTest::newRow("seller won") << R("{'active_dispute':{'id':'d','current_turn':'DISPUTE_SELLER_WON','escalation_deadline':'2026-05-01T00:00:00Z'}}")
                                    << "Dispute Won (AI Resolution)" << "Buyer appeal window closes in" << "" << false;
        QTest::newRow("buyer won") << R("{'active_dispute':{'id':'d','current_turn':'DISPUTE_BUYER_WON','escalation_deadline':'2026-05-01T00:00:00Z'}}")
                                   << "Dispute Lost (AI Resolution)" << "Appeal window closes in" << "escalate" << false;
        QTest::newRow("escalated") << R("{'active_dispute':{'id':'d','current_turn':'HUMAN_ESCALATED'}}")
                                   << "Escalated to Human Support" << "" << "" << false;
        // A dispute closed by admin on a shipped sub-order offers reopening. Completed and
        // cancelled sub-orders do not.
        QTest::newRow("closed by admin") << R("{'status':'SHIPPED','active_dispute':{'id':'d','current_turn':'RESOLVED','winner':'NONE'}}")
                                         << "Dispute Closed by Admin" << "" << "reopen" << true;
        QTest::newRow("closed by admin, completed") << R("{'status':'COMPLETED','active_dispute':{'id':'d','current_turn':'RESOLVED','winner':'NONE'}}")
                                                    << "Dispute Closed by Admin" << "" << "" << true;
        QTest::newRow("closed by admin, cancelled") << R("{'status':'CANCELLED','active_dispute':{'id':'d','current_turn':'RESOLVED','winner':'NONE'}}")
                                                    << "Dispute Closed by Admin" << "" << "" << true;
        QTest::newRow("resolved for buyer") << R("{'active_dispute':{'id':'d','current_turn':'RESOLVED','winner':'BUYER'}}")
                                            << "Dispute Resolved" << "" << "" << true;
        QTest::newRow("unknown stage") << R("{'active_dispute':{'id':'d','current_turn':'SOMETHING'}}")
                                       << "Dispute Active" << "" << "" << false;
    }
    void disputePanel()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, title);
        QFETCH(QString, countdown);
        QFETCH(QString, button);
        QFETCH(bool, resolved);
        const QVariantMap view = BusinessSubOrderView::view(record, u"NGN"_s);
        QVERIFY(view.value("showDispute").toBool());
        QCOMPARE(view.value("disputeId").toString(), u"d"_s);
        const QVariantMap panel = view.value("dispute").toMap();
        QCOMPARE(panel.value("title").toString(), title);
        QCOMPARE(panel.value("countdownLabel").toString(), countdown);
        QCOMPARE(panel.value("button").toString(), button);
        QCOMPARE(panel.value("resolved").toBool(), resolved);
        // A null dispute hides the panel.
        QVERIFY(!BusinessSubOrderView::view(R("{'status':'PAID','active_dispute':null}"), u"NGN"_s).value("showDispute").toBool());
    }

    // ---- the page

    // The page over a record: the summary with the date in local time, the
    // amounts, the panels; the PIN dialog keeps a short PIN with its message
    // and sends four characters; "Accept" answers the extension.
    void pageShowsRecord()
    {
        // The protection deadline is set far in the future so that the countdown shows whenever
        // this runs.
        m_backend.on("GET", kDetail, 200,
                     record("'status':'SHIPPED','created_at':'2026-03-05T02:30:00Z','subtotal':123450,'total_amount':123450,"
                            "'auto_confirm_at':'2099-01-01T00:00:00Z','extension_status':'PENDING','requested_extension_days':4,"
                            "'items':[{'package_name':'Kente','quantity':1,'unit_price':123450,'total_price':123450}]"));
        m_backend.on("PUT", u"/api/business-orders/bso-1/verify-pin"_s, 400, J("{'status':'error','message':'Invalid delivery PIN'}"));
        m_backend.on("POST", u"/api/business-orders/bso-1/respond-extension"_s, 200, J("{'status':'success'}"));
        // The detail page is opened over the base page with the sub-order id as its argument.
        auto h = PageHarness::openOver({1000, 800}, u"/base"_s, u"/business-sub-order-detail"_s, {{"subOrderId", "bso-1"}});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("subOrderScroll"), 10000);
        QCOMPARE(h->text("orderNumber"), u"Order #ORD-9"_s);
        QCOMPARE(h->text("customerRow"), u"Chioma Eze"_s);
        const QDateTime at = QDateTime::fromString(u"2026-03-05T02:30:00Z"_s, Qt::ISODate).toLocalTime();
        QCOMPARE(h->text("dateRow"),
                 QLocale(QLocale::English, QLocale::UnitedStates).toString(at, u"MMM d, yyyy \u2022 h:mm AP"_s));
        // 02:30 UTC falls on the previous day three hours or more behind UTC. For example, at
        // UTC-5 it is 21:30 on Mar 4.
        QVERIFY(h->text("dateRow").startsWith(at.offsetFromUtc() <= -3 * 3600 ? u"Mar 4, 2026"_s : u"Mar 5, 2026"_s));
        // The total of 123450 minor units shows as 1,234.50.
        QVERIFY(h->findItem("subOrderTotal")->findChild<QQuickItem*>("summaryAmount")->property("text").toString().contains(u"1,234.50"_s));
        QVERIFY(h->shown("subOrderCountdown"));
        QVERIFY(h->shown("extensionPanel"));
        QCOMPARE(h->text("extensionTitle"), u"Delivery Extension Requested (4 Days)"_s);
        QVERIFY(h->shown("messageCustomerButton"));
        QVERIFY(!h->shown("disputePanel"));
        // The funds panel stays hidden for a shipped sub-order.
        QVERIFY(!h->shown("fundsPanel"));

        QVERIFY(h->click(h->findItem("verifyPinButton")));
        QVERIFY(h->waitForDialog("deliveryPinDialog"));
        QTRY_VERIFY(h->findItem("deliveryPinField"));
        QCOMPARE(h->text("deliveryPinMessage"),
                 u"Enter the 4-digit PIN provided by the customer to mark this order as DELIVERED."_s);
        QVERIFY(h->shown("deliveryPinCounter"));
        QVERIFY(h->typeText(h->findItem("deliveryPinField"), "97"));
        // The counter shows the typed length out of 4.
        QCOMPARE(h->text("deliveryPinCounter"), u"2/4"_s);
        // Confirming with two digits shows the error and keeps the dialog open with its text.
        QVERIFY(h->click(h->findItem("deliveryPinConfirmButton")));
        QTRY_COMPARE(m_messages->lines(), QStringList{"Error: Please enter a valid 4-digit PIN."});
        QVERIFY(h->findObject("deliveryPinDialog"));
        // The new digits follow the kept ones, making 9713.
        QVERIFY(h->typeText(h->findItem("deliveryPinField"), "13"));
        m_messages->clear();
        QVERIFY(h->click(h->findItem("deliveryPinConfirmButton")));
        // A four-character PIN closes the dialog and is sent. The backend's refusal then appears
        // as the message.
        QTRY_VERIFY(!h->findObject("deliveryPinDialog"));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: Invalid delivery PIN"}, 10000);
        QCOMPARE(bodyOf(m_backend.requests().last()), (QJsonObject{{"pin", "9713"}}));

        // The log is cleared so that the counts below see only the extension answer and its
        // reread.
        m_backend.clearLog();
        QTRY_VERIFY(h->shown("acceptExtensionButton"));
        QVERIFY(h->clickInView(h->findItem("acceptExtensionButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", u"/api/business-orders/bso-1/respond-extension"_s), 1, 10000);
        // The successful extension answer is followed by a reread.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kDetail), 1, 10000);
    }

    // A page whose sub-order cannot be loaded says so (no endless spinner)
    // and offers "Try again"; a page without an id says so without it.
    void pageErrorStates()
    {
        // A 500 on the first load must end in the error state, not an endless spinner.
        m_backend.on("GET", kDetail, 500, J("{'status':'error','message':'Try later'}"));
        auto h = PageHarness::openOver({1000, 800}, u"/base"_s, u"/business-sub-order-detail"_s, {{"subOrderId", "bso-1"}});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("subOrderLoadError"), 10000);
        QCOMPARE(h->text("subOrderLoadErrorText"), u"Could not load details."_s);
        QVERIFY(!h->shown("subOrderLoading"));
        // The retry finds a paid record, and a paid sub-order does not offer the PIN check.
        m_backend.on("GET", kDetail, 200, record("'status':'PAID'"));
        QVERIFY(h->click(h->findItem("retryDetailButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("subOrderScroll"), 10000);
        QVERIFY(!h->shown("verifyPinButton"));
        // The page is dropped and the app reset before a page is opened again, with only the base
        // route stood in.
        h.reset();
        PageHarness::resetApp();
        PageHarness::standInRoutes({u"/base"_s});

        // No arguments at all, so there is no id.
        h = PageHarness::openOver({1000, 800}, u"/base"_s, u"/business-sub-order-detail"_s, {});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("subOrderLoadError"), 10000);
        QCOMPARE(h->text("subOrderLoadErrorText"), u"Sub-order information not available."_s);
        // Without an id, retrying could not help, so no button is offered.
        QVERIFY(!h->shown("retryDetailButton"));
    }
};

VENDROVA_TEST_MAIN(TestBusinessSubOrder)
#include "tst_business_sub_order.moc"
