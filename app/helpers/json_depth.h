#pragma once
// The nesting limit of JSON from outside (backend answers, stored files and
// columns, pasted links). No answer or stored value of the program comes
// near it; copying a value, handing it to QML and writing it recurse once
// per level, so a deeper text is refused before it is decoded: an answer of
// a hundred thousand brackets must not exhaust the stack (a worker
// thread's is small). Every reader of outside JSON goes through
// parseJson (api/api_types.h: a parse error), parseJsonOrDiscarded or
// parseQtJsonOrNull below; the pull's and the socket's own readers ask
// jsonTooDeep themselves before they decode.

#include <QByteArrayView>
#include <QJsonDocument>
#include <QString>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kJsonMaxDepth = 128;

// Whether the JSON text opens more than kJsonMaxDepth arrays or objects
// inside one another (brackets inside texts do not count). Only the
// nesting is read: a text that is not JSON is for the decoder to refuse.
bool jsonTooDeep(std::string_view text);
// What a reader that refuses such a text says: "the JSON text nests deeper
// than 128 levels".
QString jsonTooDeepMessage();

// The JSON text with every text member made readable: a lone surrogate
// escape ("\ud800" without its pair) and a byte that is not UTF-8 inside a
// text become U+FFFD. Nothing else changes; nullopt when there was nothing
// to mend. A reader of a list uses it after the text failed to decode, so
// that one bad name does not hide every record beside it.
std::optional<std::string> mendJsonTexts(std::string_view text);

// JSON text to a value without throwing, for readers that treat every fault
// alike: a discarded value (is_discarded()) when the text is not JSON or
// nests deeper than kJsonMaxDepth.
Json parseJsonOrDiscarded(std::string_view text);

// The same for a reader that works in Qt's JSON types (a list held in a
// record's text value, a token's claims): a null document when the text is
// not JSON or nests deeper than kJsonMaxDepth. These two and the client's
// parseJson are the program's only decoders of JSON from outside
// (tests/architecture/tst_one_way_in holds every other file to it).
QJsonDocument parseQtJsonOrNull(QByteArrayView text);
