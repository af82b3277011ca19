// Waiting for a dialog's answer: it resolves once, with the first answer,
// or with nothing when the dialog is dismissed, destroyed without an
// answer, never shown, or the one waiting goes away; the request is gone
// afterwards, and a later answer or dismissal changes nothing.
#include <QPointer>
#include <QtTest>
#include <memory>
#include <optional>
#include <utility>

#include "core/async.h"
#include "core/dialog_answer.h"
#include "test_env.h"

namespace {

// The awaiting side as a controller's task: its outcome lands in shared
// state, since the task may outlive the test's frame.
struct Waiting {
    bool done = false;
    std::optional<QVariant> value;
};

QCoro::Task<void> waitFor(DialogAnswer* request, QObject* dialog, QObject* owner, std::shared_ptr<Waiting> into)
{
    auto answered = awaitDialogAnswer(request, dialog, owner);
    into->value = co_await std::move(answered);
    into->done = true;
}

void wait(DialogAnswer* request, QObject* dialog, QObject* owner, std::shared_ptr<Waiting> into)
{
    startDetached(waitFor(request, dialog, owner, std::move(into)), QStringLiteral("TestDialogAnswer"));
}

} // namespace

class TestDialogAnswer : public QObject {
    Q_OBJECT

private slots:
    // What happens to the dialog or its owner while the task waits, and
    // what the task gets.
    void resolvesOnce_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QVariant>("value");
        QTest::addRow("answered") << "answer" << true << QVariant(QStringLiteral("123456"));
        QTest::addRow("answered false") << "answer-false" << true << QVariant(false);
        QTest::addRow("dismissed") << "dismiss" << false << QVariant();
        QTest::addRow("dialog destroyed") << "destroy-dialog" << false << QVariant();
        QTest::addRow("owner gone") << "destroy-owner" << false << QVariant();
    }
    void resolvesOnce()
    {
        QFETCH(QString, event);
        QFETCH(bool, given);
        QFETCH(QVariant, value);
        auto* dialog = new QObject();
        auto* owner = new QObject();
        QPointer<DialogAnswer> request = new DialogAnswer();
        auto waiting = std::make_shared<Waiting>();
        wait(request, dialog, owner, waiting);
        QVERIFY(!waiting->done);

        if (event == QLatin1String("answer"))
            request->answer(value);
        else if (event == QLatin1String("answer-false"))
            request->answer(false);
        else if (event == QLatin1String("dismiss"))
            request->dismiss();
        else if (event == QLatin1String("destroy-dialog"))
            delete std::exchange(dialog, nullptr);
        else
            delete std::exchange(owner, nullptr);

        QTRY_VERIFY(waiting->done);
        QCOMPARE(waiting->value.has_value(), given);
        if (given)
            QCOMPARE(*waiting->value, value);
        // What comes after the first outcome changes nothing, and the
        // request goes once the task has it.
        if (request) {
            request->answer(QStringLiteral("late"));
            request->dismiss();
        }
        delete dialog;
        delete owner;
        QTRY_VERIFY(!request);
        QCOMPARE(waiting->value.has_value(), given);
        if (given)
            QCOMPARE(*waiting->value, value);
    }

    // A dialog that could not be shown: nothing, at once.
    void dialogNotShown()
    {
        QPointer<DialogAnswer> request = new DialogAnswer();
        auto waiting = std::make_shared<Waiting>();
        wait(request, nullptr, nullptr, waiting);
        QVERIFY(waiting->done);
        QVERIFY(!waiting->value);
        QTRY_VERIFY(!request);
    }

    // An answer given before the wait began (the dialog answered while it
    // was being shown) is the one the task gets.
    void answeredBeforeTheWait()
    {
        auto* request = new DialogAnswer();
        request->answer(7);
        QObject dialog;
        auto waiting = std::make_shared<Waiting>();
        wait(request, &dialog, nullptr, waiting);
        QVERIFY(waiting->done);
        QCOMPARE(waiting->value, std::optional<QVariant>(7));
    }
};

VENDROVA_TEST_MAIN(TestDialogAnswer)
#include "tst_dialog_answer.moc"
