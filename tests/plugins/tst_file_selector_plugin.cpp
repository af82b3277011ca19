// The file_selector plugin through the app's FileSelector client: first
// with a stand-in desktop portal on a private D-Bus session (this program
// run again with "--fake-portal", a process of its own as the real portal
// is), then, once that portal has gone, with Qt's own file dialog.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include "channel_call.h"
#include "file_selector/file_selector_plugin.h"
#include "plugin_test_support.h"
#include "services/platform/file_selector.h"
#include "test_env.h"

namespace {
// The portal's well-known bus name and object path, which the fake claims on the private session
// bus, so the plugin's portal calls reach the fake and no other portal.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kControlPath = QStringLiteral("/control");
// A second object and interface outside the portal API, through which the test process sets the
// fake's next answer and reads back what the last OpenFile call asked for.
const QString kControlInterface = QStringLiteral("com.vendrova.test.PortalControl");

// One filter rule as a D-Bus struct of uint and string; the checks in portalChosenFile expect type
// 0 for a glob and 1 for a MIME type.
struct Rule {
    uint type = 0;
    QString pattern;
};
// A named filter with its rules, marshalled as a struct of a string and an array of Rule structs.
struct Filter {
    QString name;
    QList<Rule> rules;
};
} // namespace
// The metatype declarations let QVariant and QDBusArgument carry these types; runFakePortal also
// registers them with qDBusRegisterMetaType before it exports anything.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Filter)
namespace {
// The writing and reading operators of each struct keep the same field order inside one structure;
// changing one side alone would decode filters wrongly.
QDBusArgument& operator<<(QDBusArgument& a, const Rule& r)
{
    a.beginStructure();
    a << r.type << r.pattern;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Rule& r)
{
    a.beginStructure();
    a >> r.type >> r.pattern;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Filter& f)
{
    a.beginStructure();
    a << f.name << f.rules;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Filter& f)
{
    a.beginStructure();
    a >> f.name >> f.rules;
    a.endStructure();
    return a;
}
} // namespace

// org.freedesktop.portal.FileChooser: OpenFile answers the request's path
// and, after a delay, sends Response on it with what the test set.
class FakeFileChooser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // Code sent in the Response signal: 0 with uris gives a chosen file; portalNoFile uses 1 and 2
    // for a dialog that ended with no file.
    uint response = 0;
    QStringList uris;
    // Milliseconds between OpenFile returning and Response being sent; oneDialogAtATime sets 1500
    // so that a second request arrives while the first is still open.
    int delayMs = 100;
    // What the last call asked for, as text for the test.
    QString lastCall;

public slots:
    // Because its last parameter is a QDBusMessage, QtDBus passes in the incoming call, whose
    // service() is the caller's unique bus name.
    QDBusObjectPath OpenFile(const QString& parent, const QString& title, const QVariantMap& options,
                             const QDBusMessage& message)
    {
        // The request path comes from the caller's unique name without its leading colon and with
        // dots turned to underscores, plus its handle_token; e.g. ":1.42" with token "t1" gives
        // ".../request/1_42/t1", the path the client listens on for Response.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = kPath + QStringLiteral("/request/") + sender + u'/' + options.value("handle_token").toString();
        // Each option is kept as name=value text, so the tests can check it with contains() and
        // need not decode the options themselves.
        QStringList parts{QStringLiteral("parent=") + parent, QStringLiteral("title=") + title,
                          QStringLiteral("multiple=") + options.value("multiple").toString(),
                          QStringLiteral("modal=") + options.value("modal").toString(),
                          QStringLiteral("accept=") + options.value("accept_label").toString()};
        QList<Filter> filters;
        // The filters option comes as a QDBusArgument inside the variant and is read into Filter
        // values with the operators above.
        options.value("filters").value<QDBusArgument>() >> filters;
        for (const Filter& f : filters) {
            QStringList rules;
            for (const Rule& r : f.rules)
                rules << QString::number(r.type) + u':' + r.pattern;
            parts << f.name + u'[' + rules.join(u',') + u']';
        }
        lastCall = parts.join(u';');
        // The answer is copied now, so an Answer call from the test before the timer fires does
        // not change what this request receives.
        const uint code = response;
        const QStringList files = uris;
        // Response goes out only after OpenFile has returned the path, which gives the client time
        // to subscribe to that path first.
        QTimer::singleShot(delayMs, this, [path, code, files] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << code << QVariantMap{{QStringLiteral("uris"), files}};
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(path);
    }
};

// Exported at the control path: Answer sets what the chooser sends for later requests, and
// LastCall returns the text of the last OpenFile call.
class PortalControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vendrova.test.PortalControl")
public:
    explicit PortalControl(FakeFileChooser* chooser) : m_chooser(chooser) {}
public slots:
    void Answer(uint response, const QStringList& uris, int delayMs)
    {
        m_chooser->response = response;
        m_chooser->uris = uris;
        m_chooser->delayMs = delayMs;
    }
    QString LastCall() { return m_chooser->lastCall; }

private:
    FakeFileChooser* m_chooser;
};

// Body of the child process: registers the marshalling types, exports both objects, then claims
// the service name; "ready" is printed only when all three have worked, and any failure exits with
// 1.
int runFakePortal(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Rule>();
    qDBusRegisterMetaType<QList<Rule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    FakeFileChooser chooser;
    PortalControl control(&chooser);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &chooser, QDBusConnection::ExportAllSlots)
        || !bus.registerObject(kControlPath, &control, QDBusConnection::ExportAllSlots) || !bus.registerService(kService))
        return 1;
    // stdout is a pipe to the parent, so it is flushed at once, or initTestCase could wait for a
    // line still sitting in the buffer.
    printf("ready\n");
    fflush(stdout);
    return app.exec();
}

// A registrar whose engine has a window, as the program's has.
class WindowRegistrar : public TestRegistrar {
public:
    QWindow* window() override { return &m_window; }
    QQuickWindow m_window;
};

class TestFileSelectorPlugin : public QObject {
    Q_OBJECT
    QProcess m_portal;
    std::unique_ptr<WindowRegistrar> m_registrar;

    // Makes a blocking call on the control interface and returns the first reply argument, or an
    // empty QVariant when the reply carries none, as for the void Answer.
    QVariant control(const char* method, const QVariantList& args = {})
    {
        QDBusInterface c(kService, kControlPath, kControlInterface);
        const QDBusMessage reply = c.callWithArgumentList(QDBus::Block, QString::fromLatin1(method), args);
        return reply.arguments().value(0);
    }
    static QList<FileTypeGroup> images() { return {FileSelector::imageGroup()}; }
    // Calls openFile on the channel directly, not through FileSelector, so the test sees the raw
    // reply, including error codes such as already_active.
    ChannelReply pick(const QVariantMap& arguments)
    {
        const engine::MethodChannel channel = PlatformChannels::channel("file_selector");
        return invokeChannel(channel, "openFile", arguments);
    }

private slots:
    // Starts this same program with --fake-portal; stderr is forwarded while stdout stays
    // readable, and the wait also ends if the child exits, so a failed start fails the "ready"
    // comparison.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        m_portal.setProgram(QCoreApplication::applicationFilePath());
        m_portal.setArguments({QStringLiteral("--fake-portal")});
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start();
        QVERIFY(m_portal.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_portal.canReadLine() || m_portal.state() != QProcess::Running, 20000);
        QCOMPARE(m_portal.readLine().trimmed(), QByteArray("ready"));
    }
    void cleanupTestCase()
    {
        m_portal.kill();
        m_portal.waitForFinished(5000);
    }
    void init()
    {
        // A fresh registrar and plugin for each test function, so a dialog left open by one test
        // cannot refuse the next with already_active.
        m_registrar = std::make_unique<WindowRegistrar>();
        FileSelectorPluginRegisterWithRegistrar(m_registrar.get());
    }
    void cleanup() { m_registrar.reset(); }

    // The portal's dialog: the chosen file comes back as a local path; the
    // picture filter goes as globs (both cases) and MIME types.
    void portalChosenFile()
    {
        // Response 0 with one percent-encoded file URI after 200 ms; the expected result is the
        // local path with %20 decoded to a space.
        control("Answer", {0u, QStringList{QStringLiteral("file:///home/ada/Pictures/shop%20front.JPG")}, 200});
        const std::optional<QString> path = awaitTask(FileSelector::openFile(images(), QStringLiteral("Use picture")));
        QCOMPARE(path, std::optional<QString>(QStringLiteral("/home/ada/Pictures/shop front.JPG")));
        const QString call = control("LastCall").toString();
        QVERIFY2(call.contains("multiple=false"), qPrintable(call));
        QVERIFY2(call.contains("modal=true"), qPrintable(call));
        QVERIFY2(call.contains("accept=Use picture"), qPrintable(call));
        // The image group's globs are sent in both lower and upper case, each with type 0, ahead
        // of the MIME rules.
        QVERIFY2(call.contains("Images[0:*.jpg,0:*.JPG,0:*.jpeg,0:*.JPEG,0:*.png,0:*.PNG"), qPrintable(call));
        QVERIFY2(call.contains("1:image/jpeg"), qPrintable(call));
    }

    void portalNoFile_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::newRow("cancelled") << 1u << QStringList{};
        QTest::newRow("ended another way") << 2u << QStringList{};
        // A URI that is not file: counts as no file even with response 0.
        QTest::newRow("not a local file") << 0u << QStringList{QStringLiteral("https://example.com/a.png")};
        QTest::newRow("no uris") << 0u << QStringList{};
    }
    void portalNoFile()
    {
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        control("Answer", {response, uris, 100});
        QCOMPARE(awaitTask(FileSelector::openFile(images())), std::nullopt);
    }

    // One dialog at a time; the next one opens after the first answered.
    void oneDialogAtATime()
    {
        // The long delay keeps the first request pending while the second one is made.
        control("Answer", {0u, QStringList{QStringLiteral("file:///tmp/a.png")}, 1500});
        const engine::MethodChannel channel = PlatformChannels::channel("file_selector");
        ChannelReply first;
        bool firstDone = false;
        // The coroutine starts at once and runs until it awaits the channel call; it writes into
        // these locals, so the test must wait for firstDone before they go out of scope.
        [](const engine::MethodChannel* ch, ChannelReply* out, bool* done) -> QCoro::Task<void> {
            *out = co_await detail::channelCallTask(ch, QStringLiteral("openFile"), QVariantMap{});
            *done = true;
        }(&channel, &first, &firstDone);
        const ChannelReply second = pick({});
        QVERIFY(!second.ok);
        QCOMPARE(second.code, QStringLiteral("already_active"));
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
        QVERIFY(first.ok);
        QCOMPARE(first.value.toString(), QStringLiteral("/tmp/a.png"));
        // After the first dialog has answered, a new request is accepted again and gets the new
        // answer.
        control("Answer", {0u, QStringList{QStringLiteral("file:///tmp/b.png")}, 50});
        QCOMPARE(pick({}).value.toString(), QStringLiteral("/tmp/b.png"));
    }

    // Without a portal, Qt's own file dialog opens over the window with the
    // same filter.
    void qtDialogWithoutPortal()
    {
        // Stops the portal and waits until its bus name has gone from the bus, so the plugin
        // cannot find a portal and falls back to Qt's dialog.
        m_portal.kill();
        m_portal.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService), 10000);

        // A real file in the test documents folder for the dialog to pick; its content does not
        // matter.
        QDir dir(TestEnvironment::documentsDir());
        QVERIFY(dir.mkpath("."));
        const QString file = dir.filePath("stock photo.png");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("png");
        f.close();

        std::optional<QString> result;
        bool done = false;
        [](std::optional<QString>* out, bool* d) -> QCoro::Task<void> {
            auto call = FileSelector::openFile({FileSelector::imageGroup()});
            *out = co_await std::move(call);
            *d = true;
        }(&result, &done);
        // Polls until the plugin has created its dialog, since the coroutine above has only
        // started the request.
        QTRY_VERIFY_WITH_TIMEOUT(FileSelectorPluginOpenDialogForTests() != nullptr, 10000);
        QObject* dialog = FileSelectorPluginOpenDialogForTests();
        const QStringList filters = dialog->property("nameFilters").toStringList();
        // Qt's dialog gets lower-case globs only, with more extensions than the portal test
        // checks, all in one name filter.
        QCOMPARE(filters.value(0), QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.gif *.bmp)"));
        // The dialog must open over the registrar's window, the one WindowRegistrar returns.
        QCOMPARE(dialog->property("parentWindow").value<QWindow*>(), &m_registrar->m_window);
        // The user opens the folder and picks the file.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.absolutePath()));
        // The pauses give the dialog time to take in the folder before the file is selected and
        // then accepted.
        QTest::qWait(500);
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
        QTest::qWait(200);
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(result, std::optional<QString>(file));
        // The plugin clears its dialog once it has answered; the cancel case below depends on a
        // new one being created.
        QTRY_VERIFY_WITH_TIMEOUT(FileSelectorPluginOpenDialogForTests() == nullptr, 10000);

        // Cancelled.
        done = false;
        [](std::optional<QString>* out, bool* d) -> QCoro::Task<void> {
            auto call = FileSelector::openFile({FileSelector::imageGroup()});
            *out = co_await std::move(call);
            *d = true;
        }(&result, &done);
        QTRY_VERIFY_WITH_TIMEOUT(FileSelectorPluginOpenDialogForTests() != nullptr, 10000);
        // Rejecting the dialog ends the request with no file, i.e. std::nullopt.
        QMetaObject::invokeMethod(FileSelectorPluginOpenDialogForTests(), "reject");
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(result, std::nullopt);
    }
};

int main(int argc, char** argv)
{
    // The child started by initTestCase runs only the fake portal and never reaches the tests.
    if (argc > 1 && qstrcmp(argv[1], "--fake-portal") == 0)
        return runFakePortal(argc, argv);
    // Runs itself again inside a D-Bus session of its own, so that no
    // portal of the machine answers.
    if (!qEnvironmentVariableIsSet("VENDROVA_PRIVATE_BUS")) {
        // Set before exec, so the copy that dbus-run-session starts finds the variable and runs
        // the tests instead of starting another session.
        setenv("VENDROVA_PRIVATE_BUS", "1", 1);
        // dbus-run-session -- followed by this program's own argv, null-terminated as execvp
        // requires.
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        // execvp returns only when it failed, e.g. when dbus-run-session is not on PATH.
        perror("dbus-run-session");
        return 1;
    }
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestFileSelectorPlugin tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_file_selector_plugin.moc"
