// The C embedding interface (the one the Windows host uses) over the Qt
// engine: creating the engine and its view, running the application with its
// arguments, the next-frame callback, and plugin channels carrying JSON
// messages and responses.
#include "test_env.h"

#include "engine/embedding_c.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

namespace {

// Owns the texts a VendrovaEngineProperties points at.
struct Properties {
    // argv is filled only after argumentTexts is complete, because growing the vector of strings
    // can move the characters that earlier c_str pointers refer to. Use an instance in place: a
    // copy's value would still point into the original's storage.
    explicit Properties(const QString& library, const QStringList& arguments = {})
        : library(library.toUtf8())
    {
        for (const QString& a : arguments)
            argumentTexts.push_back(a.toStdString());
        for (const std::string& a : argumentTexts)
            argv.push_back(a.c_str());
        value.assets_path = "assets";
        value.icu_data_path = "icudtl.dat";
        // this-> picks the member, which the constructor parameter of the same name hides; the
        // pointer stays valid as long as the struct.
        value.aot_library_path = this->library.constData();
        value.entrypoint_argc = static_cast<int>(argv.size());
        value.entrypoint_argv = argv.data();
    }
    QByteArray library;
    std::vector<std::string> argumentTexts;
    std::vector<const char*> argv;
    // Value-initialised, so fields not set in the constructor start zeroed.
    VendrovaEngineProperties value{};
};

// What onMessage replies with, and what it saw in the last message.
struct Plugin {
    QByteArray response;
    QString channel;
    QJsonObject received;
    int calls = 0;
};

void onMessage(VendrovaMessengerRef messenger, const char* channel, const uint8_t* message, size_t size,
               VendrovaMessageResponseHandle response, void* userData)
{
    // userData is the Plugin given to VendrovaMessengerSetCallback.
    auto* plugin = static_cast<Plugin*>(userData);
    ++plugin->calls;
    plugin->channel = QString::fromUtf8(channel);
    // Bytes that are not a JSON object decode to an empty object.
    plugin->received = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(message), qsizetype(size))).object();
    // The configured response goes back byte for byte, even when it is empty.
    VendrovaMessengerSendResponse(messenger, response, reinterpret_cast<const uint8_t*>(plugin->response.constData()),
                                  static_cast<size_t>(plugin->response.size()));
}

} // namespace

class TestEmbeddingC : public QObject {
    Q_OBJECT
private slots:
    void init();
    void createRefusesWhatCannotRun();
    void runsTheApplicationInAViewOfTheGivenSize();
    void pluginChannelsCarryJsonMessages_data();
    void pluginChannelsCarryJsonMessages();

private:
    QStringList recorded() const;
    QTemporaryDir m_dir;
};

// Runs before each test function: clears the shared record file and points the test application at
// it, so each test reads only its own lines.
void TestEmbeddingC::init()
{
    QFile::remove(m_dir.filePath("record.txt"));
    qputenv("VENDROVA_TEST_APP_RECORD", m_dir.filePath("record.txt").toUtf8());
}

QStringList TestEmbeddingC::recorded() const
{
    QFile file(m_dir.filePath("record.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file gives no lines; SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEmbeddingC::createRefusesWhatCannotRun()
{
    // A null properties pointer and a nonexistent library both fail at creation.
    QCOMPARE(VendrovaEngineCreate(nullptr), nullptr);
    Properties missing(m_dir.filePath("no-such-app.so"));
    QCOMPARE(VendrovaEngineCreate(&missing.value), nullptr);

    // A library without the application's entry: the engine cannot start,
    // so the view controller is not made (and takes the engine with it).
    Properties noEntry(QStringLiteral(VENDROVA_NO_ENTRY_APP));
    // The library loads, so creation succeeds; the missing entry only shows once the controller
    // tries to start the engine.
    VendrovaEngineRef engine = VendrovaEngineCreate(&noEntry.value);
    QVERIFY(engine);
    QCOMPARE(VendrovaViewControllerCreate(320, 240, engine), nullptr);
}

void TestEmbeddingC::runsTheApplicationInAViewOfTheGivenSize()
{
    Properties properties(QStringLiteral(VENDROVA_TEST_APP), {"a", QStringLiteral("caf\u00e9")});
    VendrovaEngineRef engine = VendrovaEngineCreate(&properties.value);
    QVERIFY(engine);
    VendrovaViewControllerRef controller = VendrovaViewControllerCreate(320, 240, engine);
    QVERIFY(controller);
    QCOMPARE(VendrovaViewControllerGetEngine(controller), engine);

    auto* window = static_cast<QWindow*>(VendrovaViewGetNativeWindow(VendrovaViewControllerGetView(controller)));
    QVERIFY(qobject_cast<QQuickWindow*>(window));
    QCOMPARE(window->size(), QSize(320, 240));
    QVERIFY(!window->isVisible());

    int frames = 0;
    // A captureless lambda converts to the plain function pointer the C interface takes; userData
    // hands it the frames counter.
    VendrovaEngineSetNextFrameCallback(engine, [](void* count) { ++*static_cast<int*>(count); }, &frames);
    VendrovaViewControllerForceRedraw(controller);
    QTRY_COMPARE_WITH_TIMEOUT(frames, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(recorded().contains(QStringLiteral("arg:caf\u00e9")), 10000);
    // The entry records its arguments first, in argv order, before its window_manager line.
    QCOMPARE(recorded().mid(0, 2), (QStringList{"arg:a", QStringLiteral("arg:caf\u00e9")}));

    // Qt handles its own window's messages; the engine takes none.
    intptr_t result = 7;
    // Returning false leaves result as it was given, 7.
    QVERIFY(!VendrovaViewControllerHandleTopLevelWindowProc(controller, window, 0x0005, 0, 0, &result));
    QCOMPARE(result, intptr_t(7));
    // Even a null monitor gives a positive DPI.
    QVERIFY(VendrovaGetDpiForMonitor(nullptr) > 0);

    // Only the controller is destroyed; the engine is never released on its own here.
    VendrovaViewControllerDestroy(controller);
}

void TestEmbeddingC::pluginChannelsCarryJsonMessages_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("reply");
    // Each row pairs the plugin's raw response with the line the test application records: the
    // success value is wrapped as [{"echo":2}] and code and message are empty, so the line ends in
    // "::".
    QTest::newRow("success") << QByteArray(R"({"ok":true,"value":{"echo":2}})") << R"(reply:ok:[{"echo":2}]::)";
    QTest::newRow("error") << QByteArray(R"({"ok":false,"code":"denied","message":"No"})")
                           << "reply:error:[null]:denied:No";
    // An empty response and one that is not JSON both become errors with their own codes, and the
    // value is null.
    QTest::newRow("empty: not implemented") << QByteArray() << "reply:error:[null]:not_implemented:not implemented";
    QTest::newRow("not JSON") << QByteArray("{oops")
                              << "reply:error:[null]:invalid_response:The plugin's response is not a JSON object";
}

void TestEmbeddingC::pluginChannelsCarryJsonMessages()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, reply);
    Properties properties(QStringLiteral(VENDROVA_TEST_APP), {"--no-content", "--call=demo:greet"});
    // The engine is created inline; from here on it is reached only through the controller.
    VendrovaViewControllerRef controller = VendrovaViewControllerCreate(320, 240, VendrovaEngineCreate(&properties.value));
    QVERIFY(controller);
    VendrovaEngineRef engine = VendrovaViewControllerGetEngine(controller);

    // Registered before the event loop runs the application's entry, as a
    // host registers its plugins.
    VendrovaPluginRegistrarRef registrar = VendrovaEngineGetPluginRegistrar(engine, "demo");
    QVERIFY(registrar);
    // Asking again for the same name returns the same registrar.
    QCOMPARE(VendrovaEngineGetPluginRegistrar(engine, "demo"), registrar);
    // Aggregate initialisation sets only response; the other fields start empty or zero.
    Plugin plugin{response};
    VendrovaMessengerSetCallback(VendrovaPluginRegistrarGetMessenger(registrar), "demo", &onMessage, &plugin);

    QTRY_VERIFY_WITH_TIMEOUT(!recorded().filter(QStringLiteral("reply:")).isEmpty(), 10000);
    // Exactly one reply line, so the call was answered once.
    QCOMPARE(recorded().filter(QStringLiteral("reply:")), QStringList{reply});
    QCOMPARE(plugin.calls, 1);
    QCOMPARE(plugin.channel, QStringLiteral("demo"));
    // The plugin sees the call as a JSON object holding the method name and the arguments the test
    // application sent.
    const QJsonObject expected{{"method", "greet"},
                               {"arguments", QJsonObject{{"n", 1}, {"text", QStringLiteral("caf\u00e9")}}}};
    QCOMPARE(plugin.received, expected);

    VendrovaViewControllerDestroy(controller);
}

VENDROVA_TEST_MAIN(TestEmbeddingC)
#include "tst_embedding_c.moc"
