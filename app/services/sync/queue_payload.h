#pragma once
// What the push reads back from a queued change it stored itself: the
// payload's JSON text (the sync queue's "payload" column), a listing's
// media list inside it, and a settings change as the settings route takes
// it. Pure functions, kept apart from the sync service so that they can be
// read (and fuzzed) without one: the column may have been changed by
// another version, by hand or by a disk fault.

#include <QString>
#include <QStringList>

#include "api/api_types.h"

namespace QueuePayload {

// The payload as the push sends it: texts trimmed; an empty text or a null
// left out, or (`keepNulls`, an update, which clears such fields) sent as
// null; other values as they stand. Throws std::invalid_argument when the
// payload is not an object.
Json clean(const Json& payload, bool keepNulls);

// The stored JSON text `stored` read and cleaned as above. Throws ApiError
// when it is not JSON, std::invalid_argument when not an object.
Json read(const QString& stored, bool keepNulls);

// The entries of a listing's "media_urls" member (the JSON text of a list),
// each a text (another value as its text). Throws std::invalid_argument
// when the member is not the JSON text of a list (ApiError when the text is
// not JSON).
QStringList mediaEntries(const Json& media);

// A queued settings change as the settings route takes it: a field cleared
// (queued as null) goes as an empty text, so the backend clears it too.
Json settingsBody(const Json& queued);

} // namespace QueuePayload
