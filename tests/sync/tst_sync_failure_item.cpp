// How a failed change is named for a person in the failure list, and
// whether it may be discarded.

#include <QtTest>
#include "vendrova/json.h"
#include <QGuiApplication>

#include "models/sync_failure_item.h"
#include "test_env.h"

using Json = ::Json;

// This data-driven test checks three things for each failed change: the readable title, the
// `toString` text and whether it may be discarded.
class TestSyncFailureItem : public QObject {
    Q_OBJECT
private slots:
    void readableTitle_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("discardable");   // a sale never is

        // For ledger rows the title is the payload "type", followed by " (Qty: n)" when a quantity
        // is present. A negative quantity is shown as it is.
        QTest::newRow("restock with quantity") << "inventory_ledger" << "INSERT"
                                               << R"({"type":"RESTOCK","quantity":12})" << "RESTOCK (Qty: 12)" << true;
        QTest::newRow("negative adjustment") << "inventory_ledger" << "INSERT"
                                             << R"({"type":"ADJUSTMENT","quantity":-3})" << "ADJUSTMENT (Qty: -3)" << true;
        QTest::newRow("ledger without quantity") << "inventory_ledger" << "INSERT" << R"({"type":"RESTOCK"})"
                                                 << "RESTOCK" << true;
        // A ledger row without "type" falls back to the generic "Inventory Event" label.
        QTest::newRow("ledger without type") << "inventory_ledger" << "INSERT" << R"({"quantity":4})"
                                             << "Inventory Event (Qty: 4)" << true;
        QTest::newRow("ledger with neither") << "inventory_ledger" << "INSERT" << "{}" << "Inventory Event" << true;
        // An empty-text quantity counts as absent, so no "(Qty: )" suffix appears.
        QTest::newRow("ledger empty quantity text") << "inventory_ledger" << "INSERT"
                                                    << R"({"type":"RESTOCK","quantity":""})" << "RESTOCK" << true;
        QTest::newRow("listing named") << "listings" << "UPDATE" << R"({"name":"Rice 5kg"})"
                                       << "Product/Service (Rice 5kg)" << true;
        // Without a "name", the record id passed to the constructor ("rec-1") fills the
        // parentheses.
        QTest::newRow("listing unnamed") << "listings" << "DELETE" << R"({"deleted_at":"2026-01-01T10:00:00.000"})"
                                         << "Product/Service (rec-1)" << true;
        QTest::newRow("location") << "locations" << "INSERT" << R"({"name":"Ikeja"})" << "Location (Ikeja)" << true;
        QTest::newRow("location unnamed") << "locations" << "UPDATE" << "{}" << "Location (rec-1)" << true;
        QTest::newRow("supplier") << "suppliers" << "INSERT" << R"({"name":"Acme"})" << "Supplier (Acme)" << true;
        QTest::newRow("supplier unnamed") << "suppliers" << "DELETE" << "{}" << "Supplier (rec-1)" << true;
        // The settings title ignores the payload, including its "name".
        QTest::newRow("settings") << "business_settings" << "UPDATE" << R"({"name":"Shop"})"
                                  << "Business Settings" << true;
        // The title shows the payload's "order_num". The checkout rows are the only ones marked
        // not discardable.
        QTest::newRow("checkout with number") << "marketplace_checkout" << "INSERT"
                                              << R"({"order_num":"VN-20261214-ABC123"})"
                                              << "Order Checkout (VN-20261214-ABC123)" << false;
        QTest::newRow("checkout empty payload") << "marketplace_checkout" << "INSERT" << "{}"
                                                << "Order Checkout (rec-1)" << false;
        // Tables without a dedicated title fall back to "table (ACTION)", even when the payload
        // has a name, as the categories row shows.
        QTest::newRow("staff resend") << "staff/resend" << "INSERT" << R"({"user_email":"a@b.c"})"
                                      << "staff/resend (INSERT)" << true;
        QTest::newRow("categories") << "categories" << "UPDATE" << R"({"name":"Food"})" << "categories (UPDATE)" << true;
        QTest::newRow("business customers") << "business_customers" << "INSERT" << "{}"
                                            << "business_customers (INSERT)" << true;
    }

    void readableTitle()
    {
        QFETCH(QString, table);
        QFETCH(QString, action);
        QFETCH(QString, payload);
        QFETCH(QString, title);
        QFETCH(bool, discardable);
        // The constructor arguments are, in order: table, action, record id, error message and
        // parsed payload. The id "rec-1" and message "boom" are the same for every row.
        SyncFailureItem item{table, action, QStringLiteral("rec-1"), QStringLiteral("boom"), Json::parse(payload.toStdString())};
        QCOMPARE(item.readableTitle(), title);
        // `toString` is the title followed by ": " and the error message.
        QCOMPARE(item.toString(), title + QStringLiteral(": boom"));
        QCOMPARE(item.discardable(), discardable);
    }
};

VENDROVA_TEST_MAIN(TestSyncFailureItem)
#include "tst_sync_failure_item.moc"
