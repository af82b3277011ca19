// No lambda of app/ that suspends captures anything: its captures live in
// the lambda object, which can be gone while the coroutine waits. The safe
// form takes its values as parameters (kept in the coroutine's frame), as
// in `[](PaymentsController* self, TaskGuard guard, QVariantMap body) ->
// QCoro::Task<void> { ... }(this, guard, body)`. And no co_await of app/
// applies to a lambda, a braced initialiser or a conditional, temporaries
// that GCC 12 destroys twice. The scans themselves (coroutine_lambdas.h)
// are tried first on small sources written to fool them.

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include "coroutine_lambdas.h"
#include "test_env.h"

using coroutine_lambdas::capturingCoroutineLambdas;

// Runs two source scans from coroutine_lambdas.h, first on small sources with known answers and
// then on every source of app/. Each scan returns findings in source order, and the data rows
// depend on that order.
class TestCoroutineLambdas : public QObject {
    Q_OBJECT

private slots:
    // Which lines of a small source hold a capturing coroutine lambda.
    void scanFindsCapturingCoroutineLambdas_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::addRow("captures this, suspends")
            << QStringLiteral("void C::f()\n{\n    run([this]() -> QCoro::Task<void> { co_await g(); });\n}\n")
            << QList<int>{3};
        QTest::addRow("captures by reference, laid out over lines")
            << QStringLiteral("auto t = [\n    &\n]\n    (int a)\n    mutable\n    -> QCoro::Task<int>\n{\n"
                              "    co_return a;\n};\n")
            << QList<int>{1};
        QTest::addRow("captures a copy, called at once")
            << QStringLiteral("startDetached([guard, id]() -> QCoro::Task<void> {\n    co_await load(id);\n}());\n")
            << QList<int>{1};
        // This lambda has no return type yet is still found, because co_return makes it a
        // coroutine. The row at 45 is the reverse: a Task return type with no co_await, co_return
        // or co_yield in the body is not found.
        QTest::addRow("returned from a function")
            << QStringLiteral("std::function<Task()> f(int x)\n{\n    return [x] { co_return; };\n}\n")
            << QList<int>{3};
        QTest::addRow("no capture, values as parameters")
            << QStringLiteral("startDetached([](C* self, TaskGuard g) -> QCoro::Task<void> { co_await self->f(g); }(this, g));\n")
            << QList<int>{};
        QTest::addRow("captures, returns a task without suspending")
            << QStringLiteral("auto f = [this] { return requestPage(1); };\nauto g = [this]() -> QCoro::Task<int> { return h(); };\n")
            << QList<int>{};
        // The co_await belongs to the outer lambda's body, which captures nothing. The inner `[c]`
        // lambda does not suspend, so neither one is reported.
        QTest::addRow("a capturing lambda inside a coroutine lambda that captures nothing")
            << QStringLiteral("run([](C* c) -> QCoro::Task<void> {\n    auto done = [c] { c->ready(); };\n"
                              "    co_await c->wait();\n    done();\n}(this));\n")
            << QList<int>{};
        // Only the inner lambda suspends and captures. Its line is 2, so the outer lambda's line
        // must not take the finding.
        QTest::addRow("a capturing coroutine lambda inside one that captures nothing")
            << QStringLiteral("run([](C* c) -> QCoro::Task<void> {\n    auto inner = [c]() -> QCoro::Task<void> {\n"
                              "        co_await c->wait();\n    };\n    co_return;\n}(this));\n")
            << QList<int>{2};
        // Line and block comments, ordinary strings and raw strings with a delimiter all hide
        // their text from the scan.
        QTest::addRow("words in comments and strings")
            << QStringLiteral("// [this]() -> Task { co_await x; }\n/* [&] { co_return; } */\n"
                              "auto s = \"[this] { co_await y; }\";\nauto r = R\"x([=] { co_yield 1; })x\";\n")
            << QList<int>{};
        // Attribute brackets, structured bindings, subscripts (including one followed by a call)
        // and `delete[]` all open a bracket without being a lambda.
        QTest::addRow("subscripts, attributes, structured bindings")
            << QStringLiteral("[[nodiscard]] Task<void> f(int i)\n{\n    auto& [a, b] = pairs[i];\n"
                              "    co_await values[i]();\n    delete[] p;\n}\n")
            << QList<int>{};
        QTest::addRow("a digit separator before a lambda")
            << QStringLiteral("const int n = 1'000;\nrun([n]() -> Task<void> { co_await wait(n); });\n")
            << QList<int>{2};
        QTest::addRow("a template lambda that captures")
            << QStringLiteral("auto f = [this]<typename T>(T v) -> QCoro::Task<void> {\n    co_await use(v);\n};\n")
            << QList<int>{1};
        QTest::addRow("a template lambda with a constraint, laid out over lines")
            << QStringLiteral("auto g = [&]<typename T, int N = 2>\n    requires std::integral<T>\n"
                              "(T v) -> QCoro::Task<T> { co_return v * N; };\n")
            << QList<int>{1};
        QTest::addRow("a character literal that holds a double quote")
            << QStringLiteral("quote(u'\"', [this]() -> QCoro::Task<void> { co_await g(); });\n")
            << QList<int>{1};
        // Covers the prefixes L, U and u8, an escaped quote in `U'\''`, and a separator inside a
        // hex number. Each of these must close where the literal really ends.
        QTest::addRow("character literals with their prefixes")
            << QStringLiteral("f(L'\"', U'\\'', u8'\"', 0xFF'FF, [&] { co_return; });\n")
            << QList<int>{1};
    }
    void scanFindsCapturingCoroutineLambdas()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        // The lines are collected in the scanner's order, so QCOMPARE also checks that order and
        // catches any duplicate finding.
        QList<int> found;
        for (const auto& finding : capturingCoroutineLambdas(source))
            found << finding.line;
        QCOMPARE(found, lines);
    }

    // Which lines of a small source await an operand that holds a lambda,
    // a braced initialiser or a conditional.
    void scanFindsAwaitedTemporaries_data()
    {
        QTest::addColumn<QString>("source");
        // Each finding is written as "line: kind", so one row checks both where a temporary was
        // found and what it is.
        QTest::addColumn<QStringList>("found");
        QTest::addRow("a call with ordinary arguments")
            << QStringLiteral("const Json a = co_await Api::post(url + id, true, body, QString::number(n));\n")
            << QStringList{};
        // Here the braced list is made in a statement of its own and only a named task is awaited,
        // so nothing is reported.
        QTest::addRow("a task made before, then awaited")
            << QStringLiteral("auto send = settle(sent, {a, b});\nco_await std::move(send);\nco_await task;\n")
            << QStringList{};
        QTest::addRow("a lambda in an argument")
            << QStringLiteral("const auto sent = co_await outcomeOf([&] { return post(body); });\n")
            << QStringList{"1: a lambda"};
        QTest::addRow("a lambda called at once")
            << QStringLiteral("co_await [](C* c) -> QCoro::Task<void> { co_return; }(this);\n") << QStringList{"1: a lambda"};
        QTest::addRow("a braced argument, laid out over lines")
            << QStringLiteral("co_return co_await settle(sent, guard,\n    {QString(), u\"Failed.\"_s});\n")
            << QStringList{"1: a braced initialiser"};
        QTest::addRow("an aggregate made in the argument")
            << QStringLiteral("x = co_await send(Request{url, body}) + 1;\n") << QStringList{"1: a braced initialiser"};
        QTest::addRow("a conditional choosing the task")
            << QStringLiteral("if (!co_await (again ? retry(id) : first(id)))\n    return;\n")
            << QStringList{"1: a conditional"};
        QTest::addRow("a conditional inside an argument")
            << QStringLiteral("co_await load(empty ? QString() : name);\n") << QStringList{"1: a conditional"};
        // The operand ends with the awaited call. The conditional after it, the braces around the
        // co_await, and the lambda in an earlier argument all lie outside that operand.
        QTest::addRow("what follows the operand does not count")
            << QStringLiteral("const int n = co_await count() ? 1 : 2;\nconst QVariantMap m{{\"n\", co_await count()}};\n"
                              "use([&] { return 1; }, co_await count());\n")
            << QStringList{};
        QTest::addRow("braces and question marks in comments and literals")
            << QStringLiteral("co_await post(u\"{?}\"_s, '?' /* {x} */);\n") << QStringList{};
        QTest::addRow("a template call, a member, a subscript")
            << QStringLiteral("co_await QCoro::sleepFor<int>(ms);\nco_await self->tasks[i].then(done ? a : b);\n")
            << QStringList{"2: a conditional"};
    }
    void scanFindsAwaitedTemporaries()
    {
        QFETCH(QString, source);
        QStringList found;
        for (const auto& finding : coroutine_lambdas::awaitedTemporaries(source))
            found << QStringLiteral("%1: %2").arg(finding.line).arg(finding.kind);
        // QTEST compares the list with the row's "found" column by name.
        QTEST(found, "found");
    }

    // Every source of app/: not one co_await over such a temporary.
    void appAwaitsNoSuchTemporary()
    {
        QStringList offences;
        // The source pairs come from appSources. If that directory cannot be read or is too small,
        // the whole program stops there, before any comparison.
        for (const auto& [relative, text] : appSources())
            for (const auto& finding : coroutine_lambdas::awaitedTemporaries(text))
                offences << QStringLiteral("%1:%2 awaits %3").arg(relative).arg(finding.line).arg(finding.kind);
        // All offences go into one failure message, one per line, in the form path:line awaits
        // kind.
        QVERIFY2(offences.isEmpty(), qPrintable(QStringLiteral("a co_await over a temporary that GCC 12 destroys twice "
                                                               "(make the task in a statement of its own):\n")
                                                + offences.join(u'\n')));
    }

    // Every source of app/: not one capturing coroutine lambda.
    void appHasNoCapturingCoroutineLambda()
    {
        QStringList offences;
        for (const auto& [relative, text] : appSources())
            for (const auto& finding : capturingCoroutineLambdas(text))
                offences << QStringLiteral("%1:%2 captures [%3]").arg(relative).arg(finding.line).arg(finding.capture);
        QVERIFY2(offences.isEmpty(), qPrintable(QStringLiteral("a coroutine lambda that captures (take the values as "
                                                               "parameters instead):\n")
                                                + offences.join(u'\n')));
    }

private:
    // The C++ sources of app/ (path below app/, text).
    static QList<std::pair<QString, QString>> appSources()
    {
        // The root comes from a macro rather than a run-time setting, so this test always checks
        // the tree it was built against.
        const QString root = QStringLiteral(VENDROVA_APP_SOURCE_DIR);
        // Only .cpp and .h files are read, and subdirectories are included.
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        QList<std::pair<QString, QString>> out;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // qFatal ends the whole test program, not only this slot, so an unreadable file cannot
            // be skipped without notice.
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            // Dropping the root and one separator gives a path below app/. For example,
            // "/src/app/controllers/x.cpp" with root "/src/app" becomes "controllers/x.cpp".
            out.append({path.mid(root.size() + 1), QString::fromUtf8(file.readAll())});
        }
        // A tree of 100 sources or fewer is taken as the wrong root. Without this check, an empty
        // or wrong directory would pass both app/ checks with no offences.
        if (out.size() <= 100)
            qFatal("app/ was not found");
        return out;
    }
};

// The main comes from the test_env.h macro. The layering test's scan of tests/ reports a plain
// QTEST_MAIN.
VENDROVA_TEST_MAIN(TestCoroutineLambdas)
#include "tst_coroutine_lambdas.moc"
