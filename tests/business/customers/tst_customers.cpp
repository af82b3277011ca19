// The customers page: the local rows of the current business after a merge,
// the search over them, what a card shows (the voucher code only by its
// last 4 characters), the registered-user search and the link, and the
// page driven in a window (the add dialog starts empty, a failed link keeps
// it open, a second "Add" while a link runs does nothing).
#include "held_answers.h"
#include "page_harness.h"
#include "../sales/sales_fixture.h"

#include "core/navigator.h"
#include "core/snackbar.h"

namespace {

LocalBusinessCustomer customerRow(const QString& id, const QString& name, std::optional<QString> phone,
                                  std::optional<QString> email, const QString& business = kBiz)
{
    LocalBusinessCustomer c;
    c.id = id;
    c.businessId = business;
    c.userId = QStringLiteral("u-") + id;
    c.name = name;
    c.phone = phone;
    c.email = email;
    c.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::UTC);
    c.updatedAt = c.createdAt;
    return c;
}

QByteArray syncAnswer(const QString& extra = {})
{
    return QStringLiteral("{\"success\":true,\"customers\":[%1]}").arg(extra).toUtf8();
}

} // namespace

class TestCustomers : public QObject {
    Q_OBJECT
    SalesFixture f;
    std::unique_ptr<PageHarness> h;

    void fill()
    {
        for (const LocalBusinessCustomer& c :
             {customerRow("c1", "Adaeze Obi", QStringLiteral("0803 111 2222"), std::nullopt),
              customerRow("c2", "Bola Ade", std::nullopt, QStringLiteral("bola.ADA@example.org")),
              customerRow("c3", "Chuka Eze", QStringLiteral("0905 333 4444"), QStringLiteral("chuka@example.org")),
              customerRow("x1", "Ada Elsewhere", QStringLiteral("0803 000 0000"), std::nullopt, QStringLiteral("b2"))})
            awaitTask(f.db->insert(f.db->businessCustomers(), c));
    }
    CustomersController* registered() { return ServiceRegistry::instance().put(new CustomersController()); }
    QStringList names(const QVariantList& cards) const
    {
        QStringList out;
        for (const QVariant& c : cards)
            out << c.toMap().value("name").toString();
        return out;
    }

private slots:
    void init()
    {
        f.setUpSales();
        f.backend->on("POST", "/api/business-customers/sync", 200, syncAnswer());
    }
    void cleanup()
    {
        h.reset();
        MyApp::setTestRoutes({});
        f.tearDownSales();
    }

    // The first load merges and reads the business's own rows; the search
    // matches name, phone or e-mail ignoring case; blanks show everyone.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << QStringList{"Adaeze Obi", "Bola Ade", "Chuka Eze"};
        QTest::newRow("blanks only") << "   " << QStringList{"Adaeze Obi", "Bola Ade", "Chuka Eze"};
        QTest::newRow("ADA: name and e-mail") << " ADA " << QStringList{"Adaeze Obi", "Bola Ade"};
        QTest::newRow("phone digits") << "0905" << QStringList{"Chuka Eze"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        fill();
        CustomersController* c = registered();
        QTRY_VERIFY_WITH_TIMEOUT(c->loaded(), 10000);
        QCOMPARE(f.backend->count("POST", "/api/business-customers/sync"), 1);
        QCOMPARE(c->customerCount(), 3);
        c->setSearchQuery(query);
        QCOMPARE(names(c->filteredCustomers()), shown);
    }

    // What a card shows of a customer.
    void cardValues()
    {
        LocalBusinessCustomer c = customerRow("c1", "Adaeze Obi", std::nullopt, QString());
        c.totalSpent = 452050.0;
        c.voucherCode = QStringLiteral("V-CHIOMA2026");
        c.voucherBalance = 150000;
        c.lastPurchaseDate = QDateTime(QDate(2026, 12, 1), QTime(18, 30), Qt::UTC);
        QVariantMap card = CustomersController::cardOf(c);
        QCOMPARE(card.value("phoneText").toString(), QStringLiteral("No phone"));
        QCOMPARE(card.value("email").toString(), QString());
        QCOMPARE(card.value("totalSpent").toDouble(), 4520.5);
        QVERIFY(card.value("hasVoucher").toBool());
        QCOMPARE(card.value("voucher").toString(), QStringLiteral("••••2026"));
        QVERIFY(!card.value("voucher").toString().contains("CHIOMA"));
        QCOMPARE(card.value("voucherBalance").toDouble(), 1500.0);
        QCOMPARE(card.value("lastPurchase").toString(),
                 c.lastPurchaseDate->toLocalTime().toString("yyyy-MM-dd HH:mm"));
        QCOMPARE(card.value("registeredOn").toString(), c.createdAt.toLocalTime().toString("yyyy-MM-dd HH:mm"));

        // A short code shows none of its characters; no code, no voucher
        // lines whatever the balance.
        c.voucherCode = QStringLiteral("TB7");
        QCOMPARE(CustomersController::cardOf(c).value("voucher").toString(), QStringLiteral("••••"));
        c.voucherCode = QString();
        QVERIFY(!CustomersController::cardOf(c).value("hasVoucher").toBool());
        c.voucherCode.reset();
        QVERIFY(!CustomersController::cardOf(c).value("hasVoucher").toBool());
    }

    // A user result's title and subtitle.
    void userRows_data()
    {
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("names and phone")
            << QVariantMap{{"id", "u1"}, {"first_name", "Ngozi"}, {"last_name", "Eze"}, {"phone_number", "0803"}, {"email", "n@x.org"}}
            << "Ngozi Eze" << "0803";
        QTest::newRow("no phone: e-mail") << QVariantMap{{"id", "u2"}, {"first_name", "Bola"}, {"email", "b@x.org"}}
                                          << "Bola" << "b@x.org";
        QTest::newRow("neither") << QVariantMap{{"id", "u3"}, {"last_name", "Okafor"}} << "Okafor" << "";
        QTest::newRow("the other shape") << QVariantMap{{"id", "u4"}, {"name", "Emeka Nwosu"}, {"phone", "0805"}}
                                         << "Emeka Nwosu" << "0805";
    }
    void userRows()
    {
        QFETCH(QVariantMap, user);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const QVariantMap row = CustomersController::userRowOf(user);
        QCOMPARE(row.value("title").toString(), title);
        QCOMPARE(row.value("subtitle").toString(), subtitle);
        QCOMPARE(row.value("id").toString(), user.value("id").toString());
    }

    // Linking: the backend adds the user, the merge brings the row, the list
    // is read again; a refusal answers false and writes nothing.
    void link_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("added") << 201 << true;
        QTest::newRow("refused") << 409 << false;
    }
    void link()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        fill();
        CustomersController* c = registered();
        QTRY_VERIFY_WITH_TIMEOUT(c->loaded(), 10000);
        const QByteArray row = R"({"id":"c9","business_id":"b1","user_id":"u-9","name":"Ngozi Eze","phone_number":"0803 9",)"
                               R"("email":null,"created_at":"2026-12-01T10:00:00Z","updated_at":"2026-12-01T10:00:00Z"})";
        f.backend->on("POST", "/api/business-customers/add_registered", status,
                      ok ? QByteArray(R"({"success":true,"customer":)") + row + "}"
                         : QByteArray(R"({"success":false,"message":"Already a customer"})"));
        f.backend->on("POST", "/api/business-customers/sync", 200, syncAnswer(ok ? QString::fromUtf8(row) : QString()));
        QSignalSpy finished(c, &CustomersController::linkFinished);
        c->startLinkCustomer("u-9");
        QVERIFY(c->isLinking());
        // A second press while the link runs does nothing.
        c->startLinkCustomer("u-9");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().value(1).toBool(), ok);
        QCOMPARE(f.backend->count("POST", "/api/business-customers/add_registered"), 1);
        QVERIFY(!c->isLinking());
        QVERIFY(!c->isLoading());
        QCOMPARE(c->customerCount(), ok ? 4 : 3);
        // Without a window the snackbar writes its line to the log.
        QVERIFY(f.log.contains(ok ? QStringLiteral("Success: Customer added successfully")
                                  : QStringLiteral("Error: Failed to link customer")));
    }

    // Only the latest search's answer is shown; emptying the results drops
    // a search still under way.
    void latestSearchWins()
    {
        CustomersController* c = registered();
        f.backend->on("GET", "/api/business-customers/search", [](const RecordedRequest& r) {
            const QString q = r.query.value("query");
            FakeResponse resp = FakeResponse::json(
                QStringLiteral("{\"success\":true,\"users\":[{\"id\":\"%1\",\"first_name\":\"%1\"}]}").arg(q).toUtf8());
            resp.delay = std::chrono::milliseconds(q == "slow" ? 700 : 0);
            return resp;
        });
        c->startSearchUsers("slow");
        QVERIFY(f.backend->waitForRequests(2));   // the first load's merge and the search
        c->startSearchUsers("fast");
        QTRY_COMPARE_WITH_TIMEOUT(c->userResults().size(), 1, 10000);
        QCOMPARE(c->userResults().first().toMap().value("id").toString(), QStringLiteral("fast"));
        QTest::qWait(1000);
        QCOMPARE(c->userResults().first().toMap().value("id").toString(), QStringLiteral("fast"));
        QVERIFY(!c->isSearching());

        c->startSearchUsers("slow");
        c->clearUserResults();
        QTest::qWait(1000);
        QVERIFY(c->userResults().isEmpty());
        // Blanks do not search.
        const int before = f.backend->count("GET", "/api/business-customers/search");
        c->startSearchUsers("   ");
        QTest::qWait(200);
        QCOMPARE(f.backend->count("GET", "/api/business-customers/search"), before);
    }

    // A link asked in business b1 whose answer comes after a switch to b2 or
    // to another user says nothing in the new session, whatever the answer:
    // no snackbar, no linkFinished, no reload, and no flag left on.
    void linkDuringSwitchSaysNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("business");
        QTest::newRow("added, business switched") << 201 << false << "u1" << "b2";
        QTest::newRow("refused, business switched") << 409 << false << "u1" << "b2";
        QTest::newRow("answer lost, business switched") << 201 << true << "u1" << "b2";
        QTest::newRow("added, another user") << 201 << false << "u2" << "b1";
        QTest::newRow("refused, another user") << 409 << false << "u2" << "b1";
    }
    void linkDuringSwitchSaysNothing()
    {
        QFETCH(int, status);
        QFETCH(bool, lost);
        QFETCH(QString, user);
        QFETCH(QString, business);
        fill();
        CustomersController* c = registered();
        QTRY_VERIFY_WITH_TIMEOUT(c->loaded(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        Gate gate;
        FakeResponse answer = FakeResponse::json(
            status, status == 201 ? QByteArray(R"({"success":true,"customer":{"id":"c9","business_id":"b1",)"
                                               R"("user_id":"u-9","name":"Ngozi Eze"}})")
                                  : QByteArray(R"({"success":false,"message":"Already a customer"})"));
        if (lost)
            answer.cutAfter = 0;
        f.backend->on("POST", "/api/business-customers/add_registered", gate.hold(answer));
        QSignalSpy finished(c, &CustomersController::linkFinished);
        QSignalSpy customers(c, &CustomersController::customersChanged);
        c->startLinkCustomer("u-9");
        QVERIFY(c->isLinking());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("POST", "/api/business-customers/add_registered"), 1, 10000);
        f.signInAs("ADMIN", user, business);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLinking(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        // The result would have been told as the link's flag went off.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(customers.size(), 0);
        QCOMPARE(f.logCount(QStringLiteral("Error: Failed to link customer")), 0);
        QCOMPARE(f.logCount(QStringLiteral("Success: Customer added successfully")), 0);
        QCOMPARE(c->customerCount(), 3);
    }

    // A load whose business changed while the merge ran shows nothing of
    // the old business.
    void businessSwitchDropsTheLoad()
    {
        fill();
        f.backend->on("POST", "/api/business-customers/sync", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(syncAnswer());
            r.delay = std::chrono::milliseconds(600);
            return r;
        });
        CustomersController* c = registered();
        QVERIFY(f.backend->waitForRequests(1));
        f.signInAs("ADMIN", "u1", "b2");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->customerCount(), 0);
        QVERIFY(!c->loaded());
    }

    // The page: cards open to their lines, the add dialog starts without the
    // last results, Enter searches, a failed link keeps the dialog open.
    void page()
    {
        fill();
        f.backend->on("GET", "/api/business-customers/search", 200,
                      R"({"success":true,"users":[{"id":"u-21","first_name":"Ngozi","last_name":"Eze","email":"n@x.org"}]})");
        f.backend->on("POST", "/api/business-customers/add_registered", 500, R"({"success":false})");
        MyApp::setTestRoutes({{QStringLiteral("/customers"),
                               {QUrl(QStringLiteral("qrc:/activities/business/customers/CustomersView.qml")), Navigator::Fade, {}}}});
        h = PageHarness::open({1200, 800}, QStringLiteral("/customers"));
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerCard_2"), 10000);
        QQuickItem* card = h->findItem("customerCard_1");
        QVERIFY(h->click(card));
        QTRY_VERIFY_WITH_TIMEOUT(card->property("expanded").toBool(), 5000);
        QVERIFY(h->findByText("Email: bola.ADA@example.org"));
        QVERIFY(!h->findByText("Voucher Code: "));

        QVERIFY(h->typeText(h->findItem("customerSearch"), "chuka"));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("customerCard_1"), 5000);

        auto* c = ServiceRegistry::instance().find<CustomersController>();
        c->startSearchUsers("old");
        QTRY_COMPARE_WITH_TIMEOUT(c->userResults().size(), 1, 10000);
        QVERIFY(h->click(h->findItem("addCustomerButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerUserQuery"), 5000);
        QVERIFY(c->userResults().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("customerNoUsers"), 5000);
        QVERIFY(h->typeText(h->findItem("customerUserQuery"), "0803"));
        h->pressKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("customerUserAdd_0"), 10000);
        QCOMPARE(h->findItem("customerUserTitle_0")->property("text").toString(), QStringLiteral("Ngozi Eze"));
        QCOMPARE(h->findItem("customerUserSubtitle_0")->property("text").toString(), QStringLiteral("n@x.org"));
        // Every message shown, kept: on a loaded machine the 3-second message
        // can come and go while the click is still being delivered.
        QStringList shown;
        const auto watch = connect(Snackbar::instance(), &Snackbar::changed, this, [&shown] {
            if (Snackbar::instance()->isShowing() && !shown.contains(Snackbar::instance()->message()))
                shown << Snackbar::instance()->message();
        });
        QVERIFY(h->click(h->findItem("customerUserAdd_0")));
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains(QStringLiteral("Failed to link customer")), 10000);
        disconnect(watch);
        // The dialog stays open.
        QTest::qWait(300);
        QVERIFY(h->shown("customerUserQuery"));
        QVERIFY(h->shown("customerUserAdd_0"));
    }
};

VENDROVA_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
