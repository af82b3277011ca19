// One way to show a message and the theme's named colours: no message is
// put together by hand outside core/, no file keeps a message helper of its
// own, and no QML file writes a red or green as a number (one_message_way.h
// says what each means). The scan is tried first on planted sources, each
// of which must fail it (or pass, where it is no fault), then holds over the
// program's own sources.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "one_message_way.h"
#include "planted_sources.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// The result of one walk over a tree: every fault line found, and how many C++ and QML files were
// read, so a wrong or empty root can be told apart from a tree with no faults.
struct TreeResult {
    QStringList faults;
    // Counts .cpp and .h files alike; a file that could not be opened is counted neither here nor
    // in qmlFiles.
    int cppFiles = 0;
    int qmlFiles = 0;
};

// Every C++ and QML source under `root`/app.
TreeResult scanTree(const QString& root)
{
    TreeResult result;
    const QDir base(root);
    // Only the app folder is walked, for C++ sources, headers and QML files; files under core/ are
    // walked too, and the per-file check decides what they may do.
    for (const QString& path : sourcesUnder(root, {u"app"_s}, {u"*.cpp"_s, u"*.h"_s, u"*.qml"_s})) {
        QFile file(path);
        // Paths are made relative to the root, so root/app/components/Badge.qml becomes
        // app/components/Badge.qml, the form in which the planted rows write their expected lines.
        const QString relative = base.relativeFilePath(path);
        // A file that cannot be opened is reported as a fault rather than skipped, so a file the
        // scan never saw cannot let the check pass.
        if (!file.open(QIODevice::ReadOnly)) {
            result.faults << relative + u": cannot be read"_s;
            continue;
        }
        // The conditional yields a reference to one of the two counters, and that counter is
        // incremented; any name not ending in .qml (here .cpp or .h) counts as C++.
        ++(relative.endsWith(u".qml"_s) ? result.qmlFiles : result.cppFiles);
        // The text is decoded as UTF-8, and faultsIn is given the relative path, so every fault
        // line it returns starts with that path.
        result.faults << one_message_way::faultsIn(relative, QString::fromUtf8(file.readAll()));
    }
    return result;
}

} // namespace

// QtTest runs each private slot as a test; planted_data supplies the rows that planted runs once
// each.
class TestOneMessageWay : public QObject {
    Q_OBJECT
private slots:
    void planted_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        // Rows whose source must pass the check expect this empty list.
        const QStringList none;
        // The fault names are taken from one_message_way itself, so the expected lines follow its
        // wording.
        const QString byHand = one_message_way::faultName(one_message_way::Fault::ByHand);
        const QString helper = one_message_way::faultName(one_message_way::Fault::OwnHelper);
        const QString raw = one_message_way::faultName(one_message_way::Fault::RawColour);

        // Messages put together by hand.
        QTest::newRow("a snackbar helper of a controller's own")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("namespace {\nvoid showMessage(const QString& t, const QString& m, QRgb c)\n{\n"
                          "    SnackbarOptions o;\n    o.title = t;\n    o.backgroundColor = QColor::fromRgba(c);\n"
                          "    Snackbar::instance()->show(o);\n}\n}\n")
            << QStringList{u"app/controllers/x/c.cpp:4: "_s + byHand, u"app/controllers/x/c.cpp:7: "_s + byHand};
        QTest::newRow("the snackbar asked directly")
            << u"app/services/s.cpp"_s << QByteArray("void S::f()\n{\n    Snackbar :: instance() -> show(u\"T\"_s, m);\n    g();\n}\n")
            << QStringList{u"app/services/s.cpp:3: "_s + byHand};
        // In QML, calling Snackbar.show straight from a page also counts as a message put together
        // by hand.
        QTest::newRow("the snackbar from a page")
            << u"app/activities/a/Page.qml"_s << QByteArray("Item {\n    onClicked: Snackbar.show(\"Error\", \"No\")\n}\n")
            << QStringList{u"app/activities/a/Page.qml:2: "_s + byHand};

        // Helpers of a file's own.
        QTest::newRow("a C++ wrapper of the helper")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("namespace {\nvoid failed(const QString& m)\n{\n"
                          "    ToastHelper::show(MessageKind::Error, u\"Oops\"_s, m, {.durationMs = 2000});\n}\n}\n")
            << QStringList{u"app/controllers/x/c.cpp:2: "_s + helper};
        QTest::newRow("a C++ member that picks the kind")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("void C::tellIt(bool ok, const QString& m) const\n{\n    if (ok)\n"
                          "        ToastHelper::showSuccess(m);\n    else {\n        ToastHelper::showError(m);\n    }\n}\n")
            << QStringList{u"app/controllers/x/c.cpp:1: "_s + helper};
        QTest::newRow("a QML wrapper of the helper")
            << u"app/activities/a/Page.qml"_s
            << QByteArray("Item {\n    function toast(text) {\n        ToastHelper.tell(ToastHelper.Error, \"Error\", text)\n    }\n}\n")
            << QStringList{u"app/activities/a/Page.qml:2: "_s + helper};

        // Raw reds and greens.
        QTest::newRow("a red text and a green fill")
            << u"app/activities/a/Card.qml"_s
            << QByteArray("Rectangle {\n    color: \"#4CAF50\"\n    AppLabel { color: ok ? '#E53935' : AppColor.label }\n}\n")
            << QStringList{u"app/activities/a/Card.qml:2: "_s + raw, u"app/activities/a/Card.qml:3: "_s + raw};
        // Both an eight-digit colour with alpha in front and a three-digit short form count, and a
        // file under components/ is held to the same rule.
        QTest::newRow("with opacity, short, in a component")
            << u"app/components/Badge.qml"_s
            << QByteArray("Rectangle {\n    color: \"#CC2E7D32\"\n    border.color: \"#d33\"\n}\n")
            << QStringList{u"app/components/Badge.qml:2: "_s + raw, u"app/components/Badge.qml:3: "_s + raw};
        // Qt.rgba written with numbers counts too, with four arguments or three, and with a number
        // such as .83 that has no leading zero.
        QTest::newRow("a green tint of numbers")
            << u"app/activities/a/Card.qml"_s
            << QByteArray("Rectangle {\n    color: active ? Qt.rgba(0.3, 0.69, 0.31, 0.15)\n"
                          "                  : Qt.rgba(.83, 0.18, 0.18)\n}\n")
            << QStringList{u"app/activities/a/Card.qml:2: "_s + raw, u"app/activities/a/Card.qml:3: "_s + raw};

        // Not faults.
        QTest::newRow("the named colours, tints of them, pale and grey and blue")
            << u"app/activities/a/Card.qml"_s
            << QByteArray("Rectangle {\n    color: AppColor.dangerFill\n"
                          "    border.color: Qt.rgba(AppColor.successFill.r, AppColor.successFill.g, AppColor.successFill.b, 0.2)\n"
                          "    AppLabel { color: \"#FFEBEE\" }\n    AppLabel { color: \"#E8F5E9\" }\n"
                          "    AppLabel { color: \"#1976D2\" }\n    AppLabel { color: \"#757575\"; x: Qt.rgba(0.5, 0.5, 0.5, 0.3).a }\n}\n")
            << none;
        QTest::newRow("comments")
            << u"app/activities/a/Card.qml"_s
            << QByteArray("// was \"#E53935\", Snackbar.show(\"a\", \"b\")\nItem { /* Qt.rgba(0.3, 0.69, 0.31) */ }\n")
            << none;
        // Calling the helper directly where the work is done passes, including from a lambda
        // handed to another call; a comment and a string literal naming the snackbar's types pass
        // too.
        QTest::newRow("the helper called where the work is done")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("void C::added(const Listing& l)\n{\n    emit shown(l.name);\n"
                          "    ToastHelper::show(MessageKind::Brand, u\"Added\"_s, l.name);\n}\n"
                          "void C::g()\n{\n    tell(outcome, texts, [](bool, const QString& t) { ToastHelper::showError(t); });\n}\n"
                          "// SnackbarOptions o; Snackbar::instance()->show(o);\nauto s = \"SnackbarOptions\";\n")
            << none;
        // Falling back to the helper in one branch, when the dialog cannot be shown, is no
        // wrapper.
        QTest::newRow("a message when the dialog cannot be shown")
            << u"app/controllers/x/c.cpp"_s
            << QByteArray("void C::ask(const QString& m)\n{\n    if (!Shell::showDialog(url, {{u\"message\"_s, m}}))\n"
                          "        ToastHelper::showError(m);\n}\n")
            << none;
        // Calls to ToastHelper.tell inside a function that does other work, a Connections handler
        // and a signal handler are all allowed.
        QTest::newRow("QML calling the helper in a handler")
            << u"app/activities/a/Page.qml"_s
            << QByteArray("Item {\n    function save() {\n        controller.save()\n"
                          "        ToastHelper.tell(ToastHelper.Success, \"Saved\", \"Done\")\n    }\n"
                          "    Connections {\n        function onWritten(ok) {\n"
                          "            if (ok)\n                ToastHelper.tell(ToastHelper.Success, \"Saved\", \"Done\")\n"
                          "        }\n    }\n"
                          "    onDeleted: ToastHelper.tell(ToastHelper.Success, \"Deleted\", \"Gone\")\n}\n")
            << none;
        // A file under app/core may both put a message together by hand and define helper members.
        QTest::newRow("the snackbar's own files")
            << u"app/core/toast_helper.cpp"_s
            << QByteArray("void ToastHelper::showError(const QString& m)\n{\n    show(Error, u\"Error\"_s, m);\n}\n"
                          "void f()\n{\n    SnackbarOptions o;\n    Snackbar::instance()->show(o);\n}\n")
            << none;
        // Reading a colour from Snackbar inside the snackbar's own view is no raw colour.
        QTest::newRow("the snackbar's view")
            << u"app/components/SnackbarView.qml"_s << QByteArray("Rectangle {\n    color: Snackbar.shownBackgroundColor\n}\n")
            << none;
    }
    // Runs once for each row that planted_data adds.
    void planted()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // The same source planted in a tree fails the whole check.
        checkPlanted(path, text, expected, one_message_way::faultsIn,
                     [](const QString& root) { return scanTree(root).faults; });
    }

    // The program's own sources.
    void theProgramHasOneMessageWay()
    {
        // The root comes from the VENDROVA_SOURCE_DIR macro; finding toast_helper.h there confirms
        // it is the program's tree, and the root is printed if not.
        const QString root = QString::fromUtf8(VENDROVA_SOURCE_DIR);
        QVERIFY2(QFileInfo(root + u"/app/core/toast_helper.h"_s).isFile(), qPrintable(root));
        const TreeResult result = scanTree(root);
        // Without these counts a wrong root would give no faults and pass, so more than 100 files
        // of each kind must have been read.
        QVERIFY2(result.cppFiles > 100 && result.qmlFiles > 100, "the program's sources were not found");
        // Each on a line of its own: a failure message of QtTest is cut short.
        for (const QString& line : result.faults)
            qWarning().noquote() << line;
        // The count goes in the failure message; the faults themselves were printed above.
        QVERIFY2(result.faults.isEmpty(), qPrintable(u"%1 fault(s), listed above"_s.arg(result.faults.size())));
    }
};

VENDROVA_TEST_MAIN(TestOneMessageWay)
#include "tst_one_message_way.moc"
