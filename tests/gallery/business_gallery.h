#pragma once
// The gallery's business workspace: a member signed in to a business with
// the answers its home asks for, and the home for each role, wide (rail)
// and narrow (drawer); the questions the workspace asks.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The pull engine, registered only for the picture of its banner (its
// pull would otherwise run under every business picture).
void usePullEngine(bool use)
{
    auto& registry = ServiceRegistry::instance();
    if (!use) {
        registry.remove<PowerSyncService>(QString(), true);
        return;
    }
    if (registry.find<PowerSyncService>())
        return;
    static QTemporaryDir* dir = new QTemporaryDir();
    auto* db = new AppDatabase(dir->filePath(QStringLiteral("gallery.db")));
    auto* sync = new PowerSyncService(db, SessionManager::preferences());
    db->setParent(sync);
    registry.put(sync, true);
}

// The business home signed in with `role` (as a member of "Ada's Shop").
std::function<QCoro::Task<void>()> businessMember(QString role, QString name = QStringLiteral("Ada Lovelace"),
                                                  std::function<void()> then = {}, bool pulling = false)
{
    return [=]() -> QCoro::Task<void> {
        usePullEngine(pulling);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", role}, {"user_name", name},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        if (then)
            later(700, then);
        co_return;
    };
}

// Calls a function of the business scaffold on the page just opened.
std::function<void()> onScaffold(const char* function)
{
    return [function] {
        if (auto* scaffold = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("businessScaffold")))
            QMetaObject::invokeMethod(scaffold, function);
    };
}

QQuickItem* findVisualItem(QQuickItem* root, const QString& name);

// Scrolls the business rail to its last destination.
void scrollRailToEnd()
{
    if (auto* rail = findVisualItem(MyApp::root(), QStringLiteral("railList")))
        rail->setProperty("contentY", std::max(0.0, rail->property("contentHeight").toDouble() - rail->height()));
}

// The figures and memberships of the business home.
void businessAnswers(FakeBackend& b, int statsDelayMs = 0, int statsStatus = 200, double todaysSales = 184250.5)
{
    b.on("GET", "/api/business-orders/dashboard-stats", [=](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(
            statsStatus,
            statsStatus == 200
                ? QByteArray("{\"status\":\"success\",\"data\":{\"todays_sales\":") + QByteArray::number(todaysSales, 'f', 2)
                      + QByteArray(",\"inventory_count\":312,"
                             "\"pending_quotes\":4,\"active_orders\":17,\"active_staff\":6,"
                             "\"business_currency\":\"NGN\",\"todays_affiliate_earnings\":12500,"
                             "\"total_affiliate_sales_count\":9,\"affiliate_listings_count\":41}}")
                : QByteArray("{\"status\":\"error\",\"message\":\"Service unavailable\"}"));
        r.delay = std::chrono::milliseconds(statsDelayMs);
        return r;
    });
    b.on("GET", "/api/business/memberships", 200,
         "[{\"business_id\":\"b-1\",\"name\":\"Ada's Shop\",\"role\":\"ADMIN\",\"is_active\":true},"
         "{\"business_id\":\"b-2\",\"name\":\"Lagos Kiosk\",\"role\":\"CASHIER\",\"is_active\":false},"
         "{\"business_id\":\"b-3\",\"role\":\"SALES_REP\"}]");
}

// The failure list of "Sync Now" over the page: three refused changes and
// a refused sale (kept, without Discard), one held for another business and
// a failed pull.
void showSyncFailures()
{
    const QVariantList failures{
        QVariantMap{{"title", "Order Checkout (VN-20261214-ABC123)"}, {"targetTable", "marketplace_checkout"},
                    {"error", "Listing Ofada Rice 5kg is no longer sold"}, {"queueId", 10}},
        QVariantMap{{"title", "Business Settings"}, {"error", "Subdomain is already taken"}, {"queueId", 11}},
        QVariantMap{{"title", "Location (Lekki Phase 1 branch, by the roundabout)"},
                    {"error", "City does not belong to the chosen state"}, {"queueId", 12}},
        QVariantMap{{"title", "Product/Service (Ofada Rice 5kg)"}, {"error", "Server error (HTTP 500)"}, {"queueId", 13}}};
    const QVariantMap controller{{"syncFailures", failures}, {"heldSyncRows", 2}, {"pullError", "timeout"},
                                 {"discardingQueueId", 0}};
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/SyncFailureDialog.qml")),
                      {{"objectName", "syncFailureDialog"}, {"controller", controller}});
}
// The question before a sign-out while two changes wait to be sent.
void showSignOutQuestion()
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/components/SignOutDialog.qml")),
                      {{"objectName", "signOutDialog"}, {"waitingCount", 2}});
}
void showDiscardConfirmation()
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/DiscardChangeDialog.qml")),
                      {{"recordTitle", "Location (Lekki Phase 1 branch)"}});
}

QList<GalleryCase> businessHomeCases()
{
    return QList<GalleryCase>{
        // The business home for each role, wide (rail) and narrow (drawer).
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("ADMIN"), 900,
         "business-home-admin"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("ADMIN"), 900,
         "business-home-admin-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("CASHIER"), 900,
         "business-home-cashier"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("CASHIER"), 900,
         "business-home-cashier-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("INVENTORY_MANAGER"), 900, "business-home-inventory-manager"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("INVENTORY_MANAGER"), 900, "business-home-inventory-manager-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("SALES_REP"), 900,
         "business-home-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("SALES_REP"), 900,
         "business-home-sales-rep-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("OWNER", ""), 900,
         "business-home-unknown-role"},
        // The question before a sign-out while changes wait to be sent.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", QStringLiteral("Ada Lovelace"), showSignOutQuestion), 900, "sign-out-question"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", QStringLiteral("Ada Lovelace"), showSignOutQuestion), 900, "sign-out-question-narrow"},
        // A small laptop's window (1024 x 700): the rail scrolls, and a large
        // day's figure fits its tile.
        {"/business-home", {}, {1024, 700}, [](FakeBackend& b) { businessAnswers(b, 0, 200, 111200000); },
         businessMember("ADMIN"), 900, "business-home-admin-1024x700"},
        {"/business-home", {}, {1024, 700}, [](FakeBackend& b) { businessAnswers(b, 0, 200, 111200000); },
         businessMember("ADMIN", QStringLiteral("Ada Lovelace"), scrollRailToEnd), 900, "business-home-admin-rail-end-1024x700"},
    };
}
