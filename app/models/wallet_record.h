#pragma once
// Readers of the payment records the backend sends for a wallet and for one
// entry of a wallet's history, held as QVariantMaps exactly as received.
// Amounts are minor units of the record's currency; a missing key, a null
// and a value of the wrong type read as absent.

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace WalletRecord {

// "id" as text ("" when absent); a whole number is written in decimal.
QString id(const QVariantMap& wallet);
// "currency" trimmed; `fallback` when absent or blank.
QString currency(const QVariantMap& record, const QString& fallback = {});
// The wallet's balance in minor units: "balance_cents", else "balance",
// else 0. A number with a fraction is rounded, a text holding a decimal
// number is read.
qint64 balanceMinor(const QVariantMap& wallet);
// The balance as balanceMinor reads it, but nothing when the wallet gives
// neither "balance_cents" nor "balance" (absent or null).
std::optional<qint64> givenBalanceMinor(const QVariantMap& wallet);

// An amount key in minor units, read as balanceMinor reads; 0 when absent.
qint64 minorOf(const QVariantMap& record, const QString& key);

// A transaction is money in when "is_credit" is true or "type" is "CREDIT".
bool isCredit(const QVariantMap& transaction);
// The transaction's amount in minor units: "amount_cents", else "amount",
// else 0 (read as balanceMinor reads).
qint64 amountMinor(const QVariantMap& transaction);
// A text key, else `fallback` (the record readers' common rule).
QString text(const QVariantMap& record, const QString& key, const QString& fallback = {});
// A time key read by the one ISO reader (no zone means UTC); nothing when
// absent or unreadable.
std::optional<QDateTime> time(const QVariantMap& record, const QString& key);

} // namespace WalletRecord
