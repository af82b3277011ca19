// Channel calls between the application and the plugins: replies, errors,
// "not implemented", handlers replaced by fakes, and replies that never
// re-enter the caller.
#include "await_task.h"
#include "test_env.h"

#include "channel_call.h"
#include "engine/method_channel.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtTest>

#include <qcoro/qcorotask.h>

using engine::BinaryMessenger;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodError;
using engine::MethodResult;

namespace {

QCoro::Task<void> awaitInto(const MethodChannel* channel, int* value, bool* resumed)
{
    *value = (co_await channel->invokeMethod(QString::fromUtf8("m"))).toInt();
    *resumed = true;
}

} // namespace

class TestMethodChannel : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void asynchronousReply();
    void onlyFirstAnswerCounts();
    void argumentsReachHandler();
    void fakeReplacesHandler();
    void repliesAreNeverReentrant();
    void channelsAreSeparate();
    void closingEndsWaitingCalls_data();
    void closingEndsWaitingCalls();
};

// How a handler answers, and what the caller then sees.
void TestMethodChannel::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("success with a number") << "int" << true << QVariant(42) << "" << "";
    QTest::newRow("success with a map") << "map" << true << QVariant(QVariantMap{{"width", 450}, {"height", 800}}) << "" << "";
    QTest::newRow("success without a value") << "null" << true << QVariant() << "" << "";
    QTest::newRow("error with code and message") << "error" << false << QVariant("details") << "invalid-options" << "apiKey is missing";
    QTest::newRow("explicit not implemented") << "notImplemented" << false << QVariant() << "not_implemented" << "not implemented";
    QTest::newRow("result dropped without an answer") << "drop" << false << QVariant() << "not_implemented" << "not implemented";
    QTest::newRow("no handler on the channel") << "none" << false << QVariant() << "not_implemented" << "not implemented";
}

void TestMethodChannel::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    QFETCH(QVariant, value);
    QFETCH(QString, code);
    QFETCH(QString, message);

    BinaryMessenger messenger;
    MethodChannel channel(&messenger, "plugin");
    if (answer != "none") {
        channel.setMethodCallHandler([answer](const MethodCall&, std::unique_ptr<MethodResult> result) {
            if (answer == "int")
                result->success(42);
            else if (answer == "map")
                result->success(QVariantMap{{"width", 450}, {"height", 800}});
            else if (answer == "null")
                result->success();
            else if (answer == "error")
                result->error("invalid-options", "apiKey is missing", "details");
            else if (answer == "notImplemented")
                result->notImplemented();
            // "drop": the result goes out of scope unanswered.
        });
    }
    const ChannelReply out = invokeChannel(channel, "anything");
    QCOMPARE(out.ok, ok);
    if (ok) {
        QCOMPARE(out.value, value);
    } else {
        QCOMPARE(out.code, code);
        QCOMPARE(out.message, message);
        QCOMPARE(out.details, value);
        QCOMPARE(MethodError(out.code, out.message).isNotImplemented(), code == "not_implemented");
    }
}

void TestMethodChannel::asynchronousReply()
{
    BinaryMessenger messenger;
    MethodChannel channel(&messenger, "slow");
    channel.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
        // The handler keeps the result and answers from a timer later.
        QTimer::singleShot(100, [r = std::shared_ptr<MethodResult>(std::move(result))] { r->success("late"); });
    });
    const ChannelReply out = invokeChannel(channel, "wait");
    QVERIFY(out.ok);
    QCOMPARE(out.value.toString(), QString("late"));
}

void TestMethodChannel::onlyFirstAnswerCounts()
{
    BinaryMessenger messenger;
    int replies = 0;
    ChannelReply last;
    messenger.setHandler("twice", [](const MethodCall&, std::unique_ptr<MethodResult> result) {
        result->success(1);
        result->error("late", "second answer");
        result->notImplemented();
    });
    messenger.send("twice", {"m", {}}, [&](bool ok, QVariant value, QString code, QString) {
        ++replies;
        last.ok = ok;
        last.value = value;
        last.code = code;
    });
    QTRY_COMPARE_WITH_TIMEOUT(replies, 1, 5000);
    QTest::qWait(50);
    QCOMPARE(replies, 1);
    QVERIFY(last.ok);
    QCOMPARE(last.value.toInt(), 1);
}

void TestMethodChannel::argumentsReachHandler()
{
    BinaryMessenger messenger;
    MethodChannel channel(&messenger, "echo");
    MethodCall seen;
    channel.setMethodCallHandler([&seen](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        seen = call;
        result->success(call.arguments);
    });
    const QVariantMap args{{"title", "Vendrova"}, {"value", true}};
    const ChannelReply out = invokeChannel(channel, "setTitle", args);
    QCOMPARE(seen.method, QString("setTitle"));
    QCOMPARE(seen.arguments.toMap(), args);
    QCOMPARE(out.value.toMap(), args);
}

void TestMethodChannel::fakeReplacesHandler()
{
    BinaryMessenger messenger;
    MethodChannel plugin(&messenger, "window_manager");
    plugin.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success("real"); });
    QCOMPARE(invokeChannel(plugin, "isVisible").value.toString(), QString("real"));

    // A test stands in for the plugin on the same channel name.
    MethodChannel fake(&messenger, "window_manager");
    fake.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success("fake"); });
    QCOMPARE(invokeChannel(plugin, "isVisible").value.toString(), QString("fake"));

    // Removing the handler leaves the channel unanswered.
    fake.setMethodCallHandler({});
    QVERIFY(!messenger.hasHandler("window_manager"));
    QCOMPARE(invokeChannel(plugin, "isVisible").code, MethodError::notImplementedCode());
}

void TestMethodChannel::repliesAreNeverReentrant()
{
    BinaryMessenger messenger;
    MethodChannel channel(&messenger, "sync");
    // The handler answers at once, inside send().
    channel.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(7); });

    bool replied = false;
    messenger.send("sync", {"m", {}}, [&replied](bool, QVariant, QString, QString) { replied = true; });
    QVERIFY2(!replied, "the reply ran inside send()");
    QTRY_VERIFY_WITH_TIMEOUT(replied, 5000);

    // The same for a caller awaiting the reply: it resumes from the event
    // loop, after the code that started it has gone on.
    bool resumed = false;
    int value = 0;
    auto task = awaitInto(&channel, &value, &resumed);
    QVERIFY2(!resumed, "the awaiting caller resumed inside invokeMethod()");
    awaitTask(task);
    QVERIFY(resumed);
    QCOMPARE(value, 7);

    // With no handler the "not implemented" reply is not immediate either.
    bool unanswered = false;
    messenger.send("nobody", {"m", {}}, [&unanswered](bool, QVariant, QString, QString) { unanswered = true; });
    QVERIFY(!unanswered);
    QTRY_VERIFY_WITH_TIMEOUT(unanswered, 5000);
}

void TestMethodChannel::channelsAreSeparate()
{
    BinaryMessenger messenger;
    MethodChannel a(&messenger, "a");
    MethodChannel b(&messenger, "b");
    a.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) { r->success("a:" + c.method); });
    b.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) { r->success("b:" + c.method); });
    QCOMPARE(invokeChannel(a, "x").value.toString(), QString("a:x"));
    QCOMPARE(invokeChannel(b, "y").value.toString(), QString("b:y"));
}

// The messenger goes away (the engine stops) while a task awaits a call:
// the task resumes with "channel_closed" instead of waiting for ever (its
// frame was never freed), whether the plugin still holds the call or has
// answered and the answer waits for the event loop; a call the task makes
// then is answered so at once, and the plugin's late answer goes nowhere.
void TestMethodChannel::closingEndsWaitingCalls_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("plugin still holds the call") << false;
    QTest::newRow("answer not delivered yet") << true;
}

void TestMethodChannel::closingEndsWaitingCalls()
{
    QFETCH(bool, answered);
    auto messenger = std::make_unique<BinaryMessenger>();
    MethodChannel channel(messenger.get(), "window_manager");
    std::unique_ptr<MethodResult> held;
    int calls = 0;
    channel.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        ++calls;
        if (answered)
            result->success(1);
        else
            held = std::move(result);
    });

    QString firstCode;
    QString laterCode;
    bool ended = false;
    auto task = [](const MethodChannel* c, QString* first, QString* later, bool* ended) -> QCoro::Task<void> {
        try {
            co_await c->invokeMethod("show");
        } catch (const MethodError& e) {
            *first = e.code();
        }
        // What a task does next: another call on the same channel.
        try {
            co_await c->invokeMethod("focus");
        } catch (const MethodError& e) {
            *later = e.code();
        }
        *ended = true;
    }(&channel, &firstCode, &laterCode, &ended);
    QCOMPARE(calls, 1);
    QVERIFY(!ended);

    messenger.reset();
    QVERIFY2(ended, "the awaiting task did not resume when the messenger went");
    QCOMPARE(firstCode, QString("channel_closed"));
    QCOMPARE(laterCode, QString("channel_closed"));
    QCOMPARE(calls, 1);   // the later call reached no plugin

    // The plugin answers after all: nothing is left to answer.
    held.reset();
    QCoreApplication::processEvents();
    QCOMPARE(firstCode, QString("channel_closed"));
}

VENDROVA_TEST_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
