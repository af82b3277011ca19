#include "controllers/business/catalogue/inventory_listing_model.h"

#include "controllers/business/catalogue/inventory_controller.h"

InventoryListingModel::InventoryListingModel(InventoryController* owner) : QAbstractListModel(owner), m_owner(owner) {}

int InventoryListingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> InventoryListingModel::roleNames() const
{
    return {{IdRole, "listingId"},
            {NameRole, "name"},
            {ItemTypeRole, "itemType"},
            {SubtitleRole, "subtitle"},
            {SellingPriceRole, "sellingPrice"},
            {StockRole, "stock"},
            {ApprovalStateRole, "approvalState"},
            {RejectionReasonRole, "rejectionReason"}};
}

QVariant InventoryListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int at = m_rows.at(index.row());
    const auto& all = m_owner->listings();
    if (at < 0 || at >= all.size())
        return {};
    const LocalListing& l = all.at(at);
    switch (role) {
    case IdRole: return l.id;
    case NameRole: return l.name;
    case ItemTypeRole: return l.itemType;
    case SubtitleRole: return m_owner->listingSubtitle(l);
    case SellingPriceRole: return l.sellingPrice / 100.0;
    case StockRole: return qlonglong(l.totalQuantityBought - l.totalSoldSoFar);
    case ApprovalStateRole: return InventoryController::approvalState(l.approvalStatus);
    case RejectionReasonRole: return l.rejectionReason.value_or(QString());
    default: return {};
    }
}

namespace {
struct Run {
    int first;
    int last;
};
// Adds `at` to the runs, joining it to the last run when adjacent.
void addToRuns(QList<Run>& runs, int at)
{
    if (!runs.isEmpty() && runs.last().last == at - 1)
        runs.last().last = at;
    else
        runs.append({at, at});
}
} // namespace

bool InventoryListingModel::moveTo(const QList<int>& rows, bool mayReset)
{
    const qsizetype before = m_rows.size();
    // Both lists are ascending indices into the same listings: the rows
    // that stay keep their cards, and only the ones that go or come are
    // announced.
    QList<Run> removals;
    QList<Run> insertions;
    int kept = 0;
    {
        qsizetype i = 0, j = 0;
        while (i < m_rows.size() || j < rows.size()) {
            if (j >= rows.size() || (i < m_rows.size() && m_rows[i] < rows[j])) {
                addToRuns(removals, int(i));   // position in the old list
                ++i;
            } else if (i >= m_rows.size() || rows[j] < m_rows[i]) {
                addToRuns(insertions, int(j));   // position in the new list
                ++j;
            } else {
                ++i;
                ++j;
                ++kept;
            }
        }
    }
    if (mayReset && (kept == 0 || removals.size() + insertions.size() > 64)) {
        // Nothing stays, or so many separate runs that one reset is cheaper.
        beginResetModel();
        m_rows = rows;
        endResetModel();
        if (m_rows.size() != before)
            emit countChanged();
        return true;
    }
    // Removals from the back, so that earlier positions stay valid.
    for (qsizetype r = removals.size() - 1; r >= 0; --r) {
        beginRemoveRows({}, removals[r].first, removals[r].last);
        m_rows.remove(removals[r].first, removals[r].last - removals[r].first + 1);
        endRemoveRows();
    }
    // Insertions from the front, at their final positions.
    for (const Run& run : insertions) {
        beginInsertRows({}, run.first, run.last);
        for (int p = run.first; p <= run.last; ++p)
            m_rows.insert(p, rows[p]);
        endInsertRows();
    }
    Q_ASSERT(m_rows == rows);
    if (m_rows.size() != before)
        emit countChanged();
    return false;
}

void InventoryListingModel::setRows(QList<int> rows)
{
    moveTo(rows, true);
}

void InventoryListingModel::replaceListings(const QList<int>& oldToNew, QList<int> rows,
                                            const std::function<bool(int oldIndex, int newIndex)>& changed)
{
    // The rows shown so far, as indices into the new list (-1: gone).
    QList<int> mapped;
    QList<int> oldIndex;
    mapped.reserve(m_rows.size());
    oldIndex.reserve(m_rows.size());
    int keptCount = 0;
    for (int at : std::as_const(m_rows)) {
        const int to = at >= 0 && at < oldToNew.size() ? oldToNew.at(at) : -1;
        mapped.append(to);
        oldIndex.append(at);
        keptCount += to >= 0 ? 1 : 0;
    }
    if (keptCount == 0 && !m_rows.isEmpty()) {
        // Another list altogether (a business switch): start afresh.
        resetRows(std::move(rows));
        return;
    }
    // A row stays when it is still shown and keeps its order among the
    // others that stay (the longest run in order); the rest go and come
    // back at their new places.
    QSet<int> shown(rows.cbegin(), rows.cend());
    QList<int> candidates;   // positions in `mapped`
    for (qsizetype p = 0; p < mapped.size(); ++p) {
        if (mapped[p] >= 0 && shown.contains(mapped[p]))
            candidates.append(int(p));
    }
    QList<bool> stays(mapped.size(), false);
    {
        // Longest increasing subsequence of the new indices (patience sort).
        QList<int> tails;          // positions in `candidates`
        QList<int> previous(candidates.size(), -1);
        for (qsizetype c = 0; c < candidates.size(); ++c) {
            const int value = mapped[candidates[c]];
            qsizetype lo = 0, hi = tails.size();
            while (lo < hi) {
                const qsizetype mid = (lo + hi) / 2;
                if (mapped[candidates[tails[mid]]] < value)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            previous[c] = lo > 0 ? tails[lo - 1] : -1;
            if (lo == tails.size())
                tails.append(int(c));
            else
                tails[lo] = int(c);
        }
        for (int c = tails.isEmpty() ? -1 : tails.last(); c >= 0; c = previous[c])
            stays[candidates[c]] = true;
    }

    // The rows now point into the new list; those that go are removed
    // before anything reads them.
    m_rows = mapped;
    const qsizetype before = m_rows.size();
    QList<Run> removals;
    for (qsizetype p = 0; p < stays.size(); ++p) {
        if (!stays[p])
            addToRuns(removals, int(p));
    }
    for (qsizetype r = removals.size() - 1; r >= 0; --r) {
        beginRemoveRows({}, removals[r].first, removals[r].last);
        m_rows.remove(removals[r].first, removals[r].last - removals[r].first + 1);
        oldIndex.remove(removals[r].first, removals[r].last - removals[r].first + 1);
        endRemoveRows();
    }
    // Which of the rows that stay read differently now.
    QList<int> changedNew;
    for (qsizetype p = 0; p < m_rows.size(); ++p) {
        if (changed(oldIndex[p], m_rows[p]))
            changedNew.append(m_rows[p]);
    }
    if (m_rows.size() != before)
        emit countChanged();
    // The ones that come, at their places.
    moveTo(rows, false);
    // The ones that stay and changed: their cards read them again.
    QList<Run> changes;
    {
        qsizetype c = 0;
        for (qsizetype p = 0; p < m_rows.size() && c < changedNew.size(); ++p) {
            if (m_rows[p] == changedNew[c]) {
                addToRuns(changes, int(p));
                ++c;
            }
        }
    }
    for (const Run& run : changes)
        emit dataChanged(index(run.first), index(run.last));
}

void InventoryListingModel::resetRows(QList<int> rows)
{
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (m_rows.size() != before)
        emit countChanged();
}

void InventoryListingModel::refreshSubtitles()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SubtitleRole});
}
