// The customer's sub-order page ("/customer-sub-order-detail") in the real
// QML with its controller against the fake backend: what it shows of the
// record and the timeline, the empty page, and its controls reaching their
// actions: Confirm Receipt through its dialog, a review through the sheet,
// Dispute through the real dispute page (the panel follows the reload), and
// Submit Evidence opening that page in evidence mode.
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <mutex>

#include "api/api_types.h"
#include "controllers/orders/customer_sub_order_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using pagecheck::J;

namespace {
// Turns JSON text into the QVariantMap form the page receives as its sub_order argument.
QVariantMap R(const QByteArray& json)
{
    return toVariant(parseJson(json)).toMap();
}

// The shared record, written with single quotes and always passed through J before parsing. It is
// SHIPPED, carries a PIN and a protection time far in the future, and is priced in NGN. Amounts
// are in minor units: total_amount 92500 shows as ₦925.00. It has a subtotal and a service fee but
// no VAT or gateway fee.
const char* kRecord =
    "{'id':'so-1','order_id':'ord-1','order_num':'SO-1','status':'SHIPPED','business_id':'biz-1',"
    "'business_name':'Mama Put','business_currency':'NGN','delivery_pin':'4821','auto_confirm_at':'2099-01-01T00:00:00Z',"
    "'subtotal':90000,'service_fee':2500,'total_amount':92500,"
    "'items':[{'listing_id':'L1','listing_name':'Ofada rice','unit_price_at_sale':45000,'quantity':2,'line_total':90000}]}";
} // namespace

// Drives the real page through PageHarness against FakeBackend. m_record is the backend's copy of
// the sub-order: the order-detail handler answers with it, and POST handlers change it. A reload
// after an action therefore shows the new state.
class TestSubOrderPage : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // The open page, replaced by each open() and dropped in cleanup() before the app is reset.
    std::unique_ptr<PageHarness> h;
    // The backend's copy of the sub-order, as the order detail answers it.
    std::mutex m_mutex;
    // Every handler reads or writes this only while holding m_mutex, as setRecord does.
    QJsonObject m_record;

    // Replaces the record the order-detail handler serves from now on.
    void setRecord(const QJsonObject& record)
    {
        std::lock_guard lock(m_mutex);
        m_record = record;
    }
    void open(const QVariantMap& arguments)
    {
        h = PageHarness::openOver({900, 1000}, u"/base"_s, u"/customer-sub-order-detail"_s, arguments);
        QVERIFY(h);
        h->context()->messenger->setHandler(
            u"file_selector"_s, [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) { r->success(QVariant()); });
    }
    // Passes USD as default_currency while the record says NGN. The ₦ total in showsTheRecord
    // therefore shows that the record's currency wins.
    void openRecord()
    {
        open({{"sub_order", R(J(kRecord))}, {"default_currency", "USD"}});
    }
    // Dismisses any snackbar left from an earlier step, then waits up to ten seconds for the named
    // item to be visible and enabled. It returns false if that never happens, otherwise whether
    // the click landed.
    bool press(const QString& name)
    {
        Snackbar::instance()->dismiss();
        QQuickItem* item = nullptr;
        if (!QTest::qWaitFor([&] { item = h->findItem(name); return item && item->isVisible() && item->isEnabled(); }, 10000))
            return false;
        return h->clickInView(item);
    }
    CustomerSubOrderDetailController* controller()
    {
        return ServiceRegistry::instance().find<CustomerSubOrderDetailController>();
    }

private slots:
    // Runs once: routes requests to the fake backend, starts a session, and registers /base as the
    // route every page opens over.
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/base"_s});
    }
    // Each test starts from cleared handlers and log and a fresh copy of kRecord. The order detail
    // of ord-1 wraps whatever m_record holds at request time as its only sub-order. The timeline
    // answers two events, newest first.
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        setRecord(QJsonDocument::fromJson(J(kRecord)).object());
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", [this](const RecordedRequest&) {
            std::lock_guard lock(m_mutex);
            return FakeResponse::json(QJsonDocument(QJsonObject{
                {"status", "success"}, {"data", QJsonObject{{"id", "ord-1"}, {"sub_orders", QJsonArray{m_record}}}}}).toJson());
        });
        m_backend.on("GET", "/api/marketplace/my-sub-orders/so-1/timeline", 200,
                     J("{'status':'success','data':[{'event_type':'ORDER_SHIPPED','actor_type':'SELLER','description':'On its way.'},"
                       "{'event_type':'ORDER_PLACED','actor_type':'BUYER'}]}"));
        // A single "now" is used for both tokens: the access token expires in an hour, the refresh
        // token in a day.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-1"}}));
        Snackbar::instance()->dismiss();
    }
    // The page goes before the app is reset, and the session is cleared last so the next init()
    // sets fresh tokens.
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
    }

    void showsTheRecord()
    {
        openRecord();
        // Waiting for the second timeline card means the timeline request has answered before
        // anything else is read.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"timelineCard_1"_s), 10000);
        QCOMPARE(h->text(u"businessName"_s), u"Mama Put"_s);
        QCOMPARE(h->text(u"subOrderStatusText"_s), u"SHIPPED"_s);
        QVERIFY(h->shown(u"deliveryPinBox"_s));
        QCOMPARE(h->text(u"deliveryPin"_s), u"4821"_s);
        // 92500 minor units in the record's NGN, regardless of the USD default.
        QCOMPARE(h->findItem(u"subOrderTotal"_s)->property("amount").toString(), u"₦925.00"_s);
        QCOMPARE(h->findItem(u"summaryRow_1"_s)->property("label").toString(), u"Service Fee:"_s);
        // The record has only a subtotal and a service fee, so no third summary row is built.
        QVERIFY(!h->findItem(u"summaryRow_2"_s));
        QVERIFY(h->shown(u"subOrderCountdown"_s));
        QVERIFY(h->shown(u"confirmReceiptAction"_s));
        QVERIFY(h->shown(u"chatButton"_s));
        QVERIFY(h->shown(u"disputeButton"_s));
        QVERIFY(!h->shown(u"disputePanel"_s));
        QVERIFY(!h->shown(u"paymentPendingCard"_s));
        // The first event, ORDER_SHIPPED, gets its display title rather than the raw event type.
        QCOMPARE(h->text(u"timelineTitle_0"_s), u"Order Shipped & In Transit"_s);
    }

    // The page's first layout, before any scrolling, with items of short
    // and long names: no two rows' texts or controls lie over each other,
    // and a name's box is one or two lines high (it was hundreds of pixels
    // tall, over the next items and the totals, until the page scrolled).
    void firstLayoutKeepsRowsApart_data()
    {
        // Wide, narrow and short windows, since wrapping and row heights change with width.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("narrow") << QSize(450, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void firstLayoutKeepsRowsApart()
    {
        QFETCH(QSize, size);
        // Short names mixed with one long enough to wrap, so a wrapped name must still leave room
        // for the rows after it.
        const QStringList names{u"Premium Chin chin 500g"_s, u"Rice"_s,
                                u"Hand-woven Aso Oke wedding fabric, six yards, gold and deep blue with silver thread"_s,
                                u"Zobo"_s};
        QJsonArray items;
        // Prices step by 33500 from 435000: 435000, 468500, 502000 and 535500 minor units, each
        // with quantity one.
        for (int i = 0; i < names.size(); ++i)
            items.append(QJsonObject{{"listing_id", u"L%1"_s.arg(i)}, {"listing_name", names[i]},
                                     {"unit_price_at_sale", 435000 + i * 33500}, {"quantity", 1},
                                     {"line_total", 435000 + i * 33500}});
        QJsonObject record = QJsonDocument::fromJson(J(kRecord)).object();
        // DELIVERED gives every item a write-review button. The extra fees add more summary rows
        // to the totals being checked.
        record["status"] = "DELIVERED";
        record["items"] = items;
        record["business_vat"] = 51375;
        record["payment_gateway_fee"] = 10275;
        record["service_vat"] = 1028;
        // The reload answers the same record, so the layout does not change after it arrives.
        setRecord(record);
        h = PageHarness::openOver(size, u"/base"_s, u"/customer-sub-order-detail"_s,
                                  {{"sub_order", record.toVariantMap()}, {"default_currency", "NGN"}});
        QVERIFY(h);
        // writeReviewButton_3 belongs to the last item, so every row has been built before waiting
        // for idle.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"writeReviewButton_3"_s), 10000);
        QVERIFY(h->waitIdle());

        // Every visible text and control of the items and totals, in the
        // window's coordinates.
        QList<QPair<QString, QRectF>> boxes;
        QList<QRectF> nameBoxes;
        // Walks the scene depth-first and skips invisible subtrees. It stops at a wanted item of
        // non-zero size so that item's inner texts are not counted again. Zero-size items are
        // passed through and their children walked.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            const QString name = item->objectName();
            const bool wanted = name == u"itemName"_s || name == u"itemPriceLine"_s || name == u"itemLineTotal"_s
                                || name.startsWith(u"writeReviewButton_"_s) || name.startsWith(u"summaryRow_"_s)
                                || name == u"subOrderTotal"_s || name == u"subOrderNumber"_s;
            if (wanted && item->width() > 0 && item->height() > 0) {
                // Scene coordinates put boxes from different rows and parents on one common grid.
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                // The text is kept in the label only to name the offending pair in a failure
                // message.
                boxes.append({name + u" "_s + item->property("text").toString(), box});
                if (name == u"itemName"_s)
                    nameBoxes.append(box);
                return;
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(h->window()->contentItem());
        // One name box per item shows that every item was laid out and visible.
        QCOMPARE(nameBoxes.size(), names.size());
        // The line height comes from the first item name's font and applies to all names.
        const qreal line = QFontMetricsF(h->findItem(u"itemName"_s)->property("font").value<QFont>()).lineSpacing();
        // Between 0.9 and 2.2 lines allows one or two lines with some slack for rounding and
        // padding.
        for (const QRectF& box : nameBoxes)
            QVERIFY2(box.height() >= line * 0.9 && box.height() <= line * 2.2,
                     qPrintable(u"a name %1 high, a line %2"_s.arg(box.height()).arg(line)));
        // Every pair is checked once. An overlap under one pixel in either direction passes, so
        // boxes that only touch at an edge are allowed.
        for (int i = 0; i < boxes.size(); ++i) {
            for (int j = i + 1; j < boxes.size(); ++j) {
                const QRectF overlap = boxes[i].second.intersected(boxes[j].second);
                QVERIFY2(overlap.width() < 1 || overlap.height() < 1,
                         qPrintable(u"%1 over %2"_s.arg(boxes[i].first, boxes[j].first)));
            }
        }
    }

    void withoutArguments()
    {
        open({});
        QTRY_VERIFY(h->shown(u"noSubOrderText"_s));
        QCOMPARE(h->text(u"noSubOrderText"_s), u"No Sub Order Data"_s);
        // With no sub_order argument the page shows only the empty text, never the scroll view.
        QVERIFY(!h->shown(u"subOrderScroll"_s));
    }

    // A reload without an answer keeps the record and says so; Retry loads
    // it again.
    void reloadFailureIsShown()
    {
        // The normal handler is kept so it can be restored before Retry.
        const FakeHandler answer = m_backend.handler("GET", "/api/marketplace/my-orders/ord-1");
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json(J("{'status':'success','data':{}}"));
            // The reply is cut off partway, so the reload fails instead of answering an empty
            // order.
            cut.cutAfter = 5;
            return cut;
        });
        openRecord();
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"detailErrorBox"_s), 10000);
        QCOMPARE(h->text(u"detailErrorText"_s), u"Could not refresh this order. Check your connection and try again."_s);
        QCOMPARE(h->text(u"businessName"_s), u"Mama Put"_s);   // the record stays
        // Restoring the handler lets Retry succeed, which must clear the error box.
        m_backend.on("GET", "/api/marketplace/my-orders/ord-1", answer);
        QVERIFY(press(u"retryDetailButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!h->shown(u"detailErrorBox"_s), 10000);
    }

    // Confirm Receipt asks first; the page then shows the new state.
    void confirmReceipt()
    {
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt", 200,
                     J("{'status':'success','message':'Receipt confirmed.'}"));
        openRecord();
        QVERIFY(press(u"confirmReceiptAction"_s));
        QVERIFY(h->waitForDialog(u"confirmReceiptDialog"_s));
        QVERIFY(press(u"confirmReceiptButton"_s));
        // Exactly one POST, sent only after the dialog's button is pressed.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/marketplace/my-sub-orders/so-1/confirm-receipt"), 1, 10000);
        QTRY_COMPARE(h->text(u"subOrderStatusText"_s), u"DELIVERED"_s);
        QTRY_VERIFY(!h->shown(u"confirmReceiptAction"_s));
        // Once delivered, the item offers a review.
        QVERIFY(h->shown(u"writeReviewButton_0"_s));
    }

    // A review through the sheet: five stars to start, the chosen rating and
    // the trimmed text are sent; the line then reads "Reviewed".
    void review()
    {
        // The delivered record is both the page's starting argument and what reloads return.
        QJsonObject delivered = QJsonDocument::fromJson(J(kRecord)).object();
        delivered["status"] = "DELIVERED";
        setRecord(delivered);
        // Marks the first item reviewed in the backend copy, so the reload after submitting shows
        // the badge.
        m_backend.on("POST", "/api/marketplace/my-sub-orders/so-1/reviews", [this](const RecordedRequest&) {
            std::lock_guard lock(m_mutex);
            QJsonArray items = m_record["items"].toArray();
            QJsonObject first = items[0].toObject();
            first["reviewed"] = true;
            items[0] = first;
            m_record["items"] = items;
            return FakeResponse::json(J("{'status':'success','message':'ok'}"));
        });
        open({{"sub_order", delivered.toVariantMap()}, {"default_currency", "USD"}});
        QVERIFY(press(u"writeReviewButton_0"_s));
        QVERIFY(h->waitForDialog(u"reviewSheet"_s));
        QCOMPARE(h->text(u"reviewSheetTitle"_s), u"Review Ofada rice"_s);
        // A filled fifth star means the sheet opens at five stars.
        QCOMPARE(h->findItem(u"reviewStar_5"_s)->property("glyph").toString(), u"star"_s);
        QVERIFY(press(u"reviewStar_3"_s));
        // After choosing three, the fourth star is an outline.
        QCOMPARE(h->findItem(u"reviewStar_4"_s)->property("glyph").toString(), u"star_border"_s);
        // Padding on both sides, so the request body shows whether the text was trimmed.
        QVERIFY(h->typeText(h->findItem(u"reviewComment"_s), u"  Good grains.  "_s));
        QVERIFY(press(u"submitReviewButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/marketplace/my-sub-orders/so-1/reviews"), 1, 10000);
        // The first recorded request body to the reviews endpoint.
        const QJsonObject body = pagecheck::bodyOf(m_backend.requestsTo("POST", "/api/marketplace/my-sub-orders/so-1/reviews")[0]);
        QCOMPARE(body.value("listing_id").toString(), u"L1"_s);
        QCOMPARE(body.value("rating").toInt(), 3);
        QCOMPARE(body.value("comment").toString(), u"Good grains."_s);
        QTRY_VERIFY(h->shown(u"reviewedBadge_0"_s));
        QVERIFY(!h->shown(u"writeReviewButton_0"_s));
    }

    // Dispute opens the real dispute page; once it is filed the page
    // reloads and shows the dispute panel.
    void disputeThroughTheDisputePage()
    {
        // Filing attaches a buyer-opened dispute waiting on the seller to the backend copy. The
        // reload on returning shows it as "Awaiting Seller Response".
        m_backend.on("POST", "/api/disputes/initiate", [this](const RecordedRequest&) {
            std::lock_guard lock(m_mutex);
            m_record["active_dispute"] = QJsonObject{{"id", "d-1"}, {"initiator", "BUYER"}, {"current_turn", "WAITING_RESPONDENT"}};
            return FakeResponse::json(J("{'status':'success'}"));
        });
        openRecord();
        QVERIFY(press(u"disputeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s, 10000);
        // The dispute page receives the sub-order id, which it later sends in the initiate
        // request.
        QCOMPARE(Navigator::instance()->currentArguments().value("sub_order_id").toString(), u"so-1"_s);
        QVERIFY(h->waitIdle());
        QCOMPARE(h->text(u"pageTitle"_s), u"Open a Dispute"_s);
        QVERIFY(h->typeText(h->findItem(u"evidenceTextField"_s), u"Half the rice was missing."_s));
        // The typed text becomes one evidence entry. The body check below expects exactly one.
        QVERIFY(press(u"addTextButton"_s));
        QVERIFY(press(u"submitEvidenceButton"_s));
        // After filing, navigation returns to the sub-order page, which must reload to show the
        // panel.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/customer-sub-order-detail"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"disputePanel"_s), 10000);
        QCOMPARE(h->text(u"disputeTitle"_s), u"Awaiting Seller Response"_s);
        // While a dispute is active the Dispute button is hidden.
        QVERIFY(!h->shown(u"disputeButton"_s));
        const QJsonObject body = pagecheck::bodyOf(m_backend.requestsTo("POST", "/api/disputes/initiate")[0]);
        QCOMPARE(body.value("sub_order_id").toString(), u"so-1"_s);
        QCOMPARE(body.value("evidence").toArray().size(), 1);
    }

    // Escalating a lost dispute is final: it is asked for again, "Cancel"
    // sends nothing, "Escalate" sends it once.
    void escalationIsConfirmed()
    {
        QJsonObject record = QJsonDocument::fromJson(J(kRecord)).object();
        // A seller win on a buyer-opened dispute reads as lost for the customer and offers
        // escalation.
        record["active_dispute"] = QJsonObject{{"id", "d-7"}, {"initiator", "BUYER"}, {"current_turn", "DISPUTE_SELLER_WON"}};
        setRecord(record);
        m_backend.on("POST", "/api/disputes/d-7/escalate", 200, J("{'status':'success','message':'Escalated.'}"));
        open({{"sub_order", record.toVariantMap()}, {"default_currency", "USD"}});
        QTRY_VERIFY(h->shown(u"disputePanel"_s));
        QCOMPARE(h->text(u"disputeTitle"_s), u"Dispute Lost (AI Resolution)"_s);

        QVERIFY(press(u"escalateButton"_s));
        QVERIFY(h->waitForDialog(u"escalateConfirmDialog"_s));
        // The confirming button carries the object name confirmDelete but the text "Escalate".
        QVERIFY(h->text(u"confirmMessage"_s).contains(u"final"_s));
        QCOMPARE(h->text(u"confirmDelete"_s), u"Escalate"_s);
        QVERIFY(press(u"confirmCancel"_s));
        // Either the dialog object is gone or it is no longer visible.
        QTRY_VERIFY(!h->findObject(u"escalateConfirmDialog"_s) || !h->findObject(u"escalateConfirmDialog"_s)->property("visible").toBool());
        // A short wait gives any stray request time to reach the backend before the count is
        // checked.
        QTest::qWait(100);
        QCOMPARE(m_backend.count("POST", "/api/disputes/d-7/escalate"), 0);

        QVERIFY(press(u"escalateButton"_s));
        QVERIFY(h->waitForDialog(u"escalateConfirmDialog"_s));
        QVERIFY(press(u"confirmDelete"_s));
        // Confirming sends exactly one escalate request.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/disputes/d-7/escalate"), 1, 10000);
    }

    // The seller's dispute: Submit Evidence opens the dispute page in
    // evidence mode on that dispute.
    void submitEvidenceOpensEvidenceMode()
    {
        QJsonObject record = QJsonDocument::fromJson(J(kRecord)).object();
        // A seller-opened dispute with no deadline: the customer must respond, and no countdown is
        // shown.
        record["active_dispute"] = QJsonObject{{"id", "d-9"}, {"initiator", "SELLER"}, {"current_turn", "WAITING_RESPONDENT"}};
        setRecord(record);
        open({{"sub_order", record.toVariantMap()}, {"default_currency", "USD"}});
        QTRY_VERIFY(h->shown(u"disputePanel"_s));
        QCOMPARE(h->text(u"disputeTitle"_s), u"Response Required"_s);
        QVERIFY(!h->shown(u"disputeCountdown"_s));   // no deadline sent
        QVERIFY(press(u"disputeEvidenceButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s, 10000);
        // The dispute page receives the dispute id, not the sub-order id, in evidence mode.
        QCOMPARE(Navigator::instance()->currentArguments().value("dispute_id").toString(), u"d-9"_s);
        QVERIFY(h->waitIdle());
        // Both the page title and the submit label read "Submit Evidence" in this mode.
        QCOMPARE(h->text(u"pageTitle"_s), u"Submit Evidence"_s);
        QCOMPARE(h->text(u"submitEvidenceLabel"_s), u"Submit Evidence"_s);
    }
};

VENDROVA_TEST_MAIN(TestSubOrderPage)
#include "tst_sub_order_page.moc"
