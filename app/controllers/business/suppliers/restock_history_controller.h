#pragma once
// The restock history: every "RESTOCK" ledger entry of the current
// business, newest first, joined with its listing, supplier and staff row
// (a watched query, so restocks recorded here or pulled show at once), the
// supplier filter and its options. Money is shown in the business
// currency through the one currency formatter (unit costs are stored in
// minor units).
//
// The page registers it ("RestockHistoryController") while it builds, so
// it goes with the page; each opening starts with the filter "ALL".

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>

#include "core/lifecycle.h"
#include "models/entry_list_model.h"
#include "storage/database/app_database.h"
#include "storage/database/local_queries.h"

// One restock as the history shows it.
struct RestockEvent {
    QString id;
    QDateTime date;          // local time
    QString itemName;        // "Unknown Item" without a listing row
    QString supplierId;      // from the supplier row: empty without one
    QString supplierName;    // "Unknown Supplier" without a supplier row
    qint64 quantity = 0;
    qint64 unitCostMinor = 0;   // 0 when the entry has none
    QString staffName;       // "Admin" without a staff row or name
    QString notes;

    static RestockEvent from(const RestockEntry& row);
    qint64 totalMinor() const { return quantity * unitCostMinor; }
};

class RestockHistoryController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    // Maps {id, dateText, itemName, supplierId, supplierName, quantity,
    // unitCostText, totalText, staffName, notes}.
    Q_PROPERTY(EntryListModel* filteredEvents READ eventEntries CONSTANT)
    // {id: "ALL", name: "All Suppliers"} then one {id, name} per supplier.
    Q_PROPERTY(QVariantList supplierOptions READ supplierOptions NOTIFY supplierOptionsChanged)
public:
    static inline const QString kAll = QStringLiteral("ALL");

    explicit RestockHistoryController(QObject* parent = nullptr);
    // `database` null: the one in the service registry.
    explicit RestockHistoryController(AppDatabase* database, QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    QString filter() const { return m_filter; }
    void setFilter(const QString& id);
    const QList<RestockEvent>& events() const { return m_events; }
    QList<RestockEvent> filteredEvents() const;
    EntryListModel* eventEntries() const { return m_eventEntries; }
    QVariantList supplierOptions() const { return m_options; }
    bool eventsLoaded() const { return m_eventsLoaded; }

    // "Mar 5, 2025 • 2:07 PM" in the default locale.
    static QString dateText(const QDateTime& local);

    void _bindStreams();

signals:
    void filterChanged();
    void filteredEventsChanged();
    void supplierOptionsChanged();

private:
    QPointer<AppDatabase> m_database;
    QString m_filter = kAll;
    QList<RestockEvent> m_events;
    // The shown events with their dates and figures written out: built
    // once per change of the events, the filter or the currency.
    // The events shown, as the cards read them; filled on every change of
    // the events, the filter or the currency.
    void fillEvents();
    EntryListModel* m_eventEntries = new EntryListModel(this);
    QVariantList m_options;
    bool m_eventsLoaded = false;
    std::unique_ptr<QueryWatch> m_suppliersWatch;
    std::unique_ptr<QueryWatch> m_eventsWatch;
};
