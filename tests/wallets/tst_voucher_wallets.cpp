// The voucher wallets against a fake backend over real HTTP: the list, the
// empty answer, every failure with its text, "Retry" (indicator, then the
// new answer), a late answer superseded by a newer load, a session that ends
// during a load, the card's texts (each balance in its own currency, the
// date in local time) and the real page opened from the marketplace's
// "Voucher" entry in its four states.
#include <QtTest>
#include <mutex>

#include "await_task.h"
#include "api/api_client.h"
#include "api/api_types.h"
#include "controllers/wallets/voucher_wallets_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "my_app.h"
#include "marketplace_entry.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"
#include "wallet_test_support.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
const QString kPath = u"/api/vouchers/wallets"_s;
const QByteArray kTwo = R"({"success":true,"wallets":[
    {"business_name":"Ada’s Corner Store","voucher_code":"ADA-7Q4K","currency":"NGN","balance":150000,"updated_at":"2025-03-05T15:07:00Z"},
    {"business_name":"Accra Fresh Mart","voucher_code":"AFM-22HB","currency":"GHS","balance":4550,"updated_at":"2025-03-06T10:00:00Z"}]})";

struct VoucherBook {
    std::mutex lock;
    QList<FakeResponse> queue;   // answered first, one a request
    FakeResponse standing{200, kTwo};
};
} // namespace

class TestVoucherWallets : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    VoucherBook m_book;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<wallet_tests::FinishedReplies> m_replies;

    void serve()
    {
        m_backend.on("GET", kPath, [this](const RecordedRequest&) {
            std::lock_guard guard(m_book.lock);
            return m_book.queue.isEmpty() ? m_book.standing : m_book.queue.takeFirst();
        });
    }
    void answer(const FakeResponse& response)
    {
        std::lock_guard guard(m_book.lock);
        m_book.standing = response;
    }
    VoucherWalletsController* loaded() { return wallet_tests::loadedController<VoucherWalletsController>(); }
    static QStringList names(const VoucherWalletsController* c)
    {
        return wallet_tests::textsOf(c->wallets(), u"business_name"_s);
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        {
            std::lock_guard guard(m_book.lock);
            m_book.queue.clear();
            m_book.standing = FakeResponse{200, kTwo};
        }
        serve();
        m_replies = std::make_unique<wallet_tests::FinishedReplies>();
        signInAs(u"user-1"_s);
    }
    void cleanup()
    {
        m_replies.reset();
        h.reset();
        ServiceRegistry::instance().remove<VoucherWalletsController>();
        PageHarness::resetApp();
        MyApp::setTestRoutes({});
    }

    // The wallets in the answer's order; an authenticated GET of the path.
    void loadsTheWallets()
    {
        auto* c = ServiceRegistry::instance().put(new VoucherWalletsController());
        QVERIFY(c->isLoading());
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(names(c), (QStringList{u"Ada’s Corner Store"_s, u"Accra Fresh Mart"_s}));
        QCOMPARE(c->errorMessage(), QString());
        const auto requests = m_backend.requestsTo("GET", kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, kPath);
        QVERIFY(requests.first().headers.value(u"authorization"_s).startsWith(u"Bearer "_s));
    }

    // Each answer's state: the list, the empty list, or the error text.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("success without wallets") << 200 << QByteArray(R"({"success":true})") << false << 0 << QString();
        QTest::newRow("success, wallets null") << 200 << QByteArray(R"({"success":true,"wallets":null})") << false << 0 << QString();
        QTest::newRow("success, empty") << 200 << QByteArray(R"({"success":true,"wallets":[]})") << false << 0 << QString();
        QTest::newRow("refused with a message") << 403 << QByteArray(R"({"success":false,"message":"Vouchers are paused"})")
                                                << false << 0 << u"Vouchers are paused"_s;
        QTest::newRow("refused without a message") << 200 << QByteArray(R"({"success":false})") << false << 0
                                                   << u"Failed to load voucher wallets"_s;
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","wallets":[]})") << false << 0
                                         << u"Failed to load voucher wallets"_s;
        QTest::newRow("a JSON list") << 200 << QByteArray(R"([1,2])") << false << 0 << u"Failed to load voucher wallets"_s;
        QTest::newRow("not JSON") << 502 << QByteArray("<html>bad gateway</html>") << false << 0
                                  << u"Invalid response format"_s;
        QTest::newRow("wallets not a list") << 200 << QByteArray(R"({"success":true,"wallets":{}})") << false << 0
                                            << u"An error occurred while fetching your wallets"_s;
        QTest::newRow("transport failure") << 200 << kTwo << true << 0 << u"An error occurred while fetching your wallets"_s;
        QTest::newRow("two wallets") << 200 << kTwo << false << 2 << QString();
        // Wallets count only under a 2xx status.
        QTest::newRow("wallets under 400") << 400 << kTwo << false << 0 << u"Failed to load voucher wallets"_s;
        QTest::newRow("wallets under 404") << 404 << kTwo << false << 0 << u"Failed to load voucher wallets"_s;
        QTest::newRow("wallets under 500") << 500 << kTwo << false << 0 << u"Failed to load voucher wallets"_s;
        QTest::newRow("200 malformed") << 200 << QByteArray(R"({"success":true,"wallets":[)") << false << 0
                                       << u"Invalid response format"_s;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, broken);
        FakeResponse r{status, body};
        if (broken)
            r.cutAfter = 3;
        answer(r);
        auto* c = loaded();
        QVERIFY(c);
        QTEST(int(c->wallets().size()), "count");
        QTEST(c->errorMessage(), "error");
    }

    // The session has expired: "Session expired", without a request; after
    // signing in again "Retry" loads the wallets.
    void sessionExpired()
    {
        SessionManager::clearSession();
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->errorMessage(), u"Session expired"_s);
        QVERIFY(c->wallets().isEmpty());
        QCOMPARE(m_backend.count("GET", kPath), 0);
        signInAs(u"user-1"_s);
        awaitTask(c->fetchWallets());
        QCOMPARE(c->errorMessage(), QString());
        QCOMPARE(c->wallets().size(), 2);
    }

    // "Retry" after a failure clears the text and shows the indicator until
    // the new answer; a failure after a success keeps the wallets in the
    // controller (not shown while the text is set).
    void retryClearsTheError()
    {
        answer(FakeResponse{500, R"({"success":false,"message":"Try later"})"});
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->errorMessage(), u"Try later"_s);
        FakeResponse slow{200, kTwo};
        slow.delay = std::chrono::milliseconds(400);
        answer(slow);
        c->refresh();
        QVERIFY(c->isLoading());
        QCOMPARE(c->errorMessage(), QString());
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->wallets().size(), 2);
        answer(FakeResponse{200, R"({"success":false})"});
        awaitTask(c->fetchWallets());
        QCOMPARE(c->errorMessage(), u"Failed to load voucher wallets"_s);
        QCOMPARE(c->wallets().size(), 2);
    }

    // Two loads: the first, slower answer never replaces the second's.
    void lateAnswerIsDropped()
    {
        auto* c = loaded();
        QVERIFY(c);
        {
            std::lock_guard guard(m_book.lock);
            FakeResponse slow{200, R"({"success":false,"message":"stale"})"};
            slow.delay = std::chrono::milliseconds(600);
            m_book.queue = {slow, FakeResponse{200, R"({"success":true,"wallets":[{"business_name":"New"}]})"}};
        }
        c->refresh();
        QTRY_COMPARE(m_backend.count("GET", kPath), 2);
        awaitTask(c->fetchWallets());
        QCOMPARE(names(c), QStringList{u"New"_s});
        QVERIFY(m_replies->waitFor(u"vouchers/wallets"_s, 3));
        QTest::qWait(50);
        QCOMPARE(names(c), QStringList{u"New"_s});
        QCOMPARE(c->errorMessage(), QString());
        QVERIFY(!c->isLoading());
    }

    // The session ends while the answer is on its way: nothing of it is
    // kept (nor what the old session loaded before), the indicator stops and
    // the page says the session expired.
    void sessionEndsDuringLoad_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another user") << true;
    }
    void sessionEndsDuringLoad()
    {
        QFETCH(bool, otherUser);
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->wallets().size(), 2);
        FakeResponse slow{200, kTwo};
        slow.delay = std::chrono::milliseconds(500);
        answer(slow);
        c->refresh();
        QTRY_COMPARE(m_backend.count("GET", kPath), 2);
        if (otherUser)
            signInAs(u"user-2"_s);
        else
            SessionManager::clearSession();
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(m_replies->waitFor(u"vouchers/wallets"_s, 2));
        QTest::qWait(50);
        QVERIFY(c->wallets().isEmpty());
        QCOMPARE(c->errorMessage(), u"Session expired"_s);
    }

    // A card: the business (or "Unknown Business"), the code, the balance
    // in the wallet's own currency (the naira when it names none), the date
    // of the last change in local time.
    void cardView_data()
    {
        QTest::addColumn<QByteArray>("wallet");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("updated");
        QTest::newRow("naira") << QByteArray(R"({"business_name":"Ada","voucher_code":"X1","currency":"NGN","balance":150000,
                                     "updated_at":"2025-03-05T12:00:00Z"})")
                               << u"Ada"_s << u"Code: X1"_s << u"₦1,500.00"_s << u"Updated Mar 5, 2025"_s;
        QTest::newRow("cedi") << QByteArray(R"({"business_name":"Mart","voucher_code":"Y","currency":"GHS","balance":4550})")
                              << u"Mart"_s << u"Code: Y"_s << u"GH₵45.50"_s << QString();
        QTest::newRow("five minor units, no currency") << QByteArray(R"({"balance":5})") << u"Unknown Business"_s << QString()
                                                       << u"₦0.05"_s << QString();
        QTest::newRow("no balance") << QByteArray(R"({"business_name":"  "})") << u"Unknown Business"_s << QString()
                                    << u"₦0.00"_s << QString();
        QTest::newRow("unreadable date") << QByteArray(R"({"business_name":"B","updated_at":"soon"})") << u"B"_s << QString()
                                         << u"₦0.00"_s << QString();
        // A balance that is not an amount is unavailable, never 0.00.
        QTest::newRow("balance -500") << QByteArray(R"({"business_name":"B","balance":-500})") << u"B"_s << QString()
                                      << u"Unavailable"_s << QString();
        QTest::newRow("balance 1e300") << QByteArray(R"({"business_name":"B","balance":1e300})") << u"B"_s << QString()
                                       << u"Unavailable"_s << QString();
        QTest::newRow("balance a text") << QByteArray(R"({"business_name":"B","balance":"many"})") << u"B"_s << QString()
                                        << u"Unavailable"_s << QString();
    }
    void cardView()
    {
        QFETCH(QByteArray, wallet);
        QFETCH(QString, updated);
        VoucherWalletsController c;
        const QVariantMap v = c.cardView(toVariant(parseJson(wallet)).toMap());
        QTEST(v.value("title").toString(), "title");
        QTEST(v.value("codeText").toString(), "code");
        QTEST(v.value("balanceText").toString(), "balance");
        if (!updated.isEmpty()) {
            // Noon UTC is the 5th from UTC-11 to UTC+11.
            const QDateTime when = QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC).toLocalTime();
            QCOMPARE(v.value("updatedText").toString(),
                     u"Updated "_s + QLocale(QLocale::English, QLocale::UnitedStates).toString(when, u"MMM d, yyyy"_s));
        }
        QCOMPARE(v.value("updatedText").toString(), updated);
    }

    // The page from the "Voucher" entry of the marketplace's sidebar: the
    // cards; then the error with "Retry" (indicator, then the list); then
    // the empty notice after a pull.
    void pageFromTheSidebar()
    {
        serve();
        h = openMarketplaceEntry(m_backend, u"Voucher"_s);
        QVERIFY(h);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/voucher-wallets"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"voucherCard_1"_s), 10000);
        QVERIFY(h->findByText(u"My Voucher Wallets"_s));
        QVERIFY(h->findByText(u"Code: ADA-7Q4K"_s));
        QVERIFY(h->findByText(u"₦1,500.00"_s));
        QVERIFY(h->findByText(u"GH₵45.50"_s));
        QVERIFY(h->findByAccessibleName(u"Back"_s));

        // A failure, then "Retry".
        answer(FakeResponse{500, R"({"success":false,"message":"Try later"})"});
        h->pressKey(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"vouchersError"_s), 10000);
        QCOMPARE(h->text(u"vouchersErrorText"_s), u"Try later"_s);
        QVERIFY(!h->shown(u"voucherList"_s));
        FakeResponse slow{200, kTwo};
        slow.delay = std::chrono::milliseconds(500);
        answer(slow);
        QVERIFY(h->click(h->findItem(u"retryButton"_s)));
        QTRY_VERIFY(h->shown(u"vouchersLoading"_s));
        QVERIFY(!h->shown(u"vouchersError"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"voucherCard_0"_s), 10000);
        QVERIFY(!h->shown(u"vouchersLoading"_s));

        // Pulling the list down reloads it; an empty answer shows the notice.
        answer(FakeResponse{200, R"({"success":true,"wallets":[]})"});
        QQuickItem* list = h->findItem(u"voucherList"_s);
        QVERIFY(list);
        const int before = m_backend.count("GET", kPath);
        const QPoint start = list->mapToScene(QPointF(list->width() / 2, 60)).toPoint();
        QTest::mousePress(h->window(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(h->window(), start + QPoint(0, dy), 10);
        QTRY_VERIFY(h->findItem(u"voucherPull"_s)->property("armed").toBool());
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, start + QPoint(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kPath), before + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"vouchersEmpty"_s), 10000);
        QCOMPARE(h->text(u"vouchersEmpty"_s),
                 u"You have no voucher wallets yet.\nMake purchases from businesses to earn vouchers!"_s);

        // Back to the home.
        QVERIFY(h->click(h->findItem(u"backButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/marketplace-home"_s, 10000);
    }
};

VENDROVA_TEST_MAIN(TestVoucherWallets)
#include "tst_voucher_wallets.moc"
