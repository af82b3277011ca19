/*
 * Holds listing records for QML views and computes where their cards go. setListings resets the
 * model, append inserts rows at the end and replaceAt changes one row; all three emit
 * listingsChanged, and the first two also emit countChanged. masonryLayout only reads the held
 * records and returns one flat list of numbers.
 */
#include "models/listing_list_model.h"

#include "models/listing_record.h"

#include <algorithm>
#include <vector>

QVariant ListingListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size() || role != ListingRole)
        return {};
    return m_items.at(index.row());
}

void ListingListModel::setListings(const QVariantList& items)
{
    // Only clearing an already empty model is skipped. Any other call, even with an equal list,
    // resets the model.
    if (items.isEmpty() && m_items.isEmpty())
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
    emit countChanged();
    emit listingsChanged();
}

void ListingListModel::append(const QVariantList& items)
{
    if (items.isEmpty())
        return;
    // With 3 rows held and 2 added, rows 3 to 4 are announced.
    beginInsertRows({}, int(m_items.size()), int(m_items.size() + items.size() - 1));
    m_items.append(items);
    endInsertRows();
    emit countChanged();
    emit listingsChanged();
}

void ListingListModel::replaceAt(int row, const QVariant& item)
{
    // A row outside the list is ignored without any signal.
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = item;
    const QModelIndex i = index(row);
    // The count is unchanged, so countChanged is not sent.
    emit dataChanged(i, i, {ListingRole});
    emit listingsChanged();
}

QList<qreal> ListingListModel::masonryLayout(int columns, qreal width, qreal spacing, int mode, qreal infoHeight,
                                             qreal listHeight) const
{
    QList<qreal> out;
    out.reserve(m_items.size() * 4 + 1);
    if (mode == ListingViewMode::List) {
        qreal y = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            out << 0 << y << width << listHeight;
            y += listHeight;
        }
        out << y;
        return out;
    }
    // A count below 1 is taken as one column, so the division below never divides by zero.
    columns = std::max(1, columns);
    // Width 400, spacing 10 and 3 columns give (400 - 20) / 3 ≈ 126.7. A negative result is held
    // at 0.
    const qreal columnWidth = std::max<qreal>(0, (width - spacing * (columns - 1)) / columns);
    std::vector<qreal> bottoms(size_t(columns), 0);
    for (const auto& item : m_items) {
        // min_element returns the first of equal bottoms, which is the leftmost column.
        const auto column = size_t(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        const qreal height = ListingRecord::pictureHeight(item.toMap(), ListingViewMode::Mode(mode)) + infoHeight;
        out << column * (columnWidth + spacing) << bottoms[column] << columnWidth << height;
        bottoms[column] += height + spacing;
    }
    const qreal tallest = *std::max_element(bottoms.begin(), bottoms.end());
    // Each card added one spacing below itself, so the tallest bottom minus one spacing is the
    // content height.
    out << (m_items.isEmpty() ? 0 : tallest - spacing);
    return out;
}
