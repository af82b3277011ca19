/*
 * Splits the gallery's cases among processes. galleryShard reads which share this process is,
 * galleryShares assigns every case index a share by estimated cost, and fileName names each
 * picture.
 */
#include "gallery_case.h"

#include <QtGlobal>
#include <QStringList>
#include <algorithm>

std::pair<int, int> galleryShard()
{
    // Anything but "i/n" with 0 <= i < n gives {0, 1}: "2/4" is {2, 4}, while "4/4" or an unset
    // variable gives one process drawing all.
    const QStringList parts = qEnvironmentVariable("VENDROVA_GALLERY_SHARD").split(QLatin1Char('/'));
    bool okIndex = false, okCount = false;
    const int index = parts.value(0).toInt(&okIndex);
    const int count = parts.value(1).toInt(&okCount);
    if (parts.size() != 2 || !okIndex || !okCount || count < 1 || index < 0 || index >= count)
        return {0, 1};
    return {index, count};
}

QList<int> galleryShares(const QList<GalleryCase>& cases, int shares)
{
    constexpr qint64 kPictureMs = 1500;
    constexpr qint64 kReadyMs = 1500;
    constexpr qint64 kWebEngineMs = 8000;
    struct Group {
        qint64 cost = 0;
        QList<int> members;
    };
    QList<Group> groups;
    Group web{kWebEngineMs, {}};
    for (int i = 0; i < cases.size(); ++i) {
        // For example, settleMs 800 with a ready check costs 1500 + 800 + 1500 = 3800 ms.
        const qint64 cost = kPictureMs + cases[i].settleMs + (cases[i].ready ? kReadyMs : 0);
        if (cases[i].webEngine) {
            web.cost += cost;
            web.members << i;
        } else {
            groups.append(Group{cost, {i}});
        }
    }
    if (!web.members.isEmpty())
        groups.append(web);
    // Costliest first; each group goes to the first share with the least load, and all its members
    // take that share.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.cost > b.cost; });
    QList<qint64> load(shares, 0);
    QList<int> shareOf(cases.size(), 0);
    for (const Group& group : std::as_const(groups)) {
        const auto least = std::min_element(load.begin(), load.end()) - load.begin();
        load[least] += group.cost;
        for (int i : group.members)
            shareOf[i] = int(least);
    }
    return shareOf;
}

QString fileName(const GalleryCase& c, bool dark)
{
    // "/chat-list" with no picture name, drawn dark, gives "chat-list-dark.png".
    QString name = c.picture.isEmpty() ? c.route.mid(1) : c.picture;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
}

