/*
 * Builds the gallery's cases for creating a business, printing receipts, staff and store
 * locations, and the business settings tabs. Each case pairs either a starting route or an inline
 * QML scene with a window size, a function that registers the fake backend's answers, and a
 * coroutine run as its step. Several steps return at once and leave their work to later() timers,
 * so the delays between those timers decide what is on screen. The steps share process-wide state:
 * the session's tokens and preferences, the ServiceRegistry's database and the platform's printing
 * channel handler. Each step sets that state again instead of relying on an earlier picture.
 * Static temporary folders keep the receipt picture, the save-dialog folder and the staff
 * databases alive across calls.
 */
#pragma once
// The gallery's pictures of setting a business up: creating it with its
// map, the receipt and printing, staff and store locations, and the
// business settings tabs.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The create-business page (pushed, not a route) in a window of its own,
// with its lists and the map tiles from the fake backend.
const QString kCreateBusiness = QStringLiteral(
    "import QtQuick\n"
    "import \"qrc:/activities/business/workspace\"\n"
    "CreateBusinessActivity {}\n");
// The same page scrolled to its end: the map, the geography and the button.
// The create-business page with Ghana chosen after a pin was placed in
// Nigeria, once the default country is chosen: scrolled to the end, where the
// country (Ghana) stands above the map without a pin, the phone's example
// in Ghana's dialling code, and the message that the pin was dropped.
const QString kCreateBusinessGhana = QStringLiteral(
    "import QtQuick\n"
    "import \"qrc:/activities/business/workspace\"\n"
    "CreateBusinessActivity {\n"
    "  id: page\n"
    "  property bool chosen: false\n"
    "  readonly property string country: controller ? controller.countryName : \"\"\n"
    "  onCountryChanged: if (country.length > 0 && !chosen) { chosen = true; choose.start() }\n"
    "  Timer { id: choose; interval: 200; onTriggered: {\n"
    "    page.controller.setPin(6.4541, 3.3947)\n"
    "    page.controller.chooseCountry(\"Ghana\")\n"
    "    scroll.start() } }\n"
    "  Timer { id: scroll; interval: 300; onTriggered: page.contentY = page.maxContentY }\n"
    "}\n");

// The timer runs once, 300 ms after the page loads, giving its content time to lay out before
// contentY jumps to maxContentY, the page's last scroll position.
const QString kCreateBusinessEnd = QStringLiteral(
    "import QtQuick\n"
    "import \"qrc:/activities/business/workspace\"\n"
    "CreateBusinessActivity {\n"
    "  id: page\n"
    "  Timer { interval: 300; running: true; onTriggered: page.contentY = page.maxContentY }\n"
    "}\n");
// The map pin picker alone on the surface colour with a 16 px margin and no coordinates, so it
// shows no pin; the cases draw it in a 432 x 232 window.
const QString kMapPicker = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.surface\n"
    "  LocationPickerMapWidget { anchors.fill: parent; anchors.margins: 16 }\n"
    "}\n");
// The same picker given latitude 6.4541 and longitude 3.3947, the point kCreateBusinessGhana also
// pins before it switches country.
const QString kMapPickerPinned = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.surface\n"
    "  LocationPickerMapWidget { anchors.fill: parent; anchors.margins: 16; latitude: 6.4541; longitude: 3.3947 }\n"
    "}\n");

// Registers the answers that business creation reads: generated pictures, the currency list and
// the three geography lists, each loaded from its own fixture. staffAndLocationsAnswers reuses
// this for its location dialogs.
void businessCreationAnswers(FakeBackend& b)
{
    // Serves the generated pictures, which the page's map tiles are drawn from in these cases.
    GeneratedPictures::serve(b);
    b.on("GET", "/api/business/currencies", 200, Fixtures::load("currencies"));
    b.on("GET", "/api/geo/countries", 200, Fixtures::load("geo_countries"));
    b.on("GET", "/api/geo/states", 200, Fixtures::load("geo_states"));
    b.on("GET", "/api/geo/cities", 200, Fixtures::load("geo_cities"));
}

// Pushes the create-business page over the page just opened and opens its
// currency picker's sheet.
QCoro::Task<void> openCreateBusinessCurrencies()
{
    // Pushes the page 300 ms after the step starts, over whatever the case's route has opened.
    later(300, [] {
        Navigator::instance()->pushPage(QUrl(QStringLiteral("qrc:/activities/business/workspace/CreateBusinessActivity.qml")));
    });
    // About 1.2 s after the push, looks up the picker by its objectName and calls its open(). If
    // the root or the picker is missing, nothing happens and the picture shows the page without
    // the sheet.
    later(1500, [] {
        if (QQuickItem* root = MyApp::root()) {
            if (auto* picker = root->findChild<QQuickItem*>(QStringLiteral("currencyPicker")))
                QMetaObject::invokeMethod(picker, "open");
        }
    });
    // The coroutine ends at once; both actions above run later from their timers.
    co_return;
}

// The e-mail verification dialog of business creation over a page.
QCoro::Task<void> openEmailVerificationDialog()
{
    // The dialog is shown 500 ms after the step, over the splash route the cases open.
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/EmailVerificationDialog.qml")));
    });
    co_return;
}

// The receipt's save-file dialog, in a folder holding a folder and two
// receipts.
QCoro::Task<void> openSaveReceiptDialog()
{
    // Static, so the folder outlives this coroutine and still exists when the dialog opens 500 ms
    // later; it is removed when the program exits. Later calls reuse it and rewrite the same
    // files.
    static QTemporaryDir folder;
    // mkpath also succeeds when the subfolder already exists, so a repeated call does not fail
    // here.
    QDir(folder.path()).mkpath(QStringLiteral("Receipts 2026"));
    // Each receipt holds only a PDF header line, enough for the files to exist and match the *.pdf
    // filter. A file that cannot be opened is skipped without an error.
    for (const char* name : {"Receipt-VN-20260101-AAA111.pdf", "Receipt-VN-20260101-BBB222.pdf"}) {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n");
    }
    // The path is copied into the lambda by value, since the timer fires after this coroutine has
    // returned.
    const QString dir = folder.path();
    later(500, [dir] {
        // The proposed file, Receipt-VN-20260102-ABC123.pdf, is not created, so it appears only as
        // the suggested name next to the two listed receipts. Both the folder and the file are
        // passed as file URLs.
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/components/SaveFileDialog.qml")),
                          {{"objectName", "saveReceiptDialog"}, {"title", "Save Receipt"}, {"acceptLabel", "Save"},
                           {"nameFilters", QStringList{"*.pdf"}}, {"defaultSuffix", "pdf"},
                           {"currentFolder", QUrl::fromLocalFile(dir)},
                           {"selectedFile", QUrl::fromLocalFile(QDir(dir).filePath("Receipt-VN-20260102-ABC123.pdf"))}});
    });
    co_return;
}

// The receipt's fallback dialog over a page.
QCoro::Task<void> openNoPrinterDialog()
{
    // Shows the fallback dialog 500 ms after the step, over the splash route.
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/pos/NoPrinterConfiguredDialog.qml")));
    });
    co_return;
}

// A receipt as printed: the PDF made by the receipt service, turned into a
// picture by poppler's pdftoppm, shown on the theme's page.
QString receiptPicturePath()
{
    // Shown by the gallery's page.
    static QTemporaryDir* dir = new QTemporaryDir(programCacheTemplate());
    // pdftoppm names each page after its output root, so with the root "receipt" a receipt of
    // fewer than ten pages writes its first page to receipt-1.png in this folder. The heap-held
    // static directory is never deleted, so every call in the run returns the same path.
    return dir->filePath(QStringLiteral("receipt-1.png"));
}
// Renders the receipt picture once per run. Both the PDF and the PNG go into the folder of
// receiptPicturePath().
QCoro::Task<void> renderReceiptPicture()
{
    // Once the picture exists, a later case drawing the receipt skips the rendering and the
    // external process.
    if (QFile::exists(receiptPicturePath()))
        co_return;
    // Writes the business name into the shared preferences before the PDF is made; it stays there
    // for later pictures in the run.
    SessionManager::preferences()->setValue(QStringLiteral("businessName"), QStringLiteral("Mama Put Provisions"));
    // A fixed moment, so each run prints the same date and time on the receipt.
    const auto at = QDateTime(QDate(2026, 3, 14), QTime(9, 41));
    // Builds one order line; every line shares the order's creation time.
    const auto line = [&](const char* name, qint64 price, qint64 qty) {
        LocalOrderItem i;
        i.name = QString::fromUtf8(name);
        i.price = price;
        i.quantity = qty;
        i.createdAt = at;
        return i;
    };
    LocalOrder order;
    order.orderNum = QStringLiteral("VN-20260314-3FA9C1");
    order.totalAmount = 1'462'750;
    order.createdAt = at;
    // The lines mix a long product name, a name with combining tone marks and repeated quantities.
    // They are passed together with the branch address, the branch name, the order and the
    // currency code.
    const QByteArray pdf = ReceiptPrinterService::renderReceiptPdf(
        {line("Peak Milk Powder 400g", 350000, 2), line("Golden Penny Semovita 10kg family pack, extra fine", 680000, 1),
         line("Ẹ̀wà Olóyin 1kg", 95000, 1), line("Indomie Chicken 70g", 25000, 4)},
        QStringLiteral("14 Allen Avenue, Ikeja, Lagos"), QStringLiteral("Ikeja"), order, QStringLiteral("NGN"));
    // The PDF sits next to the picture, so pdftoppm reads and writes within one folder.
    const QString pdfPath = QFileInfo(receiptPicturePath()).dir().filePath(QStringLiteral("receipt.pdf"));
    QFile f(pdfPath);
    // If the PDF cannot be fully written, the step ends without a picture. The Image then has
    // nothing to show, and the next run tries again because the PNG is still absent.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        co_return;
    // Closing flushes the PDF to disk before pdftoppm reads it.
    f.close();
    // execute() blocks until pdftoppm exits. -png -r 150 renders each page at 150 dpi. Its exit
    // code is ignored, so a missing pdftoppm only leaves the picture absent.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), pdfPath,
                       QFileInfo(receiptPicturePath()).dir().filePath(QStringLiteral("receipt"))});
}
// The scene centres the picture on the page background. The frame is 2 px larger than the image,
// which leaves a 1 px border on each side. cache: false makes the Image read the file afresh,
// since the string is built before renderReceiptPicture writes the file.
QString receiptPicture()
{
    return QStringLiteral("import QtQuick\n"
                          "import Vendrova 1.0\n"
                          "Rectangle {\n"
                          "  color: AppColor.pageBackground\n"
                          "  Rectangle { anchors.centerIn: parent; width: picture.width + 2; height: picture.height + 2;\n"
                          "              color: \"transparent\"; border.color: AppColor.hint }\n"
                          "  Image { id: picture; anchors.centerIn: parent; cache: false; source: \"")
        + QUrl::fromLocalFile(receiptPicturePath()).toString() + QStringLiteral("\" }\n}\n");
}

// The print settings tab with its controller, and the printing plugin
// stood in for: two printers, the second one saved; or none at all.
const QString kPrintSettingsTab = QStringLiteral(
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/activities/business/settings\"\n"
    "Rectangle {\n"
    "  color: AppColor.pageBackground\n"
    "  ScrollView {\n"
    "    anchors.fill: parent\n"
    "    contentWidth: availableWidth\n"
    "    PrintSettingsTab {\n"
    "      x: 20; y: 20; width: parent.width - 40\n"
    "      controller: Services.put(\"BusinessSettingsController\")\n"
    "    }\n"
    "  }\n"
    "}\n");
// ---- the staff and store locations of the business settings

// "Ada's Shop" signed in, with a database of its own holding members in
// every state and two branches (or nothing), registered for the settings
// controller the pictures make.
std::function<QCoro::Task<void>()> staffAndLocations(bool filled)
{
    // The returned step signs in as an ADMIN of b-1, then gives the registry a fresh database,
    // empty or filled.
    return [filled]() -> QCoro::Task<void> {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The access token expires an hour from now and the refresh token in a day, so neither
        // runs out during a picture.
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", "ADMIN"},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        auto& registry = ServiceRegistry::instance();
        // Drops the database registered by an earlier picture, so the settings controller sees
        // only this one.
        registry.remove<AppDatabase>(QString(), true);
        // All calls share one folder. The counter gives each call a new file (staff-1.db,
        // staff-2.db, …), so rows from an earlier picture never reach a later one and the empty
        // variant really starts empty.
        static QTemporaryDir* dir = new QTemporaryDir();
        static int files = 0;
        auto* db = new AppDatabase(dir->filePath(QStringLiteral("staff-%1.db").arg(++files)));
        // Registered before filling, so the empty variant also has a database.
        registry.put(db, true);
        if (!filled)
            co_return;
        // at(m) is 600 − m minutes ago. For example, at(0) is 10 h ago and at(12) is 9 h 48 min
        // ago, so each later row is a minute newer than the one before.
        const auto at = [](int minutes) { return QDateTime::currentDateTime().addSecs(-60 * (600 - minutes)); };
        // The transaction is awaited below, so the step ends only after every row is in.
        auto fill = db->transaction([=](DatabaseExecutor& ex) {
            struct S { const char* id; const char* role; const char* permissions; const char* name; const char* email;
                       const char* phone; const char* invite; bool active; };
            // The five members cover accepted, pending and rejected invitations, active and
            // inactive rows, a missing name, e-mail or phone, a permissions value that is not a
            // JSON list, and a role outside the four of the business home.
            const S rows[] = {
                {"s1", "ADMIN", "[\"pos\",\"inventory\",\"suppliers\",\"sales\",\"salesrep\",\"quotes\",\"settings\"]",
                 "Ada Lovelace", "ada@adasshop.ng", "+2348031234567", "ACCEPTED", true},
                {"s2", "CASHIER", "[\"pos\",\"quotes\"]", "Tunde Bakare", "tunde.bakare@adasshop.ng", nullptr, "PENDING", false},
                {"s3", "INVENTORY_MANAGER", "[\"inventory\",\"suppliers\"]", "Ngozi Obi-Okonkwo of the Yaba warehouse",
                 "ngozi@adasshop.ng", "+2348098765432", "ACCEPTED", false},
                {"s4", "SALES_REP", "not a list", nullptr, "rep@adasshop.ng", nullptr, "REJECTED", false},
                {"s5", "AUDITOR", "[\"stock_audit\"]", "Kemi Ojo", nullptr, nullptr, "ACCEPTED", true},
            };
            int i = 0;
            for (const S& r : rows) {
                // The user id is built from the staff id, so s1 becomes u-s1. Creation and update
                // times are both at(i).
                auto row = StaffCompanion::insert(r.id, QStringLiteral("u-%1").arg(r.id), "b-1", r.role, r.permissions,
                                                  at(i), at(i));
                // A null pointer in the table becomes std::nullopt, leaving that field unset
                // rather than empty.
                row.userName = r.name ? std::optional<QString>(QString::fromUtf8(r.name)) : std::nullopt;
                row.userEmail = r.email ? std::optional<QString>(QString::fromUtf8(r.email)) : std::nullopt;
                row.userPhone = r.phone ? std::optional<QString>(QString::fromUtf8(r.phone)) : std::nullopt;
                row.inviteStatus = QString::fromUtf8(r.invite);
                row.isActive = r.active;
                ex.insert(db->staff(), row);
                ++i;
            }
            // Three branches: Yaba with an address and a phone, Lekki with a long name and an
            // address only, and the kiosk with neither. Their times follow the staff rows, at 10
            // to 12.
            auto yaba = LocationsCompanion::insert("loc-1", "b-1", "Yaba Shop", at(10), at(10));
            yaba.address = std::optional<QString>("12 Herbert Macaulay Way, Yaba");
            yaba.phone = std::optional<QString>("+2348031234567");
            ex.insert(db->locations(), yaba);
            auto lekki = LocationsCompanion::insert("loc-2", "b-1", "Lekki Phase 1 pick-up point behind the big mall", at(11), at(11));
            lekki.address = std::optional<QString>("3 Admiralty Way, Lekki Phase 1, opposite the filling station");
            ex.insert(db->locations(), lekki);
            ex.insert(db->locations(), LocationsCompanion::insert("loc-3", "b-1", "Offline kiosk", at(12), at(12)));
        });
        co_await std::move(fill);
    };
}

// The geography, map tiles and the backend's records of the branches.
void staffAndLocationsAnswers(FakeBackend& b)
{
    // Adds the geography and map answers the location dialogs read.
    businessCreationAnswers(b);
    // The backend knows loc-1 with full geography, coordinates and is_primary, and loc-2 with a
    // city, a blank state and no coordinates. loc-3 exists only in the local database.
    b.on("GET", "/api/locations", 200,
         "{\"status\":\"success\",\"data\":[{\"id\":\"loc-1\",\"name\":\"Yaba Shop\",\"is_primary\":true,"
         "\"country_id\":161,\"country\":\"Nigeria\",\"state_id\":306,\"state\":\"Lagos\",\"city_id\":76790,"
         "\"city\":\"Lagos\",\"latitude\":6.5095,\"longitude\":3.3711},{\"id\":\"loc-2\",\"is_default\":false,"
         "\"city\":\"Lekki\",\"state\":\" \",\"country\":\"Nigeria\"}]}");
}

// A settings tab, or a dialog of it over the tab, with the settings
// controller of the pictures.
QString settingsScene(const QString& tab, const QString& dialog = {})
{
    // %1 is the tab's QML type. Both the tab and any dialog get the staff part of the
    // BusinessSettingsController that Services.put hands back.
    QString qml = QStringLiteral(
        "import QtQuick\n"
        "import QtQuick.Controls\n"
        "import Vendrova 1.0\n"
        "import \"qrc:/activities/business/settings\"\n"
        "Rectangle {\n"
        "  id: scene\n"
        "  color: AppColor.pageBackground\n"
        "  property QtObject c: Services.put(\"BusinessSettingsController\").staff\n"
        "  %1 { anchors.fill: parent; anchors.margins: 12; controller: scene.c }\n").arg(tab);
    // The Loader opens the dialog only once the staff list, the location list and locationDetails
    // all hold entries. This lets dialogs such as kStaffEditDialog read staffList.get(2) and
    // locationList.get(0) with data present. With an empty database it never opens.
    if (!dialog.isEmpty())
        qml += QStringLiteral(
                   "  Loader {\n"
                   "    objectName: \"sceneDialog\"\n"
                   "    active: scene.c.staffList.count > 0 && scene.c.locationList.count > 0\n"
                   "            && Object.keys(scene.c.locationDetails).length > 0\n"
                   "    sourceComponent: Component { %1 }\n"
                   "    onLoaded: item.open()\n"
                   "  }\n").arg(dialog);
    // The root's closing brace is added last, so the optional Loader stays inside the scene.
    return qml + QStringLiteral("}\n");
}
// With no member given, the form opens empty for adding.
const QString kStaffAddDialog = QStringLiteral("StaffFormDialog { parent: Overlay.overlay; controller: scene.c }");
// Edits the member at index 2 of the controller's staff list, whichever row the list puts there.
const QString kStaffEditDialog = QStringLiteral("StaffFormDialog { parent: Overlay.overlay; controller: scene.c; member: scene.c.staffList.get(2) }");
// The remove dialogs carry fixed text and are not bound to the controller.
const QString kRemoveStaffDialog = QStringLiteral(
    "SettingsRemoveDialog { parent: Overlay.overlay; title: \"Remove Staff\";"
    " message: \"Are you sure you want to remove Tunde Bakare? This will soft-delete their staff row.\" }");
const QString kRemoveLocationDialog = QStringLiteral(
    "SettingsRemoveDialog { parent: Overlay.overlay; title: \"Remove Location\";"
    " message: \"Are you sure you want to remove Yaba Shop? This will soft-delete their location row.\" }");
const QString kLocationAddDialog = QStringLiteral("LocationFormDialog { parent: Overlay.overlay; controller: scene.c }");
// Edits the first listed location, with the details the controller keeps under that location's id.
const QString kLocationEditDialog = QStringLiteral(
    "LocationFormDialog { parent: Overlay.overlay; controller: scene.c; location: scene.c.locationList.get(0);"
    " locationDetails: scene.c.locationDetails[scene.c.locationList.get(0).id] }");

// Returns a step that answers the platform's "printing" channel. Every call on it gets either two
// printers or an empty list.
std::function<QCoro::Task<void>()> printersListed(bool any)
{
    return [any]() -> QCoro::Task<void> {
        PlatformChannels::messenger()->setHandler(
            QStringLiteral("printing"), [any](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                if (!any)
                    return result->success(QVariantList());
                result->success(QVariantList{
                    QVariantMap{{"url", "Office"}, {"name", "Office LaserJet (2nd floor)"}},
                    QVariantMap{{"url", "Thermal"}, {"name", "XPrinter XP-80C thermal receipt printer at the counter"}}});
            });
        // With printers, the saved default matches the second printer's url and name, so the tab
        // shows it as chosen. Without printers, both keys are removed so an earlier picture's
        // choice does not show.
        QSettings* prefs = SessionManager::preferences();
        if (any) {
            prefs->setValue(QStringLiteral("default_pos_printer_url"), QStringLiteral("Thermal"));
            prefs->setValue(QStringLiteral("default_pos_printer_name"),
                            QStringLiteral("XPrinter XP-80C thermal receipt printer at the counter"));
        } else {
            prefs->remove(QStringLiteral("default_pos_printer_url"));
            prefs->remove(QStringLiteral("default_pos_printer_name"));
        }
        co_return;
    };
}

// ---- the business settings page

// The business home's answers and the settings page's own.
void settingsAnswers(FakeBackend& b, const QByteArray& kycStatus)
{
    // Starts from the catalogue's answers, then adds those of the settings page.
    catalogueAnswers(b);
    // A full store profile: currency, fee bearer, VAT, label size, voucher rules, hours, contact
    // details and one social link.
    b.on("GET", "/api/business/settings", 200,
         "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"subdomain\":\"adas-shop\","
         "\"description\":\"Fresh groceries and household goods in Yaba, delivered the same day.\","
         "\"logo_url\":\"https://cdn.vendrova.test/adas-shop/logo.png\",\"default_currency\":\"NGN\","
         "\"fee_bearer\":\"CUSTOMER\",\"vat_percentage\":7.5,\"label_width_mm\":50,\"label_height_mm\":30,"
         "\"enable_vouchers\":true,\"voucher_profit_spend_amount\":10000,\"voucher_reward_amount\":250,"
         "\"voucher_max_usage_percentage\":50,\"operating_hours\":\"Mon - Sat: 8:00 AM - 8:00 PM\","
         "\"address\":\"14 Herbert Macaulay Way, Yaba, Lagos\",\"phone\":\"+234 803 555 0100\","
         "\"email\":\"hello@adas-shop.ng\",\"social_links\":{\"instagram\":\"https://instagram.com/adasshop\"}}}");
    // Only two currencies here, NGN and GHS, unlike the creation fixture.
    b.on("GET", "/api/business/currencies", 200,
         "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\",\"name\":\"Nigerian Naira\",\"symbol\":\"\u20a6\"},"
         "{\"code\":\"GHS\",\"name\":\"Ghanaian Cedi\",\"symbol\":\"GH\u20b5\"}]}");
    // The status is spliced into the JSON as-is, so it must contain no quotes or backslashes.
    b.on("GET", "/api/kyc/status", 200,
         QByteArray("{\"status\":\"success\",\"data\":{\"kyc_status\":\"") + kycStatus + "\"}}");
    // No branches, so the settings page's location data is empty.
    b.on("GET", "/api/locations", 200, "{\"status\":\"success\",\"data\":[]}");
}
// One-argument wrappers, so each fits where a case expects a function of FakeBackend& alone.
void settingsAnswersUnverified(FakeBackend& b) { settingsAnswers(b, "UNVERIFIED"); }
void settingsAnswersVerified(FakeBackend& b) { settingsAnswers(b, "VERIFIED"); }
void settingsAnswersFailed(FakeBackend& b) { settingsAnswers(b, "FAILED"); }

// The settings tab of the business home on its tab `index`, then `then`.
std::function<QCoro::Task<void>()> settingsTab(int index, std::function<void()> then = {})
{
    // The step awaits useCatalogue(false), then sets the printing channel, then signs in.
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(false);
        co_await std::move(catalogue);
        // Every printing call answers with one thermal printer.
        PlatformChannels::messenger()->setHandler(
            QStringLiteral("printing"), [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                result->success(QVariantList{QVariantMap{{"url", "Thermal"}, {"name", "XPrinter XP-80C"}}});
            });
        // businessMember runs this callback 700 ms after sign-in. The tab is set 400 ms after the
        // navigation and `then` runs 300 ms later, about 1400 ms in all (700 + 400 + 300).
        auto member = businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [index, then] {
            // Without a registered home controller, the navigation is skipped but the tab change
            // is still scheduled.
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("settings"));
            later(400, [index, then] {
                if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("businessSettingsView")))
                    view->setProperty("currentTab", index);
                if (then)
                    later(300, then);
            });
        });
        // businessMember's step also removes the pull engine, since pulling defaults to false.
        auto open = member();
        co_await std::move(open);
    };
}

// Cases without a route draw their inline QML scene. The "/splash" cases open a page or dialog
// over the splash route from their step instead.
QList<GalleryCase> businessCreationCases()
{
    return QList<GalleryCase>{
        // Business creation with its map, and the map pin picker alone.
        {{}, {}, {1200, 800}, businessCreationAnswers, {}, 1300, "create-business", kCreateBusiness},
        {{}, {}, {450, 800}, businessCreationAnswers, {}, 1300, "create-business-narrow", kCreateBusiness},
        {{}, {}, {1200, 800}, businessCreationAnswers, {}, 1300, "create-business-end", kCreateBusinessEnd},
        {{}, {}, {450, 800}, businessCreationAnswers, {}, 1300, "create-business-end-narrow", kCreateBusinessEnd},
        {{}, {}, {1200, 800}, businessCreationAnswers, {}, 1800, "create-business-ghana", kCreateBusinessGhana},
        {"/splash", {}, {1200, 800},
         [](FakeBackend& b) {
             // A lambda combines two answer sets, since a case takes a single answers function.
             businessCreationAnswers(b);
             answerVersionCurrent(b);
         },
         openCreateBusinessCurrencies, 2000, "create-business-currencies"},
        {"/splash", {}, {450, 800},
         [](FakeBackend& b) {
             businessCreationAnswers(b);
             answerVersionCurrent(b);
         },
         openCreateBusinessCurrencies, 2000, "create-business-currencies-narrow"},
        {{}, {}, {432, 232}, businessCreationAnswers, {}, 1000, "map-picker", kMapPicker},
        {{}, {}, {432, 232}, businessCreationAnswers, {}, 1000, "map-picker-pinned", kMapPickerPinned},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openEmailVerificationDialog, 1500, "email-verification-dialog"},
    };
}

// The receipt case needs no backend answers; its step only renders the picture its scene shows.
// The staff cases choose between the filled and the empty database.
QList<GalleryCase> printingAndStaffCases()
{
    return QList<GalleryCase>{
        // Receipt printing: the receipt as printed, and its fallback dialog.
        {{}, {}, {640, 1000}, {}, renderReceiptPicture, 600, "pos-receipt", receiptPicture()},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openNoPrinterDialog, 1500, "no-printer-configured-dialog"},
        {"/splash", {}, {450, 800}, answerVersionCurrent,
         openNoPrinterDialog, 1500, "no-printer-configured-dialog-narrow"},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openSaveReceiptDialog, 1500, "save-receipt-dialog"},
        {{}, {}, {900, 820}, {}, printersListed(true), 800, "print-settings-tab", kPrintSettingsTab},
        {{}, {}, {420, 900}, {}, printersListed(true), 800, "print-settings-tab-narrow", kPrintSettingsTab},
        {{}, {}, {900, 820}, {}, printersListed(false), 800, "print-settings-tab-no-printers", kPrintSettingsTab},
        // Staff and store locations: the cards in every state, the empty
        // tabs, and the staff and location dialogs adding and editing.
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "staff-tab",
         settingsScene("StaffManagementTab")},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "staff-tab-narrow",
         settingsScene("StaffManagementTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(false), 1000, "staff-tab-empty",
         settingsScene("StaffManagementTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, thenSteps(staffAndLocations(true), {pressFirst(QStringLiteral("staffMenuButton_0"))}, 1000), 1600,
         "staff-card-menu", settingsScene("StaffManagementTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-add-dialog",
         settingsScene("StaffManagementTab", kStaffAddDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-add-dialog-narrow",
         settingsScene("StaffManagementTab", kStaffAddDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-edit-dialog",
         settingsScene("StaffManagementTab", kStaffEditDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-edit-dialog-narrow",
         settingsScene("StaffManagementTab", kStaffEditDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-remove-dialog",
         settingsScene("StaffManagementTab", kRemoveStaffDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-remove-dialog-narrow",
         settingsScene("StaffManagementTab", kRemoveStaffDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "location-remove-dialog",
         settingsScene("StoreLocationsTab", kRemoveLocationDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "locations-tab",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "locations-tab-narrow",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(false), 1000, "locations-tab-empty",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {1000, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-add-dialog",
         settingsScene("StoreLocationsTab", kLocationAddDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-add-dialog-narrow",
         settingsScene("StoreLocationsTab", kLocationAddDialog)},
        {{}, {}, {1000, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-edit-dialog",
         settingsScene("StoreLocationsTab", kLocationEditDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-edit-dialog-narrow",
         settingsScene("StoreLocationsTab", kLocationEditDialog)},
    };
}

// The business settings tabs, the sync failures and a discarded change.
QList<GalleryCase> businessSettingsCases()
{
    // Tabs 0, 1, 2 and 5 of the settings view. The verification tab is shown for the unverified,
    // verified and failed KYC statuses, and tab 0 also appears under the sync-failure and discard
    // dialogs.
    return QList<GalleryCase>{
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0), 2000, "settings-store-profile"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(0), 2000, "settings-store-profile-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(1), 2000, "settings-configuration"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(1), 2000, "settings-configuration-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(2), 2000, "settings-print"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(5), 2000, "settings-verification"},
        {"/business-home", {}, {450, 800}, settingsAnswersVerified, settingsTab(5), 2000, "settings-verified-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersFailed, settingsTab(5), 2000, "settings-verification-failed"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0, showSyncFailures), 2400,
         "settings-sync-failures"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(0, showSyncFailures), 2400,
         "settings-sync-failures-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0, showDiscardConfirmation), 2400,
         "settings-discard-change"},
    };
}
