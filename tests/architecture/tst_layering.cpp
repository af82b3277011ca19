// One direction of dependence: no file of a lower layer of app/ includes a
// file of a higher layer. The layers, lowest first:
//   core
//   constants, helpers, models
//   api, storage
//   services
//   controllers
//   components, activities
//   the shell (my_app, startup, main at the top of app/)
// Files of core up to services may include only their own layer or lower
// ones; a service never includes a controller, a page, a component or the
// shell. Controllers and pages are not held to it here (they sit just below
// the shell that builds them).
//
// An include is resolved like the compiler does: beside the including file
// first, then from app/ ("controllers/…"); one that names no file of app/
// (Qt, the standard library, generated files) is not ours to check. A
// file's layer is the first folder of its path under app/, so feature
// folders (controllers/marketplace/…) keep their layer.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "test_env.h"
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Layer {
    const char* folder;   // first path component under app/, or a shell file's base name
    int rank;
};

// The layer order, written once.
constexpr Layer kLayers[] = {
    {"core", 0},
    {"constants", 1}, {"helpers", 1}, {"utils", 1}, {"models", 1},
    {"api", 2}, {"storage", 2},
    {"services", 3},
    {"controllers", 4},
    {"components", 5}, {"ui_components", 5}, {"activities", 5},
};
constexpr int kShellRank = 6;
constexpr const char* kShellFiles[] = {"my_app", "startup", "main"};
// Files of this rank or lower are held to the rule.
constexpr int kHighestCheckedRank = 3;

// The rank of a path relative to app/, or nothing for a file outside the
// layers (assets, QML, build files).
std::optional<int> rankOf(const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() == 1) {
        const QString base = QFileInfo(relative).completeBaseName();
        for (const char* shell : kShellFiles)
            if (base == QLatin1String(shell))
                return kShellRank;
        return std::nullopt;
    }
    for (const Layer& layer : kLayers)
        if (parts.first() == QLatin1String(layer.folder))
            return layer.rank;
    return std::nullopt;
}

QString layerName(const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    return parts.size() == 1 ? QStringLiteral("the shell") : parts.first();
}

bool isSource(const QString& path)
{
    static const QStringList suffixes = {u"h"_s, u"hpp"_s, u"cpp"_s, u"cc"_s};
    return suffixes.contains(QFileInfo(path).suffix());
}

// Every C++ source under `root`, as paths relative to it.
QStringList sourcesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isSource(path))
            out << base.relativeFilePath(path);
    }
    out.sort();
    return out;
}

// The file of app/ an include names, relative to app/, or an empty text.
QString resolveInclude(const QDir& root, const QString& includer, const QString& name)
{
    const QString besideFile =
        QDir::cleanPath(QFileInfo(includer).path() + u'/' + name);
    for (const QString& candidate : {besideFile, QDir::cleanPath(name)}) {
        if (candidate.startsWith(u"../"_s) || candidate == u".."_s)
            continue;
        if (QFileInfo(root.filePath(candidate)).isFile())
            return candidate;
    }
    return {};
}

// "file:line: includes "name" (layer -> layer)" for each upward include.
QStringList upwardIncludes(const QString& rootPath)
{
    static const QRegularExpression include(uR"(^\s*#\s*include\s*[<"]([^">]+)[">])"_s);
    const QDir root(rootPath);
    QStringList found;
    for (const QString& file : sourcesUnder(rootPath)) {
        const std::optional<int> own = rankOf(file);
        if (!own || *own > kHighestCheckedRank)
            continue;
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << file + u": cannot be read"_s;
            continue;
        }
        int lineNumber = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++lineNumber;
            const auto match = include.match(line);
            if (!match.hasMatch())
                continue;
            const QString target = resolveInclude(root, file, match.captured(1));
            if (target.isEmpty())
                continue;
            const std::optional<int> theirs = rankOf(target);
            if (theirs && *theirs > *own)
                found << u"%1:%2: includes \"%3\" (%4 -> %5)"_s.arg(file).arg(lineNumber).arg(match.captured(1),
                                                                                        layerName(file),
                                                                                        layerName(target));
        }
    }
    return found;
}

void writeFile(const QDir& root, const QString& relative, const QByteArray& text)
{
    QVERIFY(root.mkpath(QFileInfo(root.filePath(relative)).path()));
    QFile f(root.filePath(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT
private slots:
    // The checker itself, on a small tree: which includes it reports.
    void checker_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("service includes a controller")
            << "services/a.cpp" << QByteArray("#include \"controllers/c.h\"\n")
            << QStringList{u"services/a.cpp:1: includes \"controllers/c.h\" (services -> controllers)"_s};
        QTest::newRow("service includes a controller of a feature folder")
            << "services/a.cpp" << QByteArray("#include <QString>\n#include \"controllers/auth/login.h\"\n")
            << QStringList{u"services/a.cpp:2: includes \"controllers/auth/login.h\" (services -> controllers)"_s};
        QTest::newRow("storage includes a service beside a sub-folder")
            << "storage/database/d.cpp" << QByteArray("  #  include \"../../services/s.h\"\n")
            << QStringList{u"storage/database/d.cpp:1: includes \"../../services/s.h\" (storage -> services)"_s};
        QTest::newRow("core includes the shell") << "core/x.cpp" << QByteArray("#include \"my_app.h\"\n")
                                                 << QStringList{u"core/x.cpp:1: includes \"my_app.h\" (core -> the shell)"_s};
        QTest::newRow("core includes constants") << "core/x.cpp" << QByteArray("#include \"constants/k.h\"\n")
                                                 << QStringList{u"core/x.cpp:1: includes \"constants/k.h\" (core -> constants)"_s};
        QTest::newRow("model includes the api") << "models/m.cpp" << QByteArray("#include \"api/a.h\"\n")
                                                << QStringList{u"models/m.cpp:1: includes \"api/a.h\" (models -> api)"_s};
        QTest::newRow("helper includes a component")
            << "helpers/h.cpp" << QByteArray("#include \"components/v.h\"\n")
            << QStringList{u"helpers/h.cpp:1: includes \"components/v.h\" (helpers -> components)"_s};
        QTest::newRow("same folder, by its own name") << "services/a.cpp" << QByteArray("#include \"b.h\"\n") << none;
        QTest::newRow("downward includes") << "services/a.cpp"
                                           << QByteArray("#include \"core/log.h\"\n#include \"storage/st.h\"\n"
                                                         "#include \"helpers/h.h\"\n#include \"services/b.h\"\n")
                                           << none;
        QTest::newRow("same rank: storage and api") << "storage/st.cpp" << QByteArray("#include \"api/a.h\"\n") << none;
        QTest::newRow("a name outside app") << "core/x.cpp" << QByteArray("#include \"controllers/missing.h\"\n#include <QObject>\n") << none;
        QTest::newRow("commented out") << "core/x.cpp" << QByteArray("// #include \"my_app.h\"\n") << none;
        QTest::newRow("controllers are not held to it")
            << "controllers/marketplace/c.cpp" << QByteArray("#include \"my_app.h\"\n") << none;
    }
    void checker()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char* existing : {"controllers/c.h", "controllers/auth/login.h", "services/s.h", "services/b.h",
                                     "my_app.h", "constants/k.h", "api/a.h", "components/v.h", "core/log.h",
                                     "storage/st.h", "helpers/h.h"})
            writeFile(root, QString::fromLatin1(existing), "#pragma once\n");
        writeFile(root, file, text);
        QCOMPARE(upwardIncludes(dir.path()), expected);
    }

    // The application's own sources (VENDROVA_LAYERING_APP_DIR checks
    // another copy of app/, e.g. an older commit's).
    void noUpwardIncludes()
    {
        const QString given = qEnvironmentVariable("VENDROVA_LAYERING_APP_DIR");
        const QString app = given.isEmpty() ? QString::fromUtf8(VENDROVA_APP_SOURCE_DIR) : given;
        QVERIFY2(QFileInfo(app + u"/my_app.h"_s).isFile(), qPrintable(app));
        const QStringList found = upwardIncludes(app);
        // Each on a line of its own: a failure message of QtTest is cut short.
        for (const QString& line : found)
            qWarning().noquote() << "upward include:" << line;
        QVERIFY2(found.isEmpty(),
                 qPrintable(u"%1 upward include(s), listed above: lower layers must not include higher ones"_s
                                .arg(found.size())));
    }

    // Every test program starts in a temporary HOME of its own: with the
    // toolkit's plain mains, tests running side by side shared the real
    // ~/.config/Vendrova/preferences.ini and signed each other out.
    void testsUseTheirOwnHome()
    {
        const QString tests = QString::fromUtf8(VENDROVA_APP_SOURCE_DIR) + u"/../tests"_s;
        QVERIFY2(QFileInfo(tests + u"/support/test_env.h"_s).isFile(), qPrintable(tests));
        static const QRegularExpression plainMain(u"^\\s*QTEST_(GUILESS_|APPLESS_)?MAIN\\s*\\("_s);
        QStringList found;
        QDirIterator it(tests, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u"/node_modules/"_s))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            int line = 0;
            while (!file.atEnd()) {
                ++line;
                if (plainMain.match(QString::fromUtf8(file.readLine())).hasMatch())
                    found << QDir(tests).relativeFilePath(path) + u":"_s + QString::number(line);
            }
        }
        for (const QString& place : found)
            qWarning().noquote() << "plain QtTest main (use VENDROVA_TEST_MAIN):" << place;
        QVERIFY2(found.isEmpty(), qPrintable(u"%1 test(s) without their own HOME, listed above"_s.arg(found.size())));
    }
};

VENDROVA_TEST_MAIN(TestLayering)
#include "tst_layering.moc"
