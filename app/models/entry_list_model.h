#pragma once
// A list of entries for QML views (a picker's choices, a list of records):
// one row per entry (a map with at least an "id"), with its id, name and
// subtitle as roles and the whole entry for anything else a row draws. A
// new list replaces only the rows that changed, so a view keeps its
// scroll position, its marked row and the delegates of the rows that stay.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The entries as a list, for a short list written in QML
    // (`EntryListModel { entries: [{id: "a", name: "A"}] }`). A page reads
    // the rows through the roles and get(), never this property.
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    // Counts the changes: a binding that looks an entry up reads it to be
    // evaluated again on every change.
    Q_PROPERTY(int revision READ revision NOTIFY entriesChanged)
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, NameRole, SubtitleRole, EntryRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    int revision() const { return m_revision; }
    const QVariantList& entries() const { return m_entries; }
    // Replaces the entries: rows whose id stays in place keep their
    // delegates (changed ones are announced as changed data); the rows
    // between the first and the last that differ are removed and inserted.
    void setEntries(const QVariantList& entries);

    // The row of the entry with this id, or -1.
    Q_INVOKABLE int indexOf(const QString& id) const;
    // The entry at `row` (an empty map outside the rows), given as a value
    // of any type: QML reads its keys as a JavaScript object's.
    Q_INVOKABLE QVariant get(int row) const { return m_entries.value(row).toMap(); }

signals:
    void countChanged();
    // Any change of the entries.
    void entriesChanged();

private:
    QVariantList m_entries;
    int m_revision = 0;
};

// The rows of an EntryListModel whose name, subtitle or id, in lower case, contains the
// trimmed query in lower case, in their order.
class EntryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The ids of the rows listed, in order.
    Q_PROPERTY(QStringList ids READ ids NOTIFY countChanged)
public:
    explicit EntryFilterModel(QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int count() const { return rowCount(); }
    QStringList ids() const;
    // The id of the entry listed at `row`, or "".
    Q_INVOKABLE QString idAt(int row) const;

signals:
    void queryChanged();
    // The rows listed changed (in number, order or id).
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_query;
};
