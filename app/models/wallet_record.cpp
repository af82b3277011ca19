#include "models/wallet_record.h"

#include "helpers/money.h"
#include "models/sub_order_record.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace WalletRecord {

namespace {

constexpr qint64 kLargestMinor = 9'000'000'000'000'000LL;

// A minor-unit amount: a number (rounded half away from zero) or a text
// holding a decimal number; nothing otherwise, and nothing beyond 9e15 (a
// whole number too: one beyond the signed 64-bit range would wrap round).
std::optional<qint64> minorValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(kLargestMinor))
            return std::nullopt;
        return qint64(v);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qint64 v = value.toLongLong();
        if (v > kLargestMinor || v < -kLargestMinor)
            return std::nullopt;
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > double(kLargestMinor))
            return std::nullopt;
        return Money::fromMinorReal(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > double(kLargestMinor))
            return std::nullopt;
        return Money::fromMinorReal(d);
    }
    default:
        return std::nullopt;
    }
}

// The first of `keys` that is given (present and not null), or nothing.
const QVariant* firstGiven(const QVariantMap& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = record.constFind(QString::fromLatin1(key));
        if (it != record.constEnd() && !it->isNull())
            return &*it;
    }
    return nullptr;
}

// The first of `keys` that is given: its amount, or 0 when it cannot be
// read (then no later key is read). Nothing when no key is given.
std::optional<qint64> firstAmount(const QVariantMap& record, std::initializer_list<const char*> keys)
{
    const QVariant* value = firstGiven(record, keys);
    if (!value)
        return std::nullopt;
    return minorValue(*value).value_or(0);
}

// A balance through the reader of outside amounts: not negative, within
// the money limit.
std::optional<qint64> balanceValue(const QVariant& value)
{
    const auto minor = minorValue(value);
    return minor ? Outside::wholeAmount(double(*minor)) : std::nullopt;
}

} // namespace

QString id(const QVariantMap& wallet)
{
    const QVariant value = wallet.value(u"id"_s);
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    default:
        return {};
    }
}

QString currency(const QVariantMap& record, const QString& fallback)
{
    const QString code = text(record, u"currency"_s).trimmed();
    return code.isEmpty() ? fallback : code;
}

std::optional<qint64> balanceMinor(const QVariantMap& wallet)
{
    const QVariant* value = firstGiven(wallet, {"balance_cents", "balance"});
    return value ? balanceValue(*value) : std::optional<qint64>(0);
}

bool givesBalance(const QVariantMap& wallet)
{
    return firstGiven(wallet, {"balance_cents", "balance"}) != nullptr;
}

std::optional<qint64> minorOf(const QVariantMap& record, const QString& key)
{
    const auto it = record.constFind(key);
    if (it == record.constEnd() || it->isNull())
        return 0;
    return balanceValue(*it);
}

bool isCredit(const QVariantMap& transaction)
{
    const QVariant flag = transaction.value(u"is_credit"_s);
    if (flag.metaType().id() == QMetaType::Bool && flag.toBool())
        return true;
    return text(transaction, u"type"_s) == u"CREDIT"_s;
}

qint64 amountMinor(const QVariantMap& transaction)
{
    return firstAmount(transaction, {"amount_cents", "amount"}).value_or(0);
}

QString text(const QVariantMap& record, const QString& key, const QString& fallback)
{
    return SubOrderRecord::text(record, key, fallback);
}

std::optional<QDateTime> time(const QVariantMap& record, const QString& key)
{
    return SubOrderRecord::time(record, key);
}

} // namespace WalletRecord
