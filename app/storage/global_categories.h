#pragma once
// The marketplace's categories (with their subcategories) as an answer
// lists them, read before they replace the local copy. A pure function of
// the answer, so that it can be read (and fuzzed) without a database.

#include <QList>
#include <QString>

#include "api/api_types.h"

namespace GlobalCategoryRecords {

struct Subcategory {
    QString id, name, slug;
};
struct Category {
    QString id, name, slug, type;
    QList<Subcategory> subcategories;
};

// The categories of `list`, in its order. Throws std::invalid_argument when
// it is not a list, an entry has no text id, name, slug or type, or a
// subcategory list (absent or null: none) is not a list of entries with a
// text id, name and slug.
QList<Category> read(const Json& list);

} // namespace GlobalCategoryRecords
