// The qmllint check of scripts/test (tools/qmllint/qmllint_ratchet.cpp):
// run as CI runs it, on a planted QML file, against real qmllint. A new
// warning fails it and is shown; fewer warnings than allowed pass with a
// line to lower the count; a warning Qt's qmllint gives wrongly is not
// counted only when its entry gives a reason; a qmllint that cannot run
// never passes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// One unqualified access (the inner item reads the root's property by
// its bare name): one warning of qmllint.
const QByteArray kPlanted = "import QtQuick\n"
                            "Item {\n"
                            "    id: root\n"
                            "    property int size: 4\n"
                            "    Item { width: size }\n"
                            "}\n";

// Outcome of one ratchet run. The exit code stays -1 when the process times out or does not exit
// normally, so a hang or crash never matches an expected code of 0, 1 or 2.
struct Run {
    int exitCode = -1;
    QString output;
};

// Truncates, so each call replaces the files of the previous row. QVERIFY2 only returns from this
// helper: a failed open marks the test failed, but the caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}
} // namespace

// m_dir is one temporary root shared by every test. pages/Planted.qml is written once in
// initTestCase, while allowed.txt and wrong.txt are rewritten by each check.
class TestQmllintRatchet : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs the ratchet with both lists and the given qmllint. The arguments after "--" are passed
    // on for qmllint itself: bare mode, the Qt QML import folder, and the planted file, named
    // relative to --root. The qmllint parameter lets aLintThatDoesNotRunFails point at a path that
    // does not exist, or at /bin/true.
    Run check(const QByteArray& allowed, const QByteArray& wrong, const QString& qmllint = QStringLiteral(VENDROVA_QMLLINT))
    {
        writeFile(m_dir.filePath(u"allowed.txt"_s), allowed);
        writeFile(m_dir.filePath(u"wrong.txt"_s), wrong);
        QProcess ratchet;
        // Merged channels, so `output` holds stdout and stderr together, and the expected lines
        // are searched in both.
        ratchet.setProcessChannelMode(QProcess::MergedChannels);
        ratchet.start(QStringLiteral(VENDROVA_QMLLINT_RATCHET),
                      {u"--qmllint"_s, qmllint, u"--root"_s, m_dir.path(), u"--allowed"_s,
                       m_dir.filePath(u"allowed.txt"_s), u"--wrong"_s, m_dir.filePath(u"wrong.txt"_s), u"--"_s,
                       u"--bare"_s, u"-I"_s, QStringLiteral(VENDROVA_QT_QML_DIR), u"pages/Planted.qml"_s});
        Run run;
        // After 120 s without an end, the default Run (code -1, empty output) is returned, which
        // fails every row.
        if (!ratchet.waitForFinished(120000))
            return run;
        // A crash yields -1 rather than whatever exitCode() reports.
        run.exitCode = ratchet.exitStatus() == QProcess::NormalExit ? ratchet.exitCode() : -1;
        run.output = QString::fromUtf8(ratchet.readAll());
        return run;
    }

private slots:
    // pages/ must exist before the file is written. The name pages/Planted.qml is the one the
    // allowed lines and the expected report lines use.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"pages"_s));
        writeFile(m_dir.filePath(u"pages/Planted.qml"_s), kPlanted);
    }

    // Exit codes: 0 passes, 1 is more warnings than allowed, 2 is a list that cannot be used. The
    // planted file gives one warning. With "0 pages/Planted.qml" that is 1 over 0 and fails. With
    // "3" it is 1 of 3: it passes, but asks to lower the count to 1.
    void countsAgainstAllowed_data()
    {
        QTest::addColumn<QByteArray>("allowed");
        QTest::addColumn<QByteArray>("wrong");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says");
        const QByteArray noWrong = "# nothing qmllint gives wrongly\n";
        QTest::addRow("a new file with a warning")
            << QByteArray("# none\n") << noWrong << 1
            << QStringList{u"FAIL pages/Planted.qml: 1 warnings, 0 allowed"_s,
                           u"pages/Planted.qml:5:19: Unqualified access"_s, u"1 unqualified access"_s};
        QTest::addRow("one more warning than allowed")
            << QByteArray("0 pages/Planted.qml\n") << noWrong << 1
            << QStringList{u"FAIL pages/Planted.qml"_s, u"FAILED"_s};
        QTest::addRow("as many as allowed")
            << QByteArray("1 pages/Planted.qml\n") << noWrong << 0 << QStringList{u"passed"_s};
        QTest::addRow("fewer than allowed: lower the count")
            << QByteArray("3 pages/Planted.qml\n") << noWrong << 0
            << QStringList{u"pages/Planted.qml has 1 warnings, 3 allowed: lower its count in allowed.txt to 1"_s,
                           u"passed"_s};
        // A comment line just above a pattern is that entry's reason. "^Unqualified access"
        // matches the one warning, so it is not counted against "# none".
        QTest::addRow("a given-wrongly entry with its reason is not counted")
            << QByteArray("# none\n") << QByteArray("# The planted file's reason.\n^Unqualified access\n") << 0
            << QStringList{u"not counted, 1 given wrongly: The planted file's reason."_s, u"passed"_s};
        QTest::addRow("a given-wrongly entry without a reason is refused")
            << QByteArray("# none\n") << QByteArray("^Unqualified access\n") << 2
            << QStringList{u"needs its reason"_s};
        QTest::addRow("an allowed line that cannot be read")
            << QByteArray("one pages/Planted.qml\n") << noWrong << 2
            << QStringList{u"expected \"<count> <file>\""_s};
    }
    // Each expected line only has to appear somewhere in the output; their order is not checked.
    void countsAgainstAllowed()
    {
        QFETCH(QByteArray, allowed);
        QFETCH(QByteArray, wrong);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        const Run run = check(allowed, wrong);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));
        for (const QString& line : says)
            QVERIFY2(run.output.contains(line), qPrintable(u"missing \"%1\" in:\n%2"_s.arg(line, run.output)));
    }

    // A qmllint that does not run, or writes no report, is never a pass.
    void aLintThatDoesNotRunFails()
    {
        // A path that does not exist must end with 2 and "did not run". /bin/true exits 0 but
        // prints nothing, and must end with 2 and "gave no report": a lint that merely succeeds is
        // not a pass.
        const Run missing = check("1 pages/Planted.qml\n", "# none\n", m_dir.filePath(u"no-such-qmllint"_s));
        QVERIFY2(missing.exitCode == 2, qPrintable(missing.output));
        QVERIFY2(missing.output.contains(u"did not run"_s), qPrintable(missing.output));
        const Run silent = check("1 pages/Planted.qml\n", "# none\n", u"/bin/true"_s);
        QVERIFY2(silent.exitCode == 2, qPrintable(silent.output));
        QVERIFY2(silent.output.contains(u"gave no report"_s), qPrintable(silent.output));
    }
};

// TestEnvironment::prepare() runs before the application object is made. A QCoreApplication is
// enough here, since the tests only start processes and write files.
int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QCoreApplication app(argc, argv);
    TestQmllintRatchet tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_qmllint_ratchet.moc"
