/*
 * Backs QML lists of entries and their filtered view. EntryListModel holds the entry maps and
 * turns each new list into the fewest reset, remove, insert and data-changed signals it finds by
 * matching ids from both ends. EntryFilterModel is a proxy over it: it reads the id, name and
 * subtitle roles to match a query. It re-emits countChanged on every structural or data change, so
 * bindings to its count and ids refresh.
 */
#include "models/entry_list_model.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Non-map entries and maps without "id" give "", so two such entries count as having the same id.
QString idOf(const QVariant& entry)
{
    return entry.toMap().value(u"id"_s).toString();
}
} // namespace

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QVariantMap entry = m_entries.at(index.row()).toMap();
    switch (role) {
    case ItemIdRole:
        return entry.value(u"id"_s).toString();
    case NameRole:
        return entry.value(u"name"_s).toString();
    case SubtitleRole:
        return entry.value(u"subtitle"_s).toString();
    case EntryRole:
        return entry;
    default:
        return {};
    }
}

QHash<int, QByteArray> EntryListModel::roleNames() const
{
    return {{ItemIdRole, "itemId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"}, {EntryRole, "entry"}};
}

void EntryListModel::setEntries(const QVariantList& entries)
{
    // A list equal entry by entry sends no signal and leaves revision unchanged.
    if (entries == m_entries)
        return;
    const qsizetype oldSize = m_entries.size();
    const qsizetype newSize = entries.size();
    // Counts leading rows whose ids match. For old ids [a,b,c,d] and new ids [a,x,d], prefix is 1.
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && idOf(m_entries.at(prefix)) == idOf(entries.at(prefix)))
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by what the prefix left on both sides, so prefix and suffix never overlap. In the
    // example, suffix is 1 (d).
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && idOf(m_entries.at(oldSize - 1 - suffix)) == idOf(entries.at(newSize - 1 - suffix)))
        ++suffix;

    // The size tests send a change to or from an empty list down the insert or remove path instead
    // of a reset. For example, an empty list given 3 entries inserts rows 0 to 2.
    if (prefix == 0 && suffix == 0 && oldSize > 0 && newSize > 0) {
        // Nothing stays where it was: a new list.
        beginResetModel();
        m_entries = entries;
        endResetModel();
    } else {
        // The rows that stay, by their new index, whose entry changed.
        QList<int> changed;
        // Kept rows compare whole maps, so a same-id entry with a new name is announced as changed
        // data and its delegate stays.
        for (qsizetype i = 0; i < prefix; ++i)
            if (m_entries.at(i) != entries.at(i))
                changed << int(i);
        // Suffix rows are announced at their new index, newSize - 1 - i.
        for (qsizetype i = 0; i < suffix; ++i)
            if (m_entries.at(oldSize - 1 - i) != entries.at(newSize - 1 - i))
                changed << int(newSize - 1 - i);
        // In the example, rows 1 to 2 (b, c) are removed and one row (x) is inserted at 1.
        const qsizetype removed = oldSize - prefix - suffix;
        const qsizetype inserted = newSize - prefix - suffix;
        if (removed > 0) {
            beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
            // Only the middle is removed, so the row count seen between the begin and end calls
            // matches the rows announced.
            m_entries.remove(prefix, removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, int(prefix), int(prefix + inserted - 1));
            m_entries = entries;
            endInsertRows();
        }
        // Assigned again for the case where nothing was inserted, so the kept rows hold their new
        // values before dataChanged is emitted.
        m_entries = entries;
        for (int row : std::as_const(changed))
            emit dataChanged(index(row), index(row));
    }
    if (oldSize != newSize)
        emit countChanged();
    // Rises on every accepted change, a reset included.
    ++m_revision;
    emit entriesChanged();
}

int EntryListModel::indexOf(const QString& id) const
{
    // The first entry with the id wins when ids repeat.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (idOf(m_entries.at(i)) == id)
            return int(i);
    return -1;
}

EntryFilterModel::EntryFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The proxy's own signals are used, so count and ids follow both query changes and source
    // changes as they reach the proxy.
    const auto changed = [this] { emit countChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::modelReset, this, changed);
    connect(this, &QAbstractItemModel::layoutChanged, this, changed);
    // A changed entry may have a new id.
    connect(this, &QAbstractItemModel::dataChanged, this, changed);
}

void EntryFilterModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Re-runs filterAcceptsRow for every source row without touching sorting.
    invalidateRowsFilter();
    emit queryChanged();
}

QStringList EntryFilterModel::ids() const
{
    QStringList out;
    for (int row = 0; row < rowCount(); ++row)
        out << idAt(row);
    return out;
}

QString EntryFilterModel::idAt(int row) const
{
    // The proxy maps the row to the source. A row outside the list gives an invalid index and so
    // "".
    return data(index(row, 0), EntryListModel::ItemIdRole).toString();
}

bool EntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // A query of only spaces lets every row through.
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty())
        return true;
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    // A substring test on each role in turn. For example, " Sh " matches the name "Shoes" or the
    // id "fresh-1".
    for (int role : {int(EntryListModel::NameRole), int(EntryListModel::SubtitleRole), int(EntryListModel::ItemIdRole)})
        if (sourceModel()->data(i, role).toString().toLower().contains(query))
            return true;
    return false;
}
