// The demo backend: the tests' fake backend with a made-up catalogue, for
// trying the program by hand. Prints "api_url=<url>" once it listens and
// serves until it is stopped (Ctrl+C). scripts/run --demo starts it and
// points the program at it.
//
// The purchase road works too: the fee calculation, orders, a test payment
// gateway page and the verification, priced from the catalogue. Any e-mail
// and password sign in (the demo account; tokens valid for a day).
//
//   vendrova_demo_backend [--listings N]   (default 300)
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "demo_catalogue.h"
#include "fake_backend.h"
#include "jwt.h"
#include "shop_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vendrova demo backend"));
    parser.addHelpOption();
    QCommandLineOption count(QStringLiteral("listings"), QStringLiteral("Number of listings."), QStringLiteral("n"),
                             QStringLiteral("300"));
    parser.addOption(count);
    parser.process(app);

    FakeBackend backend;
    const DemoCatalogue catalogue(std::clamp(parser.value(count).toInt(), 1, 100000), backend.origin());
    catalogue.install(backend);

    // The purchase road over the same listings.
    ShopBackend shop;
    for (const auto& v : catalogue.listings()) {
        const QJsonObject l = v.toObject();
        ShopBackend::Listing listing{l["id"].toString(), l["name"].toString(), l["business_id"].toString(),
                                     l["business_name"].toString(), qint64(l["base_price"].toDouble()), {}};
        for (const auto& p : l["packages"].toArray())
            listing.packages.insert(p.toObject()["name"].toString(), qint64(p.toObject()["price"].toDouble()));
        shop.addListing(listing);
    }
    shop.install(backend);
    backend.on("POST", QStringLiteral("/api/auth/login"), [](const RecordedRequest&) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject claims{{"sub", "demo-user"}};
        const QJsonObject answer{{"status", "success"},
                                 {"access_token", makeJwtExpiringIn(now, 86400, claims)},
                                 {"refresh_token", makeJwtExpiringIn(now, 86400, claims)},
                                 {"default_currency", "NGN"},
                                 {"user", QJsonObject{{"id", "demo-user"}, {"first_name", "Demo"}, {"last_name", "Shopper"},
                                                      {"email", "demo@vendrova.test"}}}};
        return FakeResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    std::printf("api_url=%s\n", qPrintable(backend.apiUrl()));
    std::fflush(stdout);
    // The backend remembers every request for tests; forget them now and then.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [&backend] { backend.clearLog(); });
    trim.start(60000);
    return app.exec();
}
