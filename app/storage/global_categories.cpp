/*
 * Parses the marketplace's category answer into plain Category values without any database,
 * stopping with an exception at the first malformed entry.
 */
#include "storage/global_categories.h"

#include <stdexcept>

namespace GlobalCategoryRecords {

namespace {

QString requiredText(const Json& object, const char* key, const char* what)
{
    // A non-object entry is given end() so it fails the same check as a missing key. A numeric id
    // such as 5 is rejected, not converted.
    const auto it = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || it == object.end() || !it->is_string())
        throw std::invalid_argument(std::string(what) + ": \"" + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// The read fails as a whole: one bad entry throws and no partial list comes back.
QList<Category> read(const Json& list)
{
    if (!list.is_array())
        throw std::invalid_argument("global categories: not a list");
    QList<Category> categories;
    for (const Json& entry : list) {
        Category c;
        c.id = requiredText(entry, "id", "global category");
        c.name = requiredText(entry, "name", "global category");
        c.slug = requiredText(entry, "slug", "global category");
        c.type = requiredText(entry, "type", "global category");
        const auto subs = entry.find("subcategories");
        // Absent and null subcategories both leave the list empty; any other value must be an
        // array.
        if (subs != entry.end() && !subs->is_null()) {
            if (!subs->is_array())
                throw std::invalid_argument("global category: \"subcategories\" is not a list");
            for (const Json& sub : *subs)
                c.subcategories.append({requiredText(sub, "id", "global subcategory"),
                                        requiredText(sub, "name", "global subcategory"),
                                        requiredText(sub, "slug", "global subcategory")});
        }
        categories.append(std::move(c));
    }
    return categories;
}

} // namespace GlobalCategoryRecords
