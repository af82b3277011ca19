#pragma once
// The sales pages' test set-up: a real database file, the fake backend on
// loopback with the sales route scoped by role, a member of business "b1"
// signed in with the role the test chooses, and makers of local sales rows.

#include "../../sync/sync_fixture.h"
#include "backend_answers.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/customers/customers_controller.h"
#include "controllers/business/sales/sales_controller.h"
#include "jwt.h"
#include "my_app.h"
#include "sales_backend.h"

#include <QSignalSpy>

inline const QString kBiz = QStringLiteral("b1");

struct SalesFixture : SyncFixture {
    std::unique_ptr<SalesBackend> sales;

    void setUpSales(const QString& role = QStringLiteral("ADMIN"), const QString& user = QStringLiteral("u1"),
                    const QString& business = kBiz)
    {
        setUp(false);
        MyApp::registerControllers();
        signInAs(role, user, business);
        // The pages' controllers find the registered database: a second
        // connection to the same file (the registry owns what it holds).
        ServiceRegistry::instance().put<AppDatabase>(new AppDatabase(dir->filePath(QStringLiteral("vendrova.db"))), true);
        sales = std::make_unique<SalesBackend>(*backend);
        backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 200,
                    "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"vat_percentage\":0,"
                    "\"default_currency\":\"NGN\"}}");
    }
    static void signInAs(const QString& role, const QString& user = QStringLiteral("u1"),
                         const QString& business = kBiz)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", user}, {"business_id", business},
                                                              {"business_name", "Ada's Shop"}, {"role", role}}));
    }
    // The business home as the workspace registers it, with the dashboard
    // figures naming the member's referral code (empty: none yet).
    BusinessHomeController* registerHome(const QString& code)
    {
        answerBusinessHome(*backend, QStringLiteral("NGN"), code);
        auto* home = ServiceRegistry::instance().put(new BusinessHomeController());
        if (!QTest::qWaitFor([&] { return home->affiliateCode() == code && !home->isDashboardLoading(); }, 10000))
            qWarning("the dashboard figures did not arrive");
        return home;
    }
    void tearDownSales()
    {
        // Every controller, service and the second connection.
        ServiceRegistry::instance().reset();
        sales.reset();
        tearDown();
    }

    // A listing with prices in minor units.
    void listing(const QString& id, double selling, std::optional<double> cost = std::nullopt,
                 std::optional<double> affiliate = std::nullopt)
    {
        LocalListing l;
        l.id = id;
        l.businessId = kBiz;
        l.itemType = QStringLiteral("PRODUCT");
        l.pricingModel = QStringLiteral("FIXED");
        l.name = id;
        l.sellingPrice = selling;
        l.costPrice = cost;
        l.affiliatePrice = affiliate;
        l.mediaUrls = QStringLiteral("[]");
        l.createdAt = QDateTime::currentDateTime();
        l.updatedAt = l.createdAt;
        awaitTask(db->insert(db->listings(), l));
    }
    void customer(const QString& id, const QString& name)
    {
        LocalBusinessCustomer c;
        c.id = id;
        c.businessId = kBiz;
        c.userId = QStringLiteral("u-") + id;
        c.name = name;
        c.createdAt = QDateTime::currentDateTime();
        c.updatedAt = c.createdAt;
        awaitTask(db->insert(db->businessCustomers(), c));
    }
    // A sub-order with its items ({listing, price, quantity}); subtotal is
    // the items' sum unless given.
    struct Line {
        QString listing;
        qint64 price;
        qint64 quantity;
    };
    void subOrder(const QString& id, const QDateTime& at, QList<Line> lines, std::optional<QString> code = {},
                  std::optional<QString> customerId = {}, const QString& business = kBiz,
                  std::optional<qint64> subtotal = {})
    {
        LocalSubOrder s;
        s.id = id;
        s.orderId = QStringLiteral("o-") + id;
        s.businessId = business;
        s.orderNum = QStringLiteral("N-") + id;
        s.status = QStringLiteral("COMPLETED");
        qint64 sum = 0;
        for (const Line& l : lines)
            sum += l.price * l.quantity;
        s.subtotal = subtotal.value_or(sum);
        s.affiliateCode = code;
        s.businessCustomerId = customerId;
        s.createdAt = at;
        awaitTask(db->insert(db->subOrders(), s));
        int n = 0;
        for (const Line& l : lines) {
            LocalOrderItem item;
            item.id = id + QStringLiteral("-i%1").arg(++n);
            item.orderId = s.orderId;
            item.subOrderId = id;
            item.listingId = l.listing;
            item.businessId = business;
            item.name = l.listing;
            item.price = l.price;
            item.quantity = l.quantity;
            item.createdAt = at;
            awaitTask(db->insert(db->orderItems(), item));
        }
    }
};
