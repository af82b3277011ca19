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
// number is read; the balance passes the reader of outside amounts (not
// negative, within the money limit). Nothing when the key given cannot be
// read so (the balance is unavailable, never 0).
std::optional<qint64> balanceMinor(const QVariantMap& wallet);
// The wallet gives "balance_cents" or "balance" (present and not null).
bool givesBalance(const QVariantMap& wallet);

// An amount key in minor units, read as balanceMinor reads; 0 when absent,
// nothing when it cannot be read.
std::optional<qint64> minorOf(const QVariantMap& record, const QString& key);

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
