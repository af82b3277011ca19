#include "models/wallet_record.h"

#include "helpers/money.h"
#include "models/sub_order_record.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace WalletRecord {

namespace {

// A minor-unit amount: a number (rounded half away from zero) or a text
// holding a decimal number; nothing otherwise.
std::optional<qint64> minorValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9e15)
            return std::nullopt;
        return Money::fromMinorReal(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 9e15)
            return std::nullopt;
        return Money::fromMinorReal(d);
    }
    default:
        return std::nullopt;
    }
}

// The first of `keys` that is given (present and not null): its amount,
// or 0 when it cannot be read (then no later key is read). Nothing when no
// key is given.
std::optional<qint64> firstAmount(const QVariantMap& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = record.constFind(QString::fromLatin1(key));
        if (it == record.constEnd() || it->isNull())
            continue;
        return minorValue(*it).value_or(0);
    }
    return std::nullopt;
}

} // namespace

QString id(const QVariantMap& wallet)
{
    const QVariant value = wallet.value(u"id"_s);
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return {};
    }
}

QString currency(const QVariantMap& record, const QString& fallback)
{
    const QString code = text(record, u"currency"_s).trimmed();
    return code.isEmpty() ? fallback : code;
}

qint64 balanceMinor(const QVariantMap& wallet)
{
    return givenBalanceMinor(wallet).value_or(0);
}

std::optional<qint64> givenBalanceMinor(const QVariantMap& wallet)
{
    return firstAmount(wallet, {"balance_cents", "balance"});
}

qint64 minorOf(const QVariantMap& record, const QString& key)
{
    const auto it = record.constFind(key);
    if (it == record.constEnd() || it->isNull())
        return 0;
    return minorValue(*it).value_or(0);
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
