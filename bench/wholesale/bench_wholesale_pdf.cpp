// Figures of the wholesale price list on this machine: a business with N
// listings (the first argument, 500 when none) that have a wholesale price,
// each with a picture served by the fake backend on loopback; the time from
// "Generate Wholesale PDF Price List" to the PDF written to its file
// (pictures fetched or taken from the picture cache, document laid out and
// saved), and the longest stall of the UI thread meanwhile (the gap between
// two ticks of a 5 ms timer). Each run is made twice: cold (the picture
// cache emptied first) and warm (the pictures fetched once before). Targets
// for 3,000 listings: cold at most 6 s, warm at most 3 s, and no stall
// above 50 ms.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "controllers/business/catalogue/wholesale_portal_controller.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "figures.h"
#include "signed_in.h"
#include "generated_pictures.h"
#include "loopback_hosts.h"
#include "services/wholesale_pdf_service.h"
#include "services/wholesale_picture_cache.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "test_env.h"

#include <QHash>
#include <memory>

namespace {
constexpr int kRuns = 3;
// Distinct pictures drawn before timing; listing n is served picture
// n % kDrawn at its own address (drawing 3,000 would take half a minute).
constexpr int kDrawn = 250;

template <class T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}
}

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    const int listings = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    if (listings < 1) {
        std::printf("usage: %s [number of listings, default 500]\n", argv[0]);
        return 2;
    }
    FakeBackend backend;
    GeneratedPictures::serve(backend);
    // The pictures are drawn once, before anything is timed: drawn on each
    // request (one at a time, as the test server does) they would measure
    // the server, not the program.
    auto pictures = std::make_shared<QHash<int, QByteArray>>();
    for (int i = 0; i < std::min(listings, kDrawn); ++i)
        pictures->insert(i, GeneratedPictures::png(i));
    backend.onPrefix(QStringLiteral("GET"), QStringLiteral("/pictures/"), [pictures, listings](const RecordedRequest& r) {
        bool ok = false;
        const int n = r.path.section(u'/', -1).section(u'.', 0, 0).toInt(&ok);
        if (!ok || n < 0 || n >= listings)
            return FakeResponse{404, "{}"};
        FakeResponse answer{200, pictures->value(n % kDrawn)};
        answer.contentType = QStringLiteral("image/png");
        return answer;
    });
    backend.on("GET", QStringLiteral("/api/business/wholesale-portal"), 200,
               R"({"status":"success","data":{"subdomain":"bench","wholesale_token":"wk-bench",)"
               R"("business_name":"Bench Wholesale","currency_symbol":"₦","default_currency":"NGN",)"
               R"("wholesale_terms":"Payment before delivery."}})");
    loopback::apply(backend.origin());
    qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
    InstallationSettings::reload();
    if (!loopback::report())
        return 1;
    signInForBench({{"sub", "u-1"}, {"business_id", "b-1"}, {"role", "ADMIN"}});

    QTemporaryDir dir;
    auto* db = new AppDatabase(dir.filePath(QStringLiteral("bench.db")));
    ServiceRegistry::instance().put<AppDatabase>(db, true);
    const QDateTime stamp = QDateTime::currentDateTime();
    await(db->batch([&](DatabaseExecutor& ex) {
        for (int i = 0; i < listings; ++i) {
            auto row = ListingsCompanion::insert(
                QStringLiteral("l-%1").arg(i), "b-1", "PRODUCT", "FIXED", QStringLiteral("Wholesale product %1").arg(i),
                250000.0 + i, QStringLiteral(R"(["%1/pictures/%2.png"])").arg(backend.origin()).arg(i), stamp, stamp);
            row.wholesalePrice = 200000.0 + i;
            row.brand = QStringLiteral("Brand %1").arg(i % 17);
            row.model = QStringLiteral("M-%1").arg(i);
            row.barcode = QStringLiteral("600%1").arg(i, 8, 10, QLatin1Char('0'));
            ex.insert(db->listings(), row);
        }
    }));

    QString target;
    WholesalePdfService::setSavePrompt([&target](QString) -> QCoro::Task<QString> { co_return QString(target); });

    // Cold and warm runs alternate: the cache emptied, then filled by the
    // cold run for the warm one.
    std::vector<double> totals[2], stalls[2];
    int pictureRequests[2] = {0, 0};
    qint64 bytes = 0;
    const char* phase[2] = {"cold", "warm"};
    for (int run = 0; run < 2 * kRuns; ++run) {
        const int warm = run % 2;
        if (!warm)
            QDir(WholesalePictureCache::directory()).removeRecursively();
        target = dir.filePath(QStringLiteral("run-%1.pdf").arg(run));
        WholesalePortalController portal(db, nullptr);
        await(portal.load());
        if (!portal.loaded()) {
            std::printf("the portal did not load\n");
            return 1;
        }
        backend.clearLog();
        QElapsedTimer tick;
        double worstGap = 0;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, double(tick.nsecsElapsed()) / 1e6);
            tick.restart();
        });
        QElapsedTimer clock;
        clock.start();
        tick.start();
        timer.start();
        await(portal.generatePdf());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        timer.stop();
        if (!QFileInfo::exists(target)) {
            std::printf("run %d: no PDF was written\n", run + 1);
            return 1;
        }
        int fetched = 0;
        for (const RecordedRequest& r : backend.requests())
            fetched += r.path.startsWith(QStringLiteral("/pictures/")) ? 1 : 0;
        pictureRequests[warm] += fetched;
        bytes = QFileInfo(target).size();
        totals[warm].push_back(ms);
        stalls[warm].push_back(worstGap);
        std::printf("run %d (%s): %d listings with pictures, %d pictures fetched, PDF written in %.0f ms, "
                    "longest UI stall %.1f ms, load average %s\n",
                    run / 2 + 1, phase[warm], listings, fetched, ms, worstGap, qPrintable(loadAverage()));
    }
    std::printf("price list of %d listings: %.1f MB\n", listings, double(bytes) / 1e6);
    const double targets[2] = {6000, 3000};
    for (int warm = 0; warm < 2; ++warm) {
        const Figures t = figures(totals[warm]), s = figures(stalls[warm]);
        const bool timeMet = listings > 3000 || t.worst <= targets[warm];
        std::printf("%s (%s): generate to file median %.0f ms, worst %.0f ms (target at 3,000 listings <= %.0f ms) %s; "
                    "UI stall median %.1f ms, worst %.1f ms (target <= 50 ms) %s; %d picture requests in all\n",
                    phase[warm],
                    warm ? "pictures fetched once before" : "picture cache empty", t.median, t.worst, targets[warm],
                    timeMet ? "OK" : "OVER", s.median, s.worst, s.worst <= 50 ? "OK" : "OVER", pictureRequests[warm]);
    }
    std::printf("load average after the runs: %s\n", qPrintable(loadAverage()));
    ServiceRegistry::instance().reset();
    return 0;
}
