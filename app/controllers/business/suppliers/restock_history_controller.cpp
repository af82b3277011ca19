/*
 * Builds what the restock history page shows. A supplier watch builds the filter options, and a
 * restock-history watch maps each joined row to a RestockEvent. fillEvents formats the events that
 * pass the current filter into the entries model. It reruns whenever the events, the filter or the
 * currency code change. The filter starts at kAll and falls back to it when its supplier leaves
 * the list.
 */
#include "controllers/business/suppliers/restock_history_controller.h"

#include <QLocale>

#include "controllers/business/common/business_currency.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

// Missing joined rows get placeholder texts instead of empty ones. The stored real unit cost
// becomes an integer minor amount, or 0 when absent, which also makes totalMinor 0.
RestockEvent RestockEvent::from(const RestockEntry& row)
{
    RestockEvent e;
    e.id = row.entry.id;
    // Stored times are converted to local time for display.
    e.date = row.entry.createdAt.toLocalTime();
    e.itemName = row.listing ? row.listing->name : u"Unknown Item"_s;
    e.supplierId = row.supplier ? row.supplier->id : QString();
    e.supplierName = row.supplier ? row.supplier->name : u"Unknown Supplier"_s;
    e.quantity = row.entry.quantityDelta;
    e.unitCostMinor = row.entry.unitCostPrice ? Money::fromMinorReal(*row.entry.unitCostPrice) : 0;
    e.staffName = row.staff && row.staff->userName ? *row.staff->userName : u"Admin"_s;
    e.notes = row.entry.notes.value_or(QString());
    return e;
}

RestockHistoryController::RestockHistoryController(QObject* parent) : RestockHistoryController(nullptr, parent) {}

RestockHistoryController::RestockHistoryController(AppDatabase* database, QObject* parent)
    : Controller(parent), m_database(database ? database : ServiceRegistry::instance().find<AppDatabase>())
{
    // Seeds the options with the All entry, so the picker has a choice before the supplier query
    // delivers.
    m_options = {QVariantMap{{u"id"_s, kAll}, {u"name"_s, u"All Suppliers"_s}}};
    // The figures are written in the business currency once it is known.
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, [this] {
        fillEvents();
        emit filteredEventsChanged();
    });
}

void RestockHistoryController::onInit()
{
    _bindStreams();
}

void RestockHistoryController::onClose()
{
    m_suppliersWatch.reset();
    m_eventsWatch.reset();
}

void RestockHistoryController::_bindStreams()
{
    if (!m_database)
        return;
    AppDatabase* db = m_database.data();
    const QString businessId = SessionManager::getBusinessId();
    m_suppliersWatch = db->watch(
        db->suppliers(), LocalQueries::activeSuppliers(db->suppliers(), businessId),
        std::function<void(const QList<LocalSupplier>&)>([this](const QList<LocalSupplier>& rows) {
            QVariantList options{QVariantMap{{u"id"_s, kAll}, {u"name"_s, u"All Suppliers"_s}}};
            // Starts true for kAll. Otherwise it becomes true only if the filtered supplier is
            // among the delivered rows.
            bool filterListed = m_filter == kAll;
            for (const LocalSupplier& s : rows) {
                options << QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}};
                filterListed = filterListed || s.id == m_filter;
            }
            m_options = options;
            emit supplierOptionsChanged();
            // A supplier deleted while chosen: back to every supplier, so
            // the filter never shows a choice its list does not offer.
            if (!filterListed)
                setFilter(kAll);
        }));
    // The events are rebuilt from scratch on each delivery, and m_eventsLoaded turns true after
    // the first one.
    m_eventsWatch = watchRestockHistory(*db, businessId,
                                        [this](const QList<RestockEntry>& rows) {
                                            QList<RestockEvent> events;
                                            events.reserve(rows.size());
                                            for (const RestockEntry& r : rows)
                                                events << RestockEvent::from(r);
                                            m_events = std::move(events);
                                            fillEvents();
                                            m_eventsLoaded = true;
                                            emit filteredEventsChanged();
                                        });
    for (QueryWatch* watch : {m_suppliersWatch.get(), m_eventsWatch.get()})
        connect(watch, &QueryWatch::failed, this,
                [](const QString& error) { debugLog(u"Restock history: could not be read: "_s + error); });
}

void RestockHistoryController::setFilter(const QString& id)
{
    // An empty id means every supplier. An unchanged value refills and signals nothing.
    const QString value = id.isEmpty() ? kAll : id;
    if (value == m_filter)
        return;
    m_filter = value;
    fillEvents();
    emit filterChanged();
    emit filteredEventsChanged();
}

QList<RestockEvent> RestockHistoryController::filteredEvents() const
{
    // Matching uses the supplierId taken from the supplier row, which is empty when that row is
    // missing, so such events appear only under kAll.
    if (m_filter == kAll)
        return m_events;
    QList<RestockEvent> out;
    for (const RestockEvent& e : m_events)
        if (e.supplierId == m_filter)
            out << e;
    return out;
}

QString RestockHistoryController::dateText(const QDateTime& local)
{
    // The pattern is fixed, and QLocale supplies only the month names and AM/PM texts.
    return QLocale().toString(local, u"MMM d, yyyy • h:mm AP"_s);
}

void RestockHistoryController::fillEvents()
{
    {
        const QString currency = BusinessCurrency::current();
        const auto money = [&](qint64 minor) {
            // With no currency code yet, the money texts are empty instead of formatted without a
            // currency. Quantity 3 at 1250 minor gives totalMinor 3750 for the total column.
            return currency.isEmpty() ? QString() : CurrencyFormatter::formatPrice(currency, Money::toMajor(minor));
        };
        QVariantList out;
        for (const RestockEvent& e : filteredEvents())
            out << QVariantMap{{u"id"_s, e.id},
                               {u"dateText"_s, dateText(e.date)},
                               {u"itemName"_s, e.itemName},
                               {u"supplierId"_s, e.supplierId},
                               {u"supplierName"_s, e.supplierName},
                               {u"quantity"_s, e.quantity},
                               {u"unitCostText"_s, money(e.unitCostMinor)},
                               {u"totalText"_s, money(e.totalMinor())},
                               {u"staffName"_s, e.staffName},
                               {u"notes"_s, e.notes}};
        m_eventEntries->setEntries(out);
    }
}
