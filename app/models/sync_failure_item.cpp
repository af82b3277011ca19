/*
 * Turns one failed sync queue entry into text for a person and decides whether it may be dropped.
 * readableTitle picks a label by target table and reads one payload member through memberOr, which
 * falls back when the payload is not an object or the member is absent or null. jsonValueText
 * renders that member, and toString adds the error.
 */
#include "models/sync_failure_item.h"
#include "vendrova/json.h"

using namespace Qt::StringLiterals;

QString jsonValueText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

namespace {
// The payload member as text, or `fallback` when it is absent or null.
QString memberOr(const Json& payload, const char* key, const QString& fallback)
{
    if (!payload.is_object())
        return fallback;
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return fallback;
    return jsonValueText(*it);
}
} // namespace

QString SyncFailureItem::readableTitle() const
{
    if (targetTable == "inventory_ledger"_L1) {
        // With payload {"type":"Restock","quantity":5} this gives "Restock (Qty: 5)"; with no
        // quantity the trailing space is trimmed, giving "Restock".
        QString title = memberOr(payload, "type", u"Inventory Event"_s) + u' ';
        const QString quantity = memberOr(payload, "quantity", {});
        if (!quantity.isEmpty())
            title += "(Qty: "_L1 + quantity + u')';
        return title.trimmed();
    }
    struct Named {
        QLatin1StringView table;
        QLatin1StringView label;
        const char* key;
    };
    static const Named named[] = {
        {"listings"_L1, "Product/Service"_L1, "name"},
        {"locations"_L1, "Location"_L1, "name"},
        {"suppliers"_L1, "Supplier"_L1, "name"},
        {"marketplace_checkout"_L1, "Order Checkout"_L1, "order_num"},
    };
    // A listings row with payload name "Rice" gives "Product/Service (Rice)"; without a name the
    // recordId is shown instead.
    for (const Named& n : named) {
        if (targetTable == n.table)
            return n.label + " ("_L1 + memberOr(payload, n.key, recordId) + u')';
    }
    if (targetTable == "business_settings"_L1)
        return u"Business Settings"_s;
    // Any other table shows its raw name and action, for example "customers (update)".
    return targetTable + " ("_L1 + action + u')';
}

bool SyncFailureItem::isDiscardable(const QString& targetTable)
{
    return targetTable != "marketplace_checkout"_L1;
}

QString SyncFailureItem::toString() const
{
    return readableTitle() + ": "_L1 + error;
}
