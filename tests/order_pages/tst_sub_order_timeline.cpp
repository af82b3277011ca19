// The sub-order timeline: the title, icon and colours of every event type,
// the actor's look for other types, the humanised titles, the actor badge,
// the friendly times by calendar day in the local zone, the first and last
// rows, and the arbitration card; then the widget itself in a window: the
// first card's border, the connectors, and the reasoning opened and closed
// by a tap.
#include <QQuickItem>
#include <QtTest>

#include "components/sub_order_timeline.h"
#include "core/clock.h"
#include "my_app.h"
#include "page_harness.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace SubOrderTimeline;

namespace {
// Builds one event map for rows(): it starts from `more` and adds "event_type" only when `type` is
// not null, so ev(QString()) gives an event with no type key at all, which rowsAndReasoning uses
// for its untyped last row.
QVariantMap ev(const QString& type, const QVariantMap& more = {})
{
    QVariantMap e = more;
    if (!type.isNull())
        e.insert(u"event_type"_s, type);
    return e;
}
} // namespace

class TestSubOrderTimeline : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test: the session must start or the whole class fails here, and the
    // "/base" route is stood in because widget() opens its window on it.
    void initTestCase()
    {
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/base"_s});
    }
    // Runs after each test function: clears the clock that createdAt overrides, so later tests
    // read the real time again, and resets the app so a window from widget() does not reach the
    // next test.
    void cleanup()
    {
        Clock::setOverride(nullptr);
        PageHarness::resetApp();
    }

    // Each row names an event type and actor with the expected title, icon and three colours as
    // ARGB numbers with full alpha. Types that differ only by their numbered or automatic variant
    // share one style, e.g. both ORDER_COMPLETED and AUTO_COMPLETED give "Order Completed" with
    // "task_alt".
    void eventStyles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<uint>("color");
        QTest::addColumn<uint>("fill");
        QTest::addColumn<uint>("border");
        QTest::newRow("placed") << "ORDER_PLACED" << "BUYER" << "Order Placed" << "shopping_bag" << 0xFF2563EBu << 0xFFEFF6FFu << 0xFFBFDBFEu;
        QTest::newRow("paid") << "ORDER_PAID" << "SYSTEM" << "Payment Received" << "account_balance_wallet" << 0xFF059669u << 0xFFECFDF5u << 0xFFA7F3D0u;
        QTest::newRow("shipped") << "ORDER_SHIPPED" << "SELLER" << "Order Shipped & In Transit" << "local_shipping" << 0xFF0284C7u << 0xFFF0F9FFu << 0xFFBAE6FDu;
        QTest::newRow("pin") << "PIN_VERIFIED" << "SELLER" << "Delivery PIN Verified" << "verified_user" << 0xFF16A34Au << 0xFFF0FDF4u << 0xFFBBF7D0u;
        QTest::newRow("receipt") << "RECEIPT_CONFIRMED" << "BUYER" << "Receipt Confirmed" << "check_circle_outline" << 0xFF059669u << 0xFFECFDF5u << 0xFFA7F3D0u;
        QTest::newRow("completed") << "ORDER_COMPLETED" << "SYSTEM" << "Order Completed" << "task_alt" << 0xFF047857u << 0xFFECFDF5u << 0xFFA7F3D0u;
        QTest::newRow("auto completed") << "AUTO_COMPLETED" << "SYSTEM" << "Order Completed" << "task_alt" << 0xFF047857u << 0xFFECFDF5u << 0xFFA7F3D0u;
        QTest::newRow("extension asked") << "EXTENSION_REQUESTED" << "BUYER" << "Delivery Extension Requested" << "more_time" << 0xFFD97706u << 0xFFFFFBEBu << 0xFFFDE68Au;
        QTest::newRow("second extension asked") << "EXTENSION_2_REQUESTED" << "BUYER" << "Delivery Extension Requested" << "more_time" << 0xFFD97706u << 0xFFFFFBEBu << 0xFFFDE68Au;
        QTest::newRow("extension granted") << "EXTENSION_ACCEPTED" << "SELLER" << "Delivery Extension Granted" << "update" << 0xFF0D9488u << 0xFFF0FDFAu << 0xFF99F6E4u;
        QTest::newRow("second granted") << "EXTENSION_2_ACCEPTED" << "SELLER" << "Delivery Extension Granted" << "update" << 0xFF0D9488u << 0xFFF0FDFAu << 0xFF99F6E4u;
        QTest::newRow("auto granted") << "EXTENSION_AUTO_ACCEPTED" << "SYSTEM" << "Delivery Extension Granted" << "update" << 0xFF0D9488u << 0xFFF0FDFAu << 0xFF99F6E4u;
        QTest::newRow("declined") << "EXTENSION_REJECTED" << "SELLER" << "Extension Request Declined" << "event_busy" << 0xFFE11D48u << 0xFFFFF1F2u << 0xFFFECDD3u;
        QTest::newRow("second declined") << "EXTENSION_2_REJECTED" << "SELLER" << "Extension Request Declined" << "event_busy" << 0xFFE11D48u << 0xFFFFF1F2u << 0xFFFECDD3u;
        QTest::newRow("dispute") << "DISPUTE_OPENED" << "BUYER" << "Dispute Filed" << "warning_amber" << 0xFFDC2626u << 0xFFFEF2F2u << 0xFFFCA5A5u;
        QTest::newRow("evidence") << "DISPUTE_EVIDENCE_SUBMITTED" << "SELLER" << "Dispute Evidence Uploaded" << "upload_file" << 0xFF4338CAu << 0xFFEEF2FFu << 0xFFC7D2FEu;
        QTest::newRow("ai") << "DISPUTE_AI_DECISION" << "AI" << "AI Arbitration Decision" << "auto_awesome" << 0xFF7C3AEDu << 0xFFF5F3FFu << 0xFFDDD6FEu;
        QTest::newRow("escalated") << "DISPUTE_HUMAN_ESCALATED" << "BUYER" << "Escalated to Human Review" << "gavel" << 0xFFC026D3u << 0xFFFDF4FFu << 0xFFF5D0FEu;
        QTest::newRow("cancelled") << "ORDER_CANCELLED" << "ADMIN" << "Order Cancelled" << "cancel" << 0xFF4B5563u << 0xFFF9FAFBu << 0xFFE5E7EBu;
        // Outside the table: the humanised type with the actor's look.
        QTest::newRow("lower case is not in the table") << "order_placed" << "BUYER" << "Order Placed" << "person_outline" << 0xFF2563EBu << 0xFFFAFAFAu << 0xFFEEEEEEu;
        // The type lookup is exact, as the row above shows, but the actor is matched regardless of
        // case: "seller" still gets the seller's storefront icon and green, with the neutral fill
        // and border used for every type outside the table.
        QTest::newRow("seller in lower case") << "STOCK_NOTE" << "seller" << "Stock Note" << "storefront" << 0xFF059669u << 0xFFFAFAFAu << 0xFFEEEEEEu;
        // A one-letter type humanises to itself, and the mixed-case actor "Ai" still gets the AI
        // look.
        QTest::newRow("ai actor") << "X" << "Ai" << "X" << "smart_toy" << 0xFF7C3AEDu << 0xFFFAFAFAu << 0xFFEEEEEEu;
        QTest::newRow("admin actor") << "NOTE" << "ADMIN" << "Note" << "admin_panel_settings" << 0xFFD97706u << 0xFFFAFAFAu << 0xFFEEEEEEu;
        QTest::newRow("system actor") << "NOTE" << "SYSTEM" << "Note" << "info_outline" << 0xFF616161u << 0xFFFAFAFAu << 0xFFEEEEEEu;
        // An empty type reaches the humanised fallback, "Activity Update", and a SYSTEM actor
        // gives the grey info icon.
        QTest::newRow("empty type") << "" << "SYSTEM" << "Activity Update" << "info_outline" << 0xFF616161u << 0xFFFAFAFAu << 0xFFEEEEEEu;
    }
    void eventStyles()
    {
        QFETCH(QString, type);
        QFETCH(QString, actor);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(uint, color);
        QFETCH(uint, fill);
        QFETCH(uint, border);
        // One call gives the whole style, so all five fields are checked against the same row.
        const Style s = eventStyle(type, actor);
        QCOMPARE(s.title, title);
        QCOMPARE(s.icon, icon);
        QCOMPARE(s.color, QRgb(color));
        QCOMPARE(s.bgColor, QRgb(fill));
        QCOMPARE(s.borderColor, QRgb(border));
    }

    // The humanised title replaces each underscore with one blank and keeps repeated blanks
    // ("A__B" gives "A  B"). Each word gets a capital first letter and the rest in lower case, so
    // "sHIPPING" reads "Shipping", and words already split by blanks are treated the same.
    void humanised_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << "" << "Activity Update";
        QTest::newRow("lower") << "order_placed" << "Order Placed";
        QTest::newRow("mixed") << "sHIPPING_label_PRINTED" << "Shipping Label Printed";
        QTest::newRow("two underscores") << "A__B" << "A  B";
        QTest::newRow("blanks too") << "x y" << "X Y";
    }
    void humanised()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QCOMPARE(humanizeEventType(type), title);
    }

    // The badge prefers actor_name, then actor_type, then "SYSTEM". A name of 18 characters stays
    // whole; from 19 it is cut to its first 16 characters plus "...", 19 characters in all. A
    // number given as actor_type is shown as its text.
    void badges_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<QString>("badge");
        QTest::newRow("name") << QVariantMap{{"actor_type", "SELLER"}, {"actor_name", "Ada's Corner"}} << "Ada's Corner";
        QTest::newRow("type without name") << QVariantMap{{"actor_type", "BUYER"}} << "BUYER";
        QTest::newRow("no actor at all") << QVariantMap{} << "SYSTEM";
        QTest::newRow("18 characters whole") << QVariantMap{{"actor_name", "ABCDEFGHIJKLMNOPQR"}} << "ABCDEFGHIJKLMNOPQR";
        QTest::newRow("19 characters cut") << QVariantMap{{"actor_name", "ABCDEFGHIJKLMNOPQRS"}} << "ABCDEFGHIJKLMNOP...";
        QTest::newRow("number written as text") << QVariantMap{{"actor_type", 42}} << "42";
    }
    void badges()
    {
        QFETCH(QVariantMap, event);
        QFETCH(QString, badge);
        // The badge does not depend on time, so the current time is passed only to meet rows()'s
        // signature; the badge is read from the only row.
        QCOMPARE(rows({event}, QDateTime::currentDateTime()).first().toMap().value("badge").toString(), badge);
    }

    // Calendar days in the local zone (the test also runs west and east of
    // UTC): "now" is 10:00 local on 7 March 2025.
    void friendlyTimes_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        const QDate today(2025, 3, 7);
        QTest::newRow("earlier today") << QDateTime(today, QTime(0, 5)) << "Today at 12:05 AM";
        QTest::newRow("yesterday evening") << QDateTime(today.addDays(-1), QTime(23, 59)) << "Yesterday at 11:59 PM";
        QTest::newRow("yesterday morning") << QDateTime(today.addDays(-1), QTime(0, 0)) << "Yesterday at 12:00 AM";
        // Two days before "now" is neither Today nor Yesterday, so the full date, a bullet and the
        // 12-hour time are shown.
        QTest::newRow("two days ago") << QDateTime(QDate(2025, 3, 5), QTime(15, 7)) << "Mar 5, 2025 • 3:07 PM";
        // A time later than "now" on the same calendar day still reads "Today": whole local days
        // are compared, not which instant comes first.
        QTest::newRow("later today") << QDateTime(today, QTime(23, 30)) << "Today at 11:30 PM";
    }
    void friendlyTimes()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        // Built without a zone, so "now" is local like the rows' times. The check just after shows
        // the result depends on the instant, not on the zone it is handed in.
        const QDateTime now(QDate(2025, 3, 7), QTime(10, 0));
        QCOMPARE(formatEventDate(when, now), text);
        // The same instant handed in UTC reads the same.
        QCOMPARE(formatEventDate(when.toUTC(), now.toUTC()), text);
    }

    // "created_at" is read by the one reader: with a zone it is that
    // instant; without one it is UTC; absent it is now.
    void createdAt()
    {
        // "now" is pinned at noon UTC; the override hands it back in local time, the way the clock
        // is read by code that takes no "now" argument.
        const QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
        Clock::setOverride([now] { return now.toLocalTime(); });
        const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
        // The expected text is built with formatEventDate itself, so the test follows whatever
        // zone it runs in. The three stamps below are one instant: "Z", "+01:00" one hour later,
        // and a stamp with no zone, which is read as UTC.
        const QString expected = formatEventDate(at, now);
        QVERIFY(expected.startsWith(u"Mar "_s));
        // Unlike the free rows() used elsewhere, the object's rows() takes no "now", so it reads
        // the overridden clock.
        const QVariantList r = SubOrderTimelineObject().rows({
            ev(u"ORDER_PAID"_s, {{"created_at", "2025-03-01T09:30:00Z"}}),
            ev(u"ORDER_PAID"_s, {{"created_at", "2025-03-01T10:30:00+01:00"}}),
            ev(u"ORDER_PAID"_s, {{"created_at", "2025-03-01T09:30:00"}}),
            ev(u"ORDER_PAID"_s),
            ev(u"ORDER_PAID"_s, {{"created_at", "yesterday"}}),
        });
        QCOMPARE(r[0].toMap().value("time").toString(), expected);
        QCOMPARE(r[1].toMap().value("time").toString(), expected);
        QCOMPARE(r[2].toMap().value("time").toString(), expected);
        // An event without created_at is dated at "now", which always reads as today.
        QCOMPARE(r[3].toMap().value("time").toString(), formatEventDate(now, now));
        QVERIFY(r[3].toMap().value("time").toString().startsWith(u"Today at "_s));
        // A created_at that does not parse gives a fixed text rather than an empty one or a
        // guessed date.
        QCOMPARE(r[4].toMap().value("time").toString(), u"Unknown Date"_s);
    }

    void rowsAndReasoning()
    {
        // Six events test one point each: a number given as description, reasoning with and
        // without a winner, a winner without reasoning, reasoning on a type that is not an AI
        // decision, and an event with no type.
        const QVariantList r = rows({ev(u"ORDER_PLACED"_s, {{"description", 17}}),
                                     ev(u"DISPUTE_AI_DECISION"_s, {{"metadata", QVariantMap{{"reasoning", "Photos show damage."}}}}),
                                     ev(u"DISPUTE_AI_DECISION"_s, {{"metadata", QVariantMap{{"reasoning", "x"}, {"winner", "BUYER"}}}}),
                                     ev(u"DISPUTE_AI_DECISION"_s, {{"metadata", QVariantMap{{"winner", "BUYER"}}}}),
                                     ev(u"ORDER_PAID"_s, {{"metadata", QVariantMap{{"reasoning", "not shown"}}}}),
                                     ev(QString())},
                                    QDateTime::currentDateTime());
        QCOMPARE(r.size(), 6);
        QCOMPARE(r[0].toMap().value("description").toString(), u"17"_s);
        QVERIFY(r[0].toMap().value("first").toBool());
        QVERIFY(!r[0].toMap().value("last").toBool());
        QVERIFY(!r[1].toMap().value("first").toBool());
        QVERIFY(r[5].toMap().value("last").toBool());
        // hasReasoning needs both the AI decision type and a reasoning text, as the rows for index
        // 3 and index 4 show.
        QVERIFY(r[1].toMap().value("hasReasoning").toBool());
        // With no winner in the metadata the row's winner stays empty; the widget supplies its own
        // text for that case.
        QCOMPARE(r[1].toMap().value("winner").toString(), QString());
        QCOMPARE(r[2].toMap().value("winner").toString(), u"BUYER"_s);
        QVERIFY(!r[3].toMap().value("hasReasoning").toBool());
        QVERIFY(!r[4].toMap().value("hasReasoning").toBool());
        QCOMPARE(r[5].toMap().value("title").toString(), u"Activity Update"_s);
        // With a single event, that row is both first and last, so it gets no connector and only
        // the last row's gap.
        const QVariantList single = rows({ev(u"ORDER_PAID"_s)}, QDateTime::currentDateTime());
        QVERIFY(single[0].toMap().value("first").toBool());
        QVERIFY(single[0].toMap().value("last").toBool());
    }

    // The widget: the first card stands out, the connectors, the gaps, the
    // empty notice and the reasoning card's tap.
    void widget()
    {
        auto shell = PageHarness::open({600, 900}, u"/base"_s);
        QVERIFY(shell);
        PageHarness& h = *shell;
        QQuickItem* item = h.create(R"(
            import QtQuick
            import Vendrova.Components
            SubOrderTimelineWidget { width: 500 }
        )");
        QVERIFY(item);
        // Before any events are set, the widget shows its empty notice.
        QVERIFY(h.shown(u"timelineEmpty"_s));
        item->setProperty("events", QVariantList{
            ev(u"ORDER_PLACED"_s, {{"actor_type", "BUYER"}}),
            ev(u"DISPUTE_AI_DECISION"_s, {{"metadata", QVariantMap{{"reasoning", "Photos show damage."}}}}),
            ev(u"ORDER_PAID"_s)});
        // The cards appear only after the events change, so the test waits until the third card
        // exists.
        QTRY_VERIFY(h.findItem(u"timelineCard_2"_s));
        QVERIFY(!h.shown(u"timelineEmpty"_s));
        // Only the first card gets the thicker border that makes it stand out.
        QCOMPARE(h.findItem(u"timelineCard_0"_s)->property("border").value<QObject*>()->property("width").toReal(), 1.5);
        QCOMPARE(h.findItem(u"timelineCard_1"_s)->property("border").value<QObject*>()->property("width").toReal(), 1.0);
        QVERIFY(h.shown(u"timelineConnector_0"_s));
        QVERIFY(h.shown(u"timelineConnector_1"_s));
        // Each card except the last has a connector below it.
        QVERIFY(!h.shown(u"timelineConnector_2"_s));
        QCOMPARE(h.findItem(u"timelineConnector_1"_s)->property("color").value<QColor>(), QColor(0xE0, 0xE0, 0xE0));
        // The first connector is translucent, unlike the solid light grey of the second.
        QVERIFY(h.findItem(u"timelineConnector_0"_s)->property("color").value<QColor>().alphaF() < 0.5);
        QQuickItem* last = h.findItem(u"timelineRow_2"_s);
        // The last row adds 8 below its card and the other rows add 20, which leaves room for the
        // connector.
        QCOMPARE(last->height(), h.findItem(u"timelineCard_2"_s)->height() + 8);
        QCOMPARE(h.findItem(u"timelineRow_0"_s)->height(), h.findItem(u"timelineCard_0"_s)->height() + 20);

        QVERIFY(h.shown(u"timelineReasoning_1"_s));
        QVERIFY(!h.shown(u"timelineReasoning_0"_s));
        // The metadata here has no winner, and the widget shows "DECIDED" in its place.
        QCOMPARE(h.text(u"timelineWinner_1"_s), u"Winner: DECIDED"_s);
        // The reasoning text stays folded until the card is tapped. A second tap folds it again,
        // and QTRY waits because the change need not happen at once.
        QVERIFY(!h.shown(u"timelineReasoningText_1"_s));
        QVERIFY(h.click(h.findItem(u"timelineReasoning_1"_s)));
        QTRY_VERIFY(h.shown(u"timelineReasoningText_1"_s));
        QCOMPARE(h.text(u"timelineReasoningText_1"_s), u"Photos show damage."_s);
        QVERIFY(h.click(h.findItem(u"timelineReasoning_1"_s)));
        QTRY_VERIFY(!h.shown(u"timelineReasoningText_1"_s));
    }
};

VENDROVA_TEST_MAIN(TestSubOrderTimeline)
#include "tst_sub_order_timeline.moc"
