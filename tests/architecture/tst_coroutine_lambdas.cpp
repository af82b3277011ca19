// No lambda of app/ that suspends captures anything: its captures live in
// the lambda object, which can be gone while the coroutine waits. The safe
// form takes its values as parameters (kept in the coroutine's frame), as
// in `[](PaymentsController* self, TaskGuard guard, QVariantMap body) ->
// QCoro::Task<void> { ... }(this, guard, body)`. The scan itself
// (coroutine_lambdas.h) is tried first on small sources written to fool it.

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include "coroutine_lambdas.h"
#include "test_env.h"

using coroutine_lambdas::capturingCoroutineLambdas;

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
        QTest::addRow("returned from a function")
            << QStringLiteral("std::function<Task()> f(int x)\n{\n    return [x] { co_return; };\n}\n")
            << QList<int>{3};
        QTest::addRow("no capture, values as parameters")
            << QStringLiteral("startDetached([](C* self, TaskGuard g) -> QCoro::Task<void> { co_await self->f(g); }(this, g));\n")
            << QList<int>{};
        QTest::addRow("captures, returns a task without suspending")
            << QStringLiteral("auto f = [this] { return requestPage(1); };\nauto g = [this]() -> QCoro::Task<int> { return h(); };\n")
            << QList<int>{};
        QTest::addRow("a capturing lambda inside a coroutine lambda that captures nothing")
            << QStringLiteral("run([](C* c) -> QCoro::Task<void> {\n    auto done = [c] { c->ready(); };\n"
                              "    co_await c->wait();\n    done();\n}(this));\n")
            << QList<int>{};
        QTest::addRow("a capturing coroutine lambda inside one that captures nothing")
            << QStringLiteral("run([](C* c) -> QCoro::Task<void> {\n    auto inner = [c]() -> QCoro::Task<void> {\n"
                              "        co_await c->wait();\n    };\n    co_return;\n}(this));\n")
            << QList<int>{2};
        QTest::addRow("words in comments and strings")
            << QStringLiteral("// [this]() -> Task { co_await x; }\n/* [&] { co_return; } */\n"
                              "auto s = \"[this] { co_await y; }\";\nauto r = R\"x([=] { co_yield 1; })x\";\n")
            << QList<int>{};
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
        QTest::addRow("character literals with their prefixes")
            << QStringLiteral("f(L'\"', U'\\'', u8'\"', 0xFF'FF, [&] { co_return; });\n")
            << QList<int>{1};
    }
    void scanFindsCapturingCoroutineLambdas()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QList<int> found;
        for (const auto& finding : capturingCoroutineLambdas(source))
            found << finding.line;
        QCOMPARE(found, lines);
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
        const QString root = QStringLiteral(VENDROVA_APP_SOURCE_DIR);
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        QList<std::pair<QString, QString>> out;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            out.append({path.mid(root.size() + 1), QString::fromUtf8(file.readAll())});
        }
        if (out.size() <= 100)
            qFatal("app/ was not found");
        return out;
    }
};

VENDROVA_TEST_MAIN(TestCoroutineLambdas)
#include "tst_coroutine_lambdas.moc"
