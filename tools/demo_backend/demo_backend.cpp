// The demo backend: the tests' fake backend with a made-up catalogue, for
// trying the program by hand. Prints "api_url=<url>" once it listens and
// serves until it is stopped (Ctrl+C). scripts/run --demo starts it and
// points the program at it.
//
// The purchase road works too: the fee calculation, orders, a test payment
// gateway page and the verification, priced from the catalogue. So does the
// business workspace (demo_workspace.h): its members sign in with their
// e-mail and any password; any other e-mail signs in as a shopper, each
// e-mail its own user (an id derived from the e-mail, the same on every run).
// Tokens are valid for a day. Each shopper has sample orders in every state
// beside the orders placed (demo_orders.h); opening an order moves it on.
// Each shopper has service quotes in every state (demo_quotes.h). The chat
// is live too: a Socket.IO server (demo_chat.h, run with node) whose address
// follows on a second line, "socket_url=<url>" (empty when node or its npm
// packages are missing); a message sent over it is answered a moment later.
// Before it, "outside_url=<url>": a second server on 127.0.0.1 with the
// outside picture services (avatars, map tiles, placeholder pictures,
// demo_outside.h) for the installation settings "avatar_host", "tile_host"
// and "placeholder_image_url". The test payment pages return to the web
// site the program reads from the same settings ("site_host", from
// VENDROVA_SITE_HOST or the file VENDROVA_SETTINGS_FILE names).
//
//   vendrova_demo_backend [--listings N]   (default 300)
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "demo_banks.h"

#include "demo_campaigns.h"
#include "demo_billing.h"
#include "demo_business_orders.h"
#include "demo_catalogue.h"
#include "demo_chat.h"
#include "demo_profile.h"
#include "demo_order_book.h"
#include "demo_orders.h"
#include "demo_outside.h"
#include "demo_quotes.h"
#include "demo_settings.h"

#include "demo_wallets.h"
#include "demo_workspace.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "shop_backend.h"

int main(int argc, char** argv)
{
    // Avatars are drawn with fonts, which need the GUI application; it
    // never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    const QString siteHost = InstallationSettings::value(QStringLiteral("site_host")).trimmed();
    shop.setSiteHost(siteHost);
    // The demo businesses' currencies among those the pickers offer.
    shop.setCurrencies({QStringLiteral("NGN"), QStringLiteral("GHS"), QStringLiteral("USD"), QStringLiteral("EUR")});
    for (const auto& v : catalogue.listings()) {
        const QJsonObject l = v.toObject();
        ShopBackend::Listing listing{l["id"].toString(), l["name"].toString(), l["business_id"].toString(),
                                     l["business_name"].toString(), qint64(l["base_price"].toDouble()), {}};
        for (const auto& p : l["packages"].toArray())
            listing.packages.insert(p.toObject()["name"].toString(), qint64(p.toObject()["price"].toDouble()));
        shop.addListing(listing);
    }
    shop.install(backend);
    // The business side: the demo businesses, their members and workspace,
    // and the sign-in (members by their e-mail, anyone else as a shopper).
    DemoWorkspace workspace(backend.origin());
    workspace.install(backend);
    // The account pages over the workspace's profile and verification.
    DemoProfile profile;
    profile.install(backend);
    // Chat conversations over REST (after the catalogue: its chat start
    // gives way to one that opens a real conversation).
    QHash<QString, QString> businessNames;
    for (const auto& v : catalogue.listings())
        businessNames.insert(v.toObject()["business_id"].toString(), v.toObject()["business_name"].toString());
    DemoChat chat(businessNames);
    // The marketplace's sub-orders, one record each, which the shopper and
    // the business that sells it both read; a business writing first to a
    // shopper who bought from it knows the shopper's name from them.
    const auto orderBook = std::make_shared<DemoOrderBook>();
    chat.setCustomerNames([orderBook](const QString& user) { return orderBook->buyerName(user); });
    chat.install(backend);
    const QString socketUrl = chat.startLive();
    // The shopper's service quotes (after the catalogue: its quote request
    // gives way to one that adds the request to the shopper's list).
    DemoQuotes quotes(catalogue.listings());
    quotes.install(backend);
    // The shopper's orders: samples in every state (a paid and a delivered
    // one from Ada's Corner Store), and the orders placed above (wraps the
    // checkout and the verification installed so far).
    DemoOrders orders(catalogue.listings(), orderBook,
                      [&workspace](const QString& business) { return workspace.listingsOf(business); });
    orders.install(backend);
    // The shopper's wallets and voucher wallets, then the business's revenue
    // wallet and withdrawals: each of the two shares the wallet routes and
    // hands the other types on to the one installed before it.
    DemoWallets::install(backend);
    DemoBilling billing([&workspace](const QString& business, const QString& user) {
        return workspace.commissionLedger(business, user);
    });
    billing.install(backend);
    // The account settings (after the profile: it adds to its answer).
    DemoSettings settings;
    settings.install(backend);

    // The businesses' payout bank accounts.
    DemoBanks banks;
    banks.install(backend);

    // The business side of orders: samples of every status for each demo
    // business, and the business's actions on them.
    DemoBusinessOrders businessOrders(orderBook, [&workspace](const QString& business) {
        QList<DemoBusinessOrders::Item> items;
        for (const QJsonObject& l : workspace.listingsOf(business))
            items.append({l.value("name").toString(), qint64(l.value("selling_price").toDouble()),
                          l.value("media_urls").toArray().first().toString()});
        return items;
    });
    businessOrders.install(backend);
    // The dashboard's "Active Orders" is the count of the same sub-orders;
    // a sales rep paid from the business wallet is paid out of the wallet
    // the business's "Revenue" shows.
    workspace.setActiveOrders([&businessOrders](const QString& business) { return businessOrders.activeOrders(business); });
    workspace.setWalletPayment([&billing](const QString& business, qint64 amount, const QString& description) {
        return billing.payFromWallet(business, amount, description);
    });

    // The businesses' advertising: ad credit, campaigns, funding, launch.
    DemoCampaigns campaigns(backend.origin(), siteHost, [&workspace](const QString& business, const QString& listing) {
        return workspace.listingName(business, listing);
    });
    campaigns.install(backend);
    // The outside picture services, on a server of their own.
    FakeBackend outside;
    DemoOutside::install(outside);

    std::printf("api_url=%s\n", qPrintable(backend.apiUrl()));
    std::printf("outside_url=%s\n", qPrintable(outside.origin()));
    std::printf("socket_url=%s\n", qPrintable(socketUrl));
    std::fflush(stdout);
    // The backend remembers every request for tests; forget them now and then.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [&backend, &outside] {
        backend.clearLog();
        outside.clearLog();
    });
    trim.start(60000);
    return app.exec();
}
