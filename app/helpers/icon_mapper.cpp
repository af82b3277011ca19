/*
 * Maps a category's icon name onto the icon names the app draws, and filters a list of category
 * maps by a text query.
 */
#include "helpers/icon_mapper.h"

#include <QVariantMap>
#include <array>

using namespace Qt::StringLiterals;

QString IconMapper::getIcon(const QVariant& iconName)
{
    static const std::array<const char*, 17> known = {
        "computer",       "checkroom",         "work",         "chair",           "spa",
        "devices",        "electrical_services", "design_services", "business_center", "house",
        "yard",           "health_and_safety", "local_pharmacy", "dry_cleaning",   "restaurant",
        "fastfood",       "directions_car"};
    // Only a string variant is checked; any other type, or a name not among the 17 listed, falls
    // back to "category".
    if (iconName.typeId() == QMetaType::QString) {
        const QString name = iconName.toString();
        for (const char* k : known) {
            if (name == QLatin1String(k))
                return name;
        }
    }
    return u"category"_s;
}

QVariantList IconMapper::filterCategories(const QVariantList& categories, const QString& query)
{
    const QString q = query.trimmed().toLower();
    // A blank query after trimming returns the input list itself, unfiltered.
    if (q.isEmpty())
        return categories;
    QVariantList out;
    for (const QVariant& v : categories) {
        const QVariantMap category = v.toMap();
        // A category passes when its name contains the query, ignoring case, or otherwise when any
        // subcategory's name does. A passing category is kept whole, with all its subcategories:
        // "pizza" keeps a "Food" category that has a "Pizza" subcategory.
        bool passes = category.value(u"name"_s).toString().toLower().contains(q);
        if (!passes) {
            const QVariantList subs = category.value(u"subcategories"_s).toList();
            for (const QVariant& s : subs) {
                if (s.toMap().value(u"name"_s).toString().toLower().contains(q)) {
                    passes = true;
                    break;
                }
            }
        }
        if (passes)
            out.append(v);
    }
    return out;
}
