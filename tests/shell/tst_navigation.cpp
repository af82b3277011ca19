// The service registry, the Navigator with the real QML shell, dialogs and
// the snackbar.
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QtTest>

#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "core/toast_helper.h"
#include "my_app.h"
#include "page_harness.h"
#include "program_folder.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

namespace {
// Shared tallies of onInit and onClose calls across both controller classes; init zeroes them
// before each test.
struct Counters {
    int inits = 0;
    int closes = 0;
};
Counters counters;

// Registered under the name TestController in initTestCase, so generated QML pages can ask for it
// through Services.put.
class TestController : public Controller {
    Q_OBJECT
public:
    void onInit() override { ++counters.inits; }
    void onClose() override { ++counters.closes; }
};

// A second service type, so permanent and scoped registrations can be told apart by class.
class OtherService : public Controller {
    Q_OBJECT
public:
    void onInit() override { ++counters.inits; }
    void onClose() override { ++counters.closes; }
};

// Writes text to name inside dir and returns the full path, which the tests turn into a file URL
// for QML to load.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
}

// Runs a task to completion from a test and hands back its value.
template<typename T>
struct Awaited {
    bool done = false;
    T value{};
};
// Moves the task into a detached coroutine that stores its result in out and then sets done.
// Because out is a shared_ptr, the coroutine keeps the slot alive, so a task that finishes after
// the test function returns still writes into live memory.
template<typename T>
void collect(QCoro::Task<T> task, std::shared_ptr<Awaited<T>> out)
{
    [](QCoro::Task<T> t, std::shared_ptr<Awaited<T>> o) -> QCoro::Task<void> {
        o->value = co_await std::move(t);
        o->done = true;
    }(std::move(task), out);
}
} // namespace

// The temporary directory holds generated QML. Route /a shows PageA with a fade, /b shows PageB
// with a slide, and /c shows PageB with no transition. init clears counters, the registry and the
// Navigator between tests.
class TestNavigation : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir{programCacheTemplate()};   // the pages and the dialog below
    QUrl m_pageA, m_pageB, m_dialog;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A page that registers its controller while it builds, as screens do.
        const QByteArray page = "import QtQuick\nimport Vendrova 1.0\n"
                                "Item { objectName: \"%1\"; property var controller: Services.put(\"TestController\") }\n";
        m_pageA = QUrl::fromLocalFile(writeFile(m_dir, "PageA.qml", QByteArray(page).replace("%1", "pageA")));
        m_pageB = QUrl::fromLocalFile(writeFile(m_dir, "PageB.qml", QByteArray(page).replace("%1", "pageB")));
        m_dialog = QUrl::fromLocalFile(writeFile(
            m_dir, "TestDialog.qml",
            "import QtQuick\nimport QtQuick.Controls\nDialog { objectName: \"testDialog\"; width: 200; height: 100 }\n"));
        // The factory must be registered before any page builds, or Services.put would have
        // nothing to create by that name.
        registerControllerFactory<TestController>(QStringLiteral("TestController"));
        MyApp::setTestRoutes({
            {QStringLiteral("/a"), {m_pageA, Navigator::Fade, {}}},
            {QStringLiteral("/b"), {m_pageB, Navigator::Slide, {}}},
            {QStringLiteral("/c"), {m_pageB, Navigator::NoTransition, {}}},
        });
    }

    // Runs before every test function and data row; the registry and Navigator are process-wide
    // singletons.
    void init()
    {
        counters = {};
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
    }

    // put returns the instance already registered for the same class and tag, and deletes the
    // newcomer at once. onInit therefore runs only for the kept one, leaving inits at 1. A
    // different tag is a separate registration.
    void existingRegistrationStays()
    {
        auto& registry = ServiceRegistry::instance();
        auto* first = registry.put(new TestController());
        QPointer<TestController> second = new TestController();
        QCOMPARE(registry.put(second.data()), first);
        QVERIFY(second.isNull());   // the newcomer is dropped at once
        QCOMPARE(registry.find<TestController>(), first);
        QCOMPARE(counters.inits, 1);
        // A tag is a registration of its own.
        auto* tagged = registry.put(new TestController(), false, QStringLiteral("t"));
        QVERIFY(tagged != first);
        QCOMPARE(registry.find<TestController>(QStringLiteral("t")), tagged);
    }

    // Services put while scope 7 is open belong to it, except those marked permanent by the second
    // argument true. Disposing the scope removes only the scoped one, whose deletion is awaited
    // with QTRY. A plain remove refuses a permanent service; passing true as the second argument
    // removes it.
    void permanentServicesAreNeverRemoved()
    {
        auto& registry = ServiceRegistry::instance();
        registry.openScope(7);
        auto* permanent = registry.put(new OtherService(), true);
        auto* scoped = registry.put(new TestController());
        registry.closeCurrentScope();
        QPointer<TestController> watch(scoped);
        registry.disposeScope(7);
        QCOMPARE(registry.find<OtherService>(), permanent);
        QVERIFY(!registry.isRegistered<TestController>());
        QTRY_VERIFY(watch.isNull());
        QVERIFY(!registry.remove<OtherService>());
        QCOMPARE(registry.find<OtherService>(), permanent);
        QVERIFY(registry.remove<OtherService>({}, true));
        QVERIFY(!registry.isRegistered<OtherService>());
    }

    // The controller a page registers lives as long as its route, whichever
    // way the route leaves the stack (back: the next test).
    void controllerLivesAsLongAsItsRoute_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replace") << "replace";
        QTest::newRow("replaceAll") << "replaceAll";
    }
    // Follows one controller from the route that built it, through a second route that reuses it,
    // to the route's end by replace or replaceAll.
    void controllerLivesAsLongAsItsRoute()
    {
        QFETCH(QString, how);
        PageHarness harness;
        // Builds the shell into the harness window's content item, starting at /a; the page's
        // build registers TestController.
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        auto* nav = Navigator::instance();
        QCOMPARE(nav->currentRoute(), QStringLiteral("/a"));
        QPointer<QObject> controllerA = ServiceRegistry::instance().find<TestController>();
        QVERIFY(controllerA);

        // A second page asking for the same class gets the existing one,
        // which stays with the first route.
        nav->open(QStringLiteral("/b"));
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(ServiceRegistry::instance().find<TestController>(), controllerA.data());
        // Leaving /b does not close the controller, because it belongs to /a.
        nav->back();
        QCOMPARE(nav->currentRoute(), QStringLiteral("/a"));
        QVERIFY(controllerA);
        QCOMPARE(counters.closes, 0);

        // Now the first route leaves.
        if (how == QLatin1String("replace")) {
            nav->replace(QStringLiteral("/c"));
        } else {
            nav->replaceAll(QStringLiteral("/c"));
        }
        QTRY_VERIFY(controllerA.isNull());
        QCOMPARE(counters.closes, 1);
        // "/c" built the page again: a new controller for the new route.
        QPointer<QObject> controllerC = ServiceRegistry::instance().find<TestController>();
        QVERIFY(controllerC);
        // The Navigator's route list and the QML StackView depth must agree: one entry each.
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/c")});
        QCOMPARE(harness.findItem(QStringLiteral("pageStack"))->property("depth").toInt(), 1);
    }

    // Start-up compiles the shell and its first page ahead, beside the rest
    // of start-up: the shell is built the same whether it runs while they
    // compile, once they have, or in another engine than theirs (whose
    // going takes them along).
    void preloadedShellRuns_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while compiling") << "compiling";
        QTest::newRow("once compiled") << "compiled";
        QTest::newRow("their engine gone first") << "engine gone";
    }
    // preloadShell returns two components, the second being the start page. The engine-gone row
    // creates them in another harness and then destroys it, which deletes them before the shell
    // runs here.
    void preloadedShellRuns()
    {
        QFETCH(QString, when);
        QList<QPointer<QQmlComponent>> preloads;
        if (when == QLatin1String("engine gone")) {
            auto other = std::make_unique<PageHarness>();
            for (QQmlComponent* c : MyApp::preloadShell(other->engine(), QStringLiteral("/a")))
                preloads.append(c);
            QCOMPARE(preloads.size(), 2);
            other.reset();
            for (const auto& c : preloads)
                QVERIFY(c.isNull());
            // Called again because the first harness used the Navigator singleton before the
            // second harness takes it over.
            Navigator::instance()->resetForTests();
        }
        PageHarness harness;
        if (when != QLatin1String("engine gone")) {
            for (QQmlComponent* c : MyApp::preloadShell(harness.engine(), QStringLiteral("/a")))
                preloads.append(c);
            QCOMPARE(preloads.size(), 2);
            QCOMPARE(preloads.at(1)->url(), m_pageA);
            if (when == QLatin1String("compiled")) {
                // For the compiled row, waits until every component reports Ready before run.
                for (const auto& c : preloads)
                    QTRY_COMPARE(c->status(), QQmlComponent::Ready);
            }
        }
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/a"));
        QVERIFY(harness.findItem(QStringLiteral("pageA")));
        QVERIFY(ServiceRegistry::instance().find<TestController>());
        // Built: what was compiled ahead is let go.
        for (const auto& c : preloads)
            QVERIFY(c.isNull());
    }

    // Pushes /a over /b, then goes back. The pushed route's controller must go, and a back with
    // only one route left must change nothing.
    void backClosesTheTopRouteAndItsController()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/b")));
        auto* nav = Navigator::instance();
        QPointer<QObject> first = ServiceRegistry::instance().find<TestController>();
        QVERIFY(first);
        // Unregister it so that the pushed page's build registers its own.
        ServiceRegistry::instance().reset();
        nav->open(QStringLiteral("/a"));
        QPointer<QObject> second = ServiceRegistry::instance().find<TestController>();
        QVERIFY(second);
        nav->back();
        // Back removes /a, and with it the controller it registered.
        QTRY_VERIFY(second.isNull());
        QCOMPARE(nav->currentRoute(), QStringLiteral("/b"));
        auto* stack = harness.findItem(QStringLiteral("pageStack"));
        // The StackView's depth is checked with QTRY because the pop completes after its
        // transition.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        // The only route stays on back.
        nav->back();
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(stack->property("depth").toInt(), 1);
    }

    // A permanent service first registered while a page builds outlives
    // that page's route.
    void permanentServiceOutlivesItsRoute()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        auto* nav = Navigator::instance();
        QPointer<OtherService> service;
        const auto connection = QObject::connect(nav, &Navigator::pushRequested, [&] {
            service = ServiceRegistry::instance().put(new OtherService(), true);
        });
        nav->open(QStringLiteral("/b"));
        QObject::disconnect(connection);
        QVERIFY(service);
        nav->replaceAll(QStringLiteral("/c"));
        QTest::qWait(50);   // deletions run from the event loop
        QVERIFY(service);
        QCOMPARE(ServiceRegistry::instance().find<OtherService>(), service.data());
    }

    // The task that pushed a route goes on with its result however the route
    // closes, also when deferred deletions are run before the queued
    // hand-over (as a nested loop, QTest's waits and a busy machine do).
    void awaitableRouteResult_data()
    {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("deletionsFirst");
        // Each of the four ways to end the route appears twice, once with deferred deletions run
        // first, giving eight rows.
        for (const bool first : {false, true}) {
            const char* suffix = first ? ", deletions first" : "";
            QTest::addRow("value from back%s", suffix) << QVariant(QStringLiteral("tx-42")) << "back" << first;
            QTest::addRow("nothing from back%s", suffix) << QVariant() << "back" << first;
            QTest::addRow("route replaced%s", suffix) << QVariant() << "replace" << first;
            QTest::addRow("entry closed%s", suffix) << QVariant(true) << "close" << first;
        }
    }
    // push returns a task that completes with the route's result; collect records it. A replace
    // yields an empty QVariant, and that matches the row's given value.
    void awaitableRouteResult()
    {
        QFETCH(QVariant, given);
        QFETCH(QString, how);
        QFETCH(bool, deletionsFirst);
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        auto out = std::make_shared<Awaited<QVariant>>();
        collect(Navigator::instance()->push(QStringLiteral("/b")), out);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/b"));
        QVERIFY(!out->done);
        if (how == u"replace")
            Navigator::instance()->replace(QStringLiteral("/c"));
        else if (how == u"close")
            QVERIFY(Navigator::instance()->closeEntry(Navigator::instance()->currentEntryId(), given));
        else
            Navigator::instance()->back(given);
        // Runs pending deleteLater deletions now, before the queued hand-over of the result, so
        // the result must survive the route's objects being deleted first.
        if (deletionsFirst)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->value, given);
    }

    // open, replace and push to an unknown route each log one line and leave the stack unchanged.
    // The push task completes at once, which is why done is checked without waiting.
    void unknownRouteLogsOneLineAndDoesNothing()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        QStringList lines;
        // The sink captures lines by reference, so it is removed before lines goes out of scope.
        const int sink = addLogSink([&](const QString& l) { lines << l; });
        auto* nav = Navigator::instance();
        nav->open(QStringLiteral("/not-a-route"));
        nav->replace(QStringLiteral("/not-a-route"));
        auto out = std::make_shared<Awaited<QVariant>>();
        collect(nav->push(QStringLiteral("/nowhere")), out);
        removeLogSink(sink);
        QVERIFY(out->done);
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/a")});
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains(QStringLiteral("/not-a-route")));
    }

    // With a dialog open, back closes only the dialog; the next back pops the route.
    void dialogClosesOnBack()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        Navigator::instance()->open(QStringLiteral("/b"));
        QPointer<QObject> dialog = MyApp::showDialog(m_dialog);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        Navigator::instance()->back();
        // The dialog went, the route stayed.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/b"));
        Navigator::instance()->back();
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/a"));
    }

    // Escape closes the top dialog only, the page staying while a dialog is
    // open; with none open, it leaves the pushed page.
    void escapeClosesOnlyTheTopDialog()
    {
        // The window must be shown and active for the key clicks below to reach it.
        PageHarness harness;
        harness.window()->show();
        harness.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        Navigator::instance()->open(QStringLiteral("/b"));
        auto* stack = harness.findItem(QStringLiteral("pageStack"));
        // StackView reports busy during a transition and takes no input then, so each step waits
        // for it to settle.
        QTRY_VERIFY(!stack->property("busy").toBool());

        QPointer<QObject> first = MyApp::showDialog(m_dialog);
        QPointer<QObject> second = MyApp::showDialog(m_dialog);
        QTRY_VERIFY(first->property("opened").toBool() && second->property("opened").toBool());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(second.isNull());
        QVERIFY(first);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/b"));
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/b"));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->stackNames(), QStringList{QStringLiteral("/a")});
        // The first page stays.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        // Gives a wrongly triggered pop time to happen before checking that /a is still the only
        // route.
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{QStringLiteral("/a")});
    }

    // No shell root exists here, so both calls fall back to logging "title: message" and nothing
    // is shown.
    void snackbarWithoutWindowLogsTheLine()
    {
        QVERIFY(!MyApp::root());
        QStringList lines;
        const int sink = addLogSink([&](const QString& l) { lines << l; });
        ToastHelper::showError(QStringLiteral("Payment failed"));
        Snackbar::instance()->show(QStringLiteral("Note"), QStringLiteral("Saved offline"));
        removeLogSink(sink);
        QCOMPARE(lines, (QStringList{QStringLiteral("Error: Payment failed"), QStringLiteral("Note: Saved offline")}));
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // The expected background colours come from the MessageColor constants.
    void toastStyles_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("background");
        QTest::newRow("error") << true << "Error" << QColor::fromRgba(MessageColor::error);
        QTest::newRow("success") << false << "Success" << QColor::fromRgba(MessageColor::success);
    }
    void toastStyles()
    {
        QFETCH(bool, error);
        QFETCH(QString, title);
        QFETCH(QColor, background);
        PageHarness harness;
        harness.window()->show();
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        // Waits until the shown window has laid the root out at height 800, so the y position
        // checked below is meaningful.
        QTRY_COMPARE(MyApp::root()->height(), 800.0);
        error ? ToastHelper::showError(QStringLiteral("msg")) : ToastHelper::showSuccess(QStringLiteral("msg"));
        auto* snackbar = Snackbar::instance();
        QVERIFY(snackbar->isShowing());
        QCOMPARE(snackbar->title(), title);
        QCOMPARE(snackbar->message(), QStringLiteral("msg"));
        QCOMPARE(snackbar->backgroundColor(), background);
        QCOMPARE(snackbar->textColor(), QColor(Qt::white));
        QCOMPARE(snackbar->position(), int(SnackbarOptions::Bottom));
        QCOMPARE(snackbar->margin(), 16);
        // The view shows it at the bottom of the window.
        auto* bar = harness.findItem(QStringLiteral("snackbar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        // Bottom placement means the bar sits below the window's midpoint.
        QVERIFY(bar->y() > harness.window()->height() / 2);
        QCOMPARE(harness.findItem(QStringLiteral("snackbarTitle"))->property("text").toString(), title);
        snackbar->dismiss();
        QTRY_VERIFY(!bar->isVisible());
    }

    // The 60 s duration keeps the snackbar from timing out during the test. Back first dismisses
    // the snackbar and leaves the route; a later dismiss with nothing showing returns false.
    void snackbarDismissedByBackThenRouteCloses()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        Navigator::instance()->open(QStringLiteral("/b"));
        SnackbarOptions options;
        options.title = QStringLiteral("Hi");
        options.message = QStringLiteral("there");
        options.position = SnackbarOptions::Top;
        options.durationMs = 60000;
        Snackbar::instance()->show(options);
        QVERIFY(Snackbar::instance()->isShowing());
        Navigator::instance()->back();
        QVERIFY(!Snackbar::instance()->isShowing());
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/b"));
        Navigator::instance()->back();
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/a"));
        QVERIFY(!Snackbar::instance()->dismiss());
    }

    // A page that ends its own work (the payment page at its callback)
    // closes exactly itself with its result, even with a snackbar showing,
    // and nothing when it is no longer on top.
    void closeEntryClosesOnlyThatTopRoute()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        auto* nav = Navigator::instance();
        auto out = std::make_shared<Awaited<QVariant>>();
        collect(nav->pushPage(m_pageB, {}), out);
        const int paymentEntry = nav->currentEntryId();
        nav->open(QStringLiteral("/c"));
        QVERIFY(!nav->closeEntry(paymentEntry, QStringLiteral("T-1")));
        QCOMPARE(nav->depth(), 3);
        nav->back();
        SnackbarOptions options;
        options.title = QStringLiteral("Hi");
        options.durationMs = 60000;
        Snackbar::instance()->show(options);
        QVERIFY(nav->closeEntry(paymentEntry, QStringLiteral("T-1")));
        QTRY_VERIFY(out->done);
        QCOMPARE(out->value, QVariant(QStringLiteral("T-1")));
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/a")});
        QVERIFY(Snackbar::instance()->isShowing());
        // The first route is never closed this way.
        QVERIFY(!nav->closeEntry(nav->currentEntryId()));
        QVERIFY(Snackbar::instance()->dismiss());
    }

    // A 200 ms duration should end the snackbar on its own; the wait allows up to 10 s.
    void snackbarGoesAfterItsDuration()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/a")));
        SnackbarOptions options;
        options.message = QStringLiteral("brief");
        options.durationMs = 200;
        Snackbar::instance()->show(options);
        QVERIFY(Snackbar::instance()->isShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!Snackbar::instance()->isShowing(), 10000);
    }
};

VENDROVA_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
