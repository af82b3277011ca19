/*
 * Turns geography records into text ids, lookups by name and picker entries. member reads one key
 * through idText, which gives a string as it is and a number as written. byName and pickerItems
 * walk a list and skip anything that is not an object.
 */
#include "controllers/common/geo_picker_items.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace GeoPickerItems {

QString idText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // (An integer beyond the signed range is read as unsigned.)
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    // Non-integer numbers keep their JSON form, for example 12.5 gives "12.5".
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

QString member(const Json& record, const char* key)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    return it == record.end() ? QString() : idText(*it);
}

const Json* byName(const Json& list, const QString& name, const char* codeKey)
{
    for (const auto& record : list)
        if (record.is_object() && (jsonText(record, "name") == name || (codeKey && !name.isEmpty() && member(record, codeKey) == name)))
            return &record;
    return nullptr;
}

QVariantList pickerItems(const Json& list, const char* subtitleKey)
{
    QVariantList items;
    for (const auto& record : list) {
        if (!record.is_object())
            continue;
        const QString name = jsonText(record, "name");
        // The entry's id is the name, not the record's id, which matches the choose functions
        // looking entries up by name.
        QVariantMap item{{u"id"_s, name}, {u"name"_s, name}};
        if (subtitleKey)
            item.insert(u"subtitle"_s, member(record, subtitleKey));
        items.append(item);
    }
    return items;
}

} // namespace GeoPickerItems
