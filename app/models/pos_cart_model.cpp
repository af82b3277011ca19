/*
 * A list model with no rows of its own: the cart's row count and each row's map come from the two
 * callbacks given at construction, and every role is read from that map. The controller changes
 * its lines between the begin and end calls, or calls rowsChanged after editing lines in place, so
 * views update only the rows involved.
 */
#include "models/pos_cart_model.h"

using namespace Qt::StringLiterals;

PosCartModel::PosCartModel(std::function<int()> count, std::function<QVariantMap(int)> line, QObject* parent)
    : QAbstractListModel(parent), m_count(std::move(count)), m_line(std::move(line))
{
}

int PosCartModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children; the count is asked of the callback on every call.
    return parent.isValid() ? 0 : m_count();
}

QVariant PosCartModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current count, so the line callback is never asked for a row
    // that does not exist.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_count())
        return {};
    const QVariantMap line = m_line(index.row());
    if (role == LineRole)
        return line;
    // The role's name is the map key: PriceRole reads line["price"]. A role outside roleNames
    // gives an empty name and an invalid QVariant.
    const QByteArray name = roleNames().value(role);
    return name.isEmpty() ? QVariant() : line.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> PosCartModel::roleNames() const
{
    return {{ListingIdRole, "listingId"}, {NameRole, "name"},           {ItemTypeRole, "itemType"},
            {PriceRole, "price"},         {QuantityRole, "quantity"},   {LineTotalRole, "lineTotal"},
            {BelowCostRole, "belowCost"}, {CostPriceRole, "costPrice"}, {PictureRole, "picture"},
            {PriceProblemRole, "priceProblem"}, {LineRole, "line"}};
}

void PosCartModel::rowsChanged(int first, int last)
{
    // An empty range such as (3, 2) emits nothing.
    if (first > last)
        return;
    emit dataChanged(index(first), index(last));
}
