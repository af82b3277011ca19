/*
 * Builds the marketplace picture cases: each pairs a route or an inline QML page with a window
 * size, a fixture that teaches the fake backend its answers, an opening step that sets session,
 * cart or controller state, a time figure and a name, and some also carry a readiness test. Some
 * fixtures start from a broader one and register one of its paths again with a handler that
 * answers differently. Opening steps are coroutines; whatever needs the built page is queued with
 * later, which the step engine runs once the page settles. The service registry, the cart, the
 * session and the message bar outlive a case, so each opening step sets what it needs, signing out
 * or clearing the cart first, rather than inheriting the previous case's state.
 */
#pragma once
// The gallery's pictures of the marketplace: the listing cards, the
// featured band and the search section; the home, the categories, a
// listing's page and its sheets, favourites, a category, a storefront, the
// cart and checkout; and the embedded web pages.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// Generated pictures for the listing cards ("/pictures/<n>.png";
// "/pictures/gone.png" is missing).
void servePictures(FakeBackend& b)
{
    // Hands the picture routes to GeneratedPictures, so every case showing the listing cards or
    // the featured band gets the same generated pictures and the same missing one.
    GeneratedPictures::serve(b);
}

// Listing records in the card's states, as a JS array; BACKEND is the
// fake backend's origin.
const QString kSampleListings = QStringLiteral(
    "[{id:'l1',name:'Ofada Rice 5kg bag, stone-free',business_name:'Mama Put Provisions',base_price:850000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/1.png',average_rating:4.6,reviews_count:12,distance_km:2.1,nearest_store_location:{city:'Yaba'},is_favorite:true},"
    " {id:'l2',name:'Samsung Galaxy A15 128GB',business_name:'Ikeja Gadget Hub',base_price:18500000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/2.png',is_sponsored:true,campaign_id:'ac-1',distance_km:0.45},"
    " {id:'l3',name:'Home cleaning, deep clean packages',item_type:'SERVICE',pricing_model:'PACKAGES_TIER',business_name:'SparkleCo',"
    "  packages:[{name:'Basic',price:2500000}],business_currency:'NGN',media_urls:['BACKEND/pictures/3.png'],average_rating:4.16,reviews_count:3},"
    " {listing_id:'l4',name:'Handwoven basket (no id)',business_name:'Aba Crafts',selling_price:1200000,business_currency:'NGN'},"
    " {id:'l5',name:'Picture that cannot load',base_price:99900,business_currency:'USD',image_url:'BACKEND/pictures/gone.png'},"
    " {id:'l6',name:'Fresh tomatoes basket',business_name:'Mile 12 Market',base_price:450000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/6.png',nearest_store_location:{state:'Lagos'},distance_km:12.34},"
    " {id:'l7',name:'Leather sandals, handmade in Kano',business_name:'Kano Leather',base_price:1500000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/7.png',average_rating:5,reviews_count:1},"
    " {id:'l8',name:'Solar lantern',base_price:2200000,business_currency_symbol:'₦',image_url:'BACKEND/pictures/8.png'},"
    " {id:'l9',name:'Plantain chips (12 packs)',business_name:'Crunchy Bites',base_price:360000,business_currency:'NGN',image_url:'BACKEND/pictures/9.png'},"
    " {id:'l10',name:'Phone repair',item_type:'SERVICE',business_name:'FixIt',base_price:500000,business_currency:'NGN',image_url:'BACKEND/pictures/10.png',description:'Screens, batteries and charging ports while you wait.'},"
    " {id:'l11',name:'Ankara fabric, 6 yards',business_name:'Balogun Textiles',base_price:1800000,business_currency:'NGN',image_url:'BACKEND/pictures/11.png'},"
    " {id:'l12',name:'Groundnut oil 5L',business_name:'Mama Put Provisions',base_price:1100000,business_currency:'NGN',image_url:'BACKEND/pictures/12.png'}]");

// The listing grid as the home places it: a header with the toggle above
// the grid in a scroll view, for the layout `mode`.
QString listingGrid(const char* mode)
{
    // The mode text lands in ListingViewMode.%1, so it must name one of that enum's keys (the
    // cases pass Grid, Staggered and List), and the sample records are pasted in as a JS array
    // literal covering the card's cases: a favourite with rating and city, a sponsored one, a
    // service priced by packages with its picture in media_urls, one keyed by listing_id with
    // selling_price, a broken picture, a bare currency symbol. The content is the column plus 32
    // px, its 16 px margin above and below; the grid is given the viewport relative to its own y.
    return QStringLiteral(
               "import QtQuick\n"
               "import QtQuick.Controls\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  id: page\n"
               "  color: AppColor.background\n"
               "  property int mode: ListingViewMode.%1\n"
               "  Flickable {\n"
               "    id: flick\n"
               "    anchors.fill: parent\n"
               "    contentHeight: column.height + 32\n"
               "    Column {\n"
               "      id: column\n"
               "      x: 16; y: 16; width: page.width - 32; spacing: 12\n"
               "      Item { width: parent.width; height: 32\n"
               "        AppLabel { text: 'Listings'; font.pixelSize: 16; font.bold: true; color: AppColor.label; anchors.verticalCenter: parent.verticalCenter }\n"
               "        ViewModeToggleWidget { anchors.right: parent.right; currentMode: page.mode; onModeChanged: (m) => page.mode = m }\n"
               "      }\n"
               "      ListingMasonryGrid {\n"
               "        width: parent.width\n"
               "        viewMode: page.mode\n"
               "        columns: ListingRecord.homeColumns(page.width)\n"
               "        viewportTop: flick.contentY - y; viewportHeight: flick.height\n"
               "        model: ListingListModel { listings: %2 }\n"
               "      }\n"
               "    }\n"
               "  }\n"
               "}\n")
        .arg(QLatin1String(mode), kSampleListings);
}

// The featured band over the page's background.
QString featuredBand(const QString& properties)
{
    // The properties text goes inside FeaturedAdsCarousel's braces, so it must be QML property
    // assignments separated by semicolons, as in "ads: []; hasMembership: true"; the band is 196
    // px high, the same as the featured cases' window height.
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  color: AppColor.background\n"
               "  FeaturedAdsCarousel { width: parent.width; height: 196; running: false; %1 }\n"
               "}\n")
        .arg(properties);
}

// The search answers: stores and a first page of listings with pictures.
void serveSearch(FakeBackend& b)
{
    // Pictures first, then the home's other lists answered empty, so only the store search and the
    // feed fill the results.
    servePictures(b);
    b.on("GET", "/api/marketplace/featured-ads", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/marketplace/global-categories", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/marketplace/feed/sponsored", 200, "{\"status\":\"success\",\"data\":[]}");
    // Three stores of falling detail: one with subdomain, code and description, one with a
    // subdomain only, one with nothing but a lower-case name.
    b.on("GET", "/api/marketplace/business/search", 200,
         "{\"status\":\"success\",\"data\":["
         "{\"id\":\"b1\",\"name\":\"Mama Put Provisions\",\"subdomain\":\"mamaput\",\"business_code\":\"MP-104\",\"description\":\"Rice, beans, oil and everything for the pot, delivered in Yaba.\"},"
         "{\"id\":\"b2\",\"name\":\"Rice Republic\",\"subdomain\":\"ricerepublic\"},"
         "{\"id\":\"b3\",\"name\":\"ofada corner\"}]}");
    // The origin is copied into the handler so the picture URLs it writes point back at this same
    // backend.
    const QString origin = b.origin();
    b.on("GET", "/api/marketplace/feed", [origin](const RecordedRequest& r) {
        // The query's search value picks the answer: "nothing" gives an empty page with total 0,
        // any other text the same nine rice listings.
        const QString q = r.query.value(QStringLiteral("search"));
        if (q == u"nothing")
            return FakeResponse::json("{\"status\":\"success\",\"data\":[],\"total\":0,\"pages\":1}");
        QStringList items;
        const char* names[] = {"Ofada Rice 5kg", "Basmati Rice 10kg", "Rice cooker 1.8L", "Jollof rice party tray",
                               "Rice flour 1kg", "Brown rice 2kg", "Fried rice platter", "Rice sack (50kg)", "Coconut rice"};
        // Listing i+1 gets id r(i+1), picture (i+1).png, price (i+2)*135000, rating 4.(i+1) and
        // i+1 reviews: the first is r1 at 270000 rated 4.1, the ninth r9 at 1350000 rated 4.9.
        for (int i = 0; i < 9; ++i)
            items << QStringLiteral("{\"id\":\"r%1\",\"name\":\"%2\",\"business_name\":\"Rice Republic\",\"base_price\":%3,"
                                    "\"business_currency\":\"NGN\",\"image_url\":\"%4/pictures/%1.png\",\"average_rating\":4.%1,\"reviews_count\":%1}")
                         .arg(i + 1).arg(QLatin1String(names[i])).arg((i + 2) * 135000).arg(origin);
        // The answer claims 23 listings over 3 pages while serving nine, so the results read as
        // the first page of more.
        return FakeResponse::json(QStringLiteral("{\"status\":\"success\",\"data\":[%1],\"total\":23,\"pages\":3}")
                                      .arg(items.join(u',')).toUtf8());
    });
}

// A home controller whose search for `query` (with `itemType`) has ended.
std::function<QCoro::Task<void>()> searchFor(QString query, QString itemType)
{
    // Each run takes the registry's home controller out and puts a new one in, so results or
    // filters left by an earlier case do not carry over; the item type filter is set before the
    // search starts, and the step ends only when performSearch does.
    return [=]() -> QCoro::Task<void> {
        ServiceRegistry::instance().remove<MarketplaceHomeController>();
        auto* home = ServiceRegistry::instance().put(new MarketplaceHomeController());
        home->filterItemType(itemType);
        co_await home->performSearch(query);
    };
}

QString searchSection()
{
    // The results look their controller up by name through Services, so they show the home
    // controller searchFor put into the registry; the Flickable's contentY, less the results' y,
    // tells them where the viewport lies.
    return QStringLiteral(
        "import QtQuick\n"
        "import Vendrova 1.0\n"
        "import \"qrc:/components\"\n"
        "Rectangle {\n"
        "  id: page\n"
        "  color: AppColor.background\n"
        "  Flickable {\n"
        "    id: flick\n"
        "    anchors.fill: parent\n"
        "    contentHeight: results.height\n"
        "    HomeSearchResults { id: results; y: 12; width: page.width; windowWidth: page.width\n"
        "      controller: Services.find('MarketplaceHomeController')\n"
        "      viewportTop: flick.contentY - y; viewportHeight: flick.height }\n"
        "  }\n"
        "}\n");
}

// The local pages the embedded web pages show.
const QByteArray kTermsPage =
    "<html><head><title>Terms</title><style>body{font-family:sans-serif;margin:24px;line-height:1.5;color:#222}"
    "h1{color:#35a79c}</style></head><body><h1>Terms of Service</h1>"
    "<p>These terms govern your use of the Vendrova marketplace and its desktop client.</p>"
    "<h2>1. Accounts</h2><p>You are responsible for the activity on your account and for keeping your "
    "password safe.</p><h2>2. Orders and payments</h2><p>Payments are processed by our payment partners; "
    "funds are released to sellers after delivery.</p></body></html>";
// Static HTML with a fixed amount and no script, so the payment page has a form to picture without
// any gateway behind it.
const QByteArray kGatewayPage =
    "<html><head><title>Pay</title><style>body{font-family:sans-serif;background:#f4f6fb;margin:0}"
    ".card{max-width:380px;margin:40px auto;background:#fff;border-radius:12px;padding:24px;"
    "box-shadow:0 2px 12px rgba(0,0,0,.12)}label{display:block;color:#555;margin-top:12px;font-size:13px}"
    ".f{border:1px solid #ccd;border-radius:6px;padding:10px;margin-top:4px;color:#999}"
    "button{margin-top:20px;width:100%;padding:12px;border:0;border-radius:6px;background:#2f65f6;color:#fff;"
    "font-size:15px}</style></head><body><div class='card'><h2>Pay NGN 12,500.00</h2>"
    "<label>Card number</label><div class='f'>0000 0000 0000 0000</div><label>Expiry</label>"
    "<div class='f'>MM / YY</div><button>Pay now</button></div></body></html>";

// Ready once either web controller is registered and not loading; the first one found not loading
// is enough, so a case showing one page never waits on the other.
bool webPageLoaded()
{
    for (const char* name : {"CustomWebviewController", "PaymentWebviewController"}) {
        QObject* controller = ServiceRegistry::instance().findByName(QString::fromLatin1(name), {});
        if (controller && !controller->property("isLoading").toBool())
            return true;
    }
    // Also false while neither controller has been registered yet.
    return false;
}

// The web page and the payment page, loading and loaded.
QList<GalleryCase> webPageCases()
{
    // pages(delay) makes a fixture serving both the terms page and the gateway page, each answer
    // held back by delay: 0 for the loaded pictures, 6000 ms for the loading ones.
    const auto pages = [](std::chrono::milliseconds delay) {
        return [delay](FakeBackend& b) {
            b.on("GET", "/terms", [delay](const RecordedRequest&) {
                FakeResponse r = FakeResponse::html(kTermsPage);
                r.delay = delay;
                return r;
            });
            b.on("GET", "/pay", [delay](const RecordedRequest&) {
                FakeResponse r = FakeResponse::html(kGatewayPage);
                r.delay = delay;
                return r;
            });
        };
    };
    // The properties point at the pages served on the gallery backend's origin; the payment page
    // also gets a callback path.
    const auto webPage = [](const QString& origin) {
        return QVariantMap{{"url", origin + "/terms"}, {"title", "Terms of Service"}};
    };
    const auto paymentPage = [](const QString& origin) {
        return QVariantMap{{"paymentLink", origin + "/pay"}, {"title", "Checkout Payment"},
                           {"callbackUrl", "/checkout/verify"}};
    };
    const QString origin = galleryBackendOrigin();
    QList<GalleryCase> cases;
    // Each case is made once per size; a width under 600 appends -narrow to its name, so 450 gives
    // web-page-narrow and 1200 gives plain web-page.
    for (const QSize size : {QSize(1200, 800), QSize(450, 800)}) {
        const QString suffix = size.width() < 600 ? QStringLiteral("-narrow") : QString();
        // Braced fields go by position: no route, no route properties, the size, the fixture, no
        // opening step, the time figure and the name; page, properties, ready test and webEngine
        // are set after.
        GalleryCase loaded{{}, {}, size, pages(std::chrono::milliseconds(0)), {}, 800, "web-page" + suffix};
        loaded.page = CustomWebviewActivity::page();
        loaded.pageProperties = webPage(origin);
        loaded.ready = webPageLoaded;
        loaded.webEngine = true;
        cases << loaded;
        // The loading cases carry no ready test and their answers arrive 6000 ms late, far past
        // the 1200 ms they are given, so they are pictured while the page still loads.
        GalleryCase loading{{}, {}, size, pages(std::chrono::milliseconds(6000)), {}, 1200, "web-page-loading" + suffix};
        loading.page = CustomWebviewActivity::page();
        loading.pageProperties = webPage(origin);
        loading.webEngine = true;
        cases << loading;
        GalleryCase paying{{}, {}, size, pages(std::chrono::milliseconds(0)), {}, 800, "payment-page" + suffix};
        paying.page = PaymentWebviewActivity::page();
        paying.pageProperties = paymentPage(origin);
        paying.ready = webPageLoaded;
        paying.webEngine = true;
        cases << paying;
        GalleryCase payLoading{{}, {}, size, pages(std::chrono::milliseconds(6000)), {}, 1200,
                               "payment-page-loading" + suffix};
        payLoading.page = PaymentWebviewActivity::page();
        payLoading.pageProperties = paymentPage(origin);
        payLoading.webEngine = true;
        cases << payLoading;
    }
    // Nothing answers at the address.
    GalleryCase failed{{}, {}, {1200, 800}, {}, {}, 600, "web-page-error"};
    // Nothing listens at this case's address, so it registers no fixture; it is ready only once
    // the web controller reports a non-empty errorText.
    failed.page = CustomWebviewActivity::page();
    failed.pageProperties = QVariantMap{{"url", "http://127.0.0.1:9/terms"}, {"title", "Terms of Service"}};
    failed.ready = [] {
        QObject* controller = ServiceRegistry::instance().findByName(QStringLiteral("CustomWebviewController"), {});
        return controller && !controller->property("errorText").toString().isEmpty();
    };
    failed.webEngine = true;
    cases << failed;
    // Nine cases in all: four for each of the two sizes, then the failed one.
    return cases;
}

// Twelve categories, some with subcategories and some without, each naming its icon, so the
// categories page shows both kinds of entry.
const QByteArray kGalleryCategories = R"({"status":"success","data":[
 {"id":"c1","name":"Phones and Tablets","material_icon_name":"devices","subcategories":[{"id":"s1","name":"Android"},{"id":"s2","name":"iPad"}]},
 {"id":"c2","name":"Computers and Accessories","material_icon_name":"computer","subcategories":[{"id":"s3","name":"Laptops"}]},
 {"id":"c3","name":"Furniture","material_icon_name":"chair","subcategories":[{"id":"s4","name":"Office chairs"},{"id":"s5","name":"Beds"},{"id":"s6","name":"Tables"}]},
 {"id":"c4","name":"Fashion","material_icon_name":"checkroom"},
 {"id":"c5","name":"Restaurants and Catering","material_icon_name":"restaurant","subcategories":[{"id":"s7","name":"Small chops"}]},
 {"id":"c6","name":"Cars and Auto Parts","material_icon_name":"directions_car"},
 {"id":"c7","name":"Health and Safety","material_icon_name":"health_and_safety"},
 {"id":"c8","name":"Real Estate","material_icon_name":"house"},
 {"id":"c9","name":"Garden and Outdoor","material_icon_name":"yard"},
 {"id":"c10","name":"Laundry and Dry Cleaning","material_icon_name":"dry_cleaning"},
 {"id":"c11","name":"Electrical Services","material_icon_name":"electrical_services"},
 {"id":"c12","name":"Pharmacies","material_icon_name":"local_pharmacy"}
]})";

void categoriesFixture(FakeBackend& b)
{
    b.on("GET", "/api/marketplace/global-categories", 200, kGalleryCategories);
    // The geo routes, detect-ip among them, answer from stored fixtures, so the location look-ups
    // of the categories page and its sheet get real answers.
    b.on("GET", "/api/geo/countries", 200, Fixtures::load(QStringLiteral("geo_countries")));
    b.on("GET", "/api/geo/states", 200, Fixtures::load(QStringLiteral("geo_states")));
    b.on("GET", "/api/geo/cities", 200, Fixtures::load(QStringLiteral("geo_cities")));
    b.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(QStringLiteral("geo_detect_ip")));
}

// The categories as the home holds them, for the all-categories page.
QCoro::Task<void> loadCategories()
{
    // Reuses a registered home controller if there is one, so the categories land in the
    // controller the page reads; otherwise a new one is put into the registry.
    auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
    if (!home)
        home = ServiceRegistry::instance().put(new MarketplaceHomeController(), true);
    // Awaiting the fetch means the opening step ends only once the categories are held.
    co_await home->fetchCategories();
}

// The filter sheet over the page just opened, with a region and radius set.
QCoro::Task<void> openLocationSheet()
{
    co_await loadCategories();
    auto* location = ServiceRegistry::instance().find<UserLocationService>();
    if (!location)
        location = ServiceRegistry::instance().put(new UserLocationService(), true);
    // The location is set before the sheet opens, so the sheet shows a region and a 25 km radius
    // already chosen.
    location->setCountry(QStringLiteral("Nigeria"));
    location->setState(QStringLiteral("Lagos"));
    location->setCity(QStringLiteral("Ikeja"));
    location->setRadiusKm(25.0);
    // Queued at order 500 instead of shown at once, so the sheet opens only after the page has
    // built and settled.
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")));
    });
}

// The purchase road: a shop of two businesses, a cart filled from it, and
// the checkout's fees from the fake backend's purchase routes.
ShopBackend& galleryShop()
{
    // A function-local static built on first use and never freed: every purchase case shares these
    // three listings, and each fixture installs them into its own backend.
    static ShopBackend* shop = [] {
        auto* s = new ShopBackend();
        // The cleaning listing has two packages, Basic and Premium; rice and oil belong to one
        // other business, so a cart from this shop spans two businesses.
        s->addListing({"lst-clean", "Deep home cleaning", "biz-spark", "SparkleCo Cleaning", 2500000,
                       {{"Basic", 2500000}, {"Premium", 4500000}}});
        s->addListing({"lst-rice", "Ofada rice 5kg (stone-free, family size)", "biz-mama", "Mama Put Provisions", 1250000, {}});
        s->addListing({"lst-oil", "Groundnut oil 5L", "biz-mama", "Mama Put Provisions", 980000, {}});
        return s;
    }();
    return *shop;
}

// Installs the shared shop into the backend of the case at hand.
void shopFixture(FakeBackend& b)
{
    galleryShop().install(b);
}

QVariantMap shopRecord(const QString& id, const QString& package = {})
{
    // Starts from the shop's record as a map. With a package named, the record gains
    // selected_package_name, and selling_price takes the price of the package of that name, so
    // lst-clean with Premium would carry 4500000 if its packages list name and price as read here.
    // With no matching package selling_price is left as the record had it; with no package named
    // the record is returned unchanged.
    QVariantMap m = galleryShop().listingRecord(id).toVariantMap();
    if (!package.isEmpty()) {
        m["selected_package_name"] = package;
        for (const QVariant& p : m.value("packages").toList())
            if (p.toMap().value("name").toString() == package)
                m["selling_price"] = p.toMap().value("price");
    }
    return m;
}

QCoro::Task<void> fillGalleryCart()
{
    CartService* cart = CartService::instance();
    // Cleared first so lines left by an earlier case do not add up with these.
    cart->clearCart();
    // The cleaning listing goes in once per package and the rice twice, so the cart has package
    // lines of one listing and a repeated product.
    cart->addToCart(shopRecord("lst-clean", "Basic"));
    cart->addToCart(shopRecord("lst-clean", "Premium"));
    cart->addToCart(shopRecord("lst-rice"));
    cart->addToCart(shopRecord("lst-rice"));
    cart->addToCart(shopRecord("lst-oil"));
    // Dismissed after the additions, so any message showing then is not over the page in the
    // picture.
    Snackbar::instance()->dismiss();
    SessionManager::setUserCurrency(QStringLiteral("NGN"));
    co_return;
}

// The cart, and the checkout's fee breakdown opened once the page shows.
QCoro::Task<void> fillGalleryCartWithBreakdownOpen()
{
    co_await fillGalleryCart();
    // Queued at 900 so it runs once the checkout page has settled; if no item of that object name
    // is found the step does nothing.
    later(900, [] {
        if (auto* page = findVisualItem(MyApp::root(), QStringLiteral("marketplaceCheckoutActivity")))
            page->setProperty("breakdownOpen", true);
    });
}

QCoro::Task<void> emptyGalleryCart()
{
    // Nothing else is set: the empty cart cases also register no fixture.
    CartService::instance()->clearCart();
    co_return;
}

bool checkoutFeesShown()
{
    auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
    // All must hold: the calculation has finished, the total is above zero and the currencies are
    // known; a total of 0 still counts as not shown.
    return checkout && !checkout->isCalculating() && checkout->totalAmount() > 0
        && !checkout->supportedCurrencies().isEmpty();
}

// The checkout whose fee calculation gives a grand total below zero: the
// totals read "Unavailable" and Place Order is refused with the reason.
void shopFixtureUnreadableTotals(FakeBackend& b)
{
    galleryShop().install(b);
    const QString path = QStringLiteral("/api/marketplace/checkout/calculate");
    // The shop's own handler is fetched before the route is registered again, and the new handler
    // calls it, so only data.total_amount changes, to -50000, and every other field of the answer
    // stays as the shop computed it.
    const FakeHandler shop = b.handler(QStringLiteral("POST"), path);
    b.on(QStringLiteral("POST"), path, [shop](const RecordedRequest& r) {
        FakeResponse answer = shop(r);
        QJsonObject body = QJsonDocument::fromJson(answer.body).object();
        QJsonObject data = body.value(QStringLiteral("data")).toObject();
        data[QStringLiteral("total_amount")] = -50000;
        body[QStringLiteral("data")] = data;
        // Written back compact; the answer's status and other fields stay as the shop's handler
        // set them.
        answer.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return answer;
    });
}

// The cart with the breakdown opened; the calculation's message is
// dismissed, so the page's own reason beside Place Order shows.
QCoro::Task<void> fillGalleryCartTotalsUnavailable()
{
    co_await fillGalleryCartWithBreakdownOpen();
    // Order 1500 queues the dismissal after the breakdown's step at 900.
    later(1500, [] { Snackbar::instance()->dismiss(); });
}

bool checkoutTotalsUnavailable()
{
    auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
    // Also requires the message bar hidden, so the picture waits for the dismissal queued by the
    // opening step.
    return checkout && !checkout->isCalculating() && checkout->totalsUnavailable()
        && !checkout->supportedCurrencies().isEmpty() && !Snackbar::instance()->isShowing();
}

// A signed-in shopper's checkout whose placement got a gateway's 504 page
// (the order may exist): once the orders were read again, "Place Order
// Again" with its warning.
void shopFixturePlacementLost(FakeBackend& b)
{
    galleryShop().install(b);
    // The placement is answered with an HTML page in place of a JSON body.
    b.on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"), [](const RecordedRequest&) {
        return FakeResponse::html("<html><body>504 Gateway Time-out</body></html>");
    });
    // The orders read afterwards come back empty.
    b.on(QStringLiteral("GET"), QStringLiteral("/api/marketplace/my-sub-orders"), 200,
         "{\"status\":\"success\",\"data\":{\"items\":[],\"status_counts\":{}}}");
}

// Whether this picture's placement was sent (once, as the checkout first
// can place: the case waits for the offer before its steps run).
bool& galleryPlacementSent()
{
    // A static flag shared by the ready test and the opening step; the opening step resets it, so
    // each of the two place-again cases sends its own placement.
    static bool sent = false;
    return sent;
}

QCoro::Task<void> fillGalleryCartPlacementLost()
{
    // A shopper known by id: an order whose placer is not known is never
    // offered again.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The session gets a subject claim; the access token expires in an hour and the refresh token
    // in a day from now.
    const QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("gallery-shopper")}};
    // Any identity an earlier case left is cleared first, so only this shopper's claims hold.
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
    galleryPlacementSent() = false;
    co_await fillGalleryCart();
}

bool checkoutOffersPlaceAgain()
{
    auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
    if (!checkout)
        return false;
    // This ready test drives the case as well as checking it: on the first poll where the checkout
    // can place, it places the order and answers false; later polls wait for canPlaceAgain.
    if (!galleryPlacementSent() && checkout->canPlaceOrder()) {
        galleryPlacementSent() = true;
        checkout->placeOrder();
        return false;
    }
    // Once the offer shows, any message still up is dismissed, and the test answers true only on a
    // poll where none shows, so the picture has the page's warning without the bar over it.
    if (checkout->canPlaceAgain() && Snackbar::instance()->isShowing())
        Snackbar::instance()->dismiss();
    return checkout->canPlaceAgain() && !Snackbar::instance()->isShowing();
}

// The success dialog over the emptied checkout, as the placement answered.
QCoro::Task<void> openCheckoutSuccess()
{
    // The cart is emptied first, so the page behind the dialog is the empty cart.
    CartService::instance()->clearCart();
    // Shown at order 500, after the cart page has settled; the total is the sum of the two
    // sub-orders, 7445625 + 2731250 = 10176875.
    later(500, [] {
        const QVariantMap data{
            {"order_id", "3f1c2a9e-7b44-4c1e-9d0a-5e2b8c7d6f10"},
            {"total_amount", 10176875},
            {"checkout_currency", "NGN"},
            {"sub_orders", QVariantList{
                QVariantMap{{"id", "a81bc81b-dead-4e5d-abff-90865d1e13b1"}, {"business_name", "SparkleCo Cleaning"},
                            {"total_amount", 7445625}, {"status", "PAID"}, {"business_currency", "NGN"}},
                QVariantMap{{"id", "c0ffee00-1234-4abc-8def-0123456789ab"}, {"business_name", "Mama Put Provisions"},
                            {"total_amount", 2731250}, {"status", "PAID"}, {"business_currency", "NGN"}}}}};
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/CheckoutSuccessDialog.qml")),
                          {{"data", data}, {"checkoutCurrency", "NGN"}});
    });
    co_return;
}

// A small picture for every listing and ad image, served by the fake
// backend in place of the CDN.
QByteArray picture()
{
    // 240 by 180 in RGB32, a diagonal gradient between two fixed colours, made once each time
    // homeFixture runs.
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 240, 180);
    g.setColorAt(0, QColor(0x35, 0xA7, 0x9C));
    g.setColorAt(1, QColor(0x2F, 0x65, 0xF6));
    p.fillRect(image.rect(), g);
    p.end();
    return GeneratedPictures::encode(image);
}

// The stored feed pages name their price and currency "price" and
// "currency_symbol"; the card reads the listing record's "base_price" and
// "business_currency_symbol".
QByteArray asListingRecords(QByteArray page)
{
    // Only listings inside a data array are touched. Each key is copied only when its target is
    // absent, so a record already in the card's shape is left alone: {price: 5000,
    // currency_symbol: "₦"} gains base_price 5000 and business_currency_symbol "₦".
    Json json = Json::parse(page.constData());
    if (json.contains("data") && json["data"].is_array()) {
        for (Json& listing : json["data"]) {
            if (listing.contains("price") && !listing.contains("base_price"))
                listing["base_price"] = listing["price"];
            if (listing.contains("currency_symbol") && !listing.contains("business_currency_symbol"))
                listing["business_currency_symbol"] = listing["currency_symbol"];
        }
    }
    // Re-serialised even when nothing changed, so a page without a data array comes back as the
    // same JSON in toJsonText's form.
    return toJsonText(json);
}

void homeFixture(FakeBackend& b)
{
    categoriesFixture(b);
    // The stored fixtures link their pictures on another host; swapping that host for this
    // backend's origin in each body makes those pictures load from the fake backend.
    const QByteArray cdn = "https://cdn.vendrova.com";
    const QByteArray local = b.origin().toUtf8();
    // The host is swapped in the raw text before asListingRecords parses it, so the feed and
    // sponsored pages link here too.
    b.on("GET", "/api/marketplace/feed", 200, asListingRecords(Fixtures::load(QStringLiteral("feed_page_1")).replace(cdn, local)));
    b.on("GET", "/api/marketplace/feed/sponsored", 200,
         asListingRecords(Fixtures::load(QStringLiteral("feed_sponsored")).replace(cdn, local)));
    b.on("GET", "/api/marketplace/featured-ads", 200, Fixtures::load(QStringLiteral("featured_ads")).replace(cdn, local));
    b.on("GET", "/api/marketplace/business/search", 200, Fixtures::load(QStringLiteral("business_search")).replace(cdn, local));
    // Two memberships, one active and one not, with different roles, for the business menu.
    b.on("GET", "/api/business/memberships", 200,
         "{\"status\":\"success\",\"data\":[{\"business_id\":\"b-1\",\"name\":\"Mama Put Kitchen\",\"role\":\"ADMIN\",\"is_active\":true},"
         "{\"business_id\":\"b-2\",\"name\":\"Ikeja Phones\",\"role\":\"CASHIER\",\"is_active\":false}]}");
    const QByteArray png = picture();
    // Requests no route matched: paths under /media/ and the path /api/ itself get the generated
    // picture as image/png, and anything else a 404 with an empty JSON object.
    b.onAnything([png](const RecordedRequest& r) {
        if (r.path.startsWith(QStringLiteral("/media/")) || r.path == QStringLiteral("/api/"))
            return FakeResponse{200, png, QStringLiteral("image/png")};
        return FakeResponse{404, "{}"};
    });
}

QCoro::Task<void> signedOut()
{
    // Drops the whole session, so the case starts as a visitor whatever the previous case signed
    // in.
    SessionManager::clearSession();
    co_return;
}

// The home of a visitor whose cart holds four lines (one of two units).
QCoro::Task<void> homeWithCart()
{
    // Visitor state comes first; fillGalleryCart then fills the cart and clears the message bar.
    co_await signedOut();
    co_await fillGalleryCart();
}

QCoro::Task<void> signedIn()
{
    // Starts from signedOut so nothing of an earlier session remains; the access token lasts an
    // hour and the refresh token a day from now, both longer than a picture takes.
    co_await signedOut();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
    SessionManager::setUserName(QStringLiteral("Ada Obi"));
    SessionManager::setUserEmail(QStringLiteral("ada@example.org"));
}

// After the page built: a step on its controller or its widgets.
// The home while the shopper's location is still being found (the network
// look-up answers late).
// The home with the backend out of reach for its lists: the feed, its
// sponsored listings, the featured ads and the categories close the
// connection without an answer.
void homeUnreachableFixture(FakeBackend& b)
{
    // homeFixture's routes come first and the four list routes are registered again after it, so
    // these handlers answer in place of the stored pages.
    homeFixture(b);
    const auto dropped = [](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
        r.cutAfter = 0;
        return r;
    };
    for (const char* path : {"/api/marketplace/feed", "/api/marketplace/feed/sponsored", "/api/marketplace/featured-ads",
                             "/api/marketplace/global-categories"})
        b.on("GET", path, dropped);
}

// The shown item named `name` on the page on top (the pages below keep
// their own items of the name).
QQuickItem* shownNamed(QQuickItem* root, const QString& name)
{
    // An invisible item hides its whole subtree, so the walk does not go below it.
    if (!root || !root->isVisible())
        return nullptr;
    const auto children = root->childItems();
    // Children are walked last to first, since later siblings are drawn over earlier ones, and
    // each subtree is searched before the next sibling; the first visible match wins, so a page on
    // top is found before the pages beneath it.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->objectName() == name && (*it)->isVisible())
            return *it;
        if (QQuickItem* found = shownNamed(*it, name))
            return found;
    }
    return nullptr;
}

// Scrolls the scroll view named `name` to its end.
std::function<void()> scrolledToEnd(const QString& name)
{
    return [name] {
        if (QQuickItem* flick = shownNamed(MyApp::root(), name)) {
            // The end is contentHeight minus the view's height, clamped at 0: 2000 px of content
            // in an 800 px view gives contentY 1200, content shorter than the view stays at 0.
            // Nothing happens when no shown view has the name.
            const qreal end = flick->property("contentHeight").toReal() - flick->height();
            flick->setProperty("contentY", std::max<qreal>(0, end));
        }
    };
}

void homeDetectingFixture(FakeBackend& b)
{
    homeFixture(b);
    // The look-up answers only after 8000 ms, beyond the case's 2500, and then with an error, so
    // the picture catches the home still detecting.
    b.on("GET", "/api/geo/detect-ip", [](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"error\"}"));
        r.delay = std::chrono::milliseconds(8000);
        return r;
    });
}

// The home whose memberships could not be read (the connection closes
// before the answer): the business menu says so and offers Retry.
void homeMembershipsFailedFixture(FakeBackend& b)
{
    homeFixture(b);
    b.on("GET", "/api/business/memberships", [](const RecordedRequest&) {
        // The same cut answer as the unreachable home, for the memberships route alone.
        FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
        r.cutAfter = 0;
        return r;
    });
}

// The category page's sort menu (the inventory card's and the staff card's
// ⋮ menus open with a click on their buttons).
void openSortMenu()
{
    // Runs as a step after the categories load; nothing happens if no object of that name is in
    // any window.
    if (QObject* menu = firstInWindows(QStringLiteral("sortMenu")))
        QMetaObject::invokeMethod(menu, "open");
}

std::function<QCoro::Task<void>()> afterOpen(bool signIn, std::function<void()> step)
{
    // The session is set before the step is queued, and the step is queued at order 700, so it
    // runs only once the page has built and settled.
    return [signIn, step]() -> QCoro::Task<void> {
        if (signIn)
            co_await signedIn();
        else
            co_await signedOut();
        later(700, step);
    };
}

void staggered()
{
    // Nothing happens when no home controller is registered, as with search below.
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->setViewMode(1);
}

void search()
{
    // homeFixture's feed route answers the same body whatever the query, so the results show the
    // stored first page.
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->searchTextChanged(QStringLiteral("rice"));
}

void openMenu()
{
    // The button is found by object name under the root and clicked is invoked directly, with no
    // mouse press, so its place on the page does not matter.
    if (auto* button = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("avatarButton")))
        QMetaObject::invokeMethod(button, "clicked");
}

void openBusinessMenu()
{
    openMenu();
    // The menu entry exists only once the menu is open, so it is looked for 400 after the clock,
    // among every item under the window's content item, a wider search than the root.
    later(400, [] {
        for (QQuickItem* item : MyApp::root()->window()->contentItem()->findChildren<QQuickItem*>()) {
            if (item->objectName() == QLatin1String("menu_switch_business")) {
                QMetaObject::invokeMethod(item, "clicked");
                return;
            }
        }
    });
}

void openHomeSheet()
{
    // Opened over the page as a dialog; the location values stay as the case left them, unlike
    // openLocationSheet, which sets them first.
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")));
}

// The filter sheet with its country picker's searchable list open.
void openHomeSheetPicker()
{
    openHomeSheet();
    // The picker opens 900 after the sheet's step, once the sheet has settled; only the first item
    // named countryPicker is opened.
    later(900, [] {
        for (QQuickItem* item : MyApp::root()->window()->contentItem()->findChildren<QQuickItem*>()) {
            if (item->objectName() == QLatin1String("countryPicker")) {
                QMetaObject::invokeMethod(item, "open");
                return;
            }
        }
    });
}

// The catalogue of the purchase pages: listings with pictures, a store, a
// category with subcategories held by the home, and some favourites.
void purchaseFixture(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    // The catalogue is built over this backend with 24 and given pictures and six favourites; the
    // featured ads come back empty and the one category carries three subcategories for the
    // category pages.
    CatalogueBackend catalogue(b, 24);
    catalogue.addPictures();
    catalogue.setFavorites({"L1", "L2", "L3", "L5", "L6", "L9"});
    b.on("GET", "/api/marketplace/featured-ads", 200, R"({"status":"success","data":[]})");
    b.on("GET", "/api/marketplace/global-categories", 200,
         R"({"status":"success","data":[{"id":"gc-1","name":"Food and Groceries","subcategories":[{"id":"gs-1","name":"Grains"},{"id":"gs-2","name":"Oils"},{"id":"gs-3","name":"Snacks"}]}]})");
    // detect-ip answers 404, so the location look-up fails at once instead of waiting.
    b.on("GET", "/api/geo/detect-ip", 404, R"({"status":"error"})");
}

// Signed in or out, then (700 ms after the page built) a dialog of the
// listing page "L5" with the page's controller.
std::function<QCoro::Task<void>()> listingDialog(bool signIn, QString url, QVariantMap properties)
{
    // The dialog is built in a step, 700 after the clock, because it needs the controller of
    // listing L5, which exists only once the page has built; with no such controller the dialog
    // opens with the given properties alone.
    return afterOpen(signIn, [url, properties] {
        QVariantMap props = properties;
        if (auto* c = ServiceRegistry::instance().find<MarketplaceListingDetailController>(QStringLiteral("L5"))) {
            props.insert(QStringLiteral("controller"), QVariant::fromValue<QObject*>(c));
            const QVariantMap listing = c->listing();
            // An imageUrls key marks the image viewer: it gets the controller's media URLs in
            // place of the empty list the case passes, and no packages; every other sheet gets the
            // listing's packages, and every dialog gets its reviews.
            if (!props.contains(QStringLiteral("imageUrls")))
                props.insert(QStringLiteral("packages"), listing.value(QStringLiteral("packages")));
            props.insert(QStringLiteral("reviews"), listing.value(QStringLiteral("reviews")));
            if (props.contains(QStringLiteral("imageUrls")))
                props.insert(QStringLiteral("imageUrls"), c->mediaUrls());
        }
        MyApp::showDialog(QUrl(url), props);
    });
}

QList<GalleryCase> listingCardCases()
{
    // Inline QML cases: no route, the page comes from the QML text last in each brace, and the
    // backend serves pictures; the search cases also answer the search and run searchFor first,
    // and the loading band needs no backend at all.
    return QList<GalleryCase>{
        // The listing cards in the three layouts, wide and narrow.
        {{}, {}, {1200, 800}, servePictures, {}, 1200, "listing-grid", listingGrid("Grid")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-grid-narrow", listingGrid("Grid")},
        {{}, {}, {1200, 800}, servePictures, {}, 1200, "listing-staggered", listingGrid("Staggered")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-staggered-narrow", listingGrid("Staggered")},
        {{}, {}, {800, 800}, servePictures, {}, 1200, "listing-list", listingGrid("List")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-list-narrow", listingGrid("List")},
        // The featured band: ads, no ads (seller and knowledge slides), loading.
        {{}, {}, {1200, 196}, servePictures, {}, 1200, "featured-ads",
         featuredBand(QStringLiteral("ads: [{id:'a1',name:'Galaxy A15, Christmas deal',campaign_id:'ac-1',base_price:18500000,"
                                     "business_currency:'NGN',business_name:'Ikeja Gadget Hub',banner_image_url:'BACKEND/pictures/2.png'}]"))},
        {{}, {}, {450, 196}, servePictures, {}, 600, "featured-ads-seller-narrow", featuredBand(QStringLiteral("ads: []"))},
        {{}, {}, {1200, 196}, servePictures, {}, 600, "featured-ads-seller", featuredBand(QStringLiteral("ads: []; hasMembership: true"))},
        {{}, {}, {1200, 196}, {}, {}, 300, "featured-ads-loading", featuredBand(QStringLiteral("loading: true"))},
        // The home's search section: results with stores, the stores list,
        // nothing found.
        {{}, {}, {1200, 800}, serveSearch, searchFor(QStringLiteral("rice"), QString()), 2000, "search-results", searchSection()},
        {{}, {}, {450, 800}, serveSearch, searchFor(QStringLiteral("rice"), QString()), 1200, "search-results-narrow", searchSection()},
        {{}, {}, {1200, 800}, serveSearch, searchFor(QStringLiteral("rice"), QStringLiteral("STORE")), 600, "search-stores", searchSection()},
        {{}, {}, {450, 800}, serveSearch, searchFor(QStringLiteral("nothing"), QStringLiteral("PRODUCT")), 600, "search-empty-narrow", searchSection()},
    };
}

// The home in its sizes and with its menus and sheets, the categories and
// the location sheet, a listing's page and its sheets.
QList<GalleryCase> marketplaceCases()
{
    // Route cases: the page named by the route, with route properties such as listing_id, a
    // fixture and an opening step; afterOpen with an empty step only fixes the session. L5 and L2
    // come from purchaseFixture's catalogue, and the id "missing" is pictured as the failed page.
    return QList<GalleryCase>{
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-450"},
        {"/marketplace-home", {}, {800, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-800"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-1400"},
        // The backend out of reach: what failed, with "Retry".
        {"/marketplace-home", {}, {450, 800}, homeUnreachableFixture, afterOpen(false, [] {}), 2500, "home-unreachable-450"},
        {"/marketplace-home", {}, {1400, 800}, homeUnreachableFixture, afterOpen(false, [] {}), 2500, "home-unreachable-1400"},
        {"/marketplace-home", {}, {1024, 700}, homeDetectingFixture, afterOpen(false, [] {}), 2500,
         "home-detecting-location-1024x700"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-450"},
        {"/marketplace-home", {}, {800, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-800"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, search), 3000, "home-search-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, search), 3000, "home-search-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openBusinessMenu), 3000, "home-business-menu-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeMembershipsFailedFixture, afterOpen(true, openBusinessMenu), 3000,
         "home-business-menu-not-loaded-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, openHomeSheet), 3000, "home-filter-sheet-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, openHomeSheet), 3000, "home-filter-sheet-450"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, openHomeSheetPicker), 3500, "home-filter-picker-450"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, loadCategories, 800, "all-categories-450"},
        {"/marketplace-all-categories", {}, {800, 800}, categoriesFixture, loadCategories, 800, "all-categories-800"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, loadCategories, 800, "all-categories-1400"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-450"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-service-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture, afterOpen(true, [] {}), 1500, "listing-detail-service-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L2"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-product-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L2"}}, {1400, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-product-1400"},
        // Scrolled to the end: the bar stays, in the header's colour.
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         afterOpen(false, scrolledToEnd("listingScroll")), 1500, "listing-detail-scrolled-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1024, 700}, purchaseFixture,
         afterOpen(false, scrolledToEnd("listingScroll")), 1500, "listing-detail-scrolled-1024x700"},
        {"/marketplace-listing-detail", {{"listing_id", "missing"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 800, "listing-detail-failed-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(false, "qrc:/components/FullScreenImageViewer.qml", {{"imageUrls", QVariantList{}}, {"initialIndex", 1}}), 2500, "image-viewer-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(false, "qrc:/components/FullScreenImageViewer.qml", {{"imageUrls", QVariantList{}}, {"initialIndex", 0}}), 2500, "image-viewer-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/PackageBookingSheet.qml", {}), 2500, "package-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/PackageBookingSheet.qml", {}), 2500, "package-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/QuoteRequestSheet.qml", {}), 2500, "quote-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/QuoteRequestSheet.qml", {}), 2500, "quote-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(false, "qrc:/activities/marketplace/ListingReviewsSheet.qml", {}), 2500, "reviews-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(false, "qrc:/activities/marketplace/ListingReviewsSheet.qml", {}), 2500, "reviews-sheet-1400"},
    };
}

// Favourites, a category, a storefront, the cart and checkout.
QList<GalleryCase> shopCases()
{
    // The checkout cases open the checkout page directly with no route and wait for a ready test;
    // the sort menu case runs its step 1200 after loadCategories ends; the empty cart and success
    // cases register no fixture.
    return QList<GalleryCase>{
        {"/favorites", {}, {450, 800}, purchaseFixture, signedOut, 800, "favorites-empty-450"},
        {"/favorites", {}, {1400, 800}, purchaseFixture, signedOut, 800, "favorites-empty-1400"},
        {"/favorites", {}, {450, 800}, purchaseFixture, signedIn, 1500, "favorites-450"},
        {"/favorites", {}, {1400, 800}, purchaseFixture, signedIn, 1500, "favorites-1400"},
        {"/marketplace-category", {{"id", "gc-1"}, {"name", "Food and Groceries"}}, {450, 800}, purchaseFixture, loadCategories, 1500, "category-450"},
        {"/marketplace-category", {{"id", "gc-1"}, {"name", "Food and Groceries"}}, {1400, 800}, purchaseFixture, loadCategories, 1500, "category-1400"},
        {"/marketplace-category", {{"id", "gc-9"}}, {450, 800}, purchaseFixture, loadCategories, 1000, "category-empty-450"},
        {"/business-storefront", {{"slug", "shop1"}}, {450, 800}, purchaseFixture, signedOut, 1500, "storefront-450"},
        {"/business-storefront", {{"slug", "shop1"}}, {1400, 800}, purchaseFixture, signedOut, 1500, "storefront-1400"},
        // Scrolled on: the app bar and the category bar stay at the top.
        {"/business-storefront", {{"slug", "shop1"}}, {450, 800}, purchaseFixture,
         afterOpen(false, scrolledToEnd("storefrontScroll")), 1500, "storefront-scrolled-450"},
        {"/business-storefront", {{"slug", "shop1"}}, {1024, 700}, purchaseFixture,
         afterOpen(false, scrolledToEnd("storefrontScroll")), 1500, "storefront-scrolled-1024x700"},
        {"/business-storefront", {{"slug", "nobody"}}, {450, 800}, purchaseFixture, signedOut, 1000, "storefront-failed-450"},
        {"/business-storefront", {{"slug", "nobody"}}, {1366, 768}, purchaseFixture, signedOut, 1000, "storefront-failed-1366x768"},
        {"/marketplace-category", {{"id", "gc-1"}, {"name", "Food and Groceries"}}, {1400, 800}, purchaseFixture,
         thenSteps(loadCategories, {openSortMenu}, 1200), 2000, "category-sort-menu-1400"},
        // The purchase road: the cart of two businesses, the empty cart,
        // checkout with its fees and the success dialog.
        {"/marketplace-cart", {}, {450, 800}, shopFixture, fillGalleryCart, 600, "cart-450"},
        {"/marketplace-cart", {}, {1200, 800}, shopFixture, fillGalleryCart, 600, "cart-1200"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, homeWithCart, 2500, "home-cart-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, homeWithCart, 2500, "home-cart-450"},
        {"/marketplace-cart", {}, {450, 800}, {}, emptyGalleryCart, 600, "cart-empty-450"},
        {"/marketplace-cart", {}, {1200, 800}, {}, emptyGalleryCart, 600, "cart-empty-1200"},
        {{}, {}, {450, 900}, shopFixture, fillGalleryCart, 800, "checkout-450", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1200, 900}, shopFixture, fillGalleryCart, 800, "checkout-1200", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1024, 700}, shopFixture, fillGalleryCart, 800, "checkout-1024x700", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1024, 700}, shopFixture, fillGalleryCartWithBreakdownOpen, 800, "checkout-breakdown-1024x700", {},
         MarketplaceCheckoutActivity::page(), {}, checkoutFeesShown},
        {{}, {}, {450, 900}, shopFixtureUnreadableTotals, fillGalleryCartTotalsUnavailable, 2000,
         "checkout-totals-unavailable-450", {}, MarketplaceCheckoutActivity::page(), {}, checkoutTotalsUnavailable},
        {{}, {}, {1200, 900}, shopFixtureUnreadableTotals, fillGalleryCartTotalsUnavailable, 2000,
         "checkout-totals-unavailable-1200", {}, MarketplaceCheckoutActivity::page(), {}, checkoutTotalsUnavailable},
        {{}, {}, {450, 900}, shopFixturePlacementLost, fillGalleryCartPlacementLost, 2000,
         "checkout-place-again-450", {}, MarketplaceCheckoutActivity::page(), {}, checkoutOffersPlaceAgain},
        {{}, {}, {1200, 900}, shopFixturePlacementLost, fillGalleryCartPlacementLost, 2000,
         "checkout-place-again-1200", {}, MarketplaceCheckoutActivity::page(), {}, checkoutOffersPlaceAgain},
        {"/marketplace-cart", {}, {450, 800}, {}, openCheckoutSuccess, 1500, "checkout-success-450"},
        {"/marketplace-cart", {}, {1200, 800}, {}, openCheckoutSuccess, 1500, "checkout-success-1200"},
    };
}
