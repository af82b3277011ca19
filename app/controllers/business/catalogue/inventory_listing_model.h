#pragma once
// The inventory page's list: the listings the page shows, one row per
// listing, as indices into its controller's listings.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>

class InventoryController;

// The listings the page shows (InventoryController::filteredListings), one
// row per listing with its card's values as roles.
class InventoryListingModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ItemTypeRole,
        SubtitleRole,       // brand • model • category > subcategory
        SellingPriceRole,   // major units
        StockRole,          // bought - sold (products)
        ApprovalStateRole,  // "APPROVED", "REJECTED" or "PENDING"
        RejectionReasonRole,
    };
    explicit InventoryListingModel(InventoryController* owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Indices into the controller's listings (ascending), for the same
    // listings as before: only the rows that go or come are announced.
    void setRows(QList<int> rows);
    // The controller's listings were replaced by a new list. `oldToNew`
    // gives, per index of the old list, the same listing's index in the
    // new one (-1: gone); `rows` are the rows to show (indices into the new
    // list, ascending); `changed(old, new)` says whether a listing reads
    // differently now. Rows that stay keep their cards (and the view its
    // scroll position): only the rows that go or come are announced, and
    // a changed row as changed data. Only when no row stays does the model
    // start afresh.
    void replaceListings(const QList<int>& oldToNew, QList<int> rows,
                         const std::function<bool(int oldIndex, int newIndex)>& changed);
    // Starts afresh with these rows.
    void resetRows(QList<int> rows);
    // The category names changed: every subtitle may read differently.
    void refreshSubtitles();

signals:
    void countChanged();

private:
    // Moves from the rows shown to `rows` (both ascending indices into the
    // same list) by removals and insertions; with `mayReset`, by one reset
    // when that is cheaper. True when it reset.
    bool moveTo(const QList<int>& rows, bool mayReset);

    InventoryController* m_owner;
    QList<int> m_rows;
};
