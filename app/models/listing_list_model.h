#pragma once
// A list of listing records for QML views: one role "listing" (the record
// as a map). Appending a page inserts rows; changing one record changes one
// row, so views keep the cards they built for the others.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariantList>

class ListingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The whole list; a page's own list can be given in QML:
    //   ListingListModel { listings: favoritesController.favorites }
    Q_PROPERTY(QVariantList listings READ listings WRITE setListings NOTIFY listingsChanged)
public:
    enum Role { ListingRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{ListingRole, "listing"}}; }

    int count() const { return int(m_items.size()); }
    QVariantList listings() const { return m_items; }
    Q_INVOKABLE QVariantMap get(int row) const { return m_items.value(row).toMap(); }

    // The masonry placement of the cards: each card goes into the column
    // whose bottom is highest (the leftmost of equals). A card is its
    // picture height (ListingRecord::pictureHeight for `mode`) plus
    // `infoHeight`; in the list layout one column of `listHeight` rows.
    // Gives x, y, width, height per row, then the total height.
    Q_INVOKABLE QList<qreal> masonryLayout(int columns, qreal width, qreal spacing, int mode, qreal infoHeight,
                                           qreal listHeight) const;

    void setListings(const QVariantList& items);
    void append(const QVariantList& items);
    void replaceAt(int row, const QVariant& item);
    void clear() { setListings({}); }

signals:
    void countChanged();
    // Any change of the records (reset, append or one record).
    void listingsChanged();

private:
    QVariantList m_items;
};
