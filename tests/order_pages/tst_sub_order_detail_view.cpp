// What the customer's sub-order page shows of a record, state by state:
// the header defaults, the delivery PIN, the items (quote terms, review
// control), the totals, which countdown (with the extension offer), the
// actions each status allows, and the dispute panel for every stage, as
// the customer reads it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "controllers/common/sub_order_detail_view.h"
#include "core/clock.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// Parses JSON written with single quotes by swapping every ' for " first, so no value here can
// hold an apostrophe. Text that fails to parse gives a null document whose object() is empty, so a
// typo in a row becomes an empty record rather than an error.
QVariantMap rec(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object().toVariantMap();
}
// Builds an ISO-8601 UTC time `hours` hours from now. It is computed when the data function runs,
// so future(100) stays about four days ahead while the rows are checked.
QString future(int hours)
{
    return QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(Qt::ISODate);
}
// Takes the record by value and inserts or overwrites one key. This lets a row add a run-time
// value, such as a future time, to a record parsed from fixed JSON.
QVariantMap withTime(QVariantMap r, const QString& key, const QString& value)
{
    r.insert(key, value);
    return r;
}
// Nests the dispute map under active_dispute, the key the view reads for the dispute panel in
// these tests.
QVariantMap withDispute(QVariantMap r, QVariantMap dispute)
{
    r.insert(u"active_dispute"_s, dispute);
    return r;
}
} // namespace

// Each test calls the static SubOrderDetailView::view with a record and NGN as the fallback
// currency, then reads keys from the returned map. No state is kept between tests.
class TestSubOrderDetailView : public QObject {
    Q_OBJECT

private slots:
    void header()
    {
        // With no record the view reports "empty". A record holding only an id gets defaults:
        // "Store" for the business, "UNKNOWN" for the status, no order number line and no
        // countdown.
        const QVariantMap v = SubOrderDetailView::view({}, u"NGN"_s);
        QVERIFY(v.value("empty").toBool());
        const QVariantMap d = SubOrderDetailView::view(rec("{'id':'s'}"), u"NGN"_s);
        QVERIFY(!d.value("empty").toBool());
        QCOMPARE(d.value("businessName").toString(), u"Store"_s);
        QCOMPARE(d.value("status").toString(), u"UNKNOWN"_s);
        // Without business_currency the fallback NGN is used, so a missing total formats as ₦0.00.
        QCOMPARE(d.value("totalText").toString(), u"₦0.00"_s);
        QCOMPARE(d.value("orderNumLine").toString(), QString());
        QCOMPARE(d.value("countdown").toString(), u"none"_s);
        // An absent status is neither COMPLETED nor CANCELLED.
        QVERIFY(d.value("showChatDispute").toBool());
        QVERIFY(!d.value("showConfirm").toBool());
    }

    void totalsAndItems()
    {
        // business_currency USD overrides the NGN fallback. Amounts are in minor units, so
        // total_amount 123456 formats as $1,234.56. The lowercase status "delivered" comes back
        // upper-cased.
        const QVariantMap v = SubOrderDetailView::view(
            rec("{'order_num':'SO-9','status':'delivered','business_currency':'USD','subtotal':0,'business_vat':0,"
                "'service_fee':0,'total_amount':123456,'items':["
                "{'listing_id':'L1','listing_name':'Rice','unit_price_at_sale':1250,'quantity':2,'line_total':2500,'reviewed':true},"
                "{'listing_id':'L2','unit_price_at_sale':999,'line_total':999,'media_url':'file:///etc/passwd',"
                " 'quote_details':{'customer_notes':'Paint it blue','seller_reply':''}},"
                "{'listing_name':'No id','media_url':'https://cdn.test/a.png'}]}"),
            u"NGN"_s);
        QCOMPARE(v.value("status").toString(), u"DELIVERED"_s);
        QCOMPARE(v.value("orderNumLine").toString(), u"Sub-order #SO-9"_s);
        QCOMPARE(v.value("summaryRows").toList().size(), 0);   // every fee 0: only the total
        QCOMPARE(v.value("totalText").toString(), u"$1,234.56"_s);
        const QVariantList items = v.value("items").toList();
        // A unit_price_at_sale of 1250 reads $12.50 and is joined to the quantity. The line_total
        // of 2500 reads $25.00.
        QCOMPARE(items[0].toMap().value("priceLine").toString(), u"$12.50 x 2"_s);
        QCOMPARE(items[0].toMap().value("lineTotal").toString(), u"$25.00"_s);
        QCOMPARE(items[0].toMap().value("review").toString(), u"reviewed"_s);
        // The second item has no listing_name, so it reads "Unknown Item". It has no quantity, so
        // the price line reads "x 1".
        QCOMPARE(items[1].toMap().value("name").toString(), u"Unknown Item"_s);
        QCOMPARE(items[1].toMap().value("priceLine").toString(), u"$9.99 x 1"_s);
        // It has a listing_id and no reviewed flag, so the review control offers "write". The
        // first item's reviewed:true gives "reviewed".
        QCOMPARE(items[1].toMap().value("review").toString(), u"write"_s);
        QVERIFY(items[1].toMap().value("hasQuote").toBool());
        QCOMPARE(items[1].toMap().value("customerNotes").toString(), u"Paint it blue"_s);
        // quote_details makes hasQuote true. The customer's notes pass through, and the empty
        // seller_reply stays empty.
        QCOMPARE(items[1].toMap().value("sellerReply").toString(), QString());
        QCOMPARE(items[1].toMap().value("mediaUrl").toString(), QString());
        QCOMPARE(items[2].toMap().value("review").toString(), u"none"_s);   // no listing id
        QCOMPARE(items[2].toMap().value("mediaUrl").toString(), u"https://cdn.test/a.png"_s);
        // The third item has no quote_details, so hasQuote is false.
        QVERIFY(!items[2].toMap().value("hasQuote").toBool());
    }

    // The parts each state shows.
    void states_data()
    {
        // Each row gives a record, whether the PIN box shows, the countdown kind, whether the
        // extension offer shows, and the expected actions. The actions are listed in the same
        // order states() collects them.
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<bool>("canExtend");
        QTest::addColumn<QStringList>("actions");
        // Set 100 hours ahead so auto_confirm_at in these rows counts as a protection time still
        // running.
        const QString later = future(100);
        // DELIVERED shows the PIN and a release countdown. states() expects its target three days
        // after delivered_at, at 2025-03-04 10:00 UTC. Confirm is gone; only chat and dispute
        // remain.
        QTest::newRow("delivered with pin")
            << withTime(rec("{'status':'DELIVERED','delivery_pin':'4821','delivered_at':'2025-03-01T10:00:00Z'}"), "x", "")
            << true << "release" << false << QStringList{"chatDispute"};
        // PAID hides the PIN even though one is sent. With no auto_confirm_at there is no
        // countdown and no extension offer.
        QTest::newRow("paid without protection time")
            << rec("{'status':'PAID','delivery_pin':'4821'}") << false << "none" << false
            << QStringList{"confirm", "chatDispute"};
        // A protection time in the future gives the protection countdown. With no extension made
        // yet, the extension is offered.
        QTest::newRow("paid with protection")
            << withTime(rec("{'status':'PAID'}"), "auto_confirm_at", later) << false << "protection" << true
            << QStringList{"confirm", "chatDispute"};
        // On SHIPPED, a PENDING_2 request shows the pending box and withholds the offer. The PIN
        // shows for SHIPPED.
        QTest::newRow("shipped, second request pending")
            << withTime(rec("{'status':'SHIPPED','extension_status':'PENDING_2','extension_count':2,'delivery_pin':'1'}"),
                        "auto_confirm_at", later)
            << true << "protection" << false << QStringList{"confirm", "pending", "chatDispute"};
        // Two requests used up: no offer, even though the last one was ACCEPTED.
        QTest::newRow("shipped, two requests made")
            << withTime(rec("{'status':'SHIPPED','extension_status':'ACCEPTED','extension_count':2}"), "auto_confirm_at", later)
            << false << "protection" << false << QStringList{"confirm", "chatDispute"};
        // One request made and rejected leaves a second one on offer.
        QTest::newRow("shipped, one rejected")
            << withTime(rec("{'status':'SHIPPED','extension_status':'REJECTED','extension_count':1}"), "auto_confirm_at", later)
            << false << "protection" << true << QStringList{"confirm", "chatDispute"};
        // A pending request on PAID shows no pending box, yet the offer is still withheld.
        QTest::newRow("paid, pending shows no pending box")
            << withTime(rec("{'status':'PAID','extension_status':'PENDING','extension_count':1}"), "auto_confirm_at", later)
            << false << "protection" << false << QStringList{"confirm", "chatDispute"};
        // An auto_confirm_at that does not parse as a date counts as absent, so there is no
        // countdown.
        QTest::newRow("unreadable protection time")
            << rec("{'status':'PAID','auto_confirm_at':'soon'}") << false << "none" << false
            << QStringList{"confirm", "chatDispute"};
        // An unpaid order offers only payment.
        QTest::newRow("pending") << rec("{'status':'PENDING'}") << false << "none" << false << QStringList{"payment"};
        // Any active dispute replaces the payment action with the dispute panel, here during AI
        // analysis.
        QTest::newRow("pending with dispute")
            << withDispute(rec("{'status':'PENDING'}"), {{"id", "d"}, {"current_turn", "AI_ANALYSIS"}}) << false << "none"
            << false << QStringList{"dispute"};
        // COMPLETED shows no PIN, no actions and no dispute panel, even with a dispute attached.
        QTest::newRow("completed with dispute")
            << withDispute(rec("{'status':'COMPLETED','delivery_pin':'1'}"), {{"id", "d"}}) << false << "none" << false
            << QStringList{};
        QTest::newRow("cancelled") << rec("{'status':'CANCELLED'}") << false << "none" << false << QStringList{};
        // A JSON null for active_dispute counts as no dispute, so chat and dispute stay available.
        // With no auto_confirm_at there is no countdown.
        QTest::newRow("null dispute is none")
            << rec("{'status':'SHIPPED','active_dispute':null}") << false << "none" << false
            << QStringList{"confirm", "chatDispute"};
    }
    void states()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, pin);
        QFETCH(QString, countdown);
        QFETCH(bool, canExtend);
        QFETCH(QStringList, actions);
        const QVariantMap v = SubOrderDetailView::view(record, u"NGN"_s);
        QCOMPARE(v.value("showPin").toBool(), pin);
        QCOMPARE(v.value("countdown").toString(), countdown);
        QCOMPARE(v.value("canExtend").toBool(), canExtend);
        // Collecting the flags in a fixed order lets a single comparison check both which actions
        // appear and which stay hidden.
        QStringList shown;
        if (v.value("showConfirm").toBool())
            shown << "confirm";
        if (v.value("showExtensionPending").toBool())
            shown << "pending";
        if (v.value("showPayment").toBool())
            shown << "payment";
        if (v.value("showChatDispute").toBool())
            shown << "chatDispute";
        if (v.value("showDisputePanel").toBool())
            shown << "dispute";
        QCOMPARE(shown, actions);
        // Only the release row carries delivered_at. Its target must be exactly three days after
        // 2025-03-01 10:00 UTC.
        if (countdown == u"release"_s) {
            QCOMPARE(v.value("countdownTitle").toString(), u"Auto Fund Release Countdown"_s);
            QCOMPARE(v.value("countdownTarget").toDateTime(), QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC));
        }
        if (countdown == u"protection"_s)
            QCOMPARE(v.value("countdownTitle").toString(), u"Delivery Protection Countdown"_s);
    }

    // The dispute panel of every stage, worded for the customer.
    void disputePanels_data()
    {
        // Each row gives the dispute map plus the panel's title, countdown label, button key (""
        // for none) and resolved flag.
        QTest::addColumn<QVariantMap>("dispute");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("resolved");
        // Set 30 hours ahead so deadline and escalation_deadline read as open windows.
        const QString later = future(30);
        // The buyer opened the dispute and waits on the seller. The label counts the seller's
        // time, and the customer has no button.
        QTest::newRow("buyer waits for seller")
            << QVariantMap{{"id", "d"}, {"current_turn", "WAITING_RESPONDENT"}, {"initiator", "BUYER"}, {"deadline", later}}
            << "Awaiting Seller Response" << "Time left for seller to respond" << "" << false;
        // The seller opened it, so the customer must answer. Without a deadline there is no
        // countdown label, but the evidence button still shows.
        QTest::newRow("seller opened, no deadline")
            << QVariantMap{{"id", "d"}, {"current_turn", "WAITING_RESPONDENT"}, {"initiator", "SELLER"}}
            << "Response Required" << "" << "evidence" << false;
        QTest::newRow("seller opened with deadline")
            << QVariantMap{{"id", "d"}, {"current_turn", "WAITING_RESPONDENT"}, {"initiator", "SELLER"}, {"deadline", later}}
            << "Response Required" << "Time left to submit response" << "evidence" << false;
        QTest::newRow("ai analysis") << QVariantMap{{"id", "d"}, {"current_turn", "AI_ANALYSIS"}} << "AI Reviewing Case" << ""
                                     << "" << false;
        // The buyer won. The window shown is the seller's chance to appeal, so the customer gets
        // no button.
        QTest::newRow("buyer won")
            << QVariantMap{{"id", "d"}, {"current_turn", "DISPUTE_BUYER_WON"}, {"escalation_deadline", later}}
            << "Dispute Won (AI Resolution)" << "Seller appeal window closes in" << "" << false;
        // The seller won, so the customer may escalate within their own appeal window.
        QTest::newRow("seller won")
            << QVariantMap{{"id", "d"}, {"current_turn", "DISPUTE_SELLER_WON"}, {"escalation_deadline", later}}
            << "Dispute Lost (AI Resolution)" << "Appeal window closes in" << "escalate" << false;
        // An escalation_deadline that does not parse drops the label but keeps the escalate
        // button.
        QTest::newRow("seller won, unreadable window")
            << QVariantMap{{"id", "d"}, {"current_turn", "DISPUTE_SELLER_WON"}, {"escalation_deadline", "later"}}
            << "Dispute Lost (AI Resolution)" << "" << "escalate" << false;
        QTest::newRow("escalated") << QVariantMap{{"id", "d"}, {"current_turn", "HUMAN_ESCALATED"}}
                                   << "Escalated to Human Support" << "" << "" << false;
        // RESOLVED with winner NONE reads as closed by admin. It offers reopen and is flagged
        // resolved.
        QTest::newRow("closed by admin") << QVariantMap{{"id", "d"}, {"current_turn", "RESOLVED"}, {"winner", "NONE"}}
                                         << "Dispute Closed by Admin" << "" << "reopen" << true;
        // A BUYER win produces the resolution sentence checked in disputePanels().
        QTest::newRow("resolved for buyer") << QVariantMap{{"id", "d"}, {"current_turn", "RESOLVED"}, {"winner", "BUYER"}}
                                            << "Dispute Resolved" << "" << "" << true;
        // A current_turn the view does not know falls back to the generic "Dispute Active" title.
        QTest::newRow("unknown stage") << QVariantMap{{"id", "d"}, {"current_turn", "MEDIATION"}} << "Dispute Active" << ""
                                       << "" << false;
    }
    void disputePanels()
    {
        QFETCH(QVariantMap, dispute);
        QFETCH(QString, title);
        QFETCH(QString, countdown);
        QFETCH(QString, button);
        QFETCH(bool, resolved);
        // Each dispute sits on a SHIPPED record. The panel must replace the chat/dispute buttons
        // in every stage.
        const QVariantMap v = SubOrderDetailView::view(withDispute(rec("{'status':'SHIPPED'}"), dispute), u"NGN"_s);
        QVERIFY(v.value("showDisputePanel").toBool());
        QVERIFY(!v.value("showChatDispute").toBool());
        const QVariantMap p = v.value("dispute").toMap();
        QCOMPARE(p.value("title").toString(), title);
        QCOMPARE(p.value("countdownLabel").toString(), countdown);
        QCOMPARE(p.value("button").toString(), button);
        QCOMPARE(p.value("resolved").toBool(), resolved);
        // aiDeciding must be true for AI_ANALYSIS and false for every other row.
        QCOMPARE(p.value("aiDeciding").toBool(), dispute.value("current_turn") == u"AI_ANALYSIS"_s);
        if (title == u"Dispute Resolved"_s)
            QCOMPARE(p.value("text").toString(), u"Resolution: Resolved in favor of BUYER."_s);
    }
};

VENDROVA_TEST_MAIN(TestSubOrderDetailView)
#include "tst_sub_order_detail_view.moc"
