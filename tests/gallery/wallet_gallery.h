/*
 * Builds twelve gallery cases: for each of two widths, three states of the marketplace home's
 * wallets tab and three of the voucher wallets page. Each case carries a fixture that the gallery
 * runs on its fake backend before it navigates. The fixture lays down homeFixture's answers first,
 * then adds the wallet or voucher endpoints shaped by a State.
 */
#pragma once
// The gallery's pictures of the customer's money: the marketplace home's
// "Wallets" tab (wallets with their history, no wallet, a failed load) and
// the voucher wallets page (wallets, none, a failed load), narrow and wide.
// Included by tst_gallery.cpp after its marketplace helpers (homeFixture,
// afterOpen), inside that file's unnamed namespace.

namespace wallet_gallery {

// Three wallets in three currencies, with balances of very different lengths.
inline const char* kWallets = R"({"status":"success","data":[
    {"id":"wl-u-ngn","currency":"NGN","balance_cents":4575050},
    {"id":"wl-u-ghs","currency":"GHS","balance_cents":128000},
    {"id":"wl-u-usd","currency":"USD","balance_cents":1999}]})";

// Credits and debits, a row with neither description nor reference, one with an empty reference
// and one with a zero amount.
inline const char* kHistory = R"({"status":"success","data":[
    {"is_credit":true,"amount":2500000,"currency":"NGN","description":"Refund for cancelled order VN-20261209-1B7E3D","reference":"VN-20261209-1B7E3D","created_at":"2025-03-05T15:07:00Z"},
    {"is_credit":false,"amount":1250000,"currency":"NGN","description":"Payment for order VN-20261207-99A1","reference":"VN-20261207-99A1","created_at":"2025-03-04T09:30:00Z"},
    {"is_credit":true,"amount":3325050,"currency":"NGN","description":"Dispute settled in your favour","reference":"","created_at":"2025-03-01T18:45:00Z"},
    {"is_credit":false,"amount":500,"currency":"NGN","created_at":"2025-02-27T08:00:00Z"},
    {"is_credit":false,"amount":0,"currency":"NGN","description":"Wallet opened","created_at":"2025-02-20T08:00:00Z"}]})";

// Voucher answers use their own envelope ("success", "wallets"). One business name is far longer
// than the rest, and one balance is 5.
inline const char* kVouchers = R"({"success":true,"wallets":[
    {"business_name":"Ada’s Corner Store","voucher_code":"ADA-7Q4K-X9","currency":"NGN","balance":1250000,"updated_at":"2025-03-05T15:07:00Z"},
    {"business_name":"Accra Fresh Mart","voucher_code":"AFM-22HB-K1","currency":"GHS","balance":4550,"updated_at":"2025-03-02T10:00:00Z"},
    {"business_name":"Mama Put Provisions and Household Goods of Yaba","voucher_code":"MPP-0M3T-P5","currency":"NGN","balance":5,"updated_at":"2025-01-20T12:00:00Z"}]})";

enum class State { Data, Empty, Failed };

// The state is captured by value, so the returned callback gives the same answers every time a
// picture runs it.
inline std::function<void(FakeBackend&)> walletFixture(State state)
{
    return [state](FakeBackend& b) {
        homeFixture(b);
        if (state == State::Failed) {
            // The status stays 200 and the body is cut, so the list fails in transport rather than
            // by status. The history answers empty, so only the list breaks.
            FakeResponse broken{200, kWallets};
            broken.cutAfter = 3;   // a transport failure
            b.on("GET", "/api/payments/wallet/list", [broken](const RecordedRequest&) { return broken; });
            b.on("GET", "/api/payments/wallet/transactions", 200, R"({"status":"success","data":[]})");
            return;
        }
        b.on("GET", "/api/payments/wallet/list", 200,
             state == State::Empty ? QByteArray(R"({"status":"success","data":[]})") : QByteArray(kWallets));
        b.on("GET", "/api/payments/wallet/transactions", 200,
             state == State::Empty ? QByteArray(R"({"status":"success","data":[]})") : QByteArray(kHistory));
    };
}

// Unlike the wallets, a voucher failure is a 503 with a message body, so the two error pictures
// are reached through different kinds of failure.
inline std::function<void(FakeBackend&)> voucherFixture(State state)
{
    return [state](FakeBackend& b) {
        homeFixture(b);
        if (state == State::Failed)
            b.on("GET", "/api/vouchers/wallets", 503, R"({"success":false,"message":"Vouchers are unavailable right now. Please try again later."})");
        else
            b.on("GET", "/api/vouchers/wallets", 200,
                 state == State::Empty ? QByteArray(R"({"success":true,"wallets":[]})") : QByteArray(kVouchers));
    };
}

// Moves the registered home controller to tab 3; with no home controller registered it does
// nothing.
inline void walletsTab()
{
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->onTabTapped(3);
}

inline QList<GalleryCase> cases()
{
    QList<GalleryCase> cases;
    // Picture names end in "-" and the width, e.g. "voucher-wallets-empty-1400".
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        cases.append({"/marketplace-home", {}, size, walletFixture(State::Data), afterOpen(true, walletsTab), 2500,
                      "customer-wallet" + suffix});
        cases.append({"/marketplace-home", {}, size, walletFixture(State::Empty), afterOpen(true, walletsTab), 2500,
                      "customer-wallet-empty" + suffix});
        cases.append({"/marketplace-home", {}, size, walletFixture(State::Failed), afterOpen(true, walletsTab), 2500,
                      "customer-wallet-error" + suffix});
        cases.append({"/voucher-wallets", {}, size, voucherFixture(State::Data), afterOpen(true, [] {}), 1200,
                      "voucher-wallets" + suffix});
        cases.append({"/voucher-wallets", {}, size, voucherFixture(State::Empty), afterOpen(true, [] {}), 1200,
                      "voucher-wallets-empty" + suffix});
        cases.append({"/voucher-wallets", {}, size, voucherFixture(State::Failed), afterOpen(true, [] {}), 1200,
                      "voucher-wallets-error" + suffix});
    }
    return cases;
}

} // namespace wallet_gallery
