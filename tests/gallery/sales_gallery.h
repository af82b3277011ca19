/*
 * Builds the gallery cases for the business home's sales and customers tabs. Each case pairs
 * backend answers with a task from `tab`. That task first swaps in a new database file through
 * useSalesBook, which is empty, filled, or missing its customers table. It then signs in a
 * business member of the given role, switches to the tab by key and, 600 ms later, runs an
 * optional step that opens a sale, a customer card, the range picker or the add dialog, or moves
 * the sales range back. The steps reach the controllers and views through the registry and the
 * root item at the time they run, and they do nothing when the lookup finds nothing.
 */
#pragma once
// The gallery's pictures of the sales pages: the sales tab (with sales,
// empty, failed, the referral view, a sale's details and the range picker)
// and the customers tab (with customers, an opened card, empty, failed and
// the add dialog), each on a database of its own. Included by
// tst_gallery.cpp after its business helpers.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

namespace sales_gallery {

// A database of the picture's own in the registry: empty, or with the
// listings, customers and sales of "b-1" over the last two weeks.
inline QCoro::Task<void> useSalesBook(bool filled, bool customersBroken = false)
{
    auto& registry = ServiceRegistry::instance();
    // The customer service keeps the database it first found: it goes with
    // the old database and the page makes a new one.
    registry.remove<CustomerService>(QString(), true);
    // The old database leaves the registry before the new one is put, so the page finds this
    // picture's file and not one left by an earlier case.
    registry.remove<AppDatabase>(QString(), true);
    // The directory is made once and never freed, so it outlives every case. The counter gives
    // each call a new file name (sales-1.db, then sales-2.db and so on), so no picture reads rows
    // written for another.
    static QTemporaryDir* dir = new QTemporaryDir();
    static int files = 0;
    auto* db = new AppDatabase(dir->filePath(QStringLiteral("sales-%1.db").arg(++files)));
    registry.put(db, true);
    // The transaction body stops early in two cases. With customersBroken it drops
    // business_customers, which gives the customers-error pictures, and this check comes before
    // `filled`. Without `filled` it leaves every table empty.
    auto fill = db->transaction([=](DatabaseExecutor& ex) {
        if (customersBroken) {
            ex.execute(QStringLiteral("DROP TABLE business_customers;"));
            return;
        }
        if (!filled)
            return;
        // Every timestamp is counted back from this moment in seconds since the epoch, so the rows
        // always fall in the two weeks before the run.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        struct P { const char* id; const char* name; double selling; double cost; double affiliate; };
        const QList<P> products{{"l1", "Ofada Rice 5kg", 850000, 620000, 800000},
                                {"l2", "Peak Milk Tin 400g", 250000, 190000, 230000},
                                {"l3", "Indomie Noodles (carton)", 1250000, 980000, 1180000},
                                {"l4", "Golden Penny Spaghetti", 120000, 90000, 0}};
        // l4's affiliate price of 0 is written as NULL, so it is the one listing without an
        // affiliate price.
        for (const P& p : products)
            ex.execute(QStringLiteral("INSERT INTO listings (id, business_id, item_type, pricing_model, name, selling_price,"
                                      " cost_price, affiliate_price, media_urls, created_at, updated_at)"
                                      " VALUES (?, 'b-1', 'PRODUCT', 'FIXED', ?, ?, ?, ?, '[]', ?, ?)"),
                       {p.id, p.name, p.selling, p.cost, p.affiliate > 0 ? QVariant(p.affiliate) : QVariant(), now, now});
        // A null pointer becomes a NULL column, and a negative lastDaysAgo means no purchase yet,
        // so c3 gets a NULL last_purchase_date. Each user_id is "u-" plus the customer id, for
        // example u-c1.
        struct C { const char* id; const char* name; const char* phone; const char* email; const char* address;
                   double spent; const char* voucher; qint64 balance; int lastDaysAgo; int createdDaysAgo; };
        const QList<C> customers{
            {"c1", "Chioma Okafor", "0803 555 0142", "chioma@example.org", "12 Marina Road, Lagos", 4520000, "V-CHIOMA2026", 150000, 1, 120},
            {"c2", "Emeka Nwosu", nullptr, "emeka@example.org", nullptr, 980000, nullptr, 0, 5, 90},
            {"c3", "Adaeze Bello", "0805 111 2233", nullptr, "4 Allen Avenue, Ikeja", 0, nullptr, 0, -1, 30},
            {"c4", "Tunde Bakare", "0809 777 1010", "tunde@example.org", nullptr, 2150000, "TB-77", 50000, 12, 200},
        };
        for (const C& c : customers)
            ex.execute(QStringLiteral("INSERT INTO business_customers (id, business_id, user_id, name, phone, email, address,"
                                      " total_spent, voucher_code, voucher_balance, last_purchase_date, created_at, updated_at)"
                                      " VALUES (?, 'b-1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {c.id, QStringLiteral("u-") + c.id, c.name, c.phone ? QVariant(c.phone) : QVariant(),
                        c.email ? QVariant(c.email) : QVariant(), c.address ? QVariant(c.address) : QVariant(), c.spent,
                        c.voucher ? QVariant(c.voucher) : QVariant(), c.balance,
                        c.lastDaysAgo >= 0 ? QVariant(now - c.lastDaysAgo * 86400) : QVariant(),
                        now - c.createdDaysAgo * 86400, now});
        // Sales of the last two weeks; every third referred by DAYO10.
        for (int i = 0; i < 14; ++i) {
            // The id is i + 1 padded to three digits: i = 0 gives so-001 and i = 13 gives so-014.
            const QString id = QStringLiteral("so-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            // Sale i lies 13 - i days back, plus (i % 4) hours and 600 seconds. For i = 0 that is
            // 1123800 seconds back; for i = 13 it is 3600 + 600 = 4200 seconds.
            const qint64 created = now - qint64(13 - i) * 86400 - (i % 4) * 3600 - 600;
            qint64 subtotal = 0;
            // Sale i has i % 3 + 1 lines, and line k takes product (i + k) % 4 with quantity 1 +
            // (i + k) % 3. For i = 2 that is l3 ×3, l4 ×1 and l1 ×2, so the subtotal is 3750000 +
            // 120000 + 1700000 = 5570000.
            for (int k = 0; k <= i % 3; ++k) {
                const P& p = products[(i + k) % products.size()];
                const int qty = 1 + (i + k) % 3;
                // The subtotal is summed from the same prices and quantities the items store, so
                // the sale's total agrees with its lines. Item ids are the sale id plus "-k", for
                // example so-003-0.
                subtotal += qint64(p.selling) * qty;
                ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id,"
                                          " name, price, quantity, created_at) VALUES (?, ?, ?, ?, 'b-1', ?, ?, ?, ?)"),
                           {id + QStringLiteral("-%1").arg(k), id, id, p.id, p.name, qint64(p.selling), qty, created});
            }
            // The order and sub-order share the sale's id. A customer is linked only when i % 4 ==
            // 1 (i = 1, 5, 9, 13), and 1 + i % 4 is then always 2, so all four sales go to c2.
            // DAYO10 marks sales i = 0, 3, 6, 9 and 12, which is five sales, the same count the
            // rep's dashboard answer gives.
            ex.execute(QStringLiteral("INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal,"
                                      " business_customer_id, affiliate_code, created_at)"
                                      " VALUES (?, ?, 'b-1', ?, 'COMPLETED', ?, ?, ?, ?)"),
                       {id, id, QStringLiteral("VN-20261%1-ADA%2").arg(200 + i).arg(i + 1, 3, 10, QLatin1Char('0')),
                        subtotal, i % 4 == 1 ? QVariant(QStringLiteral("c%1").arg(1 + i % 4)) : QVariant(),
                        i % 3 == 0 ? QVariant(QStringLiteral("DAYO10")) : QVariant(), created});
        }
    });
    // The task ends only once the transaction has run, so the sign-in in `tab` starts on a
    // database that is already filled.
    co_await std::move(fill);
}

// The business home's answers, for a sales rep with the code DAYO10.
inline void repAnswers(FakeBackend& b)
{
    businessAnswers(b);
    // The affiliate code in this answer is the DAYO10 written on every third seeded sale.
    b.on("GET", "/api/business-orders/dashboard-stats", 200,
         "{\"status\":\"success\",\"data\":{\"todays_affiliate_earnings\":125,\"total_affiliate_sales_count\":5,"
         "\"affiliate_listings_count\":3,\"business_currency\":\"NGN\",\"affiliate_code\":\"DAYO10\"}}");
}
// The backend's sales history failing (the error picture reads an older range).
inline void failingSalesAnswers(FakeBackend& b)
{
    businessAnswers(b);
    b.on("GET", "/api/business-orders/sales", 503,
         "{\"status\":\"error\",\"message\":\"The sales history is unavailable right now\"}");
}
// Registered users found by the add dialog.
inline void userSearchAnswers(FakeBackend& b)
{
    businessAnswers(b);
    // The second user has only a first name and an email, so the dialog lists one full row and one
    // sparse row.
    b.on("GET", "/api/business-customers/search", 200,
         "{\"success\":true,\"users\":[{\"id\":\"u-21\",\"first_name\":\"Ngozi\",\"last_name\":\"Eze\","
         "\"phone_number\":\"0803 555 0199\",\"email\":\"ngozi@example.org\"},"
         "{\"id\":\"u-22\",\"first_name\":\"Bola\",\"email\":\"bola@example.org\"}]}");
}

// The tab `key` of the business home of `role`, then `then` on the page.
inline std::function<QCoro::Task<void>()> tab(QString key, bool filled, std::function<void()> then = {},
                                              QString role = QStringLiteral("ADMIN"), bool customersBroken = false)
{
    // Each run of the returned task calls useSalesBook again, so a case never reads another case's
    // rows.
    return [=]() -> QCoro::Task<void> {
        auto book = useSalesBook(filled, customersBroken);
        co_await std::move(book);
        // key and then are copied into the callback. The tab switch comes first, and `then` waits
        // 600 ms after it.
        auto member = businessMember(role, QStringLiteral("Ada Lovelace"), [key, then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(key);
            if (then)
                later(600, then);
        });
        co_await member();
    };
}

// Both return null until the page has registered its controller, and every caller checks for that.
inline SalesController* sales() { return ServiceRegistry::instance().find<SalesController>(); }
inline CustomersController* customers() { return ServiceRegistry::instance().find<CustomersController>(); }

inline void olderRange()
{
    // The range runs from sixty to forty days back, so it holds none of the seeded sales, which
    // are at most fourteen days old.
    if (SalesController* c = sales())
        c->setDateRange(QDateTime(QDate::currentDate().addDays(-60), QTime(0, 0)),
                        QDateTime(QDate::currentDate().addDays(-40), QTime(0, 0)));
}
inline void openFirstSale()
{
    // Index 0 opens the first sale in the list. If the view is absent, nothing happens.
    if (auto* card = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesView")))
        QMetaObject::invokeMethod(card, "openDetails", Q_ARG(QVariant, QVariant(0)));
}
inline void openRangePicker()
{
    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesView")))
        QMetaObject::invokeMethod(view, "openRangePicker");
}
// Opens the first card once the list shows it.
inline void openFirstCustomer()
{
    // The counter is static because the timer's lambda cannot capture a changing local. It is
    // reset on each call, so every picture gets its full number of tries.
    static int tries = 0;
    tries = 0;
    const auto tryOpen = [] {
        QQuickItem* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("customersView"));
        // opened starts false, so a missing view counts as not yet opened and the timer keeps
        // polling.
        QVariant opened = false;
        if (view)
            QMetaObject::invokeMethod(view, "expandCard", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant(0)));
        return opened.toBool();
    };
    // The timer is parented to qApp and polls every 100 ms. It stops when expandCard returns true,
    // or on the 41st failed tick (tries 41 > 40), about 4.1 s after the start, and then deletes
    // itself through deleteLater.
    auto* timer = new QTimer(qApp);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tryOpen] {
        if (tryOpen() || ++tries > 40) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
inline void openAddCustomer()
{
    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("customersView")))
        QMetaObject::invokeMethod(view, "openAdd");
    // After 200 ms the search for "0803" runs, and its results come from userSearchAnswers in the
    // add-dialog cases.
    later(200, [] {
        if (CustomersController* c = customers())
            c->startSearchUsers(QStringLiteral("0803"));
    });
}

inline QList<GalleryCase> cases()
{
    // Wraps businessAnswers so it can sit in the answers slot like the other fixtures.
    const auto answers = [](FakeBackend& b) { businessAnswers(b); };
    // Most pictures come in pairs, a 1200-wide one and a 450-wide one. The last argument names the
    // picture.
    return {
        {"/business-home", {}, {1200, 800}, answers, tab("sales", true), 1800, "sales"},
        {"/business-home", {}, {450, 800}, answers, tab("sales", true), 1800, "sales-narrow"},
        {"/business-home", {}, {1200, 800}, answers, tab("sales", false), 1800, "sales-empty"},
        {"/business-home", {}, {450, 800}, answers, tab("sales", false), 1800, "sales-empty-narrow"},
        {"/business-home", {}, {1200, 800}, failingSalesAnswers, tab("sales", true, olderRange), 2200, "sales-error"},
        {"/business-home", {}, {450, 800}, failingSalesAnswers, tab("sales", true, olderRange), 2200,
         "sales-error-narrow"},
        {"/business-home", {}, {1200, 800}, repAnswers, tab("sales", true, {}, "SALES_REP"), 2000, "sales-referral"},
        {"/business-home", {}, {450, 800}, repAnswers, tab("sales", false, {}, "SALES_REP"), 2000,
         "sales-referral-empty-narrow"},
        {"/business-home", {}, {1200, 800}, repAnswers, tab("sales", true, openFirstSale, "SALES_REP"), 2400,
         "sales-details"},
        {"/business-home", {}, {450, 800}, answers, tab("sales", true, openFirstSale), 2400, "sales-details-narrow"},
        {"/business-home", {}, {1200, 800}, answers, tab("sales", true, openRangePicker), 2200, "sales-range"},
        {"/business-home", {}, {1200, 800}, answers, tab("customers", true, openFirstCustomer), 2000, "customers"},
        {"/business-home", {}, {450, 800}, answers, tab("customers", true, openFirstCustomer), 2000,
         "customers-narrow"},
        {"/business-home", {}, {1200, 800}, answers, tab("customers", false), 2000, "customers-empty"},
        {"/business-home", {}, {450, 800}, answers, tab("customers", false), 2000, "customers-empty-narrow"},
        {"/business-home", {}, {1200, 800}, answers, tab("customers", false, {}, "ADMIN", true), 2000,
         "customers-error"},
        {"/business-home", {}, {450, 800}, answers, tab("customers", false, {}, "ADMIN", true), 2000,
         "customers-error-narrow"},
        {"/business-home", {}, {1200, 800}, userSearchAnswers, tab("customers", true, openAddCustomer), 2400,
         "customers-add"},
        {"/business-home", {}, {450, 800}, userSearchAnswers, tab("customers", true, openAddCustomer), 2400,
         "customers-add-narrow"},
    };
}

} // namespace sales_gallery
