/*
 * Builds a new feed page by inserting sponsored entries into the organic list at widening gaps.
 * Sponsored entries are filtered by the ids the organic page already holds, tagged as sponsored,
 * then placed in order.
 */
#include "models/ad_mixer.h"

#include "models/listing_record.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
QVariant tagged(const QVariant& entry)
{
    QVariantMap map = entry.toMap();
    map.insert(u"is_sponsored"_s, true);
    return map;
}
// Entries that are not maps give "", so they never block a sponsored entry and are never placed
// themselves.
QString usableId(const QVariant& entry)
{
    return entry.metaType().id() == QMetaType::QVariantMap ? ListingRecord::identity(entry.toMap()) : QString();
}
} // namespace

QVariantList AdMixer::mixSponsoredIntoFeed(const QVariantList& organic, const QVariantList& sponsored)
{
    if (sponsored.isEmpty())
        return organic;
    // With no organic entries, every sponsored entry is kept, with no id check and no limit of 30.
    if (organic.isEmpty()) {
        QVariantList all;
        all.reserve(sponsored.size());
        for (const auto& entry : sponsored)
            all.append(tagged(entry));
        return all;
    }
    QSet<QString> organicIds;
    for (const auto& entry : organic) {
        const QString id = usableId(entry);
        if (!id.isEmpty())
            organicIds.insert(id);
    }
    QVariantList candidates;
    for (const auto& entry : sponsored) {
        const QString id = usableId(entry);
        if (!id.isEmpty() && !organicIds.contains(id))
            candidates.append(tagged(entry));
    }
    if (candidates.isEmpty())
        return organic;

    QVariantList result = organic;
    qsizetype k = 0;
    qsizetype p = 2;
    // An entry is inserted only before an existing one, never at the end. For example, 5 organic
    // entries and 3 candidates: insert at 2 (size 6), then p becomes 7, which is past the list, so
    // the loop stops.
    while (p < result.size() && k < candidates.size()) {
        result.insert(p, candidates.at(k));
        ++k;
        p += 4 + (k % 3);
    }
    // Continuing that example, the 2 remaining candidates are appended, giving 8 entries. A page
    // already holding 30 or more organic entries gets no leftovers.
    while (k < candidates.size() && result.size() < 30)
        result.append(candidates.at(k++));
    return result;
}
