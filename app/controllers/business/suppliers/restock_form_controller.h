#pragma once
// The restock form's controller: the business's suppliers, listings (by
// name) and locations, each kept current by a watched query; the chosen
// supplier, listing and branch; the quantity, unit cost and notes fields;
// and Confirm Restock, which records one "RESTOCK" ledger entry (with the
// supplier, the staff member who recorded it and the unit cost in minor
// units of the business currency) and raises the listing's
// total_quantity_bought by the quantity (`total = total + n`), together
// with the entry's queue row, in one transaction.
//
// The page registers it ("RestockFormController") while it builds, so it
// goes with the page. Confirm Restock cannot run twice at once
// (`isSubmitting`); a session that ended, or a page that closed, while the
// staff member was being looked up writes nothing.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "models/entry_list_model.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/task_guard.h"

class RestockFormController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString supplierId READ supplierId WRITE setSupplierId NOTIFY selectionChanged)
    Q_PROPERTY(QString listingId READ listingId NOTIFY selectionChanged)
    Q_PROPERTY(QString locationId READ locationId WRITE setLocationId NOTIFY selectionChanged)
    Q_PROPERTY(TextFieldController* quantity READ quantity CONSTANT)
    Q_PROPERTY(TextFieldController* unitCost READ unitCost CONSTANT)
    Q_PROPERTY(TextFieldController* notes READ notes CONSTANT)
    // The pickers' entries: {id, name, subtitle}.
    Q_PROPERTY(EntryListModel* supplierItems READ supplierItems CONSTANT)
    Q_PROPERTY(EntryListModel* listingItems READ listingItems CONSTANT)
    Q_PROPERTY(EntryListModel* locationItems READ locationItems CONSTANT)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
public:
    explicit RestockFormController(QObject* parent = nullptr);
    // `database` null: the one in the service registry.
    explicit RestockFormController(AppDatabase* database, QObject* parent = nullptr);
    ~RestockFormController() override;

    void onInit() override;
    void onClose() override;

    LocalRepository* repository();

    QString supplierId() const { return m_supplierId; }
    void setSupplierId(const QString& id);
    QString listingId() const { return m_listingId; }
    QString locationId() const { return m_locationId; }
    void setLocationId(const QString& id);
    TextFieldController* quantity() const { return m_quantity; }
    TextFieldController* unitCost() const { return m_unitCost; }
    TextFieldController* notes() const { return m_notes; }
    bool isSubmitting() const { return m_submitting; }

    const QList<LocalSupplier>& suppliers() const { return m_suppliers; }
    const QList<LocalListing>& listings() const { return m_listings; }
    const QList<LocalLocation>& locations() const { return m_locations; }
    EntryListModel* supplierItems() const { return m_supplierItems; }
    EntryListModel* listingItems() const { return m_listingItems; }
    EntryListModel* locationItems() const { return m_locationItems; }
    // Whether each watched query has delivered once.
    bool loaded() const { return m_suppliersLoaded && m_listingsLoaded && m_locationsLoaded; }

    // The item picker's choice: sets the listing and, when the unit cost
    // field is empty and the listing has a cost price, fills it in.
    Q_INVOKABLE void chooseListing(const QString& id);
    Q_INVOKABLE void chooseSupplier(const QString& id) { setSupplierId(id); }
    Q_INVOKABLE void chooseLocation(const QString& id) { setLocationId(id); }

    // "Confirm Restock": the required fields, then submitRestock; on
    // success the "Restock Successful" message and restockRecorded (the
    // page closes itself on it). Ignored while a restock is being written.
    Q_INVOKABLE void confirmRestock();
    QCoro::Task<bool> confirm();
    // Checks the quantity, the item and the unit cost (in this order, the
    // first failure shows its message), then writes. True when written.
    QCoro::Task<bool> submitRestock();

    void _bindStreams();

signals:
    void selectionChanged();
    void suppliersChanged();
    void listingsChanged();
    void locationsChanged();
    void isSubmittingChanged();
    // The restock was recorded; the page closes.
    void restockRecorded();

private:
    // Fill each picker from its rows.
    void fillSupplierItems();
    void fillListingItems();
    void fillLocationItems();

    QPointer<AppDatabase> m_database;
    std::unique_ptr<LocalRepository> m_repository;
    QString m_businessId;
    QString m_supplierId;
    QString m_listingId;
    QString m_locationId;
    TextFieldController* m_quantity;
    TextFieldController* m_unitCost;
    TextFieldController* m_notes;
    QList<LocalSupplier> m_suppliers;
    QList<LocalListing> m_listings;
    QList<LocalLocation> m_locations;
    EntryListModel* m_supplierItems;
    EntryListModel* m_listingItems;
    EntryListModel* m_locationItems;
    bool m_suppliersLoaded = false;
    bool m_listingsLoaded = false;
    bool m_locationsLoaded = false;
    std::unique_ptr<QueryWatch> m_suppliersWatch;
    std::unique_ptr<QueryWatch> m_listingsWatch;
    std::unique_ptr<QueryWatch> m_locationsWatch;
    TaskScope m_tasks;
    BusyFlag m_submitting{this, &RestockFormController::isSubmittingChanged};
};
