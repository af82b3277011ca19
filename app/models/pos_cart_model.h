#pragma once
// The POS cart's lines as a list model, so the page adds, updates or
// removes one line's row instead of rebuilding every line on each change.
// The controller owns the lines and tells the model around each change.

#include <QAbstractListModel>
#include <QList>
#include <functional>

struct PosCartItem;

class PosCartModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ListingIdRole = Qt::UserRole + 1,
        NameRole,
        ItemTypeRole,
        PriceRole,
        QuantityRole,
        LineTotalRole,
        BelowCostRole,
        CostPriceRole,
        PictureRole,
        PriceProblemRole,
        LineRole,   // the whole line as a map
    };

    // `line(row)` gives the line as a map (the keys above, as the roles'
    // names say); `count()` the number of lines.
    PosCartModel(std::function<int()> count, std::function<QVariantMap(int)> line, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void beginAppend(int row) { beginInsertRows({}, row, row); }
    void endAppend() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void rowsChanged(int first, int last);

private:
    std::function<int()> m_count;
    std::function<QVariantMap(int)> m_line;
};
