/*
 * Builds the gallery cases for the catalogue screens: the listing form, the point of sale, the
 * inventory page, suppliers and restocks, the sales rep's catalogue and the wholesale hub. Each
 * case pairs a start route, a window size, a function that installs canned backend answers and a
 * coroutine that seeds a database file in a temporary directory and then navigates. The seeding
 * coroutines register databases and services in ServiceRegistry. They open the business home
 * through businessMember and use `later` to act on views and controllers after fixed delays. Any
 * step that runs after the home opens must first find its target in the registry or the QML tree,
 * and does nothing when it is absent. The catalogue must be seeded before the home opens, and
 * priceCatalogue needs the database that useCatalogue registers.
 */
#pragma once
// The gallery's pictures of the catalogue: the listing form, the point of
// sale, the inventory page, suppliers and restocking, the sales rep's
// referral catalogue, the wholesale hub and the listing detail placeholder.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The listing form over the login page, for a new listing (`listing` empty)
// or an edited one, with a catalogue of its own: global and local
// categories, two local branches and the listing. `then` runs on the form's
// controller once its rows have loaded (a dialog, a failed save).
std::function<QCoro::Task<void>()> listingForm(std::function<void(ListingsCompanion&)> listing,
                                               std::function<void(ListingFormController*)> then = {})
{
    // The case's setup coroutine. It signs in as an ADMIN of "b-1", the business id every seeded
    // row carries. It then rebuilds the database and the inventory controller, and only after that
    // pushes the form.
    return [=]() -> QCoro::Task<void> {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The access token expires 3600 s after `now` and the refresh token 86400 s after it, so
        // the session stays valid for any run of the case.
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", "ADMIN"},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        // These statics outlive each run. The directory is made once per process, and `files`
        // gives each run its own file (listing-form-1.db, then listing-form-2.db, ...), so no run
        // sees an earlier run's rows.
        static QTemporaryDir* dir = new QTemporaryDir();
        static int files = 0;
        static AppDatabase* db = nullptr;
        static InventoryController* inventory = nullptr;
        // The previous run's controller is deleted before its database because it was built over
        // it. On the first run both pointers are null, and deleting null does nothing.
        delete inventory;
        delete db;
        db = new AppDatabase(dir->filePath(QStringLiteral("listing-form-%1.db").arg(++files)));
        // Every seeded row is stamped three days before now, for both its created and updated
        // times.
        const QDateTime at = QDateTime::currentDateTime().addDays(-3);
        // All inserts run in one transaction, and the controller is only built after the
        // transaction's task has been awaited, so onInit reads a complete catalogue.
        auto fill = db->transaction([=](DatabaseExecutor& ex) {
            // Three global categories, one for each type: PRODUCT, SERVICE and BOTH. The service
            // case moves the listing to g2 and its subcategory gs2.
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g1", "Phones & Tablets", "phones", "PRODUCT"));
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g2", "Home Services", "home-services", "SERVICE"));
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g3", "Food & Groceries", "food", "BOTH"));
            ex.insert(db->globalSubcategories(), GlobalSubcategoriesCompanion::insert("gs1", "g1", "Smartphones", "smartphones"));
            ex.insert(db->globalSubcategories(), GlobalSubcategoriesCompanion::insert("gs2", "g2", "Cleaning", "cleaning"));
            // The local category c1 and subcategory s1 belong to "b-1", and the seeded listing
            // points at both.
            ex.insert(db->categories(), CategoriesCompanion::insert("c1", "b-1", "Electronics", "electronics", at, at));
            ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s1", "b-1", "c1", "Phones", "phones", at, at));
            // A listing row l-1 exists only when a mutator is given. The new-listing cases pass
            // none, so the database holds no listing.
            if (listing) {
                auto row = ListingsCompanion::insert("l-1", "b-1", "PRODUCT", "FIXED", "Samsung Galaxy A15 128GB",
                                                     18500000.0, "[]", at, at);
                row.globalCategoryId = std::optional<QString>("g1");
                row.globalSubcategoryId = std::optional<QString>("gs1");
                row.categoryId = std::optional<QString>("c1");
                row.subcategoryId = std::optional<QString>("s1");
                row.brand = std::optional<QString>("Samsung");
                row.barcode = std::optional<QString>("8806095362137");
                row.costPrice = std::optional<double>(15000000.0);
                // These stock totals are defaults that the mutator may replace.
                row.totalQuantityBought = 24;
                row.totalSoldSoFar = 6;
                // The mutator runs after the defaults and before the insert, so anything it sets
                // wins. For example, the service case replaces itemType, name and global category.
                listing(row);
                ex.insert(db->listings(), row);
            }
        });
        co_await std::move(fill);
        // The controller is built after `fill` has completed, and onInit is called on it right
        // away.
        inventory = new InventoryController(db);
        inventory->onInit();
        // 300 ms later the form is pushed. For an edit, l-1 is read back through the controller;
        // for a new listing, `existing` stays empty. startDetached runs the push without awaiting
        // it.
        later(300, [=] {
            std::optional<LocalListing> existing;
            if (listing)
                existing = inventory->listingById(QStringLiteral("l-1"));
            startDetached(ListingFormView::push(inventory, existing), QStringLiteral("Gallery"));
        });
        if (then) {
            // 1300 ms after setup, `then` gets the form controller from the registry. If the form
            // has not registered one, the step is skipped.
            later(1300, [then] {
                if (auto* c = ServiceRegistry::instance().find<ListingFormController>())
                    then(c);
            });
        }
    };
}

// Both the global category list and the remote copy of l-1 answer with errors. The three branches
// differ in how they carry an address: one has formatted_address, one has address and one has
// neither.
void listingFormAnswers(FakeBackend& b)
{
    b.on("GET", "/api/marketplace/global-categories", 500, "{}");
    b.on("GET", "/api/listings/l-1", 404, "{}");
    b.on("GET", "/api/locations", 200,
         "{\"status\":\"success\",\"data\":[{\"id\":\"loc-1\",\"name\":\"Lekki Flagship\","
         "\"formatted_address\":\"12 Admiralty Way, Lekki Phase 1, Lagos\",\"is_primary\":true},"
         "{\"id\":\"loc-2\",\"name\":\"Ikeja Outlet\",\"address\":\"5 Allen Avenue, Ikeja\",\"is_primary\":false},"
         "{\"id\":\"loc-3\",\"name\":\"Warehouse\",\"is_primary\":false}]}");
}

// Scrolls the listing form to its end (the stock box, the media, the switch).
void listingFormEnd(ListingFormController*)
{
    // Sets contentY to the view's own maxContentY property. If no item named listingFormView
    // exists, nothing moves.
    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("listingFormView")))
        view->setProperty("contentY", view->property("maxContentY"));
}

// A picked picture and an uploaded one, as an edited listing holds them.
void withMedia(ListingsCompanion& row)
{
    // A JSON array with one remote picture, one local file path and a remote video.
    row.mediaUrls = QStringLiteral("[\"https://cdn.example/listings/galaxy-a15-front.png\","
                                   "\"/home/ada/Documents/media/6f1c2e0a-back.jpg\",\"https://cdn.example/unboxing.mp4\"]");
    // The stock ids loc-1 and loc-3 match two of the branches listingFormAnswers returns. loc-2
    // gets no stock entry.
    row.storeStocks = std::optional<QString>(
        "[{\"location_id\":\"loc-1\",\"quantity\":14,\"is_available\":true},"
        "{\"location_id\":\"loc-3\",\"quantity\":4,\"is_available\":true}]");
}

// ---- the point of sale

// The local catalogue, customers and branches of "b-1" in a database of the
// POS pictures' own, registered once.
QCoro::Task<void> posCatalogue()
{
    // `ready` makes the seeding happen once per process. The registrations below still run on
    // every call.
    static bool ready = false;
    auto& registry = ServiceRegistry::instance();
    // A POS database of its own is registered only when no AppDatabase is registered. Otherwise
    // the rows below go into whichever database is already registered.
    if (!registry.find<AppDatabase>()) {
        static QTemporaryDir* dir = new QTemporaryDir();
        static AppDatabase* db = new AppDatabase(dir->filePath(QStringLiteral("pos-gallery.db")));
        registry.put(db, true);
    }
    if (!registry.find<CustomerService>())
        registry.put(new CustomerService(), true);
    // Once seeded, later calls return here. They do not reseed, even if the registered database
    // has since been replaced.
    if (ready)
        co_return;
    ready = true;
    AppDatabase* db = registry.find<AppDatabase>();
    const QDateTime now = QDateTime::currentDateTime();
    struct Row { const char* id; const char* name; const char* brand; const char* barcode; double selling;
                 double cost; const char* type; };
    const Row rows[] = {
        {"L1", "Golden Penny Rice 5kg", "Golden Penny", "6001", 750000, 680000, "PRODUCT"},
        {"L2", "Kings Vegetable Oil 1L", "Kings", "6002", 260000, 210000, "PRODUCT"},
        {"L3", "Peak Milk Powder 400g", "Peak", "6003", 320000, 0, "PRODUCT"},
        {"L4", "Home Delivery (Lekki)", "", "", 150000, 0, "SERVICE"},
        {"L5", "Dettol Soap (bar)", "Dettol", "6005", 90000, 70000, "PRODUCT"},
        {"L6", "Dettol Soap (pack of 4)", "Dettol", "6005", 340000, 280000, "PRODUCT"},
        // A price the number reader refuses (stored before the pull read
        // its numbers): shown as no price.
        {"L7", "Lipton Yellow Label Tea 100s", "Lipton", "6007", 1e30, 0, "PRODUCT"},
    };
    // Each row is written with InsertOrReplace. Seeding a file that already holds these ids
    // therefore replaces those rows instead of failing.
    for (const Row& r : rows) {
        LocalListing l;
        l.id = QString::fromLatin1(r.id);
        l.businessId = QStringLiteral("b-1");
        l.itemType = QString::fromLatin1(r.type);
        l.pricingModel = QStringLiteral("FIXED");
        l.name = QString::fromUtf8(r.name);
        // `*r.brand` tests the first character, so the empty brand of L4 gives nullopt.
        l.brand = *r.brand ? std::optional<QString>(QString::fromUtf8(r.brand)) : std::nullopt;
        l.model = QStringLiteral("2026");
        l.barcode = *r.barcode ? std::optional<QString>(QString::fromLatin1(r.barcode)) : std::nullopt;
        l.description = QStringLiteral("Everyday essentials, sold by the unit.");
        l.sellingPrice = r.selling;
        // L3, L4 and L7 have a cost of 0, so they are stored without a cost price.
        l.costPrice = r.cost > 0 ? std::optional<double>(r.cost) : std::nullopt;
        l.mediaUrls = QStringLiteral("[]");
        l.createdAt = now;
        l.updatedAt = now;
        auto t = db->insert(db->listings(), l, InsertMode::InsertOrReplace);
        co_await std::move(t);
    }
    // One branch, B1, is written after the listings in its own insert.
    LocalLocation branch;
    branch.id = QStringLiteral("B1");
    branch.businessId = QStringLiteral("b-1");
    branch.name = QStringLiteral("Lekki Phase 1");
    branch.address = QStringLiteral("12 Admiralty Way, Lekki");
    branch.createdAt = now;
    branch.updatedAt = now;
    auto t = db->insert(db->locations(), branch, InsertMode::InsertOrReplace);
    co_await std::move(t);
}

// The customer's voucher code CHI-2026 is the code fillPosCart types and validates. The balance is
// 150000.
LocalBusinessCustomer posCustomer()
{
    LocalBusinessCustomer c;
    c.id = QStringLiteral("C1");
    c.businessId = QStringLiteral("b-1");
    c.userId = QStringLiteral("u-9");
    c.name = QStringLiteral("Chioma Okafor");
    c.phone = QStringLiteral("0803 555 0142");
    c.voucherCode = QStringLiteral("CHI-2026");
    c.voucherBalance = 150000;
    c.createdAt = QDateTime::currentDateTime();
    c.updatedAt = c.createdAt;
    return c;
}

// This returns null until the POS tab has registered its controller, and every caller checks for
// that.
PosScannerController* posController() { return ServiceRegistry::instance().find<PosScannerController>(); }

// A cart of three lines with a customer, a voucher and an affiliate code.
void fillPosCart()
{
    // Barcode 6002 is scanned twice, so the four scans of three barcodes produce the three lines.
    PosScannerController* pos = posController();
    if (!pos)
        return;
    for (const char* code : {"6001", "6002", "6002", "6003"})
        pos->startScan(QString::fromLatin1(code));
    // After 400 ms the controller is looked up again instead of reusing `pos`, so a page that has
    // gone is skipped. L3 is repriced to 300000, under its selling price of 320000. The voucher is
    // typed into the field and then validated, and any snackbar raised by the steps above is
    // dismissed.
    later(400, [] {
        PosScannerController* pos = posController();
        if (!pos)
            return;
        pos->updateCustomPriceMinor(QStringLiteral("L3"), 300000);
        pos->selectCustomer(posCustomer());
        pos->voucherController()->setText(QStringLiteral("CHI-2026"));
        pos->startValidateVoucher(QStringLiteral("CHI-2026"));
        pos->setAffiliateCode(QStringLiteral("TUNDE10"));
        Snackbar::instance()->dismiss();
    });
}

// `properties` is taken by value, so the caller's map is not changed. The dialog always receives
// the POS controller as "controller", and `qml` is a file name under the pos resource folder.
void openPosDialog(const char* qml, QVariantMap properties)
{
    properties.insert(QStringLiteral("controller"), QVariant::fromValue<QObject*>(posController()));
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/pos/") + QLatin1String(qml)), properties);
}

// The business home of a cashier on its POS tab; `step` runs on the page.
std::function<QCoro::Task<void>()> posTab(std::function<void()> step = {})
{
    // The catalogue is awaited before the cashier's home opens, so the POS finds its rows. Once
    // the home is shown, it switches to the pos tab and runs `step` 400 ms later.
    return [=]() -> QCoro::Task<void> {
        co_await posCatalogue();
        auto member = businessMember(QStringLiteral("CASHIER"), QStringLiteral("Ada Lovelace"), [step] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("pos"));
            if (step)
                later(400, step);
        });
        co_await member();
    };
}

// The plain cart case. Each of the others below is one `step` run on the POS tab.
void posWithCart() { fillPosCart(); }
// The dialog opens 700 ms after the cart fill, after fillPosCart's own 400 ms step. value(0) is
// the first cart line, or an empty QVariant when the cart is empty.
void posEditPrice()
{
    fillPosCart();
    later(700, [] {
        if (PosScannerController* pos = posController())
            openPosDialog("PosEditPriceDialog.qml", {{QStringLiteral("line"), pos->cartItemsVariant().value(0)}});
    });
}
// The dialog opens first, then a user search for "0803" starts. Its answer comes from
// posUserSearchAnswer.
void posAddCustomer()
{
    openPosDialog("PosAddCustomerDialog.qml", {});
    if (PosScannerController* pos = posController())
        pos->startSearchUsers(QStringLiteral("0803"));
}
// 6005 is the barcode shared by L5 and L6.
void posBarcodeChoice()
{
    if (PosScannerController* pos = posController())
        pos->startScan(QStringLiteral("6005"));
}
// In price-check mode, a scan of L1's barcode and a search for "dettol" are made. The search
// matches both Dettol listings by name.
void posPriceCheck()
{
    if (PosScannerController* pos = posController()) {
        pos->setCheckPriceMode(true);
        pos->startScan(QStringLiteral("6001"));
        pos->searchController()->setText(QStringLiteral("dettol"));
        pos->startSearchListings(QStringLiteral("dettol"));
    }
}
// The card and the search of a listing whose price cannot be used.
void posPriceUnavailable()
{
    // 6007 is L7, whose stored price of 1e30 is the one posCatalogue describes as refused.
    if (PosScannerController* pos = posController()) {
        pos->setCheckPriceMode(true);
        pos->startScan(QStringLiteral("6007"));
        pos->searchController()->setText(QStringLiteral("lipton"));
        pos->startSearchListings(QStringLiteral("lipton"));
    }
}
// After the cart is filled, L1 is set to 650000, under its cost price of 680000, and checkout is
// submitted.
void posBlocked()
{
    fillPosCart();
    later(700, [] {
        if (PosScannerController* pos = posController()) {
            pos->updateCustomPriceMinor(QStringLiteral("L1"), 650000);
            pos->submitCheckout();
        }
    });
}

// The business home's answers and the business settings (VAT 7.5 %).
void posAnswers(FakeBackend& b)
{
    // The settings answer is added on top of businessAnswers.
    businessAnswers(b);
    b.on("GET", "/api/business/settings", 200,
         "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"subdomain\":\"ada\",\"vat_percentage\":7.5,"
         "\"default_currency\":\"NGN\",\"voucher_max_usage_percentage\":100}}");
}

// Registered users found for linking.
void posUserSearchAnswer(FakeBackend& b)
{
    // The second user carries only an id and a phone, with no name or email.
    posAnswers(b);
    b.on("GET", "/api/business-customers/search", 200,
         "{\"success\":true,\"users\":[{\"id\":\"u-21\",\"name\":\"Emeka Nwosu\",\"phone\":\"0803 555 0199\","
         "\"email\":\"emeka@example.org\"},{\"id\":\"u-22\",\"phone\":\"0803 555 0123\"}]}");
}

// The catalogue of "Ada's Shop" for the inventory pictures: a database of
// its own in the service registry, empty or with categories,
// subcategories and listings of every kind a card shows.
QCoro::Task<void> useCatalogue(bool filled)
{
    // Each call drops the registered database and registers a new file, catalogue-1.db,
    // catalogue-2.db and so on. Every case therefore starts from its own rows, or from none when
    // `filled` is false.
    auto& registry = ServiceRegistry::instance();
    registry.remove<AppDatabase>(QString(), true);
    static QTemporaryDir* dir = new QTemporaryDir();
    static int files = 0;
    auto* db = new AppDatabase(dir->filePath(QStringLiteral("catalogue-%1.db").arg(++files)));
    registry.put(db, true);
    if (!filled)
        co_return;
    const QString biz = QStringLiteral("b-1");
    // at(m) is now minus (600 - m) minutes. For example, at(0) is 10 hours ago and at(20) is 9 h
    // 40 min ago, so a larger argument gives a newer time.
    const auto at = [](int minutes) { return QDateTime::currentDateTime().addSecs(-60 * (600 - minutes)); };
    auto fill = db->transaction([=](DatabaseExecutor& ex) {
        // Categories c0 to c3, with slugs made by categorySlug from their names.
        const QStringList cats{"Groceries", "Electronics", "Home & Garden", "Men's Wear"};
        for (int i = 0; i < cats.size(); ++i)
            ex.insert(db->categories(), CategoriesCompanion::insert(QStringLiteral("c%1").arg(i), biz, cats[i],
                                                                     categorySlug(cats[i]), at(i), at(i)));
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s0", biz, "c0", "Grains & Rice", "grains-rice", at(5), at(5)));
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s1", biz, "c1", "Phones", "phones", at(6), at(6)));
        // s2 names a category id, c-gone, that is never inserted. The orphan edit-subcategory case
        // opens this row.
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s2", biz, "c-gone", "Outdoor", "outdoor", at(7), at(7)));
        struct L {
            const char* id; const char* name; const char* type; double price; const char* brand; const char* model;
            const char* cat; const char* sub; const char* approval; const char* reason; int bought; int sold;
        };
        // The rows vary what a card shows. l2's status is lowercase and it records 12 sold against
        // 10 bought. l3 has no status, l4 has a rejection reason and l7 has sold all 20.
        const QList<L> rows{
            {"l1", "Ofada Rice 5kg bag, stone-free and hand-picked for the family pot", "PRODUCT", 850000, "Mama's Best", nullptr, "c0", "s0", "APPROVED", nullptr, 40, 12},
            {"l2", "Samsung Galaxy A15 128GB", "PRODUCT", 18500000, "Samsung", "A15", "c1", "s1", "approved", nullptr, 10, 12},
            {"l3", "Home deep cleaning", "SERVICE", 2500000, nullptr, nullptr, "c2", nullptr, nullptr, nullptr, 0, 0},
            {"l4", "Counterfeit watch", "PRODUCT", 1200000, "Rolax", nullptr, nullptr, nullptr, "REJECTED", "Listings of replica luxury goods are not allowed.", 5, 0},
            {"l5", "Garden hose 20m", "PRODUCT", 650000, nullptr, nullptr, nullptr, nullptr, "PENDING", nullptr, 8, 3},
            {"l6", "Phone screen repair", "SERVICE", 500000, "FixIt", nullptr, nullptr, nullptr, "APPROVED", nullptr, 0, 0},
            {"l7", "Groundnut oil 5L", "PRODUCT", 1100000, nullptr, nullptr, "c0", nullptr, "REJECTED", nullptr, 20, 20},
        };
        for (int i = 0; i < rows.size(); ++i) {
            const L& r = rows[i];
            // Listing i is stamped at(20 + i), so l1 is the oldest and l7 the newest.
            auto l = ListingsCompanion::insert(r.id, biz, r.type, "FIXED", r.name, r.price, "[]", at(20 + i), at(20 + i));
            if (r.brand) l.brand = QString::fromUtf8(r.brand);
            if (r.model) l.model = QString::fromUtf8(r.model);
            if (r.cat) l.categoryId = QString::fromUtf8(r.cat);
            if (r.sub) l.subcategoryId = QString::fromUtf8(r.sub);
            // approvalStatus is always set, to nullopt when the row has none. The other optional
            // fields are only set when present.
            l.approvalStatus = r.approval ? std::optional<QString>(QString::fromUtf8(r.approval)) : std::nullopt;
            if (r.reason) l.rejectionReason = QString::fromUtf8(r.reason);
            l.totalQuantityBought = r.bought;
            l.totalSoldSoFar = r.sold;
            ex.insert(db->listings(), l);
        }
    });
    co_await std::move(fill);
}

// The inventory tab of the business home, then `then` on its controller.
std::function<QCoro::Task<void>()> inventoryTab(bool filled, std::function<void(InventoryController*)> then = {},
                                                QString role = QStringLiteral("ADMIN"))
{
    // The catalogue is awaited before the member opens. 500 ms after it navigates to the inventory
    // tab, `then` gets the InventoryController, if one is registered.
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(filled);
        co_await std::move(catalogue);
        auto member = businessMember(role, QStringLiteral("Ada Lovelace"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("inventory"));
            if (then) {
                later(500, [then] {
                    if (auto* c = ServiceRegistry::instance().find<InventoryController>())
                        then(c);
                });
            }
        });
        // The task is kept in a variable and moved into co_await, as elsewhere in this file.
        auto open = member();
        co_await std::move(open);
    };
}

// Shows one of the inventory page's tabs.
std::function<void(InventoryController*)> inventoryPageTab(int index)
{
    // This sets the view's currentTab. The cases use 1 for the categories pictures and 2 for the
    // subcategories pictures.
    return [index](InventoryController*) {
        if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("inventoryView")))
            view->setProperty("currentTab", index);
    };
}

// Opens a dialog of the inventory page over it.
std::function<void(InventoryController*)> inventoryDialog(QString file, QVariantMap properties)
{
    // The captured map is copied because the lambda's captures are const. The controller is added
    // as "inventory" only for file names containing "category" in any case, which means
    // CategoryDialog.qml and SubcategoryDialog.qml.
    return [=](InventoryController* c) {
        QVariantMap props = properties;
        if (file.contains(QStringLiteral("category"), Qt::CaseInsensitive))
            props.insert(QStringLiteral("inventory"), QVariant::fromValue<QObject*>(c));
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/") + file), props);
    };
}

// The business home's answers plus an empty, successful global category list.
void catalogueAnswers(FakeBackend& b)
{
    businessAnswers(b);
    b.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
}

// ---- suppliers and restocks

// The catalogue of "Ada's Shop" (see useCatalogue) with its suppliers,
// branches, staff and restocks when `filled`.
QCoro::Task<void> useSuppliers(bool filled)
{
    // Suppliers are added to the catalogue that useCatalogue has just registered. When `filled` is
    // false, the catalogue stays empty and so do the suppliers.
    auto catalogue = useCatalogue(filled);
    co_await std::move(catalogue);
    if (!filled)
        co_return;
    // This is the database useCatalogue registered a moment ago.
    AppDatabase* db = ServiceRegistry::instance().find<AppDatabase>();
    const QString biz = QStringLiteral("b-1");
    const QDateTime now = QDateTime::currentDateTime();
    auto fill = db->transaction([=](DatabaseExecutor& ex) {
        struct S { const char* id; const char* name; const char* phone; const char* email; const char* address; };
        // sup-1 has every field, sup-2 has a long name and only an email, sup-3 has a phone and an
        // address, and sup-4 has just a name.
        const QList<S> suppliers{
            {"sup-1", "ACME Distribution Ltd", "0803 555 0199", "orders@acme.test", "14 Creek Road, Apapa, Lagos"},
            {"sup-2", "Bello Farms & Agro-Allied Produce Cooperative Society", nullptr, "bello@farms.test", nullptr},
            {"sup-3", "Chidi Electronics", "0812 444 2020", nullptr, "Computer Village, Ikeja"},
            {"sup-4", "Dangote Depot", nullptr, nullptr, nullptr},
        };
        for (const S& s : suppliers) {
            auto row = SuppliersCompanion::insert(s.id, biz, s.name, now.addDays(-30), now.addDays(-30));
            if (s.phone) row.phone = QString::fromUtf8(s.phone);
            if (s.email) row.email = QString::fromUtf8(s.email);
            if (s.address) row.address = QString::fromUtf8(s.address);
            ex.insert(db->suppliers(), row);
        }
        // Two branches, loc-2 and loc-1, inserted in that order.
        auto lekki = LocationsCompanion::insert("loc-2", biz, "Lekki Phase 1", now, now);
        lekki.address = QStringLiteral("5 Admiralty Way, Lekki");
        ex.insert(db->locations(), lekki);
        auto ikeja = LocationsCompanion::insert("loc-1", biz, "Ikeja Main Store", now, now);
        ikeja.address = QStringLiteral("2 Allen Avenue, Ikeja");
        ex.insert(db->locations(), ikeja);
        auto ada = StaffCompanion::insert("st-7", "u-7", biz, "ADMIN", "[]", now, now);
        ada.userName = QStringLiteral("Ada Lovelace");
        ex.insert(db->staff(), ada);
        // Only costPrice is set on this companion before the update of l1. 620000 matches the unit
        // cost of restock r-1.
        ListingsCompanion cost;
        cost.costPrice = 620000.0;
        ex.update(db->listings(), db->listings().id.equals(QStringLiteral("l1")), cost);
        struct R { const char* id; const char* listing; const char* supplier; const char* staff; int qty; double cost; int hours; const char* notes; };
        // r-3 refers to a listing and a supplier that do not exist. r-2 and r-3 have no staff, and
        // r-3 has no unit cost. Hours run back from now: r-1 is 2 h ago and r-4 is 140 h ago,
        // close to six days.
        const QList<R> restocks{
            {"r-1", "l1", "sup-1", "st-7", 40, 620000, 2, "PO-2291, invoice 88/114"},
            {"r-2", "l2", "sup-3", nullptr, 12, 15400000, 26, nullptr},
            {"r-3", "l-gone", "sup-gone", nullptr, 5, 0, 75, nullptr},
            {"r-4", "l5", "sup-2", "st-7", 8, 410000, 140, "Delivered short: 2 hoses to follow"},
        };
        for (const R& r : restocks) {
            auto e = InventoryLedgerCompanion::insert(r.id, biz, r.listing, r.qty, "RESTOCK", now.addSecs(-3600 * r.hours));
            // The supplier id is always set. Staff, cost and notes are only set when present, and
            // a cost of 0 leaves unitCostPrice unset.
            e.supplierId = QString::fromUtf8(r.supplier);
            if (r.staff) e.staffId = QString::fromUtf8(r.staff);
            if (r.cost > 0) e.unitCostPrice = r.cost;
            if (r.notes) e.notes = QString::fromUtf8(r.notes);
            ex.insert(db->inventoryLedger(), e);
        }
    });
    co_await std::move(fill);
}

// The suppliers tab of the business home, then `then` once it shows.
std::function<QCoro::Task<void>()> suppliersTab(bool filled, std::function<void()> then = {})
{
    // Suppliers are seeded, then an ADMIN home is opened on the suppliers tab, and `then` runs 500
    // ms after that.
    return [=]() -> QCoro::Task<void> {
        auto data = useSuppliers(filled);
        co_await std::move(data);
        auto member = businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("suppliers"));
            if (then)
                later(500, then);
        });
        auto open = member();
        co_await std::move(open);
    };
}

// Calls a function of the suppliers page with a supplier's record.
std::function<void()> onSuppliersView(const char* function, QString supplierId = {})
{
    // Calls a QML function on suppliersView by name. With no id it passes no argument. With an id
    // it passes the matching supplier as a map, and an unknown id invokes nothing. It also does
    // nothing when either the view or the controller is missing.
    return [function, supplierId] {
        QQuickItem* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("suppliersView"));
        auto* c = ServiceRegistry::instance().find<SuppliersController>();
        if (!view || !c)
            return;
        if (supplierId.isEmpty()) {
            QMetaObject::invokeMethod(view, function);
            return;
        }
        for (const LocalSupplier& s : c->suppliers())
            if (s.id == supplierId)
                QMetaObject::invokeMethod(view, function, Q_ARG(QVariant, SuppliersController::toMap(s)));
    };
}

// Opens the suppliers page's card of `supplierId`.
std::function<void()> expandSupplier(QString supplierId)
{
    // Calls the view's `toggle` with the supplier id.
    return [supplierId] {
        if (QQuickItem* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("suppliersView")))
            QMetaObject::invokeMethod(view, "toggle", Q_ARG(QVariant, supplierId));
    };
}

// Pushes one of the restock pages over the suppliers tab; `fill` then acts
// on the restock form's controller.
std::function<void()> restockPage(QString page, QVariantMap properties,
                                  std::function<void(RestockFormController*)> fill = {})
{
    // The page is pushed without being awaited. 400 ms later, `fill` gets the
    // RestockFormController if the page has registered one. The history page has none, and its
    // cases pass no `fill`.
    return [=] {
        startDetached(Navigator::instance()->pushPage(MyApp::pageOf(page), properties), QStringLiteral("Gallery"));
        if (fill) {
            later(400, [fill] {
                if (auto* c = ServiceRegistry::instance().find<RestockFormController>())
                    fill(c);
            });
        }
    };
}

// ---- the sales rep's referral catalogue and the wholesale portal

// The business home's figures for a sales rep with a referral code (or
// none), and the catalogue's global categories.
void repAnswers(FakeBackend& b, bool withCode)
{
    // Only the dashboard answer depends on `withCode`: with it, the answer carries affiliate_code
    // ADA2026; without it, the field is absent. The memberships answer makes the user a SALES_REP
    // of "b-1".
    b.on("GET", "/api/business-orders/dashboard-stats", 200,
         withCode ? QByteArray("{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\","
                               "\"business_subdomain\":\"adas-shop\",\"affiliate_code\":\"ADA2026\"}}")
                  : QByteArray("{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\","
                               "\"business_subdomain\":\"adas-shop\"}}"));
    b.on("GET", "/api/business/memberships", 200,
         "[{\"business_id\":\"b-1\",\"name\":\"Ada's Shop\",\"role\":\"SALES_REP\",\"is_active\":true}]");
    b.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
}

// The wholesale portal of "Ada's Shop".
void wholesaleAnswers(FakeBackend& b)
{
    catalogueAnswers(b);
    // The portal token wk-7Q2M9X4T is the one renderPriceListPicture writes into its PDF.
    b.on("GET", "/api/business/wholesale-portal", 200,
         "{\"status\":\"success\",\"data\":{\"subdomain\":\"adas-shop\",\"wholesale_token\":\"wk-7Q2M9X4T\","
         "\"wholesale_enabled\":true,\"wholesale_terms\":\"100% upfront payment. Valid for 7 days.\","
         "\"wholesale_min_order_amount\":5000000,\"business_name\":\"Ada's Shop\",\"currency_symbol\":\"\u20a6\","
         "\"default_currency\":\"NGN\"}}");
}

// Affiliate and wholesale prices on some of the catalogue's listings.
QCoro::Task<void> priceCatalogue()
{
    // This needs a registered AppDatabase, so its callers run useCatalogue first. Each listing's
    // row is chosen by the where clause from LocalQueries::listingById.
    AppDatabase* db = ServiceRegistry::instance().find<AppDatabase>();
    auto prices = db->transaction([db](DatabaseExecutor& ex) {
        // Affiliate and wholesale prices for l1, l2, l5 and l7. For l1, these are 780000 and
        // 790000 against its selling price of 850000.
        const struct { const char* id; double affiliate; double wholesale; } rows[] = {
            {"l1", 780000, 790000}, {"l2", 17200000, 17500000}, {"l5", 600000, 610000}, {"l7", 1000000, 1020000}};
        for (const auto& r : rows) {
            ListingsCompanion c;
            c.affiliatePrice = r.affiliate;
            c.wholesalePrice = r.wholesale;
            ex.update(db->listings(), LocalQueries::listingById(db->listings(), QString::fromLatin1(r.id)).where, c);
        }
    });
    co_await std::move(prices);
}

// The sales rep's inventory tab, then `then` on its page.
std::function<QCoro::Task<void>()> repTab(std::function<void(QQuickItem*)> then = {})
{
    // The filled catalogue gets its prices before the sales rep's home opens. 600 ms after it
    // navigates to the inventory tab, `then` gets salesRepCatalogView, if that view exists.
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(true);
        co_await std::move(catalogue);
        auto prices = priceCatalogue();
        co_await std::move(prices);
        auto member = businessMember(QStringLiteral("SALES_REP"), QStringLiteral("Dayo Bello"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("inventory"));
            if (then) {
                later(600, [then] {
                    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesRepCatalogView")))
                        then(view);
                });
            }
        });
        auto open = member();
        co_await std::move(open);
    };
}

// Opens the promotion sheet of listing l1, and over it its QR dialog.
void repSheet(QQuickItem* view)
{
    // Calls the view's openSheet with listing l1, which priceCatalogue has given an affiliate
    // price.
    QMetaObject::invokeMethod(view, "openSheet", Q_ARG(QVariant, QStringLiteral("l1")));
}
void repQr(QQuickItem* view)
{
    // The dialog receives the view's own catalog property and the id l1.
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/SalesRepQrDialog.qml")),
                      {{"catalog", view->property("catalog")}, {"listingId", "l1"}});
}

// The inventory page's wholesale sheet, with the priced catalogue.
std::function<QCoro::Task<void>()> wholesaleSheet(std::function<void()> over = {})
{
    // The inventory tab opens, and 500 ms later its view's openWholesale is called and `over` is
    // queued a further 600 ms later. The prices are written only after the tab's task has
    // completed.
    return [=]() -> QCoro::Task<void> {
        auto tab = inventoryTab(true, [over](InventoryController*) {
            if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("inventoryView")))
                QMetaObject::invokeMethod(view, "openWholesale");
            if (over)
                later(600, over);
        });
        auto open = tab();
        co_await std::move(open);
        auto prices = priceCatalogue();
        co_await std::move(prices);
    };
}

// The wholesale price list's first page, made by the PDF service from the
// priced catalogue and pictured by pdftoppm on the theme's page.
QString priceListPicturePath()
{
    // Shown by the gallery's page.
    static QTemporaryDir* dir = new QTemporaryDir(programCacheTemplate());
    // The directory is created once per process from programCacheTemplate(). Both the renderer and
    // the QML picture therefore use this same file path.
    return dir->filePath(QStringLiteral("pricelist-1.png"));
}
QCoro::Task<void> renderPriceListPicture()
{
    // Once the picture exists, later cases in the process reuse it instead of rendering again.
    if (QFile::exists(priceListPicturePath()))
        co_return;
    WholesalePdfArgs a;
    a.portalToken = QStringLiteral("wk-7Q2M9X4T");
    a.businessName = QStringLiteral("Ada's Shop");
    a.categoryName = QStringLiteral("Groceries");
    a.currencySymbol = QStringLiteral("\u20a6");
    a.defaultCurrency = QStringLiteral("NGN");
    a.subdomain = QStringLiteral("adas-shop");
    a.terms = QStringLiteral("100% upfront payment. Valid for 7 days. Minimum 10 units.");
    const char* names[] = {"Ofada Rice 5kg bag, stone-free and hand-picked", "Golden Penny Semovita 10kg",
                           "Peak Milk Powder 400g", "Kings Vegetable Oil 1L", "Indomie Chicken 70g (carton of 40)",
                           "Dangote Sugar 500g", "Honeywell Flour 2kg", "Milo Refill 500g"};
    // Items with an even index get the brand "Mama's Best". Indexes 0, 3 and 6 get no model. The
    // price is 150000 * (i + 1) + 2550: for example, i = 0 gives 152550 and i = 7 gives 1202550.
    // Item 3 alone has no picture.
    for (int i = 0; i < 8; ++i)
        a.items.append(WholesalePdfItem{QString::fromUtf8(names[i]), i % 2 ? std::optional<QString>() : QStringLiteral("Mama's Best"),
                                        i % 3 ? std::optional<QString>(QStringLiteral("MB-%1").arg(i)) : std::nullopt,
                                        QStringLiteral("60012%1").arg(i), 150000.0 * (i + 1) + 2550,
                                        i == 3 ? std::nullopt : std::optional<QByteArray>(GeneratedPictures::png(i))});
    // The PDF bytes are written next to the picture, in the same directory.
    const QByteArray pdf = WholesalePdfService::render(a);
    const QString pdfPath = QFileInfo(priceListPicturePath()).dir().filePath(QStringLiteral("pricelist.pdf"));
    QFile f(pdfPath);
    // If the file cannot be opened or the write is short, no picture is made.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        co_return;
    f.close();
    // QProcess::execute blocks until pdftoppm ends, and its exit code is not checked. Only page 1
    // is rasterised, at 90 dpi, under the prefix "pricelist". pdftoppm appends the page number to
    // that prefix, giving the pricelist-1.png file that priceListPicturePath names.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdfPath,
                       QFileInfo(priceListPicturePath()).dir().filePath(QStringLiteral("pricelist"))});
}
QString priceListPicture()
{
    // The frame rectangle is 2 px larger than the image, so its border shows 1 px around it.
    // cache: false makes the image read the file from disk instead of an earlier cached copy. The
    // path is turned into a file URL for the source.
    return QStringLiteral("import QtQuick\n"
                          "import Vendrova 1.0\n"
                          "Rectangle {\n"
                          "  color: AppColor.pageBackground\n"
                          "  Rectangle { anchors.centerIn: parent; width: picture.width + 2; height: picture.height + 2;\n"
                          "              color: \"transparent\"; border.color: AppColor.hint }\n"
                          "  Image { id: picture; anchors.centerIn: parent; cache: false; source: \"")
        + QUrl::fromLocalFile(priceListPicturePath()).toString() + QStringLiteral("\" }\n}\n");
}

// Each case is built at 1200 px wide, and most also at 450 px wide for the narrow pictures. All of
// them start from /login, with answers from listingFormAnswers.
QList<GalleryCase> listingFormCases()
{
    return QList<GalleryCase>{
        // The listing form: new, edited product with media, service,
        // packages, quote-based, a refused save, and the Adjust Stock dialog.
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm({}), 1600, "listing-form-new"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm({}), 1600, "listing-form-new-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm(withMedia), 1600, "listing-form-edit"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm(withMedia), 1600, "listing-form-edit-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm(withMedia, listingFormEnd), 1800, "listing-form-edit-end"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm(withMedia, listingFormEnd), 1800,
         "listing-form-edit-end-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm({}, listingFormEnd), 1800, "listing-form-new-end"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) {
             // Turns the seeded phone into a service under the global category g2 and its
             // subcategory gs2, both seeded by listingForm, with a duration of 240 minutes.
             row.itemType = QStringLiteral("SERVICE");
             row.name = QStringLiteral("Home deep cleaning (3-bedroom)");
             row.globalCategoryId = std::optional<QString>("g2");
             row.globalSubcategoryId = std::optional<QString>("gs2");
             row.durationMinutes = std::optional<qint64>(240);
             row.serviceLocation = std::optional<QString>("On-site, Lagos Island");
             row.description = std::optional<QString>("Kitchen, bathrooms and living areas; we bring the supplies.");
         }),
         1600, "listing-form-service"},
        {"/login", {}, {450, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) {
             // Two package tiers. The second has an affiliate price of 0.0.
             row.pricingModel = QStringLiteral("PACKAGES_TIER");
             row.packages = std::optional<QString>(
                 "[{\"name\":\"Basic\",\"description\":\"Phone only\",\"price\":18500000.0,\"affiliate_price\":17500000.0},"
                 "{\"name\":\"Bundle\",\"description\":\"Phone, case and charger\",\"price\":21000000.0,\"affiliate_price\":0.0}]");
         },
                     [](ListingFormController*) {
                         // Scrolls the form down to a fixed contentY of 560.
                         if (auto* flick = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("listingFormView")))
                             flick->setProperty("contentY", 560);
                     }),
         1600, "listing-form-packages-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) { row.pricingModel = QStringLiteral("QUOTE_BASED"); }), 1600,
         "listing-form-quote-based"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm({}, [](ListingFormController* c) {
             // A selling price written with a thousands separator and a negative cost are typed
             // in, then save is started without being awaited.
             c->sellingPriceController()->setText(QStringLiteral("12,500"));
             c->costPriceController()->setText(QStringLiteral("-20"));
             startDetached(c->save(), QStringLiteral("Gallery"));
         }),
         1600, "listing-form-errors"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm(withMedia, [](ListingFormController* c) {
             // The Adjust Stock dialog receives the form controller as "controller".
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/AdjustStockDialog.qml")),
                               {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(c)}});
         }),
         1800, "adjust-stock-dialog"},
        {"/login", {}, {450, 800}, listingFormAnswers,
         listingForm(withMedia, [](ListingFormController* c) {
             // The same dialog for the narrow window.
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/AdjustStockDialog.qml")),
                               {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(c)}});
         }),
         1800, "adjust-stock-dialog-narrow"},
    };
}

// Every POS case starts at /business-home. Only the add-customer case uses posUserSearchAnswer,
// for its user search.
QList<GalleryCase> posCases()
{
    return QList<GalleryCase>{
        // The point of sale: empty, with a cart, and its dialogs.
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(), 1500, "pos-empty"},
        {"/business-home", {}, {450, 800}, posAnswers, posTab(), 1500, "pos-empty-narrow"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posWithCart), 2000,
         "pos-cart"},
        {"/business-home", {}, {450, 800}, posAnswers, posTab(posWithCart), 2000,
         "pos-cart-narrow"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posPriceCheck), 1800,
         "pos-price-check"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posPriceUnavailable), 1800,
         "pos-price-unavailable"},
        {"/business-home", {}, {450, 800}, posAnswers, posTab(posPriceUnavailable), 1800,
         "pos-price-unavailable-narrow"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posEditPrice), 2200,
         "pos-edit-price"},
        {"/business-home", {}, {1200, 800}, posUserSearchAnswer, posTab(posAddCustomer), 2000, "pos-add-customer"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posBarcodeChoice), 1800,
         "pos-barcode-choice"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posBlocked), 2200,
         "pos-checkout-blocked"},
    };
}

// The inventory page: with listings, empty, its other tabs and its dialogs.
QList<GalleryCase> catalogueCases()
{
    // The orphan subcategory case passes initialCategoryId c-gone, which matches s2's seed. The
    // wholesale PDF case has no answers and builds its scene from priceListPicture(). The two
    // listing-detail cases open the QML page by URL: one with an id shaped like a UUID and one
    // with an id no row has.
    return QList<GalleryCase>{
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true), 1800, "inventory"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(true), 1800, "inventory-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(false), 1800, "inventory-empty"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(false), 1800, "inventory-empty-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, [](InventoryController* c) { c->setSearchQuery(QStringLiteral("phone")); }), 1800,
         "inventory-search"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(1)), 1800,
         "inventory-categories"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(1)), 1800,
         "inventory-categories-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(false, inventoryPageTab(1)), 1800,
         "inventory-categories-empty"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(2)), 1800,
         "inventory-subcategories"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(false, inventoryPageTab(2)), 1800,
         "inventory-subcategories-empty-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("CategoryDialog.qml", {})), 2000, "inventory-add-category"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("CategoryDialog.qml", {{"categoryId", "c1"}, {"initialName", "Electronics"}})),
         2000, "inventory-edit-category-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("SubcategoryDialog.qml", {})), 2000, "inventory-add-subcategory"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("SubcategoryDialog.qml", {{"subcategoryId", "s2"}, {"initialName", "Outdoor"},
                                                                      {"initialCategoryId", "c-gone"}})),
         2000, "inventory-edit-subcategory-orphan"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         inventoryTab(false, inventoryDialog("SubcategoryDialog.qml", {})), 2000, "inventory-add-subcategory-none-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("InventoryConfirmDialog.qml",
                                            {{"title", "Delete Listing"},
                                             {"message", "Are you sure you want to delete \"Garden hose 20m\"?"}})),
         2000, "inventory-delete-listing"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         thenSteps(inventoryTab(true), {pressFirst(QStringLiteral("listingMenu"))}, 1400), 2400, "inventory-card-menu"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("ListingRejectedDialog.qml",
                                            {{"reason", "Listings of replica luxury goods are not allowed."}})),
         2000, "inventory-rejected-dialog"},
        // The suppliers tab, its dialogs, and the restock form and history.
        {"/business-home", {}, {1200, 800}, catalogueAnswers, suppliersTab(true, expandSupplier("sup-1")), 1800,
         "suppliers"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, suppliersTab(true, expandSupplier("sup-2")), 1800,
         "suppliers-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, suppliersTab(false), 1800, "suppliers-empty"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showAddSupplierDialog")), 2000, "suppliers-add-dialog"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showEditSupplierDialog", "sup-1")), 2000, "suppliers-edit-dialog-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showDeleteConfirmation", "sup-3")), 2000, "suppliers-delete-dialog"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockFormView", {{"supplierId", "sup-1"}})), 2000, "restock-form"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockFormView", {{"supplierId", "sup-2"}}, [](RestockFormController* c) {
             // l1 is the listing whose cost price useSuppliers set to 620000. The quantity and
             // notes are then typed into the form's fields.
             c->chooseListing(QStringLiteral("l1"));
             c->quantity()->setText(QStringLiteral("24"));
             c->notes()->setText(QStringLiteral("Invoice 88/114"));
         })),
         2200, "restock-form-filled-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockHistoryView", {})), 2000, "restock-history"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockHistoryView", {})), 2000, "restock-history-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(false, restockPage("RestockHistoryView", {})), 2000, "restock-history-empty"},
        // The sales rep's referral catalogue, its promotion sheet and QR code,
        // and the catalogue before the rep's code is known.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(), 1800,
         "sales-rep-catalogue"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(), 1800,
         "sales-rep-catalogue-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, false); }, repTab(), 1800,
         "sales-rep-catalogue-no-code"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(repSheet), 2200,
         "sales-rep-promote-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { repAnswers(b, false); }, repTab(repSheet), 2200,
         "sales-rep-promote-sheet-no-code-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(repQr), 2200,
         "sales-rep-qr-dialog"},
        // The wholesale hub over the inventory page, its warning, and the
        // price list it makes.
        {"/business-home", {}, {1200, 900}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet"},
        {"/business-home", {}, {450, 800}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet-narrow"},
        {"/business-home", {}, {1366, 768}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet-1366x768"},
        {"/business-home", {}, {1024, 700}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet-1024x700"},
        {"/business-home", {}, {1200, 800}, wholesaleAnswers, wholesaleSheet([] {
             // The regenerate dialog opens 600 ms after the wholesale sheet, with no properties.
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/WholesaleRegenerateDialog.qml")), {});
         }), 2600, "wholesale-regenerate-dialog"},
        {{}, {}, {700, 1000}, {}, renderPriceListPicture, 600, "wholesale-pricelist-pdf", priceListPicture()},
        // The listing detail placeholder, pushed as the point of sale does.
        {{}, {}, {1200, 800}, {}, {}, 600, "listing-detail", {},
         QUrl(QStringLiteral("qrc:/activities/business/catalogue/ListingDetailView.qml")), {{"listingId", "5f0c2a9e-1b7d-4c51-9a43-0d2b8e6f7a10"}}},
        {{}, {}, {450, 800}, {}, {}, 600, "listing-detail-narrow", {},
         QUrl(QStringLiteral("qrc:/activities/business/catalogue/ListingDetailView.qml")), {{"listingId", "no-such-listing"}}},
    };
}
