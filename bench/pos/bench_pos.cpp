// Figures of the point of sale on this machine, with 10,000 listings of the
// business in the local table: the time from a scanned code (what the
// scanner's Enter hands to the page) to its cart line drawn in the window,
// and the time from "Submit Checkout" to the sale committed with its queue
// row and its receipt written as a PDF file.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "figures.h"
#include "signed_in.h"
#include "fake_backend.h"
#include "loopback_hosts.h"
#include "controllers/business/pos/pos_scanner_controller.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "my_app.h"
#include "services/receipt_printer_service.h"
#include "services/printer_settings_service.h"
#include "storage/database/local_queries.h"
#include <QFileInfo>
#include "page_harness.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {

// Blocks on a coroutine task until it finishes and hands back its result; QCoro::waitFor runs an
// event loop meanwhile, so queued work, the loopback backend and the window's frames go on while
// main waits.
template <class T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

// The code is "200" followed by `i` padded with zeros to ten digits, e.g. i = 3750 gives
// "2000000003750". The same helper fills the table and drives the scans, so each scanned code
// names one stored listing.
QString barcodeOf(int i) { return QStringLiteral("200%1").arg(i, 10, 10, QLatin1Char('0')); }


} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    // Whatever the page asks of the backend (its business settings, say)
    // goes to this one on loopback, as does every other host setting.
    FakeBackend backend;
    // Requests that have no answer of their own get a 404 with an error body.
    backend.onAnything([](const RecordedRequest&) {
        return FakeResponse{404, R"({"status":"error","message":"not served by the benchmark"})"};
    });
    loopback::apply(backend.origin());
    // The run stops with status 1 when the loopback report fails.
    if (!loopback::report())
        return 1;
    // Signed in as a cashier of business b1: the scanned and sold listings are those of b1.
    signInForBench({{"sub", "u1"}, {"business_id", "b1"}, {"role", "CASHIER"}});

    // The business settings on loopback: a sale needs the business's currency.
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 200,
               "{\"status\":\"success\",\"data\":{\"name\":\"Bench\",\"vat_percentage\":7.5,"
               "\"default_currency\":\"NGN\"}}");

    // Holds the database file and the receipt PDFs of this run; both are removed when main
    // returns.
    QTemporaryDir dir;
    auto* db = new AppDatabase(dir.filePath(QStringLiteral("vendrova.db")));
    ServiceRegistry::instance().put(db, true);
    constexpr int listings = 10000;
    // All 10,000 listings are written in one batch and awaited, so the table is full before the
    // page opens.
    await(db->batch([db](DatabaseExecutor& ex) {
        const QDateTime at = QDateTime::currentDateTime();
        for (int i = 0; i < listings; ++i) {
            LocalListing l;
            l.id = QStringLiteral("L%1").arg(i);
            // Every tenth listing (i % 10 == 9) belongs to b2: 9,000 rows of b1 and 1,000 of
            // another business.
            l.businessId = i % 10 == 9 ? QStringLiteral("b2") : QStringLiteral("b1");
            l.itemType = QStringLiteral("PRODUCT");
            l.pricingModel = QStringLiteral("FIXED");
            l.name = QStringLiteral("Listing %1").arg(i);
            l.brand = QStringLiteral("Brand %1").arg(i % 40);
            l.barcode = barcodeOf(i);
            l.sellingPrice = 1000 + i;
            l.costPrice = 500.0;
            l.mediaUrls = QStringLiteral("[]");
            l.createdAt = at;
            l.updatedAt = at;
            ex.insert(db->listings(), l);
        }
    }));

    PageHarness shell;
    shell.window()->resize(1280, 800);
    shell.window()->show();
    // Only the route /pos is known, mapped to the scanner view with no transition; run opens it in
    // the harness's window.
    MyApp::setTestRoutes({{QStringLiteral("/pos"),
                           {QUrl(QStringLiteral("qrc:/activities/business/pos/PosScannerView.qml")), Navigator::NoTransition, {}}}});
    MyApp::run(shell.engine(), shell.window()->contentItem(), QStringLiteral("/pos"));
    // The page gets one second to open, events processed in slices of up to 50 ms.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The page's controller is looked up in the registry; without it there is nothing to measure.
    auto* pos = ServiceRegistry::instance().find<PosScannerController>();
    if (!pos) {
        std::printf("the POS page did not open\n");
        return 1;
    }
    settle.restart();
    // The currency comes from the business settings answered on loopback; after 10 s without it
    // the run stops.
    while (pos->currency().isEmpty() && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (pos->currency().isEmpty()) {
        std::printf("the business settings did not load\n");
        return 1;
    }

    // 1. Scan to cart line drawn: 300 scans, the cart cleared every 20.
    QList<double> scanTimes;
    // Time from startScan to the first cartChanged of each scan; `changed` keeps later signals of
    // the same scan out.
    QList<double> lookupTimes;
    bool drawn = false;
    bool changed = false;
    QEventLoop loop;
    QElapsedTimer t;
    QObject::connect(pos, &PosScannerController::cartChanged, &loop, [&] {
        if (!changed)
            lookupTimes.append(t.nsecsElapsed() / 1e6);
        changed = true;
    });
    // Only a frame swapped after the cart changed counts as the line drawn; it ends the wait for
    // this scan.
    QObject::connect(shell.window(), &QQuickWindow::frameSwapped, &loop, [&] {
        if (changed) {
            drawn = true;
            loop.quit();
        }
    });
    // If no such frame comes within 2 s the guard quits the loop, `drawn` stays false and the scan
    // counts as missed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    int missed = 0;
    for (int n = 0; n < 300; ++n) {
        // Clearing every 20 scans keeps carts at 1 to 20 lines; the events processed let the
        // clearing land before the next timing starts.
        if (n % 20 == 0) {
            pos->clearCart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // n * 7919 mod 10000, rounded down to a multiple of ten, so i % 10 == 0 and the listing is
        // of b1; e.g. n = 3: 23757 % 10000 = 3757, rounded to 3750.
        const int i = (n * 7919) % listings / 10 * 10;   // a listing of b1
        changed = false;
        drawn = false;
        // Both the lookup and the drawn times are measured from here.
        t.start();
        pos->startScan(barcodeOf(i));
        guard.start(2000);
        loop.exec();
        if (drawn)
            scanTimes.append(t.nsecsElapsed() / 1e6);
        else
            ++missed;
    }
    // The lookup figures are printed as median and p95, the drawn ones also with their worst.
    const Figures scan = figures(std::vector<double>(scanTimes.begin(), scanTimes.end()));
    const Figures lookup = figures(std::vector<double>(lookupTimes.begin(), lookupTimes.end()));
    std::printf("scan to cart line in the controller (lookup among %d listings): median %.2f ms, p95 %.2f ms\n",
                listings, lookup.median, lookup.p95);
    std::printf("scan to cart line drawn, %d listings, carts of 1-20 lines: median %.2f ms, p95 %.2f ms, "
                "max %.2f ms over %lld scans (target <= 16 ms)%s\n",
                listings, scan.median, scan.p95, scan.worst, qint64(scanTimes.size()),
                missed ? qPrintable(QStringLiteral(", %1 not drawn").arg(missed)) : "");

    // 2. "Submit Checkout" to the sale committed and its receipt PDF written:
    // no receipt printer is chosen, so the receipt service offers the PDF,
    // and the answers are given at once (the save dialog's path a file of
    // this run's folder).
    QString receiptPath;
    // The first prompt is answered yes at once; the second gets a path in the run's folder with a
    // running number before the suggested name, e.g. the third save of "receipt.pdf" goes to
    // "<dir>/3-receipt.pdf".
    int saved = 0;
    ReceiptPrinterService::setPrompts(
        {[]() -> QCoro::Task<bool> { co_return true; },
         [&](QString suggested) -> QCoro::Task<QString> {
             const QString path = dir.path() + QLatin1Char('/') + QString::number(++saved) + QLatin1Char('-') + suggested;
             receiptPath = path;
             co_return path;
         }});
    // A chosen printer is only reported; the run goes on.
    if (const auto printer = await(PrinterSettingsService::getDefaultPrinter()))
        std::printf("a receipt printer is chosen: %s\n", qPrintable(printer->name));
    // Listings L0, L10, L20, L30 and L40, all of b1, are the five lines of each sale.
    QList<LocalListing> five;
    for (int i = 0; i < 5; ++i)
        five << *await(db->selectSingle(db->listings(), LocalQueries::listingById(db->listings(), QStringLiteral("L%1").arg(i * 10))));
    QList<double> checkoutTimes;
    int failed = 0;
    QString lastProblem;
    // Titles other than success and "Added to Cart" are kept as the last problem, printed with the
    // first failed sale.
    QObject::connect(pos, &PosScannerController::messageShown, pos, [&](const QString& title, const QString& text) {
        if (title != QStringLiteral("Checkout Successful") && title != QStringLiteral("Added to Cart"))
            lastProblem = title + QStringLiteral(": ") + text;
    });
    // Print errors reach only the log, so a sink catches them; it is removed after the sales.
    const int logSink = addLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("Print error")))
            lastProblem = line;
    });
    // 100 sales, each on a cart cleared and refilled with the same five lines; events are
    // processed before the timing starts.
    for (int n = 0; n < 100; ++n) {
        pos->clearCart();
        for (const LocalListing& l : five)
            pos->addToCart(l);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Cleared so that a path left by the previous sale does not count for this one.
        receiptPath.clear();
        QElapsedTimer t;
        t.start();
        const bool ok = await(pos->validateCheckout());
        const double ms = t.nsecsElapsed() / 1e6;
        // A sale counts only if validateCheckout reports success and a non-empty file exists at
        // the path given; only the first failure is printed in full.
        if (ok && !receiptPath.isEmpty() && QFileInfo(receiptPath).size() > 0)
            checkoutTimes.append(ms);
        else if (++failed == 1)
            std::printf("a sale failed: saved %s, receipt \"%s\", %s\n", ok ? "yes" : "no", qPrintable(receiptPath),
                        qPrintable(lastProblem));
    }
    removeLogSink(logSink);
    // Without one completed sale there are no figures to print, and the run fails.
    if (checkoutTimes.isEmpty()) {
        std::printf("checkout: no sale completed with its receipt\n");
        return 1;
    }
    const Figures checkout = figures(std::vector<double>(checkoutTimes.begin(), checkoutTimes.end()));
    // Every row of the orders table, whatever run or earlier step wrote it.
    const qint64 orders = await(db->select(db->orders())).size();
    std::printf("submit to sale committed and receipt PDF written, 5 lines: median %.2f ms, p95 %.2f ms, max %.2f ms "
                "over %lld sales, %lld orders stored (target p95 <= 250 ms)%s\n",
                checkout.median, checkout.p95, checkout.worst, qint64(checkoutTimes.size()), orders,
                failed ? qPrintable(QStringLiteral(", %1 failed").arg(failed)) : "");
    // The total of requests the loopback backend recorded over both measurements.
    std::printf("requests to the loopback backend during the run: %lld\n", qint64(backend.requests().size()));
    return 0;
}
