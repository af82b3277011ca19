// Figures of the wholesale price list on this machine: a business with 500
// listings that have a wholesale price, each with a picture served by the
// fake backend on loopback; the time from "Generate Wholesale PDF Price
// List" to the PDF written to its file (pictures fetched, document laid
// out and saved), and the longest stall of the UI thread meanwhile (the
// gap between two ticks of a 5 ms timer). Targets: at most 3 s, and no
// stall above 50 ms.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "controllers/business/wholesale_portal_controller.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "figures.h"
#include "generated_pictures.h"
#include "jwt.h"
#include "loopback_hosts.h"
#include "services/wholesale_pdf_service.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

#include <QHash>
#include <memory>

namespace {
constexpr int kListings = 500;

template <class T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
}

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    FakeBackend backend;
    GeneratedPictures::serve(backend);
    // The pictures are drawn once, before anything is timed: drawn on each
    // request (one at a time, as the test server does) they would measure
    // the server, not the program.
    auto pictures = std::make_shared<QHash<int, QByteArray>>();
    for (int i = 0; i < kListings; ++i)
        pictures->insert(i, GeneratedPictures::png(i));
    backend.onPrefix(QStringLiteral("GET"), QStringLiteral("/pictures/"), [pictures](const RecordedRequest& r) {
        bool ok = false;
        const int n = r.path.section(u'/', -1).section(u'.', 0, 0).toInt(&ok);
        if (!ok || !pictures->contains(n))
            return FakeResponse{404, "{}"};
        FakeResponse answer{200, pictures->value(n)};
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
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    await(SessionManager::initSharedPrefrence());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", "b-1"}, {"role", "ADMIN"}}));

    QTemporaryDir dir;
    auto* db = new AppDatabase(dir.filePath(QStringLiteral("bench.db")));
    ServiceRegistry::instance().put<AppDatabase>(db, true);
    const QDateTime stamp = QDateTime::currentDateTime();
    await(db->batch([&](DatabaseExecutor& ex) {
        for (int i = 0; i < kListings; ++i) {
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

    std::vector<double> totals, stalls;
    qint64 bytes = 0;
    for (int run = 0; run < 3; ++run) {
        target = dir.filePath(QStringLiteral("run-%1.pdf").arg(run));
        WholesalePortalController portal(db, nullptr);
        await(portal.load());
        if (!portal.loaded()) {
            std::printf("the portal did not load\n");
            return 1;
        }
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
        bytes = QFileInfo(target).size();
        totals.push_back(ms);
        stalls.push_back(worstGap);
        std::printf("run %d: %d listings with pictures, PDF written in %.0f ms, longest UI stall %.1f ms\n", run + 1,
                    kListings, ms, worstGap);
    }
    const Figures t = figures(totals), s = figures(stalls);
    std::printf("price list of %d listings: %.1f MB\n", kListings, double(bytes) / 1e6);
    std::printf("generate to file: median %.0f ms, worst %.0f ms (target <= 3000 ms) %s\n", t.median, t.worst,
                t.worst <= 3000 ? "OK" : "OVER");
    std::printf("UI thread stall: median %.1f ms, worst %.1f ms (target <= 50 ms) %s\n", s.median, s.worst,
                s.worst <= 50 ? "OK" : "OVER");
    ServiceRegistry::instance().reset();
    return 0;
}
