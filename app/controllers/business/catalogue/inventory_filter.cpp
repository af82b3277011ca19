/*
 * Lower-cases each listing's name, model and brand once, then matches a trimmed, lower-cased query
 * against those keys by substring, so a search never lower-cases listing text again. The same
 * namespace builds the card subtitle and reduces any stored approval status to one of three
 * values.
 */
#include "controllers/business/catalogue/inventory_filter.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace InventoryFilter {

SearchKeys searchKeys(const LocalListing& listing)
{
    return {listing.name.toLower(), listing.model.value_or(QString()).toLower(),
            listing.brand.value_or(QString()).toLower()};
}

QString needleOf(const QString& query) { return query.trimmed().toLower(); }

bool matches(const SearchKeys& keys, const QString& needle)
{
    // This is a plain substring test, so an empty needle would match every key; filteredIndices
    // never calls it with one.
    return keys[0].contains(needle) || keys[1].contains(needle) || keys[2].contains(needle);
}

QList<int> filteredIndices(const QList<SearchKeys>& keys, const QString& query)
{
    const QString needle = needleOf(query);
    QList<int> out;
    const qsizetype n = keys.size();
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // A blank or whitespace-only query keeps every index. For example, "  " over five keys
        // gives 0 to 4.
        if (needle.isEmpty() || matches(keys.at(i), needle))
            out.append(int(i));
    }
    return out;
}

QString subtitle(const LocalListing& listing, const QHash<QString, QString>& categoryNames,
                 const QHash<QString, QString>& subcategoryNames)
{
    QStringList path;
    if (listing.categoryId) {
        const auto it = categoryNames.constFind(*listing.categoryId);
        if (it != categoryNames.cend())
            path << *it;
    }
    if (listing.subcategoryId) {
        const auto it = subcategoryNames.constFind(*listing.subcategoryId);
        if (it != subcategoryNames.cend())
            path << *it;
    }
    QStringList parts;
    for (const QString& part :
         {listing.brand.value_or(QString()), listing.model.value_or(QString()), path.join(u" > "_s)}) {
        if (!part.isEmpty())
            parts << part;
    }
    // Brand "Acme", no model, category "Tools" and subcategory "Drills" give "Acme • Tools >
    // Drills". An id missing from its hash is dropped from the path.
    return parts.isEmpty() ? u"No Brand / Category"_s : parts.join(u" • "_s);
}

QString approvalState(const std::optional<QString>& status)
{
    const QString s = status.value_or(u"PENDING"_s).toUpper();
    if (s == u"APPROVED"_s || s == u"REJECTED"_s)
        return s;
    return u"PENDING"_s;
}

} // namespace InventoryFilter
