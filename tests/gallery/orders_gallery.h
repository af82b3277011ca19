/*
 * Builds the lists of gallery cases that picture the order screens for customers and businesses.
 * Each GalleryCase pairs a route (or a page URL, or inline QML) and its arguments with a window
 * size, a fixture that programs FakeBackend answers before the page loads, a setup step run after
 * opening, a number that the cases always set above any later() delay they schedule, and the
 * picture's name; some also carry a bool-returning callback last. The record builders
 * galleryRecord, galleryDispute and businessGalleryRecord make sub-order maps in which "+h"
 * strings become times relative to now, so countdowns show the same bands on every run. The
 * case-list functions combine these builders, fixtures and steps, and return the cases.
 */
#pragma once
// The gallery's pictures of orders: the order and sub-order pages, the
// customer's orders and quotes, and the business's orders.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The customer's order pages and the dispute pages: the order detail
// loaded, failed and without an id; the evidence pages empty and with one
// item of each kind; the timeline with every kind of event.
namespace orderpages {

// Order detail answer with two sub-orders. The first one's fees add up: 2250000 + 168750 + 45000 +
// 12800 = 2476550, and with the second one's 10000 the order total is 2486550. Its lines also
// agree: 375000 x 2 = 750000, and 1500000 + 750000 = 2250000. The second sub-order has no
// order_num, subtotal or fees and its own GHS currency, and one item has no media_url. BACKEND is
// a token that the fixture replaces.
const char* const kOrder = R"({"status":"success","data":{"id":"ord-1","order_num":"ORD-2025-0042","status":"PAID",
 "checkout_currency":"NGN","total_amount":2486550,"created_at":"2025-03-05T15:07:00Z","sub_orders":[
 {"id":"so-1","order_id":"ord-1","order_num":"SO-0042-A","business_name":"Ada’s Corner Store","status":"SHIPPED",
  "subtotal":2250000,"business_vat":168750,"service_fee":45000,"payment_gateway_fee":12800,"total_amount":2476550,
  "items":[{"listing_name":"Premium Parboiled Rice 50kg","unit_price_at_sale":1500000,"line_total":1500000,"quantity":1,"media_url":"BACKEND/pictures/1.png"},
           {"listing_name":"Groundnut Oil 5L","unit_price_at_sale":375000,"line_total":750000,"quantity":2}]},
 {"id":"so-2","order_id":"ord-1","business_name":"Accra Fresh Mart","business_currency":"GHS","status":"PENDING_REVIEW",
  "total_amount":10000,"items":[{"listing_name":"Fresh Yam","unit_price_at_sale":10000,"line_total":10000,"media_url":"BACKEND/pictures/4.png"}]}]}})";

// Answers two order ids: ord-1 loads, and ord-gone gets a 404 with an error message, giving the
// failed-page picture.
void orderFixture(FakeBackend& b)
{
    // Registers the generated pictures so the media_url values rewritten below resolve to real
    // images.
    GeneratedPictures::serve(b);
    QByteArray body(kOrder);
    // Swaps the BACKEND token for the gallery backend's origin before the body is registered, so
    // each media_url points at the served pictures.
    body.replace("BACKEND", galleryBackendOrigin().toUtf8());
    b.on("GET", "/api/marketplace/my-orders/ord-1", 200, body);
    b.on("GET", "/api/marketplace/my-orders/ord-gone", 404, R"({"status":"error","message":"Order not found"})");
}

// One item of each kind on the evidence page, the picture a real file in
// the media folder.
bool withEvidence()
{
    // DisputeEvidenceController is the common type of both page controllers. The initiation page's
    // controller is tried first, then the business response page's. Whichever page is open
    // supplies the one that is found.
    DisputeEvidenceController* c = ServiceRegistry::instance().find<DisputeInitiationController>();
    if (!c)
        c = ServiceRegistry::instance().find<BusinessDisputeResponseController>();
    // Returns false while neither controller is registered, so the evidence is added only once a
    // page exists.
    if (!c)
        return false;
    // The evidence is added only when the list is empty, so a second call leaves the existing
    // items alone instead of adding them again.
    if (c->items().isEmpty()) {
        // mkpath creates the media folder if needed, so the PNG can be written into it.
        QDir().mkpath(MediaUploadMap::mediaFolder());
        const QString picture = QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("gallery-evidence.png"));
        QFile out(picture);
        // Writes a generated 120 x 120 picture. If the file cannot be opened, nothing is written,
        // but the path is still added below.
        if (out.open(QIODevice::WriteOnly))
            out.write(GeneratedPictures::png(3, 120, 120));
        out.close();
        // The text must be set before each addTextEvidence call. There are two text items, one
        // short and one long, so the page shows both lengths.
        c->setText(QStringLiteral("The second bag was torn."));
        c->addTextEvidence();
        c->setText(QStringLiteral("The courier left the parcel in the rain and the rice inside was wet when I opened it."));
        c->addTextEvidence();
        // One file each of the image, pdf and video kinds, each added by a path inside the media
        // folder.
        c->addFile(QStringLiteral("image"), picture);
        c->addFile(QStringLiteral("pdf"), QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("receipt.pdf")));
        c->addFile(QStringLiteral("video"), QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("unboxing.mp4")));
    }
    return true;
}

// Inline QML showing the timeline widget alone. The Flickable's contentHeight adds 32 to the
// widget's height, which covers the 16-pixel margin above and below it. The first two events take
// their times from Date.now() at load, one hour and one day earlier, so they always fall in the
// same relative range. The rest use fixed timestamps, and the list includes a lowercase unknown
// event type and an event with no actor_type.
QString timelineWidget()
{
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Vendrova.Components
Flickable {
    contentHeight: t.implicitHeight + 32
    SubOrderTimelineWidget {
        id: t
        x: 16; y: 16
        width: parent.width - 32
        events: [
            { event_type: "DISPUTE_AI_DECISION", actor_type: "AI", actor_name: "Vendrova Arbitration Engine",
              description: "Evidence from both parties reviewed.", created_at: new Date(Date.now() - 3600000).toISOString(),
              metadata: { reasoning: "The photos show the bag torn at the seam before delivery.", winner: "BUYER" } },
            { event_type: "DISPUTE_EVIDENCE_SUBMITTED", actor_type: "SELLER", actor_name: "Ada’s Corner Store",
              description: "The seller uploaded 2 files.", created_at: new Date(Date.now() - 86400000).toISOString() },
            { event_type: "DISPUTE_OPENED", actor_type: "BUYER", description: "Item arrived damaged.", created_at: "2025-03-06T09:12:00Z" },
            { event_type: "EXTENSION_2_ACCEPTED", actor_type: "SELLER", description: "Extended by 3 days.", created_at: "2025-03-05T18:40:00Z" },
            { event_type: "ORDER_SHIPPED", actor_type: "SELLER", description: "Handed to the courier.", created_at: "2025-03-05T15:07:00Z" },
            { event_type: "parcel_scanned_at_hub", actor_type: "seller", description: "Unknown type: the look of the seller.", created_at: "2025-03-05T12:00:00Z" },
            { event_type: "ORDER_PAID", description: "Paid by card.", created_at: "2025-03-04T10:00:00Z" },
            { event_type: "ORDER_PLACED", actor_type: "BUYER", description: "Order placed.", created_at: "2025-03-04T09:58:00Z" }
        ]
    }
}
)");
}

} // namespace orderpages

// Six cases for each of the two widths, plus the order page without an id, makes 13 cases. The two
// evidence cases pass withEvidence last, so their items are filled in once the page's controller
// exists.
QList<GalleryCase> orderPageCases()
{
    using namespace orderpages;
    QList<GalleryCase> cases;
    // Each name ends with the width, e.g. "order-detail-450" and "order-detail-1200".
    for (const QSize size : {QSize(450, 800), QSize(1200, 800)}) {
        const QString w = QString::number(size.width());
        // The same fixture serves both the loaded case (ord-1) and the failed case (ord-gone,
        // answered with 404).
        cases << GalleryCase{"/customer-order-detail", {{"order_id", "ord-1"}}, size, orderFixture, signedIn, 1200,
                             "order-detail-" + w}
              << GalleryCase{"/customer-order-detail", {{"order_id", "ord-gone"}}, size, orderFixture, signedIn, 800,
                             "order-detail-failed-" + w}
              << GalleryCase{"/dispute-initiation", {{"sub_order_id", "so-1"}}, size, {}, signedIn, 600,
                             "dispute-initiation-" + w}
              << GalleryCase{"/dispute-initiation", {{"sub_order_id", "so-1"}, {"dispute_id", "d-1"}}, size, {}, signedIn,
                             800, "dispute-evidence-items-" + w, {}, {}, {}, withEvidence}
              << GalleryCase{"/business-dispute-response", {{"dispute_id", "d-1"}}, size, {}, signedIn, 800,
                             "business-dispute-response-" + w, {}, {}, {}, withEvidence}
              << GalleryCase{{}, {}, QSize(size.width(), 1400), {}, {}, 600, "sub-order-timeline-" + w, timelineWidget()};
    }
    // No arguments at all, so the detail page opens with no order_id. This case exists only at 450
    // wide.
    cases << GalleryCase{"/customer-order-detail", {}, {450, 800}, {}, signedIn, 600, "order-detail-invalid-450"};
    return cases;
}

// The customer's sub-order page in each state that changes its layout:
// every status, the countdown bands, every dispute stage.
QVariantMap galleryRecord(const QString& status, const QVariantMap& more = {})
{
    // Returns an ISO UTC time that many hours from now. For example, at(-30) is 30 hours ago and
    // at(100) is 100 hours ahead.
    const auto at = [](qint64 hours) { return QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(Qt::ISODate); };
    // The base sub-order. Its total is subtotal + VAT + service fee: 2250000 + 168750 + 45000 =
    // 2463750. The second item is a reviewed custom quote with the customer's notes and the
    // seller's reply.
    QVariantMap r{{"id", "so-g1"},
                  {"order_num", "SO-0042-A"},
                  {"status", status},
                  {"business_id", "b-1"},
                  {"business_name", "Ada’s Corner Store"},
                  {"business_currency", "NGN"},
                  {"subtotal", 2250000},
                  {"business_vat", 168750},
                  {"service_fee", 45000},
                  {"total_amount", 2463750},
                  {"delivery_pin", "4821"},
                  {"created_at", at(-30)},
                  {"auto_confirm_at", at(100)},
                  {"items", QVariantList{QVariantMap{{"listing_id", "L1"}, {"listing_name", "Premium Parboiled Rice 50kg"},
                                                     {"unit_price_at_sale", 1500000}, {"line_total", 1500000}, {"quantity", 1},
                                                     {"media_url", galleryBackendOrigin() + "/pictures/1.png"}},
                                         QVariantMap{{"listing_id", "L7"}, {"listing_name", "Kitchen tiling (custom quote)"},
                                                     {"unit_price_at_sale", 750000}, {"line_total", 750000}, {"quantity", 1},
                                                     {"reviewed", true},
                                                     {"quote_details", QVariantMap{{"customer_notes", "Tile the 3 x 4 m kitchen floor."},
                                                                                   {"seller_reply", "Tiles and grout included; two days on site."}}}}}}};
    // Keys in `more` replace the base keys. Values that are not strings, such as maps, ints and
    // null QVariants, go in as they are.
    for (auto it = more.begin(); it != more.end(); ++it) {
        // A string "+hN" becomes at(N). For example, "+h30" gives "30" and a time 30 hours ahead,
        // and "+h-2" gives two hours ago. A number that does not parse gives 0 from toLongLong, so
        // the time is now.
        if (it.value().typeId() == QMetaType::QString && it.value().toString().startsWith(QLatin1String("+h")))
            r.insert(it.key(), at(it.value().toString().mid(2).toLongLong()));
        else
            r.insert(it.key(), it.value());
    }
    return r;
}

// Dispute map with a deadline 30 hours ahead and an escalation deadline 50 hours ahead. The
// initiator defaults to BUYER.
QVariantMap galleryDispute(const QString& turn, const QString& initiator = QStringLiteral("BUYER"), const QString& winner = {})
{
    QVariantMap d{{"id", "d-1"}, {"current_turn", turn}, {"initiator", initiator},
                  {"deadline", QDateTime::currentDateTimeUtc().addSecs(30 * 3600).toString(Qt::ISODate)},
                  {"escalation_deadline", QDateTime::currentDateTimeUtc().addSecs(50 * 3600).toString(Qt::ISODate)}};
    // winner is added only when given. A dispute therefore either has no winner key or has an
    // explicit one such as "NONE" or "BUYER".
    if (!winner.isEmpty())
        d.insert("winner", winner);
    return d;
}

// Answers every GET whose path starts with my-sub-orders/ with the same three events, whatever id
// follows. The pictures are served for the items' media_url.
void subOrderFixture(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    b.onPrefix("GET", "/api/marketplace/my-sub-orders/", [](const RecordedRequest&) {
        return FakeResponse::json(R"({"status":"success","data":[
            {"event_type":"ORDER_SHIPPED","actor_type":"SELLER","actor_name":"Ada’s Corner Store","description":"Handed to the courier.","created_at":"2025-03-05T15:07:00Z"},
            {"event_type":"ORDER_PAID","actor_type":"SYSTEM","description":"Payment received.","created_at":"2025-03-04T10:00:00Z"},
            {"event_type":"ORDER_PLACED","actor_type":"BUYER","description":"Order placed.","created_at":"2025-03-04T09:58:00Z"}]})");
    });
}

// Scrolls the sub-order page so that the part named `name` is near the top.
std::function<bool()> scrolledTo(const QString& name)
{
    // Returns false until the Flickable and the named part both exist, the part is visible and the
    // part has a height. Only then does it scroll and return true.
    return [name] {
        auto* flick = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("subOrderScroll"));
        auto* part = MyApp::root()->findChild<QQuickItem*>(name);
        if (!flick || !part || !part->isVisible() || part->height() <= 0)
            return false;
        // The part's origin is mapped into the Flickable's contentItem, whose coordinates are the
        // ones contentY uses.
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = part->mapToItem(content, QPointF(0, 0)).y();
        // The largest scroll. For example, contentHeight 2000 in a 900-high view gives 1100.
        // Content shorter than the view gives 0.
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        // Leaves 16 pixels above the part, clamped to the range. A part at y 10 gives 0, and a
        // part at y 1500 with a largest scroll of 1100 gives 1100.
        flick->setProperty("contentY", std::clamp<qreal>(y - 16, 0, most));
        return true;
    };
}

QList<GalleryCase> subOrderPageCases()
{
    // wide adds a 1200-wide picture next to the 450-wide one.
    struct State { const char* name; QVariantMap record; bool wide; };
    // The SHIPPED states cover the countdown bands through auto_confirm_at: 30 hours ahead with a
    // pending extension, 5 hours ahead, and 2 hours past. The dispute states differ in
    // current_turn, initiator and winner.
    const QList<State> states = {
        {"pending", galleryRecord("PENDING"), true},
        {"paid-active", galleryRecord("PAID"), false},
        {"shipped-under-48h-pending", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h30"}, {"extension_status", "PENDING"}, {"extension_count", 1}}), false},
        {"shipped-expiring-soon", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h5"}}), false},
        {"shipped-expired", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h-2"}}), false},
        {"delivered", galleryRecord("DELIVERED", {{"delivered_at", "+h-10"}}), true},
        {"completed", galleryRecord("COMPLETED"), false},
        {"cancelled", galleryRecord("CANCELLED"), false},
        {"dispute-awaiting-seller", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("WAITING_RESPONDENT")}}), false},
        {"dispute-response-required", galleryRecord("DELIVERED", {{"delivered_at", "+h-10"}, {"active_dispute", galleryDispute("WAITING_RESPONDENT", "SELLER")}}), true},
        {"dispute-ai-analysis", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("AI_ANALYSIS")}}), false},
        {"dispute-buyer-won", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("DISPUTE_BUYER_WON")}}), false},
        {"dispute-seller-won", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("DISPUTE_SELLER_WON")}}), false},
        {"dispute-escalated", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("HUMAN_ESCALATED")}}), false},
        {"dispute-closed-by-admin", galleryRecord("PAID", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "NONE")}}), false},
        {"dispute-resolved", galleryRecord("PAID", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "BUYER")}}), false},
        {"dispute-other-stage", galleryRecord("PAID", {{"active_dispute", galleryDispute("MEDIATION")}}), false},
    };
    QList<GalleryCase> cases;
    for (const State& state : states) {
        const QVariantMap arguments{{"sub_order", state.record}, {"default_currency", "NGN"}};
        const QString name = QString::fromLatin1(state.name);
        // The narrow picture shows the part the state changes: the dispute
        // panel, else the countdown and the actions.
        const std::function<bool()> ready = name.startsWith(QLatin1String("dispute"))                     ? scrolledTo("disputePanel")
                                            : name == QLatin1String("pending") || name == QLatin1String("completed") || name == QLatin1String("cancelled")
                                                ? std::function<bool()>{}
                                                : scrolledTo("subOrderCountdown");
        // Only the 450-wide picture gets the scroll callback. The 1200-wide case passes none.
        cases << GalleryCase{"/customer-sub-order-detail", arguments, {450, 900}, subOrderFixture, signedIn, 1200,
                             QStringLiteral("sub-order-%1-450").arg(name), {}, {}, {}, ready};
        if (state.wide)
            cases << GalleryCase{"/customer-sub-order-detail", arguments, {1200, 900}, subOrderFixture, signedIn, 1200,
                                 QStringLiteral("sub-order-%1-1200").arg(name)};
    }
    // No sub_order argument at all, with no fixture.
    cases << GalleryCase{"/customer-sub-order-detail", {}, {450, 800}, {}, signedIn, 600, "sub-order-no-data-450"};
    // The reload could not be made: the record stays under the notice.
    const auto unreachable = [](FakeBackend& b) {
        subOrderFixture(b);
        // The my-orders/ answer is cut through cutAfter = 3, so the reload the page asks for
        // cannot complete. The timeline under my-sub-orders/ still comes from subOrderFixture.
        b.onPrefix("GET", "/api/marketplace/my-orders/", [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json("{\"status\":\"success\"}");
            cut.cutAfter = 3;
            return cut;
        });
    };
    // The record carries order_id ord-1, which gives the page an order to reload under my-orders/.
    cases << GalleryCase{"/customer-sub-order-detail",
                         {{"sub_order", galleryRecord("SHIPPED", {{"order_id", "ord-1"}})}, {"default_currency", "NGN"}},
                         {450, 900}, unreachable, signedIn, 1500, "sub-order-reload-failed-450"};
    return cases;
}

// The customer's orders tab: a sub-order in every status (and one without),
// a card with more than three items, pictures and the bag placeholder; the
// empty notice; the sub-order dialogs; the countdown widgets in every band.
QByteArray customerSubOrders()
{
    // Eight sub-orders, one per status; the last has an empty status, so it gets no status key.
    // The number of lines is 5 for i = 3, else 1 + i % 3: i = 0 gives 1, i = 1 gives 2, i = 2
    // gives 3, and i = 7 gives 2.
    QJsonArray items;
    const QStringList statuses{"PENDING", "PAID", "SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED", ""};
    for (int i = 0; i < statuses.size(); ++i) {
        QJsonArray lines;
        const int count = i == 3 ? 5 : 1 + i % 3;
        for (int j = 0; j < count; ++j)
            lines.append(QJsonObject{{"listing_name", QStringLiteral("Ofada rice, stone-free bag %1").arg(j + 1)},
                                     {"quantity", 1 + j},
                                     {"unit_price_at_sale", 125000 + 5000 * j},
                                     {"media_url", j % 2 == 0 ? QStringLiteral("BACKEND/media/%1.png").arg(j) : QString()}});
        // i = 1 has a long business name and i = 2 is in GHS. Totals step by 1000 from 1234567.
        QJsonObject s{{"id", QStringLiteral("so-%1").arg(i)},
                      {"order_id", QStringLiteral("ord-%1").arg(i)},
                      {"order_num", QStringLiteral("SO-2025%1").arg(i)},
                      {"business_name", i == 1 ? QStringLiteral("Mama Put Provisions and Household Goods of Yaba") : QStringLiteral("Ikeja Gadget Hub")},
                      {"business_currency", i == 2 ? "GHS" : "NGN"},
                      {"total_amount", 1234567 + i * 1000},
                      {"created_at", "2025-03-05T15:07:00Z"},
                      {"items", lines}};
        if (!statuses[i].isEmpty())
            s["status"] = statuses[i];
        items.append(s);
    }
    // ALL counts all 8 sub-orders, and each named status counts 1. The entry without a status is
    // included only in ALL.
    const QJsonObject counts{{"ALL", 8}, {"PENDING", 1}, {"PAID", 1}, {"SHIPPED", 1}, {"DELIVERED", 1},
                             {"COMPLETED", 1}, {"DISPUTED", 1}, {"CANCELLED", 1}};
    return QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"items", items}, {"status_counts", counts}}}})
        .toJson(QJsonDocument::Compact);
}

// homeFixture answers the home page first. my-sub-orders then gets either the eight sub-orders or
// an empty list with empty status_counts.
std::function<void(FakeBackend&)> ordersFixture(bool empty)
{
    return [empty](FakeBackend& b) {
        homeFixture(b);
        QByteArray body = empty ? QByteArray("{\"status\":\"success\",\"data\":{\"items\":[],\"status_counts\":{}}}")
                                : customerSubOrders();
        // Uses this backend's own origin for the BACKEND token in the media URLs.
        body.replace("BACKEND", b.origin().toUtf8());
        b.on("GET", "/api/marketplace/my-sub-orders", 200, body);
    };
}

// Does nothing when no MarketplaceHomeController is registered. Otherwise it taps tab index 2; the
// quotes cases tap index 4.
void ordersTab()
{
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->onTabTapped(2);
}

// Opens the dialog 900 ms later, after the orders tab has been switched. The captured pointer is
// the string literal each caller passes.
void ordersDialog(const char* qml)
{
    later(900, [qml] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/orders/") + QLatin1String(qml)));
    });
}

// DeliveryCountdownCard in four bands: 5 days plus 3723000 ms (1 h 2 min 3 s), 30 hours, 3 hours
// plus 125000 ms (2 min 5 s), and one hour past. Two of these have extend actions.
// DisputeCountdownWidget appears at 1 day plus 303000 ms (5 min 3 s), 45 s, and 1 s past. All
// targets are computed from Date.now() at load.
const QString kCountdowns = QStringLiteral(
    "import QtQuick\n"
    "import QtQuick.Layouts\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Flickable {\n"
    "  contentHeight: column.implicitHeight + 32\n"
    "  ColumnLayout {\n"
    "    id: column\n"
    "    x: 16; y: 16; width: parent.width - 32; spacing: 14\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Countdown'; targetDate: new Date(Date.now() + 5 * 86400000 + 3723000);\n"
    "      canExtend: true; extendAction: function() {} }\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Countdown'; targetDate: new Date(Date.now() + 30 * 3600000) }\n"
    "    DeliveryCountdownCard { title: 'Auto Fund Release Countdown'; targetDate: new Date(Date.now() + 3 * 3600000 + 125000) }\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Deadline'; targetDate: new Date(Date.now() - 3600000);\n"
    "      canExtend: true; extendAction: function() {} }\n"
    "    Flow { Layout.fillWidth: true; spacing: 12\n"
    "      DisputeCountdownWidget { label: 'Time left to submit response'; deadline: new Date(Date.now() + 86400000 + 303000) }\n"
    "      DisputeCountdownWidget { label: 'Wallet disbursement in:'; deadline: new Date(Date.now() + 45000) }\n"
    "      DisputeCountdownWidget { label: 'Time left to escalate'; deadline: new Date(Date.now() - 1000) }\n"
    "    }\n"
    "  }\n"
    "}\n");

// Each width gives the orders tab and the countdown sheet. The empty list is shown only at 1400,
// and each dialog only at the one width named in its picture.
QList<GalleryCase> customerOrderCases()
{
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        // afterOpen runs ordersTab. Its first argument is true in every case here.
        cases.append({"/marketplace-home", {}, size, ordersFixture(false), afterOpen(true, ordersTab), 2500,
                      "customer-orders" + suffix});
        // No route. Inline QML in a 1100-high window, so the whole countdown column fits.
        cases.append({{}, {}, QSize(size.width(), 1100), {}, {}, 500, "countdown-widgets" + suffix, kCountdowns});
    }
    cases.append({"/marketplace-home", {}, {1400, 800}, ordersFixture(true), afterOpen(true, ordersTab), 2500,
                  "customer-orders-empty-1400"});
    // The tab is switched first, and the dialog is then opened 900 ms later by ordersDialog.
    cases.append({"/marketplace-home", {}, {450, 800}, ordersFixture(false),
                  afterOpen(true, [] { ordersTab(); ordersDialog("ConfirmReceiptDialog.qml"); }), 3000,
                  "confirm-receipt-dialog-450"});
    cases.append({"/marketplace-home", {}, {1400, 800}, ordersFixture(false),
                  afterOpen(true, [] { ordersTab(); ordersDialog("ExtendDeliveryDialog.qml"); }), 3000,
                  "extend-delivery-dialog-1400"});
    return cases;
}


// The customer's quotes page in its three states: quotes in every state,
// none, and a failed load.
std::function<void(FakeBackend&)> customerQuotesFixture(int status, QByteArray body)
{
    // The body is captured by value, so each fixture keeps its own copy after the caller's array
    // goes away.
    return [status, body](FakeBackend& b) { b.on("GET", "/api/quotes/my", status, body); };
}

QList<GalleryCase> customerQuoteCases()
{
    // Six quotes. cq-1 is REPLIED with a price, and cq-2 is QUOTED in GHS. cq-3 is REPLIED with no
    // price. cq-4 has only an id and a listing, with no status, business name or price. The last
    // two are ACCEPTED and REJECTED.
    const QByteArray quotes =
        "{\"status\":\"success\",\"data\":["
        "{\"id\":\"cq-1\",\"status\":\"REPLIED\",\"listing_id\":\"l-1\",\"listing_name\":\"Deep cleaning of a 3-bedroom flat\","
        "\"business_id\":\"b-3\",\"business_name\":\"SparkleCo Cleaning\",\"customer_notes\":\"Saturday morning, pets at home.\","
        "\"quoted_price\":4500000,\"currency\":\"NGN\",\"seller_reply\":\"Two cleaners for about five hours, materials included.\"},"
        "{\"id\":\"cq-2\",\"status\":\"QUOTED\",\"listing_id\":\"l-2\",\"listing_name\":\"Garden upkeep\",\"business_id\":\"b-4\","
        "\"business_name\":\"Accra Fresh Mart\",\"customer_notes\":\"Monthly visit.\",\"quoted_price\":125000,\"currency\":\"GHS\"},"
        "{\"id\":\"cq-3\",\"status\":\"REPLIED\",\"listing_id\":\"l-3\",\"listing_name\":\"Tailoring\",\"business_id\":\"b-5\","
        "\"business_name\":\"Balogun Textiles\",\"customer_notes\":\"Two dresses.\"},"
        "{\"id\":\"cq-4\",\"listing_id\":\"l-4\",\"listing_name\":\"Fan repair\",\"business_id\":\"b-6\"},"
        "{\"id\":\"cq-5\",\"status\":\"ACCEPTED\",\"listing_id\":\"l-5\",\"listing_name\":\"Solar installation\","
        "\"business_id\":\"b-7\",\"business_name\":\"Solar Naija\",\"quoted_price\":35000000,\"currency\":\"NGN\"},"
        "{\"id\":\"cq-6\",\"status\":\"REJECTED\",\"listing_id\":\"l-6\",\"listing_name\":\"Logo design\","
        "\"business_id\":\"b-8\",\"business_name\":\"Aba Crafts\",\"customer_notes\":\"Blue and gold.\"}]}";
    // These cases load the quotes view by URL through the page field, not by a route.
    const QUrl page(QStringLiteral("qrc:/activities/quotes/CustomerQuotesView.qml"));
    // The setup step returns a coroutine that only awaits signedIn.
    const auto before = []() -> QCoro::Task<void> { co_await signedIn(); };
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        // No route or arguments. The page is assigned after construction.
        GalleryCase list{{}, {}, size, customerQuotesFixture(200, quotes), before, 1200, "customer-quotes" + suffix};
        list.page = page;
        cases.append(list);
    }
    // An empty data array, giving the empty notice.
    GalleryCase empty{{}, {}, {1400, 800}, customerQuotesFixture(200, "{\"status\":\"success\",\"data\":[]}"), before,
                      1200, "customer-quotes-empty-1400"};
    empty.page = page;
    cases.append(empty);
    // A 503 with a message, giving the error state.
    GalleryCase failed{{}, {}, {450, 800},
                       customerQuotesFixture(503, "{\"status\":\"error\",\"message\":\"The service is busy. Try again shortly.\"}"),
                       before, 1200, "customer-quotes-error-450"};
    failed.page = page;
    cases.append(failed);
    // Quotes as a tab of the home, with its rail (wide) or drawer (narrow).
    const auto quotesTab = afterOpen(true, [] {
        if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
            home->onTabTapped(4);
    });
    // Names carry both dimensions, e.g. "home-quotes-tab-1366x768".
    for (const QSize size : {QSize(450, 800), QSize(1366, 768)}) {
        // The home page's answers plus the quotes list, registered on the same backend.
        const auto fixture = [quotes](FakeBackend& b) {
            homeFixture(b);
            customerQuotesFixture(200, quotes)(b);
        };
        cases.append(GalleryCase{"/marketplace-home", {}, size, fixture, quotesTab, 2500,
                                 QStringLiteral("home-quotes-tab-%1x%2").arg(size.width()).arg(size.height())});
    }
    return cases;
}

// ---- the business's orders

// The business's orders of one status: "data" (a status's cards), "empty"
// or "error".
void businessOrdersAnswers(FakeBackend& b, const QString& state)
{
    // businessAnswers registers the business's base answers before the orders handler.
    businessAnswers(b);
    b.on("GET", "/api/business-orders", [state](const RecordedRequest& r) {
        // "error" answers 503 before the query is read, so every status chip fails.
        if (state == QLatin1String("error"))
            return FakeResponse::json(503, "{\"status\":\"error\",\"message\":\"Orders could not be loaded. Try again shortly.\"}");
        // Each card's status is copied from the request's status query, so whichever chip is asked
        // for gets cards of that status.
        const QString status = r.query.value(QStringLiteral("status"));
        QJsonArray items;
        if (state == QLatin1String("data")) {
            const char* names[] = {"Chioma Eze", "Tunde Bakare", "Ngozi Obi", "Emeka Umeh"};
            for (int i = 0; i < 4; ++i) {
                // Card i was created (i + 1) x 20 hours ago, i.e. 20, 40, 60 and 80 hours. The
                // same time is used for delivered_at.
                const QString at = QDateTime::currentDateTimeUtc().addSecs(-(i + 1) * 20 * 3600).toString(Qt::ISODate);
                // Totals fall by 312500 per card: 2463750, 2151250, 1838750, 1526250.
                items.append(QJsonObject{{"id", QStringLiteral("bso-g%1").arg(i + 1)},
                                         {"order_num", QStringLiteral("ORD-3100%1").arg(i + 1)},
                                         {"status", status},
                                         {"customer_name", names[i]},
                                         {"created_at", at},
                                         {"delivered_at", at},
                                         {"total_amount", 2463750 - i * 312500},
                                         {"business_currency", "NGN"}});
            }
        }
        // "empty", or any other state but "data", returns an empty items array.
        return FakeResponse::json(QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"items", items}}}}).toJson());
    });
}

// A sub-order of the business in `status` (the customer page's sample with
// the business's keys).
QVariantMap businessGalleryRecord(const QString& status, const QVariantMap& more = {})
{
    // Builds on galleryRecord, so "+h" strings and dispute maps in `more` are handled the same
    // way. The inserts below come after, so `more` cannot change the id, order_num, customer, fee
    // or items.
    QVariantMap r = galleryRecord(status, more);
    r.insert("id", "bso-g1");
    r.insert("order_num", "ORD-31001");
    r.insert("customer_name", "Chioma Eze");
    r.insert("user_id", "u-55");
    r.insert("transaction_fee", 22500);
    // The business's items use package_name, unit_price and total_price instead of the customer's
    // listing keys. The second item keeps the quote details.
    r.insert("items", QVariantList{QVariantMap{{"package_name", "Premium Parboiled Rice 50kg"}, {"quantity", 1},
                                               {"unit_price", 1500000}, {"total_price", 1500000},
                                               {"media_url", galleryBackendOrigin() + "/pictures/1.png"}},
                                   QVariantMap{{"package_name", "Kitchen tiling (custom quote)"}, {"quantity", 1},
                                               {"unit_price", 750000}, {"total_price", 750000},
                                               {"quote_details", QVariantMap{{"customer_notes", "Tile the 3 x 4 m kitchen floor."},
                                                                             {"seller_reply", "Tiles and grout included; two days on site."}}}}});
    return r;
}

// Serves one sub-order under the fixed id bso-g1, the id every business case passes as subOrderId.
std::function<void(FakeBackend&)> businessSubOrderFixture(QVariantMap record, int status = 200)
{
    return [record, status](FakeBackend& b) {
        businessAnswers(b);
        GeneratedPictures::serve(b);
        // With 200 the record is sent as the data object through fromVariantMap. Any other status
        // sends the not-found error body with that status.
        const QByteArray body = status == 200
            ? QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject::fromVariantMap(record)}}).toJson()
            : QByteArray("{\"status\":\"error\",\"message\":\"Sub-order not found\"}");
        b.on("GET", "/api/business-orders/bso-g1", status, body);
        // The timeline always answers 200 with three events, even when the sub-order itself gets a
        // 404.
        b.on("GET", "/api/business-orders/bso-g1/timeline", 200, R"({"status":"success","data":[
            {"event_type":"EXTENSION_REQUESTED","actor_type":"BUYER","description":"The buyer asked for 4 more days.","created_at":"2025-03-06T08:00:00Z"},
            {"event_type":"ORDER_SHIPPED","actor_type":"SELLER","actor_name":"Ada’s Corner Store","description":"Handed to the courier.","created_at":"2025-03-05T15:07:00Z"},
            {"event_type":"ORDER_PAID","actor_type":"SYSTEM","description":"Payment received.","created_at":"2025-03-04T10:00:00Z"}]})");
    };
}

// The delivery PIN dialog as the page opens it, shortly after it opened.
std::function<QCoro::Task<void>()> withPinDialog(std::function<QCoro::Task<void>()> member, bool onList)
{
    // The dialog is scheduled before the setup is awaited, so its delay counts from the start of
    // the setup: 2400 ms over the list, 1500 ms on the page.
    return [member, onList]() -> QCoro::Task<void> {
        later(onList ? 2400 : 1500, [onList] {
            // Over the list, the dialog gets only a null submit. On the page, it gets the message,
            // button text, field label and counter.
            QVariantMap props{{"submit", QVariant()}};
            if (!onList) {
                props = {{"message", "Enter the 4-digit PIN provided by the customer to mark this order as DELIVERED."},
                         {"confirmText", "Verify"}, {"fieldLabel", "Delivery PIN"}, {"showCounter", true}};
            }
            MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/orders/DeliveryPinDialog.qml")), props);
        });
        // Runs the given setup step after scheduling, so signing in and opening the tab happen
        // under the pending dialog.
        co_await member();
    };
}

QList<GalleryCase> businessOrderCases()
{
    QList<GalleryCase> cases;
    // The orders tab: paid cards, delivered cards with the release countdown,
    // none, a failed load; the PIN dialog over the list.
    const auto tab = [](const char* state) {
        return std::function<void(FakeBackend&)>([state](FakeBackend& b) { businessOrdersAnswers(b, QString::fromLatin1(state)); });
    };
    // Opens the orders tab through businessTab. PAID leaves the controller's tab as it is, and any
    // other chip calls setTab.
    const auto onTab = [](const char* chip) {
        return businessTab(QStringLiteral("orders"), [chip] {
            if (QString::fromLatin1(chip) == QLatin1String("PAID"))
                return;
            if (auto* c = ServiceRegistry::instance().find<BusinessOrdersController>())
                c->setTab(QString::fromLatin1(chip));
        });
    };
    // Widths below 600 add "-narrow" to the name, so 450 gets it and 1200 does not.
    for (const QSize size : {QSize(1200, 800), QSize(450, 800)}) {
        const QString suffix = size.width() < 600 ? QStringLiteral("-narrow") : QString();
        cases << GalleryCase{"/business-home", {}, size, tab("data"), onTab("PAID"), 2000, "business-orders" + suffix};
        // DELIVERED cards show the release countdown. This case is given a larger number than the
        // PAID ones, 2400 against 2000.
        cases << GalleryCase{"/business-home", {}, size, tab("data"), onTab("DELIVERED"), 2400,
                             "business-orders-delivered" + suffix};
        cases << GalleryCase{"/business-home", {}, size, tab("empty"), onTab("PAID"), 2000,
                             "business-orders-empty" + suffix};
        cases << GalleryCase{"/business-home", {}, size, tab("error"), onTab("PAID"), 2000,
                             "business-orders-error" + suffix};
    }
    // The PIN dialog, opened over the list of SHIPPED cards.
    cases << GalleryCase{"/business-home", {}, {450, 800}, tab("data"), withPinDialog(onTab("SHIPPED"), true),
                         3200, "business-orders-pin-dialog-narrow"};

    // The sub-order page in the states that change its layout.
    struct State { const char* name; QVariantMap record; const char* scrollTo; bool wide; };
    // completed sets auto_confirm_at to a null QVariant, which replaces the future time from
    // galleryRecord. shipped-extension asks for 4 days with a pending extension.
    const QList<State> states = {
        {"paid", businessGalleryRecord("PAID"), nullptr, true},
        {"shipped-extension", businessGalleryRecord("SHIPPED", {{"auto_confirm_at", "+h30"}, {"extension_status", "PENDING"},
                                                                {"requested_extension_days", 4}}), "extensionPanel", true},
        {"delivered", businessGalleryRecord("DELIVERED", {{"delivered_at", "+h-10"}}), "fundsPanel", false},
        {"completed", businessGalleryRecord("COMPLETED", {{"auto_confirm_at", QVariant()}}), nullptr, false},
        {"dispute-response-required", businessGalleryRecord("DISPUTED", {{"active_dispute", galleryDispute("WAITING_RESPONDENT")}}),
         "disputePanel", false},
        {"dispute-lost", businessGalleryRecord("DISPUTED", {{"active_dispute", galleryDispute("DISPUTE_BUYER_WON")}}),
         "disputePanel", true},
        {"dispute-closed-by-admin", businessGalleryRecord("SHIPPED", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "NONE")}}),
         "disputePanel", false},
    };
    // The same ADMIN member setup is used by every business sub-order case.
    const auto member = businessMember(QStringLiteral("ADMIN"));
    for (const State& state : states) {
        const QVariantMap arguments{{"subOrderId", "bso-g1"}};
        const QString name = QString::fromLatin1(state.name);
        // A state without scrollTo gets no callback, so the page is pictured from the top.
        const std::function<bool()> ready = state.scrollTo ? scrolledTo(QString::fromLatin1(state.scrollTo)) : std::function<bool()>{};
        // As with the customer's page, the callback is passed only to the 450-wide case.
        cases << GalleryCase{"/business-sub-order-detail", arguments, {450, 900}, businessSubOrderFixture(state.record), member,
                             1400, QStringLiteral("business-sub-order-%1-450").arg(name), {}, {}, {}, ready};
        if (state.wide)
            cases << GalleryCase{"/business-sub-order-detail", arguments, {1200, 900}, businessSubOrderFixture(state.record),
                                 member, 1400, QStringLiteral("business-sub-order-%1-1200").arg(name)};
    }
    // Escalating asks first.
    const QVariantMap lost = businessGalleryRecord("DISPUTED", {{"active_dispute", galleryDispute("DISPUTE_BUYER_WON")}});
    // Presses the escalate button on the lost-dispute page through pressFirst, with 1500 given to
    // thenSteps, so the confirmation the page asks for first is pictured.
    for (const QSize size : {QSize(450, 900), QSize(1200, 900)})
        cases << GalleryCase{"/business-sub-order-detail", {{"subOrderId", "bso-g1"}}, size, businessSubOrderFixture(lost),
                             thenSteps(member, {pressFirst(QStringLiteral("escalateButton"))}, 1500), 2200,
                             QStringLiteral("escalate-confirm-dialog-%1").arg(size.width())};
    // An empty record with status 404, so the page shows its load error.
    cases << GalleryCase{"/business-sub-order-detail", {{"subOrderId", "bso-g1"}}, {450, 800},
                         businessSubOrderFixture({}, 404), member, 1400, "business-sub-order-load-error-450"};
    // The PIN dialog over a SHIPPED sub-order page, opened 1500 ms after the setup starts.
    cases << GalleryCase{"/business-sub-order-detail", {{"subOrderId", "bso-g1"}}, {450, 900},
                         businessSubOrderFixture(businessGalleryRecord("SHIPPED")), withPinDialog(member, false), 2200,
                         "business-sub-order-pin-dialog-450"};
    return cases;
}
