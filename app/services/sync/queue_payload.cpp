/*
 * Turns the stored text of a queued change back into the body the push sends, unpacks a listing's
 * media list from the JSON text it is kept in, and reshapes a settings change for its route. read
 * parses the text and hands the object to clean; the other functions work on an already parsed
 * value, and each returns a new value without touching its input.
 */
#include "services/sync/queue_payload.h"

#include "models/sync_failure_item.h"

#include <stdexcept>

namespace QueuePayload {

Json clean(const Json& payload, bool keepNulls)
{
    Json out = Json::object();
    if (!payload.is_object())
        throw std::invalid_argument("the queued payload is not a JSON object");
    for (const auto& [key, value] : payload.items()) {
        if (value.is_string()) {
            // Trimming goes through QString, so a text of only spaces such as "  " trims to empty
            // and is handled like a null.
            const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
            if (!trimmed.isEmpty())
                out[key] = trimmed.toStdString();
            else if (keepNulls)
                out[key] = nullptr;
        } else if (value.is_null()) {
            if (keepNulls)
                out[key] = nullptr;
        } else {
            // Numbers, booleans, arrays and nested objects are copied unchanged; only top-level
            // texts are trimmed.
            out[key] = value;
        }
    }
    return out;
}

Json read(const QString& stored, bool keepNulls)
{
    return clean(parseJson(stored.toUtf8()), keepNulls);
}

QStringList mediaEntries(const Json& media)
{
    if (!media.is_string())
        throw std::invalid_argument("media_urls is not the JSON text of a list");
    // The member holds a string whose content is itself JSON, so it is parsed a second time, and
    // parseJson's errors reach the caller unchanged.
    const Json entries = parseJson(QByteArray::fromStdString(media.get<std::string>()));
    if (!entries.is_array())
        throw std::invalid_argument("media_urls is not the JSON text of a list");
    QStringList list;
    for (const Json& e : entries)
        list << jsonValueText(e);
    return list;
}

Json settingsBody(const Json& queued)
{
    Json payload = queued;
    // Only top-level nulls become empty texts; nulls inside nested values are kept.
    for (auto& [key, value] : payload.items())
        if (value.is_null())
            value = "";
    return payload;
}

} // namespace QueuePayload
