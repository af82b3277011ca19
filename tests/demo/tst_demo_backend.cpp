// The demo backend as a newcomer meets it: the real program
// (build/tools/vendrova_demo_backend) started as a process on loopback, and
// the program's own pages, controllers and endpoint classes against it:
// every demo member signs in through the sign-in page and lands on the
// business home with the tabs of the role; the pull fills the local database
// with the business's catalogue; a cashier sells at the point of sale and the
// sale reaches the backend; a switch between the two businesses; the
// geography look-ups, the categories and the favourites of the feed.
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "settle.h"
#include "await_task.h"
#include "models/sub_order_record.h"
#include "controllers/business/orders/business_orders_controller.h"
#include "controllers/business/orders/business_sub_order_detail_controller.h"
#include "controllers/business/orders/business_sub_order_view.h"
#include "controllers/common/sub_order_detail_view.h"
#include "api/kyc_api.h"

#include "page_harness.h"
#include "../sync/sync_fixture.h"
#include "api/auth_api.h"
#include "api/chat_api.h"
#include "api/quotes_api.h"
#include "controllers/quotes/customer_quotes_controller.h"
#include "services/socket_service.h"
#include "controllers/chat/chat_detail_controller.h"
#include "api/business_api.h"
#include "api/business_orders_api.h"
#include "api/disputes_api.h"
#include "api/geo_api.h"
#include "api/marketplace_api.h"
#include "api/payments_api.h"
#include "controllers/orders/customer_orders_controller.h"
#include "controllers/wallets/customer_wallet_controller.h"
#include "controllers/wallets/voucher_wallets_controller.h"
#include "api/sales_api.h"
#include "core/iso_time.h"
#include "api/sync_api.h"
#include "constants/app_config.h"
#include "constants/installation_settings.h"
#include "controllers/business/pos/pos_scanner_controller.h"
#include "controllers/common/business_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/business/quotes/quotes_controller.h"
#include "controllers/business/sales_reps/sales_reps_controller.h"
#include "controllers/business/campaigns/ad_campaigns_controller.h"
#include <QScopeGuard>
#include <QUrlQuery>
#include <QNetworkAccessManager>
#include "controllers/business/billing/payments_controller.h"
#include "controllers/marketplace/marketplace_shell.h"
#include "controllers/marketplace/payment_webview_controller.h"
#include "components/map_viewport.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/suppliers/restock_history_controller.h"
#include "controllers/business/suppliers/suppliers_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "helpers/icon_mapper.h"
#include "jwt.h"
#include "my_app.h"
#include "storage/database/local_queries.h"

namespace {

bool validEan13(const QString& code)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{13}$"));
    if (!digits.match(code).hasMatch())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

QStringList keysOf(const QVariantList& tabs)
{
    QStringList out;
    for (const auto& t : tabs)
        out << t.toMap().value(QStringLiteral("key")).toString();
    return out;
}

QString text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// An answer of the demo backend read as it came: status, JSON body and the
// redirect's target (redirects are read, never followed).
struct Raw {
    int status = 0;
    QJsonObject body;
    QByteArray bytes;
    QString location;
    QString contentType;
};
Raw fetch(const QString& method, const QString& url, const QString& token = {}, const QJsonObject& body = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(method == QLatin1String("GET")
                                             ? ApiClient::network()->get(request)
                                             : ApiClient::network()->sendCustomRequest(request, method.toLatin1(), payload));
    Raw out;
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.bytes = reply->readAll();
    out.body = QJsonDocument::fromJson(out.bytes).object();
    out.location = QString::fromUtf8(reply->rawHeader("Location"));
    out.contentType = QString::fromUtf8(reply->rawHeader("Content-Type"));
    return out;
}

// Whether `word` begins a word of `text` ("rice" in "Ofada rice", not in "Price").
bool saysWord(const QString& text, const QString& word)
{
    return QRegularExpression(QStringLiteral("(^|[^\\p{L}\\p{N}])") + QRegularExpression::escape(word),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// The messages a SocketService hands on, in order.
struct LiveInbox : QObject {
    QList<QVariantMap> messages;
    void take(const QVariantMap& m) { messages << m; }
    QList<QVariantMap> of(const QString& conversationId) const
    {
        QList<QVariantMap> out;
        for (const QVariantMap& m : messages)
            if (m.value(QStringLiteral("conversation_id")).toString() == conversationId)
                out << m;
        return out;
    }
};

} // namespace

class TestDemoBackend : public QObject {
    Q_OBJECT
    QProcess m_backend;
    QString m_apiUrl;
    QString m_socketUrl;
    QString m_outsideUrl;
    QTemporaryDir m_dir;
    QUrl m_standPage;
    int m_databases = 0;

    // A signed-in session as the sign-in page would leave it, without the page.
    bool signInAs(const QString& email)
    {
        const ResultMap answer = awaitTask(AuthApi::login(email, QStringLiteral("any password")));
        if (text(answer, "status") != QLatin1String("success"))
            return false;
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(text(answer, "access_token"));
        SessionManager::setRefreshToken(text(answer, "refresh_token"));
        SessionManager::setUserCurrency(text(answer, "default_currency"));
        return SessionManager::isLoggedIn();
    }

    AppDatabase* newDatabase()
    {
        return new AppDatabase(m_dir.filePath(QStringLiteral("demo-%1.db").arg(++m_databases)));
    }

    // Starts a demo backend process (with the environment the process was
    // given, if any); its API URL, empty when it did not start.
    static QString startBackend(QProcess& process, QString* socketUrl = nullptr, QString* outsideUrl = nullptr)
    {
        const QString program = qEnvironmentVariable("VENDROVA_BUILD_DIR") + QStringLiteral("/tools/vendrova_demo_backend");
        process.setProgram(program);
        process.setArguments({QStringLiteral("--listings"), QStringLiteral("120")});
        process.start();
        if (!process.waitForStarted(10000))
            return {};
        QByteArray out;
        // Three lines: the REST base, the outside picture services, then
        // the live chat's address.
        if (!QTest::qWaitFor([&] { return (out += process.readAllStandardOutput()).count('\n') >= 3; }, 30000))
            return {};
        QHash<QString, QString> lines;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
            lines.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).trimmed());
        if (socketUrl)
            *socketUrl = lines.value(QStringLiteral("socket_url"));
        if (outsideUrl)
            *outsideUrl = lines.value(QStringLiteral("outside_url"));
        const QString api = lines.value(QStringLiteral("api_url"));
        return api.startsWith(QLatin1String("http://127.0.0.1:")) ? api : QString();
    }

    // The user id the sign-in at `apiUrl` gives `email`.
    static QString userIdAt(const QString& apiUrl, const QString& email)
    {
        QNetworkRequest request(QUrl(apiUrl + QStringLiteral("/auth/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", "any password"}}).toJson();
        std::unique_ptr<QNetworkReply> reply(ApiClient::network()->post(request, body));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object().value("user").toObject().value("id").toString();
    }

    // A forced pull, waited for.
    static void pull(PowerSyncService* sync) { awaitTask(sync->syncFromRemote(true)); }

    Json dashboard()
    {
        const ResultMap answer = awaitTask(BusinessOrdersApi::getDashboardStats());
        return answer.contains("data") ? answer["data"] : Json::object();
    }

    // The rep's own revenue: the balance of the rep's wallet, its activity
    // summed, and the business's view of the same rep, all in minor units.
    struct RepRevenue {
        qint64 balance = 0;
        qint64 activity = 0;   // credits less debits
        QString lastDescription;
    };
    static RepRevenue repRevenue()
    {
        PaymentsController rep;
        awaitTask(rep.fetchData());
        RepRevenue out;
        out.balance = rep.balanceCents();
        for (const QVariant& t : rep.transactions()) {
            const QVariantMap m = t.toMap();
            out.activity += (m.value("is_credit").toBool() ? 1 : -1) * m.value("amount_cents").toLongLong();
        }
        if (!rep.transactions().isEmpty())
            out.lastDescription = rep.transactions().first().toMap().value("description").toString();
        return out;
    }

    // The sub-orders the business's "Orders" lists under the tab of
    // `status`, every page of it.
    static QList<QVariantMap> ordersListed(const QString& status)
    {
        BusinessOrdersController orders;
        orders.setTab(status);
        if (!settleOrFail([&] { return !orders.isLoading(); }, "the orders list's first load"))
            return {};
        awaitTask(orders.fetchOrders());
        while (orders.hasMore())
            awaitTask(orders.fetchMore());
        QList<QVariantMap> out;
        for (const QVariant& o : orders.orders())
            out << o.toMap();
        return out;
    }
    // How many sub-orders the "Orders" list shows as still to be worked on:
    // under every tab but "Completed" and "Cancelled".
    static int activeInOrdersList()
    {
        int active = 0;
        for (const QVariant& tab : BusinessOrdersController().tabs()) {
            const QString status = tab.toMap().value("status").toString();
            if (status != QLatin1String("COMPLETED") && status != QLatin1String("CANCELLED"))
                active += int(ordersListed(status).size());
        }
        return active;
    }

    // A signed-in member's token at `apiUrl` (raw HTTP), for a backend of
    // the test's own.
    static QString tokenAt(const QString& apiUrl, const QString& email)
    {
        const Raw r = fetch(QStringLiteral("POST"), apiUrl + QStringLiteral("/auth/login"), {},
                            {{"email", email}, {"password", "any password"}});
        return r.body.value("access_token").toString();
    }

    // Every listing of the marketplace feed, page by page (with the query's
    // other keys).
    static QList<QJsonObject> feedListings(const QString& apiUrl, QUrlQuery query = {})
    {
        QList<QJsonObject> out;
        for (int page = 1; page < 20; ++page) {
            QUrlQuery q = query;
            q.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
            q.addQueryItem(QStringLiteral("page"), QString::number(page));
            const Raw r = fetch(QStringLiteral("GET"), apiUrl + QStringLiteral("/marketplace/feed?") + q.toString(QUrl::FullyEncoded));
            const QJsonArray data = r.body.value("data").toArray();
            for (const QJsonValue& v : data)
                out << v.toObject();
            if (data.size() < 100)
                break;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString program = qEnvironmentVariable("VENDROVA_BUILD_DIR") + QStringLiteral("/tools/vendrova_demo_backend");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        m_apiUrl = startBackend(m_backend, &m_socketUrl, &m_outsideUrl);
        QVERIFY(!m_apiUrl.isEmpty());
        qputenv("VENDROVA_API_URL", m_apiUrl.toUtf8());
        InstallationSettings::reload();
        ApiClient::resetForTests();
        QVERIFY(PageHarness::startSession());

        m_standPage = PageHarness::qmlPage(
            "import QtQuick\nRectangle { objectName: \"standInPage\"; color: \"teal\" }\n", QStringLiteral("StandInPage.qml"));
        PageHarness::standInRoutes({}, {{QStringLiteral("/marketplace-home"), {m_standPage, Navigator::Fade, {}}}});
        MyApp::registerControllers();
    }

    void cleanupTestCase()
    {
        ApiClient::network()->clearConnectionCache();
        m_backend.terminate();
        m_backend.waitForFinished(10000);
        qunsetenv("VENDROVA_API_URL");
        InstallationSettings::reload();
    }

    void init()
    {
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
        PosScannerController::setReceiptPrinter(nullptr);
        SessionManager::clearSession();
        // Each test pulls into a new database: no cursor of an earlier one.
        SessionManager::preferences()->remove(QStringLiteral("sync_cursors"));
        Snackbar::instance()->dismiss();
    }

    void cleanup()
    {
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
        PosScannerController::setReceiptPrinter(nullptr);
        awaitTask(SessionManager::flushTokenWrites());
    }

    // Each demo member signs in on the sign-in page with any password and
    // lands on the business home of the first business, with the tabs of
    // the role, the business's currency and the member's businesses; any
    // other e-mail is the shopper and lands on the marketplace.
    void signInByRole_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("memberships");
        QTest::addColumn<QStringList>("tabs");
        const QStringList admin{"dashboard", "inbox", "pos", "inventory", "suppliers", "sales", "salesrep",
                                "quotes", "customers", "campaigns", "orders", "billing", "settings"};
        const QStringList cashier{"dashboard", "inbox", "pos", "orders", "quotes"};
        const QStringList stock{"dashboard", "inbox", "pos", "inventory", "suppliers", "customers", "orders", "quotes"};
        const QStringList rep{"dashboard", "inventory", "sales", "billing"};
        QTest::newRow("admin") << "admin@vendrova.test" << "ADMIN" << "Ada's Corner Store" << "NGN" << 2 << admin;
        QTest::newRow("cashier") << "cashier@vendrova.test" << "CASHIER" << "Ada's Corner Store" << "NGN" << 1 << cashier;
        QTest::newRow("inventory manager") << "stock@vendrova.test" << "INVENTORY_MANAGER" << "Ada's Corner Store"
                                           << "NGN" << 1 << stock;
        QTest::newRow("sales rep") << "rep@vendrova.test" << "SALES_REP" << "Ada's Corner Store" << "NGN" << 1 << rep;
        QTest::newRow("cashier in Ghana") << "cashier.gh@vendrova.test" << "CASHIER" << "Accra Fresh Mart" << "GHS" << 1
                                          << cashier;
        QTest::newRow("inventory manager in Ghana") << "stock.gh@vendrova.test" << "INVENTORY_MANAGER"
                                                    << "Accra Fresh Mart" << "GHS" << 1 << stock;
        QTest::newRow("sales rep in Ghana") << "rep.gh@vendrova.test" << "SALES_REP" << "Accra Fresh Mart" << "GHS" << 1
                                            << rep;
        QTest::newRow("e-mail typed in capitals") << "  Cashier@Vendrova.TEST " << "CASHIER" << "Ada's Corner Store"
                                                  << "NGN" << 1 << cashier;
        QTest::newRow("anyone else is the shopper") << "someone@example.org" << "" << "" << "" << 0 << QStringList{};
    }
    void signInByRole()
    {
        QFETCH(QString, email);
        QFETCH(QString, role);
        QFETCH(QString, business);
        QFETCH(QString, currency);
        QFETCH(int, memberships);
        QFETCH(QStringList, tabs);
        auto h = PageHarness::open({1280, 800}, QStringLiteral("/login"));
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), email));
        QVERIFY(h->typeText(h->findItem(QStringLiteral("passwordFieldInput")), QStringLiteral("whatever 123")));
        QVERIFY(h->click(h->findItem(QStringLiteral("loginButton"))));

        if (role.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
            QVERIFY(SessionManager::isLoggedIn());
            QCOMPARE(SessionManager::getBusinessId(), QString());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/business-home"}, 10000);
        QCOMPARE(SessionManager::getUserRole(), role);
        QCOMPARE(SessionManager::getBusinessName(), business);
        QCOMPARE(SessionManager::getUserEmail(), email.trimmed().toLower());
        QCOMPARE(SessionManager::getUserCurrency(), currency);
        BusinessHomeController* home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = ServiceRegistry::instance().find<BusinessHomeController>()), 10000);
        QCOMPARE(home->userRole(), role);
        QCOMPARE(keysOf(home->visibleTabs()), tabs);
        QTRY_COMPARE_WITH_TIMEOUT(home->businessCurrency(), currency, 10000);
        QVERIFY(home->inventoryCount() > 100);
        // "Active Orders" counts what the Orders list shows as still open.
        QVERIFY(home->activeOrders() > 0);
        QCOMPARE(home->activeOrders(), activeInOrdersList());
        QTRY_COMPARE_WITH_TIMEOUT(home->businessController()->memberships().size(), memberships, 10000);
        // A sales rep has a referral code and a staff id for the payouts.
        QCOMPARE(home->affiliateCode().isEmpty(), role != QLatin1String("SALES_REP"));
        QVERIFY(!home->staffId().isEmpty());
        QVERIFY(!Snackbar::instance()->isShowing() || Snackbar::instance()->title() != QLatin1String("Error"));
    }

    // The pull fills the local database with the business's own data: every
    // listing of the catalogue (as many as the dashboard counts), each with
    // an EAN-13 barcode of its own whose check digit is right, and the
    // branches, staff, settings, customers and recent sales.
    void pullFillsTheDatabase_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("vat");
        QTest::newRow("Lagos cashier") << "cashier@vendrova.test" << "NGN" << 7.5;
        QTest::newRow("Accra inventory manager") << "stock.gh@vendrova.test" << "GHS" << 15.0;
    }
    // The sales history: more than a month of sales of the business, read
    // page by page; a sales rep sees only the sales of its own code.
    void salesHistoryByRole()
    {
        const auto all = [](int limit) {
            QList<Json> items;
            Json metrics;
            for (int page = 1; page < 50; ++page) {
                const ResultMap r = awaitTask(SalesApi::fetchSalesPage(QString(), QString(), page, limit));
                if (r.value("statusCode", 0) != 200)
                    return std::make_pair(QList<Json>(), Json());
                metrics = r["data"]["metrics"];
                for (const Json& s : r["data"]["items"])
                    items << s;
                if (int(r["data"]["items"].size()) < limit)
                    break;
            }
            return std::make_pair(items, metrics);
        };
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const auto [sales, metrics] = all(25);
        QVERIFY(sales.size() >= 60);
        QCOMPARE(metrics.value("order_count", 0), int(sales.size()));
        const QDateTime oldest = *parseIsoTime(text(sales.last(), "created_at"));
        QVERIFY(oldest < QDateTime::currentDateTimeUtc().addDays(-32));
        int referred = 0;
        for (const Json& s : sales)
            referred += text(s, "affiliate_code") == QLatin1String("DAYO10") ? 1 : 0;
        QVERIFY(referred > 0);

        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        const auto [mine, repMetrics] = all(25);
        QCOMPARE(int(mine.size()), referred);
        for (const Json& s : mine)
            QCOMPARE(text(s, "affiliate_code"), QStringLiteral("DAYO10"));
        QCOMPARE(repMetrics.value("total_profit", -1.0), repMetrics.value("total_commission", -2.0));
        QVERIFY(repMetrics.value("total_commission", 0.0) > 0);
    }

    void pullFillsTheDatabase()
    {
        QFETCH(QString, email);
        QFETCH(QString, currency);
        QFETCH(double, vat);
        QVERIFY(signInAs(email));
        const QString businessId = SessionManager::getBusinessId();
        QVERIFY(!businessId.isEmpty());
        std::unique_ptr<AppDatabase> db(newDatabase());
        PowerSyncService sync(db.get(), SessionManager::preferences());
        pull(&sync);
        QCOMPARE(sync.syncProgress(), 1.0);

        const auto listings = awaitTask(db->select(db->listings()));
        const int expected = int(dashboard().value("inventory_count", 0));
        QVERIFY(expected >= 150);
        QCOMPARE(int(listings.size()), expected);
        QSet<QString> barcodes;
        for (const LocalListing& l : listings) {
            QCOMPARE(l.businessId, businessId);
            QVERIFY(l.barcode.has_value());
            QVERIFY2(validEan13(*l.barcode), qPrintable(*l.barcode));
            barcodes.insert(*l.barcode);
            QVERIFY(l.sellingPrice > 0);
            QVERIFY(l.totalQuantityBought >= l.totalSoldSoFar);
        }
        QCOMPARE(int(barcodes.size()), expected);
        QVERIFY(awaitTask(db->select(db->categories())).size() >= 6);
        QVERIFY(awaitTask(db->select(db->subcategories())).size() >= 12);
        QVERIFY(awaitTask(db->select(db->locations())).size() >= 2);
        QVERIFY(awaitTask(db->select(db->suppliers())).size() >= 3);
        QVERIFY(int(awaitTask(db->select(db->inventoryLedger())).size()) >= expected);
        bool me = false;
        for (const LocalStaff& s : awaitTask(db->select(db->staff())))
            me = me || (s.userId == SessionManager::getUserId() && s.role == SessionManager::getUserRole());
        QVERIFY(me);
        const auto settings = awaitTask(db->select(db->businessSettings()));
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings[0].id, businessId);
        QCOMPARE(settings[0].defaultCurrency, std::optional<QString>(currency));
        QCOMPARE(settings[0].vatPercentage, std::optional<double>(vat));
        QVERIFY(awaitTask(db->select(db->businessCustomers())).size() >= 10);
        const auto sales = awaitTask(db->select(db->subOrders()));
        QVERIFY(sales.size() >= 20);
        const QDateTime monthAgo = QDateTime::currentDateTime().addDays(-30);
        for (const LocalSubOrder& s : sales) {
            QVERIFY(s.createdAt > monthAgo);
            QVERIFY(s.createdAt <= QDateTime::currentDateTime());
            QVERIFY(s.subtotal > 0);
        }
    }

    // A cashier scans two products at the point of sale and checks out: the
    // sale is saved with its receipt, pushed to the backend, counted in the
    // dashboard and the sales, and the next pull brings the lower stock.
    void cashierSellsAtThePos()
    {
        QVERIFY(signInAs(QStringLiteral("cashier@vendrova.test")));
        AppDatabase* db = newDatabase();
        auto* sync = new PowerSyncService(db, SessionManager::preferences());
        ServiceRegistry::instance().put<AppDatabase>(db, true);
        ServiceRegistry::instance().put<PowerSyncService>(sync, true);
        pull(sync);
        const double salesBefore = dashboard().value("todays_sales", 0.0);

        QList<LocalListing> products = awaitTask(db->select(db->listings()));
        QVERIFY(products.size() > 10);
        std::stable_sort(products.begin(), products.end(), [](const LocalListing& a, const LocalListing& b) { return a.id < b.id; });
        const LocalListing first = products[3];
        const LocalListing second = products[10];

        QList<LocalOrderItem> printed;
        PosScannerController::setReceiptPrinter([&printed](QList<LocalOrderItem> items, std::optional<QString>,
                                                           std::optional<QString>, LocalOrder) -> QCoro::Task<void> {
            printed = items;
            co_return;
        });
        auto* pos = ServiceRegistry::instance().put(new PosScannerController(nullptr, db));
        auto* settings = ServiceRegistry::instance().find<BusinessSettingsController>();
        QVERIFY(settings);
        QTRY_VERIFY_WITH_TIMEOUT(settings->settingsLoaded(), 10000);
        QCOMPARE(pos->vatPercentage(), 7.5);
        QCOMPARE(pos->currency(), QStringLiteral("NGN"));
        QTRY_VERIFY_WITH_TIMEOUT(pos->selectedLocation().has_value(), 10000);

        // The scanner types each barcode; the first product twice.
        awaitTask(pos->addScanResult(*first.barcode));
        awaitTask(pos->addScanResult(*first.barcode));
        awaitTask(pos->addScanResult(*second.barcode));
        QCOMPARE(pos->cart().size(), 2);
        QCOMPARE(pos->cart()[0].listing.id, first.id);
        QCOMPARE(pos->cart()[0].quantity, 2);
        QCOMPARE(pos->cart()[1].listing.id, second.id);
        const qint64 subtotal = qint64(first.sellingPrice) * 2 + qint64(second.sellingPrice);
        QCOMPARE(pos->subtotalMinor(), subtotal);
        const qint64 total = pos->totalMinor();
        QVERIFY(total > subtotal);

        QSet<QString> earlier;
        for (const LocalOrder& o : awaitTask(db->select(db->orders())))
            earlier.insert(o.id);
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(printed.size(), 2);
        QVERIFY(pos->cart().isEmpty());
        LocalOrder sale;
        for (const LocalOrder& o : awaitTask(db->select(db->orders())))
            if (!earlier.contains(o.id))
                sale = o;
        QCOMPARE(sale.totalAmount, total);

        // The push delivers it: the queue empties and the backend counts it.
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(db->select(db->syncQueue())).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 20000);
        const Json stats = dashboard();
        QCOMPARE(qRound64(stats.value("todays_sales", 0.0) * 100), qRound64(salesBefore * 100) + total);
        bool listed = false;
        const ResultMap recent = awaitTask(SalesApi::fetchSales(std::nullopt, std::nullopt));
        for (const Json& s : recent["data"]["items"])
            listed = listed || (text(s, "order_id") == sale.id && s.value("total_amount", 0.0) == double(total));
        QVERIFY(listed);

        // The next pull brings the stock down by what was sold.
        pull(sync);
        const auto after = [&](const QString& id) {
            return *awaitTask(db->selectSingle(db->listings(), LocalQueries::listingById(db->listings(), id)));
        };
        QCOMPARE(after(first.id).totalSoldSoFar, first.totalSoldSoFar + 2);
        QCOMPARE(after(second.id).totalSoldSoFar, second.totalSoldSoFar + 1);
        // The sale is still there, once.
        int copies = 0;
        for (const LocalOrder& o : awaitTask(db->select(db->orders())))
            copies += o.id == sale.id ? 1 : 0;
        QCOMPARE(copies, 1);
        ServiceRegistry::instance().remove<PosScannerController>();
    }

    // What a member sends straight to the backend or through the push comes
    // back with the next pull: a staff invitation, a restock of the ledger;
    // an entry for another business's listing is refused for good.
    void sentChangesComeBack()
    {
        QVERIFY(signInAs(QStringLiteral("stock@vendrova.test")));
        std::unique_ptr<AppDatabase> db(newDatabase());
        PowerSyncService sync(db.get(), SessionManager::preferences());
        pull(&sync);
        QList<LocalListing> listings = awaitTask(db->select(db->listings()));
        QVERIFY(!listings.isEmpty());
        const LocalListing restocked = listings.first();
        const int staffBefore = int(awaitTask(db->select(db->staff())).size());

        Json invitation = Json::object();
        invitation["user_email"] = "new.hire@example.org";
        invitation["role"] = "CASHIER";
        invitation["permissions"] = Json::array();
        const ApiResponse invited = awaitTask(ApiClient::post(AppConfig::apiUrl() + QStringLiteral("/staff"), true, invitation));
        QCOMPARE(invited.statusCode, 201);

        const auto entry = [&](const QString& id, const QString& listing, int delta) {
            Json e = Json::object();
            e["id"] = id.toStdString();
            e["business_id"] = SessionManager::getBusinessId().toStdString();
            e["listing_id"] = listing.toStdString();
            e["quantity_delta"] = delta;
            e["unit_cost_price"] = 120.0;
            e["type"] = "RESTOCK";
            return e;
        };
        Json entries = Json::array();
        entries.push_back(entry(QStringLiteral("led-demo-test-1"), restocked.id, 5));
        const SyncApiResult pushed = awaitTask(SyncApi::pushLedger(entries));
        QCOMPARE(pushed.statusCode, 200);
        QCOMPARE(pushed.map.value("failed", -1), 0);
        // Sent again (an answer lost on the way): counted once.
        QCOMPARE(awaitTask(SyncApi::pushLedger(entries)).map.value("failed", -1), 0);
        Json foreign = Json::array();
        foreign.push_back(entry(QStringLiteral("led-demo-test-2"), QStringLiteral("acc-lst-0001"), 5));
        QCOMPARE(awaitTask(SyncApi::pushLedger(foreign)).map.value("failed", 0), 1);

        pull(&sync);
        const LocalListing after
            = *awaitTask(db->selectSingle(db->listings(), LocalQueries::listingById(db->listings(), restocked.id)));
        QCOMPARE(after.totalQuantityBought, restocked.totalQuantityBought + 5);
        const auto staff = awaitTask(db->select(db->staff()));
        QCOMPARE(int(staff.size()), staffBefore + 1);
        bool pending = false;
        for (const LocalStaff& st : staff)
            pending = pending || (st.userEmail == std::optional<QString>(QStringLiteral("new.hire@example.org"))
                                  && st.inviteStatus == QLatin1String("PENDING") && st.role == QLatin1String("CASHIER"));
        QVERIFY(pending);
    }

    // The staff and locations tabs against the demo: the branches' records
    // carry their place and main-branch flag; a new branch is accepted and
    // comes back with the pull, nothing queued; an accepted removal leaves
    // nothing queued either; an invitation is resent.
    void staffAndLocations()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        std::unique_ptr<AppDatabase> db(newDatabase());
        auto* sync = new PowerSyncService(db.get(), SessionManager::preferences());
        ServiceRegistry::instance().put<PowerSyncService>(sync, true);
        pull(sync);
        Snackbar::instance()->setViewAttached(true);
        StaffLocationsController settings(nullptr, db.get());
        awaitTask(settings.fetchLocations());
        awaitTask(settings.fetchStaff());
        QVERIFY(settings.staffCount() >= 4);
        const int before = settings.locationCount();
        QVERIFY(before >= 2);
        int mains = 0;
        for (const QVariant& record : settings.locationDetails()) {
            const QVariantMap r = record.toMap();
            QVERIFY(!r.value("city").toString().isEmpty());
            QVERIFY(r.value("country_id").toInt() > 0);
            mains += r.value("is_default").toBool() ? 1 : 0;
        }
        QCOMPARE(mains, 1);

        StaffLocationsController::LocationInput branch;
        branch.name = QStringLiteral("Surulere Kiosk");
        branch.countryId = 161;
        branch.stateId = 306;
        branch.cityId = 76812;
        QVERIFY(awaitTask(settings.addLocationDetails(branch)));
        QCOMPARE(settings.locationCount(), before + 1);
        QVERIFY(awaitTask(db->select(db->syncQueue())).isEmpty());
        QString added;
        for (const LocalLocation& l : settings.locations())
            if (l.name == QLatin1String("Surulere Kiosk"))
                added = l.id;
        QVERIFY(!added.isEmpty());
        QVERIFY(awaitTask(settings.removeLocationDetails(added)));
        QCOMPARE(settings.locationCount(), before);
        QVERIFY(awaitTask(db->select(db->syncQueue())).isEmpty());

        awaitTask(settings.resendInvite(QStringLiteral("cashier@vendrova.test")));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Invite resent successfully."));
        Snackbar::instance()->setViewAttached(false);
        ServiceRegistry::instance().remove<PowerSyncService>(QString(), true);
    }

    // The stock manager adds a supplier and records a restock from it on
    // the program's pages: both reach the backend through the push, the
    // next pull brings the listing with its total raised once, and the
    // history names the supplier and the stock manager.
    void restockFromNewSupplier()
    {
        QVERIFY(signInAs(QStringLiteral("stock@vendrova.test")));
        std::unique_ptr<AppDatabase> db(newDatabase());
        PowerSyncService sync(db.get(), SessionManager::preferences());
        pull(&sync);
        SuppliersController suppliers(db.get());
        suppliers.onInit();
        QTRY_VERIFY_WITH_TIMEOUT(!suppliers.isLoading() && suppliers.suppliers().size() == 3, 10000);
        QVERIFY(awaitTask(suppliers.addSupplier(QStringLiteral("Zenith Wholesale"), QStringLiteral("0803 111 2222"),
                                                QString(), QString())));
        QTRY_COMPARE_WITH_TIMEOUT(suppliers.suppliers().size(), 4, 10000);
        QString supplierId;
        for (const LocalSupplier& s : suppliers.suppliers())
            if (s.name == QLatin1String("Zenith Wholesale"))
                supplierId = s.id;

        RestockFormController form(db.get());
        form.onInit();
        form.setSupplierId(supplierId);
        QTRY_VERIFY_WITH_TIMEOUT(form.loaded() && !form.listings().isEmpty() && !form.locations().isEmpty(), 10000);
        const LocalListing listing = form.listings().first();
        form.chooseListing(listing.id);
        QVERIFY(!form.unitCost()->text().isEmpty());
        form.quantity()->setText(QStringLiteral("9"));
        form.notes()->setText(QStringLiteral("Demo delivery"));
        QVERIFY(awaitTask(form.confirm()));

        QVERIFY(awaitTask(sync.processSyncQueue()));
        QVERIFY(awaitTask(db->select(db->syncQueue())).isEmpty());
        pull(&sync);
        const LocalListing after
            = *awaitTask(db->selectSingle(db->listings(), LocalQueries::listingById(db->listings(), listing.id)));
        QCOMPARE(after.totalQuantityBought, listing.totalQuantityBought + 9);

        RestockHistoryController history(db.get());
        history.onInit();
        QTRY_VERIFY_WITH_TIMEOUT(history.eventsLoaded() && !history.events().isEmpty(), 10000);
        const RestockEvent newest = history.events().first();
        QCOMPARE(newest.supplierName, QStringLiteral("Zenith Wholesale"));
        QCOMPARE(newest.itemName, listing.name);
        QCOMPARE(newest.quantity, 9);
        QVERIFY2(newest.staffName != QLatin1String("Admin"), qPrintable(newest.staffName));
        // The opening restocks came from the demo's suppliers.
        history.setFilter(supplierId);
        QCOMPARE(history.filteredEvents().size(), 1);
        form.onClose();
        suppliers.onClose();
        history.onClose();
    }

    // A listing's picture uploads and is served back as it was sent.
    void mediaUpload()
    {
        QVERIFY(signInAs(QStringLiteral("stock.gh@vendrova.test")));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x35, 0xA7, 0x9C));
        const QString path = m_dir.filePath(QStringLiteral("shelf.png"));
        QVERIFY(picture.save(path));
        const std::optional<QString> url = awaitTask(SyncApi::uploadMedia(path));
        QVERIFY(url.has_value());
        QVERIFY2(url->startsWith(QUrl(m_apiUrl).adjusted(QUrl::RemovePath).toString()), qPrintable(*url));
        QNetworkReply* reply = ApiClient::network()->get(QNetworkRequest(QUrl(*url)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QFile sent(path);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(reply->readAll(), sent.readAll());
        reply->deleteLater();
    }

    // The admin belongs to both businesses and moves between them; a member
    // of one cannot switch to the other.
    void switchBetweenBusinesses()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        QCOMPARE(text(dashboard(), "business_currency"), QStringLiteral("NGN"));
        const Json memberships = awaitTask(BusinessApi::getMemberships());
        QCOMPARE(memberships["data"].size(), size_t(2));
        const QString accra = text(memberships["data"][1], "business_id");
        QCOMPARE(text(memberships["data"][1], "name"), QStringLiteral("Accra Fresh Mart"));

        const ResultMap switched = awaitTask(BusinessApi::switchBusiness(accra));
        QCOMPARE(text(switched, "status"), QStringLiteral("success"));
        SessionManager::setAuth(text(switched, "access_token"));
        QCOMPARE(SessionManager::getBusinessId(), accra);
        QCOMPARE(SessionManager::getBusinessName(), QStringLiteral("Accra Fresh Mart"));
        QCOMPARE(SessionManager::getUserRole(), QStringLiteral("ADMIN"));
        QCOMPARE(text(dashboard(), "business_currency"), QStringLiteral("GHS"));

        // Back to the personal account: no business in the token.
        const ResultMap personal = awaitTask(BusinessApi::switchBusiness(std::nullopt));
        QCOMPARE(text(personal, "status"), QStringLiteral("success"));
        SessionManager::clearBusinessScope();
        SessionManager::setAuth(text(personal, "access_token"));
        QCOMPARE(SessionManager::getBusinessId(), QString());
        QCOMPARE(text(dashboard(), "business_currency"), QString());

        QVERIFY(signInAs(QStringLiteral("cashier@vendrova.test")));
        const ResultMap refused = awaitTask(BusinessApi::switchBusiness(accra));
        QCOMPARE(text(refused, "status"), QStringLiteral("error"));
        QVERIFY(!text(refused, "message").isEmpty());
    }

    // An expired access token is renewed through the refresh road, for the
    // business the member last switched to.
    void expiredTokenIsRenewed()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const Json memberships = awaitTask(BusinessApi::getMemberships());
        const QString accra = text(memberships["data"][1], "business_id");
        const ResultMap switched = awaitTask(BusinessApi::switchBusiness(accra));
        SessionManager::setAuth(text(switched, "access_token"));
        QCOMPARE(SessionManager::getBusinessId(), accra);

        // The same claims, expired a minute ago.
        auto claims = SessionManager::decodeJwtPayload(SessionManager::getAuth());
        QVERIFY(claims);
        const QString expired = makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), -60, *claims);
        SessionManager::setAuth(expired);
        QVERIFY(SessionManager::isAccessTokenExpired());
        QCOMPARE(text(dashboard(), "business_currency"), QStringLiteral("GHS"));
        QVERIFY(SessionManager::getAuth() != expired);
        QVERIFY(!SessionManager::isAccessTokenExpired());
        QCOMPARE(SessionManager::getBusinessId(), accra);
        QVERIFY(SessionManager::isLoggedIn());
    }

    // The geography look-ups of the location pickers.
    void geography()
    {
        const Json countries = awaitTask(GeoApi::getCountries());
        QVERIFY(countries.size() >= 3);
        QString nigeria;
        for (const Json& c : countries)
            if (text(c, "iso2") == QLatin1String("NG"))
                nigeria = QString::number(c.value("id", 0));
        QVERIFY(!nigeria.isEmpty());
        const Json states = awaitTask(GeoApi::getStates(nigeria));
        QVERIFY(states.size() >= 3);
        QString lagos;
        for (const Json& s : states)
            if (text(s, "name") == QLatin1String("Lagos"))
                lagos = QString::number(s.value("id", 0));
        QVERIFY(!lagos.isEmpty());
        const Json cities = awaitTask(GeoApi::getCities(lagos));
        QVERIFY(cities.size() >= 2);
        for (const Json& c : cities)
            QVERIFY(c.contains("latitude") && c.contains("longitude"));
        // Another country's states are not among them.
        const Json allStates = awaitTask(GeoApi::getStates(std::nullopt));
        QVERIFY(allStates.size() > states.size());
        const auto guess = awaitTask(GeoApi::detectLocationByIp());
        QVERIFY(guess.has_value());
        QVERIFY((*guess).value("latitude", 0.0) != 0.0);
    }

    // More categories than the home shows (so "See All" appears), each with
    // an icon the icon table knows.
    void categories()
    {
        const ResultMap answer = awaitTask(MarketplaceApi::getGlobalCategories());
        const Json& list = answer["data"];
        QVERIFY(list.size() > 8);
        for (const Json& c : list) {
            const QString icon = text(c, "material_icon_name");
            QCOMPARE(IconMapper::getIcon(icon), icon);
        }
        // The inventory keeps them for its listing form.
        std::unique_ptr<AppDatabase> db(newDatabase());
        LocalRepository repository(db.get());
        awaitTask(repository.syncGlobalCategories(list));
        QCOMPARE(awaitTask(db->select(db->globalCategories())).size(), qsizetype(list.size()));
        QVERIFY(awaitTask(db->select(db->globalSubcategories())).size() >= qsizetype(list.size()));
    }

    // The currency list names each code's symbol and name, as the pickers
    // show them ("NGN (₦) — Nigerian Naira"), and holds the demo
    // businesses' currencies.
    void currencies()
    {
        const ResultMap answer = awaitTask(BusinessApi::getCurrencies());
        QCOMPARE(text(answer, "status"), QStringLiteral("success"));
        QStringList codes;
        for (const Json& c : answer["data"]) {
            codes << text(c, "code");
            QVERIFY2(!text(c, "symbol").isEmpty(), qPrintable(codes.last()));
            QVERIFY2(!text(c, "name").isEmpty() && text(c, "name") != codes.last(), qPrintable(codes.last()));
        }
        QVERIFY(codes.contains(QStringLiteral("NGN")));
        QVERIFY(codes.contains(QStringLiteral("GHS")));
    }

    // The verification tab: a state per business, and a refusal with a
    // message for "Start Verification" (the demo has no provider).
    void verification()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const ResultMap status = awaitTask(KycApi::getKycStatus());
        QCOMPARE(text(status, "status"), QStringLiteral("success"));
        QVERIFY(!text(status["data"], "kyc_status").isEmpty());
        const ResultMap start = awaitTask(KycApi::initiateVerification());
        QCOMPARE(text(start, "status"), QStringLiteral("error"));
        QVERIFY(!text(start, "message").isEmpty());
    }

    // The admin's wholesale portal opens by hand: its key, settings saved in
    // minor units and read back, a new key after a regeneration; the sales
    // rep's dashboard names the rep's referral code.
    void wholesalePortalAndReferralCode()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const ResultMap first = awaitTask(BusinessApi::getWholesalePortal());
        QCOMPARE(text(first, "status"), QStringLiteral("success"));
        const QString key = text(first["data"], "wholesale_token");
        QVERIFY(!key.isEmpty());
        QVERIFY(!text(first["data"], "subdomain").isEmpty());
        QCOMPARE(text(first["data"], "default_currency"), QStringLiteral("NGN"));
        Json settings = Json::object();
        settings["wholesale_enabled"] = false;
        settings["wholesale_terms"] = "Cash on delivery";
        settings["wholesale_min_order_amount"] = 1999;
        QCOMPARE(text(awaitTask(BusinessApi::updateWholesaleSettings(settings)), "status"), QStringLiteral("success"));
        const ResultMap saved = awaitTask(BusinessApi::getWholesalePortal());
        QCOMPARE(saved["data"]["wholesale_min_order_amount"].get<qint64>(), qint64(1999));
        QCOMPARE(saved["data"]["wholesale_enabled"].get<bool>(), false);
        QCOMPARE(text(saved["data"], "wholesale_terms"), QStringLiteral("Cash on delivery"));
        QCOMPARE(text(awaitTask(BusinessApi::regenerateWholesalePortal()), "status"), QStringLiteral("success"));
        const QString newKey = text(awaitTask(BusinessApi::getWholesalePortal())["data"], "wholesale_token");
        QVERIFY(!newKey.isEmpty() && newKey != key);

        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        const ResultMap stats = awaitTask(BusinessOrdersApi::getDashboardStats());
        QVERIFY(!text(stats["data"], "affiliate_code").isEmpty());
        QVERIFY(!text(stats["data"], "business_subdomain").isEmpty());
    }

    // A shopper's favourite comes back marked in the feed, for that shopper
    // only.
    void favouritesComeBackWithTheFeed()
    {
        QVERIFY(signInAs(QStringLiteral("someone@example.org")));
        MarketplaceApi::FeedQuery query;
        query.limit = 5;
        const ResultMap firstPage = awaitTask(MarketplaceApi::getGlobalFeed(query));
        QVERIFY(firstPage["data"].size() == 5);
        const QString liked = text(firstPage["data"][2], "id");
        const auto markedIn = [&](const ResultMap& page) {
            for (const Json& l : page["data"])
                if (text(l, "id") == liked)
                    return l.value("is_favorite", false);
            return false;
        };
        QVERIFY(!markedIn(firstPage));
        const ResultMap toggled = awaitTask(MarketplaceApi::toggleFavorite(liked));
        QCOMPARE(toggled["data"].value("is_favorite", false), true);
        QVERIFY(markedIn(awaitTask(MarketplaceApi::getGlobalFeed(query))));
        const ResultMap favourites = awaitTask(MarketplaceApi::getFavorites());
        QCOMPARE(favourites["data"].size(), size_t(1));
        QCOMPARE(text(favourites["data"][0], "id"), liked);

        // Another user's feed does not carry it.
        QVERIFY(signInAs(QStringLiteral("cashier@vendrova.test")));
        QVERIFY(!markedIn(awaitTask(MarketplaceApi::getGlobalFeed(query))));
        // Nor another shopper's.
        QVERIFY(signInAs(QStringLiteral("someone.else@example.org")));
        QVERIFY(!markedIn(awaitTask(MarketplaceApi::getGlobalFeed(query))));
        QCOMPARE(awaitTask(MarketplaceApi::getFavorites())["data"].size(), size_t(0));
        // The first shopper, back, still has it.
        QVERIFY(signInAs(QStringLiteral("someone@example.org")));
        QVERIFY(markedIn(awaitTask(MarketplaceApi::getGlobalFeed(query))));
    }

    // Quotes: every state listed; a pending one answered or rejected once;
    // a sales rep does not see them.
    void quotesAreAnswered()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        // The messages, as a window would show them.
        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        QuotesController quotes;
        awaitTask(quotes.fetchQuotes());
        QCOMPARE(quotes.quotes().size(), 6);
        QStringList pending, statuses;
        for (const QVariant& q : quotes.quotes()) {
            const QVariantMap card = QuotesController::card(q.toMap());
            statuses << card.value("status").toString();
            if (card.value("pending").toBool())
                pending << card.value("id").toString();
            QCOMPARE(card.value("currency").toString(), QStringLiteral("NGN"));
        }
        QCOMPARE(pending.size(), 2);
        QVERIFY(statuses.contains("ACCEPTED") && statuses.contains("REJECTED") && statuses.contains("REPLIED"));
        QVERIFY(awaitTask(quotes.replyToQuote(pending[0], 150000, QStringLiteral("Ready on Friday"))));
        QVERIFY(awaitTask(quotes.rejectQuote(pending[1])));
        QVERIFY(!awaitTask(quotes.rejectQuote(pending[0])));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("This quote has already been answered"));
        for (const QVariant& q : quotes.quotes()) {
            const QVariantMap card = QuotesController::card(q.toMap());
            if (card.value("id") == pending[0]) {
                QCOMPARE(card.value("status").toString(), QStringLiteral("REPLIED"));
                QCOMPARE(card.value("quotedPrice").toLongLong(), 150000);
                QCOMPARE(card.value("reply").toString(), QStringLiteral("Ready on Friday"));
            } else if (card.value("id") == pending[1]) {
                QCOMPARE(card.value("status").toString(), QStringLiteral("REJECTED"));
            }
        }

        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        QuotesController repQuotes;
        awaitTask(repQuotes.fetchQuotes());
        QVERIFY(repQuotes.quotes().isEmpty());
        QVERIFY(!repQuotes.loadError().isEmpty());
    }

    // The business's orders: every status has samples, the paid ones fill
    // more than one page; a paid one is marked as in transit, a wrong PIN is
    // refused and the demo PIN delivers; an extension request is answered;
    // each sub-order has its detail and timeline.
    void businessOrdersMoveOn()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        BusinessOrdersController orders;
        awaitTask(orders.fetchOrders());
        QCOMPARE(orders.orders().size(), 20);
        QVERIFY(orders.hasMore());
        awaitTask(orders.fetchMore());
        QVERIFY(orders.orders().size() > 20);
        QVERIFY(!orders.hasMore());
        const QString paid = orders.orders().first().toMap().value("id").toString();
        for (const char* status : {"SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED"}) {
            orders.setTab(QString::fromLatin1(status));
            QTRY_VERIFY_WITH_TIMEOUT(!orders.isLoading(), 10000);
            QVERIFY2(!orders.orders().isEmpty(), status);
        }
        QVERIFY(awaitTask(orders.updateStatus(paid)));
        QVERIFY(!awaitTask(orders.verifyDeliveryPin(paid, QStringLiteral("0000"))));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Invalid delivery PIN"));
        QVERIFY(awaitTask(orders.verifyDeliveryPin(paid, QStringLiteral("2468"))));

        // The sub-order's page: the delivered one with its timeline; the
        // extension request of an order in transit, accepted.
        const auto open = [](const QVariant& id) {
            auto c = std::make_unique<BusinessSubOrderDetailController>(QVariantMap{{"subOrderId", id}});
            c->onInit();
            settleOrFail([&] { return !c->isLoading(); }, "the sub-order page's loads");
            return c;
        };
        auto detail = open(paid);
        QCOMPARE(detail->subOrder().value("status").toString(), QStringLiteral("DELIVERED"));
        QVERIFY(detail->timeline().size() >= 3);
        orders.setTab(QStringLiteral("SHIPPED"));
        QTRY_VERIFY_WITH_TIMEOUT(!orders.isLoading(), 10000);
        QString asking;
        for (const QVariant& o : orders.orders()) {
            if (o.toMap().value("extension_status") == QLatin1String("PENDING"))
                asking = o.toMap().value("id").toString();
        }
        QVERIFY(!asking.isEmpty());
        detail = open(asking);
        awaitTask(detail->runRespondToExtension(true));
        QCOMPARE(detail->subOrder().value("extension_status").toString(), QStringLiteral("ACCEPTED"));
        // The lost dispute is escalated.
        orders.setTab(QStringLiteral("DISPUTED"));
        QTRY_VERIFY_WITH_TIMEOUT(!orders.isLoading(), 10000);
        for (const QVariant& o : orders.orders()) {
            detail = open(o.toMap().value("id"));
            if (SubOrderRecord::disputeTurn(detail->subOrder()) == QLatin1String("DISPUTE_BUYER_WON")) {
                awaitTask(detail->runEscalateDispute());
                QCOMPARE(SubOrderRecord::disputeTurn(detail->subOrder()), QStringLiteral("HUMAN_ESCALATED"));
            }
        }
    }

    // The administrator's sales reps with their unpaid commission; a wrong
    // code is refused, the demo code pays the rep out in full. The list is
    // the administrator's only. The rep's own revenue is the same ledger:
    // the unpaid commission the administrator sees, before and after the
    // payout, which shows in the rep's activity.
    void salesRepsArePaidOut()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        SalesRepsController reps;
        awaitTask(reps.fetchSalesReps());
        QCOMPARE(reps.currency(), QStringLiteral("NGN"));
        QCOMPARE(reps.salesReps().size(), 1);
        QVariantMap dayo = SalesRepsController::card(reps.salesReps().first().toMap(), reps.currency());
        QCOMPARE(dayo.value("code").toString(), QStringLiteral("DAYO10"));
        QVERIFY(dayo.value("canPay").toBool());
        const QString id = dayo.value("id").toString();
        const qint64 unpaid = dayo.value("unpaid").toLongLong();
        QVERIFY(unpaid > 0);

        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        RepRevenue own = repRevenue();
        QCOMPARE(own.balance, unpaid);
        QCOMPARE(own.activity, unpaid);
        // The rep's sales say the same: the commission of the rep's code.
        const ResultMap sales = awaitTask(SalesApi::fetchSalesPage(QString(), QString(), 1, 1000));
        QCOMPARE(qint64(sales["data"]["metrics"].value("total_commission", 0.0)), unpaid);

        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        QVERIFY(awaitTask(reps.requestPayoutOtp(id)));
        QVERIFY(!awaitTask(reps.confirmPayout(id, QStringLiteral("000000"), QStringLiteral("wallet"))));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Invalid or expired OTP"));
        QVERIFY(awaitTask(reps.confirmPayout(id, QStringLiteral("123456"), QStringLiteral("manual"))));
        dayo = SalesRepsController::card(reps.salesReps().first().toMap(), reps.currency());
        QCOMPARE(dayo.value("unpaid").toLongLong(), 0);
        QVERIFY(!dayo.value("canPay").toBool());
        QVERIFY(!awaitTask(reps.requestPayoutOtp(id)));

        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        own = repRevenue();
        QCOMPARE(own.balance, 0);
        QCOMPARE(own.activity, 0);
        QCOMPARE(own.lastDescription, QStringLiteral("Commission payout"));

        QVERIFY(signInAs(QStringLiteral("cashier@vendrova.test")));
        SalesRepsController refused;
        awaitTask(refused.fetchSalesReps());
        QVERIFY(refused.salesReps().isEmpty());
        QCOMPARE(refused.loadError(), QStringLiteral("Failed to load sales reps"));
    }

    // The administrator's ad credit and campaigns; a wrong funding code is
    // refused and the demo code funds the credit; the test gateway's "Pay
    // now" gives a transaction id that funds it once; a campaign is launched
    // for a listing of the business and refused for another business's.
    void adCampaignsAreFundedAndLaunched()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        AdCampaignsController ads;
        awaitTask(ads.fetchAdCreditBalance());
        awaitTask(ads.fetchCampaigns());
        QCOMPARE(ads.adCreditBalance(), qint64(250000));
        QCOMPARE(ads.campaigns().size(), 3);

        QVERIFY(awaitTask(ads.requestFundingOtp(5000)));
        QVERIFY(!awaitTask(ads.verifyFundingOtp(QStringLiteral("000000"))));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Invalid or expired OTP"));
        QVERIFY(awaitTask(ads.verifyFundingOtp(QStringLiteral("123456"))));
        QCOMPARE(ads.adCreditBalance(), qint64(255000));

        const std::optional<QString> link = awaitTask(ads.fundViaGateway(10000));
        QVERIFY(link && link->startsWith(QStringLiteral("http://127.0.0.1:")));
        const QString reference = QUrlQuery(QUrl(*link)).queryItemValue(QStringLiteral("ref"));
        QVERIFY(!awaitTask(ads.verifyGatewayPayment(reference)));   // not paid yet
        QNetworkAccessManager web;
        QUrl pay(*link);
        pay.setPath(pay.path() + QStringLiteral("/complete"));
        pay.setQuery(QStringLiteral("ref=%1&action=pay").arg(reference));
        // The redirect to the program's callback is read, never followed.
        QNetworkRequest request(pay);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(web.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        const QUrl back(QString::fromUtf8(reply->rawHeader("Location")));
        QCOMPARE(back.path(), QStringLiteral("/business/ad-campaigns/verify"));
        QCOMPARE(QUrlQuery(back).queryItemValue(QStringLiteral("transaction_id")), reference);
        QVERIFY(awaitTask(ads.verifyGatewayPayment(reference)));
        QCOMPARE(ads.adCreditBalance(), qint64(265000));
        QVERIFY(!awaitTask(ads.verifyGatewayPayment(reference)));   // credited once

        QVERIFY(awaitTask(ads.launchCampaign(QStringLiteral("ada-lst-0001"), 1000, 10, true)));
        QCOMPARE(ads.campaigns().size(), 4);
        QVERIFY(!ads.campaigns().first().toMap().value("listing_name").toString().isEmpty());
        QVERIFY(!awaitTask(ads.launchCampaign(QStringLiteral("acc-lst-0001"), 1000, 10, false)));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Listing not found in this business"));
    }

    // The business's revenue wallet: its activity, the fee of an amount, a
    // withdrawal taken from the balance with its fee and listed; a request
    // above the balance is refused. A sales rep has a wallet of its own.
    void revenueWalletAndWithdrawals()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        PaymentsController wallet;
        awaitTask(wallet.fetchData());
        QCOMPARE(wallet.selectedCurrency(), QStringLiteral("NGN"));
        const qint64 before = wallet.balanceCents();
        QVERIFY(before > 0);
        QVERIFY(!wallet.transactions().isEmpty());
        QCOMPARE(wallet.userKycStatus(), QStringLiteral("VERIFIED"));
        const Json fee = awaitTask(PaymentsApi::getWithdrawalFee(100000, QStringLiteral("NGN")));
        QCOMPARE(fee["data"]["transfer_fee_cents"].get<qint64>(), qint64(1500));
        QVERIFY(awaitTask(wallet.requestWithdrawal(QStringLiteral("bk-1"), 100000)));
        QCOMPARE(wallet.balanceCents(), before - 101500);
        QCOMPARE(wallet.withdrawals().size(), 1);
        QVERIFY(!awaitTask(wallet.requestWithdrawal(QStringLiteral("bk-1"), before)));
        QCOMPARE(wallet.balanceCents(), before - 101500);

        // A sales rep's wallet is its own: the commission not yet paid, as
        // the administrator's list has it.
        SalesRepsController reps;
        awaitTask(reps.fetchSalesReps());
        QCOMPARE(reps.salesReps().size(), 1);
        const qint64 unpaid = SalesRepsController::card(reps.salesReps().first().toMap(), reps.currency())
                                  .value("unpaid")
                                  .toLongLong();
        QVERIFY(signInAs(QStringLiteral("rep@vendrova.test")));
        PaymentsController rep;
        awaitTask(rep.fetchData());
        QCOMPARE(rep.wallets().size(), 1);
        QVERIFY(rep.wallets().first().toMap().value("id") != wallet.wallets().first().toMap().value("id"));
        QCOMPARE(rep.balanceCents(), unpaid);
    }

    // A shopper starts with sample sub-orders in every state; an order
    // placed through the purchase road is kept (paid at once by wallet) and
    // moves on each time it is opened: paid, shipped, delivered. Another
    // shopper sees none of it. The sub-order actions are answered.
    void shopperOrdersMoveOn()
    {
        QVERIFY(signInAs(QStringLiteral("orders.demo@example.org")));
        auto* orders = ServiceRegistry::instance().put(new CustomerOrdersController());
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);
        QSet<QString> statuses;
        for (const auto& s : orders->subOrders())
            statuses.insert(s.toMap().value("status").toString());
        for (const char* status : {"PENDING", "PAID", "SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED"})
            QVERIFY2(statuses.contains(QLatin1String(status)), status);
        QCOMPARE(orders->countOf("ALL"), orders->subOrders().size());
        QCOMPARE(orders->countOf("DISPUTED"), 2);
        const int before = orders->subOrders().size();

        MarketplaceApi::FeedQuery query;
        query.limit = 1;
        const ResultMap feed = awaitTask(MarketplaceApi::getGlobalFeed(query));
        const Json listing = feed["data"][0];
        Json item = Json::object();
        item["listing_id"] = listing["id"];
        item["business_id"] = listing["business_id"];
        item["quantity"] = 2;
        item["price"] = listing["base_price"];
        Json body = Json::object();
        body["checkout_currency"] = "NGN";
        body["payment_gateway"] = "wallet";
        body["cart_items"] = Json::array({item});
        const ResultMap placed = awaitTask(MarketplaceApi::checkout(body));
        QCOMPARE(text(placed, "status"), QStringLiteral("success"));
        const QString orderId = text(placed["data"], "order_id");

        awaitTask(orders->refreshOrders());
        QCOMPARE(orders->subOrders().size(), before + 1);
        const QVariantMap mine = orders->subOrders().first().toMap();
        QCOMPARE(mine.value("order_id").toString(), orderId);
        QCOMPARE(mine.value("status").toString(), QStringLiteral("PAID"));
        QCOMPARE(mine.value("items").toList().first().toMap().value("quantity").toInt(), 2);
        const auto statusOnOpening = [&] {
            const ResultMap order = awaitTask(MarketplaceApi::getOrderDetail(orderId));
            return text(order["data"]["sub_orders"][0], "status");
        };
        QCOMPARE(statusOnOpening(), QStringLiteral("SHIPPED"));
        QCOMPARE(statusOnOpening(), QStringLiteral("DELIVERED"));
        QCOMPARE(statusOnOpening(), QStringLiteral("DELIVERED"));
        const QString subOrderId = mine.value("id").toString();
        const Json timeline = awaitTask(MarketplaceApi::getSubOrderTimeline(subOrderId));
        QVERIFY(timeline.size() >= 4);

        // The pending sample is paid at once; a paid one can be confirmed.
        QString pendingOrder, shippedId;
        for (const auto& s : orders->subOrders()) {
            const QVariantMap m = s.toMap();
            if (m.value("status") == QStringLiteral("PENDING"))
                pendingOrder = m.value("order_id").toString();
            if (m.value("status") == QStringLiteral("SHIPPED") && m.value("extension_status") == QStringLiteral("NONE"))
                shippedId = m.value("id").toString();
        }
        const Json paid = awaitTask(PaymentsApi::payExistingOrder(pendingOrder));
        QCOMPARE(paid["data"].value("completed", false), true);
        QCOMPARE(text(awaitTask(MarketplaceApi::requestDeliveryExtension(shippedId, 4)), "status"), QStringLiteral("success"));
        QCOMPARE(text(awaitTask(MarketplaceApi::requestDeliveryExtension(shippedId, 4)), "status"), QStringLiteral("error"));
        QCOMPARE(text(awaitTask(MarketplaceApi::confirmSubOrderReceipt(shippedId)), "status"), QStringLiteral("success"));

        // Another shopper has only the samples.
        QVERIFY(signInAs(QStringLiteral("someone.new@example.org")));
        awaitTask(orders->refreshOrders());
        QCOMPARE(orders->subOrders().size(), before);
        QCOMPARE(text(awaitTask(MarketplaceApi::getOrderDetail(orderId)), "status"), QStringLiteral("error"));
    }

    // A shopper's dispute: a picture uploaded by the shopper, the dispute
    // opened with it on a delivered sub-order, more evidence, and a second
    // dispute on the same sub-order refused while the first is open.
    void shopperDisputes()
    {
        QVERIFY(signInAs(QStringLiteral("disputes.demo@example.org")));
        auto* orders = ServiceRegistry::instance().put(new CustomerOrdersController());
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);
        QString subOrderId;
        for (const auto& s : orders->subOrders()) {
            const QVariantMap m = s.toMap();
            if (m.value("status") == QStringLiteral("DELIVERED") && m.value("active_dispute").isNull())
                subOrderId = m.value("id").toString();
        }
        QVERIFY(!subOrderId.isEmpty());
        const QString picture = m_dir.filePath(QStringLiteral("evidence.png"));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picture));
        const std::optional<QString> url = awaitTask(SyncApi::uploadMedia(picture));
        QVERIFY(url && url->startsWith(QStringLiteral("http://127.0.0.1:")));

        Json evidence = Json::array({DisputesApi::textEvidence(QStringLiteral("The bag was torn.")),
                                     DisputesApi::fileEvidence(QStringLiteral("image"), *url)});
        const ResultMap opened = awaitTask(DisputesApi::initiateDispute(subOrderId, evidence));
        QCOMPARE(text(opened, "status"), QStringLiteral("success"));
        const QString disputeId = text(opened["data"], "id");
        QVERIFY(!disputeId.isEmpty());
        QCOMPARE(text(awaitTask(DisputesApi::initiateDispute(subOrderId, evidence)), "status"), QStringLiteral("error"));
        // A local path is not evidence.
        const Json local = Json::array({DisputesApi::fileEvidence(QStringLiteral("image"), picture)});
        QCOMPARE(text(awaitTask(DisputesApi::submitEvidence(disputeId, local)), "status"), QStringLiteral("error"));
        QCOMPARE(text(awaitTask(DisputesApi::submitEvidence(disputeId, evidence)), "status"), QStringLiteral("success"));
        awaitTask(orders->refreshOrders());
        bool found = false;
        for (const auto& s : orders->subOrders()) {
            const QVariantMap m = s.toMap();
            if (m.value("id").toString() != subOrderId)
                continue;
            found = true;
            QCOMPARE(m.value("active_dispute").toMap().value("id").toString(), disputeId);
            QCOMPARE(m.value("active_dispute").toMap().value("current_turn").toString(), QStringLiteral("AI_ANALYSIS"));
        }
        QVERIFY(found);
    }

    // Every shopper e-mail is a user of its own, the same one however it is
    // typed, after a renewal of its token and when the demo starts again;
    // the demo's registered shoppers and the seven members keep their ids.
    void shoppersHaveTheirOwnIds()
    {
        QHash<QString, QString> ids;
        for (const QString& email : {QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org"),
                                     QStringLiteral("ann@example.net"), QStringLiteral("someone@example.org")}) {
            QVERIFY(signInAs(email));
            QCOMPARE(SessionManager::getUserEmail(), email);
            QCOMPARE(SessionManager::getUserRole(), QString());
            QVERIFY(!SessionManager::getUserId().isEmpty());
            ids.insert(email, SessionManager::getUserId());
        }
        const QList<QString> values = ids.values();
        QCOMPARE(QSet<QString>(values.begin(), values.end()).size(), ids.size());

        // The same e-mail typed otherwise is the same user.
        QVERIFY(signInAs(QStringLiteral("  Ann@Example.ORG ")));
        QCOMPARE(SessionManager::getUserId(), ids.value("ann@example.org"));
        QCOMPARE(SessionManager::getUserEmail(), QStringLiteral("ann@example.org"));

        // A renewed token names the same user and e-mail.
        auto claims = SessionManager::decodeJwtPayload(SessionManager::getAuth());
        QVERIFY(claims);
        SessionManager::setAuth(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), -60, *claims));
        QVERIFY(SessionManager::isAccessTokenExpired());
        QCOMPARE(awaitTask(MarketplaceApi::getFavorites())["data"].size(), size_t(0));
        QVERIFY(!SessionManager::isAccessTokenExpired());
        const auto renewed = SessionManager::decodeJwtPayload(SessionManager::getAuth());
        QVERIFY(renewed);
        QCOMPARE(renewed->value("sub").toString(), ids.value("ann@example.org"));
        QCOMPARE(renewed->value("user_email").toString(), QStringLiteral("ann@example.org"));

        // The registered shoppers and the members keep theirs.
        const QList<std::pair<QString, QString>> known{
            {"zainab@vendrova.test", "u-shopper-1"}, {"demo@vendrova.test", "demo-user"},
            {"admin@vendrova.test", "u-admin"},      {"cashier@vendrova.test", "u-cashier"},
            {"stock@vendrova.test", "u-stock"},      {"rep@vendrova.test", "u-rep"},
            {"cashier.gh@vendrova.test", "u-cashier-gh"}, {"stock.gh@vendrova.test", "u-stock-gh"},
            {"rep.gh@vendrova.test", "u-rep-gh"}};
        for (const auto& [email, id] : known) {
            QVERIFY(signInAs(email));
            QCOMPARE(SessionManager::getUserId(), id);
            QVERIFY(!ids.values().contains(id));
        }

        // Another run of the demo gives each e-mail the same id.
        QProcess second;
        const QString otherUrl = startBackend(second);
        QVERIFY(!otherUrl.isEmpty());
        QVERIFY(otherUrl != m_apiUrl);
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            QCOMPARE(userIdAt(otherUrl, it.key()), it.value());
        QCOMPARE(userIdAt(otherUrl, QStringLiteral("admin@vendrova.test")), QStringLiteral("u-admin"));
        ApiClient::network()->clearConnectionCache();
        second.terminate();
        QVERIFY(second.waitForFinished(10000));
    }

    // A shopper's money: two currency wallets, each with its own history,
    // and voucher wallets, each card with its code.
    void shopperWallets()
    {
        QVERIFY(signInAs(QStringLiteral("wallets.demo@example.org")));
        auto* wallets = ServiceRegistry::instance().put(new CustomerWalletController());
        QTRY_VERIFY_WITH_TIMEOUT(!wallets->isLoading(), 10000);
        QCOMPARE(wallets->wallets().size(), 2);
        QCOMPARE(wallets->selectedWallet().value("currency").toString(), QStringLiteral("NGN"));
        QVERIFY(wallets->transactions().size() >= 2);
        for (const auto& t : wallets->transactions())
            QCOMPARE(t.toMap().value("currency").toString(), QStringLiteral("NGN"));
        awaitTask(wallets->selectWallet(wallets->wallets().at(1).toMap()));
        QCOMPARE(wallets->selectedWallet().value("currency").toString(), QStringLiteral("GHS"));
        QVERIFY(!wallets->transactions().isEmpty());
        for (const auto& t : wallets->transactions())
            QCOMPARE(t.toMap().value("currency").toString(), QStringLiteral("GHS"));

        auto* vouchers = ServiceRegistry::instance().put(new VoucherWalletsController());
        QTRY_VERIFY_WITH_TIMEOUT(!vouchers->isLoading(), 10000);
        QCOMPARE(vouchers->errorMessage(), QString());
        QVERIFY(vouchers->wallets().size() >= 2);
        for (const auto& w : vouchers->wallets())
            QVERIFY(!vouchers->cardView(w.toMap()).value("codeText").toString().isEmpty());
    }

    // The live chat: the demo's Socket.IO server, driven by the program's
    // own SocketService. A message sent over it comes back in the
    // conversation's room with the writer's client id, the store answers a
    // moment later in the same room, and the REST history holds both. A
    // connection cannot join or write into another shopper's conversation.
    void liveChatAnswersBack()
    {
        QVERIFY2(m_socketUrl.startsWith(QLatin1String("http://127.0.0.1:")),
                 "the demo's live chat did not start (node and the npm packages of tools/demo_backend/socket)");
        const auto firstConversation = [] {
            const ResultMap answer = awaitTask(ChatApi::getUserConversations());
            const Json data = answer.contains("data") ? answer["data"] : Json::array();
            return data.is_array() && !data.empty() ? text(data[0], "id") : QString();
        };
        const auto history = [](const QString& id) {
            QStringList lines;
            const ResultMap answer = awaitTask(ChatApi::getConversationMessages(id));
            if (answer.contains("data") && answer["data"].is_array())
                for (const Json& m : answer["data"])
                    lines << text(m, "sender_type") + QLatin1Char(':') + text(m, "content");
            return lines;
        };
        QVERIFY(signInAs(QStringLiteral("live.one@example.org")));
        const QString mine = firstConversation();
        QVERIFY(!mine.isEmpty());
        const QString me = SessionManager::getUserId();
        QVERIFY(signInAs(QStringLiteral("live.two@example.org")));
        const QString theirs = firstConversation();
        QVERIFY(!theirs.isEmpty() && theirs != mine);

        qputenv("VENDROVA_SOCKET_URL", m_socketUrl.toUtf8());
        InstallationSettings::reload();
        auto restore = qScopeGuard([] {
            qunsetenv("VENDROVA_SOCKET_URL");
            InstallationSettings::reload();
        });
        auto* socket = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 400, .timeoutMs = 5000}), true);
        awaitTask(socket->init());
        LiveInbox inbox;
        socket->onMessageReceived(&inbox, &LiveInbox::take);
        QTRY_VERIFY_WITH_TIMEOUT(socket->isConnected(), 20000);

        // The second shopper, in the first one's conversation: refused.
        socket->joinRoom(mine);
        socket->sendMessage(mine, QStringLiteral("Not my conversation"), QStringLiteral("USER"), me, QStringLiteral("c-x"));
        // Then in its own: its message and the answer. The server takes a
        // connection's events in order, so the refused ones were seen first.
        socket->joinRoom(theirs);
        socket->sendMessage(theirs, QStringLiteral("Hello from two"), QStringLiteral("USER"), QString(), QStringLiteral("c-2"));
        QTRY_COMPARE_WITH_TIMEOUT(inbox.of(theirs).size(), 2, 20000);
        QVERIFY(inbox.of(mine).isEmpty());
        QVERIFY(!history(theirs).contains(QStringLiteral("USER:Not my conversation")));

        // The first shopper, live in its own conversation.
        socket->leaveRoom(theirs);
        QVERIFY(signInAs(QStringLiteral("live.one@example.org")));
        socket->reconnectWithToken();
        QTRY_VERIFY_WITH_TIMEOUT(socket->isConnected(), 20000);
        inbox.messages.clear();
        socket->joinRoom(mine);
        socket->sendMessage(mine, QStringLiteral("Do you deliver on Sunday?"), QStringLiteral("USER"), me,
                            QStringLiteral("c-1"));
        QTRY_COMPARE_WITH_TIMEOUT(inbox.of(mine).size(), 2, 20000);
        const QVariantMap echo = inbox.of(mine).at(0);
        QCOMPARE(echo.value("content").toString(), QStringLiteral("Do you deliver on Sunday?"));
        QCOMPARE(echo.value("sender_type").toString(), QStringLiteral("USER"));
        QCOMPARE(echo.value("sender_id").toString(), me);
        QCOMPARE(echo.value("client_id").toString(), QStringLiteral("c-1"));
        QVERIFY(!echo.value("id").toString().isEmpty());
        QVERIFY(parseIsoTime(echo.value("created_at").toString()).has_value());
        const QVariantMap reply = inbox.of(mine).at(1);
        QCOMPARE(reply.value("sender_type").toString(), QStringLiteral("BUSINESS"));
        QVERIFY(!reply.value("content").toString().isEmpty());
        QVERIFY(reply.value("id") != echo.value("id"));
        const QStringList stored = history(mine);
        QVERIFY(stored.size() >= 2);
        QCOMPARE(stored.mid(stored.size() - 2),
                 (QStringList{QStringLiteral("USER:Do you deliver on Sunday?"),
                              QStringLiteral("BUSINESS:") + reply.value("content").toString()}));
        QVERIFY(!stored.contains(QStringLiteral("USER:Not my conversation")));
        socket->offMessageReceived(&inbox, &LiveInbox::take);

        // The conversation page's controller, as a shopper uses it: the
        // message goes out over the connection, its copy replaces the
        // provisional one, and the store's answer follows.
        auto* page = ServiceRegistry::instance().put(
            new ChatDetailController(mine, QStringLiteral("Ada's Corner Store"), false), false, mine);
        QTRY_VERIFY_WITH_TIMEOUT(page->joined() && !page->loading(), 20000);
        const int before = page->messages()->rowCount();
        QVERIFY(page->isConnected());
        QVERIFY(page->send(QStringLiteral("Is the rice fresh?")));
        QCOMPARE(page->messages()->at(before).state, ChatMessage::Sending);
        QVERIFY(page->messages()->at(before).overSocket);
        QTRY_COMPARE_WITH_TIMEOUT(page->messages()->rowCount(), before + 2, 20000);
        const ChatMessage sent = page->messages()->at(before);
        QCOMPARE(sent.content, QStringLiteral("Is the rice fresh?"));
        QCOMPARE(sent.state, ChatMessage::Sent);
        QVERIFY(sent.id.startsWith(QLatin1String("msg-")));
        QCOMPARE(page->messages()->at(before + 1).senderType, QStringLiteral("BUSINESS"));
        QVERIFY(!page->messages()->at(before + 1).isMe);
    }

    // A shopper's quotes: every state, priced ones to answer; a rejection
    // is taken once, another shopper's quote is not theirs to reject, and a
    // quote asked for on a listing page joins the list.
    void shopperQuotes()
    {
        QVERIFY(signInAs(QStringLiteral("quotes.shopper@example.org")));
        CustomerQuotesController quotes;
        awaitTask(quotes.fetchMyQuotes());
        QVERIFY(quotes.loadError().isEmpty());
        QStringList badges;
        QString answerable, priced;
        for (const QVariant& q : quotes.quotes()) {
            const QVariantMap card = CustomerQuotesController::card(q.toMap());
            badges << card.value("badgeText").toString();
            if (card.value("acceptable").toBool() && priced.isEmpty())
                priced = card.value("id").toString();
            if (card.value("answerable").toBool())
                answerable = card.value("id").toString();
            QVERIFY(!CustomerQuotesController::cartLine(q.toMap()).isEmpty() || !card.value("acceptable").toBool());
        }
        for (const char* badge : {"PRICE QUOTED", "PENDING", "ACCEPTED", "REJECTED"})
            QVERIFY2(badges.contains(QLatin1String(badge)), badge);
        QVERIFY(!priced.isEmpty());
        QVERIFY(awaitTask(quotes.rejectQuote(answerable)));
        QVERIFY(!awaitTask(quotes.rejectQuote(answerable)));

        // Another shopper cannot reject the first one's quote.
        QVERIFY(signInAs(QStringLiteral("quotes.other@example.org")));
        const QuotesApi::Answer foreign = awaitTask(QuotesApi::sendRejection(priced));
        QCOMPARE(foreign.status, 404);

        // A request from a listing page joins the list as pending.
        CustomerQuotesController mine;
        awaitTask(mine.fetchMyQuotes());
        const qsizetype before = mine.quotes().size();
        const QString listingId = mine.quotes().constFirst().toMap().value("listing_id").toString();
        const ResultMap asked = awaitTask(QuotesApi::submitQuote(listingId, QStringLiteral("Next Tuesday, please")));
        QCOMPARE(text(asked, "status"), QStringLiteral("success"));
        awaitTask(mine.fetchMyQuotes());
        QCOMPARE(mine.quotes().size(), before + 1);
        const QVariantMap added = CustomerQuotesController::card(mine.quotes().constFirst().toMap());
        QCOMPARE(added.value("badgeText").toString(), QStringLiteral("PENDING"));
        QCOMPARE(added.value("notes").toString(), QStringLiteral("Next Tuesday, please"));
    }

    // The profile page by hand: names saved and read back, the avatar
    // served back, the made-up two-factor secret with any six digits as a
    // code (asked for at sign-in while two-factor is on), and a wallet that
    // can pay the verification fee.
    void shopperProfileAndTwoFactor()
    {
        QVERIFY(signInAs(QStringLiteral("profile@example.org")));
        ResultMap profile = awaitTask(AuthApi::getProfile());
        QCOMPARE(profile.value("statusCode", 0), 200);
        QCOMPARE(text(profile["data"], "email"), QStringLiteral("profile@example.org"));
        QCOMPARE(profile["data"].value("is_2fa_enabled", true), false);

        const ResultMap saved = awaitTask(AuthApi::updateProfile(QStringLiteral("Ngozi"), QStringLiteral("Eze"),
                                                                 QStringLiteral("8031234567"), QStringLiteral("+234")));
        QCOMPARE(saved.value("statusCode", 0), 200);
        const ResultMap switches = awaitTask(AuthApi::updateNotificationSettings(false, true));
        QCOMPARE(switches.value("statusCode", 0), 200);
        profile = awaitTask(AuthApi::getProfile());
        QCOMPARE(text(profile["data"], "first_name"), QStringLiteral("Ngozi"));
        QCOMPARE(text(profile["data"], "phone"), QStringLiteral("8031234567"));
        QCOMPARE(profile["data"].value("email_notifications", true), false);

        const QString picture = m_dir.filePath(QStringLiteral("avatar.png"));
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        const ResultMap avatar = awaitTask(AuthApi::uploadAvatar(picture));
        QCOMPARE(avatar.value("statusCode", 0), 200);
        QVERIFY(text(avatar, "url").startsWith(m_apiUrl.chopped(4)));
        QNetworkReply* reply = ApiClient::network()->get(QNetworkRequest(QUrl(text(avatar, "url"))));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QVERIFY(!QImage::fromData(reply->readAll()).isNull());
        reply->deleteLater();

        const ResultMap setup = awaitTask(AuthApi::setup2fa());
        QCOMPARE(text(setup, "status"), QStringLiteral("success"));
        QCOMPARE(text(setup["data"], "secret"), QStringLiteral("VENDROVADEMOSECRET234567"));
        QVERIFY(text(setup["data"], "provisioning_uri").startsWith(QStringLiteral("otpauth://totp/")));
        QCOMPARE(text(awaitTask(AuthApi::verify2fa(QStringLiteral("12345"))), "status"), QStringLiteral("error"));
        QCOMPARE(text(awaitTask(AuthApi::verify2fa(QStringLiteral("123456"))), "status"), QStringLiteral("success"));
        QCOMPARE(awaitTask(AuthApi::getProfile())["data"].value("is_2fa_enabled", false), true);
        // Two-factor on, the sign-in asks for a code: its temporary token
        // with six digits brings the tokens, once.
        const ResultMap asked = awaitTask(AuthApi::login(QStringLiteral("profile@example.org"), QStringLiteral("any")));
        QCOMPARE(asked.value("statusCode", 0), 200);
        QCOMPARE(text(asked, "status"), QStringLiteral("2fa_required"));
        QVERIFY(text(asked, "access_token").isEmpty());
        const QString temp = text(asked, "temp_token");
        QVERIFY(!temp.isEmpty());
        QCOMPARE(text(awaitTask(AuthApi::verify2faLogin(temp, QStringLiteral("12345"))), "status"), QStringLiteral("error"));
        const ResultMap coded = awaitTask(AuthApi::verify2faLogin(temp, QStringLiteral("123456")));
        QCOMPARE(text(coded, "status"), QStringLiteral("success"));
        QVERIFY(!text(coded, "access_token").isEmpty());
        QVERIFY(!text(coded, "refresh_token").isEmpty());
        QCOMPARE(text(awaitTask(AuthApi::verify2faLogin(temp, QStringLiteral("123456"))), "status"), QStringLiteral("error"));
        // Another user is not asked.
        QCOMPARE(text(awaitTask(AuthApi::login(QStringLiteral("other@example.org"), QStringLiteral("any"))), "status"),
                 QStringLiteral("success"));
        QCOMPARE(text(awaitTask(AuthApi::disable2fa(QStringLiteral("654321"))), "status"), QStringLiteral("success"));
        QCOMPARE(text(awaitTask(AuthApi::login(QStringLiteral("profile@example.org"), QStringLiteral("any"))), "status"),
                 QStringLiteral("success"));
        QCOMPARE(awaitTask(AuthApi::getProfile())["data"].value("is_2fa_enabled", true), false);

        const ResultMap resend = awaitTask(AuthApi::resendEmailVerification());
        QCOMPARE(resend.value("statusCode", 0), 200);
        const ResultMap kyc = awaitTask(KycApi::getKycStatus());
        QCOMPARE(kyc["data"].value("user_has_wallet", false), true);
        QCOMPARE(text(kyc["data"], "user_currency"), QStringLiteral("NGN"));
        const ResultMap start = awaitTask(KycApi::initiateVerification());
        QCOMPARE(text(start, "status"), QStringLiteral("error"));
        QVERIFY(!text(start, "message").isEmpty());
    }
    // One purchase told the same way everywhere: the fee calculation, the
    // placement's answer (the success dialog), the order detail and the
    // orders list give each sub-order the same fees and total, rounded as
    // the calculation rounds them (a VAT of half a kobo goes up), and the
    // order's total is the amount paid. The sub-orders' ids differ in the
    // eight characters the success dialog shows. The test payment page
    // returns to the program's callback with the transaction id.
    void orderTotalIsTheAmountPaid_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<int>("stores");
        QTest::addColumn<bool>("halfKoboVat");
        QTest::newRow("card, one store, VAT of half a kobo") << "flutterwave" << 1 << true;
        QTest::newRow("card, two stores") << "flutterwave" << 2 << false;
        QTest::newRow("wallet, two stores") << "wallet" << 2 << true;
    }
    void orderTotalIsTheAmountPaid()
    {
        QFETCH(QString, gateway);
        QFETCH(int, stores);
        QFETCH(bool, halfKoboVat);
        QVERIFY(signInAs(QStringLiteral("paid.%1.%2@example.org").arg(gateway).arg(stores)));
        // Fixed-price listings of `stores` businesses; the first priced so
        // that its VAT (7.5 %) ends in half a kobo when asked for.
        QList<QJsonObject> chosen;
        QSet<QString> businesses;
        for (const QJsonObject& l : feedListings(m_apiUrl)) {
            const qint64 price = qint64(l.value("base_price").toDouble());
            if (l.value("pricing_model") != QLatin1String("FIXED") || businesses.contains(l.value("business_id").toString()))
                continue;
            if (chosen.isEmpty() && halfKoboVat != ((price * 75) % 1000 == 500))
                continue;
            chosen << l;
            businesses.insert(l.value("business_id").toString());
            if (chosen.size() == stores)
                break;
        }
        QCOMPARE(chosen.size(), stores);
        Json items = Json::array();
        for (const QJsonObject& l : chosen) {
            Json item = Json::object();
            item["listing_id"] = l.value("id").toString().toStdString();
            item["business_id"] = l.value("business_id").toString().toStdString();
            item["quantity"] = 1;
            item["price"] = qint64(l.value("base_price").toDouble());
            items.push_back(item);
        }
        Json body = Json::object();
        body["checkout_currency"] = "NGN";
        body["payment_gateway"] = gateway.toStdString();
        body["cart_items"] = items;

        const ResultMap fees = awaitTask(MarketplaceApi::calculateCheckoutFees(body));
        QCOMPARE(text(fees, "status"), QStringLiteral("success"));
        const Json breakdowns = fees["data"]["business_breakdowns"];
        QCOMPARE(int(breakdowns.size()), stores);
        if (halfKoboVat) {
            const qint64 subtotal = breakdowns[0]["subtotal"].get<qint64>();
            QCOMPARE(breakdowns[0]["business_vat"].get<qint64>(), (subtotal * 75 + 500) / 1000);
        }

        const ResultMap placed = awaitTask(MarketplaceApi::checkout(body));
        QCOMPARE(text(placed, "status"), QStringLiteral("success"));
        const Json data = placed["data"];
        const qint64 paid = data["total_amount"].get<qint64>();
        QCOMPARE(paid, fees["data"]["total_amount"].get<qint64>());
        QCOMPARE(int(data["sub_orders"].size()), stores);
        QStringList ids;
        QSet<QString> shown;
        for (int i = 0; i < stores; ++i) {
            const Json sub = data["sub_orders"][i];
            QCOMPARE(sub["total_amount"].get<qint64>(), breakdowns[i]["total_amount"].get<qint64>());
            // Paid from the wallet at once; by card once the page is paid.
            QCOMPARE(text(sub, "status"),
                     gateway == QLatin1String("wallet") ? QStringLiteral("PAID") : QStringLiteral("PENDING_PAYMENT"));
            ids << text(sub, "id");
            shown.insert(ids.last().left(8));
        }
        QCOMPARE(shown.size(), stores);
        const QString orderId = text(data, "order_id");

        if (gateway != QLatin1String("wallet")) {
            // "Pay now" on the test payment page: back to the program's
            // callback with the transaction id, which verifies.
            const QUrl link(text(data, "payment_link"));
            const Raw page = fetch(QStringLiteral("GET"), link.toString());
            QCOMPARE(page.status, 200);
            QVERIFY(page.bytes.contains("Pay now"));
            QUrl pay(link);
            pay.setPath(QStringLiteral("/gateway/complete"));
            pay.setQuery(QStringLiteral("order=%1&action=pay").arg(orderId));
            const Raw back = fetch(QStringLiteral("GET"), pay.toString());
            const auto match = PaymentWebviewController::matchCallback(
                QUrl(back.location), PaymentWebviewController::resolveCallback(QStringLiteral("/checkout/verify")));
            QVERIFY2(match.reached && match.transactionId, qPrintable(back.location));
            QCOMPARE(text(awaitTask(MarketplaceApi::verifyCheckout(*match.transactionId)), "status"), QStringLiteral("success"));
        }

        const auto sameFees = [&](const Json& sub, int i) {
            for (const char* key : {"subtotal", "business_vat", "service_fee", "payment_gateway_fee", "service_vat", "total_amount"})
                if (sub.value(key, qint64(-1)) != breakdowns[i].value(key, qint64(-2)))
                    return QStringLiteral("%1 of %2: %3, not %4").arg(QLatin1String(key), text(sub, "id"))
                        .arg(sub.value(key, qint64(-1))).arg(breakdowns[i].value(key, qint64(-2)));
            return QString();
        };
        const ResultMap detail = awaitTask(MarketplaceApi::getOrderDetail(orderId));
        QCOMPARE(detail["data"]["total_amount"].get<qint64>(), paid);
        QCOMPARE(int(detail["data"]["sub_orders"].size()), stores);
        QStringList detailIds;
        for (const Json& sub : detail["data"]["sub_orders"]) {
            const int i = int(ids.indexOf(text(sub, "id")));
            QVERIFY2(i >= 0, qPrintable(text(sub, "id")));
            QCOMPARE(sameFees(sub, i), QString());
            detailIds << text(sub, "id");
        }
        QCOMPARE(detailIds, ids);   // in the order of the cart, as at checkout
        const ResultMap list = awaitTask(MarketplaceApi::getMySubOrders(1, QString()));
        int listed = 0;
        for (const Json& sub : list["data"]["items"]) {
            const int i = int(ids.indexOf(text(sub, "id")));
            if (i < 0)
                continue;
            ++listed;
            QCOMPARE(sameFees(sub, i), QString());
        }
        QCOMPARE(listed, stores);
        // The sample orders every shopper has are priced the same way.
        for (const Json& sub : list["data"]["items"]) {
            qint64 lines = 0;
            for (const Json& item : sub["items"])
                lines += item["line_total"].get<qint64>();
            const qint64 subtotal = sub["subtotal"].get<qint64>();
            QCOMPARE(subtotal, lines);
            QCOMPARE(sub["business_vat"].get<qint64>(), (subtotal * 75 + 500) / 1000);
            QCOMPARE(sub["total_amount"].get<qint64>(),
                     subtotal + sub["business_vat"].get<qint64>() + sub["service_fee"].get<qint64>()
                         + sub["service_vat"].get<qint64>() + sub["payment_gateway_fee"].get<qint64>());
        }
    }

    // A search finds the listings whose title or category says the word
    // (at a word's start: "rice" is not in "Price"), every one of them.
    void searchFindsWhatItSays_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("rice") << "rice";
        QTest::newRow("leather") << "Leather";
        QTest::newRow("a category") << "pharmacy";
    }
    void searchFindsWhatItSays()
    {
        QFETCH(QString, search);
        QHash<QString, QString> categoryNames;
        const Raw categories = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/marketplace/global-categories"));
        for (const QJsonValue& c : categories.body.value("data").toArray())
            categoryNames.insert(c.toObject().value("id").toString(), c.toObject().value("name").toString());
        const auto says = [&](const QJsonObject& l) {
            return saysWord(l.value("name").toString(), search)
                || saysWord(categoryNames.value(l.value("global_category_id").toString()), search);
        };
        QSet<QString> expected;
        for (const QJsonObject& l : feedListings(m_apiUrl))
            if (says(l))
                expected.insert(l.value("id").toString());
        QVERIFY(!expected.isEmpty());
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("search"), search);
        QSet<QString> found;
        for (const QJsonObject& l : feedListings(m_apiUrl, query)) {
            QVERIFY2(says(l), qPrintable(l.value("name").toString()));
            found.insert(l.value("id").toString());
        }
        QCOMPARE(found, expected);
    }

    // Each business sells what its name says: its listings are of its kind
    // of shop; a rice seller's say rice, a leather works' leather.
    void businessesSellTheirKind()
    {
        const QHash<QString, QStringList> kinds{
            {"Mama Put Provisions", {"Food & Groceries", "Snacks & Fast Food"}},
            {"Ikeja Gadget Hub", {"Phones & Gadgets", "Computers"}},
            {"SparkleCo Cleaning", {"Home Services", "Laundry"}},
            {"Aba Crafts & Garden", {"Crafts & Decor", "Garden & Outdoor"}},
            {"Kano Leather Works", {"Fashion"}},
            {"CarePoint Pharmacy", {"Health & Pharmacy"}},
            {"Balogun Textiles", {"Fashion"}},
            {"FixIt Repairs", {"Repairs", "Auto Care"}},
            {"Crunchy Bites", {"Snacks & Fast Food"}},
            {"Solar Naija", {"Energy"}},
            {"Rice Republic", {"Food & Groceries"}},
            {"Glow Beauty Lounge", {"Beauty"}},
        };
        const QHash<QString, QString> sayings{{"Rice Republic", "rice"}, {"Kano Leather Works", "Leather"}};
        QHash<QString, QString> categoryNames;
        const Raw categories = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/marketplace/global-categories"));
        for (const QJsonValue& c : categories.body.value("data").toArray())
            categoryNames.insert(c.toObject().value("id").toString(), c.toObject().value("name").toString());
        const QList<QJsonObject> all = feedListings(m_apiUrl);
        QCOMPARE(all.size(), 120);
        QSet<QString> sellers;
        for (const QJsonObject& l : all) {
            const QString business = l.value("business_name").toString();
            const QString category = categoryNames.value(l.value("global_category_id").toString());
            sellers.insert(business);
            QVERIFY2(kinds.value(business).contains(category), qPrintable(business + QStringLiteral(": ") + category));
            if (sayings.contains(business))
                QVERIFY2(saysWord(l.value("name").toString(), sayings.value(business)), qPrintable(l.value("name").toString()));
        }
        QVERIFY(sellers.size() >= 10);
    }

    // Distances are measured from the shopper to the branch, and the region
    // and radius filters keep what lies in them: under a Lagos filter every
    // store is in Lagos and near; Kaduna's is hundreds of kilometres off.
    void distancesAndRegions()
    {
        QUrlQuery lagos;
        lagos.addQueryItem(QStringLiteral("sort_by"), QStringLiteral("distance_asc"));
        lagos.addQueryItem(QStringLiteral("lat"), QStringLiteral("6.4541"));
        lagos.addQueryItem(QStringLiteral("lng"), QStringLiteral("3.3947"));
        const QList<QJsonObject> everywhere = feedListings(m_apiUrl, lagos);
        QCOMPARE(everywhere.size(), 120);
        double last = -1;
        for (const QJsonObject& l : everywhere) {
            const double km = l.value("distance_km").toDouble();
            QVERIFY(km >= last);
            last = km;
            const QString state = l.value("nearest_store_location").toObject().value("state").toString();
            if (state == QLatin1String("Lagos"))
                QVERIFY2(km < 40, qPrintable(l.value("business_name").toString()));
            if (l.value("business_name") == QLatin1String("Rice Republic"))
                QVERIFY2(km > 500, qPrintable(QString::number(km)));
        }

        QUrlQuery inLagos = lagos;
        inLagos.addQueryItem(QStringLiteral("state"), QStringLiteral("Lagos"));
        const QList<QJsonObject> filtered = feedListings(m_apiUrl, inLagos);
        QVERIFY(!filtered.isEmpty());
        QVERIFY(filtered.size() < everywhere.size());
        for (const QJsonObject& l : filtered) {
            QCOMPARE(l.value("nearest_store_location").toObject().value("state").toString(), QStringLiteral("Lagos"));
            QVERIFY(l.value("distance_km").toDouble() < 40);
        }

        QUrlQuery near = lagos;
        near.addQueryItem(QStringLiteral("max_distance_km"), QStringLiteral("10.0"));
        const QList<QJsonObject> close = feedListings(m_apiUrl, near);
        QVERIFY(!close.isEmpty());
        for (const QJsonObject& l : close)
            QVERIFY(l.value("distance_km").toDouble() <= 10);

        // Elsewhere: a shopper in Kaduna has Rice Republic at hand.
        QUrlQuery kaduna;
        kaduna.addQueryItem(QStringLiteral("lat"), QStringLiteral("10.5105"));
        kaduna.addQueryItem(QStringLiteral("lng"), QStringLiteral("7.4165"));
        kaduna.addQueryItem(QStringLiteral("state"), QStringLiteral("Kaduna"));
        const QList<QJsonObject> rice = feedListings(m_apiUrl, kaduna);
        QVERIFY(!rice.isEmpty());
        for (const QJsonObject& l : rice) {
            QCOMPARE(l.value("business_name").toString(), QStringLiteral("Rice Republic"));
            QVERIFY(l.value("distance_km").toDouble() < 10);
        }
    }

    // A shopper's name comes from the e-mail.
    void shopperNamesComeFromTheirEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("two words") << "ann.smith@example.org" << "Ann" << "Smith";
        QTest::newRow("one word") << "someone@example.org" << "Someone" << "";
        QTest::newRow("digits and capitals") << "KEMI_ojo2@example.org" << "Kemi" << "Ojo";
    }
    void shopperNamesComeFromTheirEmail()
    {
        QFETCH(QString, email);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QVERIFY(signInAs(email));
        QCOMPARE(SessionManager::getUserFirstName(), first);
        QCOMPARE(SessionManager::getUserLastName(), last);
        QCOMPARE(text(awaitTask(AuthApi::getProfile())["data"], "first_name"), first);
    }

    // The workspace's records say what they are: staff carry the
    // permissions of their role (so the edit dialog shows them ticked), a
    // quote request names the listing it asks about, and every listing has
    // the marketplace subcategory of its category.
    void workspaceRecordsFit()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const QString token = SessionManager::getAuth();
        const QHash<QString, QStringList> presets{
            {"ADMIN", {"pos", "inventory", "suppliers", "sales", "salesrep", "quotes", "settings"}},
            {"CASHIER", {"pos", "quotes"}},
            {"INVENTORY_MANAGER", {"inventory", "suppliers"}},
            {"SALES_REP", {"salesrep", "quotes"}},
        };
        const Raw staff = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/staff"), token);
        QSet<QString> roles;
        for (const QJsonValue& v : staff.body.value("data").toArray()) {
            const QJsonObject row = v.toObject();
            if (row.value("user_id").toString().startsWith(QLatin1String("u-")) && presets.contains(row.value("role").toString())
                && row.value("invite_status") == QLatin1String("ACCEPTED")) {
                roles.insert(row.value("role").toString());
                QStringList permissions;
                for (const QJsonValue& p : row.value("permissions").toArray())
                    permissions << p.toString();
                QCOMPARE(permissions, presets.value(row.value("role").toString()));
            }
        }
        QCOMPARE(roles.size(), 4);

        const Raw quotes = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/quotes/business"), token);
        QCOMPARE(quotes.body.value("data").toArray().size(), 6);
        for (const QJsonValue& v : quotes.body.value("data").toArray()) {
            const QJsonObject q = v.toObject();
            QVERIFY2(q.value("customer_notes").toString().contains(q.value("listing_name").toString()),
                     qPrintable(q.value("customer_notes").toString()));
        }

        QHash<QString, QSet<QString>> subcategories;
        const Raw categories = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/marketplace/global-categories"));
        for (const QJsonValue& c : categories.body.value("data").toArray())
            for (const QJsonValue& sub : c.toObject().value("subcategories").toArray())
                subcategories[c.toObject().value("id").toString()].insert(sub.toObject().value("id").toString());
        const Raw listings = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/listings"), token);
        QCOMPARE(listings.body.value("data").toArray().size(), 240);
        // The ad campaigns advertise the business's own listings, and its
        // orders sell them at their price.
        QSet<QString> names;
        QHash<QString, qint64> prices;
        for (const QJsonValue& v : listings.body.value("data").toArray()) {
            names.insert(v.toObject().value("name").toString());
            prices.insert(v.toObject().value("name").toString(), qint64(v.toObject().value("selling_price").toDouble()));
        }
        const Raw orders = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/business-orders?page=1&limit=20"), token);
        QCOMPARE(orders.body.value("data").toObject().value("items").toArray().size(), 20);
        for (const QJsonValue& v : orders.body.value("data").toObject().value("items").toArray())
            for (const QJsonValue& item : v.toObject().value("items").toArray()) {
                const QString name = item.toObject().value("package_name").toString();
                QVERIFY2(names.contains(name), qPrintable(name));
                QCOMPARE(qint64(item.toObject().value("unit_price").toDouble()), prices.value(name));
            }
        const Raw campaigns = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/ad-campaigns/"), token);
        QVERIFY(campaigns.body.value("data").toArray().size() >= 3);
        for (const QJsonValue& v : campaigns.body.value("data").toArray())
            QVERIFY2(names.contains(v.toObject().value("listing_name").toString()),
                     qPrintable(v.toObject().value("listing_name").toString()));
        for (const QJsonValue& v : listings.body.value("data").toArray()) {
            const QJsonObject l = v.toObject();
            QVERIFY2(subcategories.value(l.value("global_category_id").toString())
                         .contains(l.value("global_subcategory_id").toString()),
                     qPrintable(l.value("name").toString()));
            // A rep's commission is a fair share: what the business keeps
            // lies above the cost and below the price.
            if (l.value("affiliate_price").isDouble()) {
                const double selling = l.value("selling_price").toDouble();
                const double kept = l.value("affiliate_price").toDouble();
                QVERIFY2(kept > l.value("cost_price").toDouble() && kept < selling, qPrintable(l.value("name").toString()));
                QVERIFY((selling - kept) / selling >= 0.05 && (selling - kept) / selling <= 0.15);
            }
        }
    }

    // A shopper's sample quotes ask about the service they name: a
    // requirement that fits the service, or the service asked for by name.
    void shopperQuotesAskAboutTheirListing()
    {
        QVERIFY(signInAs(QStringLiteral("quotes.fit@example.org")));
        const QList<std::pair<QString, QString>> fits{{"Deep home cleaning", "cleaning"},
                                                      {"Fumigation", "Fumigation"},
                                                      {"AC servicing", "split units"},
                                                      {"Generator repair", "generator"},
                                                      {"Plumbing visit", "sink"}};
        const Raw mine = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/quotes/my"), SessionManager::getAuth());
        const QJsonArray quotes = mine.body.value("data").toArray();
        QCOMPARE(quotes.size(), 6);
        int fitting = 0;
        for (const QJsonValue& v : quotes) {
            const QString listing = v.toObject().value("listing_name").toString();
            const QString notes = v.toObject().value("customer_notes").toString();
            if (notes.isEmpty() || notes.contains(listing))
                continue;
            bool fits_ = false;
            for (const auto& [thing, word] : fits)
                fits_ = fits_ || (listing.contains(thing) && notes.contains(word, Qt::CaseInsensitive));
            QVERIFY2(fits_, qPrintable(listing + QStringLiteral(": ") + notes));
            ++fitting;
        }
        QVERIFY(fitting >= 3);
    }

    // "Create store" makes the business with its first branch and its
    // creator as ADMIN: it joins the creator's memberships and its
    // workspace opens with the answer's token. A taken subdomain is
    // refused.
    void storeIsCreated()
    {
        QVERIFY(signInAs(QStringLiteral("new.owner@example.org")));
        QCOMPARE(awaitTask(BusinessApi::getMemberships())["data"].size(), size_t(0));
        BusinessApi::TenantDetails details;
        details.businessName = QStringLiteral("Lagos Lamps");
        details.subdomain = QStringLiteral("lagoslamps");
        details.defaultCurrency = QStringLiteral("NGN");
        details.locationName = QStringLiteral("Main Store");
        details.address = QStringLiteral("5 Allen Avenue");
        details.formattedAddress = details.address;
        details.state = QStringLiteral("Lagos");
        details.city = QStringLiteral("Ikeja");
        const ResultMap created = awaitTask(BusinessApi::createTenant(details));
        QCOMPARE(text(created, "status"), QStringLiteral("success"));
        const QString businessId = text(created["data"], "business_id");
        QVERIFY(!businessId.isEmpty());

        const Json memberships = awaitTask(BusinessApi::getMemberships());
        QCOMPARE(memberships["data"].size(), size_t(1));
        QCOMPARE(text(memberships["data"][0], "business_id"), businessId);
        QCOMPARE(text(memberships["data"][0], "role"), QStringLiteral("ADMIN"));
        const ResultMap switched = awaitTask(BusinessApi::switchBusiness(businessId));
        QCOMPARE(text(switched, "status"), QStringLiteral("success"));
        SessionManager::setAuth(text(switched, "access_token"));
        QCOMPARE(SessionManager::getBusinessId(), businessId);
        QCOMPARE(SessionManager::getBusinessName(), QStringLiteral("Lagos Lamps"));
        QCOMPARE(SessionManager::getUserRole(), QStringLiteral("ADMIN"));
        QCOMPARE(SessionManager::getUserEmail(), QStringLiteral("new.owner@example.org"));
        QCOMPARE(text(dashboard(), "business_currency"), QStringLiteral("NGN"));
        QCOMPARE(text(awaitTask(BusinessApi::getSettings())["data"], "name"), QStringLiteral("Lagos Lamps"));
        const Raw locations = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/locations"), SessionManager::getAuth());
        QCOMPARE(locations.body.value("data").toArray().size(), 1);
        QCOMPARE(locations.body.value("data").toArray().first().toObject().value("address").toString(),
                 QStringLiteral("5 Allen Avenue"));
        // A new business starts empty: no orders, no revenue, no ad credit.
        const Raw orders = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/business-orders?page=1&limit=20"),
                                 SessionManager::getAuth());
        QCOMPARE(orders.status, 200);
        QCOMPARE(orders.body.value("data").toObject().value("items").toArray().size(), 0);
        PaymentsController wallet;
        awaitTask(wallet.fetchData());
        QCOMPARE(wallet.balanceCents(), 0);
        QVERIFY(wallet.transactions().isEmpty());
        AdCampaignsController ads;
        awaitTask(ads.fetchAdCreditBalance());
        awaitTask(ads.fetchCampaigns());
        QCOMPARE(ads.adCreditBalance(), qint64(0));
        QVERIFY(ads.campaigns().isEmpty());
        // ... no chats in its Inbox and no active orders on its dashboard.
        const Raw inbox = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/chat/business/conversations"),
                                SessionManager::getAuth());
        QCOMPARE(inbox.status, 200);
        QCOMPARE(inbox.body.value("data").toArray().size(), 0);
        QCOMPARE(dashboard().value("active_orders", -1), 0);
        // The answer's own token opens the workspace too.
        SessionManager::setAuth(text(created["data"], "access_token"));
        QCOMPARE(SessionManager::getBusinessId(), businessId);

        const ResultMap again = awaitTask(BusinessApi::createTenant(details));
        QCOMPARE(text(again, "status"), QStringLiteral("error"));
        QVERIFY(!text(again, "message").isEmpty());
    }

    // A rep paid "via Business Wallet" is paid out of the wallet the
    // business's "Revenue" shows: the amount leaves its balance and stands
    // in its activity, and both sides' commission reads 0.00.
    void repPaidFromTheBusinessWallet()
    {
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const ResultMap switched = awaitTask(BusinessApi::switchBusiness(QStringLiteral("ws-accra")));
        QCOMPARE(text(switched, "status"), QStringLiteral("success"));
        SessionManager::setAuth(text(switched, "access_token"));
        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        PaymentsController wallet;
        awaitTask(wallet.fetchData());
        QCOMPARE(wallet.selectedCurrency(), QStringLiteral("GHS"));
        const qint64 before = wallet.balanceCents();
        SalesRepsController reps;
        awaitTask(reps.fetchSalesReps());
        QCOMPARE(reps.salesReps().size(), 1);
        const QVariantMap yaw = SalesRepsController::card(reps.salesReps().first().toMap(), reps.currency());
        QCOMPARE(yaw.value("code").toString(), QStringLiteral("YAW10"));
        const qint64 unpaid = yaw.value("unpaid").toLongLong();
        QVERIFY(unpaid > 0 && unpaid <= before);

        QVERIFY(awaitTask(reps.requestPayoutOtp(yaw.value("id").toString())));
        QVERIFY(awaitTask(reps.confirmPayout(yaw.value("id").toString(), QStringLiteral("123456"), QStringLiteral("wallet"))));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Payout sent from the business wallet"));
        QCOMPARE(SalesRepsController::card(reps.salesReps().first().toMap(), reps.currency()).value("unpaid").toLongLong(), 0);
        awaitTask(wallet.fetchData());
        QCOMPARE(wallet.balanceCents(), before - unpaid);
        const QVariantMap latest = wallet.transactions().first().toMap();
        QCOMPARE(latest.value("amount_cents").toLongLong(), unpaid);
        QCOMPARE(latest.value("is_credit").toBool(), false);
        QCOMPARE(latest.value("description").toString(), QStringLiteral("Commission payout: Yaw Boateng (YAW10)"));

        QVERIFY(signInAs(QStringLiteral("rep.gh@vendrova.test")));
        const RepRevenue own = repRevenue();
        QCOMPARE(own.balance, 0);
        QCOMPARE(own.lastDescription, QStringLiteral("Commission payout"));
    }

    // A wallet that cannot cover the commission pays nothing: the payout is
    // refused with the reason, the rep's commission and the wallet stay as
    // they were; a cash payout leaves the wallet alone. On a demo backend
    // of the test's own, so that the rep still has commission to pay.
    void walletPayoutBeyondTheBalanceIsRefused()
    {
        QProcess process;
        auto stop = qScopeGuard([&process] {
            process.terminate();
            process.waitForFinished(10000);
        });
        const QString api = startBackend(process);
        QVERIFY(!api.isEmpty());
        const QString admin = tokenAt(api, QStringLiteral("admin@vendrova.test"));
        QVERIFY(!admin.isEmpty());
        const auto balance = [&] {
            const Raw r = fetch(QStringLiteral("GET"), api + QStringLiteral("/payments/wallet/list?type=business"), admin);
            return qint64(r.body.value("data").toArray().first().toObject().value("balance_cents").toDouble(-1));
        };
        const auto rep = [&] {
            const Raw r = fetch(QStringLiteral("GET"), api + QStringLiteral("/staff/sales-reps"), admin);
            return r.body.value("data").toArray().first().toObject();
        };
        const qint64 unpaid = qint64(rep().value("unpaid_commission").toDouble());
        const QString repId = rep().value("id").toString();
        QVERIFY(unpaid > 1);
        // A withdrawal leaves half the commission in the wallet (the fee of
        // an amount this large is the most there is, 50.00).
        const qint64 amount = balance() - 5000 - unpaid / 2;
        const Raw withdrawn = fetch(QStringLiteral("POST"), api + QStringLiteral("/payments/withdrawals"), admin,
                                    {{"bank_account_id", "bk-1"}, {"amount_cents", double(amount)}});
        QCOMPARE(withdrawn.status, 200);
        const qint64 left = balance();
        QCOMPARE(left, unpaid / 2);

        const QString confirm = api + QStringLiteral("/staff/%1/payout/confirm").arg(repId);
        const Raw refused = fetch(QStringLiteral("POST"), confirm, admin, {{"method", "wallet"}, {"otp", "123456"}});
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.body.value("message").toString(), QStringLiteral("Insufficient wallet balance"));
        QCOMPARE(qint64(rep().value("unpaid_commission").toDouble()), unpaid);
        QCOMPARE(balance(), left);

        const Raw cash = fetch(QStringLiteral("POST"), confirm, admin, {{"method", "manual"}, {"otp", "123456"}});
        QCOMPARE(cash.status, 200);
        QCOMPARE(qint64(rep().value("unpaid_commission").toDouble()), 0);
        QCOMPARE(balance(), left);
    }

    // Each supplier of a business has its own phone and address, none of
    // them the business's own branch's.
    void suppliersHaveTheirOwnPhones_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("Ada's Corner Store") << "stock@vendrova.test";
        QTest::newRow("Accra Fresh Mart") << "stock.gh@vendrova.test";
    }
    void suppliersHaveTheirOwnPhones()
    {
        QFETCH(QString, email);
        QVERIFY(signInAs(email));
        const Raw suppliers = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/suppliers"), SessionManager::getAuth());
        const Raw locations = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/locations"), SessionManager::getAuth());
        QSet<QString> phones, addresses;
        for (const QJsonValue& v : locations.body.value("data").toArray()) {
            phones << v.toObject().value("phone").toString();
            addresses << v.toObject().value("formatted_address").toString();
        }
        // The demo's own three (a test may have added one).
        QJsonArray list;
        for (const QJsonValue& v : suppliers.body.value("data").toArray())
            if (v.toObject().value("id").toString().contains(QLatin1String("-sup-")))
                list.append(v);
        QCOMPARE(list.size(), 3);
        for (const QJsonValue& v : list) {
            const QString phone = v.toObject().value("phone").toString();
            const QString address = v.toObject().value("address").toString();
            QVERIFY2(phone.startsWith(QLatin1Char('+')) && !phones.contains(phone), qPrintable(phone));
            QVERIFY2(!address.isEmpty() && !addresses.contains(address), qPrintable(address));
            phones << phone;
            addresses << address;
        }
    }

    // One set of orders for both sides. A shopper's samples from Ada's
    // Corner Store are among the store's orders, with the shopper's name;
    // the store moves the paid one on and confirms its delivery with the
    // shopper's own PIN (the sample customers' "2468" is refused), which
    // the shopper's page shows and the store's answers never carry. A
    // dispute the shopper opens on the delivered one makes it DISPUTED on
    // both sides with no fund-release countdown beside it; the store
    // answers it with evidence, which the shopper sees. Another shopper, or
    // a member of another business, can neither see nor touch it.
    void bothSidesSeeOneOrder()
    {
        QVERIFY(signInAs(QStringLiteral("story.buyer@example.org")));
        auto& mine = *ServiceRegistry::instance().put(new CustomerOrdersController());
        QTRY_VERIFY_WITH_TIMEOUT(!mine.isLoading(), 10000);
        const auto adaOrder = [&mine](const QString& status) {
            for (const QVariant& v : mine.subOrders()) {
                const QVariantMap m = v.toMap();
                if (m.value("business_name") == QLatin1String("Ada's Corner Store") && m.value("status") == status)
                    return m;
            }
            return QVariantMap();
        };
        const QVariantMap paid = adaOrder(QStringLiteral("PAID"));
        const QVariantMap delivered = adaOrder(QStringLiteral("DELIVERED"));
        QVERIFY(!paid.isEmpty() && !delivered.isEmpty());
        const QString paidId = paid.value("id").toString();
        const QString deliveredId = delivered.value("id").toString();
        const QString pin = paid.value("delivery_pin").toString();
        QCOMPARE(pin.size(), 4);
        // Opening the order does not move a demo business's sub-order on:
        // the business does.
        awaitTask(MarketplaceApi::getOrderDetail(paid.value("order_id").toString()));
        awaitTask(mine.refreshOrders());
        QCOMPARE(adaOrder(QStringLiteral("PAID")).value("id").toString(), paidId);

        const Json evidence = Json::array({DisputesApi::textEvidence(QStringLiteral("Two of the five items were missing."))});
        const ResultMap opened = awaitTask(DisputesApi::initiateDispute(deliveredId, evidence));
        QCOMPARE(text(opened, "status"), QStringLiteral("success"));
        const QString disputeId = text(opened["data"], "id");
        awaitTask(mine.refreshOrders());
        QVariantMap disputed = adaOrder(QStringLiteral("DISPUTED"));
        QCOMPARE(disputed.value("id").toString(), deliveredId);
        QVariantMap shown = SubOrderDetailView::view(disputed, QStringLiteral("NGN"));
        QCOMPARE(shown.value("countdown").toString(), QStringLiteral("none"));
        QCOMPARE(SubOrderRecord::disputeTurn(disputed), QStringLiteral("WAITING_RESPONDENT"));

        // The store's side.
        QVERIFY(signInAs(QStringLiteral("admin@vendrova.test")));
        const auto listed = [](const QString& status, const QString& id) {
            for (const QVariantMap& m : ordersListed(status))
                if (m.value("id").toString() == id)
                    return m;
            return QVariantMap();
        };
        const QVariantMap sold = listed(QStringLiteral("PAID"), paidId);
        QCOMPARE(sold.value("customer_name").toString(), QStringLiteral("Story Buyer"));
        QVERIFY(!sold.contains("delivery_pin"));
        const QVariantMap theirs = listed(QStringLiteral("DISPUTED"), deliveredId);
        QCOMPARE(SubOrderRecord::disputeId(theirs), disputeId);
        QVariantMap seller = BusinessSubOrderView::view(theirs, QStringLiteral("NGN"));
        QCOMPARE(seller.value("countdownTitle").toString(), QString());
        QVERIFY(seller.value("showDispute").toBool());
        QVERIFY(listed(QStringLiteral("DELIVERED"), deliveredId).isEmpty());
        // No clock runs beside the store's own sample disputes either.
        for (const QVariantMap& m : ordersListed(QStringLiteral("DISPUTED")))
            QCOMPARE(BusinessSubOrderView::view(m, QStringLiteral("NGN")).value("countdownTitle").toString(), QString());

        Snackbar::instance()->setViewAttached(true);
        auto detach = qScopeGuard([] { Snackbar::instance()->setViewAttached(false); });
        BusinessOrdersController orders;
        QVERIFY(awaitTask(orders.updateStatus(paidId)));
        if (pin != QLatin1String("2468")) {
            QVERIFY(!awaitTask(orders.verifyDeliveryPin(paidId, QStringLiteral("2468"))));
            QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Invalid delivery PIN"));
        }
        QVERIFY(awaitTask(orders.verifyDeliveryPin(paidId, pin)));
        // Writing to the buyer first, the store knows the buyer's name.
        const ResultMap chat = awaitTask(ChatApi::initiateConversation(std::nullopt, paid.value("user_id").toString()));
        QCOMPARE(text(chat, "status"), QStringLiteral("success"));
        const Raw inbox = fetch(QStringLiteral("GET"), m_apiUrl + QStringLiteral("/chat/business/conversations"),
                                SessionManager::getAuth());
        bool named = false;
        for (const QJsonValue& v : inbox.body.value("data").toArray())
            named |= v.toObject().value("id").toString() == text(chat["data"], "id")
                     && v.toObject().value("customer_name").toString() == QLatin1String("Story Buyer");
        QVERIFY(named);
        const Json answered = Json::array({DisputesApi::textEvidence(QStringLiteral("All five were packed; see the packing list."))});
        QCOMPARE(text(awaitTask(DisputesApi::submitEvidence(disputeId, answered)), "status"), QStringLiteral("success"));

        // Nobody else's.
        QVERIFY(signInAs(QStringLiteral("cashier.gh@vendrova.test")));
        QCOMPARE(text(awaitTask(DisputesApi::submitEvidence(disputeId, answered)), "status"), QStringLiteral("error"));
        QVERIFY(signInAs(QStringLiteral("another.buyer@example.org")));
        QCOMPARE(text(awaitTask(DisputesApi::submitEvidence(disputeId, evidence)), "status"), QStringLiteral("error"));
        awaitTask(mine.refreshOrders());
        for (const QVariant& v : mine.subOrders())
            QVERIFY(v.toMap().value("id") != paidId && v.toMap().value("id") != deliveredId);

        // Back to the buyer: delivered with the PIN, the store's answer in.
        QVERIFY(signInAs(QStringLiteral("story.buyer@example.org")));
        awaitTask(mine.refreshOrders());
        QCOMPARE(adaOrder(QStringLiteral("DELIVERED")).value("id").toString(), paidId);
        disputed = adaOrder(QStringLiteral("DISPUTED"));
        QCOMPARE(SubOrderRecord::disputeTurn(disputed), QStringLiteral("AI_ANALYSIS"));
        const Json timeline = awaitTask(MarketplaceApi::getSubOrderTimeline(deliveredId));
        bool sellerAnswered = false;
        for (const Json& e : timeline)
            sellerAnswered |= text(e, "actor_type") == QLatin1String("SELLER")
                              && text(e, "event_type") == QLatin1String("DISPUTE_EVIDENCE_SUBMITTED");
        QVERIFY(sellerAnswered);
    }

    // The outside picture services answer on 127.0.0.1 at the addresses the
    // program builds from its settings: avatars with the name's initials
    // on the asked-for colour, map tiles, and the default logo and banner.
    void outsidePicturesAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("avatar") << "avatar" << QSize();
        QTest::newRow("map tile") << "tile" << QSize(256, 256);
        QTest::newRow("default logo") << "logo" << QSize(100, 100);
        QTest::newRow("default banner") << "banner" << QSize(800, 300);
    }
    void outsidePicturesAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QVERIFY2(m_outsideUrl.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(m_outsideUrl));
        QVERIFY(m_outsideUrl != m_apiUrl.chopped(4));
        for (const char* key : {"VENDROVA_AVATAR_HOST", "VENDROVA_TILE_HOST", "VENDROVA_PLACEHOLDER_IMAGE_URL"})
            qputenv(key, m_outsideUrl.toUtf8());
        InstallationSettings::reload();
        auto restore = qScopeGuard([] {
            for (const char* key : {"VENDROVA_AVATAR_HOST", "VENDROVA_TILE_HOST", "VENDROVA_PLACEHOLDER_IMAGE_URL"})
                qunsetenv(key);
            InstallationSettings::reload();
        });
        const QString url = kind == QLatin1String("avatar") ? MarketplaceShell::avatarUrl(QStringLiteral("Ada Okafor"), QString())
                            : kind == QLatin1String("tile") ? TileMath::tileUrl(12, 2085, 1985)
                            : kind == QLatin1String("logo") ? BusinessSettingsController::defaultLogoUrl()
                                                            : BusinessSettingsController::defaultBannerUrl();
        QVERIFY2(url.startsWith(m_outsideUrl + QLatin1Char('/')), qPrintable(url));
        const Raw answer = fetch(QStringLiteral("GET"), url);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QStringLiteral("image/png"));
        const QImage image = QImage::fromData(answer.bytes);
        QVERIFY(!image.isNull());
        if (size.isValid()) {
            QCOMPARE(image.size(), size);
            return;
        }
        // The avatar: a round picture in the asked-for colour (35A79C) with
        // white initials.
        QCOMPARE(image.width(), image.height());
        const QColor rim = image.pixelColor(image.width() / 2, image.height() / 10);
        QCOMPARE(rim.rgb(), QColor(0x35, 0xA7, 0x9C).rgb());
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        bool white = false;
        for (int x = 0; x < image.width() && !white; ++x)
            white = image.pixelColor(x, image.height() / 2).rgb() == QColor(Qt::white).rgb();
        QVERIFY(white);
    }

    // The test payment pages return to the web site the program reads from
    // its settings, whatever "site_host" is (the environment or the
    // settings file), so that the program's payment page takes the
    // transaction id: checkout and the ad-credit funding alike.
    void paymentPagesReturnToTheSiteHost_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("file");
        QTest::newRow("built-in default") << "" << "";
        QTest::newRow("environment") << "shop.example.test" << "";
        QTest::newRow("environment with a port") << "127.0.0.1:8443" << "";
        QTest::newRow("settings file") << "" << "pay.example.test";
    }
    void paymentPagesReturnToTheSiteHost()
    {
        QFETCH(QString, environment);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("vendrova.ini"));
        {
            QFile out(ini);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QStringLiteral("[installation]\nsite_host = %1\n").arg(file).toUtf8());
        }
        // The backend and this program read the same settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VENDROVA_SITE_HOST"));
        if (!environment.isEmpty())
            env.insert(QStringLiteral("VENDROVA_SITE_HOST"), environment);
        env.insert(QStringLiteral("VENDROVA_SETTINGS_FILE"), ini);
        QProcess other;
        other.setProcessEnvironment(env);
        const QString api = startBackend(other);
        QVERIFY(!api.isEmpty());
        auto stop = qScopeGuard([&other] {
            ApiClient::network()->clearConnectionCache();
            other.terminate();
            other.waitForFinished(10000);
        });
        if (environment.isEmpty())
            qunsetenv("VENDROVA_SITE_HOST");
        else
            qputenv("VENDROVA_SITE_HOST", environment.toUtf8());
        qputenv("VENDROVA_SETTINGS_FILE", ini.toUtf8());
        InstallationSettings::reload();
        auto restore = qScopeGuard([] {
            qunsetenv("VENDROVA_SITE_HOST");
            qunsetenv("VENDROVA_SETTINGS_FILE");
            InstallationSettings::reload();
        });
        const QString expected = !environment.isEmpty() ? environment : !file.isEmpty() ? file : QStringLiteral("vendrova.com");
        QCOMPARE(InstallationSettings::value(QStringLiteral("site_host")), expected);

        // Checkout: a shopper's order paid on the test page.
        const Raw shopper = fetch(QStringLiteral("POST"), api + QStringLiteral("/auth/login"), {},
                                  {{"email", "site.host@example.org"}, {"password", "any"}});
        const QString token = shopper.body.value("access_token").toString();
        QVERIFY(!token.isEmpty());
        const QJsonObject listing =
            fetch(QStringLiteral("GET"), api + QStringLiteral("/marketplace/feed?limit=1")).body.value("data").toArray().first().toObject();
        const Raw placed = fetch(QStringLiteral("POST"), api + QStringLiteral("/marketplace/checkout"), token,
                                 {{"checkout_currency", "NGN"},
                                  {"payment_gateway", "flutterwave"},
                                  {"cart_items", QJsonArray{QJsonObject{{"listing_id", listing.value("id")},
                                                                        {"business_id", listing.value("business_id")},
                                                                        {"quantity", 1},
                                                                        {"price", listing.value("base_price")}}}}});
        const QString orderId = placed.body.value("data").toObject().value("order_id").toString();
        QVERIFY(!orderId.isEmpty());
        const Raw paid = fetch(QStringLiteral("GET"), api.chopped(4) + QStringLiteral("/gateway/complete?order=%1&action=pay").arg(orderId));
        const auto checkout = PaymentWebviewController::matchCallback(
            QUrl(paid.location), PaymentWebviewController::resolveCallback(QStringLiteral("/checkout/verify")));
        QVERIFY2(checkout.reached && checkout.transactionId, qPrintable(paid.location));
        const Raw verified = fetch(QStringLiteral("POST"), api + QStringLiteral("/payments/checkout/verify"), token,
                                   {{"transaction_id", *checkout.transactionId}});
        QCOMPARE(verified.body.value("status").toString(), QStringLiteral("success"));

        // Ad credit: the administrator's funding on its test page.
        const QString admin = fetch(QStringLiteral("POST"), api + QStringLiteral("/auth/login"), {},
                                    {{"email", "admin@vendrova.test"}, {"password", "any"}})
                                  .body.value("access_token")
                                  .toString();
        const Raw funding = fetch(QStringLiteral("POST"), api + QStringLiteral("/ad-campaigns/fund/gateway/initialize"), admin,
                                  {{"amount_cents", 10000}});
        const QString reference = funding.body.value("data").toObject().value("reference").toString();
        QVERIFY(!reference.isEmpty());
        const Raw funded = fetch(QStringLiteral("GET"),
                                 api.chopped(4) + QStringLiteral("/gateway/ad-credit/complete?ref=%1&action=pay").arg(reference));
        const auto ads = PaymentWebviewController::matchCallback(
            QUrl(funded.location), PaymentWebviewController::resolveCallback(QStringLiteral("/business/ad-campaigns/verify")));
        QVERIFY2(ads.reached && ads.transactionId == reference, qPrintable(funded.location));
    }
};

VENDROVA_TEST_MAIN(TestDemoBackend)
#include "tst_demo_backend.moc"
