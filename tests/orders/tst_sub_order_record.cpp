// The sub-order record's readers: statuses, extension states, dispute stages,
// the fund-release and protection deadline rules, "extension allowed" and the
// local changes after an action. Pure functions over records, one table each.
#include <QtTest>

#include "api/api_types.h"
#include "models/sub_order_record.h"
#include "test_env.h"

using namespace SubOrderRecord;

namespace {
// A record from JSON written with single quotes.
QVariantMap R(const char* json)
{
    // Checks the SubOrderRecord free functions table by table. Each test turns a single-quoted
    // JSON string into a QVariantMap through R and compares the readers' results with the row's
    // columns using QTEST. Deadlines are compared as UTC ISO text through iso, which prints "none"
    // for an empty optional, so an absent value and an unreadable one read the same.
    // extensionAllowed is the only reader that takes a clock; it gets a fixed instant, so no row
    // depends on the real time. localChanges checks that the after* helpers return changed copies
    // and leave their input as it was.
    return toVariant(parseJson(QByteArray(json).replace('\'', '"'))).toMap();
}
// Parses ISO text and converts it to UTC, so expected instants compare in the same spec as the
// readers' results.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); }
// Prints an empty optional as "none" and any instant in UTC, so "+01:00" input compares as its Z
// equivalent.
QString iso(const std::optional<QDateTime>& t) { return t ? t->toUTC().toString(Qt::ISODate) : QStringLiteral("none"); }
} // namespace

class TestSubOrderRecord : public QObject {
    Q_OBJECT
private slots:
    void statusReading_data()
    {
        // Columns: the raw status, the upper-cased key, the label with underscores as spaces,
        // whether the status is one of the seven known ones, and the business tab label (empty
        // when it has none).
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("tab");
        // An absent, null or numeric status all read as UNKNOWN and are not known.
        QTest::newRow("absent") << "{}" << "UNKNOWN" << "UNKNOWN" << "UNKNOWN" << false << "";
        QTest::newRow("null") << "{'status':null}" << "UNKNOWN" << "UNKNOWN" << "UNKNOWN" << false << "";
        QTest::newRow("number") << "{'status':3}" << "UNKNOWN" << "UNKNOWN" << "UNKNOWN" << false << "";
        // PENDING is known but has no business tab.
        QTest::newRow("pending") << "{'status':'PENDING'}" << "PENDING" << "PENDING" << "PENDING" << true << "";
        QTest::newRow("paid") << "{'status':'PAID'}" << "PAID" << "PAID" << "PAID" << true << "Packaging";
        QTest::newRow("shipped") << "{'status':'SHIPPED'}" << "SHIPPED" << "SHIPPED" << "SHIPPED" << true << "In-Transit";
        // status() keeps the raw lower-case text, while the key, the label and the tab are matched
        // case-insensitively.
        QTest::newRow("delivered lower") << "{'status':'delivered'}" << "delivered" << "DELIVERED" << "DELIVERED" << true
                                         << "Delivered";
        QTest::newRow("completed") << "{'status':'COMPLETED'}" << "COMPLETED" << "COMPLETED" << "COMPLETED" << true
                                   << "Completed";
        QTest::newRow("disputed") << "{'status':'DISPUTED'}" << "DISPUTED" << "DISPUTED" << "DISPUTED" << true << "Disputed";
        QTest::newRow("cancelled") << "{'status':'CANCELLED'}" << "CANCELLED" << "CANCELLED" << "CANCELLED" << true
                                   << "Cancelled";
        // Unknown text is still upper-cased, and its underscores become spaces in the label, but
        // it gets no tab.
        QTest::newRow("underscores") << "{'status':'on_hold_now'}" << "on_hold_now" << "ON_HOLD_NOW" << "ON HOLD NOW"
                                     << false << "";
    }
    void statusReading()
    {
        QFETCH(QString, json);
        // R takes a C string, hence the round trip through UTF-8.
        const QVariantMap r = R(json.toUtf8().constData());
        QTEST(status(r), "status");
        QTEST(statusKey(r), "key");
        QTEST(statusLabel(status(r)), "label");
        QTEST(isKnownStatus(status(r)), "known");
        QTEST(businessTabLabel(status(r)), "tab");
    }

    void vocabulary()
    {
        // The order of the list is part of the contract, since QCOMPARE compares lists element by
        // element.
        QCOMPARE(statuses(), (QStringList{"PENDING", "PAID", "SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED"}));
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("businessId");
        QTest::addColumn<QString>("disputeId");
        // Identifiers are read as text, and active_dispute.id supplies the dispute id.
        QTest::newRow("texts") << "{'id':'s1','order_id':'o1','business_id':'b1','active_dispute':{'id':'d1'}}" << "s1"
                               << "o1" << "b1" << "d1";
        // Whole numbers become their decimal text; an absent business_id reads as an empty string.
        QTest::newRow("whole numbers") << "{'id':12,'order_id':7,'active_dispute':{'id':5}}" << "12" << "7" << "" << "5";
        QTest::newRow("absent and null") << "{'id':null,'active_dispute':null}" << "" << "" << "" << "";
        // A fraction (1.5) or a list is not an identifier and reads empty.
        QTest::newRow("fraction and list") << "{'id':1.5,'order_id':[1]}" << "" << "" << "" << "";
    }
    void identifiers()
    {
        QFETCH(QString, json);
        const QVariantMap r = R(json.toUtf8().constData());
        QTEST(id(r), "id");
        QTEST(orderId(r), "orderId");
        QTEST(businessId(r), "businessId");
        QTEST(disputeId(r), "disputeId");
    }

    void money()
    {
        // The currency is trimmed; amounts are minor units divided by 100, so 123456 gives 1234.56
        // and 99.5 gives 0.995.
        const QVariantMap r = R("{'business_currency':' NGN ','total_amount':123456,'subtotal':99.5,'service_fee':'12'}");
        QCOMPARE(currency(r, "USD"), QStringLiteral("NGN"));
        QCOMPARE(currency(R("{}"), "USD"), QStringLiteral("USD"));
        // An empty currency falls back to the default just as an absent one does.
        QCOMPARE(currency(R("{'business_currency':''}"), "GHS"), QStringLiteral("GHS"));
        QCOMPARE(amountMajor(r, "total_amount"), 1234.56);
        QCOMPARE(amountMajor(r, "subtotal"), 0.995);
        QCOMPARE(amountMajor(r, "service_fee"), 0.0); // a text is not an amount
        QCOMPARE(amountMajor(r, "missing"), 0.0);
        // Only map entries count as items: of four entries, 3 and null are dropped, leaving 2.
        const QVariantMap withItems = R("{'items':[{'listing_id':'a'},3,null,{'listing_id':'b'}]}");
        QCOMPARE(items(withItems).size(), 2);
        // A non-list items value gives no items.
        QCOMPARE(items(R("{'items':'x'}")).size(), 0);
    }

    // The first present key decides; an unreadable one gives no deadline and
    // the later keys are not tried.
    void fundRelease_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("deadline");
        // auto_complete_at is first in the order, so it is used as is and delivered_at is ignored.
        QTest::newRow("auto_complete_at") << "{'auto_complete_at':'2025-03-05T08:00:00Z','delivered_at':'2025-03-01T10:00:00Z'}"
                                          << "2025-03-05T08:00:00Z";
        // Without it, delivered_at plus 72 h: 03-01 10:00Z becomes 03-04 10:00Z.
        QTest::newRow("delivered_at + 72 h") << "{'delivered_at':'2025-03-01T10:00:00Z'}" << "2025-03-04T10:00:00Z";
        // 11:00+01:00 is 10:00Z, and 72 h later is 03-04 10:00Z.
        QTest::newRow("offset read as instant") << "{'delivered_at':'2025-03-01T11:00:00+01:00'}" << "2025-03-04T10:00:00Z";
        QTest::newRow("zone-less is UTC") << "{'auto_complete_at':'2025-03-05T08:00:00'}" << "2025-03-05T08:00:00Z";
        // A present but unreadable first key ends the search: delivered_at is never tried.
        QTest::newRow("unreadable auto_complete_at")
            << "{'auto_complete_at':'soon','delivered_at':'2025-03-01T10:00:00Z'}" << "none";
        QTest::newRow("auto_complete_at a number") << "{'auto_complete_at':5,'delivered_at':'2025-03-01T10:00:00Z'}"
                                                   << "none";
        // Null counts as absent, so the search moves on to delivered_at.
        QTest::newRow("null auto_complete_at is absent")
            << "{'auto_complete_at':null,'delivered_at':'2025-03-01T10:00:00Z'}" << "2025-03-04T10:00:00Z";
        QTest::newRow("unreadable delivered_at") << "{'delivered_at':'','updated_at':'2025-03-01T10:00:00Z'}" << "none";
        // updated_at comes before created_at: 03-02 00:00Z plus 72 h gives 03-05.
        QTest::newRow("updated_at before created_at")
            << "{'updated_at':'2025-03-02T00:00:00Z','created_at':'2025-03-01T00:00:00Z'}" << "2025-03-05T00:00:00Z";
        QTest::newRow("only created_at") << "{'created_at':'2025-03-01T00:00:00Z'}" << "2025-03-04T00:00:00Z";
        QTest::newRow("nothing") << "{'status':'DELIVERED'}" << "none";
    }
    void fundRelease()
    {
        QFETCH(QString, json);
        QTEST(iso(fundReleaseDeadline(R(json.toUtf8().constData()))), "deadline");
    }

    void protection_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("deadline");
        // Only PAID and SHIPPED records get a protection deadline, taken from auto_confirm_at.
        QTest::newRow("paid") << "{'status':'PAID','auto_confirm_at':'2025-03-05T08:00:00Z'}" << "2025-03-05T08:00:00Z";
        // 10:00+02:00 is 08:00Z.
        QTest::newRow("shipped offset") << "{'status':'SHIPPED','auto_confirm_at':'2025-03-05T10:00:00+02:00'}"
                                        << "2025-03-05T08:00:00Z";
        QTest::newRow("delivered has none") << "{'status':'DELIVERED','auto_confirm_at':'2025-03-05T08:00:00Z'}" << "none";
        QTest::newRow("pending has none") << "{'status':'PENDING','auto_confirm_at':'2025-03-05T08:00:00Z'}" << "none";
        QTest::newRow("unreadable") << "{'status':'PAID','auto_confirm_at':'tomorrow'}" << "none";
        QTest::newRow("absent") << "{'status':'SHIPPED'}" << "none";
    }
    void protection()
    {
        QFETCH(QString, json);
        QTEST(iso(protectionDeadline(R(json.toUtf8().constData()))), "deadline");
    }

    void extension_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("allowed");
        // "now" is 2025-03-01T00:00:00Z; the protection deadline is a day later.
        const QString base = "'status':'SHIPPED','auto_confirm_at':'2025-03-02T00:00:00Z'";
        auto rec = [&](const QString& extra) { return "{" + base + (extra.isEmpty() ? "" : "," + extra) + "}"; };
        // Absent state reads NONE and an absent count reads 0.
        QTest::newRow("absent, count 0") << rec("") << "NONE" << 0 << false << true;
        QTest::newRow("none, count 1") << rec("'extension_status':'NONE','extension_count':1") << "NONE" << 1 << false
                                       << true;
        // A count of 2 refuses an extension even when the state is REJECTED.
        QTest::newRow("count 2 whatever the state") << rec("'extension_status':'REJECTED','extension_count':2")
                                                    << "REJECTED" << 2 << false << false;
        QTest::newRow("accepted, count 1") << rec("'extension_status':'ACCEPTED','extension_count':1") << "ACCEPTED" << 1
                                           << false << true;
        QTest::newRow("pending") << rec("'extension_status':'PENDING','extension_count':1") << "PENDING" << 1 << true
                                 << false;
        // Both PENDING and PENDING_2 are pending states, and both refuse.
        QTest::newRow("pending_2") << rec("'extension_status':'PENDING_2','extension_count':1") << "PENDING_2" << 1
                                   << true << false;
        // The state is upper-cased before it is matched.
        QTest::newRow("lower case pending") << rec("'extension_status':'pending'") << "PENDING" << 0 << true << false;
        // An unknown state is not pending but still refuses.
        QTest::newRow("unknown state") << rec("'extension_status':'WAITING'") << "WAITING" << 0 << false << false;
        // A fractional count is truncated (1.7 reads as 1); a count given as text reads as 0.
        QTest::newRow("count 1.7 reads 1") << rec("'extension_count':1.7") << "NONE" << 1 << false << true;
        QTest::newRow("count as text is absent") << rec("'extension_count':'2'") << "NONE" << 0 << false << true;
        QTest::newRow("paid") << "{'status':'PAID','auto_confirm_at':'2025-03-02T00:00:00Z'}" << "NONE" << 0 << false
                              << true;
        // Status must be PAID or SHIPPED; DELIVERED refuses even with a future deadline.
        QTest::newRow("delivered") << "{'status':'DELIVERED','auto_confirm_at':'2025-03-02T00:00:00Z'}" << "NONE" << 0
                                   << false << false;
        QTest::newRow("deadline passed") << "{'status':'PAID','auto_confirm_at':'2025-02-28T23:59:59Z'}" << "NONE" << 0
                                         << false << false;
        // A deadline equal to now refuses, so it must lie strictly after now.
        QTest::newRow("deadline now") << "{'status':'PAID','auto_confirm_at':'2025-03-01T00:00:00Z'}" << "NONE" << 0
                                      << false << false;
        QTest::newRow("no deadline") << "{'status':'PAID'}" << "NONE" << 0 << false << false;
        // With no deadline or an unreadable one, nothing is allowed.
        QTest::newRow("unreadable deadline") << "{'status':'PAID','auto_confirm_at':'x'}" << "NONE" << 0 << false << false;
    }
    void extension()
    {
        QFETCH(QString, json);
        const QVariantMap r = R(json.toUtf8().constData());
        QTEST(extensionStatus(r), "state");
        QTEST(extensionCount(r), "count");
        QTEST(extensionPending(r), "pending");
        QTEST(extensionAllowed(r, utc("2025-03-01T00:00:00Z")), "allowed");
    }

    void extensionDays_data()
    {
        QTest::addColumn<QString>("typed");
        // 0 marks an empty optional through value_or(0); 0 typed in is itself refused, so the
        // marker cannot be mistaken for a result.
        QTest::addColumn<int>("days"); // 0: refused
        QTest::newRow("default") << "7" << 7;
        // Surrounding blanks are trimmed and a leading zero is accepted; the accepted range is 1
        // to 60.
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("sixty") << "60" << 60;
        QTest::newRow("leading zero") << "07" << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("sixty-one") << "61" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-5" << 0;
        // A sign, a fraction or a value too large for int is refused outright.
        QTest::newRow("plus") << "+5" << 0;
        QTest::newRow("fraction") << "7.5" << 0;
        QTest::newRow("huge") << "99999999999" << 0;
    }
    void extensionDays()
    {
        QFETCH(QString, typed);
        QFETCH(int, days);
        const auto parsed = parseExtensionDays(typed);
        QCOMPARE(parsed.value_or(0), days);
    }

    void dispute_data()
    {
        QTest::addColumn<QString>("json");
        // The stage comes from active_dispute.current_turn; open, allowed and the two deadlines
        // are read from the same record.
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<QString>("escalation");
        QTest::newRow("none") << "{'status':'SHIPPED'}" << int(DisputeStage::None) << false << true << "none" << "none";
        // A null active_dispute is the same as none, and a DISPUTED status alone does not block a
        // new dispute.
        QTest::newRow("null means none") << "{'status':'DISPUTED','active_dispute':null}" << int(DisputeStage::None)
                                         << false << true << "none" << "none";
        // The response deadline is read in the WaitingRespondent stage.
        QTest::newRow("waiting") << "{'status':'DISPUTED','active_dispute':{'id':'d','current_turn':'WAITING_RESPONDENT',"
                                    "'deadline':'2025-03-02T00:00:00Z'}}"
                                 << int(DisputeStage::WaitingRespondent) << true << false << "2025-03-02T00:00:00Z" << "none";
        QTest::newRow("ai") << "{'status':'DISPUTED','active_dispute':{'current_turn':'AI_ANALYSIS'}}"
                            << int(DisputeStage::AiAnalysis) << true << false << "none" << "none";
        // 2025-03-04T00:00+01:00 is 03-03 23:00Z.
        QTest::newRow("buyer won") << "{'status':'DISPUTED','active_dispute':{'current_turn':'DISPUTE_BUYER_WON',"
                                      "'escalation_deadline':'2025-03-04T00:00:00+01:00'}}"
                                   << int(DisputeStage::BuyerWon) << true << false << "none" << "2025-03-03T23:00:00Z";
        QTest::newRow("seller won") << "{'status':'DISPUTED','active_dispute':{'current_turn':'DISPUTE_SELLER_WON',"
                                       "'escalation_deadline':'bad'}}"
                                    << int(DisputeStage::SellerWon) << true << false << "none" << "none";
        QTest::newRow("human") << "{'status':'DISPUTED','active_dispute':{'current_turn':'HUMAN_ESCALATED'}}"
                               << int(DisputeStage::HumanEscalated) << true << false << "none" << "none";
        // A resolved dispute is not open, and whether another is allowed depends on the status:
        // SHIPPED yes, COMPLETED no.
        QTest::newRow("resolved none, shipped") << "{'status':'SHIPPED','active_dispute':{'current_turn':'RESOLVED',"
                                                   "'winner':'NONE'}}"
                                                << int(DisputeStage::Resolved) << false << true << "none" << "none";
        QTest::newRow("resolved, completed") << "{'status':'COMPLETED','active_dispute':{'current_turn':'RESOLVED'}}"
                                             << int(DisputeStage::Resolved) << false << false << "none" << "none";
        // Any turn other than the known ones, or an empty dispute map, gives Other, which counts
        // as open.
        QTest::newRow("unknown stage is open") << "{'status':'DISPUTED','active_dispute':{'current_turn':'SOMETHING'}}"
                                               << int(DisputeStage::Other) << true << false << "none" << "none";
        QTest::newRow("no stage is open") << "{'status':'PAID','active_dispute':{}}" << int(DisputeStage::Other) << true
                                          << false << "none" << "none";
        // PENDING, CANCELLED and a record with no status never allow a dispute, even when none is
        // open.
        QTest::newRow("pending never") << "{'status':'PENDING'}" << int(DisputeStage::None) << false << false << "none"
                                       << "none";
        QTest::newRow("cancelled never") << "{'status':'CANCELLED'}" << int(DisputeStage::None) << false << false << "none"
                                         << "none";
        QTest::newRow("no status never") << "{}" << int(DisputeStage::None) << false << false << "none" << "none";
        QTest::newRow("delivered") << "{'status':'DELIVERED'}" << int(DisputeStage::None) << false << true << "none"
                                   << "none";
    }
    void dispute()
    {
        QFETCH(QString, json);
        const QVariantMap r = R(json.toUtf8().constData());
        QTEST(int(disputeStage(r)), "stage");
        QTEST(disputeOpen(r), "open");
        QTEST(disputeAllowed(r), "allowed");
        QTEST(iso(disputeDeadline(r)), "deadline");
        QTEST(iso(escalationDeadline(r)), "escalation");
    }

    void disputeParties()
    {
        // The initiator is upper-cased; without a dispute the winner is an empty QString.
        const QVariantMap r = R("{'active_dispute':{'initiator':'buyer','winner':'NONE'}}");
        QCOMPARE(disputeInitiator(r), QStringLiteral("BUYER"));
        QCOMPARE(disputeWinner(r), QStringLiteral("NONE"));
        QCOMPARE(disputeWinner(R("{}")), QString());
    }

    void localChanges()
    {
        const QVariantMap r = R("{'id':'s','status':'SHIPPED','extension_status':'REJECTED','extension_count':1,"
                                "'items':[{'listing_id':'L1','reviewed':false},{'listing_id':'L2'},{'listing_id':'L1'},7]}");
        // Confirming receipt sets DELIVERED on a copy, so the input still reads SHIPPED.
        const QVariantMap confirmed = afterReceiptConfirmed(r);
        QCOMPARE(status(confirmed), QStringLiteral("DELIVERED"));
        QCOMPARE(status(r), QStringLiteral("SHIPPED")); // the original is a copy

        // Requesting an extension sets PENDING, raises the count from 1 to 2 and records the 9
        // days; pending and a count of 2 each refuse a further one.
        const QVariantMap extended = afterExtensionRequested(r, 9);
        QCOMPARE(extensionStatus(extended), QStringLiteral("PENDING"));
        QCOMPARE(extensionCount(extended), 2);
        QCOMPARE(requestedExtensionDays(extended), std::optional<int>(9));
        QVERIFY(!extensionAllowed(extended, utc("2025-01-01T00:00:00Z")));
        // An absent count starts at 0, so the first request gives 1.
        const QVariantMap fresh = afterExtensionRequested(R("{'status':'PAID'}"), 3);
        QCOMPARE(extensionCount(fresh), 1);

        // Every item with listing id L1 is marked reviewed, both the first and the third; L2 gets
        // no reviewed key, and the non-map entry 7 is kept as it is.
        const QVariantMap reviewed = afterReview(r, "L1");
        const QVariantList lines = reviewed.value("items").toList();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].toMap().value("reviewed"), QVariant(true));
        QVERIFY(!lines[1].toMap().contains("reviewed"));
        QCOMPARE(lines[2].toMap().value("reviewed"), QVariant(true));
        QCOMPARE(lines[3], QVariant(7));
        // An empty listing id leaves items unchanged.
        QCOMPARE(afterReview(r, "").value("items"), r.value("items"));
    }

    // The same instant read in any zone of the process.
    void zoneIndependent()
    {
        // The time carries no zone and is read as UTC; both the instant and the UTC time spec are
        // checked, so the test passes whatever the process's zone.
        const QVariantMap r = R("{'status':'PAID','auto_confirm_at':'2025-03-05T08:00:00'}");
        QCOMPARE(protectionDeadline(r)->toSecsSinceEpoch(), utc("2025-03-05T08:00:00Z").toSecsSinceEpoch());
        QCOMPARE(protectionDeadline(r)->timeSpec(), Qt::UTC);
    }
};

VENDROVA_TEST_MAIN(TestSubOrderRecord)
#include "tst_sub_order_record.moc"
