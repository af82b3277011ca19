// One program per profile: the guard that the start-up takes before it opens
// the profile's files, two of them on one folder as two starts would hold
// them (the starts of the real program: tests/host).
#include "core/single_instance.h"
#include "test_env.h"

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
};

VENDROVA_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
