// The customer's wallets against a fake backend over real HTTP: the first
// wallet selected with its history, a card's selection, a late history of a
// wallet selected before (never written over the one now selected), a late
// wallet list, the selection kept by currency over a refresh, the empty
// list, failures that keep what was shown (with or without a message), a
// session that ends during a load, the card and row texts, and the real tab
// of the marketplace home.
#include <QtTest>
#include <mutex>

#include "await_task.h"
#include "api/api_client.h"
#include "api/api_types.h"
#include "controllers/wallets/customer_wallet_controller.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "models/wallet_record.h"
#include "fake_backend.h"
#include "my_app.h"
#include "marketplace_entry.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "models/wallet_record.h"
#include "test_env.h"
#include "wallet_test_support.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
const QString kList = u"/api/payments/wallet/list"_s;
const QString kHistory = u"/api/payments/wallet/transactions"_s;

const QByteArray kTwoWallets = R"({"status":"success","data":[
    {"id":"w-ngn","currency":"NGN","balance_cents":4575050},
    {"id":"w-ghs","currency":"GHS","balance_cents":128000}]})";

QByteArray historyOf(const QString& currency)
{
    if (currency.isEmpty())
        return R"({"status":"success","data":[{"is_credit":true,"amount":100,"currency":"NGN","description":"All"}]})";
    return QStringLiteral(R"({"status":"success","data":[
        {"is_credit":true,"amount":150000,"currency":"%1","description":"%1 in","reference":"R-%1","created_at":"2025-03-05T15:07:00Z"},
        {"is_credit":false,"amount":2500,"currency":"%1","description":"%1 out","reference":""}]})")
        .arg(currency)
        .toUtf8();
}

// What the fake backend answers; the handlers read it under the lock.
struct WalletBook {
    std::mutex lock;
    QByteArray list = kTwoWallets;
    int listStatus = 200;
    int listDelayMs = 0;
    bool listCut = false;   // the answer breaks off: a transport failure
    QList<FakeResponse> listQueue;   // answered first, one a request
    QHash<QString, QByteArray> history;   // by currency; else historyOf()
    QHash<QString, int> historyDelayMs;
    bool historyCut = false;
};

FakeResponse cut(FakeResponse r)
{
    r.cutAfter = 3;
    return r;
}
} // namespace

class TestCustomerWallet : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    WalletBook m_book;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<wallet_tests::FinishedReplies> m_finished;
    QStringList m_messages;   // "title: message" of every snackbar shown

    void serve()
    {
        m_backend.on("GET", kList, [this](const RecordedRequest&) {
            std::lock_guard guard(m_book.lock);
            if (!m_book.listQueue.isEmpty())
                return m_book.listQueue.takeFirst();
            FakeResponse r{m_book.listStatus, m_book.list};
            r.delay = std::chrono::milliseconds(m_book.listDelayMs);
            return m_book.listCut ? cut(r) : r;
        });
        m_backend.on("GET", kHistory, [this](const RecordedRequest& req) {
            std::lock_guard guard(m_book.lock);
            const QString currency = req.query.value(u"currency"_s);
            FakeResponse r{200, m_book.history.value(currency, historyOf(currency))};
            r.delay = std::chrono::milliseconds(m_book.historyDelayMs.value(currency));
            return m_book.historyCut ? cut(r) : r;
        });
    }
    QStringList historyTargets() const
    {
        QStringList out;
        for (const auto& r : m_backend.requestsTo("GET", kHistory))
            out << r.target.mid(kHistory.size());
        return out;
    }
    CustomerWalletController* loaded() { return wallet_tests::loadedController<CustomerWalletController>(); }
    bool repliesFinished(const QString& tail, int n) { return m_finished->waitFor(tail, n); }
    static QStringList descriptions(const CustomerWalletController* c)
    {
        return wallet_tests::textsOf(c->transactions(), u"description"_s);
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        connect(Snackbar::instance(), &Snackbar::changed, this, [this] {
            if (Snackbar::instance()->isShowing())
                m_messages << Snackbar::instance()->title() + u": "_s + Snackbar::instance()->message();
        });
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = kTwoWallets;
            m_book.listStatus = 200;
            m_book.listDelayMs = 0;
            m_book.listCut = false;
            m_book.listQueue.clear();
            m_book.history.clear();
            m_book.historyDelayMs.clear();
            m_book.historyCut = false;
        }
        serve();
        m_finished = std::make_unique<wallet_tests::FinishedReplies>();
        m_messages.clear();
        // Messages show (and are recorded) as in a window.
        Snackbar::instance()->setViewAttached(true);
        signInAs(u"user-1"_s);
    }
    void cleanup()
    {
        m_finished.reset();
        h.reset();
        ServiceRegistry::instance().remove<CustomerWalletController>();
        PageHarness::resetApp();
        MyApp::setTestRoutes({});
        Snackbar::instance()->dismiss();
    }

    // The first load selects the first wallet and stays on its indicator
    // until that wallet's history has arrived; only "type" is sent for the
    // list, the currency and the type for the history.
    void firstLoadSelectsTheFirstWallet()
    {
        {
            std::lock_guard guard(m_book.lock);
            m_book.historyDelayMs.insert(u"NGN"_s, 300);
        }
        auto* c = ServiceRegistry::instance().put(new CustomerWalletController());
        QVERIFY(c->isLoading());
        QTRY_COMPARE(c->wallets().size(), 2);
        // The list is in, the history not yet: still loading.
        QVERIFY(c->isLoading());
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(m_backend.requestsTo("GET", kList).first().target, u"/api/payments/wallet/list?type=user"_s);
        QCOMPARE(historyTargets(), QStringList{u"?currency=NGN&type=user"_s});
        QVERIFY(c->hasSelectedWallet());
        QCOMPARE(c->selectedWallet().value("id").toString(), u"w-ngn"_s);
        QCOMPARE(descriptions(c), (QStringList{u"NGN in"_s, u"NGN out"_s}));
        QVERIFY(c->isSelected(c->wallets().at(0).toMap()));
        QVERIFY(!c->isSelected(c->wallets().at(1).toMap()));
        QVERIFY(!c->isLoadingTransactions());
        QVERIFY(m_messages.isEmpty());
    }

    // A card's tap selects it and loads its currency's history with the
    // small indicator; the rows already shown stay while it loads.
    void selectingLoadsThatCurrency()
    {
        auto* c = loaded();
        QVERIFY(c);
        {
            std::lock_guard guard(m_book.lock);
            m_book.historyDelayMs.insert(u"GHS"_s, 300);
        }
        c->select(c->wallets().at(1).toMap());
        QTRY_VERIFY(c->isLoadingTransactions());
        QCOMPARE(c->selectedWallet().value("id").toString(), u"w-ghs"_s);
        QCOMPARE(descriptions(c), (QStringList{u"NGN in"_s, u"NGN out"_s}));
        QTRY_VERIFY(!c->isLoadingTransactions());
        QCOMPARE(descriptions(c), (QStringList{u"GHS in"_s, u"GHS out"_s}));
        QCOMPARE(historyTargets().last(), u"?currency=GHS&type=user"_s);
        QVERIFY(c->isSelected(c->wallets().at(1).toMap()));
        QVERIFY(!c->isSelected(c->wallets().at(0).toMap()));
    }

    // Two cards tapped quickly: the first card's history answers last and
    // is dropped; the list, the selection and the indicator are the second
    // card's.
    void lateHistoryOfEarlierSelectionIsDropped()
    {
        auto* c = loaded();
        QVERIFY(c);
        {
            std::lock_guard guard(m_book.lock);
            m_book.historyDelayMs.insert(u"NGN"_s, 700);
        }
        c->select(c->wallets().at(0).toMap());
        QTRY_COMPARE(historyTargets().size(), 2);
        c->select(c->wallets().at(1).toMap());
        QTRY_COMPARE(descriptions(c), (QStringList{u"GHS in"_s, u"GHS out"_s}));
        QVERIFY(!c->isLoadingTransactions());
        // The NGN answer arrives now.
        QVERIFY(repliesFinished(u"?currency=NGN&type=user"_s, 2));
        QTest::qWait(50);
        QCOMPARE(descriptions(c), (QStringList{u"GHS in"_s, u"GHS out"_s}));
        QCOMPARE(c->selectedWallet().value("id").toString(), u"w-ghs"_s);
        QVERIFY(!c->isLoadingTransactions());
    }

    // Two refreshes: the first (slower) list never replaces the second.
    void lateWalletListIsDropped()
    {
        auto* c = loaded();
        QVERIFY(c);
        {
            std::lock_guard guard(m_book.lock);
            FakeResponse slow{200, R"({"status":"success","data":[{"id":"old","currency":"EUR","balance_cents":1}]})"};
            slow.delay = std::chrono::milliseconds(700);
            m_book.listQueue = {slow, FakeResponse{200, R"({"status":"success","data":[{"id":"new","currency":"GHS","balance_cents":2}]})"}};
        }
        c->refresh();
        QTRY_COMPARE(m_backend.count("GET", kList), 2);
        awaitTask(c->fetchWallets(true));
        QCOMPARE(c->wallets().size(), 1);
        QCOMPARE(c->wallets().first().toMap().value("id").toString(), u"new"_s);
        QVERIFY(repliesFinished(u"list?type=user"_s, 3));
        QTest::qWait(50);
        QCOMPARE(c->wallets().first().toMap().value("id").toString(), u"new"_s);
        QCOMPARE(c->selectedWallet().value("id").toString(), u"new"_s);
        QCOMPARE(descriptions(c), (QStringList{u"GHS in"_s, u"GHS out"_s}));
        QVERIFY(!c->isLoading());
    }

    // A refresh keeps the selected currency (the fresh record replaces the
    // old one, wherever it moved, and its history loads without the
    // indicators); when the currency is gone the first wallet is selected.
    void refreshKeepsTheSelectedCurrency_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("selectedId");
        QTest::addColumn<QString>("historyCurrency");
        QTest::addColumn<bool>("smallIndicator");
        QTest::newRow("moved") << QByteArray(R"({"status":"success","data":[{"id":"w-ghs-2","currency":"GHS","balance_cents":9},
                                   {"id":"w-ngn","currency":"NGN","balance_cents":1}]})")
                               << u"w-ghs-2"_s << u"GHS"_s << false;
        QTest::newRow("gone") << QByteArray(R"({"status":"success","data":[{"id":"w-eur","currency":"EUR","balance_cents":9},
                                  {"id":"w-ngn","currency":"NGN","balance_cents":1}]})")
                              << u"w-eur"_s << u"EUR"_s << true;
    }
    void refreshKeepsTheSelectedCurrency()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, selectedId);
        QFETCH(QString, historyCurrency);
        QFETCH(bool, smallIndicator);
        auto* c = loaded();
        QVERIFY(c);
        awaitTask(c->selectWallet(c->wallets().at(1).toMap()));
        QCOMPARE(c->selectedWallet().value("currency").toString(), u"GHS"_s);
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = list;
        }
        QSignalSpy loading(c, &CustomerWalletController::isLoadingChanged);
        QSignalSpy small(c, &CustomerWalletController::isLoadingTransactionsChanged);
        awaitTask(c->fetchWallets(true));
        QCOMPARE(loading.count(), 0);
        QCOMPARE(small.count() > 0, smallIndicator);
        QCOMPARE(c->selectedWallet().value("id").toString(), selectedId);
        QCOMPARE(historyTargets().last(), u"?currency="_s + historyCurrency + u"&type=user"_s);
        QCOMPARE(descriptions(c).first(), historyCurrency + u" in"_s);
    }

    // No wallet: nothing selected, and the history is asked for without a
    // currency.
    void emptyListAsksHistoryWithoutCurrency()
    {
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = R"({"status":"success","data":[]})";
        }
        auto* c = loaded();
        QVERIFY(c);
        QVERIFY(c->wallets().isEmpty());
        QVERIFY(!c->hasSelectedWallet());
        QCOMPARE(historyTargets(), QStringList{u"?type=user"_s});
        QCOMPARE(descriptions(c), QStringList{u"All"_s});
        // After a refresh to none, a wallet selected before is no more.
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = kTwoWallets;
        }
        awaitTask(c->fetchWallets(true));
        QVERIFY(c->hasSelectedWallet());
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = R"({"status":"success","data":[]})";
        }
        awaitTask(c->fetchWallets(true));
        QVERIFY(!c->hasSelectedWallet());
        QVERIFY(!c->isSelected(QVariantMap{{"id", "w-ngn"}}));
    }

    // A failed reload keeps the wallets, the selection and the history; a
    // transport failure or a "data" that is not a list says so, an
    // unsuccessful answer (or one that is not JSON) says nothing.
    void failedWalletReloadKeepsWhatIsShown_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("message");
        const QString failed = u"Error: Failed to load wallets."_s;
        QTest::newRow("transport failure") << 200 << kTwoWallets << true << failed;
        QTest::newRow("data not a list") << 200 << QByteArray(R"({"status":"success","data":{"a":1}})") << false << failed;
        QTest::newRow("error answer") << 400 << QByteArray(R"({"status":"error","message":"no"})") << false << QString();
        QTest::newRow("success without data") << 200 << QByteArray(R"({"status":"success"})") << false << QString();
        QTest::newRow("not JSON") << 502 << QByteArray("<html>bad gateway</html>") << false << QString();
        // A success body counts only under a 2xx status.
        const QByteArray other = R"({"status":"success","data":[{"id":"w-usd","currency":"USD","balance":100}]})";
        QTest::newRow("success body under 400") << 400 << other << false << QString();
        QTest::newRow("success body under 404") << 404 << other << false << QString();
        QTest::newRow("success body under 500") << 500 << other << false << QString();
    }
    void failedWalletReloadKeepsWhatIsShown()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, broken);
        QFETCH(QString, message);
        auto* c = loaded();
        QVERIFY(c);
        awaitTask(c->selectWallet(c->wallets().at(1).toMap()));
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = body;
            m_book.listStatus = status;
            m_book.listCut = broken;
        }
        m_messages.clear();
        awaitTask(c->fetchWallets(false));
        QVERIFY(!c->isLoading());
        QCOMPARE(c->wallets().size(), 2);
        QCOMPARE(c->selectedWallet().value("id").toString(), u"w-ghs"_s);
        QCOMPARE(descriptions(c), (QStringList{u"GHS in"_s, u"GHS out"_s}));
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A failed history keeps the rows shown (the previous wallet's, after a
    // selection); a transport failure says so.
    void failedHistoryKeepsTheRows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("message");
        QTest::newRow("transport failure") << historyOf(u"GHS"_s) << true << u"Error: Failed to load transaction history."_s;
        QTest::newRow("data not a list") << QByteArray(R"({"status":"success","data":"x"})") << false
                                         << u"Error: Failed to load transaction history."_s;
        QTest::newRow("error answer") << QByteArray(R"({"status":"error","message":"no"})") << false << QString();
    }
    void failedHistoryKeepsTheRows()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, broken);
        QFETCH(QString, message);
        auto* c = loaded();
        QVERIFY(c);
        {
            std::lock_guard guard(m_book.lock);
            m_book.history.insert(u"GHS"_s, body);
            m_book.historyCut = broken;
        }
        m_messages.clear();
        awaitTask(c->selectWallet(c->wallets().at(1).toMap()));
        QCOMPARE(c->selectedWallet().value("id").toString(), u"w-ghs"_s);
        QCOMPARE(descriptions(c), (QStringList{u"NGN in"_s, u"NGN out"_s}));
        QVERIFY(!c->isLoadingTransactions());
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The session ends (sign-out, or another user signs in) while the list
    // or the history is on its way: nothing of it is kept or said, and the
    // indicators stop. A cleared session drops what was shown.
    void sessionChangesDuringLoad_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("duringHistory");
        QTest::newRow("sign-out, list") << false << false;
        QTest::newRow("other user, list") << true << false;
        QTest::newRow("sign-out, history") << false << true;
        QTest::newRow("other user, history") << true << true;
    }
    void sessionChangesDuringLoad()
    {
        QFETCH(bool, otherUser);
        QFETCH(bool, duringHistory);
        {
            std::lock_guard guard(m_book.lock);
            if (duringHistory)
                m_book.historyDelayMs.insert(u"NGN"_s, 600);
            else
                m_book.listDelayMs = 600;
        }
        auto* c = ServiceRegistry::instance().put(new CustomerWalletController());
        if (duringHistory)
            QTRY_COMPARE(historyTargets().size(), 1);
        else
            QTRY_COMPARE(m_backend.count("GET", kList), 1);
        if (otherUser)
            signInAs(u"user-2"_s);
        else
            SessionManager::clearSession();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 5000);
        QVERIFY(repliesFinished(duringHistory ? u"?currency=NGN&type=user"_s : u"list?type=user"_s, 1));
        QTest::qWait(50);
        QVERIFY(c->transactions().isEmpty());
        QVERIFY(!c->isLoadingTransactions());
        if (!duringHistory) {
            QVERIFY(c->wallets().isEmpty());
            QCOMPARE(m_backend.count("GET", kHistory), 0);
        }
        QVERIFY(m_messages.isEmpty());

        // Back to a session: the page asks again when it is shown.
        signInAs(u"user-3"_s);
        {
            std::lock_guard guard(m_book.lock);
            m_book.listDelayMs = 0;
            m_book.historyDelayMs.clear();
        }
        c->pageShown();
        QTRY_VERIFY(!c->isLoading() && c->wallets().size() == 2);
        QCOMPARE(descriptions(c), (QStringList{u"NGN in"_s, u"NGN out"_s}));
        // Shown again in the same session: nothing more is asked.
        const int lists = m_backend.count("GET", kList);
        c->pageShown();
        QTest::qWait(100);
        QCOMPARE(m_backend.count("GET", kList), lists);

        // Signing out drops what was shown.
        SessionManager::clearSession();
        QVERIFY(c->wallets().isEmpty());
        QVERIFY(c->transactions().isEmpty());
        QVERIFY(!c->hasSelectedWallet());
    }

    // A card's texts: the currency's wallet, its balance in its own currency
    // ("balance_cents", else "balance", else zero), its gradient.
    void cardView_data()
    {
        QTest::addColumn<QByteArray>("wallet");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("NGN") << QByteArray(R"({"currency":"NGN","balance_cents":4575050})") << u"NGN Wallet"_s
                             << u"₦45,750.50"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("USD") << QByteArray(R"({"currency":"USD","balance_cents":123456789})") << u"USD Wallet"_s
                             << u"$1,234,567.89"_s << u"#35A79C"_s << u"#2F65F6"_s;
        QTest::newRow("EUR") << QByteArray(R"({"currency":"EUR","balance_cents":5})") << u"EUR Wallet"_s << u"€0.05"_s
                             << u"#1F4068"_s << u"#162447"_s;
        QTest::newRow("GHS, no balance") << QByteArray(R"({"currency":"GHS"})") << u"GHS Wallet"_s << u"GH₵0.00"_s
                                         << u"#8E2DE2"_s << u"#4A00E0"_s;
        QTest::newRow("balance only") << QByteArray(R"({"currency":"NGN","balance":1250000})") << u"NGN Wallet"_s
                                      << u"₦12,500.00"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("no currency") << QByteArray(R"({"balance_cents":250})") << u"USD Wallet"_s << u"$2.50"_s
                                     << u"#35A79C"_s << u"#2F65F6"_s;
        QTest::newRow("fraction rounded") << QByteArray(R"({"currency":"NGN","balance_cents":99.5})") << u"NGN Wallet"_s
                                          << u"₦1.00"_s << u"#11998E"_s << u"#38EF7D"_s;
        // Found by fuzzing: a whole number beyond the largest amount wrapped
        // round to -1 (or stayed far beyond it). A balance that is not an
        // amount (beyond the money limit, negative, no number) is
        // unavailable, never shown as 0.00.
        QTest::newRow("integer beyond 64 bits signed") << QByteArray(R"({"currency":"NGN","balance_cents":18446744073709551615})")
                                                       << u"NGN Wallet"_s << u"Unavailable"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("integer beyond the largest amount") << QByteArray(R"({"currency":"NGN","balance":-9223372036854775808})")
                                                           << u"NGN Wallet"_s << u"Unavailable"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("1e30") << QByteArray(R"({"currency":"NGN","balance_cents":1e30})") << u"NGN Wallet"_s
                              << u"Unavailable"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("negative") << QByteArray(R"({"currency":"NGN","balance_cents":-500})") << u"NGN Wallet"_s
                                  << u"Unavailable"_s << u"#11998E"_s << u"#38EF7D"_s;
        QTest::newRow("a text of no number") << QByteArray(R"({"currency":"NGN","balance_cents":"NaN"})") << u"NGN Wallet"_s
                                             << u"Unavailable"_s << u"#11998E"_s << u"#38EF7D"_s;
    }
    void cardView()
    {
        QFETCH(QByteArray, wallet);
        CustomerWalletController c;
        const QVariantMap v = c.cardView(toVariant(parseJson(wallet)).toMap());
        QTEST(v.value("title").toString(), "title");
        QTEST(v.value("balanceText").toString(), "balance");
        QTEST(v.value("gradientFrom").toString(), "from");
        QTEST(v.value("gradientTo").toString(), "to");
    }

    // The one balance reader of the wallet tabs: "balance_cents", else
    // "balance"; a given key that cannot be read as an amount is
    // unavailable (nothing), never 0 and never the other key; a wallet that
    // gives neither has a balance of 0.
    void walletRecordBalance_data()
    {
        QTest::addColumn<QByteArray>("wallet");
        QTest::addColumn<bool>("given");
        QTest::addColumn<std::optional<qint64>>("minor");
        const std::optional<qint64> unavailable;
        QTest::newRow("cents") << QByteArray(R"({"balance_cents":4575050,"balance":1})") << true
                               << std::optional<qint64>(4575050);
        QTest::newRow("balance only") << QByteArray(R"({"balance":1250000})") << true << std::optional<qint64>(1250000);
        QTest::newRow("cents null, balance") << QByteArray(R"({"balance_cents":null,"balance":7})") << true
                                             << std::optional<qint64>(7);
        QTest::newRow("text decimal") << QByteArray(R"({"balance_cents":" 1999.5 "})") << true << std::optional<qint64>(2000);
        QTest::newRow("unreadable cents, no fallback") << QByteArray(R"({"balance_cents":"abc","balance":9})") << true
                                                       << unavailable;
        QTest::newRow("negative") << QByteArray(R"({"balance_cents":-99.5})") << true << unavailable;
        QTest::newRow("beyond the money limit") << QByteArray(R"({"balance_cents":900000000000001})") << true << unavailable;
        QTest::newRow("at the money limit") << QByteArray(R"({"balance_cents":900000000000000})") << true
                                            << std::optional<qint64>(900000000000000);
        QTest::newRow("neither") << QByteArray(R"({"currency":"NGN"})") << false << std::optional<qint64>(0);
        QTest::newRow("both null") << QByteArray(R"({"balance_cents":null,"balance":null})") << false
                                   << std::optional<qint64>(0);
    }
    void walletRecordBalance()
    {
        QFETCH(QByteArray, wallet);
        QFETCH(bool, given);
        QFETCH(std::optional<qint64>, minor);
        const QVariantMap record = toVariant(parseJson(wallet)).toMap();
        QCOMPARE(WalletRecord::givesBalance(record), given);
        QCOMPARE(WalletRecord::balanceMinor(record), minor);
    }

    // A history row: sign and colour from "is_credit" (or "type" CREDIT),
    // the amount in the entry's currency, the reference line only when
    // there is one, the time in local time. An entry of no amount (the
    // wallet's opening) has no sign and is drawn neutral.
    void transactionView_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("neutral");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::newRow("credit NGN") << QByteArray(R"({"is_credit":true,"amount":150000,"currency":"NGN","description":"Refund","reference":"R-1"})")
                                    << true << false << u"Refund"_s << u"+₦1,500.00"_s << u"Ref: R-1"_s;
        QTest::newRow("debit GHS, empty reference") << QByteArray(R"({"is_credit":false,"amount":2500,"currency":"GHS","description":"Paid","reference":""})")
                                                    << false << false << u"Paid"_s << u"-GH₵25.00"_s << QString();
        QTest::newRow("debit of one minor unit") << QByteArray(R"({"is_credit":false,"amount":1,"currency":"NGN"})")
                                                 << false << false << u"Transaction"_s << u"-₦0.01"_s << QString();
        QTest::newRow("wallet opened") << QByteArray(R"({"is_credit":false,"amount":0,"currency":"NGN","description":"Wallet opened"})")
                                       << false << true << u"Wallet opened"_s << u"₦0.00"_s << QString();
        QTest::newRow("bare") << QByteArray("{}") << false << true << u"Transaction"_s << u"$0.00"_s << QString();
        QTest::newRow("type CREDIT") << QByteArray(R"({"type":"CREDIT","amount_cents":"1999","currency":"NGN"})")
                                     << true << false << u"Transaction"_s << u"+₦19.99"_s << QString();
    }
    void transactionView()
    {
        QFETCH(QByteArray, entry);
        CustomerWalletController c;
        const QVariantMap v = c.transactionView(toVariant(parseJson(entry)).toMap());
        QTEST(v.value("credit").toBool(), "credit");
        QTEST(v.value("neutral").toBool(), "neutral");
        QTEST(v.value("title").toString(), "title");
        QTEST(v.value("amountText").toString(), "amount");
        QTEST(v.value("referenceText").toString(), "reference");
    }

    // A wallet's id as text: a whole number in decimal, also one beyond the
    // signed 64-bit range (found by fuzzing: it read as "-1").
    void walletIdText_data()
    {
        QTest::addColumn<QByteArray>("wallet");
        QTest::addColumn<QString>("id");
        QTest::newRow("text") << QByteArray(R"({"id":"w-1"})") << u"w-1"_s;
        QTest::newRow("number") << QByteArray(R"({"id":42})") << u"42"_s;
        QTest::newRow("negative number") << QByteArray(R"({"id":-7})") << u"-7"_s;
        QTest::newRow("beyond signed 64 bits") << QByteArray(R"({"id":18446744073709551615})")
                                               << u"18446744073709551615"_s;
        QTest::newRow("absent") << QByteArray("{}") << QString();
    }
    void walletIdText()
    {
        QFETCH(QByteArray, wallet);
        QTEST(WalletRecord::id(toVariant(parseJson(wallet)).toMap()), "id");
    }

    void transactionTimeIsLocal()
    {
        CustomerWalletController c;
        const QDateTime local = QDateTime(QDate(2025, 3, 5), QTime(15, 7), Qt::UTC).toLocalTime();
        const QString expected = QLocale(QLocale::English, QLocale::UnitedStates).toString(local, u"MMM d, yyyy \u2022 h:mm AP"_s);
        QCOMPARE(c.transactionView({{"created_at", "2025-03-05T15:07:00Z"}}).value("timeText").toString(), expected);
        // Without a zone: UTC.
        QCOMPARE(c.transactionView({{"created_at", "2025-03-05T15:07:00"}}).value("timeText").toString(), expected);
        // Absent: now.
        const QString now = c.transactionView({}).value("timeText").toString();
        QVERIFY2(now.contains(QString::number(QDate::currentDate().year())), qPrintable(now));
    }

    // The real tab from the marketplace home's "Wallets" entry: the cards,
    // the selection by a tap and from the keyboard, the history rows,
    // pull-to-refresh; then a
    // customer without wallets.
    void tabFromHome()
    {
        serve();
        h = openMarketplaceEntry(m_backend, u"Wallets"_s);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"customerWalletView"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"walletCard_1"_s), 10000);
        QTRY_VERIFY(h->shown(u"transaction_1"_s));
        QQuickItem* first = h->findItem(u"walletCard_0"_s);
        QQuickItem* second = h->findItem(u"walletCard_1"_s);
        QVERIFY(h->findByText(u"NGN Wallet"_s));
        QVERIFY(h->findByText(u"₦45,750.50"_s));
        QVERIFY(h->findByText(u"GH₵1,280.00"_s));
        QVERIFY(h->findByText(u"+₦1,500.00"_s));
        QVERIFY(h->findByText(u"Ref: R-NGN"_s));
        QVERIFY(first->property("selected").toBool());
        QVERIFY(!second->property("selected").toBool());

        QVERIFY(h->click(second));
        QTRY_VERIFY(h->findByText(u"+GH₵1,500.00"_s));
        QVERIFY(second->property("selected").toBool());
        QVERIFY(!first->property("selected").toBool());
        QVERIFY(!h->findByText(u"+₦1,500.00"_s));
        // From the keyboard: Tab to the first card, Enter.
        QVERIFY(h->tabTo(first, 30));
        h->pressKey(Qt::Key_Return);
        QTRY_VERIFY(h->findByText(u"+₦1,500.00"_s));
        QVERIFY(first->property("selected").toBool());

        // Pulling the page down reloads it, on screen.
        m_backend.clearLog();
        QQuickItem* scroll = h->findItem(u"walletScroll"_s);
        QVERIFY(scroll);
        const QPoint start = scroll->mapToScene(QPointF(scroll->width() / 2, 300)).toPoint();
        QTest::mousePress(h->window(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(h->window(), start + QPoint(0, dy), 10);
        QTRY_VERIFY(h->findItem(u"walletPull"_s)->property("armed").toBool());
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, start + QPoint(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kList), 1, 10000);
        QTRY_COMPARE(historyTargets(), QStringList{u"?currency=NGN&type=user"_s});
        QVERIFY(h->shown(u"walletScroll"_s));

        // No wallets: the notice, and the history's own notice.
        {
            std::lock_guard guard(m_book.lock);
            m_book.list = R"({"status":"success","data":[]})";
            m_book.history.insert(QString(), R"({"status":"success","data":[]})");
        }
        h->pressKey(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"noWallets"_s), 10000);
        QTRY_VERIFY(h->shown(u"noTransactions"_s));
        QVERIFY(h->findByText(u"No active wallet found"_s));
        QVERIFY(h->findByText(u"No transactions yet for this wallet."_s));
    }
};

VENDROVA_TEST_MAIN(TestCustomerWallet)
#include "tst_customer_wallet.moc"
