// The business's orders tab: BusinessOrdersController against the fake
// backend over real HTTP (the list per status chip, the list emptied on a
// chip change, a late answer of the chip before dropped, pages beyond 20, a
// session change during a load, failed loads, "Mark as In-Transit" and the
// delivery PIN with their messages, a second press, a missing id), the
// card's reading (amounts, dates, the fund-release countdown), and the real
// tab of the business home with its dialogs.
#include <QJsonArray>
#include <QLocale>
#include <QAccessible>
#include <QtTest>

#include "controller_fixture.h"
#include "../support/sales_pages_fixture.h"
#include "business_orders_fixture.h"
#include "api/api_types.h"
#include "business_tab.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/orders/business_orders_controller.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "models/sub_order_record.h"
#include "my_app.h"
#include "page_harness.h"
#include "spoilt_answers.h"
#include "test_env.h"

using namespace salesfixture;
using businessorders::answerOrCut;
using namespace Qt::StringLiterals;

namespace {
const QString kOrders = u"/api/business-orders"_s;

// A page of `count` sub-orders of `status`, ids "<prefix>-<n>" from `first`.
QByteArray ordersPage(const QString& status, int count, const QString& prefix, int first = 1)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"id", u"%1-%2"_s.arg(prefix).arg(first + i)},
                                 {"order_num", u"ORD-%1"_s.arg(first + i)},
                                 {"status", status},
                                 {"customer_name", "Chioma Eze"},
                                 {"total_amount", 123450},
                                 {"business_currency", "NGN"}});
    return QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"items", items}}}}).toJson();
}

// The list requests sent, as "<status>:<page>:<limit>".
QStringList listRequests(const FakeBackend& backend)
{
    QStringList out;
    for (const RecordedRequest& r : backend.requests()) {
        if (r.method == u"GET"_s && r.path == kOrders)
            out << r.query.value(u"status"_s) + u":"_s + r.query.value(u"page"_s) + u":"_s + r.query.value(u"limit"_s);
    }
    return out;
}

QVariantMap R(const char* json) { return toVariant(parseJson(J(json))).toMap(); }
} // namespace

class TestBusinessOrders : public QObject {
    Q_OBJECT
    ControllerFixture f;
    FakeBackend& m_backend = f.backend;
    std::unique_ptr<Messages>& m_messages = f.messages;

    // A controller with the first page of PAID loaded.
    std::unique_ptr<BusinessOrdersController> loaded(int count = 3)
    {
        m_backend.on("GET", kOrders, 200, ordersPage(u"PAID"_s, count, u"p"_s));
        return f.loaded(std::make_unique<BusinessOrdersController>(),
                        [](BusinessOrdersController& c) { return c.fetchOrders(); });
    }

private slots:
    void initTestCase() { QVERIFY(f.start({u"/marketplace-home"_s, u"/business-sub-order-detail"_s})); }
    void init() { f.reset(); }

    // ---- the list

    // Each chip asks for its own status, first page of 20, and shows what
    // the backend gives, in its order.
    void tabs_data()
    {
        QTest::addColumn<QString>("status");
        for (const char* s : {"SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void tabs()
    {
        QFETCH(QString, status);
        auto c = loaded();
        QVERIFY(c);
        QCOMPARE(c->currentTab(), u"PAID"_s);
        m_backend.on("GET", kOrders, [status](const RecordedRequest& r) {
            return FakeResponse::json(ordersPage(r.query.value(u"status"_s), 2, status.toLower()));
        });
        c->setTab(status);
        QCOMPARE(c->currentTab(), status);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(c->orders()), (QStringList{status.toLower() + "-1", status.toLower() + "-2"}), 10000);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(listRequests(m_backend), QStringList{status + ":1:20"});
        QVERIFY(!c->hasMore());
        // The chip already chosen asks for nothing.
        c->setTab(status);
        QTest::qWait(100);
        QCOMPARE(listRequests(m_backend).size(), 1);
    }

    // A chip change empties the list at once: the previous status's cards
    // never stand under the new chip, also when the new load fails.
    void tabChangeClearsList()
    {
        auto c = loaded();
        QVERIFY(c);
        QCOMPARE(c->orders().size(), 3);
        Gate gate;
        m_backend.on("GET", kOrders, gate.hold(FakeResponse::json(500, J("{'status':'error','message':'Down for maintenance'}"))));
        c->setTab(u"SHIPPED"_s);
        QVERIFY(c->orders().isEmpty());
        QVERIFY(c->isLoading());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(c->orders().isEmpty());
        QCOMPARE(c->loadError(), u"Down for maintenance"_s);
        // Nothing said in a snackbar: the page shows the failure.
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The answer of the chip left behind arrives after the new chip's: it is
    // dropped, and the spinner belongs to the newer load.
    void lateAnswerOfPreviousTabDropped()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("GET", kOrders, gate.hold(FakeResponse::json(ordersPage(u"PAID"_s, 4, u"late"_s))));
        auto first = launch(c->fetchOrders());
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(m_backend).size(), 1, 10000);
        m_backend.on("GET", kOrders, 200, ordersPage(u"SHIPPED"_s, 2, u"s"_s));
        c->setTab(u"SHIPPED"_s);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(c->orders()), (QStringList{"s-1", "s-2"}), 10000);
        QVERIFY(!c->isLoading());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*first, 10000);
        QCOMPARE(idsOf(c->orders()), (QStringList{"s-1", "s-2"}));
        QVERIFY(!c->isLoading());
    }

    // A full page of 20 means there may be more: the next page is asked
    // for and appended; a short page ends the list. A sub-order that moved
    // up between two pages is shown once.
    void pagingBeyondTwenty()
    {
        m_backend.on("GET", kOrders, [](const RecordedRequest& r) {
            const int n = r.query.value(u"page"_s).toInt();
            if (n == 1)
                return FakeResponse::json(ordersPage(u"PAID"_s, 20, u"p"_s, 1));
            return FakeResponse::json(ordersPage(u"PAID"_s, 5, u"p"_s, 20));   // p-20 again, then p-21..p-24
        });
        BusinessOrdersController c;
        auto done = launch(c.fetchOrders());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(c.orders().size(), 20);
        QVERIFY(c.hasMore());
        done = launch(c.fetchMore());
        // A second "more" while the page is on its way asks for nothing.
        auto again = launch(c.fetchMore());
        QTRY_VERIFY_WITH_TIMEOUT(*done && *again, 10000);
        QCOMPARE(c.orders().size(), 24);
        QCOMPARE(idsOf(c.orders()).last(), u"p-24"_s);
        QCOMPARE(idsOf(c.orders()).count(u"p-20"_s), 1);
        QVERIFY(!c.hasMore());
        done = launch(c.fetchMore());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(listRequests(m_backend), (QStringList{"PAID:1:20", "PAID:2:20"}));
    }

    // The session changes while the list is on its way: the answer is
    // dropped, the spinner stops, nothing is said.
    void sessionChangeDuringLoad_data() { sessionChangeRows(); }
    void sessionChangeDuringLoad()
    {
        QFETCH(int, change);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("GET", kOrders, gate.hold(FakeResponse::json(ordersPage(u"SHIPPED"_s, 2, u"old"_s))));
        c->setTab(u"SHIPPED"_s);
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(m_backend).size(), 1, 10000);
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QTest::qWait(100);
        QVERIFY(c->orders().isEmpty());
        QCOMPARE(c->loadError(), QString());
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // A failed refresh keeps the list and says why.
    void failedLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused with message") << 403 << J("{'status':'error','message':'Not a member'}") << -1
                                              << "Not a member";
        QTest::newRow("error without message") << 200 << J("{'status':'error'}") << -1 << "Failed to load orders.";
        QTest::newRow("success under 500") << 500 << ordersPage(u"PAID"_s, 1, u"x"_s) << -1 << "Failed to load orders.";
        QTest::newRow("data not a map") << 200 << J("{'status':'success','data':[1]}") << -1
                                        << "Failed to load orders.";
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>") << -1 << "Invalid response format";
        QTest::newRow("answer cut short") << 200 << ordersPage(u"PAID"_s, 2, u"x"_s) << 20
                                          << "Could not load orders. Check your connection and try again.";
    }
    void failedLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, cut);
        QFETCH(QString, error);
        auto c = loaded();
        QVERIFY(c);
        FakeResponse response{status, body};
        response.cutAfter = cut;
        m_backend.on("GET", kOrders, [response](const RecordedRequest&) { return response; });
        auto done = launch(c->fetchOrders());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QVERIFY(!c->isLoading());
        QCOMPARE(idsOf(c->orders()), (QStringList{"p-1", "p-2", "p-3"}));
        QCOMPARE(c->loadError(), error);
    }

    // ---- "Mark as In-Transit"

    void markInTransit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted with message") << 200 << J("{'status':'success','message':'Order marked as in transit'}")
                                               << true << "Success: Order marked as in transit";
        QTest::newRow("accepted without message") << 200 << J("{'status':'success'}") << true
                                                  << "Success: Status updated successfully";
        QTest::newRow("refused with message") << 400 << J("{'status':'error','message':'Only a paid order can be marked as in transit'}")
                                              << false << "Error: Only a paid order can be marked as in transit";
        QTest::newRow("refused without message") << 400 << J("{'status':'error'}") << false
                                                 << "Error: Failed to update status";
        // Whatever a 5xx says, and without an answer, the change may have
        // been made: said so, and the list is read again.
        QTest::newRow("success under 500") << 500 << J("{'status':'success','message':'ok'}") << false
                                           << "Error: Could not confirm the status change. Check the order before trying again.";
        QTest::newRow("no answer") << 0 << QByteArray() << false
                                   << "Error: Could not confirm the status change. Check the order before trying again.";
    }
    void markInTransit()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        const QString path = u"/api/business-orders/p-2/status"_s;
        answerOrCut(m_backend, "PUT", path, status, body);
        auto result = launch(c->updateStatus(u"p-2"_s));
        QVERIFY(c->isUpdating());
        QCOMPARE(c->updatingIds(), QStringList{"p-2"});
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 20000);
        QCOMPARE(**result, accepted);
        QVERIFY(!c->isUpdating());
        QCOMPARE(m_messages->lines(), QStringList{message});
        QCOMPARE(bodyOf(m_backend.requests().first()), (QJsonObject{{"status", "SHIPPED"}}));
        // After an accepted change, or one that may have been made, the
        // chip's list is asked for again.
        const bool reread = accepted || message.contains(u"Could not confirm"_s);
        QCOMPARE(listRequests(m_backend), reread ? QStringList{"PAID:1:20"} : QStringList{});
    }

    // ---- the delivery PIN

    // The dialog's text is trimmed; exactly four characters are sent (any
    // characters), anything else is refused with a message and sends nothing.
    void pinInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("four digits") << "2468" << "2468";
        QTest::newRow("blanks around") << "  2468 " << "2468";
        QTest::newRow("four letters") << "abcd" << "abcd";
        QTest::newRow("leading blank and three digits") << " 246" << QString();
        QTest::newRow("three digits and a trailing blank") << "246 " << QString();
        QTest::newRow("five digits") << "24680" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void pinInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("PUT", u"/api/business-orders/p-1/verify-pin"_s, 200, J("{'status':'success'}"));
        m_backend.on("GET", kOrders, 200, ordersPage(u"PAID"_s, 3, u"p"_s));
        QCOMPARE(c->submitPin(u"p-1"_s, typed), !sent.isEmpty());
        if (sent.isEmpty()) {
            QCOMPARE(m_messages->lines(), QStringList{"Error: Please enter a valid 4-digit PIN"});
            QTest::qWait(100);
            QCOMPARE(m_backend.requests().size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", u"/api/business-orders/p-1/verify-pin"_s), 1, 10000);
        QCOMPARE(bodyOf(m_backend.requests().first()), (QJsonObject{{"pin", sent}}));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isUpdating(), 10000);
    }

    // A wrong PIN says so and reloads nothing; the right one is confirmed and
    // the list is asked for again, after the message. The PIN never reaches
    // the log, even when the request fails.
    void pinCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("right") << 200 << J("{'status':'success','message':'Delivery confirmed'}") << true
                               << "Success: Delivery confirmed";
        QTest::newRow("right without message") << 200 << J("{'status':'success'}") << true
                                               << "Success: Delivery PIN verified successfully";
        QTest::newRow("wrong") << 400 << J("{'status':'error','message':'Invalid delivery PIN'}") << false
                               << "Error: Invalid delivery PIN";
        QTest::newRow("wrong without message") << 400 << J("{'status':'error'}") << false
                                               << "Error: Failed to verify delivery PIN";
        QTest::newRow("no answer") << 0 << QByteArray() << false
                                   << "Error: Could not confirm the PIN check. Check the order before trying again.";
    }
    void pinCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        QStringList logged;
        const int sink = addLogSink([&logged](const QString& line) { logged << line; });
        const QString path = u"/api/business-orders/p-3/verify-pin"_s;
        answerOrCut(m_backend, "PUT", path, status, body);
        auto result = launch(c->verifyDeliveryPin(u"p-3"_s, u"9713"_s));
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 20000);
        removeLogSink(sink);
        QCOMPARE(**result, accepted);
        QCOMPARE(m_messages->lines(), QStringList{message});
        const bool reread = accepted || status == 0;
        QCOMPARE(listRequests(m_backend), reread ? QStringList{"PAID:1:20"} : QStringList{});
        for (const QString& line : std::as_const(logged))
            QVERIFY2(!line.contains(u"9713"_s), qPrintable(line));
        if (status == 0)
            QVERIFY(!logged.isEmpty());
    }

    // A second press on the same card while its request runs sends nothing
    // more; another card's action may run beside it.
    void doublePressSendsOnce()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("PUT", u"/api/business-orders/p-1/status"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        m_backend.on("PUT", u"/api/business-orders/p-2/status"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        c->markInTransit(u"p-1"_s);
        c->markInTransit(u"p-1"_s);
        QVERIFY(!c->submitPin(u"p-1"_s, u"12"_s));
        QVERIFY(c->submitPin(u"p-1"_s, u"1234"_s));
        c->markInTransit(u"p-2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", u"/api/business-orders/p-2/status"_s), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(m_backend.count("PUT", u"/api/business-orders/p-1/status"_s), 1);
        QCOMPARE(m_backend.count("PUT", u"/api/business-orders/p-1/verify-pin"_s), 0);
        QCOMPARE(c->updatingIds().size(), 2);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isUpdating(), 10000);
    }

    // The answer of "Mark as In-Transit" or of the PIN check is lost or is a
    // gateway's page: the list is read again. When it shows the card as it
    // was (the backend did not act), the next press sends the change, once;
    // when it shows the change made, a press sends nothing and says so again.
    void unconfirmedChangeReadAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Spoilt>("how");
        QTest::addColumn<bool>("acted");
        for (const char* action : {"status", "pin"})
            for (const Spoilt how : {Spoilt::Dropped, Spoilt::GatewayPage})
                for (const bool acted : {false, true})
                    QTest::addRow("%s, %s, %s", action, how == Spoilt::Dropped ? "answer lost" : "504 page",
                                  acted ? "made" : "not made")
                        << QString::fromLatin1(action) << how << acted;
    }
    void unconfirmedChangeReadAgain()
    {
        QFETCH(QString, action);
        QFETCH(Spoilt, how);
        QFETCH(bool, acted);
        const bool pin = action == u"pin"_s;
        const QString before = pin ? u"SHIPPED"_s : u"PAID"_s;
        const QString after = pin ? u"DELIVERED"_s : u"SHIPPED"_s;
        const QString path = pin ? u"/api/business-orders/p-2/verify-pin"_s : u"/api/business-orders/p-2/status"_s;
        const QString unknown = pin ? u"Error: Could not confirm the PIN check. Check the order before trying again."_s
                                    : u"Error: Could not confirm the status change. Check the order before trying "
                                      "again."_s;
        // The backend's card p-2 (the list keeps the chip's other cards).
        const auto changed = std::make_shared<std::atomic<bool>>(false);
        const auto sends = std::make_shared<std::atomic<int>>(0);
        m_backend.on("GET", kOrders, [=](const RecordedRequest&) {
            QJsonDocument page = QJsonDocument::fromJson(ordersPage(before, 3, u"p"_s));
            QJsonObject root = page.object();
            QJsonObject data = root["data"].toObject();
            QJsonArray items = data["items"].toArray();
            QJsonObject card = items[1].toObject();
            card["status"] = *changed ? after : before;
            items[1] = card;
            data["items"] = items;
            root["data"] = data;
            return FakeResponse::json(QJsonDocument(root).toJson());
        });
        m_backend.on("PUT", path, [=](const RecordedRequest&) {
            // The first send is answered spoilt, after acting or not; the
            // next is made and answered.
            const bool first = ++*sends == 1;
            if (!first || acted)
                *changed = true;
            const FakeResponse done = FakeResponse::json(J("{'status':'success'}"));
            return first ? spoil(done, how) : done;
        });
        auto c = f.loaded(std::make_unique<BusinessOrdersController>(),
                          [](BusinessOrdersController& c) { return c.fetchOrders(); });
        QVERIFY(c);
        const auto press = [&] {
            if (pin)
                QVERIFY(c->submitPin(u"p-2"_s, u"9713"_s));
            else
                c->markInTransit(u"p-2"_s);
        };
        m_backend.clearLog();
        press();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{unknown}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(m_backend).size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isUpdating(), 10000);
        QCOMPARE(SubOrderRecord::statusKey(c->orders().value(1).toMap()), acted ? after : before);

        // Pressed again, twice at once.
        m_messages->clear();
        press();
        press();
        if (acted) {
            // Made: said again, read again, not sent.
            QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{unknown}, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(listRequests(m_backend).size(), 3, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
            QCOMPARE(m_backend.count("PUT", path), 1);
            return;
        }
        const QString success = pin ? u"Success: Delivery PIN verified successfully"_s
                                    : u"Success: Status updated successfully"_s;
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{success}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isUpdating(), 10000);
        QCOMPARE(m_backend.count("PUT", path), 2);
        QCOMPARE(SubOrderRecord::statusKey(c->orders().value(1).toMap()), after);
    }

    // An action without its sub-order id is refused before anything is sent.
    void missingIdRefused()
    {
        auto c = loaded();
        QVERIFY(c);
        auto status = launch(c->updateStatus(QString()));
        auto pin = launch(c->verifyDeliveryPin(QString(), u"1234"_s));
        QTRY_VERIFY_WITH_TIMEOUT(status->has_value() && pin->has_value(), 10000);
        QCOMPARE(**status, false);
        QCOMPARE(**pin, false);
        QTest::qWait(100);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // The session changes while a status change is on its way: no message,
    // no reload.
    void actionAfterSessionChange_data() { sessionChangeRows(); }
    void actionAfterSessionChange()
    {
        QFETCH(int, change);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("PUT", u"/api/business-orders/p-1/status"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto result = launch(c->updateStatus(u"p-1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QVERIFY(!c->isUpdating());
        QTest::qWait(100);
        QCOMPARE(listRequests(m_backend), QStringList{});
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The controller goes (the business home closed) while an answer is on
    // its way: nothing is touched or said.
    void controllerGoneDuringAwait()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("PUT", u"/api/business-orders/p-1/verify-pin"_s, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto result = launch(c->verifyDeliveryPin(u"p-1"_s, u"1234"_s));
        auto list = launch(c->fetchOrders());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 2, 10000);
        c.reset();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QCOMPARE(**result, false);
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // ---- the card

    // Amounts with two decimals through the one formatter (whatever the
    // process locale), the date in local time, the countdown only from a
    // time the record gives, the action of the state.
    void cardView_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<QString>("action");
        QTest::newRow("paid") << R("{'id':'a','status':'PAID','total_amount':123450,'business_currency':'NGN'}")
                              << CurrencyFormatter::formatPrice(u"NGN"_s, 1234.5) << false << "ship";
        QTest::newRow("in transit") << R("{'id':'a','status':'SHIPPED','total_amount':150000,'business_currency':'GHS'}")
                                    << CurrencyFormatter::formatPrice(u"GHS"_s, 1500.0) << false << "deliver";
        QTest::newRow("lower-case status") << R("{'id':'a','status':'paid','total_amount':5,'business_currency':'USD'}")
                                           << CurrencyFormatter::formatPrice(u"USD"_s, 0.05) << false << "ship";
        QTest::newRow("delivered with release time")
            << R("{'id':'a','status':'DELIVERED','auto_complete_at':'2099-01-01T00:00:00Z','business_currency':'NGN'}")
            << CurrencyFormatter::formatPrice(u"NGN"_s, 0.0) << true << "";
        QTest::newRow("delivered from delivery time")
            << R("{'id':'a','status':'DELIVERED','delivered_at':'2099-01-01T00:00:00Z','business_currency':'NGN'}")
            << CurrencyFormatter::formatPrice(u"NGN"_s, 0.0) << true << "";
        QTest::newRow("delivered without any time") << R("{'id':'a','status':'DELIVERED','business_currency':'NGN'}")
                                                    << CurrencyFormatter::formatPrice(u"NGN"_s, 0.0) << false << "";
        QTest::newRow("delivered with unreadable time")
            << R("{'id':'a','status':'DELIVERED','auto_complete_at':'soon','delivered_at':'2099-01-01T00:00:00Z','business_currency':'NGN'}")
            << CurrencyFormatter::formatPrice(u"NGN"_s, 0.0) << false << "";
        QTest::newRow("no status") << R("{'id':'a','total_amount':100,'business_currency':'NGN'}")
                                   << CurrencyFormatter::formatPrice(u"NGN"_s, 1.0) << false << "";
        QTest::newRow("no currency known") << R("{'id':'a','status':'PAID','total_amount':100}") << QString() << false
                                           << "ship";
    }
    void cardView()
    {
        QFETCH(QVariantMap, order);
        QFETCH(QString, total);
        QFETCH(bool, countdown);
        QFETCH(QString, action);
        BusinessOrdersController c;
        const QVariantMap view = c.cardView(order);
        QCOMPARE(view.value("totalText").toString(), total);
        QCOMPARE(view.value("hasCountdown").toBool(), countdown);
        QCOMPARE(view.value("countdownTarget").toDateTime().isValid(), countdown);
        QCOMPARE(view.value("action").toString(), action);
        QCOMPARE(view.value("id").toString(), u"a"_s);
        if (!order.contains("status"))
            QCOMPARE(view.value("status").toString(), u"UNKNOWN"_s);
    }

    // "1,234.50" under any locale; the texts of a card.
    void cardTexts()
    {
        BusinessOrdersController c;
        const QVariantMap view = c.cardView(R("{'id':'a','order_num':'ORD-7','status':'PAID','total_amount':123450,"
                                              "'business_currency':'XYZ','created_at':'2026-03-05T02:30:00Z'}"));
        QVERIFY2(view.value("totalText").toString().contains(u"1,234.50"_s), qPrintable(view.value("totalText").toString()));
        QCOMPARE(view.value("title").toString(), u"Order #ORD-7"_s);
        QCOMPARE(view.value("customerText").toString(), u"Customer: Unknown"_s);
        // The date of the instant in local time: the day before west of UTC.
        const QDateTime at = QDateTime::fromString(u"2026-03-05T02:30:00Z"_s, Qt::ISODate).toLocalTime();
        QCOMPARE(view.value("dateText").toString(),
                 u"Date: "_s + QLocale(QLocale::English, QLocale::UnitedStates).toString(at, u"MMM d, yyyy"_s));
        if (at.offsetFromUtc() <= -3 * 3600)
            QCOMPARE(view.value("dateText").toString(), u"Date: Mar 4, 2026"_s);
        else
            QCOMPARE(view.value("dateText").toString(), u"Date: Mar 5, 2026"_s);
        QCOMPARE(c.cardView(R("{'id':'a'}")).value("dateText").toString(), u"Date: "_s);
    }

    // ---- the tab page

    // The tab of the business home: cards with their buttons; a chip change;
    // "Mark as In-Transit" asks first ("Cancel" sends nothing); the PIN
    // dialog keeps a short PIN and closes on four characters; "View
    // Details" opens the sub-order's page with its id.
    void tabPage()
    {
        m_backend.on("GET", kOrders, [](const RecordedRequest& r) {
            const QString status = r.query.value(u"status"_s);
            return FakeResponse::json(ordersPage(status, 2, status.toLower()));
        });
        m_backend.on("PUT", u"/api/business-orders/paid-1/status"_s, 200, J("{'status':'success'}"));
        m_backend.on("PUT", u"/api/business-orders/shipped-2/verify-pin"_s, 400,
                     J("{'status':'error','message':'Invalid delivery PIN'}"));
        auto h = openOrdersTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("businessOrderCard_1"), 10000);
        QQuickItem* card = h->findItem("businessOrderCard_0");
        const auto inCard = [](QQuickItem* c, const char* name) { return c->findChild<QQuickItem*>(QString::fromLatin1(name)); };
        QCOMPARE(inCard(card, "orderCardTitle")->property("text").toString(), u"Order #ORD-1"_s);
        QCOMPARE(inCard(card, "orderCardStatus")->property("text").toString(), u"PAID"_s);
        QCOMPARE(inCard(card, "orderCardTotal")->property("text").toString(), CurrencyFormatter::formatPrice(u"NGN"_s, 1234.5));
        QVERIFY(inCard(card, "markInTransitButton")->isVisible());
        // Each card's buttons are read with the card's order.
        QAccessible::setActive(true);
        const auto readName = [](QQuickItem* item) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        QCOMPARE(readName(inCard(card, "viewDetailsButton")), u"View Details of Order #ORD-1"_s);
        QCOMPARE(readName(inCard(card, "markInTransitButton")), u"Mark Order #ORD-1 as In-Transit"_s);
        QCOMPARE(readName(inCard(h->findItem("businessOrderCard_1"), "viewDetailsButton")),
                 u"View Details of Order #ORD-2"_s);

        // "Mark as In-Transit": Cancel, then confirm.
        QVERIFY(h->click(inCard(card, "markInTransitButton")));
        QVERIFY(h->waitForDialog("confirmInTransitDialog"));
        QVERIFY(h->click(h->findItem("inTransitCancelButton")));
        QTRY_VERIFY(!h->findObject("confirmInTransitDialog"));
        QTest::qWait(100);
        QCOMPARE(m_backend.count("PUT", u"/api/business-orders/paid-1/status"_s), 0);
        QVERIFY(h->click(inCard(h->findItem("businessOrderCard_0"), "markInTransitButton")));
        QVERIFY(h->waitForDialog("confirmInTransitDialog"));
        QVERIFY(h->click(h->findItem("inTransitConfirmButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", u"/api/business-orders/paid-1/status"_s), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines().value(0), u"Success: Status updated successfully"_s, 10000);
        QTRY_VERIFY(!h->findObject("confirmInTransitDialog"));
        QVERIFY(h->waitIdle());

        // The "In-Transit" chip, and the PIN dialog of its second card.
        m_messages->clear();
        QVERIFY(h->click(h->findItem("businessOrdersTab_SHIPPED")));
        auto* orders = ServiceRegistry::instance().find<BusinessOrdersController>();
        QVERIFY(orders);
        QTRY_COMPARE(orders->currentTab(), u"SHIPPED"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);
        QTRY_COMPARE(idsOf(orders->orders()), (QStringList{"shipped-1", "shipped-2"}));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("businessOrderCard_1")
                                     && inCard(h->findItem("businessOrderCard_1"), "orderCardStatus")->property("text") == u"SHIPPED"_s,
                                 10000);
        QVERIFY(h->click(inCard(h->findItem("businessOrderCard_1"), "markDeliveredButton")));
        QVERIFY(h->waitForDialog("deliveryPinDialog"));
        QTRY_VERIFY(h->findItem("deliveryPinField"));
        QCOMPARE(h->findItem("deliveryPinField")->property("echoMode").toInt(), 2);   // masked
        QVERIFY(h->typeText(h->findItem("deliveryPinField"), "24"));
        QVERIFY(h->click(h->findItem("deliveryPinConfirmButton")));
        QTRY_COMPARE(m_messages->lines(), QStringList{"Error: Please enter a valid 4-digit PIN"});
        QVERIFY(h->findObject("deliveryPinDialog"));
        QCOMPARE(m_backend.count("PUT", u"/api/business-orders/shipped-2/verify-pin"_s), 0);
        QVERIFY(h->typeText(h->findItem("deliveryPinField"), "6899"));   // at most four characters
        QCOMPARE(h->findItem("deliveryPinField")->property("text").toString(), u"2468"_s);
        m_messages->clear();
        QVERIFY(h->click(h->findItem("deliveryPinConfirmButton")));
        QTRY_VERIFY(!h->findObject("deliveryPinDialog"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", u"/api/business-orders/shipped-2/verify-pin"_s), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: Invalid delivery PIN"}, 10000);

        // "View Details".
        QVERIFY(h->click(inCard(h->findItem("businessOrderCard_0"), "viewDetailsButton")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/business-sub-order-detail"_s, 10000);
        QCOMPARE(Navigator::instance()->currentArguments().value("subOrderId").toString(), u"shipped-1"_s);
    }

    // Scrolling to the end of a full page asks for the next one, which
    // lands below the first.
    void pageScrollsToNextPage()
    {
        m_backend.on("GET", kOrders, [](const RecordedRequest& r) {
            const int n = r.query.value(u"page"_s).toInt();
            return FakeResponse::json(n == 1 ? ordersPage(u"PAID"_s, 20, u"p"_s, 1) : ordersPage(u"PAID"_s, 3, u"p"_s, 21));
        });
        auto h = openOrdersTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("businessOrderCard_0"), 10000);
        QCOMPARE(listRequests(m_backend), QStringList{"PAID:1:20"});
        QQuickItem* list = h->findItem("businessOrdersList");
        QVERIFY(list);
        // To the very end, the footer included.
        const auto toEnd = [list] {
            const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
                              + list->property("bottomMargin").toReal() - list->height();
            list->setProperty("contentY", end);
            return list->property("atYEnd").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(toEnd(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(m_backend), (QStringList{"PAID:1:20", "PAID:2:20"}), 10000);
        auto* orders = ServiceRegistry::instance().find<BusinessOrdersController>();
        QTRY_COMPARE_WITH_TIMEOUT(orders->orders().size(), 23, 10000);
        QVERIFY(!orders->hasMore());
    }

    // No sub-orders: the notice; a failed load: its message and "Try again".
    void pageEmptyAndError()
    {
        m_backend.on("GET", kOrders, 200, J("{'status':'success','data':{'items':[]}}"));
        auto h = openOrdersTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("noBusinessOrders"), 10000);
        QCOMPARE(h->text("noBusinessOrders"), u"No orders found for this status."_s);
        m_backend.on("GET", kOrders, 503, J("{'status':'error','message':'Orders are resting'}"));
        QVERIFY(h->click(h->findItem("refreshOrdersButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("businessOrdersError"), 10000);
        QCOMPARE(h->text("businessOrdersErrorText"), u"Orders are resting"_s);
        QVERIFY(!h->shown("businessOrdersLoading"));
        m_backend.on("GET", kOrders, 200, ordersPage(u"PAID"_s, 1, u"p"_s));
        QVERIFY(h->click(h->findItem("businessOrdersRetryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("businessOrderCard_0"), 10000);
    }

private:
    std::unique_ptr<PageHarness> openOrdersTab()
    {
        return openBusinessTab(m_backend, u"orders"_s, u"businessOrdersView"_s);
    }
};

VENDROVA_TEST_MAIN(TestBusinessOrders)
#include "tst_business_orders.moc"
