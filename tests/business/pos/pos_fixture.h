#pragma once
// The point of sale's test set-up: a real database file with listings,
// customers and locations of the signed-in business (and of another one),
// the fake backend on loopback, and a POS controller over that database.

#include "../../sync/sync_fixture.h"
#include "controllers/business/pos/pos_scanner_controller.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "storage/database/local_queries.h"
#include "jwt.h"
#include "my_app.h"

#include <QGuiApplication>
#include <qcoro/qcorotimer.h>

inline const QString kBusiness = QStringLiteral("b1");
inline const QString kOtherBusiness = QStringLiteral("b2");

// A listing row; prices in minor units.
inline LocalListing makeListing(const QString& id, const QString& name, double selling,
                                std::optional<double> wholesale = std::nullopt, std::optional<double> cost = std::nullopt,
                                const QString& type = QStringLiteral("PRODUCT"),
                                std::optional<QString> barcode = std::nullopt, const QString& business = kBusiness)
{
    LocalListing l;
    l.id = id;
    l.businessId = business;
    l.itemType = type;
    l.pricingModel = QStringLiteral("FIXED");
    l.name = name;
    l.barcode = barcode;
    l.costPrice = cost;
    l.sellingPrice = selling;
    l.wholesalePrice = wholesale;
    l.mediaUrls = QStringLiteral("[]");
    l.createdAt = QDateTime::currentDateTime();
    l.updatedAt = l.createdAt;
    return l;
}

inline LocalBusinessCustomer makeCustomer(const QString& id, const QString& name, std::optional<QString> voucher,
                                          qint64 balance, const QString& business = kBusiness)
{
    LocalBusinessCustomer c;
    c.id = id;
    c.businessId = business;
    c.userId = QStringLiteral("u-") + id;
    c.name = name;
    c.phone = QStringLiteral("0803 555 ") + id;
    c.voucherCode = voucher;
    c.voucherBalance = balance;
    c.createdAt = QDateTime::currentDateTime();
    c.updatedAt = c.createdAt;
    return c;
}

inline LocalLocation makeLocation(const QString& id, const QString& name, const QString& business = kBusiness,
                                  bool deleted = false)
{
    LocalLocation l;
    l.id = id;
    l.businessId = business;
    l.name = name;
    l.address = QStringLiteral("12 Marina Road");
    if (deleted)
        l.deletedAt = QDateTime::currentDateTime();
    l.createdAt = QDateTime::currentDateTime();
    l.updatedAt = l.createdAt;
    return l;
}

struct PosFixture : SyncFixture {
    PosScannerController* pos = nullptr;
    QList<QPair<QString, QString>> messages;

    void setUpPos(bool registerSync)
    {
        setUp(registerSync);
        // The controllers by name, as the program registers them (the
        // business currency is read from them by name).
        MyApp::registerControllers();
        // A member of "b1" (the business id comes with the access token).
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u1"}, {"business_id", "b1"},
                                                              {"business_name", "Ada's Shop"}, {"role", "CASHIER"}}));
        // The page's controller finds the registered database: a second
        // connection to the same file (the registry owns what it holds).
        ServiceRegistry::instance().put<AppDatabase>(new AppDatabase(dir->filePath(QStringLiteral("vendrova.db"))), true);
        PosScannerController::setReceiptPrinter(nullptr);
        messages.clear();
    }
    // The controller, registered as the page would (its start-up loads the
    // branches and finds or makes the settings controller).
    PosScannerController* makePos()
    {
        pos = ServiceRegistry::instance().put(new PosScannerController(nullptr, db));
        QObject::connect(pos, &PosScannerController::messageShown, pos,
                         [this](const QString& t, const QString& m) { messages.append({t, m}); });
        return pos;
    }
    void tearDownPos()
    {
        PosScannerController::setReceiptPrinter(nullptr);
        ServiceRegistry::instance().remove<PosScannerController>();
        ServiceRegistry::instance().remove<BusinessSettingsController>();
        // The closed controllers' reads still under way come back before
        // their databases go: a task awaiting a database that is deleted is
        // never resumed, and its frame is lost (the sanitizer run's leak
        // check). The program never deletes its database.
        for (AppDatabase* d : {ServiceRegistry::instance().find<AppDatabase>(), db}) {
            if (d)
                awaitTask(d->run([](DatabaseExecutor&) {}));
        }
        ServiceRegistry::instance().remove<AppDatabase>(QString(), true);
        pos = nullptr;
        tearDown();
    }
    void insert(const LocalListing& l) { awaitTask(db->insert(db->listings(), l)); }
    void insert(const LocalBusinessCustomer& c) { awaitTask(db->insert(db->businessCustomers(), c)); }
    void insert(const LocalLocation& l) { awaitTask(db->insert(db->locations(), l)); }
    QString lastTitle() const { return messages.isEmpty() ? QString() : messages.last().first; }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().second; }
    bool saw(const QString& title) const
    {
        for (const auto& m : messages)
            if (m.first == title)
                return true;
        return false;
    }
};
