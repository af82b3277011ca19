// The customer's sub-order actions against a fake backend over real HTTP,
// with the real dialogs in the window: the reload and the timeline on
// opening (latest answer wins), confirming receipt (cancel sends nothing,
// one request however often it is pressed), the extension dialog's input
// rules, disputes and evidence through the dispute page, escalation, chat,
// reviews, actions without their id sending nothing, and answers that
// arrive after the page closed or the session ended.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

#include "settle.h"
#include "await_task.h"
#include "api/api_types.h"
#include "controllers/orders/customer_sub_order_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "spoilt_answers.h"
#include "models/sub_order_record.h"
#include "my_app.h"
#include "page_harness.h"
#include "sign_in.h"
#include "storage/session_manager.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
constexpr QRgb kGreen = MessageColor::success;
constexpr QRgb kRed = MessageColor::error;
constexpr QRgb kOrange = 0xFFFF9800;

// Swaps every single quote for a double quote, so JSON can sit in a C string without escapes:
// "{'a':1}" becomes {"a":1}. Text inside such JSON therefore cannot hold an apostrophe.
QByteArray J(const char* text) { return QByteArray(text).replace('\'', '"'); }
// Builds a record as a map: the quoted text goes through J, then parseJson and toVariant.
QVariantMap R(const char* json) { return toVariant(parseJson(J(json))).toMap(); }

// The record handed to the page. L1 appears on two lines so a review can be seen to mark both. It
// has a dispute d-1 and an auto-confirm time far ahead. Its currency NGN differs from the page's
// default GHS.
const char* kRecord = "{'id':'so-1','order_id':'ord-1','status':'SHIPPED','business_id':'biz-1',"
                      "'business_name':'Mama Put','business_currency':'NGN','auto_confirm_at':'2099-01-01T00:00:00Z',"
                      "'items':[{'listing_id':'L1','listing_name':'Rice'},{'listing_id':'L2'},{'listing_id':'L1'}],"
                      "'active_dispute':{'id':'d-1','current_turn':'DISPUTE_SELLER_WON'}}";
} // namespace

// Drives one controller per test through the window of a PageHarness, with the fake backend
// answering the controller's real HTTP requests. Each test's routes are set in init and wiped
// before the next test.
class TestSubOrderActions : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // The window and its QML. It is rebuilt in each init and dropped in cleanup, after the
    // controller is removed.
    std::unique_ptr<PageHarness> h;

    void signIn() { signInAs(u"user-1"_s); }
    // The controller of a page opened with `arguments`, its opening loads done.
    CustomerSubOrderDetailController* open(const QVariant& arguments)
    {
        // The registry holds the controller. Removing it there in cleanup or in a test ends the
        // page, as pageClosedDuringRequest shows through a QPointer.
        auto* c = ServiceRegistry::instance().put(new CustomerSubOrderDetailController(arguments));
        // Fails the test if isLoading never turns false. The short wait after it lets queued
        // answers and signals run before the caller checks counts.
        settleOrFail([&] { return !c->isLoading(); }, "the sub-order's opening loads");
        QTest::qWait(50);
        return c;
    }
    CustomerSubOrderDetailController* openRecord(const char* record = kRecord)
    {
        // Every record-opened page gets GHS as its default currency, which the opening and
        // dispute-page tests read back.
        return open(QVariantMap{{"sub_order", R(record)}, {"default_currency", "GHS"}});
    }
    // Counts the requests logged with this method and path since the last clearLog.
    int count(const char* method, const QString& path) const { return m_backend.count(method, path); }
    static bool shows(const QString& title, const QString& message, QRgb background)
    {
        // Waits up to ten seconds for any message to appear. It returns false instead of failing,
        // so callers wrap it in QVERIFY and the failure points at the caller.
        if (!QTest::qWaitFor([] { return Snackbar::instance()->isShowing(); }, 10000)) {
            qWarning("no message shown");
            return false;
        }
        auto* s = Snackbar::instance();
        // Checks the whole message: title, text, exact background, top position and a 3000 ms
        // duration. A right text with the wrong colour still fails.
        const bool ok = s->title() == title && s->message() == message && s->backgroundColor().rgba() == background
                        && s->position() == int(SnackbarOptions::Top) && s->options().durationMs == 3000;
        // On a mismatch, logs what was really shown, so a failing row says what differs.
        if (!ok)
            qWarning("shown: %s / %s / %s", qPrintable(s->title()), qPrintable(s->message()),
                     qPrintable(s->backgroundColor().name(QColor::HexArgb)));
        return ok;
    }
    // Returns null if the named dialog has not appeared within ten seconds.
    QObject* dialog(const QString& name) const { return h->waitForDialog(name, 10000); }
    bool press(const QString& name)
    {
        QQuickItem* item = nullptr;
        // The item is looked up again on each poll until it exists and is visible, since a
        // dialog's buttons can come after the dialog itself. The assignment inside the lambda
        // keeps the found item for the click.
        if (!QTest::qWaitFor([&] { return (item = h->findItem(name)) && item->isVisible(); }, 10000))
            return false;
        return h->click(item);
    }

private slots:
    void initTestCase()
    {
        // Points the harness's marketplace hosts at the fake backend once for the whole run. Each
        // test only swaps the handlers.
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        // Handlers and the request log go first, so no route or count from the previous test leaks
        // into this one.
        m_backend.clearHandlers();
        m_backend.clearLog();
        signIn();
        Snackbar::instance()->dismiss();
        // The default reload answer: the order holds so-0 and so-1. Only so-1 carries order_num
        // SO-77, which kRecord lacks, so seeing SO-77 proves the record was replaced by the
        // reloaded one.
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", 200,
                     J("{'status':'success','data':{'id':'ord-1','sub_orders':[{'id':'so-0'},"
                       "{'id':'so-1','order_id':'ord-1','status':'SHIPPED','business_id':'biz-1','business_name':'Mama Put',"
                       "'order_num':'SO-77','items':[{'listing_id':'L1'},{'listing_id':'L2'},{'listing_id':'L1'}],"
                       "'active_dispute':{'id':'d-1','current_turn':'DISPUTE_SELLER_WON'}}]}}"));
        // The default timeline holds one event, so a size of 1 means the default answer was kept.
        m_backend.on("GET", "/api/marketplace/my-sub-orders/so-1/timeline", 200,
                     J("{'status':'success','data':[{'event_type':'SHIPPED'}]}"));
        PageHarness::standInRoutes({u"/base"_s, u"/dispute-initiation"_s, u"/chat-detail"_s});
        h = PageHarness::open({1000, 800}, u"/base"_s);
        QVERIFY(h);
    }
    void cleanup()
    {
        // The controller goes before the harness, so it is gone before the window and app it uses
        // are reset.
        ServiceRegistry::instance().remove<CustomerSubOrderDetailController>();
        h.reset();
        PageHarness::resetApp();
        MyApp::setTestRoutes({});
    }

    // Opening: the timeline and the reload at once; a found sub-order
    // replaces the record and loads the timeline again. Without an order id
    // the record is never reloaded; without arguments nothing is asked.
    void opening()
    {
        // kRecord has an order id, so opening asks for both the order and the timeline.
        auto* c = openRecord();
        QTRY_COMPARE(c->subOrder().value("order_num").toString(), u"SO-77"_s);
        // Two timeline loads: one at opening and one after the found sub-order replaced the
        // record.
        QTRY_COMPARE(count("GET", "/api/marketplace/my-sub-orders/so-1/timeline"), 2);
        QCOMPARE(count("GET", "/api/marketplace/my-orders/ord-1"), 1);
        QCOMPARE(c->timeline().size(), 1);
        QCOMPARE(c->defaultCurrency(), u"GHS"_s);
        ServiceRegistry::instance().remove<CustomerSubOrderDetailController>();

        m_backend.clearLog();
        // Without order_id only the timeline is asked for. The wait gives a reload time to show up
        // if one were sent.
        c = openRecord("{'id':'so-1'}");
        QTRY_COMPARE(count("GET", "/api/marketplace/my-sub-orders/so-1/timeline"), 1);
        QTest::qWait(200);
        QCOMPARE(count("GET", "/api/marketplace/my-orders/ord-1"), 0);
        ServiceRegistry::instance().remove<CustomerSubOrderDetailController>();

        m_backend.clearLog();
        // An empty map counts as no arguments: with the log cleared, not a single request may
        // arrive.
        c = open(QVariantMap());
        QTest::qWait(200);
        QVERIFY(!c->hasArguments());
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // Two timeline loads at once: the later request's answer is kept.
    void timelineLatestWins()
    {
        // The record has no order_id, so reload asks only for the timeline, and only the timeline
        // handler matters here.
        auto* c = openRecord("{'id':'so-1'}");
        QTRY_COMPARE(c->timeline().size(), 1);
        // The first answer, three events, is held back 700 ms so the second request can overtake
        // it.
        m_backend.on("GET", "/api/marketplace/my-sub-orders/so-1/timeline", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(J("{'status':'success','data':[{'n':1},{'n':2},{'n':3}]}"));
            r.delay = std::chrono::milliseconds(700);
            return r;
        });
        c->reload();
        // The 100 ms wait lets the delayed request leave before its handler is swapped for the
        // quick one.
        QTest::qWait(100);
        m_backend.on("GET", "/api/marketplace/my-sub-orders/so-1/timeline", 200,
                     J("{'status':'success','data':[{'n':1},{'n':2}]}"));
        awaitTask(c->fetchTimeline());
        QCOMPARE(c->timeline().size(), 2);
        // 900 ms covers the 700 ms delay. The late three-event answer has arrived by then and must
        // not have replaced the two events.
        QTest::qWait(900);
        QCOMPARE(c->timeline().size(), 2);
        QTRY_VERIFY(!c->isLoadingTimeline());
    }

    // Two reloads at once: the later request's record is kept.
    void reloadLatestWins()
    {
        auto* c = openRecord();
        QTRY_VERIFY(!c->isLoading());
        // The same race as for the timeline: PAID is held back 700 ms, DELIVERED answers at once
        // and must stay.
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(
                J("{'status':'success','data':{'sub_orders':[{'id':'so-1','order_id':'ord-1','status':'PAID'}]}}"));
            r.delay = std::chrono::milliseconds(700);
            return r;
        });
        c->reload();
        QTest::qWait(100);
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", 200,
                     J("{'status':'success','data':{'sub_orders':[{'id':'so-1','order_id':'ord-1','status':'DELIVERED'}]}}"));
        awaitTask(c->fetchDetail());
        QCOMPARE(c->subOrder().value("status").toString(), u"DELIVERED"_s);
        QTest::qWait(900);
        QCOMPARE(c->subOrder().value("status").toString(), u"DELIVERED"_s);
    }

    // A reload that gets no answer keeps the record and says so on the
    // page (no endless spinner); the next good reload clears it.
    void reloadWithoutAnswer()
    {
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", [](const RecordedRequest&) {
            // cutAfter on the answer leaves the opening reload without a readable answer.
            FakeResponse r = FakeResponse::json(J("{'status':'success'}"));
            r.cutAfter = 2;
            return r;
        });
        auto* c = openRecord();
        // An error text on the page instead of a spinner: detailError is set and loading has
        // stopped.
        QTRY_VERIFY(!c->detailError().isEmpty());
        QVERIFY(!c->isLoading());
        QCOMPARE(c->subOrder().value("status").toString(), u"SHIPPED"_s);
        // NGN comes only from kRecord, since no reload answer here carries business_currency, so
        // this shows the opening record was kept.
        QCOMPARE(c->subOrder().value("business_currency").toString(), u"NGN"_s);
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", 200,
                     J("{'status':'success','data':{'sub_orders':[{'id':'so-1','order_id':'ord-1','status':'DELIVERED'}]}}"));
        // A good reload clears the error and replaces the record.
        awaitTask(c->fetchDetail());
        QVERIFY(c->detailError().isEmpty());
        QCOMPARE(c->subOrder().value("status").toString(), u"DELIVERED"_s);
    }

    // Cancelling sends nothing; confirming sends once, marks the record
    // delivered and says so; a second press while it runs sends nothing more.
    void confirmReceipt()
    {
        // The 400 ms delay keeps the confirmation in flight long enough to see isConfirming and to
        // press a second time.
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(J("{'status':'success'}"));
            r.delay = std::chrono::milliseconds(400);
            return r;
        });
        auto* c = openRecord();
        // The first call only opens the dialog. Cancelling must close it with no request sent.
        c->confirmReceipt();
        QVERIFY(dialog(u"confirmReceiptDialog"_s));
        QVERIFY(press(u"cancelButton"_s));
        QTRY_VERIFY(!h->findObject(u"confirmReceiptDialog"_s));
        QTest::qWait(100);
        QCOMPARE(count("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt"), 0);

        c->confirmReceipt();
        c->confirmReceipt();   // the dialog is open: no second one
        QVERIFY(dialog(u"confirmReceiptDialog"_s));
        QVERIFY(press(u"confirmReceiptButton"_s));
        // The dialog's button starts the request. While it runs, both the confirming and the
        // general loading flags are up.
        QTRY_VERIFY(c->isConfirming());
        QVERIFY(c->isLoading());
        c->confirmReceipt();   // sending: nothing more
        QVERIFY(shows(u"Success"_s, u"Receipt confirmed."_s, kGreen));
        QVERIFY(!c->isConfirming());
        QCOMPARE(count("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt"), 1);
        // The record is marked DELIVERED locally. The answer carries no record.
        QCOMPARE(SubOrderRecord::status(c->subOrder()), u"DELIVERED"_s);
        QTest::qWait(200);
        // The dialog has closed by itself once the confirmation succeeded.
        QVERIFY(!h->findObject(u"confirmReceiptDialog"_s));
    }

    void confirmRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A 200 whose body says error shows the backend's message.
        QTest::newRow("with message") << 200 << J("{'status':'error','message':'Already confirmed'}") << "Already confirmed";
        // Without a message, the fallback ends with a full stop.
        QTest::newRow("without message") << 400 << J("{'status':'error'}") << "Failed to confirm receipt.";
        // A success body under 409 still counts as refused. Its fallback has no full stop, so the
        // two texts must stay as written.
        QTest::newRow("success under 409") << 409 << J("{'status':'success'}") << "Failed to confirm receipt";
    }
    void confirmRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt", status, body);
        // Each refusal leaves the record SHIPPED and loading off.
        auto* c = openRecord();
        c->confirmReceipt();
        QVERIFY(dialog(u"confirmReceiptDialog"_s));
        QVERIFY(press(u"confirmReceiptButton"_s));
        QVERIFY(shows(u"Error"_s, message, kRed));
        QCOMPARE(SubOrderRecord::status(c->subOrder()), u"SHIPPED"_s);
        QVERIFY(!c->isLoading());
    }

    // The days typed: " 7 " is 7; anything outside 1 to 60 keeps the dialog
    // open with "Invalid Input" and sends nothing.
    void extensionDays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");   // 0: refused
        // Blanks around the number are trimmed: " 7 " sends 7. 60 is the top value accepted.
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("sixty") << "60" << 60;
        // 0, 61, letters and empty text are all refused before anything is sent.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("sixty-one") << "61" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void extensionDays()
    {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/request-extension", 200,
                     J("{'status':'success','message':'Asked the seller'}"));
        // A rejected first request with the deadline far ahead leaves an extension allowed, so the
        // dialog opens.
        auto* c = openRecord("{'id':'so-1','status':'SHIPPED','extension_status':'REJECTED','extension_count':1,"
                             "'auto_confirm_at':'2099-01-01T00:00:00Z'}");
        c->requestExtension();
        QVERIFY(dialog(u"extendDeliveryDialog"_s));
        QQuickItem* field = h->findItem(u"extensionDaysField"_s);
        QVERIFY(field);
        // The field opens with 7 filled in.
        QCOMPARE(field->property("text").toString(), u"7"_s);
        // Setting the text property directly stands in for typing, so blanks and letters reach the
        // controller as given.
        field->setProperty("text", typed);
        QVERIFY(press(u"submitExtensionButton"_s));
        if (sent == 0) {
            // The refusal keeps the dialog open for a new try. Only its cancel button closes it,
            // and even then nothing is sent.
            QVERIFY(shows(u"Invalid Input"_s, u"Please enter a valid number of days (1 - 60)."_s, kOrange));
            QVERIFY(h->findObject(u"extendDeliveryDialog"_s));
            QTest::qWait(100);
            QCOMPARE(count("POST", "/api/marketplace/my-sub-orders/so-1/request-extension"), 0);
            QVERIFY(press(u"cancelButton"_s));
            QTRY_VERIFY(!h->findObject(u"extendDeliveryDialog"_s));
            QCOMPARE(count("POST", "/api/marketplace/my-sub-orders/so-1/request-extension"), 0);
            return;
        }
        QVERIFY(shows(u"Success"_s, u"Asked the seller"_s, kGreen));
        const auto requests = m_backend.requestsTo("POST", "/api/marketplace/my-sub-orders/so-1/request-extension");
        QCOMPARE(requests.size(), 1);
        // The body carries the trimmed number under "days", for example 7 for " 7 ".
        QCOMPARE(QJsonDocument::fromJson(requests.first().body).object().value("days").toInt(), sent);
        // After the request, the local record is PENDING, the count goes from 1 to 2 and the asked
        // days are stored. The new state no longer allows another extension.
        QCOMPARE(SubOrderRecord::extensionStatus(c->subOrder()), u"PENDING"_s);
        QCOMPARE(SubOrderRecord::extensionCount(c->subOrder()), 2);
        QCOMPARE(SubOrderRecord::requestedExtensionDays(c->subOrder()), std::optional<int>(sent));
        QVERIFY(!SubOrderRecord::extensionAllowed(c->subOrder(), QDateTime::currentDateTimeUtc()));
    }

    // A change the backend made whose answer cannot be read (the
    // connection closes before it, a gateway's 504 page, an HTML page or
    // JSON nested 300 deep under 200): the customer is told it could not
    // be confirmed (no parser's words), the record is read again and shows
    // what the backend holds, and a second press sends nothing: it says so
    // again and reads the record again (no dialog opens).
    void unreadableChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Spoilt>("how");
        // Each spoilt answer from spoiltAnswers gives four rows, one per action. The row name
        // joins the action and the spoil, such as "review, <name>".
        const QString base = u"/api/marketplace/my-sub-orders/so-1/"_s;
        for (const auto& [name, how] : spoiltAnswers()) {
            const QString suffix = u", "_s + QLatin1String(name);
            QTest::newRow(qPrintable(u"confirm receipt"_s + suffix))
                << u"confirm"_s << base + u"confirm-receipt"_s
                << u"Could not tell whether receipt was confirmed. Check the order before trying again."_s << how;
            QTest::newRow(qPrintable(u"extension"_s + suffix))
                << u"extension"_s << base + u"request-extension"_s
                << u"Could not confirm the extension request. Check the order before trying again."_s << how;
            QTest::newRow(qPrintable(u"review"_s + suffix))
                << u"review"_s << base + u"reviews"_s
                << u"Could not confirm the review. Check the order before trying again."_s << how;
            QTest::newRow(qPrintable(u"escalation"_s + suffix))
                << u"escalate"_s << u"/api/disputes/d-1/escalate"_s
                << u"Could not confirm the escalation. Check the dispute before trying again."_s << how;
        }
    }
    void unreadableChange()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(Spoilt, how);
        // The record before the change, and as the backend holds it after.
        const QByteArray before = J("{'id':'so-1','order_id':'ord-1','status':'SHIPPED','extension_status':'NONE',"
                                    "'extension_count':0,'auto_confirm_at':'2099-01-01T00:00:00Z',"
                                    "'items':[{'listing_id':'L1'}],"
                                    "'active_dispute':{'id':'d-1','current_turn':'DISPUTE_SELLER_WON'}}");
        // after is before with only the field the action changes: the status, the extension
        // fields, the reviewed flag on L1, or the dispute's turn.
        QJsonObject after = QJsonDocument::fromJson(before).object();
        if (action == u"confirm"_s)
            after["status"] = "DELIVERED";
        else if (action == u"extension"_s)
            after["extension_status"] = "PENDING", after["extension_count"] = 1, after["requested_extension_days"] = 7;
        else if (action == u"review"_s)
            after["items"] = QJsonArray{QJsonObject{{"listing_id", "L1"}, {"reviewed", true}}};
        else
            after["active_dispute"] = QJsonObject{{"id", "d-1"}, {"current_turn", "HUMAN_ESCALATED"}};
        // The record is already real JSON here, so no quote swap is needed. It becomes the order's
        // only sub-order.
        const auto answerOf = [](const QByteArray& record) {
            return FakeResponse::json("{\"status\":\"success\",\"data\":{\"id\":\"ord-1\",\"sub_orders\":[" + record + "]}}");
        };
        // The flag is shared by the POST and GET handlers. Once the POST has acted, every reload
        // answers with after, so the page can only show after by reading again.
        const auto acted = std::make_shared<std::atomic<bool>>(false);
        const QByteArray afterText = QJsonDocument(after).toJson(QJsonDocument::Compact);
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", [=](const RecordedRequest&) {
            return answerOf(*acted ? afterText : before);
        });
        // actsThenSpoils runs the handler, which changes the backend's record, then spoils the
        // answer in the row's way.
        m_backend.on("POST", path, actsThenSpoils([acted](const RecordedRequest&) {
            *acted = true;
            return FakeResponse::json(J("{'status':'success','message':'Done'}"));
        }, how));
        // The page opens with before itself and NGN as its default currency.
        auto* c = open(QVariantMap{{"sub_order", toVariant(parseJson(before)).toMap()}, {"default_currency", "NGN"}});
        QTRY_VERIFY(!c->isLoading());
        // The log is cleared after opening, so the counts below start from the action alone.
        m_backend.clearLog();
        Snackbar::instance()->dismiss();
        const auto pressAction = [&] {
            if (action == u"confirm"_s)
                c->confirmReceipt();
            else if (action == u"extension"_s)
                c->requestExtension();
            else if (action == u"review"_s)
                c->submitReview(u"L1"_s, 5, u"Good"_s);
            else
                c->escalateDispute();
        };
        pressAction();
        // Confirming and extending go through their dialogs. Review and escalation send at once.
        if (action == u"confirm"_s) {
            QVERIFY(dialog(u"confirmReceiptDialog"_s));
            QVERIFY(press(u"confirmReceiptButton"_s));
        } else if (action == u"extension"_s) {
            QVERIFY(dialog(u"extendDeliveryDialog"_s));
            QVERIFY(press(u"submitExtensionButton"_s));
        }
        QVERIFY(shows(u"Error"_s, message, kRed));
        // The customer sees the fixed text, with nothing from the parser's error in it.
        QVERIFY(!hasParserWords(Snackbar::instance()->message()));
        // Read again: the page shows what the backend holds.
        QTRY_COMPARE_WITH_TIMEOUT(toVariant(parseJson(afterText)).toMap(), c->subOrder(), 10000);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(count("POST", path), 1);
        const QString timeline = u"/api/marketplace/my-sub-orders/so-1/timeline"_s;
        QTRY_VERIFY(count("GET", timeline) >= 1);
        // These counts are the baseline. The second press must raise both.
        const int reads = count("GET", "/api/marketplace/my-orders/ord-1");
        const int timelineReads = count("GET", timeline);
        QVERIFY(reads >= 1);
        QTRY_VERIFY(!h->findObject(u"confirmReceiptDialog"_s) && !h->findObject(u"extendDeliveryDialog"_s));

        // The second press: said again, read again, nothing sent.
        Snackbar::instance()->dismiss();
        // The second press does not send. It repeats the message and reads the record and timeline
        // again, with no dialog.
        pressAction();
        QVERIFY(shows(u"Error"_s, message, kRed));
        QTRY_VERIFY(count("GET", "/api/marketplace/my-orders/ord-1") > reads);
        QTRY_VERIFY(count("GET", timeline) > timelineReads);
        QVERIFY(!h->findObject(u"confirmReceiptDialog"_s) && !h->findObject(u"extendDeliveryDialog"_s));
        QTRY_VERIFY(!c->isLoading());
        // After the reads settle, no further request may arrive within 500 ms, and the action
        // still has one POST only.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 500));
        QCOMPARE(count("POST", path), 1);
    }

    // The dispute page closed because its answer was lost: the record and
    // the timeline are read again (they show whether the dispute was
    // opened), and no "Dispute Opened" is said.
    void disputeUnconfirmed()
    {
        // The record has no dispute. The default reload answer has d-1, so finding it proves the
        // record was read again.
        auto* c = openRecord("{'id':'so-1','order_id':'ord-1','status':'SHIPPED'}");
        QTRY_VERIFY(!c->isLoading());
        m_backend.clearLog();
        c->openDispute();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s);
        QVERIFY(h->waitIdle());
        // The dispute page returns a string, neither true nor false. The page still reads again,
        // since it cannot tell whether the dispute was opened.
        Navigator::instance()->back(u"unconfirmed"_s);
        QTRY_VERIFY(!c->isOpeningDispute());
        // Exactly one reload follows.
        QTRY_COMPARE_WITH_TIMEOUT(count("GET", "/api/marketplace/my-orders/ord-1"), 1, 10000);
        QTRY_VERIFY(count("GET", "/api/marketplace/my-sub-orders/so-1/timeline") >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(SubOrderRecord::disputeId(c->subOrder()), u"d-1"_s, 10000);
        QTest::qWait(100);
        // A message may show, but not "Dispute Opened".
        QVERIFY(!Snackbar::instance()->isShowing() || Snackbar::instance()->title() != u"Dispute Opened"_s);
    }

    // A new dispute through the dispute page: true reloads and says so;
    // anything else changes nothing. Evidence carries the dispute's id.
    void disputePage()
    {
        auto* c = openRecord("{'id':'so-1','order_id':'ord-1','status':'SHIPPED'}");
        QTRY_VERIFY(!c->isLoading());
        m_backend.clearLog();
        c->openDispute();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s);
        // The dispute page gets the sub-order's id and the page's default currency. There is no
        // dispute_id, since the record has no dispute.
        QVariantMap args = Navigator::instance()->currentArguments();
        QCOMPARE(args.value("sub_order_id").toString(), u"so-1"_s);
        QCOMPARE(args.value("default_currency").toString(), u"GHS"_s);
        QVERIFY(!args.contains("dispute_id"));
        QVERIFY(c->isOpeningDispute());
        QVERIFY(!c->isLoading());
        // A second call while the dispute page is open adds no page.
        c->openDispute();   // already open: nothing more
        QVERIFY(h->waitIdle());
        // false from the dispute page: no reload, and the navigator is back to the base page
        // alone.
        Navigator::instance()->back(false);
        QTRY_VERIFY(!c->isOpeningDispute());
        QTest::qWait(100);
        QCOMPARE(count("GET", "/api/marketplace/my-orders/ord-1"), 0);
        QCOMPARE(Navigator::instance()->depth(), 1);

        c->openDispute();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s);
        QVERIFY(h->waitIdle());
        // true: the message shows and the record is read once.
        Navigator::instance()->back(true);
        QVERIFY(shows(u"Dispute Opened"_s, u"Your dispute has been initiated and is now being processed."_s, kGreen));
        QCOMPARE(count("GET", "/api/marketplace/my-orders/ord-1"), 1);
        // At least two timeline loads, from the reload and from the replaced record, as in the
        // opening test.
        QVERIFY(count("GET", "/api/marketplace/my-sub-orders/so-1/timeline") >= 2);
        // The reload brought the dispute: evidence goes with its id.
        QCOMPARE(SubOrderRecord::disputeId(c->subOrder()), u"d-1"_s);
        Snackbar::instance()->dismiss();
        // submitEvidence opens the same route, now carrying the dispute id the reload brought.
        c->submitEvidence();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s);
        QCOMPARE(Navigator::instance()->currentArguments().value("dispute_id").toString(), u"d-1"_s);
    }

    void escalate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("accepted") << 200 << J("{'status':'success'}") << "Success" << "Dispute escalated to human support."
                                  << true;
        // A refusal with a message shows that message.
        QTest::newRow("refused") << 409 << J("{'status':'error','message':'Window closed'}") << "Error" << "Window closed"
                                 << false;
        // As with confirmation, success under 409 counts as refused and shows the fallback.
        QTest::newRow("success under 409") << 409 << J("{'status':'success'}") << "Error" << "Failed to escalate." << false;
    }
    void escalate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reloaded);
        m_backend.on("POST", "/api/disputes/d-1/escalate", status, body);
        auto* c = openRecord();
        QTRY_VERIFY(!c->isLoading());
        m_backend.clearLog();
        // The second call comes while the first is in flight and must send nothing.
        c->escalateDispute();
        c->escalateDispute();
        QFETCH(QString, title);
        QFETCH(QString, message);
        QVERIFY(shows(title, message, title == u"Success" ? kGreen : kRed));
        QTRY_VERIFY(!c->isEscalating());
        QCOMPARE(count("POST", "/api/disputes/d-1/escalate"), 1);
        // Only an accepted escalation reloads the record.
        QCOMPARE(count("GET", "/api/marketplace/my-orders/ord-1"), reloaded ? 1 : 0);
    }

    // The chat: without a business nothing is sent; with one the
    // conversation opens, titled "Store" when the name is missing.
    void chat()
    {
        m_backend.on("POST", "/api/chat/initiate", 200, J("{'status':'success','data':{'id':'conv-9'}}"));
        // With no business_id the error shows on a dark background, not kRed, and no request is
        // made.
        auto* c = openRecord("{'id':'so-1'}");
        c->chatWithBusiness();
        QVERIFY(shows(u"Error"_s, u"Business information not available."_s, QColor(0x30, 0x30, 0x30).rgba()));
        QCOMPARE(count("POST", "/api/chat/initiate"), 0);
        ServiceRegistry::instance().remove<CustomerSubOrderDetailController>();
        Snackbar::instance()->dismiss();

        // A business id without a name: the chat is titled "Store".
        c = openRecord("{'id':'so-1','business_id':'biz-1'}");
        c->chatWithBusiness();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/chat-detail"_s);
        const QVariantMap args = Navigator::instance()->currentArguments();
        QCOMPARE(args.value("conversation_id").toString(), u"conv-9"_s);
        QCOMPARE(args.value("title").toString(), u"Store"_s);
        QCOMPARE(args.value("is_business").toBool(), false);
        const auto sent = m_backend.requestsTo("POST", "/api/chat/initiate");
        QCOMPARE(sent.size(), 1);
        // The body holds only the business id.
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{"business_id", "biz-1"}}));
        QVERIFY(h->waitIdle());
        // Back to the page before the failing run, so the next chat starts from the base route.
        Navigator::instance()->back();

        m_backend.on("POST", "/api/chat/initiate", 500, J("{'status':'error'}"));
        QVERIFY(h->waitIdle());
        c->chatWithBusiness();
        // A 500 shows a fixed text with no full stop.
        QVERIFY(shows(u"Error"_s, u"Failed to start chat"_s, QColor(0x30, 0x30, 0x30).rgba()));
    }

    // A review with an empty comment marks every line of that listing.
    void review()
    {
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/reviews", 200, J("{'status':'success'}"));
        // The reload fails, so the reviewed marks seen below come from the local update, not from
        // a reload.
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", 503, J("{'status':'error'}"));
        auto* c = openRecord();
        QTRY_VERIFY(!c->isLoading());
        // A comment of blanks is sent as an empty string.
        c->submitReview("L1", 4, "   ");
        QVERIFY(shows(u"Success"_s, u"Review submitted successfully!"_s, kGreen));
        const auto sent = m_backend.requestsTo("POST", "/api/marketplace/my-sub-orders/so-1/reviews");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 (QJsonObject{{"listing_id", "L1"}, {"rating", 4}, {"comment", ""}}));
        const QVariantList items = c->subOrder().value("items").toList();
        QCOMPARE(items[0].toMap().value("reviewed"), QVariant(true));
        QVERIFY(!items[1].toMap().contains("reviewed"));
        QCOMPARE(items[2].toMap().value("reviewed"), QVariant(true));
        // A rating outside 1 to 5 is not sent.
        c->submitReview("L2", 6, "great");
        QTest::qWait(200);
        QCOMPARE(m_backend.requestsTo("POST", "/api/marketplace/my-sub-orders/so-1/reviews").size(), 1);
    }

    // Without the id an action needs, nothing is sent.
    void refusedWithoutId()
    {
        // The record has neither id nor order_id, so every action below lacks the id it needs.
        auto* c = openRecord("{'status':'SHIPPED'}");
        QTest::qWait(100);
        m_backend.clearLog();
        // The run coroutines are awaited directly, skipping dialogs, so the guards inside them are
        // what is tested.
        awaitTask(c->runConfirmReceipt());
        awaitTask(c->runPayOrder());
        awaitTask(c->runRequestExtension());
        awaitTask(c->runEscalateDispute());
        awaitTask(c->runSubmitEvidence());
        awaitTask(c->runSubmitReview("L1", 5, "ok"));
        awaitTask(c->fetchDetail());
        awaitTask(c->fetchTimeline());
        QTest::qWait(100);
        QCOMPARE(m_backend.requests().size(), 0);
        QVERIFY(!h->findObject(u"confirmReceiptDialog"_s));
        QVERIFY(!h->findObject(u"extendDeliveryDialog"_s));
        // No page was pushed: depth is still 1.
        QCOMPARE(Navigator::instance()->depth(), 1);
    }

    // The page closes while the confirmation is on its way: nothing is shown
    // and nothing crashes when the answer comes.
    void pageClosedDuringRequest()
    {
        // The 500 ms delay lets the page close while the answer is still on its way.
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(J("{'status':'success'}"));
            r.delay = std::chrono::milliseconds(500);
            return r;
        });
        // The QPointer turns null when the controller is deleted, which shows that removing it
        // from the registry ends it.
        QPointer<CustomerSubOrderDetailController> c = openRecord();
        c->confirmReceipt();
        QVERIFY(dialog(u"confirmReceiptDialog"_s));
        QVERIFY(press(u"confirmReceiptButton"_s));
        QTRY_VERIFY(c->isConfirming());
        ServiceRegistry::instance().remove<CustomerSubOrderDetailController>();
        QTRY_VERIFY(!c);
        // The request did go out. The 800 ms wait outlasts the delay, so the answer arrived with
        // no one left to show it.
        QVERIFY(m_backend.waitForRequests(1));
        QTest::qWait(800);
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // A sign-out while the extension request is on its way: the old
    // session's answer changes nothing and says nothing.
    void sessionEndedDuringRequest()
    {
        // The extension answer is held back 500 ms so the sign-out comes first.
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/request-extension", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(J("{'status':'success'}"));
            r.delay = std::chrono::milliseconds(500);
            return r;
        });
        auto* c = openRecord();
        QTRY_VERIFY(!c->isLoading());
        c->requestExtension();
        QVERIFY(dialog(u"extendDeliveryDialog"_s));
        QVERIFY(press(u"submitExtensionButton"_s));
        QTRY_VERIFY(c->isRequestingExtension());
        // Clearing the session must end the in-flight state within five seconds.
        SessionManager::clearSession();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isRequestingExtension(), 5000);
        QTest::qWait(100);
        QVERIFY(!Snackbar::instance()->isShowing());
        // The late answer changed nothing: the status is still NONE, as before the request.
        QCOMPARE(SubOrderRecord::extensionStatus(c->subOrder()), u"NONE"_s);
    }
};

// Q_OBJECT sits in this .cpp, so the .moc include that follows is needed for the class to build.
VENDROVA_TEST_MAIN(TestSubOrderActions)
#include "tst_sub_order_actions.moc"
