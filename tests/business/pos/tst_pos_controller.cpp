// The point of sale's cart, pricing, voucher, barcode lookup and checkout,
// over a real database file, with the business settings and the push
// answered by the fake backend on loopback.
#include "pos_fixture.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <sqlite3.h>

#include "core/currency_formatter.h"
#include "held_answers.h"
#include "services/customer_service.h"
#include "settle.h"

namespace {

QByteArray settingsAnswer(double vat, const char* currency = "NGN")
{
    return QByteArray("{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"subdomain\":\"ada\",\"vat_percentage\":")
           + QByteArray::number(vat) + ",\"default_currency\":\"" + currency
           + "\",\"voucher_max_usage_percentage\":100}}";
}

// The customer list the backend answers: Emeka with voucher V-EMEKA and
// `balance` left on it.
QByteArray emekaList(qint64 balance)
{
    const Json c = {{"id", "C1"},         {"business_id", "b1"},       {"user_id", "u-C1"},
                    {"name", "Emeka"},    {"voucher_code", "V-EMEKA"}, {"voucher_balance", balance},
                    {"created_at", "2026-03-01T10:00:00Z"}, {"updated_at", "2026-03-01T10:00:00Z"}};
    return QByteArray::fromStdString(Json{{"status", "success"}, {"data", Json::array({c})}}.dump());
}

} // namespace

class TestPosController : public QObject {
    Q_OBJECT
    PosFixture f;

    // The controller with the business's VAT loaded from the settings.
    PosScannerController* posWithVat(double vat, const char* currency = "NGN")
    {
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 200, settingsAnswer(vat, currency));
        PosScannerController* pos = f.makePos();
        auto* settings = ServiceRegistry::instance().find<BusinessSettingsController>();
        if (!settings)
            return nullptr;
        if (!QTest::qWaitFor([&] { return settings->settingsLoaded(); }, 10000))
            return nullptr;
        if (pos->vatPercentage() != vat)
            return nullptr;
        return pos;
    }
    BusinessSettingsController* settings() { return ServiceRegistry::instance().find<BusinessSettingsController>(); }
    // The counter with a 2,000.00 item, Emeka stored with 1,500.00 on voucher
    // V-EMEKA, no VAT, a 50 % usage cap and no receipt printer.
    PosScannerController* emekaAtTheCounter()
    {
        f.insert(makeListing("L1", "Ofada Rice", 200000));
        f.insert(makeCustomer("C1", "Emeka", QStringLiteral("V-EMEKA"), 150000));
        PosScannerController* pos = posWithVat(0);
        if (!pos)
            return nullptr;
        settings()->voucherMaxUsageController()->setText("50");
        PosScannerController::setReceiptPrinter(
            [](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>, LocalOrder) -> QCoro::Task<void> {
                co_return;
            });
        return pos;
    }
    // Emeka's voucher balance as stored here (-1: no row).
    qint64 emekasBalance()
    {
        const auto c = awaitTask(
            f.db->selectSingle(f.db->businessCustomers(), LocalQueries::customerById(f.db->businessCustomers(), "C1")));
        return c ? c->voucherBalance : qint64(-1);
    }
    // Emeka's sale as the cashier makes it: the item added, the customer
    // found by name, the code typed.
    void emekasCart(PosScannerController* pos)
    {
        pos->addToCart(listing("L1"));
        awaitTask(pos->searchCustomers("Emeka"));
        pos->selectCustomerById("C1");
        QVERIFY(pos->selectedCustomer());
        awaitTask(pos->validateVoucher("V-EMEKA"));
    }
    LocalListing listing(const QString& id) const
    {
        return *awaitTask(f.db->selectSingle(f.db->listings(), LocalQueries::listingById(f.db->listings(), id)));
    }

private slots:
    void init() { f.setUpPos(false); }
    void cleanup() { f.tearDownPos(); }

    // ---------------------------------------------------------------- pricing

    // Unit prices from the price list, VAT and totals in whole minor units,
    // rounded half away from zero.
    void pricing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("selling");
        QTest::addColumn<double>("wholesale");   // < 0: none
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("vat");
        QTest::addColumn<qint64>("unit");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("vatAmount");
        QTest::addColumn<qint64>("total");
        QTest::newRow("selling list") << "selling" << 1999.0 << 1500.0 << 2 << 7.5 << 1999LL << 3998LL << 300LL << 4298LL;
        QTest::newRow("wholesale list") << "wholesale" << 1999.0 << 1500.0 << 2 << 7.5 << 1500LL << 3000LL << 225LL
                                        << 3225LL;
        QTest::newRow("wholesale without a wholesale price") << "wholesale" << 1999.0 << -1.0 << 1 << 0.0 << 1999LL
                                                              << 1999LL << 0LL << 1999LL;
        QTest::newRow("a half minor unit rounds away from zero") << "selling" << 1999.5 << -1.0 << 1 << 0.0 << 2000LL
                                                                  << 2000LL << 0LL << 2000LL;
        // 333 × 7.5 % = 24.975: a binary fraction would give 24.
        QTest::newRow("VAT with a half rounds up exactly") << "selling" << 333.0 << -1.0 << 1 << 7.5 << 333LL << 333LL
                                                            << 25LL << 358LL;
        QTest::newRow("VAT of 0.1 percent") << "selling" << 150.0 << -1.0 << 3 << 0.1 << 150LL << 450LL << 0LL << 450LL;
        QTest::newRow("VAT of 12.345 percent") << "selling" << 10000.0 << -1.0 << 1 << 12.345 << 10000LL << 10000LL
                                                << 1235LL << 11235LL;
    }
    void pricing()
    {
        QFETCH(QString, mode);
        QFETCH(double, selling);
        QFETCH(double, wholesale);
        QFETCH(int, quantity);
        QFETCH(double, vat);
        QFETCH(qint64, unit);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, vatAmount);
        QFETCH(qint64, total);
        f.insert(makeListing("L1", "Rice 5kg", selling, wholesale < 0 ? std::nullopt : std::optional<double>(wholesale)));
        PosScannerController* pos = posWithVat(vat);
        QVERIFY(pos);
        pos->setPricingModeByName(mode);
        for (int i = 0; i < quantity; ++i)
            pos->addToCart(listing("L1"));
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(pos->cart()[0].quantity, qint64(quantity));
        QCOMPARE(pos->cart()[0].price, unit);
        QCOMPARE(pos->subtotalMinor(), subtotal);
        QCOMPARE(pos->vatMinor(), vatAmount);
        QCOMPARE(pos->totalMinor(), total);
        QCOMPARE(pos->cartTotal(), double(total) / 100.0);
    }

    // A price set by hand survives a change of the affiliate code; a change
    // of the price list brings the list price back.
    void handSetPrice()
    {
        f.insert(makeListing("L1", "Rice", 1000, 800.0));
        PosScannerController* pos = f.makePos();
        pos->addToCart(listing("L1"));
        QVERIFY(pos->updateCustomPrice("L1", "2.675"));
        QCOMPARE(pos->cart()[0].price, 268);
        pos->setAffiliateCode("A");
        pos->setAffiliateCode("AB");
        QCOMPARE(pos->cart()[0].price, 268);
        pos->setPricingMode(PricingMode::wholesale);
        QCOMPARE(pos->cart()[0].price, 800);
        pos->setPricingMode(PricingMode::selling);
        QCOMPARE(pos->cart()[0].price, 1000);
    }

    // Typed prices: only numbers of 0 or more; anything else is refused
    // with a message and the price stays.
    void typedPrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("price");
        QTest::newRow("two decimals") << "12.50" << true << 1250LL;
        QTest::newRow("zero") << "0" << true << 0LL;
        QTest::newRow("blanks around") << " 3 " << true << 300LL;
        QTest::newRow("third decimal rounds") << "0.005" << true << 1LL;
        QTest::newRow("letters") << "abc" << false << 1000LL;
        QTest::newRow("empty") << "" << false << 1000LL;
        QTest::newRow("negative") << "-5" << false << 1000LL;
        QTest::newRow("two points") << "1.2.3" << false << 1000LL;
        QTest::newRow("not finite") << "inf" << false << 1000LL;
    }
    void typedPrice()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(qint64, price);
        f.insert(makeListing("L1", "Rice", 1000));
        PosScannerController* pos = f.makePos();
        pos->addToCart(listing("L1"));
        QCOMPARE(pos->updateCustomPrice("L1", text), accepted);
        QCOMPARE(pos->cart()[0].price, price);
        QCOMPARE(f.saw("Error"), !accepted);
    }

    // One line per listing; decrementing the last unit removes the line.
    void cartLines()
    {
        f.insert(makeListing("L1", "Rice", 1000));
        f.insert(makeListing("L2", "Beans", 500));
        PosScannerController* pos = f.makePos();
        pos->addToCart(listing("L1"));
        QVERIFY(pos->updateCustomPrice("L1", "9"));
        pos->addToCart(listing("L2"));
        pos->addToCart(listing("L1"));
        QCOMPARE(pos->cart().size(), 2);
        QCOMPARE(pos->cart()[0].quantity, 2);
        QCOMPARE(pos->cart()[0].price, 900);
        QCOMPARE(f.lastMessage(), QStringLiteral("Rice added to checkout cart."));
        pos->decrementQuantity("L2");
        QCOMPARE(pos->cart().size(), 1);
        pos->incrementQuantity("L1");
        QCOMPARE(pos->cart()[0].quantity, 3);
        pos->removeFromCart("L1");
        QVERIFY(pos->cart().isEmpty());
    }

    // ---------------------------------------------------------------- voucher

    void voucher_data()
    {
        QTest::addColumn<QString>("customerCode");   // empty: no customer
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QString>("maxUsage");
        QTest::addColumn<bool>("emptyCart");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("discount");
        QTest::newRow("capped at 10 % of 215.00") << "V-1" << 5000LL << "10" << false << "V-1" << "Success"
                                                  << "Voucher applied successfully!" << 2150LL;
        QTest::newRow("empty max usage caps at 100 %") << "V-1" << 50000LL << "" << false << " V-1 " << "Success"
                                                       << "Voucher applied successfully!" << 21500LL;
        QTest::newRow("unreadable max usage caps at 100 %") << "V-1" << 5000LL << "lots" << false << "V-1" << "Success"
                                                            << "Voucher applied successfully!" << 5000LL;
        QTest::newRow("empty cart") << "V-1" << 5000LL << "10" << true << "V-1" << "Info"
                                    << "Voucher cannot be applied to this amount." << 0LL;
        QTest::newRow("other letter case") << "V-1" << 5000LL << "10" << false << "v-1" << "Error"
                                           << "Voucher code does not match the selected customer." << 0LL;
        QTest::newRow("no customer") << "" << 5000LL << "10" << false << "V-1" << "Error"
                                     << "Please select a customer first." << 0LL;
        QTest::newRow("zero balance") << "V-1" << 0LL << "10" << false << "V-1" << "Error" << "Voucher balance is zero."
                                      << 0LL;
    }
    void voucher()
    {
        QFETCH(QString, customerCode);
        QFETCH(qint64, balance);
        QFETCH(QString, maxUsage);
        QFETCH(bool, emptyCart);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(qint64, discount);
        f.insert(makeListing("L1", "Rice", 20000));
        PosScannerController* pos = posWithVat(7.5);
        QVERIFY(pos);
        settings()->voucherMaxUsageController()->setText(maxUsage);
        if (!emptyCart)
            pos->addToCart(listing("L1"));
        if (!customerCode.isEmpty())
            pos->selectCustomer(makeCustomer("C1", "Ada", customerCode, balance));
        awaitTask(pos->validateVoucher(typed));
        QCOMPARE(f.lastTitle(), title);
        QCOMPARE(f.lastMessage(), message);
        QCOMPARE(pos->discountMinor(), discount);
        QCOMPARE(pos->appliedVoucherCode().isEmpty(), discount == 0);
        QVERIFY(!pos->isApplyingVoucher());
    }

    // The cap follows the cart: adding raises the discount up to the
    // balance, removing lowers it; the total never goes below 0.
    void voucherCapFollowsCart()
    {
        f.insert(makeListing("L1", "Rice", 20000));
        f.insert(makeListing("L2", "Oil", 30000));
        PosScannerController* pos = posWithVat(0);
        QVERIFY(pos);
        settings()->voucherMaxUsageController()->setText("10");
        pos->addToCart(listing("L1"));
        pos->selectCustomer(makeCustomer("C1", "Ada", QStringLiteral("V-1"), 4000));
        awaitTask(pos->validateVoucher("V-1"));
        QCOMPARE(pos->discountMinor(), 2000);
        pos->addToCart(listing("L2"));
        QCOMPARE(pos->discountMinor(), 4000);   // 10 % of 500.00 is 50.00: the balance caps it
        pos->removeFromCart("L2");
        QCOMPARE(pos->discountMinor(), 2000);
        QCOMPARE(pos->totalMinor(), 18000);
        settings()->voucherMaxUsageController()->setText("150");
        QCOMPARE(pos->discountMinor(), 4000);
        pos->updateCustomPriceMinor("L1", 1000);
        QCOMPARE(pos->totalMinor(), 0);
        // Clearing the field removes the voucher; clearing the customer too.
        pos->voucherTextEdited("  ");
        QCOMPARE(pos->discountMinor(), 0);
        awaitTask(pos->validateVoucher("V-1"));
        QVERIFY(pos->discountMinor() > 0);
        pos->selectCustomer(makeCustomer("C2", "Bola", std::nullopt, 0));
        QVERIFY(pos->discountMinor() > 0);   // selecting keeps it
        pos->clearSelectedCustomer();
        QCOMPARE(pos->discountMinor(), 0);
        QVERIFY(pos->appliedVoucherCode().isEmpty());
    }

    // A voucher is spent once. Emeka's voucher holds 1,500.00 with a 50 %
    // cap; three sales of a 2,000.00 item back to back: the first takes
    // 1,000.00, the second only the 500.00 left, the third nothing. Each
    // sale lowers the stored balance in its own transaction. A pull of the
    // customers afterwards brings the backend's balance less the discounts
    // of the sales it has not received yet: nothing given back, nothing
    // taken twice; online the sales reach the backend at once, offline
    // they wait in the queue until it answers again.
    void voucherSpentOnce_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void voucherSpentOnce()
    {
        QFETCH(bool, online);
        // The backend: the balance it holds lowered by each sale it takes;
        // offline it takes none.
        // (Answered on the server's threads.)
        std::atomic<qint64> backendBalance = 150000;
        std::atomic<bool> reachable = online;
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"),
                      [&](const RecordedRequest& r) {
                          if (!reachable)
                              return FakeResponse{503, "{\"status\":\"error\",\"message\":\"Down\"}"};
                          const Json sale = Json::parse(r.body.toStdString());
                          const qint64 total = sale["total_amount"].get<qint64>();
                          backendBalance -= 200000 - total;
                          return FakeResponse{200, "{\"status\":\"success\"}"};
                      });
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business-customers"), [&](const RecordedRequest&) {
            return FakeResponse{200, emekaList(backendBalance.load())};
        });
        PosScannerController* pos = emekaAtTheCounter();
        QVERIFY(pos);
        const auto pull = [this] { awaitTask(f.sync->syncFromRemote(true)); };

        // Each sale as the cashier makes it: the customer found by name,
        // the code typed, submitted.
        const QList<qint64> discounts{100000, 50000, 0};
        const QList<qint64> balances{50000, 0, 0};
        for (int sale = 0; sale < 3; ++sale) {
            emekasCart(pos);
            QCOMPARE(pos->discountMinor(), discounts[sale]);
            if (discounts[sale] == 0)
                QCOMPARE(f.lastMessage(), QStringLiteral("Voucher balance is zero."));
            QVERIFY(awaitTask(pos->validateCheckout()));
            QCOMPARE(emekasBalance(), balances[sale]);
            f.push();
            QCOMPARE(f.queue().size(), qsizetype(online ? 0 : sale + 1));
            if (sale == 0) {
                // The backend has the first sale (50,000 left) or none
                // (150,000): either way 50,000 are left here.
                QCOMPARE(backendBalance.load(), online ? 50000LL : 150000LL);
                pull();
                QCOMPARE(emekasBalance(), 50000LL);
            }
        }
        pull();
        QCOMPARE(emekasBalance(), 0LL);
        QCOMPARE(backendBalance.load(), online ? 0LL : 150000LL);

        // Back online: the waiting sales go, and the next pull leaves 0.
        reachable = true;
        QVERIFY(f.push());
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(backendBalance.load(), 0LL);
        pull();
        QCOMPARE(emekasBalance(), 0LL);
        QList<qint64> totals;
        for (const LocalOrder& o : awaitTask(f.db->select(f.db->orders())))
            totals << o.totalAmount;
        std::sort(totals.begin(), totals.end());
        QCOMPARE(totals, (QList<qint64>{100000, 150000, 200000}));
    }

    // A sale reaches the backend while a pull's customer list is on its
    // way: the list was read before the backend had the sale, and the sale's
    // queue row is gone when the list is written. Its discount is not
    // given back.
    void voucherOfSaleSentDuringPull()
    {
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"), 200,
                      "{\"status\":\"success\"}");
        Gate gate;
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business-customers"),
                      gate.hold(FakeResponse{200, emekaList(150000)}));
        PosScannerController* pos = emekaAtTheCounter();
        QVERIFY(pos);
        emekasCart(pos);
        QCOMPARE(pos->discountMinor(), 100000LL);
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(f.queue().size(), 1);

        bool pulled = false;
        [](PowerSyncService* s, bool* done) -> QCoro::Task<void> {
            co_await s->syncFromRemote(true);
            *done = true;
        }(f.sync, &pulled);
        QVERIFY(settleOrFail([&] { return f.backend->count("GET", "/api/business-customers") == 1; },
                             "the customer list's request"));
        QVERIFY(f.push());
        QVERIFY(f.queue().isEmpty());
        gate.open();
        QVERIFY(settleOrFail([&] { return pulled; }, "the pull"));
        QCOMPARE(emekasBalance(), 50000LL);
    }

    // The backend takes a sale and its answer is lost: the sale stays
    // queued (the outcome is unknown), so a pull then lowers the backend's
    // balance, which already counts it, by its discount once more: lower
    // than the backend's for a while, never higher. Sent again, the sale is
    // recognised by its id and taken once; the next pull stores the
    // backend's balance.
    void voucherOfSaleWithLostAnswer()
    {
        std::atomic<qint64> backendBalance = 150000;
        std::atomic<int> answers = 0;
        QSet<QString> taken;   // sale ids, as the server's threads see them
        QMutex lock;
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"),
                      [&](const RecordedRequest& r) {
                          const Json sale = Json::parse(r.body.toStdString());
                          {
                              QMutexLocker locked(&lock);
                              if (!taken.contains(QString::fromStdString(sale["id"].get<std::string>()))) {
                                  taken.insert(QString::fromStdString(sale["id"].get<std::string>()));
                                  backendBalance -= 200000 - sale["total_amount"].get<qint64>();
                              }
                          }
                          FakeResponse out{200, "{\"status\":\"success\"}"};
                          if (answers++ == 0)
                              out.cutAfter = 0;   // taken, the answer lost
                          return out;
                      });
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business-customers"), [&](const RecordedRequest&) {
            return FakeResponse{200, emekaList(backendBalance.load())};
        });
        PosScannerController* pos = emekaAtTheCounter();
        QVERIFY(pos);
        emekasCart(pos);
        QVERIFY(awaitTask(pos->validateCheckout()));
        QVERIFY(!f.push());
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(backendBalance.load(), 50000LL);
        awaitTask(f.sync->syncFromRemote(true));
        QCOMPARE(emekasBalance(), 0LL);
        QVERIFY(f.push());
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(backendBalance.load(), 50000LL);
        awaitTask(f.sync->syncFromRemote(true));
        QCOMPARE(emekasBalance(), 50000LL);
    }

    // ---------------------------------------------------------------- local reads

    // The barcode lookup reads the business's own listings that are not
    // deleted; a shared barcode lets the cashier pick.
    void scan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("checkPrice");
        QTest::addColumn<QStringList>("cart");       // listing ids after the scan
        QTest::addColumn<QString>("checked");        // the price card's listing
        QTest::addColumn<int>("choices");
        QTest::addColumn<QString>("title");
        QTest::newRow("own listing") << "111" << false << QStringList{"L1"} << "" << 0 << "Added to Cart";
        QTest::newRow("trimmed code") << "  111 " << false << QStringList{"L1"} << "" << 0 << "Added to Cart";
        QTest::newRow("another business's listing") << "222" << false << QStringList{} << "" << 0 << "Product Not Found";
        QTest::newRow("deleted listing") << "333" << false << QStringList{} << "" << 0 << "Product Not Found";
        QTest::newRow("shared barcode") << "444" << false << QStringList{} << "" << 2 << "";
        QTest::newRow("check price") << "111" << true << QStringList{} << "L1" << 0 << "";
        QTest::newRow("check price, unknown") << "999" << true << QStringList{} << "" << 0 << "Product Not Found";
        QTest::newRow("blank code") << "   " << false << QStringList{} << "" << 0 << "";
    }
    void scan()
    {
        QFETCH(QString, code);
        QFETCH(bool, checkPrice);
        QFETCH(QStringList, cart);
        QFETCH(QString, checked);
        QFETCH(int, choices);
        QFETCH(QString, title);
        f.insert(makeListing("L1", "Rice", 1000, {}, {}, "PRODUCT", QStringLiteral("111")));
        f.insert(makeListing("X1", "Their Rice", 1000, {}, {}, "PRODUCT", QStringLiteral("222"), kOtherBusiness));
        LocalListing gone = makeListing("L3", "Old Rice", 1000, {}, {}, "PRODUCT", QStringLiteral("333"));
        gone.deletedAt = QDateTime::currentDateTime();
        f.insert(gone);
        f.insert(makeListing("L4", "Soap (bar)", 300, {}, {}, "PRODUCT", QStringLiteral("444")));
        f.insert(makeListing("L5", "Soap (pack)", 1100, {}, {}, "PRODUCT", QStringLiteral("444")));
        PosScannerController* pos = f.makePos();
        pos->setCheckPriceMode(checkPrice);
        // A card shown before: an unknown code hides it.
        if (checkPrice)
            awaitTask(pos->addScanResult("111"));
        f.messages.clear();
        awaitTask(pos->addScanResult(code));
        QStringList ids;
        for (const PosCartItem& line : pos->cart())
            ids << line.listing.id;
        QCOMPARE(ids, cart);
        QCOMPARE(pos->lastCheckedListing() ? pos->lastCheckedListing()->id : QString(), checked);
        QCOMPARE(pos->scanChoiceEntries()->count(), choices);
        QCOMPARE(f.lastTitle(), title);
        if (title == QStringLiteral("Product Not Found"))
            QCOMPARE(f.lastMessage(), QStringLiteral("No listing found for barcode \"%1\"").arg(code.trimmed()));
        if (choices > 0) {
            pos->chooseScanResult("L5");
            QCOMPARE(pos->cart().size(), 1);
            QCOMPARE(pos->cart()[0].listing.id, QStringLiteral("L5"));
            QCOMPARE(pos->scanChoiceEntries()->count(), 0);
        }
    }

    // The catalogue, customer and branch reads leave other businesses and
    // deleted rows out.
    void scopedReads()
    {
        f.insert(makeListing("L1", "Rice 5kg", 1000));
        f.insert(makeListing("X1", "Rice 10kg", 1000, {}, {}, "PRODUCT", {}, kOtherBusiness));
        LocalListing gone = makeListing("L2", "Rice 1kg", 1000);
        gone.deletedAt = QDateTime::currentDateTime();
        f.insert(gone);
        f.insert(makeCustomer("C1", "Ada Obi", {}, 0));
        f.insert(makeCustomer("C2", "Ada Eze", {}, 0, kOtherBusiness));
        f.insert(makeLocation("B0", "Gone Branch", kBusiness, true));
        f.insert(makeLocation("B1", "Lekki", kBusiness));
        f.insert(makeLocation("B2", "Their Branch", kOtherBusiness));
        PosScannerController* pos = f.makePos();
        // The lists as the screen reads them follow each answer: the rows
        // are replaced, never added to the old ones.
        const auto ids = [](const QVariantList& rows) {
            QStringList out;
            for (const QVariant& v : rows)
                out << v.toMap().value("id").toString();
            return out;
        };
        QCOMPARE(pos->searchResultEntries()->count(), 0);
        QCOMPARE(pos->customerResultEntries()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(pos->locations().size(), 1, 10000);
        QCOMPARE(pos->selectedLocation()->id, QStringLiteral("B1"));
        QCOMPARE(ids(pos->locationEntries()->entries()), QStringList{"B1"});
        awaitTask(pos->searchListings("rice"));
        QCOMPARE(pos->searchResults().size(), 1);
        QCOMPARE(pos->searchResults()[0].id, QStringLiteral("L1"));
        QCOMPARE(ids(pos->searchResultEntries()->entries()), QStringList{"L1"});
        // The same answer again changes no row.
        QSignalSpy inserted(pos->searchResultEntries(), &QAbstractItemModel::rowsInserted);
        awaitTask(pos->searchListings("rice"));
        QCOMPARE(pos->searchResultEntries()->count(), 1);
        QCOMPARE(inserted.size(), 0);
        awaitTask(pos->searchCustomers("ada"));
        QCOMPARE(pos->customerResults().size(), 1);
        QCOMPARE(pos->customerResults()[0].id, QStringLiteral("C1"));
        QCOMPARE(ids(pos->customerResultEntries()->entries()), QStringList{"C1"});
        awaitTask(pos->searchCustomers(""));
        QCOMPARE(pos->customerResultEntries()->count(), 0);
        awaitTask(pos->searchListings("  "));
        QVERIFY(pos->searchResults().isEmpty());
        QCOMPARE(pos->searchResultEntries()->count(), 0);
    }

    // ---------------------------------------------------------------- checkout

    // A sale with the backend unreachable: rows and queue row saved, the
    // cart and the sale's customer, voucher and affiliate code cleared; the
    // push delivers it once the backend answers.
    void checkoutOffline()
    {
        f.insert(makeListing("L1", "Rice", 2000));
        f.insert(makeListing("L2", "Soap", 250));
        f.insert(makeLocation("B1", "Lekki"));
        PosScannerController* pos = posWithVat(7.5);
        QVERIFY(pos);
        QTRY_VERIFY_WITH_TIMEOUT(pos->selectedLocation().has_value(), 10000);
        // From here on the backend cannot be reached.
        const QString origin = f.backend->apiUrl();
        f.backend->stop();
        ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
        QList<LocalOrderItem> printed;
        PosScannerController::setReceiptPrinter([&printed](QList<LocalOrderItem> items, std::optional<QString>,
                                                           std::optional<QString>, LocalOrder) -> QCoro::Task<void> {
            printed = items;
            co_return;
        });
        pos->setPricingMode(PricingMode::wholesale);   // no wholesale prices: the selling ones
        pos->addToCart(listing("L1"));
        pos->addToCart(listing("L1"));
        pos->addToCart(listing("L2"));
        pos->addToCart(listing("L2"));
        pos->addToCart(listing("L2"));
        QVERIFY(pos->updateCustomPrice("L1", "25"));     // 2 × 25.00 + 3 × 2.50 = 57.50
        pos->selectCustomer(makeCustomer("C1", "Ada", QStringLiteral("V-9"), 1000));
        awaitTask(pos->validateVoucher("V-9"));
        pos->setAffiliateCode("  ref42 ");
        QCOMPARE(pos->totalMinor(), 5750 + 431 - 1000);

        const QDateTime before = QDateTime::currentDateTimeUtc();
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Successful"));

        const auto orders = awaitTask(f.db->select(f.db->orders()));
        QCOMPARE(orders.size(), 1);
        const LocalOrder& o = orders[0];
        QCOMPARE(o.totalAmount, 5181);
        QCOMPARE(o.status, QStringLiteral("COMPLETED"));
        QCOMPARE(o.paymentMethod, std::optional<QString>(QStringLiteral("CASH")));
        QCOMPARE(o.paymentStatus, std::optional<QString>(QStringLiteral("PAID")));
        QCOMPARE(o.checkoutCurrency, std::optional<QString>(QStringLiteral("NGN")));
        QVERIFY(QRegularExpression(QStringLiteral("^VN-\\d{8}-[0-9A-F]{6}$")).match(o.orderNum).hasMatch());
        QVERIFY(o.orderNum.mid(3, 8) == before.toString("yyyyMMdd")
                || o.orderNum.mid(3, 8) == QDateTime::currentDateTimeUtc().toString("yyyyMMdd"));
        const auto subs = awaitTask(f.db->select(f.db->subOrders()));
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0].orderNum, o.orderNum + "-S1");
        QCOMPARE(subs[0].subtotal, 5181);
        QCOMPARE(subs[0].businessId, kBusiness);
        QCOMPARE(subs[0].pricingMode, std::optional<QString>(QStringLiteral("wholesale")));
        QCOMPARE(subs[0].businessCustomerId, std::optional<QString>(QStringLiteral("C1")));
        QCOMPARE(subs[0].locationId, std::optional<QString>(QStringLiteral("B1")));
        QCOMPARE(subs[0].appliedVoucher, std::optional<QString>(QStringLiteral("V-9")));
        QCOMPARE(subs[0].affiliateCode, std::optional<QString>(QStringLiteral("ref42")));
        const auto items = awaitTask(f.db->select(f.db->orderItems(), LocalQueries::itemsOfOrder(f.db->orderItems(), o.id)));
        QCOMPARE(items.size(), 2);
        QCOMPARE(printed.size(), 2);
        for (const LocalOrderItem& i : items) {
            QCOMPARE(i.quantity, i.listingId == "L1" ? 2 : 3);
            QCOMPARE(i.price, i.listingId == "L1" ? 2500 : 250);
            QCOMPARE(i.subOrderId, subs[0].id);
        }
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(f.queue()[0].targetTable, QStringLiteral("marketplace_checkout"));
        QCOMPARE(f.queue()[0].recordId, o.id);

        // Cleared for the next customer; the branch and the price list stay.
        QVERIFY(pos->cart().isEmpty());
        QVERIFY(!pos->selectedCustomer());
        QVERIFY(pos->appliedVoucherCode().isEmpty());
        QVERIFY(pos->voucherController()->text().isEmpty());
        QCOMPARE(pos->discountMinor(), 0);
        QVERIFY(pos->affiliateCode().isEmpty());
        QCOMPARE(pos->selectedLocationId(), QStringLiteral("B1"));
        QCOMPARE(pos->pricingMode(), PricingMode::wholesale);

        // The push tried and failed; once the backend is back it delivers.
        QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 20000);
        QCOMPARE(f.queue().size(), 1);
        f.backend = std::make_unique<FakeBackend>();
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"), 200, "{\"status\":\"success\"}");
        qputenv("VENDROVA_API_URL", f.backend->apiUrl().toUtf8());
        InstallationSettings::reload();
        QVERIFY(f.push());
        QCOMPARE(f.queue().size(), 0);
        const auto sent = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"));
        QCOMPARE(sent.size(), 1);
        const Json sale = Json::parse(sent[0].body.toStdString());
        QCOMPARE(sale["total_amount"].get<qint64>(), 5181);
        QCOMPARE(sale["pricing_mode"].get<std::string>(), std::string("wholesale"));
        QCOMPARE(sale["cart_items"].size(), size_t(2));
        Q_UNUSED(origin);
    }

    // A second press while a sale is being printed does nothing: one order.
    void doubleSubmit()
    {
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = posWithVat(0);   // the currency is known
        QVERIFY(pos);
        bool release = false;
        int receipts = 0;
        PosScannerController::setReceiptPrinter([&](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>,
                                                    LocalOrder) -> QCoro::Task<void> {
            ++receipts;
            while (!release) {
                QTimer t;
                t.setSingleShot(true);
                t.start(20);
                co_await t;
            }
        });
        pos->addToCart(listing("L1"));
        pos->submitCheckout();
        QTRY_COMPARE_WITH_TIMEOUT(receipts, 1, 10000);
        QVERIFY(pos->isCheckingOut());
        QCOMPARE(awaitTask(pos->validateCheckout()), false);   // the second press
        pos->submitCheckout();
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!pos->isCheckingOut(), 10000);
        QCOMPARE(receipts, 1);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
        QCOMPARE(f.queue().size(), 1);
    }

    // A failed receipt never fails the sale; the steps run in their order,
    // and the push starts only after the receipt, with the sale committed.
    void receiptFailureAndOrder()
    {
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"), 200, "{\"status\":\"success\"}");
        ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = posWithVat(0);   // the currency is known
        QVERIFY(pos);
        QStringList steps;
        connect(pos, &PosScannerController::checkoutStep, pos, [&](const QString& s) { steps << s; });
        int requestsDuringReceipt = -1;
        int ordersDuringReceipt = -1;
        PosScannerController::setReceiptPrinter([&](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>,
                                                    LocalOrder) -> QCoro::Task<void> {
            // Give a push that had been started early the time to show.
            QTimer t;
            t.setSingleShot(true);
            t.start(300);
            co_await t;
            requestsDuringReceipt = f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"));
            auto read = f.db->select(f.db->orders());
            ordersDuringReceipt = int((co_await std::move(read)).size());
            throw std::runtime_error("printer on fire");
        });
        pos->addToCart(listing("L1"));
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(steps, (QStringList{"saved", "receipt", "message", "cleared", "push"}));
        QCOMPARE(requestsDuringReceipt, 0);
        QCOMPARE(ordersDuringReceipt, 1);
        QVERIFY(f.saw("Printing Failed"));
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Successful"));
        QVERIFY(f.logCount(QStringLiteral("Print error: printer on fire")) == 1);
        QVERIFY(pos->cart().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout")), 1,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 10000);
    }

    // Products below their cost block the sale (every such line, in cart
    // order, in the sale's currency); services and products without a cost
    // do not; the cost itself passes.
    void belowCost()
    {
        f.insert(makeListing("P1", "Rice", 1000, {}, 500.0));
        f.insert(makeListing("P2", "Oil", 3000, {}, 2999.0));
        f.insert(makeListing("S1", "Delivery", 100, {}, 5000.0, "SERVICE"));
        f.insert(makeListing("P3", "Salt", 100));
        PosScannerController* pos = posWithVat(0, "USD");
        QVERIFY(pos);
        for (const char* id : {"P1", "P2", "S1", "P3"})
            pos->addToCart(listing(id));
        pos->updateCustomPriceMinor("P1", 499);
        pos->updateCustomPriceMinor("P2", 2998);
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Blocked"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Selling price cannot be below cost price for: \n"
                                                 "Rice (Price: $4.99, Cost: $5.00)\nOil (Price: $29.98, Cost: $29.99)"));
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        QCOMPARE(pos->cart().size(), 4);
        pos->updateCustomPriceMinor("P1", 500);
        pos->updateCustomPriceMinor("P2", 2999);
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
    }

    // A listing whose stored price is no amount (stored before the pull
    // read its numbers: beyond the money limit, negative) or is 0 never
    // totals 0 unseen: its line says why, Submit is refused naming each such
    // line, nothing is recorded; a price set by hand (0 included) sells it.
    void unpricedLines()
    {
        f.insert(makeListing("H1", "Gold", 1e30, {}, 900.0));
        f.insert(makeListing("H2", "Silver", 1.7e308));
        f.insert(makeListing("N1", "Refund", -500));
        f.insert(makeListing("Z1", "Gift", 0));
        f.insert(makeListing("P1", "Rice", 1000));
        PosScannerController* pos = posWithVat(0, "USD");
        QVERIFY(pos);
        for (const char* id : {"H1", "H2", "N1", "Z1", "P1"})
            pos->addToCart(listing(id));
        const QString unusable = QStringLiteral("Its catalogue price cannot be used. Set a price to sell it.");
        const QString none = QStringLiteral("It has no price. Set a price to sell it.");
        const QStringList expected{unusable, unusable, unusable, none, QString()};
        const QVariantList lines = pos->cartItemsVariant();
        QCOMPARE(lines.size(), 5);
        QAbstractListModel* model = pos->cartModel();
        const int role = model->roleNames().key("priceProblem");
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(lines[row].toMap().value(QStringLiteral("priceProblem")).toString(), expected[row]);
            QCOMPARE(model->data(model->index(row), role).toString(), expected[row]);
            if (row < 4)
                QCOMPARE(lines[row].toMap().value(QStringLiteral("price")).toDouble(), 0.0);
        }
        QCOMPARE(pos->subtotalMinor(), qint64(1000));
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Blocked"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Some items have no price to sell at:\n"
                                                 "Gold: %1\nSilver: %1\nRefund: %1\nGift: %2").arg(unusable, none));
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        QCOMPARE(f.queue().size(), 0);
        // Prices set by hand, 0 included, are the cashier's own.
        pos->updateCustomPriceMinor("Z1", 0);
        pos->updateCustomPriceMinor("N1", 250);
        pos->updateCustomPriceMinor("H2", 100);
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastMessage(), QStringLiteral("Some items have no price to sell at:\nGold: %1").arg(unusable));
        // Set by hand, the line meets the cost check like any other.
        pos->updateCustomPriceMinor("H1", 900);
        QCOMPARE(pos->cartItemsVariant().first().toMap().value(QStringLiteral("priceProblem")).toString(), QString());
        QVERIFY(awaitTask(pos->validateCheckout()));
        const auto items = awaitTask(f.db->select(f.db->orderItems()));
        QCOMPARE(items.size(), 5);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).at(0).totalAmount, qint64(900 + 100 + 250 + 0 + 1000));
    }

    // A listing whose stored price the number reader refuses is shown with
    // no price in the search results, the barcode choice and the
    // check-price card, never as 0.00; added to the cart, the cashier is
    // told why at once, and Submit is refused for it.
    void refusedPriceIsShownAsNoPrice_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("shown");   // sellingPrice in major units when not refused
        QTest::newRow("1e30") << 1e30 << true << 0.0;
        QTest::newRow("1.7e308") << 1.7e308 << true << 0.0;
        QTest::newRow("-500") << -500.0 << true << 0.0;
        QTest::newRow("12.50") << 1250.0 << false << 12.5;
        QTest::newRow("0") << 0.0 << false << 0.0;
    }
    void refusedPriceIsShownAsNoPrice()
    {
        QFETCH(double, stored);
        QFETCH(bool, refused);
        QFETCH(double, shown);
        f.insert(makeListing("G1", "Gold Bar", stored, {}, {}, "PRODUCT", QStringLiteral("777")));
        f.insert(makeListing("G2", "Gold Coin", 900, {}, {}, "PRODUCT", QStringLiteral("777")));
        PosScannerController* pos = posWithVat(0, "USD");
        QVERIFY(pos);
        const QString reason = QStringLiteral("Its catalogue price cannot be used. Set a price to sell it.");
        const auto check = [&](const QVariantMap& row) {
            QCOMPARE(row.value(QStringLiteral("priceProblem")).toString(), refused ? reason : QString());
            const QVariant price = row.value(QStringLiteral("sellingPrice"));
            QCOMPARE(price.isNull(), refused);
            if (!refused)
                QCOMPARE(price.toDouble(), shown);
        };
        // The search, through the real query over the database file.
        awaitTask(pos->searchListings(QStringLiteral("gold bar")));
        const QVariantList results = pos->searchResultEntries()->entries();
        QCOMPARE(results.size(), 1);
        check(results.first().toMap());
        // The barcode both share: the choice between them.
        awaitTask(pos->addScanResult(QStringLiteral("777")));
        const QVariantList choices = pos->scanChoiceEntries()->entries();
        QCOMPARE(choices.size(), 2);
        check(choices.first().toMap().value(QStringLiteral("id")).toString() == QStringLiteral("G1")
                  ? choices.first().toMap()
                  : choices.last().toMap());
        pos->cancelScanChoice();
        // The check-price card.
        f.insert(makeListing("G3", "Gold Ring", stored, {}, {}, "PRODUCT", QStringLiteral("778")));
        pos->setCheckPriceMode(true);
        awaitTask(pos->addScanResult(QStringLiteral("778")));
        QVERIFY(pos->lastCheckedListing());
        check(pos->lastCheckedListingMap());
        QVERIFY(pos->cart().isEmpty());
        pos->setCheckPriceMode(false);
        // Added from the search: the cashier hears why at once.
        f.messages.clear();
        pos->addSearchResult(QStringLiteral("G1"));
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(f.lastTitle(), refused ? QStringLiteral("Price unavailable") : QStringLiteral("Added to Cart"));
        if (refused)
            QCOMPARE(f.lastMessage(), QStringLiteral("Gold Bar added to checkout cart. ") + reason);
        if (refused || shown == 0) {
            QCOMPARE(awaitTask(pos->validateCheckout()), false);
            QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Blocked"));
            QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        } else {
            QVERIFY(awaitTask(pos->validateCheckout()));
        }
    }

    // ---------------------------------------------------------------- the sale's currency

    // Nothing is known until the settings (or the business home) have
    // really loaded: the settings' placeholder never prices or records a
    // sale, and the sale is refused with its message until then.
    void currencyBeforeSale_data()
    {
        QTest::addColumn<int>("status");         // of GET business/settings; 0: backend unreachable
        QTest::addColumn<QString>("answered");   // the answer's default currency
        QTest::addColumn<QString>("stored");     // the sale's currency; empty: refused
        QTest::newRow("settings answer 500") << 500 << "" << "";
        QTest::newRow("offline, no settings saved here") << 0 << "" << "";
        QTest::newRow("settings loaded") << 200 << "GHS" << "GHS";
    }
    void currencyBeforeSale()
    {
        QFETCH(int, status);
        QFETCH(QString, answered);
        QFETCH(QString, stored);
        if (status == 0)
            f.backend->stop();
        else
            f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), status,
                          status == 200 ? settingsAnswer(0, answered.toLatin1().constData())
                                        : QByteArray("{\"message\":\"settings unavailable\"}"));
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = f.makePos();
        BusinessSettingsController* s = settings();
        QVERIFY(s);
        QVERIFY(s->isLoading());
        // The settings hold their placeholder until they answer: not known.
        QCOMPARE(pos->currency(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), 15000);
        pos->addToCart(listing("L1"));
        QCOMPARE(awaitTask(pos->validateCheckout()), !stored.isEmpty());
        const auto orders = awaitTask(f.db->select(f.db->orders()));
        QCOMPARE(pos->currency(), stored);
        QCOMPARE(pos->formatMoney(12.5), CurrencyFormatter::formatPrice(stored, 12.5));
        if (stored.isEmpty()) {
            QCOMPARE(orders.size(), 0);
            QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Blocked"));
            QVERIFY2(f.lastMessage().contains(QStringLiteral("currency is not known")), qPrintable(f.lastMessage()));
            QCOMPARE(pos->cart().size(), 1);
            QVERIFY(!pos->formatMoney(12.5).contains(QStringLiteral("₦")));
            QCOMPARE(f.queue().size(), 0);
        } else {
            QCOMPARE(orders.size(), 1);
            QCOMPARE(orders[0].checkoutCurrency, std::optional<QString>(stored));
        }
    }

    // A sale pressed before the settings answer is refused; once they have
    // loaded it is recorded in the business's own currency.
    void currencyArrivesLater()
    {
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(settingsAnswer(0, "GHS"));
            r.delay = std::chrono::milliseconds(800);
            return r;
        });
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = f.makePos();
        pos->addToCart(listing("L1"));
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Blocked"));
        QTRY_COMPARE_WITH_TIMEOUT(pos->currency(), QStringLiteral("GHS"), 15000);
        QVERIFY(awaitTask(pos->validateCheckout()));
        const auto orders = awaitTask(f.db->select(f.db->orders()));
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].checkoutCurrency, std::optional<QString>(QStringLiteral("GHS")));
    }

    // Settings that loaded and then fail to reload leave the currency
    // unknown, not the placeholder.
    void currencyAfterFailedReload()
    {
        PosScannerController* pos = posWithVat(0, "GHS");
        QVERIFY(pos);
        QCOMPARE(pos->currency(), QStringLiteral("GHS"));
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 500, "{}");
        awaitTask(settings()->fetchSettings());
        QCOMPARE(pos->currency(), QString());
        QVERIFY(!settings()->settingsLoaded());
    }

    // ---------------------------------------------------------------- a running checkout

    // While a sale is being saved and its receipt printed, its lines stay
    // as they are: edits are refused with a message, and what is scanned or
    // added goes to the cart once the sale is done.
    void cartFrozenDuringCheckout()
    {
        f.insert(makeListing("L1", "Rice", 2000, {}, {}, "PRODUCT", QStringLiteral("111")));
        f.insert(makeListing("L2", "Beans", 500, {}, {}, "PRODUCT", QStringLiteral("222")));
        PosScannerController* pos = posWithVat(0);
        QVERIFY(pos);
        bool inReceipt = false;
        bool release = false;
        PosScannerController::setReceiptPrinter([&](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>,
                                                    LocalOrder) -> QCoro::Task<void> {
            inReceipt = true;
            while (!release) {
                QTimer t;
                t.setSingleShot(true);
                t.start(20);
                co_await t;
            }
        });
        pos->addToCart(listing("L1"));
        pos->submitCheckout();
        QTRY_VERIFY_WITH_TIMEOUT(inReceipt, 10000);

        awaitTask(pos->addScanResult("222"));
        awaitTask(pos->searchListings("Beans"));
        pos->addSearchResult("L2");
        pos->incrementQuantity("L1");
        pos->decrementQuantity("L1");
        pos->removeFromCart("L1");
        QVERIFY(!pos->updateCustomPrice("L1", "1"));
        pos->clearCart();
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(pos->cart()[0].listing.id, QStringLiteral("L1"));
        QCOMPARE(pos->cart()[0].quantity, 1);
        QCOMPARE(pos->cart()[0].price, 2000);
        QVERIFY(f.saw("Checkout in Progress"));

        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!pos->isCheckingOut(), 10000);
        const auto items = awaitTask(f.db->select(f.db->orderItems()));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].listingId, QStringLiteral("L1"));
        QCOMPARE(items[0].quantity, 1);
        // The beans were not sold and not lost: they start the next sale.
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(pos->cart()[0].listing.id, QStringLiteral("L2"));
        QCOMPARE(pos->cart()[0].quantity, 2);
    }

    // A checkout whose page closes or whose session ends while it waits
    // keeps the stored sale and does nothing more for it: no receipt, no
    // message, nothing written to the controller.
    void checkoutOutlivesItsPage_data()
    {
        QTest::addColumn<QString>("when");   // "save" or "receipt"
        QTest::addColumn<QString>("what");   // "close", "signOut" or "switch"
        QTest::addColumn<int>("receipts");
        QTest::newRow("page closed during the save") << "save" << "close" << 0;
        QTest::newRow("signed out during the save") << "save" << "signOut" << 0;
        QTest::newRow("business switched during the save") << "save" << "switch" << 0;
        QTest::newRow("page closed during the receipt") << "receipt" << "close" << 1;
        QTest::newRow("signed out during the receipt") << "receipt" << "signOut" << 1;
    }
    void checkoutOutlivesItsPage()
    {
        QFETCH(QString, when);
        QFETCH(QString, what);
        QFETCH(int, receipts);
        f.insert(makeListing("L1", "Rice", 2000));
        f.insert(makeLocation("B1", "Lekki"));
        PosScannerController* pos = posWithVat(0);
        QVERIFY(pos);
        QTRY_VERIFY_WITH_TIMEOUT(pos->selectedLocation().has_value(), 10000);
        QPointer<PosScannerController> guard(pos);
        int printed = 0;
        bool release = false;
        bool receiptDone = false;
        QString branch;
        PosScannerController::setReceiptPrinter([&](QList<LocalOrderItem>, std::optional<QString>,
                                                    std::optional<QString> name, LocalOrder) -> QCoro::Task<void> {
            ++printed;
            branch = name.value_or(QString());
            while (!release) {
                QTimer t;
                t.setSingleShot(true);
                t.start(20);
                co_await t;
            }
            receiptDone = true;
        });
        const auto act = [&] {
            if (what == QStringLiteral("close")) {
                ServiceRegistry::instance().remove<PosScannerController>();
            } else if (what == QStringLiteral("signOut")) {
                SessionManager::clearSession();
            } else {
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u1"}, {"business_id", "b2"},
                                                                      {"business_name", "Other"}, {"role", "ADMIN"}}));
            }
        };
        pos->addToCart(listing("L1"));
        f.messages.clear();
        pos->submitCheckout();
        if (when == QStringLiteral("save")) {
            act();   // the save is under way
            release = true;
            QTRY_COMPARE_WITH_TIMEOUT(f.logCount(QStringLiteral("Checkout: sale saved after its page or session ended")), 1,
                                      10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(printed, 1, 10000);
            QCOMPARE(branch, QStringLiteral("Lekki"));
            act();
            release = true;
            QTRY_VERIFY_WITH_TIMEOUT(receiptDone, 10000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(printed, receipts);
        QVERIFY(!f.saw("Checkout Successful"));
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
        QCOMPARE(f.queue().size(), 1);
        if (guard)
            QVERIFY(!guard->isCheckingOut());
        QTRY_VERIFY_WITH_TIMEOUT(what != QStringLiteral("close") || guard.isNull(), 10000);
    }

    // A registered user linked as a customer of b1 whose answer comes after
    // a switch, a sign-out or another user's sign-in is neither chosen for
    // the sale under way nor announced, and the link's flag goes off.
    void linkDuringSwitchChoosesNobody_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("business switched") << "switch";
        QTest::newRow("signed out") << "signOut";
        QTest::newRow("another user") << "otherUser";
    }
    void linkDuringSwitchChoosesNobody()
    {
        QFETCH(QString, what);
        f.insert(makeCustomer("c9", "Ngozi Eze", std::nullopt, 0));
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200,
                      R"({"success":true,"customers":[]})");
        Gate gate;
        f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/add_registered"),
                      gate.hold(FakeResponse::json(201, R"({"success":true,"customer":{"id":"c9","name":"Ngozi Eze"}})")));
        ServiceRegistry::instance().put(new CustomerService(), true);
        const auto dropService = qScopeGuard([] { ServiceRegistry::instance().remove<CustomerService>(QString(), true); });
        PosScannerController* pos = posWithVat(0);
        QVERIFY(pos);
        pos->setRelinkPauseMs(0);
        f.messages.clear();
        QSignalSpy chosen(pos, &PosScannerController::selectedCustomerChanged);
        pos->startLinkUser(QStringLiteral("u-9"));
        QVERIFY(pos->isLinkingUser());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business-customers/add_registered")),
                                  1, 10000);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (what == QStringLiteral("signOut"))
            SessionManager::clearSession();
        else if (what == QStringLiteral("otherUser"))
            SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u2"}, {"business_id", "b1"},
                                                                  {"business_name", "Ada's Shop"}, {"role", "CASHIER"}}));
        else
            SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u1"}, {"business_id", "b2"},
                                                                  {"business_name", "Other"}, {"role", "ADMIN"}}));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!pos->isLinkingUser(), 10000);
        QVERIFY(!pos->hasCustomer());
        QCOMPARE(chosen.size(), 0);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.lastTitle() + QStringLiteral(": ") + f.lastMessage()));
    }

    // A second shared barcode while a pick waits is asked after it; a
    // single listing scanned meanwhile goes to the cart at once.
    void scanWhilePickWaits()
    {
        f.insert(makeListing("L1", "Rice", 1000, {}, {}, "PRODUCT", QStringLiteral("111")));
        f.insert(makeListing("L4", "Soap (bar)", 300, {}, {}, "PRODUCT", QStringLiteral("444")));
        f.insert(makeListing("L5", "Soap (pack)", 1100, {}, {}, "PRODUCT", QStringLiteral("444")));
        f.insert(makeListing("L6", "Oil (small)", 700, {}, {}, "PRODUCT", QStringLiteral("666")));
        f.insert(makeListing("L7", "Oil (large)", 1900, {}, {}, "PRODUCT", QStringLiteral("666")));
        PosScannerController* pos = f.makePos();
        QSignalSpy asked(pos, &PosScannerController::scanChoicesChanged);
        awaitTask(pos->addScanResult("444"));
        QCOMPARE(pos->scanChoiceEntries()->count(), 2);
        awaitTask(pos->addScanResult("666"));
        awaitTask(pos->addScanResult("111"));
        QCOMPARE(pos->scanChoiceEntries()->count(), 2);
        QCOMPARE(pos->scanChoiceEntries()->get(0).toMap().value("id").toString(), QStringLiteral("L4"));
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(pos->cart()[0].listing.id, QStringLiteral("L1"));
        QCOMPARE(asked.size(), 1);
        pos->chooseScanResult("L5");
        QCOMPARE(pos->cart().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(pos->scanChoiceEntries()->count(), 2, 10000);
        QCOMPARE(pos->scanChoiceEntries()->get(0).toMap().value("id").toString(), QStringLiteral("L7"));   // by name
        pos->cancelScanChoice();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 4, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(pos->scanChoiceEntries()->count(), 0);
        QCOMPARE(pos->cart().size(), 2);
    }

    // Another connection reading the file (another program, a backup tool)
    // holds it past the commit's wait: the sale fails whole and the cart
    // stays; nothing of it lingers on the program's own connection, and the
    // next sale, and every write after it, reach the file for good.
    void saleBlockedByAnotherReader()
    {
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = posWithVat(0);   // the currency is known
        QVERIFY(pos);
        PosScannerController::setReceiptPrinter([](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>,
                                                   LocalOrder) -> QCoro::Task<void> { co_return; });
        const QByteArray file = QFile::encodeName(f.dir->filePath(QStringLiteral("vendrova.db")));
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(file.constData(), &reader), SQLITE_OK);
        auto closeReader = qScopeGuard([&] { sqlite3_close(reader); });
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM orders;", nullptr, nullptr, nullptr), SQLITE_OK);

        pos->addToCart(listing("L1"));
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Failed"));
        QCOMPARE(pos->cart().size(), 1);
        QVERIFY(!pos->isCheckingOut());
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        QCOMPARE(f.queue().size(), 0);

        // The reader is done: the same cart goes through.
        QCOMPARE(sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(awaitTask(pos->validateCheckout()));
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Successful"));
        QVERIFY(pos->cart().isEmpty());
        awaitTask(f.db->insert(f.db->businessCustomers(), makeCustomer("C9", "Ada", std::nullopt, 0)));

        // What another connection finds in the file.
        const auto count = [&](const char* sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(reader, sql, -1, &stmt, nullptr) != SQLITE_OK)
                return -1;
            const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            return n;
        };
        QCOMPARE(count("SELECT count(*) FROM orders"), 1);
        QCOMPARE(count("SELECT count(*) FROM order_items"), 1);
        QCOMPARE(count("SELECT count(*) FROM sync_queue WHERE target_table = 'marketplace_checkout'"), 1);
        QCOMPARE(count("SELECT count(*) FROM business_customers WHERE id = 'C9'"), 1);
    }

    // A save that fails writes nothing and keeps the cart.
    void saveFails()
    {
        awaitTask(f.db->run([](DatabaseExecutor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON order_items "
                                      "BEGIN SELECT RAISE(ABORT, 'item refused'); END;"));
        }));
        f.insert(makeListing("L1", "Rice", 2000));
        PosScannerController* pos = posWithVat(0);   // the currency is known
        QVERIFY(pos);
        bool printed = false;
        PosScannerController::setReceiptPrinter([&](QList<LocalOrderItem>, std::optional<QString>, std::optional<QString>,
                                                    LocalOrder) -> QCoro::Task<void> {
            printed = true;
            co_return;
        });
        pos->addToCart(listing("L1"));
        QCOMPARE(awaitTask(pos->validateCheckout()), false);
        QCOMPARE(f.lastTitle(), QStringLiteral("Checkout Failed"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Failed to save transaction locally."));
        QVERIFY(!printed);
        QCOMPARE(pos->cart().size(), 1);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        QCOMPARE(f.queue().size(), 0);
        QVERIFY(!pos->isCheckingOut());
    }
};

VENDROVA_TEST_MAIN(TestPosController)
#include "tst_pos_controller.moc"
