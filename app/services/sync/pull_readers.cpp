/*
 * Turns one pulled JSON row into what the delta writer needs. prepareRow reads the row's id,
 * whether it is a deletion, its column values and its remote updated_at. It turns any failure into
 * the row's error text instead of throwing. mapFields does the conversion of each column.
 */
#include "services/sync/pull_readers.h"

namespace PullValues {

PreparedRow prepareRow(const PullEntity& entity, const Json& row)
{
    PreparedRow out;
    try {
        if (!row.is_object())
            throw std::runtime_error("the row is not an object");
        const Json* idMember = memberOf(row, "id");
        if (!idMember || !idMember->is_string())
            throw std::runtime_error("\"id\" is not a text");
        out.id = QString::fromStdString(idMember->get<std::string>());
        // Any deleted_at that is not null marks a deletion and returns before mapping, so a
        // deletion applies even when its other members would fail.
        out.deletion = !absentOrNull(memberOf(row, "deleted_at"));
        if (out.deletion)
            return out;
        out.values = mapFields(*entity.table, entity.fields, row);
        checkIntegrity(*entity.table, out.values, true, [] { return QString(); });
        // Ledger entries have no updated_at, so their remote time stays empty.
        const Json* stamp = entity.hasUpdatedAt ? memberOf(row, "updated_at") : nullptr;
        if (!absentOrNull(stamp)) {
            out.remote = parseIsoTime(std::string_view(stamp->get_ref<const std::string&>()), Qt::UTC);
            if (!out.remote)
                throw std::runtime_error("\"updated_at\" is not a time");
        }
    } catch (const std::exception& e) {
        // A failure after the id was read keeps that id; otherwise idText supplies one for the
        // error.
        if (out.id.isEmpty())
            out.id = idText(row);
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

WriteForm mapFields(const TableBase& table, const std::vector<PullField>& fields, const Json& row)
{
    if (!row.is_object())
        throw std::runtime_error("the row is not an object");
    // Rows usually carry their members in one order: each look-up first
    // tries the member after the last one found.
    const auto& members = row.get_ref<const Json::object_t&>();
    auto next = members.begin();
    // Example: fields id, business_id, name over members in that order each hit next at once; an
    // absent member scans all members, returns nullptr and leaves next where it was.
    auto find = [&](const char* key) -> const Json* {
        if (next != members.end() && next->first == key)
            return &(next++)->second;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first == key) {
                next = it + 1;
                return &it->second;
            }
        }
        return nullptr;
    };
    WriteForm values;
    values.reserve(fields.size());
    for (const PullField& f : fields) {
        // A field that was not resolved falls back to a look-up on every row.
        const ColumnInfo* info = f.info ? f.info : table.columnInfo(QLatin1String(f.column));
        if (!info)
            throw std::logic_error(f.column);
        values.emplace_back(info, convert(find(f.member), f));
    }
    return values;
}

} // namespace PullValues
