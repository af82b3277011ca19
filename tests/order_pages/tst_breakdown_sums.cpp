// Every breakdown of a sub-order adds up to the total shown beside it: the
// customer's order card, the customer's sub-order page and the business's
// sub-order page, each read from the same record (every fee of the answer,
// the service VAT among them). The shown texts are read back as minor
// units, so the sum is the one a reader of the screen would make.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include "controllers/business/orders/business_sub_order_view.h"
#include "controllers/orders/customer_order_detail_controller.h"
#include "controllers/common/sub_order_detail_view.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
QVariantMap rec(const QByteArray& json)
{
    // Single quotes become double quotes throughout, so the texts need no escapes but may hold no
    // apostrophe; unreadable JSON gives an empty map.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object().toVariantMap();
}

// A shown amount ("₦7,613.78") in minor units; -1 when it does not end in
// two decimals.
qint64 minorUnits(const QString& shown)
{
    // A digit, a dot or comma, then exactly two digits at the end: "₦7,613.78" matches, "₦7,613"
    // and "7.5" do not.
    static const QRegularExpression twoDecimals(u"\\d[.,]\\d\\d$"_s);
    if (!twoDecimals.match(shown).hasMatch())
        return -1;
    // Every digit in order with the separators dropped: "₦7,613.78" gives "761378", that is 761378
    // minor units.
    QString digits;
    for (const QChar c : shown)
        if (c.isDigit())
            digits.append(c);
    return digits.toLongLong();
}

struct Shown {
    QStringList rows; // "label=amount"
    // A row that fails minorUnits adds -1, so the sum no longer equals the total and the failure
    // message lists the rows.
    qint64 sum = 0;
    // -1 when the total text does not end in two decimals.
    qint64 total = -1;
};

Shown read(const QVariantList& rows, const QString& total)
{
    Shown s;
    for (const QVariant& row : rows) {
        const QString amount = row.toMap().value(u"amount"_s).toString();
        // Kept as "label=amount" for the failure message and the Service VAT check.
        s.rows << row.toMap().value(u"label"_s).toString() + u'=' + amount;
        s.sum += minorUnits(amount);
    }
    s.total = minorUnits(total);
    return s;
}
} // namespace

class TestBreakdownSums : public QObject {
    Q_OBJECT

private slots:
    void linesAddUpToTheTotal_data()
    {
        // Fee fields in minor units, spliced into the record after its items.
        QTest::addColumn<QByteArray>("fees");
        // The exact amount text of the expected "Service VAT" row, or empty when no such row may
        // appear.
        QTest::addColumn<QString>("serviceVatLine");
        // The reviewed order: 6,850 + 513.75 + 137 + 102.75 + 10.28 = 7,613.78.
        QTest::newRow("every fee")
            << "'subtotal':685000,'business_vat':51375,'service_fee':13700,'payment_gateway_fee':10275,"
               "'service_vat':1028,'total_amount':761378"_ba
            << u"₦10.28"_s;
        // 435000 + 8700 + 653 = 444353.
        QTest::newRow("service VAT without a gateway fee")
            << "'subtotal':435000,'service_fee':8700,'service_vat':653,'total_amount':444353"_ba << u"₦6.53"_s;
        // With the VAT at zero the test expects no Service VAT row at all.
        QTest::newRow("no service VAT")
            << "'subtotal':90000,'service_fee':2500,'service_vat':0,'total_amount':92500"_ba << QString();
        // 100000 + 7500 + 2000 + 150 = 109650, and the 150 must show as ₦1.50.
        QTest::newRow("service VAT a fraction of a kobo")
            << "'subtotal':100000,'business_vat':7500,'service_fee':2000,'service_vat':150,'total_amount':109650"_ba
            << u"₦1.50"_s;
    }
    void linesAddUpToTheTotal()
    {
        QFETCH(QByteArray, fees);
        QFETCH(QString, serviceVatLine);
        const QVariantMap record = rec("{'id':'so-1','order_num':'SO-1','status':'DELIVERED','business_currency':'NGN',"
                                       "'items':[{'listing_id':'L1','listing_name':'Chin chin','unit_price_at_sale':100,"
                                       "'quantity':1,'line_total':100}],"_ba
                                       + fees + "}");

        // The card comes from an order wrapped around this one sub-order, with NGN as its checkout
        // currency.
        const QVariantMap card = OrderDetailView::subOrderCards(
                                     QVariantMap{{u"checkout_currency"_s, u"NGN"_s}, {u"sub_orders"_s, QVariantList{record}}})
                                     .value(0)
                                     .toMap();
        const QVariantMap page = SubOrderDetailView::view(record, u"NGN"_s);
        // The business page keeps its rows under totalRows, not summaryRows.
        const QVariantMap business = BusinessSubOrderView::view(record, u"NGN"_s);
        const QList<QPair<QString, Shown>> breakdowns = {
            {u"order card"_s, read(card.value(u"summaryRows"_s).toList(), card.value(u"totalText"_s).toString())},
            {u"sub-order page"_s, read(page.value(u"summaryRows"_s).toList(), page.value(u"totalText"_s).toString())},
            {u"business page"_s, read(business.value(u"totalRows"_s).toList(), business.value(u"totalText"_s).toString())},
        };
        for (const auto& [where, shown] : breakdowns) {
            // Also fails when the total text is unreadable, since that gives -1.
            QVERIFY2(shown.total > 0, qPrintable(where));
            QVERIFY2(shown.sum == shown.total,
                     qPrintable(u"%1: %2 add up to %3, the total is %4"_s.arg(where, shown.rows.join(u", "_s))
                                    .arg(shown.sum)
                                    .arg(shown.total)));
            const bool hasLine = std::any_of(shown.rows.begin(), shown.rows.end(), [&](const QString& row) {
                return row.startsWith(u"Service VAT"_s) && row.endsWith(u'=' + serviceVatLine);
            });
            // With an empty expectation a Service VAT row carrying an amount fails here, so a zero
            // VAT must not be shown as a row.
            QVERIFY2(hasLine == !serviceVatLine.isEmpty(), qPrintable(where + u": "_s + shown.rows.join(u", "_s)));
        }
    }
};

VENDROVA_TEST_MAIN(TestBreakdownSums)
#include "tst_breakdown_sums.moc"
