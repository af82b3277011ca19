// List properties read entry by entry from QML. QML holds a QVariantList
// (or QVariantMap) property as a reference to the property: each `[i]`,
// each `.length` and each step of `.map` reads it again. A getter that
// builds its list on every read is then built once per entry walked.
//
// Printed, per list size:
//   - the searchable picker (app/components/SearchableDropdownField) over
//     restock-form item entries (name, "In Stock" and the cost formatted in
//     naira): given as a list property built on every read (as the restock
//     form's once was), as one kept until its rows change (ListCache, as it
//     was later), and as a list model (EntryListModel, as the restock
//     form's is now): the time to create the field and lay it out to its
//     first frame, with the last entry chosen, and the time to find the
//     chosen entry again after the choice changed (its `selectedItem`);
//   - real controllers over a real database file, their lists walked from
//     QML as the pages walk them (a loop over `[i]`, `.map`): the restock
//     form's items, the listing form's category picker, the inventory's
//     categories.
// The list built on every read is measured only up to --every-read-max
// entries (its cost grows with the square of the size).
//
// Needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY).
//   bench_list_reads [--sizes 300,1000] [--every-read-max 300] [--runs 5]

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "figures.h"
#include "signed_in.h"
#include "loopback_hosts.h"
#include "constants/app_theme.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_controller.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/suppliers/restock_rules.h"
#include "core/list_cache.h"
#include "core/service_registry.h"
#include "models/entry_list_model.h"
#include "fake_backend.h"
#include "my_app.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {
const QString kBusiness = QStringLiteral("b-1");

// The restock form's item entries over `rows`, as its getter builds them.
QVariantList itemEntries(const QList<LocalListing>& rows)
{
    QVariantList out;
    for (const LocalListing& l : rows)
        out << QVariantMap{{QStringLiteral("id"), l.id},
                           {QStringLiteral("name"), RestockRules::listingName(l)},
                           {QStringLiteral("subtitle"), RestockRules::listingSubtitle(l, QStringLiteral("NGN"))}};
    return out;
}

// The same entries handed to QML built on every read, kept, or as a model.
class EntrySource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(EntryListModel* model READ model CONSTANT)
public:
    EntrySource(QList<LocalListing> rows, bool kept) : m_rows(std::move(rows)), m_kept(kept)
    {
        m_model.setEntries(itemEntries(m_rows));
    }
    EntryListModel* model() { return &m_model; }
    QVariantList items() const
    {
        ++m_builds;
        if (!m_kept)
            return itemEntries(m_rows);
        return m_cache.get([this] { return itemEntries(m_rows); });
    }
    int builds() const { return m_builds; }
    void resetBuilds() { m_builds = 0; }
signals:
    void itemsChanged();

private:
    QList<LocalListing> m_rows;
    bool m_kept;
    ListCache m_cache;
    EntryListModel m_model;
    mutable int m_builds = 0;
};

const char* kPicker = R"(
import QtQuick
import Vendrova.Components
SearchableDropdownField {
    width: 320
    label: "Item"
    hint: "Select an item"
    items: source.items
}
)";

const char* kModelPicker = R"(
import QtQuick
import Vendrova.Components
SearchableDropdownField {
    width: 320
    label: "Item"
    hint: "Select an item"
    model: source.model
}
)";

// Walks a list property of `target` as the pages do: a loop over `[i]`
// reading a member of each entry, then `.map`.
const char* kWalker = R"(
import QtQml
QtObject {
    function walk(target, name) {
        const list = target[name]
        let chars = 0
        // A list model: its rows as a picker reads them.
        if (list.count !== undefined) {
            for (let i = 0; i < list.count; ++i)
                chars += String(list.get(i).name).length
            return chars + list.count
        }
        for (let i = 0; i < list.length; ++i)
            chars += String(list[i].name).length
        const names = list.map(function(e) { return e.name })
        return chars + names.length
    }
}
)";

template <class T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Waits for the window's next frame.
void nextFrame(QQuickWindow& window)
{
    bool swapped = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; },
                                    Qt::DirectConnection);
    window.requestUpdate();
    (void)QTest::qWaitFor([&] { return swapped; }, 30000);
    QObject::disconnect(c);
}

struct PickerFigures {
    double layout = 0, lookUp = 0;
    int builds = 0;
};

// The picker bound to `source`: created with the last entry chosen and laid
// out to its first frame; then the one before it chosen and found.
PickerFigures pickerOnce(QQmlEngine& engine, QQuickWindow& window, EntrySource& source, const QString& lastId,
                         const QString& otherId, bool asModel)
{
    PickerFigures out;
    source.resetBuilds();
    QQmlContext context(engine.rootContext());
    context.setContextProperty(QStringLiteral("source"), &source);
    QQmlComponent component(&engine);
    component.setData(asModel ? kModelPicker : kPicker, QUrl(QStringLiteral("qrc:/bench/picker.qml")));
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QObject> object(component.beginCreate(&context));
    if (!object) {
        std::printf("bench_list_reads: %s\n", qPrintable(component.errorString()));
        return out;
    }
    object->setProperty("value", lastId);
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object.get());
    item->setParentItem(window.contentItem());
    nextFrame(window);
    out.layout = ms(clock);
    if (item->property("selectedItem").toMap().value(QStringLiteral("id")).toString() != lastId)
        std::printf("bench_list_reads: the chosen entry was not found\n");
    clock.restart();
    object->setProperty("value", otherId);
    const QVariantMap found = item->property("selectedItem").toMap();
    out.lookUp = ms(clock);
    if (found.value(QStringLiteral("id")).toString() != otherId)
        std::printf("bench_list_reads: the chosen entry was not found\n");
    out.builds = source.builds();
    item->setParentItem(nullptr);
    object.reset();
    nextFrame(window);
    return out;
}

// Walks `target`'s property `name` from QML `runs` times: the median.
double walkMedian(QQmlEngine& engine, QObject* walker, QObject* target, const char* name, int runs)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        QVariant result;
        QMetaObject::invokeMethod(walker, "walk", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, QVariant::fromValue(target)), Q_ARG(QVariant, QString::fromLatin1(name)));
        times.push_back(ms(clock));
        if (result.toInt() <= 0)
            std::printf("bench_list_reads: %s walked nothing\n", name);
    }
    (void)engine;
    return figures(times).median;
}

QList<LocalListing> fillDatabase(AppDatabase& db, int listings, int categories)
{
    const QDateTime at = QDateTime::currentDateTime();
    const QStringList words{"Rice", "Beans", "Phone", "Charger", "Lamp", "Chair", "Table", "Shoes", "Shirt", "Oil"};
    wait(db.transaction([&](DatabaseExecutor& ex) {
        for (int c = 0; c < categories; ++c) {
            const QString name = QStringLiteral("%1 %2").arg(words[c % 10]).arg(c);
            ex.insert(db.categories(), CategoriesCompanion::insert(QStringLiteral("c%1").arg(c), kBusiness, name,
                                                                    categorySlug(name), at, at));
        }
        for (int i = 0; i < listings; ++i) {
            auto l = ListingsCompanion::insert(QStringLiteral("l%1").arg(i), kBusiness, "PRODUCT", "FIXED",
                                               QStringLiteral("%1 no. %2").arg(words[i % 10]).arg(i),
                                               double(100000 + i * 37), "[]", at, at);
            if (i % 3 == 0)
                l.model = QStringLiteral("M-%1").arg(i % 97);
            l.costPrice = double(50000 + i * 11);
            l.totalQuantityBought = 50;
            l.totalSoldSoFar = i % 40;
            ex.insert(db.listings(), l);
        }
    }));
    return wait(db.select(db.listings(), LocalQueries::activeListingsByName(db.listings(), kBusiness)));
}
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    TestEnvironment::useTestDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("list sizes"), QStringLiteral("n,n"),
                                   QStringLiteral("300,1000"));
    QCommandLineOption everyReadOption(QStringLiteral("every-read-max"),
                                       QStringLiteral("largest list measured built on every read"), QStringLiteral("n"),
                                       QStringLiteral("300"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("runs per figure"), QStringLiteral("n"),
                                  QStringLiteral("5"));
    parser.addOptions({sizesOption, everyReadOption, runsOption});
    parser.process(app);
    if (QGuiApplication::platformName() == u"offscreen") {
        std::printf("bench_list_reads: needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY)\n");
        return 1;
    }
    const int everyReadMax = parser.value(everyReadOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    FakeBackend backend;
    backend.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
    backend.on("GET", "/api/locations", 200, R"({"status":"success","data":[]})");
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    signInForBench({{"sub", "u-1"}, {"business_id", "b-1"}, {"role", "ADMIN"}});

    QQuickStyle::setStyle(QStringLiteral("Material"));
    AppTheme::loadFonts();
    MyApp::registerQmlTypes();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(600, 400);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QQmlComponent walkerComponent(&engine);
    walkerComponent.setData(kWalker, QUrl(QStringLiteral("qrc:/bench/walker.qml")));
    std::unique_ptr<QObject> walker(walkerComponent.create());
    if (!walker) {
        std::printf("bench_list_reads: %s\n", qPrintable(walkerComponent.errorString()));
        return 1;
    }

    // Each size's database file stays until the end: a late write of a
    // controller gone meanwhile finds it.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (const QString& sizeText : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts)) {
        const int size = sizeText.toInt();
        dirs.push_back(std::make_unique<QTemporaryDir>());
        auto* db = new AppDatabase(dirs.back()->filePath(QStringLiteral("vendrova.db")));
        ServiceRegistry::instance().put(db, true);
        const QList<LocalListing> rows = fillDatabase(*db, size, size);
        const QString lastId = rows.last().id;
        const QString otherId = rows.at(rows.size() - 2).id;

        enum class Given { EveryRead, Kept, Model };
        for (const Given given : {Given::EveryRead, Given::Kept, Given::Model}) {
            const bool kept = given != Given::EveryRead;
            const bool asModel = given == Given::Model;
            const char* how = asModel ? "as a list model" : kept ? "kept until its rows change" : "built on every read";
            if (!kept && size > everyReadMax) {
                std::printf("picker over %d entries, %s: not measured (over --every-read-max %d)\n", size, how,
                            everyReadMax);
                continue;
            }
            EntrySource source(rows, kept);
            std::vector<double> layouts, lookUps;
            int builds = 0;
            // The first creation also compiles the field: not counted.
            pickerOnce(engine, window, source, lastId, otherId, asModel);
            for (int r = 0; r < (kept ? runs : std::min(runs, 3)); ++r) {
                const PickerFigures f = pickerOnce(engine, window, source, lastId, otherId, asModel);
                layouts.push_back(f.layout);
                lookUps.push_back(f.lookUp);
                builds = f.builds;
            }
            std::printf("picker over %d entries, %s: created and laid out with the last entry chosen median "
                        "%.1f ms (worst %.1f), the chosen entry found again median %.2f ms; %d reads of the list\n",
                        size, how, figures(layouts).median, figures(layouts).worst, figures(lookUps).median, builds);
        }

        // The real controllers' lists, walked as the pages walk them.
        {
            RestockFormController restock(db);
            restock.onInit();
            if (!QTest::qWaitFor([&] { return restock.loaded(); }, 30000)) {
                std::printf("bench_list_reads: the restock form's lists did not load\n");
                return 1;
            }
            std::printf("restock form, %d items (listingItems) walked from QML: median %.2f ms\n",
                        int(restock.listingItems()->count()),
                        walkMedian(engine, walker.get(), &restock, "listingItems", runs));
            restock.onClose();
        }
        {
            auto* inventory = new InventoryController(db);
            ServiceRegistry::instance().put(inventory, true);
            inventory->onInit();
            if (!QTest::qWaitFor([&] { return inventory->categories().size() == size; }, 30000)) {
                std::printf("bench_list_reads: the inventory's categories did not load\n");
                return 1;
            }
            std::printf("inventory, %d categories (categories) walked from QML: median %.2f ms\n",
                        int(inventory->categories().size()),
                        walkMedian(engine, walker.get(), inventory, "categories", runs));
            ListingFormController form(inventory, std::nullopt);
            std::printf("listing form, %d category entries (categoryItems) walked from QML: median %.2f ms\n",
                        int(form.categoryItems()->count()),
                        walkMedian(engine, walker.get(), &form, "categoryItems", runs));
            // Its look-up of the global categories ends first.
            (void)QTest::qWaitFor([&] { return backend.count("GET", "/api/marketplace/global-categories") > 0; }, 10000);
            QTest::qWait(200);
            ServiceRegistry::instance().remove<InventoryController>({}, true);
        }
        ServiceRegistry::instance().remove<AppDatabase>({}, true);
    }
    return 0;
}

#include "bench_list_reads.moc"
