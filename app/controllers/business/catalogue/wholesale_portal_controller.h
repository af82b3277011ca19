#pragma once
// The wholesale portal sheet's state: the portal's secret link (loaded from
// the backend, copied, revoked and replaced), the portal switch, minimum
// order and terms (saved to the backend), and the PDF price list of the
// listings with a wholesale price, for the whole catalogue or one category
// or subcategory (read from the local database). Made by the sheet and
// gone with it: work still running when the sheet closes, or when the
// session moves to another user or business, drops its result.
//
// The portal key is a secret: it is never logged, and the link that holds
// it leaves the clipboard again after a minute.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_client.h"
#include "api/api_types.h"
#include "models/entry_list_model.h"
#include "services/wholesale_pdf_service.h"
#include "storage/database/tables.h"
#include "storage/task_guard.h"

class AppDatabase;

class WholesalePortalController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY busyChanged)
    Q_PROPERTY(bool isRegenerating READ isRegenerating NOTIFY busyChanged)
    Q_PROPERTY(bool isGeneratingPdf READ isGeneratingPdf NOTIFY busyChanged)
    // The portal data came at least once: Save and the price list work.
    Q_PROPERTY(bool loaded READ loaded NOTIFY portalChanged)
    Q_PROPERTY(QString wholesaleLink READ wholesaleLink NOTIFY portalChanged)
    Q_PROPERTY(QString minOrderLabel READ minOrderLabel NOTIFY portalChanged)
    Q_PROPERTY(bool wholesaleEnabled READ wholesaleEnabled WRITE setWholesaleEnabled NOTIFY fieldsChanged)
    Q_PROPERTY(QString terms READ terms WRITE setTerms NOTIFY fieldsChanged)
    Q_PROPERTY(QString minOrder READ minOrder WRITE setMinOrder NOTIFY fieldsChanged)
    // Why the typed minimum order cannot be saved, or empty.
    Q_PROPERTY(QString minOrderError READ minOrderError NOTIFY fieldsChanged)
    // The scope pickers' entries, {id, name}: "All Categories (Entire
    // Catalog)" (id "") and the categories; "All Subcategories in
    // Category" and the chosen category's subcategories (none while no
    // category with subcategories is chosen).
    Q_PROPERTY(EntryListModel* categoryScopes READ categoryScopes CONSTANT)
    Q_PROPERTY(EntryListModel* subcategoryScopes READ subcategoryScopes CONSTANT)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId WRITE setSelectedCategoryId NOTIFY scopeChanged)
    Q_PROPERTY(QString selectedSubcategoryId READ selectedSubcategoryId WRITE setSelectedSubcategoryId NOTIFY scopeChanged)
public:
    // Pictures of one price list: at most this many at once (looked up in
    // the picture cache or fetched; Qt opens up to six connections to one
    // host, the others wait for one or are being decoded), each download at
    // most kMaxPictureBytes and kPictureTimeoutMs long in all, from its
    // request to its last byte (a host that trickles is cut off there).
    static constexpr int kMaxParallelPictures = 12;
    static constexpr qint64 kMaxPictureBytes = ApiClient::kPictureLimit;
    static constexpr int kPictureTimeoutMs = 6000;

    // `database` null: the one in the service registry.
    explicit WholesalePortalController(QObject* parent = nullptr);
    WholesalePortalController(AppDatabase* database, QObject* parent);
    ~WholesalePortalController() override;

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isRegenerating() const { return m_regenerating; }
    bool isGeneratingPdf() const { return m_generatingPdf; }
    bool loaded() const { return m_portal.has_value(); }
    QString wholesaleLink() const;
    QString minOrderLabel() const;
    bool wholesaleEnabled() const { return m_enabled; }
    void setWholesaleEnabled(bool on);
    QString terms() const { return m_terms; }
    void setTerms(const QString& text);
    QString minOrder() const { return m_minOrder; }
    void setMinOrder(const QString& text);
    QString minOrderError() const;
    EntryListModel* categoryScopes() const { return m_categoryScopes; }
    EntryListModel* subcategoryScopes() const { return m_subcategoryScopes; }
    QString selectedCategoryId() const { return m_categoryId; }
    void setSelectedCategoryId(const QString& id);
    QString selectedSubcategoryId() const { return m_subcategoryId; }
    void setSelectedSubcategoryId(const QString& id);

    // The minimum order typed in major units as minor units: 0 for an empty
    // field, nothing for a text that is not an amount (refused).
    static std::optional<qint64> minOrderMinor(const QString& text);
    // A stored minimum order (minor units) as the field shows it: "" for 0
    // or less, else two decimals.
    static QString minOrderText(double minor);

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> regenerate();
    QCoro::Task<void> generatePdf();
    // The pictures at these addresses, in order, as the price list embeds
    // them (cropped square and made small, WholesalePictureCache): taken
    // from the picture cache when it holds them for the same address and
    // version (versions[i], the listing's updated time), else fetched and
    // stored there. Nothing for an address that is not http(s), answers
    // other than 200, takes too long, is too big or is not a picture.
    // Stops taking new addresses once `guard` (when given) lets go or
    // `feed` is closed. With a feed, each picture is put there as soon as
    // it is known (none included) instead of in the result, and the feed is
    // closed at the end.
    static QCoro::Task<QList<std::optional<QByteArray>>> fetchPictures(
        QList<std::optional<QString>> addresses, QStringList versions = {}, const TaskGuard* guard = nullptr,
        std::shared_ptr<WholesalePictureFeed> feed = nullptr);
    // The bytes at one address as the backend sends them; nothing for an
    // address that is not http(s), answers other than 200, takes too long
    // or is too big.
    static QCoro::Task<std::optional<QByteArray>> fetchPicture(QString address);

    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void startSave();
    // Called after the sheet's confirmation.
    Q_INVOKABLE void startRegenerate();
    Q_INVOKABLE void startGeneratePdf();
    Q_INVOKABLE void copyLink();

signals:
    void busyChanged();
    void portalChanged();
    void fieldsChanged();
    void scopeChanged();

private:
    QCoro::Task<void> loadScopes();

    QPointer<AppDatabase> m_database;
    TaskScope m_tasks;
    LatestOf m_loads;
    BusyFlag m_loading{this, &WholesalePortalController::busyChanged};
    BusyFlag m_saving{this, &WholesalePortalController::busyChanged};
    BusyFlag m_regenerating{this, &WholesalePortalController::busyChanged};
    BusyFlag m_generatingPdf{this, &WholesalePortalController::busyChanged};
    std::optional<Json> m_portal;
    bool m_enabled = true;
    QString m_terms;
    QString m_minOrder;
    QList<LocalCategory> m_categories;
    QList<LocalSubcategory> m_subcategories;
    // Fill the scope pickers from the lists and the chosen category.
    void fillScopes();
    EntryListModel* m_categoryScopes = new EntryListModel(this);
    EntryListModel* m_subcategoryScopes = new EntryListModel(this);
    QString m_categoryId;
    QString m_subcategoryId;
};
