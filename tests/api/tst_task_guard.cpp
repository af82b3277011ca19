// The one guard of a task's resumptions, and the action helper built on it:
// a task stops holding when its owner goes, its page closes, the session
// moves on or a later task of its kind starts; every way out clears its
// busy flag exactly when it still owns it; an action whose answer is lost
// after sending reports an unknown outcome, never a plain failure.

#include <QtTest>
#include <qcoro/qcorotimer.h>

#include "await_task.h"
#include "api_test_base.h"
#include "controllers/guarded_action.h"
#include "storage/task_guard.h"
#include "test_env.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
// The busy flag of an owner with a change counter standing in for its
// NOTIFY signal.
struct Owner {
    int changes = 0;
    TaskScope tasks;
    BusyFlag busy{[this] { ++changes; }};
    LatestOf loads;
};

// A POST whose answer is read as an endpoint reads it: a body it cannot
// read is a failure without a message of its own.
QCoro::Task<Json> postThing(QString url)
{
    const ApiResponse response = co_await ApiClient::post(url, true, Json::object());
    try {
        co_return parseJson(response.body);
    } catch (const ApiError&) {
        co_return Json{{"status", "error"}};
    }
}

void signInTo(const QString& user, const QString& business)
{
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(makeJwtExpiringIn(Clock::currentSecsSinceEpoch(), 3600,
                                              {{"sub", user}, {"business_id", business}}));
}
} // namespace

class TestTaskGuard : public QObject {
    Q_OBJECT
    ApiTestBase base;

private slots:
    void init() { base.setUp(); }
    void cleanup() { base.tearDown(); }

    void busyFlagBelongsToOneTask()
    {
        Owner owner;
        {
            TaskGuard first = owner.tasks.start(owner.busy);
            QVERIFY(first.holds());
            QVERIFY(owner.busy.isOn());
            // A second press while the first runs does nothing.
            TaskGuard second = owner.tasks.start(owner.busy);
            QVERIFY(!second.holds());
            QVERIFY(owner.busy.isOn());
        }
        QVERIFY(!owner.busy.isOn());
        QCOMPARE(owner.changes, 2);
        TaskGuard again = owner.tasks.start(owner.busy);
        QVERIFY(again.holds());
    }

    void latestTakesOverTheBusyFlag()
    {
        Owner owner;
        std::optional<TaskGuard> first(owner.tasks.latest(owner.loads, owner.busy));
        TaskGuard second = owner.tasks.latest(owner.loads, owner.busy);
        QVERIFY(!first->holds());
        QVERIFY(second.holds());
        // The earlier load ending leaves the later one's spinner on.
        first.reset();
        QVERIFY(owner.busy.isOn());
        second.release();
        QVERIFY(!owner.busy.isOn());
        QCOMPARE(owner.changes, 2);
    }

    // A kind dropped without a new task: its running task stops holding,
    // and the flag it held goes off at once and stays off when it ends.
    void supersededKind()
    {
        Owner owner;
        std::optional<TaskGuard> running(owner.tasks.latest(owner.loads, owner.busy));
        owner.tasks.supersede(owner.loads, owner.busy);
        QVERIFY(!running->holds());
        QVERIFY(!owner.busy.isOn());
        running.reset();
        QVERIFY(!owner.busy.isOn());
        QCOMPARE(owner.changes, 2);
        // Without a flag: only the kind moves on.
        TaskGuard next = owner.tasks.latest(owner.loads);
        owner.tasks.supersede(owner.loads);
        QVERIFY(!next.holds());
        QVERIFY(owner.tasks.latest(owner.loads).holds());
    }

    void stopsHoldingWhenTheStateMovesOn_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("anySession");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<bool>("busyAfter");   // while the guard still exists
        enum { SignOut, OtherUser, OtherBusiness, Close, Abandon, OwnerGone };
        QTest::newRow("sign-out") << int(SignOut) << false << false << true;
        QTest::newRow("another user") << int(OtherUser) << false << false << true;
        QTest::newRow("business switch") << int(OtherBusiness) << false << false << true;
        QTest::newRow("sign-out, any session") << int(SignOut) << true << true << true;
        QTest::newRow("page closed") << int(Close) << false << false << false;
        QTest::newRow("page closed, any session") << int(Close) << true << false << false;
        QTest::newRow("abandoned") << int(Abandon) << false << false << false;
        QTest::newRow("owner destroyed") << int(OwnerGone) << true << false << false;
    }
    void stopsHoldingWhenTheStateMovesOn()
    {
        QFETCH(int, change);
        QFETCH(bool, anySession);
        QFETCH(bool, holds);
        QFETCH(bool, busyAfter);
        signInTo(u"u1"_s, u"b1"_s);
        auto owner = std::make_unique<Owner>();
        std::optional<TaskGuard> guard(
            owner->tasks.start(owner->busy, anySession ? SessionBound::Any : SessionBound::Yes));
        QVERIFY(guard->holds());
        switch (change) {
        case 0: SessionManager::clearSession(); break;
        case 1: signInTo(u"u2"_s, u"b1"_s); break;
        case 2:
            SessionManager::setAuth(makeJwtExpiringIn(Clock::currentSecsSinceEpoch(), 3600,
                                                      {{"sub", "u1"}, {"business_id", "b2"}}));
            break;
        case 3: owner->tasks.close(); break;
        case 4: owner->tasks.abandon(); break;
        case 5: owner.reset(); break;
        }
        QCOMPARE(guard->holds(), holds);
        if (owner) {
            QCOMPARE(owner->busy.isOn(), busyAfter);
            guard.reset();
            QVERIFY(!owner->busy.isOn());
            // A closed page starts nothing new; otherwise the next task
            // holds, in the session current now.
            QCOMPARE(owner->tasks.start(owner->busy).holds(), change != 3);
        } else {
            guard.reset();   // must not touch the destroyed flag
        }
    }

    void adoptedSessionHolds()
    {
        Owner owner;
        TaskGuard guard = owner.tasks.start();
        signInTo(u"u9"_s, u"b9"_s);
        QVERIFY(!guard.holds());
        guard.adoptSession();
        QVERIFY(guard.holds());
    }

    // A coroutine that returns early after a session change leaves no
    // spinner behind.
    void earlyReturnClearsTheFlag()
    {
        signInTo(u"u1"_s, u"b1"_s);
        Owner owner;
        bool wentOn = false;
        auto task = [&]() -> QCoro::Task<void> {
            TaskGuard guard = owner.tasks.start(owner.busy);
            co_await QCoro::sleepFor(20ms);
            if (!guard)
                co_return;
            wentOn = true;
        };
        auto running = task();
        QVERIFY(owner.busy.isOn());
        signInTo(u"u2"_s, u"b2"_s);
        awaitTask(std::move(running));
        QVERIFY(!wentOn);
        QVERIFY(!owner.busy.isOn());
    }

    // Runs postThing under a fresh guard and tells its outcome into `notices`.
    QCoro::Task<ActionOutcome> actOn(Owner& owner, QString url, QStringList& notices)
    {
        TaskGuard guard = owner.tasks.start(owner.busy);
        const ActionOutcome outcome = co_await runAction(guard, postThing(url));
        tell(outcome, {u"Saved"_s, u"Failed to save"_s, u"Could not reach the server"_s, u"Could not confirm"_s},
             [&](bool ok, const QString& text) { notices << (ok ? u"ok:"_s : u"no:"_s) + text; });
        co_return outcome;
    }

    void actionOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropAnswer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
        QTest::newRow("success") << 200 << QByteArray(R"({"status":"success"})") << false
                                 << int(ActionOutcome::Accepted) << u"ok:Saved"_s;
        QTest::newRow("refused with message")
            << 400 << QByteArray(R"({"status":"error","message":"Insufficient balance"})") << false
            << int(ActionOutcome::Refused) << u"no:Insufficient balance"_s;
        QTest::newRow("refused, HTML page") << 403 << QByteArray("<html><body>Forbidden</body></html>") << false
                                            << int(ActionOutcome::Refused) << u"no:Failed to save"_s;
        // The backend acted, then the connection closed before its answer.
        QTest::newRow("answer lost") << 200 << QByteArray(R"({"status":"success"})") << true
                                     << int(ActionOutcome::Unknown) << u"no:Could not confirm"_s;
        // Whatever a 5xx says, the backend (or a gateway before it) may
        // have acted.
        QTest::newRow("500 with a message") << 500 << QByteArray(R"({"status":"error","message":"Boom"})")
                                            << false << int(ActionOutcome::Unknown) << u"no:Could not confirm"_s;
        QTest::newRow("504 gateway page") << 504 << QByteArray("<html><h1>504 Gateway Time-out</h1></html>")
                                          << false << int(ActionOutcome::Unknown) << u"no:Could not confirm"_s;
        QTest::newRow("200 HTML page") << 200 << QByteArray("<html>") << false << int(ActionOutcome::Unknown)
                                       << u"no:Could not confirm"_s;
        QTest::newRow("200 nested too deep") << 200 << deep << false << int(ActionOutcome::Unknown)
                                             << u"no:Could not confirm"_s;
        QTest::newRow("200 lone surrogate") << 200 << QByteArray(R"({"status":"success","x":"\ud800"})") << false
                                            << int(ActionOutcome::Unknown) << u"no:Could not confirm"_s;
    }
    void actionOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, dropAnswer);
        QFETCH(int, kind);
        QFETCH(QString, notice);
        base.signIn();
        base.backend->on(u"POST"_s, u"/api/things"_s, [=](const RecordedRequest&) {
            FakeResponse response = FakeResponse::json(status, body);
            if (dropAnswer)
                response.cutAfter = 0;
            return response;
        });
        Owner owner;
        QStringList notices;
        const ActionOutcome outcome = awaitTask(actOn(owner, base.url(u"things"_s), notices));
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(notices, QStringList{notice});
        // No parser's words on the screen.
        QVERIFY(!notices.join(u' ').contains(u"json"_s, Qt::CaseInsensitive));
        QCOMPARE(base.backend->requests().size(), 1);
        QVERIFY(!owner.busy.isOn());
    }

    void actionNeverSent()
    {
        base.signIn();
        const QString url = base.url(u"things"_s);
        base.backend->stop();
        Owner owner;
        QStringList notices;
        const ActionOutcome outcome = awaitTask(actOn(owner, url, notices));
        QCOMPARE(int(outcome.kind), int(ActionOutcome::NeverSent));
        QCOMPARE(notices, QStringList{u"no:Could not reach the server"_s});
    }

    // Signed out while the request ran: nothing is shown.
    void actionDroppedAfterSignOut()
    {
        base.signIn();
        base.backend->on(u"POST"_s, u"/api/things"_s, [](const RecordedRequest&) {
            FakeResponse response = FakeResponse::json(R"({"status":"success"})");
            response.delay = 300ms;
            return response;
        });
        Owner owner;
        QStringList notices;
        auto running = actOn(owner, base.url(u"things"_s), notices);
        QTRY_COMPARE(base.backend->requests().size(), 1);
        SessionManager::clearSession();
        const ActionOutcome outcome = awaitTask(std::move(running));
        QCOMPARE(int(outcome.kind), int(ActionOutcome::Dropped));
        QVERIFY(notices.isEmpty());
        QVERIFY(!owner.busy.isOn());
    }

    // A request made for a session that ended before it left is never sent
    // with the next session's token: another user's, or the same user's in
    // another business.
    void requestOfAnEndedSessionIsNotSent_data()
    {
        QTest::addColumn<bool>("businessSwitch");
        QTest::newRow("another user signed in") << false;
        QTest::newRow("business switched") << true;
    }
    void requestOfAnEndedSessionIsNotSent()
    {
        QFETCH(bool, businessSwitch);
        signInTo(u"u1"_s, u"b1"_s);
        base.backend->on(u"POST"_s, u"/api/things"_s, 200, R"({"status":"success"})");
        const quint64 first = SessionManager::sessionGeneration();
        if (businessSwitch) {
            // As the workspace's switch stores the new business's token.
            SessionManager::clearBusinessScope();
            SessionManager::setAuth(makeJwtExpiringIn(Clock::currentSecsSinceEpoch(), 3600,
                                                      {{"sub", "u1"}, {"business_id", "b2"}}));
            QCOMPARE(SessionManager::getBusinessId(), u"b2"_s);
        } else {
            signInTo(u"u2"_s, u"b2"_s);
        }
        QVERIFY(SessionManager::sessionGeneration() != first);
        auto send = [&]() -> QCoro::Task<QString> {
            try {
                auto request = [&] {
                    ApiClient::SendAs as(first);
                    return ApiClient::post(base.url(u"things"_s), true, Json::object());
                }();
                co_await std::move(request);
                co_return u"sent"_s;
            } catch (const ApiError& e) {
                co_return e.ownerChanged() ? u"owner changed"_s : e.message();
            }
        };
        QCOMPARE(awaitTask(send()), u"owner changed"_s);
        QCOMPARE(base.backend->requests().size(), 0);
        // Without SendAs the request belongs to the current session.
        auto plain = [&]() -> QCoro::Task<int> {
            const ApiResponse answer = co_await ApiClient::post(base.url(u"things"_s), true, Json::object());
            co_return answer.statusCode;
        };
        QCOMPARE(awaitTask(plain()), 200);
        QCOMPARE(base.backend->requests().size(), 1);
    }
};

VENDROVA_TEST_MAIN(TestTaskGuard)
#include "tst_task_guard.moc"
