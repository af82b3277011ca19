// The program's command line as the application receives it.
#include "test_env.h"

#include "command_line.h"

#include <QGuiApplication>
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
};

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QByteArrayList>("argv"); // program name first
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no arguments") << QByteArrayList{"vendrova"} << QStringList{};
    QTest::newRow("a, b") << QByteArrayList{"vendrova", "a", "b"} << QStringList{"a", "b"};
    QTest::newRow("UTF-8 and spaces") << QByteArrayList{"/opt/vendrova", "caf\xc3\xa9", "two words"} << QStringList{"café", "two words"};
    QTest::newRow("empty argument") << QByteArrayList{"vendrova", "", "x"} << QStringList{"", "x"};
    // Arguments that are not valid UTF-8, whether from a stray byte or a cut-off sequence, become
    // empty strings but keep their position, so the next argument stays at its index.
    QTest::newRow("invalid byte keeps its place empty") << QByteArrayList{"vendrova", "a", "b\xff", "c"} << QStringList{"a", "", "c"};
    QTest::newRow("truncated sequence") << QByteArrayList{"vendrova", "\xe2\x9c"} << QStringList{""};
}

void TestCommandLine::arguments()
{
    QFETCH(QByteArrayList, argv);
    QFETCH(QStringList, expected);
    // The pointers point into the QByteArrays held by argv, which stay alive until after the call
    // and so form an argv as main would receive it.
    std::vector<const char*> raw;
    for (const QByteArray& a : argv)
        raw.push_back(a.constData());
    // argc is the pointer count, so {"vendrova", "a", "b"} gives 3 and must yield {"a", "b"}.
    QCOMPARE(commandLineArguments(int(raw.size()), raw.data()), expected);
}

VENDROVA_TEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
