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

// A POST whose answer is read as an endpoint reads it.
QCoro::Task<Json> postThing(QString url)
{
    const ApiResponse response = co_await ApiClient::post(url, true, Json::object());
    co_return parseJson(response.body);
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

    void actionOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropAnswer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("success") << 200 << QByteArray(R"({"status":"success"})") << false
                                 << int(ActionOutcome::Succeeded) << u"ok:Saved"_s;
        QTest::newRow("refused with message")
            << 400 << QByteArray(R"({"status":"error","message":"Insufficient balance"})") << false
            << int(ActionOutcome::Refused) << u"no:Insufficient balance"_s;
        QTest::newRow("refused without message") << 500 << QByteArray(R"({"status":"error"})") << false
                                                 << int(ActionOutcome::Refused) << u"no:Failed to save"_s;
        // The backend acted, then the connection closed before its answer.
        QTest::newRow("answer lost") << 200 << QByteArray(R"({"status":"success"})") << true
                                     << int(ActionOutcome::Unknown) << u"no:Could not confirm"_s;
        QTest::newRow("unreadable answer") << 200 << QByteArray("<html>") << false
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
        auto run = [&]() -> QCoro::Task<ActionOutcome> {
            TaskGuard guard = owner.tasks.start(owner.busy);
            co_return co_await runAction(
                guard, postThing(base.url(u"things"_s)),
                {u"Saved"_s, u"Failed to save"_s, u"Could not reach the server"_s, u"Could not confirm"_s},
                [&](bool ok, const QString& text) { notices << (ok ? u"ok:"_s : u"no:"_s) + text; });
        };
        const ActionOutcome outcome = awaitTask(run());
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(notices, QStringList{notice});
        QCOMPARE(base.backend->requests().size(), 1);
        QVERIFY(!owner.busy.isOn());
    }

    void actionNeverSentIsAFailure()
    {
        base.signIn();
        const QString url = base.url(u"things"_s);
        base.backend->stop();
        Owner owner;
        QStringList notices;
        auto run = [&]() -> QCoro::Task<ActionOutcome> {
            TaskGuard guard = owner.tasks.start(owner.busy);
            co_return co_await runAction(guard, postThing(url),
                                         {u"Saved"_s, u"Failed"_s, u"Could not reach the server"_s, u"Unknown"_s},
                                         [&](bool, const QString& text) { notices << text; });
        };
        const ActionOutcome outcome = awaitTask(run());
        QCOMPARE(int(outcome.kind), int(ActionOutcome::Failed));
        QCOMPARE(notices, QStringList{u"Could not reach the server"_s});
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
        auto run = [&]() -> QCoro::Task<ActionOutcome> {
            TaskGuard guard = owner.tasks.start(owner.busy);
            co_return co_await runAction(guard, postThing(base.url(u"things"_s)),
                                         {u"Saved"_s, u"Failed"_s, u"Error"_s},
                                         [&](bool, const QString& text) { notices << text; });
        };
        auto running = run();
        QTRY_COMPARE(base.backend->requests().size(), 1);
        SessionManager::clearSession();
        const ActionOutcome outcome = awaitTask(std::move(running));
        QCOMPARE(int(outcome.kind), int(ActionOutcome::Dropped));
        QVERIFY(notices.isEmpty());
        QVERIFY(!owner.busy.isOn());
    }
};

VENDROVA_TEST_MAIN(TestTaskGuard)
#include "tst_task_guard.moc"
