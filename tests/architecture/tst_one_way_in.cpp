// One way in: no code outside the backend client makes a network access
// manager of its own, sends a request past the client or reads a network
// reply whole, and no JSON text from outside is decoded but by the
// program's readers (one_way_in.h says which
// and why). The scan is tried first on planted sources, each of which must
// fail it, then holds over the program's own sources.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "one_way_in.h"
#include "planted_sources.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using one_way_in::Allowed;

namespace {

// The program's folders of C++: the application, the realtime client, the
// engine, its plugins and the hosts. (json/ is the JSON type itself.)
const QStringList kProgramFolders = {u"app"_s, u"socketio"_s, u"engine"_s, u"plugins"_s, u"linux_host"_s,
                                     u"windows_host"_s};

// Besides the faults and the number of files read, this records which allowed exceptions the scan
// actually used.
struct TreeResult {
    QStringList faults;
    // Holds addresses of table entries; everyExceptionIsStillNeeded looks entries up by address,
    // so this only works while faultsIn records pointers into the same table that
    // pendingExceptions returns.
    QList<const Allowed*> usedExceptions;
    int files = 0;
};

// Every C++ source of the program's folders under `root`.
TreeResult scanTree(const QString& root)
{
    TreeResult result;
    const QDir base(root);
    // Only C++ is scanned, in the .cpp, .h, .hpp and .cc forms, across every folder in
    // kProgramFolders.
    for (const QString& path : sourcesUnder(root, kProgramFolders, {u"*.cpp"_s, u"*.h"_s, u"*.hpp"_s, u"*.cc"_s})) {
        QFile file(path);
        const QString relative = base.relativeFilePath(path);
        // A file that cannot be opened is reported as a fault, not skipped, and is not counted.
        if (!file.open(QIODevice::ReadOnly)) {
            result.faults << relative + u": cannot be read"_s;
            continue;
        }
        ++result.files;
        // One list of used exceptions is shared by every file, so an exception counts as used if
        // any file in the tree needed it.
        result.faults << one_way_in::faultsIn(relative, QString::fromUtf8(file.readAll()), &result.usedExceptions);
    }
    return result;
}

// One source for the root, shared by the three tests that read the program's own tree.
QString sourceRoot()
{
    return QString::fromUtf8(VENDROVA_SOURCE_DIR);
}

} // namespace

class TestOneWayIn : public QObject {
    Q_OBJECT
private slots:
    // Planted sources, each in a small tree of its own: which lines the
    // check refuses.
    void plantedDoors_data()
    {
        // Same row layout as the other architecture tests: the pretended path, the text, and the
        // exact "path:line: kind" lines expected.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // These texts are compared whole with the lines faultsIn writes, so they must match its
        // wording exactly.
        const QString manager = u"a network access manager made by hand"_s;
        const QString past = u"a request sent past the client"_s;
        const QString readAll = u"readAll() of a network reply"_s;
        const QString json = u"a JSON parse of outside text"_s;

        // A manager of its own.
        QTest::newRow("a manager on the stack")
            << u"app/services/update.cpp"_s << QByteArray("void f()\n{\n    QNetworkAccessManager manager;\n}\n")
            << QStringList{u"app/services/update.cpp:3: "_s + manager};
        QTest::newRow("a manager as a member")
            << u"app/services/crash/sender.h"_s << QByteArray("class S {\n    QNetworkAccessManager m_nam{this};\n};\n")
            << QStringList{u"app/services/crash/sender.h:2: "_s + manager};
        // Making one with new is caught, whatever the variable is called.
        QTest::newRow("a manager made with new")
            << u"app/controllers/x/c.cpp"_s << QByteArray("auto* nam = new QNetworkAccessManager(this);\n")
            << QStringList{u"app/controllers/x/c.cpp:1: "_s + manager};
        // A manager named only as a template argument is still caught, in a plugin folder as well
        // as in app/.
        QTest::newRow("a manager in a smart pointer")
            << u"plugins/maps/p.cpp"_s << QByteArray("auto nam = std::make_unique<QNetworkAccessManager>();\n")
            << QStringList{u"plugins/maps/p.cpp:1: "_s + manager};
        QTest::newRow("a class built on the manager")
            << u"app/core/images.h"_s
            << QByteArray("class Images : public QNetworkAccessManager {\n    using QNetworkAccessManager::QNetworkAccessManager;\n};\n")
            << QStringList{u"app/core/images.h:1: "_s + manager};
        QTest::newRow("a QML engine's factory of managers")
            << u"app/core/factory.h"_s << QByteArray("class F final\n    : public QQmlNetworkAccessManagerFactory\n{\n};\n")
            << QStringList{u"app/core/factory.h:2: "_s + manager};
        // A temporary that is used once and dropped is still a manager of its own.
        QTest::newRow("a temporary manager")
            << u"engine/src/e.cpp"_s << QByteArray("QNetworkAccessManager{}.get(request);\n")
            << QStringList{u"engine/src/e.cpp:1: "_s + manager};

        // A request sent past the client.
        QTest::newRow("the client's manager taken to send on")
            << u"app/controllers/x/c.cpp"_s << QByteArray("auto* r = ApiClient::network()->get(request);\n")
            << QStringList{u"app/controllers/x/c.cpp:1: "_s + past};
        QTest::newRow("a reply handled")
            << u"app/services/s.cpp"_s
            << QByteArray("auto* r = manager()->get(request);\nconnect(r, &QNetworkReply::finished, this, done);\n")
            << QStringList{u"app/services/s.cpp:2: "_s + past};

        // A reply read whole.
        QTest::newRow("readAll of a reply")
            << u"app/services/update.cpp"_s
            << QByteArray("#include <QNetworkReply>\n\nvoid f(QNetworkReply* r)\n{\n    const QByteArray b = r->readAll();\n}\n")
            << QStringList{u"app/services/update.cpp:1: "_s + past, u"app/services/update.cpp:3: "_s + past,
                           u"app/services/update.cpp:5: "_s + readAll};
        // With no reply type anywhere in the file, readAll on pictureReply is still reported: the
        // variable's name alone is enough.
        QTest::newRow("readAll of something named a reply")
            << u"app/controllers/x/c.cpp"_s << QByteArray("auto body = pictureReply->readAll();\n")
            << QStringList{u"app/controllers/x/c.cpp:1: "_s + readAll};
        // A reply used by value, with a dot instead of an arrow, is caught as well.
        QTest::newRow("readAll of a reply by value")
            << u"socketio/src/poll.cpp"_s << QByteArray("body += reply.readAll();\n")
            << QStringList{u"socketio/src/poll.cpp:1: "_s + readAll};

        // JSON decoded outside the readers.
        QTest::newRow("Qt's JSON reader")
            << u"app/services/update.cpp"_s << QByteArray("const auto doc = QJsonDocument::fromJson(body, &error);\n")
            << QStringList{u"app/services/update.cpp:1: "_s + json};
        // Both the short Json name and the full nlohmann::json name are caught, one fault per
        // line.
        QTest::newRow("the JSON library's reader")
            << u"app/models/m.cpp"_s << QByteArray("Json j = Json::parse(text);\nauto k = nlohmann::json::parse(t, nullptr, false);\n")
            << QStringList{u"app/models/m.cpp:1: "_s + json, u"app/models/m.cpp:2: "_s + json};
        // accept, sax_parse and ordered_json::parse are readers too, not only parse.
        QTest::newRow("the JSON library's other readers")
            << u"app/storage/s.cpp"_s
            << QByteArray("bool ok = Json::accept(t);\nJson::sax_parse(t, &handler);\nauto v = nlohmann::ordered_json::parse(t);\n")
            << QStringList{u"app/storage/s.cpp:1: "_s + json, u"app/storage/s.cpp:2: "_s + json,
                           u"app/storage/s.cpp:3: "_s + json};
        QTest::newRow("laid out over lines")
            << u"app/helpers/h.cpp"_s << QByteArray("auto doc =\n    QJsonDocument\n        ::fromJson(\n    text);\n")
            << QStringList{u"app/helpers/h.cpp:2: "_s + json};
        // Sharing a folder with one of the readers does not allow a parse; only the reader's own
        // path does.
        QTest::newRow("a reader's door elsewhere in its layer")
            << u"app/helpers/other.cpp"_s << QByteArray("Json j = Json::parse(text);\n")
            << QStringList{u"app/helpers/other.cpp:1: "_s + json};
        // push.cpp sits beside the pull's reader but is not it, so its parse is refused.
        QTest::newRow("a pull file that is not the pull's reader")
            << u"app/services/sync/push.cpp"_s << QByteArray("Json j = Json::parse(text);\n")
            << QStringList{u"app/services/sync/push.cpp:1: "_s + json};
        // socket_service.cpp has an exception for another kind of door, so a manager of its own is
        // still refused there.
        QTest::newRow("an exception covers only its own kind")
            << u"app/services/socket_service.cpp"_s << QByteArray("QNetworkAccessManager m;\n")
            << QStringList{u"app/services/socket_service.cpp:1: "_s + manager};
        QTest::newRow("every kind in one file")
            << u"app/services/s.cpp"_s
            << QByteArray("QNetworkAccessManager nam;\nQNetworkReply* r = nam.get(q);\nauto d = QJsonDocument::fromJson(r->readAll());\n")
            << QStringList{u"app/services/s.cpp:1: "_s + manager, u"app/services/s.cpp:2: "_s + past,
                           u"app/services/s.cpp:3: "_s + readAll, u"app/services/s.cpp:3: "_s + json};

        // Not doors.
        QTest::newRow("comments and literals")
            << u"app/services/s.cpp"_s
            << QByteArray("// QNetworkAccessManager manager; ApiClient::network()->get(r);\n/* reply->readAll(); Json::parse(x) */\n"
                          "auto s = \"QJsonDocument::fromJson(x)\";\nauto r = R\"x(new QNetworkAccessManager)x\";\n")
            << none;
        // Declaring the class, taking a manager by pointer or reference, or naming its Operation
        // type makes no manager.
        QTest::newRow("a manager by pointer or reference")
            << u"app/services/s.cpp"_s
            << QByteArray("class QNetworkAccessManager;\nvoid f(QNetworkAccessManager* nam, QNetworkAccessManager& m,\n"
                          "       QNetworkAccessManager::Operation op);\n")
            << none;
        // readAll of a QFile is no fault when nothing in the file is a network reply.
        QTest::newRow("a file read whole, where no reply is")
            << u"app/services/cart.cpp"_s << QByteArray("QFile f(path);\nconst QByteArray b = f.readAll();\n") << none;
        // The program's own reader functions may be called, and naming Json::parse_error or
        // Json::parse_event_t is no parse.
        QTest::newRow("the readers called")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("const Json a = parseJson(response);\nconst Json b = parseJsonOrDiscarded(text);\n"
                          "catch (const Json::parse_error&) {}\nusing E = Json::parse_event_t;\n")
            << none;
        // Writing JSON with toJson decodes nothing from outside.
        QTest::newRow("writing JSON") << u"app/models/m.cpp"_s
                                      << QByteArray("auto t = QJsonDocument(object).toJson(QJsonDocument::Compact);\n")
                                      << none;
        // Everything is allowed in the client's own folder, app/api/, including all four kinds at
        // once.
        QTest::newRow("the client's own folder")
            << u"app/api/api_client.cpp"_s
            << QByteArray("QNetworkAccessManager* m = new QNetworkAccessManager();\nQNetworkReply* reply = m->get(q);\n"
                          "body = reply->readAll();\n"
                          "Json j = Json::parse(body);\n")
            << none;
        // json_depth.cpp is one of the readers, so its parse is allowed.
        QTest::newRow("the stored-text reader") << u"app/helpers/json_depth.cpp"_s
                                                << QByteArray("return Json::parse(t.begin(), t.end(), nullptr, false);\n")
                                                << none;
    }
    // faultsIn is wrapped in a lambda taking only the path and the text, because checkPlanted
    // passes just those two and no list of used exceptions is kept here.
    void plantedDoors()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // The same source planted in a tree fails the whole check.
        checkPlanted(
            path, text, expected, [](const QString& p, const QString& t) { return one_way_in::faultsIn(p, t); },
            [](const QString& root) { return scanTree(root).faults; });
    }

    // The program's own sources.
    void theProgramHasOneWayIn()
    {
        const QString root = sourceRoot();
        // Finding api_client.h confirms the root is the program's tree; the root is printed if it
        // is not.
        QVERIFY2(QFileInfo(root + u"/app/api/api_client.h"_s).isFile(), qPrintable(root));
        const TreeResult result = scanTree(root);
        // Without this a wrong root would read no files, find no faults and pass.
        QVERIFY2(result.files > 100, "the program's sources were not found");
        // Each on a line of its own: a failure message of QtTest is cut short.
        for (const QString& line : result.faults)
            qWarning().noquote() << "door from outside:" << line;
        QVERIFY2(result.faults.isEmpty(),
                 qPrintable(u"%1 door(s) from outside that do not go through the client or a reader, listed above"_s
                                .arg(result.faults.size())));
    }

    // An exception is there while its door is: one whose door has gone (or
    // moved into the client's folder) is removed from the table.
    void everyExceptionIsStillNeeded()
    {
        // The whole tree is scanned again just to learn which exceptions were used; an exception
        // that no file used is stale.
        const TreeResult result = scanTree(sourceRoot());
        QStringList stale;
        // Taking each entry by reference makes &a the table entry's own address, which is what
        // usedExceptions holds.
        for (const Allowed& a : one_way_in::pendingExceptions())
            if (!result.usedExceptions.contains(&a))
                stale << QString::fromLatin1(a.path) + u" ("_s + one_way_in::doorName(a.door) + u")"_s;
        // Each stale exception is printed on its own line, as its path and door kind, because a
        // QtTest failure message is cut short.
        for (const QString& line : stale)
            qWarning().noquote() << "exception no longer needed:" << line;
        QVERIFY2(stale.isEmpty(), "exceptions whose door has gone, listed above: remove them from one_way_in.h");
    }

    // Every place a reader allows exists: a reader renamed or moved does not
    // leave a hole in the table.
    void everyReaderExists()
    {
        // The reader paths in the table are relative to the source root.
        const QDir root(sourceRoot());
        for (const Allowed& a : one_way_in::readers()) {
            const QString path = QString::fromLatin1(a.path);
            // A path ending in '/' names a folder, which only has to exist; any other path must be
            // a file. On failure the path itself is the message.
            QVERIFY2(path.endsWith(u'/') ? root.exists(path) : QFileInfo(root.filePath(path)).isFile(), a.path);
        }
    }
};

VENDROVA_TEST_MAIN(TestOneWayIn)
#include "tst_one_way_in.moc"
