// The geography look-ups (countries, states, cities) the business creation
// form and the store location form pick from (GeoPickerItems): their ids
// go back to the backend in the next look-up and in the saved location.
//
// Input: a JSON text, read as the backend client reads an answer; a list,
// or an object's "data" list, is read as the records.
//
// What must hold: no crash; an id reads as the answer wrote it (a text as
// it stands, an integer as its digits whatever its size, another number as
// written); the picker has one item per record that is an object, with its
// name; a name picked finds the first record of that name, and a name or
// code the first record with either (an empty text matches no code).

#include "fuzz_check.h"

#include "api/api_types.h"
#include "controllers/common/geo_picker_items.h"

#include <QVariantMap>
#include <cstdint>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void checkId(const Json& value)
{
    const QString text = GeoPickerItems::idText(value);
    bool ok = false;
    if (value.is_string())
        FUZZ_CHECK(text == QString::fromStdString(value.get<std::string>()));
    else if (value.is_number_unsigned())
        FUZZ_CHECK(text.toULongLong(&ok) == value.get<quint64>() && ok);
    else if (value.is_number_integer())
        FUZZ_CHECK(text.toLongLong(&ok) == value.get<qint64>() && ok);
    else if (value.is_number())
        FUZZ_CHECK(text == QString::fromStdString(value.dump()));
    else
        FUZZ_CHECK(text.isEmpty());
}

void checkList(const Json& list)
{
    if (!list.is_array())
        return;
    qsizetype objects = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& record = list[i];
        if (!record.is_object())
            continue;
        ++objects;
        if (const auto id = record.find("id"); id != record.end()) {
            checkId(*id);
            FUZZ_CHECK(GeoPickerItems::member(record, "id") == GeoPickerItems::idText(*id));
        } else {
            FUZZ_CHECK(GeoPickerItems::member(record, "id").isEmpty());
        }
        // The first record of this name is found, never a later one.
        const QString name = jsonText(record, "name");
        const Json* found = GeoPickerItems::byName(list, name);
        FUZZ_CHECK(found && found->is_object() && jsonText(*found, "name") == name);
        FUZZ_CHECK(found <= &record);
        // By name or ISO code: the first record with either.
        QStringList texts{name};
        if (const QString code = GeoPickerItems::member(record, "iso2"); !code.isEmpty())
            texts << code;
        for (const QString& wanted : std::as_const(texts)) {
            const Json* either = GeoPickerItems::byName(list, wanted, "iso2");
            FUZZ_CHECK(either && either <= &record);
            FUZZ_CHECK(jsonText(*either, "name") == wanted
                       || (!wanted.isEmpty() && GeoPickerItems::member(*either, "iso2") == wanted));
            for (const Json* earlier = &list[0]; earlier < either; ++earlier)
                FUZZ_CHECK(!earlier->is_object() || (jsonText(*earlier, "name") != wanted
                                                     && (wanted.isEmpty() || GeoPickerItems::member(*earlier, "iso2") != wanted)));
        }
    }
    const QVariantList items = GeoPickerItems::pickerItems(list, "iso2");
    FUZZ_CHECK(items.size() == objects);
    for (const QVariant& item : items) {
        const QVariantMap map = item.toMap();
        FUZZ_CHECK(map.contains(QStringLiteral("id")) && map.contains(QStringLiteral("name"))
                   && map.contains(QStringLiteral("subtitle")));
        FUZZ_CHECK(map.value(QStringLiteral("id")) == map.value(QStringLiteral("name")));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json value;
    try {
        value = parseJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ApiError&) {
        return 0;
    }
    checkId(value);
    checkList(value);
    if (value.is_object() && value.contains("data"))
        checkList(value["data"]);
    return 0;
}
