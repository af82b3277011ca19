#pragma once

// Reading the geography look-ups (countries, states, cities) that the
// business creation form and the store location form both pick from.

#include "api/api_types.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace GeoPickerItems {
// An id as text: a text as it is, a number as written.
QString idText(const Json& value);
// A record's member as text (see idText); empty when absent.
QString member(const Json& record, const char* key);
// The first record whose "name" equals `name`, or whose `codeKey` member
// (as text, see member()) does when a key is given; an empty name matches
// no code.
const Json* byName(const Json& list, const QString& name, const char* codeKey = nullptr);
// The records as picker items {id, name[, subtitle]}, keyed by name.
QVariantList pickerItems(const Json& list, const char* subtitleKey = nullptr);
} // namespace GeoPickerItems
