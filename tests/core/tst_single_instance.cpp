// One program per profile: the guard that the start-up takes before it opens
// the profile's files, two of them on one folder as two starts would hold
// them (the starts of the real program: tests/host).
#include "core/single_instance.h"
#include "storage/database/database_executor.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // The second start on a folder finds the first, which comes forward
    // when asked; a start on another folder is not affected.
    void secondStartFindsTheFirst()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("profile/data"));
        SingleInstance first(folder);
        QVERIFY(first.acquire());
        QVERIFY(first.holdsProfile());
        QVERIFY(first.acquire());   // taking it again changes nothing
        QVERIFY(QFile::exists(folder + QStringLiteral("/vendrova.lock")));
        QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);

        SingleInstance second(folder);
        QVERIFY(!second.acquire());
        QVERIFY(!second.holdsProfile());
        QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
        QCOMPARE(second.serverName(), first.serverName());
        // The second start asks from its own process; here from another
        // thread, so that the first can answer on this one.
        auto asked = std::async(std::launch::async, [&second] { return second.askHolderToComeForward(5000); });
        QTRY_COMPARE_WITH_TIMEOUT(forward.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
        QVERIFY(asked.get());

        SingleInstance elsewhere(dir.filePath(QStringLiteral("other profile")));
        QVERIFY(elsewhere.acquire());
        QVERIFY(elsewhere.serverName() != first.serverName());
    }

    // Once the first has ended, the next start takes the profile.
    void profileFreeOnceTheFirstEnded()
    {
        QTemporaryDir dir;
        {
            SingleInstance first(dir.path());
            QVERIFY(first.acquire());
        }
        SingleInstance next(dir.path());
        QVERIFY(next.acquire());
        // Nobody answers for a profile that nobody holds.
        SingleInstance late(dir.filePath(QStringLiteral("free")));
        QVERIFY(!late.askHolderToComeForward(300));
    }

    // A lock left by a program that did not end cleanly (its process is
    // gone) does not keep the profile, however recent.
    void lockOfAnEndedProcessIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList{});
        QVERIFY(gone.waitForStarted(10000));
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        QFile lock(dir.filePath(QStringLiteral("vendrova.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                   + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                   + QSysInfo::bootUniqueId() + '\n');
        lock.close();
        SingleInstance next(dir.path());
        QVERIFY(next.acquire());
        SingleInstance after(dir.path());
        QVERIFY(!after.acquire());
        QCOMPARE(after.holderPid(), QCoreApplication::applicationPid());
    }

    // The lock lies beside the database: the database's default file is in
    // the profile's folder.
    void lockLiesBesideTheDatabase()
    {
        const QString folder = SingleInstance::profileFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(QFileInfo(DatabaseExecutor::defaultPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(QFileInfo(folder).absoluteFilePath(), QFileInfo(TestEnvironment::documentsDir()).absoluteFilePath());
    }

    // Starts of the program as separate processes: one with another data
    // folder but the same documents folder (so the same database) finds the
    // profile held; one with another documents folder (another database)
    // takes its own.
    void startsWithTheSameDatabaseFolder_data()
    {
        QTest::addColumn<bool>("sameHome");
        QTest::addColumn<bool>("sameDataFolder");
        QTest::addColumn<bool>("held");
        QTest::newRow("other data folder, same documents") << true << false << false;
        QTest::newRow("same data folder, same documents") << true << true << false;
        QTest::newRow("same data folder, other documents") << false << true << true;
    }
    void startsWithTheSameDatabaseFolder()
    {
        QFETCH(bool, sameHome);
        QFETCH(bool, sameDataFolder);
        QFETCH(bool, held);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto start = [&](QProcess& p, const QString& home, const QString& data) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VENDROVA_PROFILE_CHILD"), QStringLiteral("1"));
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), data);
            env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
            p.setProcessEnvironment(env);
            p.setProgram(QCoreApplication::applicationFilePath());
            p.start();
            return p.waitForStarted(10000);
        };
        auto said = [](QProcess& p) {
            QByteArray line;
            while (!line.endsWith('\n') && p.waitForReadyRead(20000))
                line += p.readAllStandardOutput();
            return line.trimmed();
        };
        QProcess first;
        QVERIFY(start(first, dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("data-a"))));
        QCOMPARE(said(first), QByteArray("held"));

        QProcess second;
        QVERIFY(start(second, dir.filePath(sameHome ? QStringLiteral("home") : QStringLiteral("other home")),
                      dir.filePath(sameDataFolder ? QStringLiteral("data-a") : QStringLiteral("data-b"))));
        QCOMPARE(said(second), held ? QByteArray("held") : QByteArray("refused"));
        if (held) {
            second.closeWriteChannel();
            QVERIFY(second.waitForFinished(20000));
        } else {
            QVERIFY(second.waitForFinished(20000));
            QCOMPARE(second.exitCode(), 3);
        }
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
    }
};

namespace {
// A start as the program makes it, in a process of its own with the
// environment the test gave it: takes the profile of its folders, says
// "held" and keeps it until its input closes, or says "refused".
int profileChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(SingleInstance::profileFolder());
    if (!instance.acquire()) {
        std::printf("refused\n");
        std::fflush(stdout);
        return 3;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VENDROVA_PROFILE_CHILD"))
        return profileChild(argc, argv);
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestSingleInstance tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_single_instance.moc"
