// One direction of dependence: no file of app/ includes a file of a higher
// layer, and no controller includes another feature's controller. The
// layers, lowest first, are the folders of app/ that hold C++:
//   core, modules (the loadable libraries, which know nothing of the program)
//   constants, helpers, models
//   api, storage
//   services
//   controllers
//   components, activities
//   the shell (my_app, startup, main at the top of app/)
// (The JSON type comes from its own library, json/, below all of them; the
// QML and the assets in qml/ and assets/ hold no C++.) A file may include its
// own layer or a lower one.
//
// The controllers are in feature folders: controllers/<feature>/, and for the
// business one folder per tab, controllers/business/<feature>/. A controller
// includes its own feature folder and the pieces its neighbours share:
// controllers/*.h and controllers/common/ for every feature,
// controllers/business/common/ for the business's features. No feature
// includes another's, and the shared folders include no feature.
//
// An include is resolved like the compiler does: beside the including file
// first, then from app/ ("controllers/…"); one that names no file of app/
// (Qt, the standard library, the JSON library, generated files) is not ours
// to check.
//
// Nor does a controller reach another feature by a name the compiler does
// not see: no look-up in the service registry by a class's name
// (findByName, putByName), no property read or written by its name, no
// signal or slot connected by its name (SIGNAL, SLOT), no text naming a
// controller class of a feature it may not include. What one feature reads
// of another is a typed value in the shared folders (BusinessHomeValues,
// BusinessSettingsValues), which the compiler checks.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "planted_sources.h"
#include "test_env.h"
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Layer {
    const char* folder;   // a folder of app/
    int rank;
};

// The layer order, written once.
constexpr Layer kLayers[] = {
    {"core", 0}, {"modules", 0},
    {"constants", 1}, {"helpers", 1}, {"models", 1},
    {"api", 2}, {"storage", 2},
    {"services", 3},
    {"controllers", 4},
    {"components", 5}, {"activities", 5},
};
constexpr int kShellRank = 6;
constexpr const char* kShellFiles[] = {"my_app", "startup", "main"};

bool isSource(const QString& path)
{
    static const QStringList suffixes = {u"h"_s, u"hpp"_s, u"cpp"_s, u"cc"_s};
    return suffixes.contains(QFileInfo(path).suffix());
}

// The rank of a path relative to app/, or nothing for a file outside the
// layers.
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

// The feature folder of a controller's file: "controllers/marketplace",
// "controllers/business/pos"; the shared folders answer "controllers/common"
// (also for controllers/*.h) and "controllers/business/common" (also for a
// file right in controllers/business/). Nothing for a file outside
// controllers/.
std::optional<QString> controllerFeature(const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() < 2 || parts.first() != u"controllers"_s)
        return std::nullopt;
    if (parts.size() == 2)
        return u"controllers/common"_s;
    if (parts.at(1) == u"business"_s && (parts.size() == 3 || parts.at(2) == u"common"_s))
        return u"controllers/business/common"_s;
    if (parts.at(1) == u"business"_s)
        return u"controllers/business/"_s + parts.at(2);
    return u"controllers/"_s + parts.at(1);
}

// Whether a controller of feature `from` may include one of feature `to`.
bool featureMayInclude(const QString& from, const QString& to)
{
    if (from == to || to == u"controllers/common"_s)
        return true;
    return to == u"controllers/business/common"_s && from.startsWith(u"controllers/business/"_s);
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

// What is wrong with `file` including `target` (both relative to app/), or
// an empty text.
QString fault(const QString& file, const QString& target)
{
    const std::optional<int> own = rankOf(file);
    const std::optional<int> theirs = rankOf(target);
    if (own && theirs && *theirs > *own)
        return layerName(file) + u" -> "_s + layerName(target);
    const std::optional<QString> from = controllerFeature(file);
    const std::optional<QString> to = controllerFeature(target);
    if (from && to && !featureMayInclude(*from, *to))
        return *from + u" -> "_s + *to;
    return {};
}

struct Found {
    QString file;
    QString target;
    QString line;   // "file:line: includes "name" (from -> to)"
};

// Each include of the tree that breaks the rules.
QList<Found> badIncludes(const QString& rootPath)
{
    static const QRegularExpression include(uR"(^\s*#\s*include\s*[<"]([^">]+)[">])"_s);
    const QDir root(rootPath);
    QList<Found> found;
    for (const QString& file : sourcesUnder(rootPath)) {
        if (!rankOf(file))
            continue;
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found.append({file, QString(), file + u": cannot be read"_s});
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
            const QString why = fault(file, target);
            if (!why.isEmpty())
                found.append({file, target,
                              u"%1:%2: includes \"%3\" (%4)"_s.arg(file).arg(lineNumber).arg(match.captured(1), why)});
        }
    }
    return found;
}

// The controller classes of each feature folder (the shared folders'
// classes are everyone's): class name -> feature.
QHash<QString, QString> featureClasses(const QString& rootPath)
{
    static const QRegularExpression declared(uR"(^\s*class\s+(?:\w+_EXPORT\s+)?(\w+)\s*(?:final\s*)?[:{])"_s);
    const QDir root(rootPath);
    QHash<QString, QString> classes;
    for (const QString& file : sourcesUnder(rootPath)) {
        const std::optional<QString> feature = controllerFeature(file);
        if (!feature || *feature == u"controllers/common"_s || *feature == u"controllers/business/common"_s
            || !file.endsWith(u".h"_s))
            continue;
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!f.atEnd()) {
            const auto match = declared.match(QString::fromUtf8(f.readLine()));
            if (match.hasMatch())
                classes.insert(match.captured(1), *feature);
        }
    }
    return classes;
}

// The line without a comment that ends it (a "//" outside a text).
QString withoutComment(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u"//"_s) || trimmed.startsWith(u"/*"_s) || trimmed.startsWith(u'*'))
        return {};
    bool inText = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'"')
            inText = !inText;
        else if (!inText && c == u'/' && i + 1 < line.size() && line.at(i + 1) == u'/')
            return line.left(i);
    }
    return line;
}

// Each place a controller reaches something by its name.
QStringList namedLookups(const QString& rootPath)
{
    struct Rule {
        QRegularExpression pattern;
        const char* what;
    };
    static const Rule rules[] = {
        {QRegularExpression(uR"(\b(?:findByName|putByName)\s*\()"_s), "looks a service up by its name"},
        {QRegularExpression(uR"(\b(?:SIGNAL|SLOT)\s*\()"_s), "connects by a signal's or slot's name"},
        {QRegularExpression(
             uR"(\b(?:property|setProperty|indexOfProperty|indexOfSignal|indexOfSlot|indexOfMethod)\s*\(\s*(?:u8|u|L)?(?:"|k[A-Z]))"_s),
         "reads a property or signal by its name"},
    };
    static const QRegularExpression text(uR"re("((?:[^"\\]|\\.)*)")re"_s);
    const QDir root(rootPath);
    const QHash<QString, QString> classes = featureClasses(rootPath);
    QStringList found;
    for (const QString& file : sourcesUnder(rootPath)) {
        const std::optional<QString> feature = controllerFeature(file);
        if (!feature)
            continue;
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << file + u": cannot be read"_s;
            continue;
        }
        int lineNumber = 0;
        while (!f.atEnd()) {
            const QString line = withoutComment(QString::fromUtf8(f.readLine()));
            ++lineNumber;
            const QString place = u"%1:%2: "_s.arg(file).arg(lineNumber);
            for (const Rule& rule : rules)
                if (rule.pattern.match(line).hasMatch())
                    found << place + QLatin1String(rule.what);
            for (auto it = text.globalMatch(line); it.hasNext();) {
                const QString named = it.next().captured(1);
                const auto owner = classes.constFind(named);
                if (owner != classes.constEnd() && !featureMayInclude(*feature, *owner))
                    found << place + u"names %1 of %2"_s.arg(named, *owner);
            }
        }
    }
    return found;
}

QStringList badIncludeLines(const QString& rootPath)
{
    QStringList lines;
    for (const Found& f : badIncludes(rootPath))
        lines << f.line;
    return lines;
}

// The folders of app/ that hold C++ but are no layer, and the layers that
// are no folder of app/.
QStringList layerTableFaults(const QString& rootPath, bool layersMustExist)
{
    QStringList faults;
    QStringList folders;
    for (const QString& file : sourcesUnder(rootPath)) {
        const QStringList parts = file.split(u'/');
        if (parts.size() > 1 && !folders.contains(parts.first()))
            folders << parts.first();
    }
    for (const QString& folder : folders) {
        bool named = false;
        for (const Layer& layer : kLayers)
            named = named || folder == QLatin1String(layer.folder);
        if (!named)
            faults << folder + u"/ holds C++ and is no layer"_s;
    }
    if (layersMustExist)
        for (const Layer& layer : kLayers)
            if (!QFileInfo(QDir(rootPath).filePath(QLatin1String(layer.folder))).isDir())
                faults << QLatin1String(layer.folder) + u"/ is a layer but no folder of app/"_s;
    return faults;
}

// A small tree: one header in each place the tables below include, three
// of them declaring controller classes.
void writeFixtureTree(const QDir& root)
{
    for (const char* existing :
         {"controllers/c.h", "controllers/auth/login.h", "services/s.h", "services/b.h", "my_app.h", "constants/k.h",
          "api/a.h", "components/v.h", "core/log.h", "storage/st.h", "helpers/h.h", "modules/m.h",
          "activities/marketplace/page.h", "controllers/guarded_action.h", "controllers/common/web.h",
          "controllers/marketplace/answers.h", "controllers/chat/chat.h", "controllers/business/common/currency.h",
          "controllers/business/workspace/home.h", "controllers/business/pos/cart.h",
          "controllers/business/billing/wallet.h", "controllers/business/billing/sheets/bank.h"})
        writeFile(root, QString::fromLatin1(existing), "#pragma once\n");
    // Controller classes: two features' and a shared one.
    writeFile(root, u"controllers/business/workspace/home.h"_s, "#pragma once\nclass HomeController : public Controller {\n};\n");
    writeFile(root, u"controllers/business/pos/cart.h"_s, "class CartController final : public QObject\n{\n};\n");
    writeFile(root, u"controllers/common/web.h"_s, "class WebController : public QObject {};\n");
}

QString appSourceDir()
{
    const QString given = qEnvironmentVariable("VENDROVA_LAYERING_APP_DIR");
    return given.isEmpty() ? QString::fromUtf8(VENDROVA_APP_SOURCE_DIR) : given;
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT

    // The columns of a planted case: the file planted in the small tree,
    // its text and what the check reports.
    static void addPlantedColumns()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
    }
    // Plants the row's file in the small tree and compares what `check`
    // reports of the tree.
    static void comparePlanted(QStringList (*check)(const QString&))
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        writeFixtureTree(root);
        writeFile(root, file, text);
        QCOMPARE(check(dir.path()), expected);
    }

private slots:
    // The layers, on a small tree: which includes the checker reports.
    void layers_data()
    {
        addPlantedColumns();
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
        QTest::newRow("a module includes a helper") << "modules/m.cpp" << QByteArray("#include \"helpers/h.h\"\n")
                                                    << QStringList{u"modules/m.cpp:1: includes \"helpers/h.h\" (modules -> helpers)"_s};
        QTest::newRow("model includes the api") << "models/m.cpp" << QByteArray("#include \"api/a.h\"\n")
                                                << QStringList{u"models/m.cpp:1: includes \"api/a.h\" (models -> api)"_s};
        QTest::newRow("helper includes a component")
            << "helpers/h.cpp" << QByteArray("#include \"components/v.h\"\n")
            << QStringList{u"helpers/h.cpp:1: includes \"components/v.h\" (helpers -> components)"_s};
        QTest::newRow("controller includes the shell")
            << "controllers/marketplace/c.cpp" << QByteArray("#include \"my_app.h\"\n")
            << QStringList{u"controllers/marketplace/c.cpp:1: includes \"my_app.h\" (controllers -> the shell)"_s};
        QTest::newRow("controller includes a page's helper")
            << "controllers/business/billing/c.cpp" << QByteArray("#include \"activities/marketplace/page.h\"\n")
            << QStringList{u"controllers/business/billing/c.cpp:1: includes \"activities/marketplace/page.h\" (controllers -> activities)"_s};
        QTest::newRow("controller includes a component")
            << "controllers/chat/c.cpp" << QByteArray("#include \"components/v.h\"\n")
            << QStringList{u"controllers/chat/c.cpp:1: includes \"components/v.h\" (controllers -> components)"_s};
        QTest::newRow("page includes the shell")
            << "activities/business/pos/p.cpp" << QByteArray("#include \"my_app.h\"\n")
            << QStringList{u"activities/business/pos/p.cpp:1: includes \"my_app.h\" (activities -> the shell)"_s};
        QTest::newRow("same folder, by its own name") << "services/a.cpp" << QByteArray("#include \"b.h\"\n") << none;
        QTest::newRow("downward includes") << "services/a.cpp"
                                           << QByteArray("#include \"core/log.h\"\n#include \"storage/st.h\"\n"
                                                         "#include \"helpers/h.h\"\n#include \"services/b.h\"\n")
                                           << none;
        QTest::newRow("helper includes a module") << "helpers/h.cpp" << QByteArray("#include \"modules/m.h\"\n") << none;
        QTest::newRow("same rank: storage and api") << "storage/st.cpp" << QByteArray("#include \"api/a.h\"\n") << none;
        QTest::newRow("page includes a controller and a component")
            << "activities/marketplace/p.cpp"
            << QByteArray("#include \"controllers/chat/chat.h\"\n#include \"components/v.h\"\n") << none;
        QTest::newRow("the shell includes anything")
            << "my_app.cpp" << QByteArray("#include \"activities/marketplace/page.h\"\n#include \"controllers/c.h\"\n")
            << none;
        QTest::newRow("a name outside app") << "core/x.cpp" << QByteArray("#include \"controllers/missing.h\"\n#include <QObject>\n") << none;
        QTest::newRow("commented out") << "core/x.cpp" << QByteArray("// #include \"my_app.h\"\n") << none;
    }
    void layers() { comparePlanted(badIncludeLines); }

    // The controllers' feature folders, on the same small tree: a controller
    // reaches only its own feature and the shared pieces below it.
    void controllerFeatures_data()
    {
        addPlantedColumns();
        const QStringList none;
        QTest::newRow("business feature includes a marketplace controller")
            << "controllers/business/billing/c.cpp" << QByteArray("#include \"controllers/marketplace/answers.h\"\n")
            << QStringList{u"controllers/business/billing/c.cpp:1: includes \"controllers/marketplace/answers.h\" (controllers/business/billing -> controllers/marketplace)"_s};
        QTest::newRow("business feature includes another business feature")
            << "controllers/business/billing/c.cpp" << QByteArray("#include <QObject>\n#include \"controllers/business/workspace/home.h\"\n")
            << QStringList{u"controllers/business/billing/c.cpp:2: includes \"controllers/business/workspace/home.h\" (controllers/business/billing -> controllers/business/workspace)"_s};
        QTest::newRow("by a relative path")
            << "controllers/business/pos/c.cpp" << QByteArray("#include \"../billing/wallet.h\"\n")
            << QStringList{u"controllers/business/pos/c.cpp:1: includes \"../billing/wallet.h\" (controllers/business/pos -> controllers/business/billing)"_s};
        QTest::newRow("shopper's feature includes the business's shared pieces")
            << "controllers/marketplace/c.cpp" << QByteArray("#include \"controllers/business/common/currency.h\"\n")
            << QStringList{u"controllers/marketplace/c.cpp:1: includes \"controllers/business/common/currency.h\" (controllers/marketplace -> controllers/business/common)"_s};
        QTest::newRow("shared piece includes a feature")
            << "controllers/common/w.cpp" << QByteArray("#include \"controllers/chat/chat.h\"\n")
            << QStringList{u"controllers/common/w.cpp:1: includes \"controllers/chat/chat.h\" (controllers/common -> controllers/chat)"_s};
        QTest::newRow("controllers/*.h includes a feature")
            << "controllers/guarded_action.h" << QByteArray("#include \"controllers/auth/login.h\"\n")
            << QStringList{u"controllers/guarded_action.h:1: includes \"controllers/auth/login.h\" (controllers/common -> controllers/auth)"_s};
        QTest::newRow("business's shared piece includes a business feature")
            << "controllers/business/common/x.cpp" << QByteArray("#include \"controllers/business/pos/cart.h\"\n")
            << QStringList{u"controllers/business/common/x.cpp:1: includes \"controllers/business/pos/cart.h\" (controllers/business/common -> controllers/business/pos)"_s};
        QTest::newRow("two faults, two lines")
            << "controllers/chat/c.cpp"
            << QByteArray("#include \"controllers/marketplace/answers.h\"\n#include \"activities/marketplace/page.h\"\n")
            << QStringList{u"controllers/chat/c.cpp:1: includes \"controllers/marketplace/answers.h\" (controllers/chat -> controllers/marketplace)"_s,
                           u"controllers/chat/c.cpp:2: includes \"activities/marketplace/page.h\" (controllers -> activities)"_s};
        QTest::newRow("own feature, its sub-folder and the shared pieces")
            << "controllers/business/billing/c.cpp"
            << QByteArray("#include \"wallet.h\"\n#include \"controllers/business/billing/sheets/bank.h\"\n"
                          "#include \"controllers/business/common/currency.h\"\n#include \"controllers/common/web.h\"\n"
                          "#include \"controllers/guarded_action.h\"\n#include \"services/s.h\"\n#include \"core/log.h\"\n")
            << none;
        QTest::newRow("business's shared piece includes the shared pieces")
            << "controllers/business/common/x.cpp"
            << QByteArray("#include \"controllers/common/web.h\"\n#include \"controllers/c.h\"\n") << none;
        QTest::newRow("shopper's feature includes its own and the shared pieces")
            << "controllers/chat/c.cpp"
            << QByteArray("#include \"controllers/chat/chat.h\"\n#include \"controllers/common/web.h\"\n") << none;
    }
    void controllerFeatures() { layers(); }

    // A controller reaching another feature by a name, on the small tree:
    // each way is reported; typed values and a feature's own names are not.
    void lookupsByName_data()
    {
        addPlantedColumns();
        const QStringList none;
        QTest::newRow("registry look-up by a name")
            << "controllers/business/sales/s.cpp"
            << QByteArray("QObject* home = ServiceRegistry::instance().findByName(u\"HomeController\"_s);\n")
            << QStringList{u"controllers/business/sales/s.cpp:1: looks a service up by its name"_s,
                           u"controllers/business/sales/s.cpp:1: names HomeController of controllers/business/workspace"_s};
        QTest::newRow("the name in a constant, in a shared piece")
            << "controllers/business/common/values.cpp"
            << QByteArray("#include <QString>\nconstexpr const char* kController = \"HomeController\";\n"
                          "QObject* o = registry.findByName(QString::fromLatin1(kController), {});\n")
            << QStringList{u"controllers/business/common/values.cpp:2: names HomeController of controllers/business/workspace"_s,
                           u"controllers/business/common/values.cpp:3: looks a service up by its name"_s};
        QTest::newRow("made by its name")
            << "controllers/chat/c.cpp" << QByteArray("auto* o = registry.putByName(name);\n")
            << QStringList{u"controllers/chat/c.cpp:1: looks a service up by its name"_s};
        QTest::newRow("property read by its name")
            << "controllers/business/catalogue/c.cpp"
            << QByteArray("const QString code = m_home->property(\"affiliateCode\").toString();\n")
            << QStringList{u"controllers/business/catalogue/c.cpp:1: reads a property or signal by its name"_s};
        QTest::newRow("property name in a constant, text in u\"\"")
            << "controllers/business/common/c.cpp"
            << QByteArray("const QVariant v = object->property(kSettingsProperty);\n"
                          "object.setProperty(u\"x\", 1);\n")
            << QStringList{u"controllers/business/common/c.cpp:1: reads a property or signal by its name"_s,
                           u"controllers/business/common/c.cpp:2: reads a property or signal by its name"_s};
        QTest::newRow("signal looked up by its name")
            << "controllers/business/catalogue/c.cpp"
            << QByteArray("if (home->metaObject()->indexOfSignal(\"dashboardChanged()\") >= 0) {}\n")
            << QStringList{u"controllers/business/catalogue/c.cpp:1: reads a property or signal by its name"_s};
        QTest::newRow("connected by names")
            << "controllers/business/sales/s.cpp"
            << QByteArray("connect(home,\n        SIGNAL(dashboardChanged()), this, SLOT(reload()));\n")
            << QStringList{u"controllers/business/sales/s.cpp:2: connects by a signal's or slot's name"_s};
        QTest::newRow("another feature's class named in a text")
            << "controllers/marketplace/m.cpp" << QByteArray("startDetached(task(), u\"CartController\"_s);\n")
            << QStringList{u"controllers/marketplace/m.cpp:1: names CartController of controllers/business/pos"_s};
        QTest::newRow("typed values and connections")
            << "controllers/business/sales/s.cpp"
            << QByteArray("const auto* home = BusinessHomeValues::registered();\n"
                          "connect(home, &BusinessHomeValues::affiliateCodeChanged, this, &S::reload);\n"
                          "const QMetaProperty p = meta->property(index);\n")
            << none;
        QTest::newRow("own and shared classes named")
            << "controllers/business/workspace/w.cpp"
            << QByteArray("startDetached(fetch(), u\"HomeController\"_s);\nstartDetached(f(), u\"WebController\"_s);\n")
            << none;
        QTest::newRow("comments and a longer text")
            << "controllers/business/sales/s.cpp"
            << QByteArray("// SIGNAL(dashboardChanged()) and findByName( are gone\n"
                          "const QString url = u\"https://x.test\"_s; // property(\"x\")\n"
                          "debugLog(u\"HomeController said no\"_s);\n")
            << none;
    }
    void lookupsByName() { comparePlanted(namedLookups); }

    // The application's controllers reach no other feature by a name.
    void noLookupsByName()
    {
        const QString app = appSourceDir();
        QVERIFY2(QFileInfo(app + u"/my_app.h"_s).isFile(), qPrintable(app));
        QVERIFY2(featureClasses(app).contains(u"BusinessHomeController"_s), "the controllers' classes were not found");
        const QStringList faults = namedLookups(app);
        for (const QString& line : faults)
            qWarning().noquote() << "look-up by name:" << line;
        QVERIFY2(faults.isEmpty(),
                 qPrintable(u"%1 look-up(s) by name in the controllers, listed above"_s.arg(faults.size())));
    }

    // The layers are the folders of app/: a folder that holds C++ and is no
    // layer (a new one, or one renamed) is reported.
    void layersAreTheFolders()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        writeFixtureTree(root);
        QCOMPARE(layerTableFaults(dir.path(), false), QStringList());
        writeFile(root, u"utils/u.cpp"_s, "#include \"core/log.h\"\n");
        writeFile(root, u"qml/Main.qml"_s, "Item {}\n");
        QCOMPARE(layerTableFaults(dir.path(), false), QStringList{u"utils/ holds C++ and is no layer"_s});

        const QString app = appSourceDir();
        const QStringList faults = layerTableFaults(app, true);
        for (const QString& line : faults)
            qWarning().noquote() << "layer table:" << line;
        QVERIFY2(faults.isEmpty(), "the layers and the folders of app/ differ, listed above");
    }

    // The application's own sources (VENDROVA_LAYERING_APP_DIR checks
    // another copy of app/, e.g. an older commit's).
    void noBadIncludes()
    {
        const QString app = appSourceDir();
        QVERIFY2(QFileInfo(app + u"/my_app.h"_s).isFile(), qPrintable(app));
        // No include is excused: each that breaks a rule is a fault.
        QStringList faults;
        for (const Found& found : badIncludes(app))
            faults << found.line;
        // Each on a line of its own: a failure message of QtTest is cut short.
        for (const QString& line : faults)
            qWarning().noquote() << "bad include:" << line;
        QVERIFY2(faults.isEmpty(),
                 qPrintable(u"%1 include(s) against the layers or between controllers' features, listed above"_s
                                .arg(faults.size())));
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
