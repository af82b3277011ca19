#pragma once
// Everything the business settings page edits for the current business:
// the store profile, the configuration (currency, fee bearer, VAT,
// vouchers), the label settings, the receipt printer, the verification
// state, the staff and the store locations. It is also where the rest of
// the program finds the business's default currency and VAT.
//
// Settings load from the backend; without a connection they come from the
// local business_settings row, and while neither gave settings, saving is
// refused (canSave false), so defaults never overwrite real settings.
// Saving is backend-first; when the call cannot be made, the local row is
// written and the update queued for the push, in one transaction, under the
// user and business the save was made in (a switch meanwhile does not move
// it to the next business).

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/auth/login_controller.h"   // TextFieldController
#include "core/lifecycle.h"
#include "storage/database/app_database.h"
#include "storage/task_guard.h"

class LocalRepository;
class QueryWatch;

class BusinessSettingsController : public Controller {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY settingsLoadedChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(TextFieldController* nameController READ nameController CONSTANT)
    Q_PROPERTY(TextFieldController* subdomainController READ subdomainController CONSTANT)
    Q_PROPERTY(TextFieldController* descriptionController READ descriptionController CONSTANT)
    Q_PROPERTY(TextFieldController* logoUrlController READ logoUrlController CONSTANT)
    Q_PROPERTY(TextFieldController* bannerUrlController READ bannerUrlController CONSTANT)
    Q_PROPERTY(TextFieldController* operatingHoursController READ operatingHoursController CONSTANT)
    Q_PROPERTY(TextFieldController* addressController READ addressController CONSTANT)
    Q_PROPERTY(TextFieldController* phoneController READ phoneController CONSTANT)
    Q_PROPERTY(TextFieldController* emailController READ emailController CONSTANT)
    Q_PROPERTY(TextFieldController* facebookController READ facebookController CONSTANT)
    Q_PROPERTY(TextFieldController* instagramController READ instagramController CONSTANT)
    Q_PROPERTY(TextFieldController* twitterController READ twitterController CONSTANT)
    Q_PROPERTY(TextFieldController* linkedinController READ linkedinController CONSTANT)
    Q_PROPERTY(TextFieldController* vatController READ vatController CONSTANT)
    Q_PROPERTY(TextFieldController* labelWidthController READ labelWidthController CONSTANT)
    Q_PROPERTY(TextFieldController* labelHeightController READ labelHeightController CONSTANT)
    Q_PROPERTY(TextFieldController* voucherProfitSpendController READ voucherProfitSpendController CONSTANT)
    Q_PROPERTY(TextFieldController* voucherRewardController READ voucherRewardController CONSTANT)
    Q_PROPERTY(TextFieldController* voucherMaxUsageController READ voucherMaxUsageController CONSTANT)
    Q_PROPERTY(QString defaultCurrency READ defaultCurrency WRITE setDefaultCurrency NOTIFY defaultCurrencyChanged)
    Q_PROPERTY(QVariantList supportedCurrencies READ supportedCurrenciesVariant NOTIFY supportedCurrenciesChanged)
    Q_PROPERTY(QString feeBearer READ feeBearer WRITE setFeeBearer NOTIFY feeBearerChanged)
    Q_PROPERTY(double vatPercentage READ vatPercentage NOTIFY vatPercentageChanged)
    Q_PROPERTY(bool labelShowPrice READ labelShowPrice WRITE setLabelShowPrice NOTIFY labelShowPriceChanged)
    Q_PROPERTY(bool labelShowName READ labelShowName WRITE setLabelShowName NOTIFY labelShowNameChanged)
    Q_PROPERTY(QString labelPrintType READ labelPrintType WRITE setLabelPrintType NOTIFY labelPrintTypeChanged)
    Q_PROPERTY(bool enableVouchers READ enableVouchers WRITE setEnableVouchers NOTIFY enableVouchersChanged)
    Q_PROPERTY(QString defaultPrinterName READ defaultPrinterName NOTIFY defaultPrinterNameChanged)
    // The system's printers (maps: url, name, model, location, comment,
    // isDefault, isAvailable), loaded once per controller.
    Q_PROPERTY(QVariantList availablePrinters READ availablePrinters NOTIFY availablePrintersChanged)
    Q_PROPERTY(QString kycStatus READ kycStatus NOTIFY kycStatusChanged)
    // The failures of the last "Sync Now" (maps: targetTable, action,
    // recordId, error, title, queueId), copied when its pull ended; a
    // discarded change leaves the list.
    Q_PROPERTY(QVariantList syncFailures READ syncFailures NOTIFY syncFailuresChanged)
    // Queued changes of another user or business that the last "Sync Now"
    // left waiting for their session (not failures).
    Q_PROPERTY(int heldSyncRows READ heldSyncRows NOTIFY syncFailuresChanged)
    // The last "Sync Now" pull's failure; empty when it was answered.
    Q_PROPERTY(QString pullError READ pullError NOTIFY syncFailuresChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSavingChanged)
    // The discard that runs, by queue id (0: none).
    Q_PROPERTY(qint64 discardingQueueId READ discardingQueueId NOTIFY discardingQueueIdChanged)
    Q_PROPERTY(int staffCount READ staffCount NOTIFY staffMembersChanged)
    Q_PROPERTY(int locationCount READ locationCount NOTIFY locationsChanged)
    // The staff and store locations as the tabs show them (maps of the
    // rows; a staff map also has "permissionList"), the backend's location
    // records by id, and whether an invitation is being sent.
    Q_PROPERTY(QVariantList staffList READ staffList NOTIFY staffMembersChanged)
    Q_PROPERTY(QVariantList locationList READ locationList NOTIFY locationsChanged)
    Q_PROPERTY(QVariantMap locationDetails READ locationDetails NOTIFY remoteLocationDetailsChanged)
    Q_PROPERTY(bool isInviting READ isInviting NOTIFY isInvitingChanged)
public:
    // The local database is the registered AppDatabase unless one is given.
    explicit BusinessSettingsController(QObject* parent = nullptr, AppDatabase* database = nullptr);
    ~BusinessSettingsController() override;

    void onInit() override;
    void onClose() override;

    // The fields as the page reads them.
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_isSaving; }
    bool settingsLoaded() const { return m_settingsLoaded; }
    bool canSave() const { return m_settingsLoaded && !m_isSaving; }
    TextFieldController* nameController() const { return m_name; }
    TextFieldController* subdomainController() const { return m_subdomain; }
    TextFieldController* descriptionController() const { return m_description; }
    TextFieldController* logoUrlController() const { return m_logoUrl; }
    TextFieldController* bannerUrlController() const { return m_bannerUrl; }
    TextFieldController* operatingHoursController() const { return m_operatingHours; }
    TextFieldController* addressController() const { return m_address; }
    TextFieldController* phoneController() const { return m_phone; }
    TextFieldController* emailController() const { return m_email; }
    TextFieldController* facebookController() const { return m_facebook; }
    TextFieldController* instagramController() const { return m_instagram; }
    TextFieldController* twitterController() const { return m_twitter; }
    TextFieldController* linkedinController() const { return m_linkedin; }
    TextFieldController* vatController() const { return m_vat; }
    TextFieldController* labelWidthController() const { return m_labelWidth; }
    TextFieldController* labelHeightController() const { return m_labelHeight; }
    TextFieldController* voucherProfitSpendController() const { return m_voucherSpend; }
    TextFieldController* voucherRewardController() const { return m_voucherReward; }
    TextFieldController* voucherMaxUsageController() const { return m_voucherMaxUsage; }

    QString defaultCurrency() const { return m_defaultCurrency; }
    void setDefaultCurrency(const QString& code);
    const Json& supportedCurrencies() const { return m_supportedCurrencies; }
    QVariantList supportedCurrenciesVariant() const;
    QString feeBearer() const { return m_feeBearer; }
    void setFeeBearer(const QString& value);
    double vatPercentage() const { return m_vatPercentage; }
    bool labelShowPrice() const { return m_labelShowPrice; }
    void setLabelShowPrice(bool value);
    bool labelShowName() const { return m_labelShowName; }
    void setLabelShowName(bool value);
    QString labelPrintType() const { return m_labelPrintType; }
    void setLabelPrintType(const QString& value);
    bool enableVouchers() const { return m_enableVouchers; }
    void setEnableVouchers(bool value);
    QString defaultPrinterName() const { return m_defaultPrinterName; }
    QVariantList availablePrinters() const { return m_availablePrinters; }
    // The receipt printer of this computer, saved the moment it is picked
    // (a printer map of availablePrinters), and forgotten.
    Q_INVOKABLE void saveDefaultPrinter(const QVariantMap& printer);
    Q_INVOKABLE void clearDefaultPrinter();
    QString kycStatus() const { return m_kycStatus; }
    const QList<LocalStaff>& staffMembers() const { return m_staff; }
    const QList<LocalLocation>& locations() const { return m_locations; }
    const QHash<QString, Json>& remoteLocationDetails() const { return m_remoteLocationDetails; }
    int staffCount() const { return int(m_staff.size()); }
    int locationCount() const { return int(m_locations.size()); }

    // The loads onInit starts.
    QCoro::Task<void> fetchSettings();
    QCoro::Task<void> fetchSupportedCurrencies();
    QCoro::Task<void> fetchStaff();
    QCoro::Task<void> fetchLocations();
    QCoro::Task<void> fetchKycStatus();
    QCoro::Task<void> _loadPrinters();
    void _bindStreams();
    void _loadDefaults();

    // Validates and saves. True when saved or queued; false when refused by
    // validation or by the backend, or when no settings were loaded.
    QCoro::Task<bool> saveSettings();
    // The Save button: runs saveSettings unless a save runs or nothing
    // could be loaded.
    Q_INVOKABLE void startSave();

    // Identity verification: the backend's verification page is opened in
    // the browser (https only).
    QCoro::Task<void> initiateKyc();
    Q_INVOKABLE void startKyc();

    // "Sync Now": push, forced pull, the outcome's message, the staff and
    // locations reloaded after a complete push; the failures are offered
    // in a list (syncFailureListRequested) when a page listens.
    QCoro::Task<void> syncNow();
    Q_INVOKABLE void startSyncNow();
    bool isSyncing() const { return m_syncing; }
    QVariantList syncFailures() const { return m_syncFailures; }
    int heldSyncRows() const { return m_heldSyncRows; }
    QString pullError() const { return m_pullError; }
    // Removes the failed queued change `queueId` for good (the member
    // confirmed); the record takes the backend's version at the next pull.
    QCoro::Task<bool> discardSyncFailure(qint64 queueId);
    Q_INVOKABLE void startDiscard(qint64 queueId);
    qint64 discardingQueueId() const { return m_discarding ? m_discardingQueueId : 0; }

    // ------------------------------------------------------------ staff
    // Invitations go to the backend first. Only when the call cannot be
    // made (no answer, or a 5xx) is the member written locally as a
    // pending, inactive row and queued; a 4xx shows the backend's message
    // and writes nothing; after a 2xx the forced pull brings the row and
    // nothing is written locally. The invitation carries an id made before
    // it is sent, and a queued retry carries the same id, so that the
    // backend recognises the repeat of an invitation whose answer was lost.
    // False when refused, already inviting, the session changed meanwhile,
    // or the local write failed.
    QCoro::Task<bool> addStaffMember(QString email, QStringList permissions, QString role);
    // Local-first: the row changes and the change is queued.
    QCoro::Task<bool> updateStaffMember(QString id, bool isActive, QStringList permissions, QString role);
    QCoro::Task<bool> removeStaffMember(QString id);
    // Backend first; queued as a "staff/resend" row when the call never
    // reached the backend or got a 5xx. When the answer was lost after
    // sending, the backend may have sent the e-mail: nothing is queued, and
    // the member is told that it could not be confirmed. Reports through
    // the snackbar. A second resend for an address whose resend still runs
    // does nothing.
    QCoro::Task<void> resendInvite(QString email);
    bool isInviting() const { return m_inviting; }
    QVariantList staffList() const;

    // ------------------------------------------------------------ locations
    struct LocationInput {
        QString name;
        QString address;
        QString phone;
        bool isPrimary = false;
        std::optional<qint64> countryId;
        std::optional<qint64> stateId;
        std::optional<qint64> cityId;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };
    // Backend first, as the invitation (a new location carries its id
    // from the first send on): queued only when the call cannot be made; a 4xx shows the backend's message and writes nothing. A
    // location whose own changes still wait in the queue is changed
    // locally (behind them), since the backend does not know it yet.
    QCoro::Task<bool> addLocationDetails(LocationInput input);
    QCoro::Task<bool> updateLocationDetails(QString id, LocationInput input);
    // An accepted removal marks the row deleted without queueing anything;
    // a refused one keeps the row and shows the message; one that cannot be
    // sent is a local soft delete with a queued DELETE.
    QCoro::Task<bool> removeLocationDetails(QString id);
    QVariantList locationList() const;
    QVariantMap locationDetails() const;

    // For the tabs and dialogs: each runs the operation and answers with
    // staffWriteFinished / locationWriteFinished(requestId, ok). An
    // invitation's e-mail is trimmed and checked first: an invalid one
    // shows the red bar and answers false without sending anything.
    Q_INVOKABLE void submitStaffInvite(const QString& requestId, const QString& email, const QStringList& permissions,
                                       const QString& role);
    Q_INVOKABLE void submitStaffUpdate(const QString& requestId, const QString& id, bool isActive,
                                       const QStringList& permissions, const QString& role);
    Q_INVOKABLE void submitStaffRemoval(const QString& requestId, const QString& id);
    Q_INVOKABLE void startResendInvite(const QString& email);
    // The dialogs' green "Success" message.
    Q_INVOKABLE void showSuccess(const QString& message);
    Q_INVOKABLE void submitLocationRemoval(const QString& requestId, const QString& id);
    // The permission keys in order, a role's preset, label and colour, and
    // a stored permission text read as a list (empty when not a JSON list).
    Q_INVOKABLE static QStringList permissionKeys();
    Q_INVOKABLE static QStringList staffRoles();
    Q_INVOKABLE static QStringList rolePreset(const QString& role);
    Q_INVOKABLE static QString roleLabel(const QString& role);
    Q_INVOKABLE static QColor roleColor(const QString& role);
    Q_INVOKABLE static QStringList permissionsOf(const QString& stored);

    // The placeholder pictures of the defaults.
    static QString defaultLogoUrl();
    static QString defaultBannerUrl();

signals:
    void isLoadingChanged();
    void isSavingChanged();
    void settingsLoadedChanged();
    void canSaveChanged();
    void defaultCurrencyChanged();
    void supportedCurrenciesChanged();
    void feeBearerChanged();
    void vatPercentageChanged();
    void labelShowPriceChanged();
    void labelShowNameChanged();
    void labelPrintTypeChanged();
    void enableVouchersChanged();
    void defaultPrinterNameChanged();
    void availablePrintersChanged();
    void kycStatusChanged();
    void staffMembersChanged();
    void locationsChanged();
    void remoteLocationDetailsChanged();
    void syncFailuresChanged();
    void discardingQueueIdChanged();
    // "Sync Now" ended with failures: the page shows syncFailures.
    void syncFailureListRequested();

    void isInvitingChanged();
    void staffWriteFinished(const QString& requestId, bool ok);
    void locationWriteFinished(const QString& requestId, bool ok);

private:
    void updateBusy();
    void setSettingsLoaded(bool value);
    void setVatPercentage(double value);
    void setKycStatus(const QString& value);
    // Fills the fields from the backend's settings object; throws on a value
    // of the wrong type.
    void applySettings(const Json& data);
    void applyLocalRow(const LocalBusinessSetting& row);
    // Adds the default currency to the list when the backend does not
    // offer it, so the screen shows what is saved.
    void ensureCurrencyListed();
    LocalRepository& repository();
    void showMessage(const QString& title, const QString& message, QRgb background);

    QPointer<AppDatabase> m_db;
    std::unique_ptr<LocalRepository> m_repository;
    std::unique_ptr<QueryWatch> m_staffSubscription;
    std::unique_ptr<QueryWatch> m_locationsSubscription;

    // The page's tasks. A save and every "Sync Now" keep isSaving on; the
    // loads of one kind are latest-wins.
    TaskScope m_tasks;
    BusyFlag m_loading{this, &BusinessSettingsController::isLoadingChanged};
    BusyFlag m_saving{this, &BusinessSettingsController::updateBusy};
    BusyFlag m_syncing{this, &BusinessSettingsController::updateBusy};
    BusyFlag m_inviting{this, &BusinessSettingsController::isInvitingChanged};
    BusyFlag m_discarding{this, &BusinessSettingsController::discardingQueueIdChanged};
    LatestOf m_settingsLoads;
    LatestOf m_syncRuns;
    LatestOf m_staffLoads;
    LatestOf m_locationLoads;
    bool m_isSaving = false;
    bool m_settingsLoaded = false;
    QVariantList m_syncFailures;
    int m_heldSyncRows = 0;
    QString m_pullError;
    qint64 m_discardingQueueId = 0;

    TextFieldController* m_name;
    TextFieldController* m_subdomain;
    TextFieldController* m_description;
    TextFieldController* m_logoUrl;
    TextFieldController* m_bannerUrl;
    TextFieldController* m_operatingHours;
    TextFieldController* m_address;
    TextFieldController* m_phone;
    TextFieldController* m_email;
    TextFieldController* m_facebook;
    TextFieldController* m_instagram;
    TextFieldController* m_twitter;
    TextFieldController* m_linkedin;
    TextFieldController* m_vat;
    TextFieldController* m_labelWidth;
    TextFieldController* m_labelHeight;
    TextFieldController* m_voucherSpend;
    TextFieldController* m_voucherReward;
    TextFieldController* m_voucherMaxUsage;

    QString m_defaultCurrency = QStringLiteral("NGN");
    Json m_supportedCurrencies = Json::array();
    QString m_feeBearer = QStringLiteral("BUSINESS");
    double m_vatPercentage = 0;
    bool m_labelShowPrice = true;
    bool m_labelShowName = true;
    QString m_labelPrintType = QStringLiteral("qrcode");
    bool m_enableVouchers = false;
    QString m_defaultPrinterName;
    QVariantList m_availablePrinters;
    QString m_kycStatus = QStringLiteral("UNVERIFIED");
    QList<LocalStaff> m_staff;
    QList<LocalLocation> m_locations;
    QHash<QString, Json> m_remoteLocationDetails;
    QSet<QString> m_resending;
    // The staff and location writes. Each takes the guard of the operation
    // that runs it, and stops when that guard no longer holds.
    // Whether changes of this location still wait in the queue (a failed
    // read counts as none); nothing when the guard stopped holding
    // meanwhile.
    QCoro::Task<std::optional<bool>> locationWaitsInQueue(QString id, TaskGuard& guard);
    QCoro::Task<void> forcedPull();
    // What became of a staff or location change sent to the backend before
    // anything is written here.
    enum class Sent { Accepted, Refused, Unanswered, Gone };
    // Awaits `request`: a 2xx is Accepted; another 4xx shows the backend's
    // "message" (else `refusedText`) and is Refused; a 5xx or no answer is
    // Unanswered (the caller keeps the change locally, queued); Gone when
    // the guard stopped holding meanwhile.
    QCoro::Task<Sent> sendFirst(QCoro::Task<ApiResponse> request, TaskGuard& guard, QString refusedText,
                                QString unsentLog);
    // A staff or location change sent first (sendFirst). Once the backend
    // took it, the pull brings its row, then the staff (`staff`) or the
    // locations are read again: true. False when it was refused or the
    // guard stopped holding meanwhile; nothing when it was not answered
    // (the caller keeps the change locally, queued).
    QCoro::Task<std::optional<bool>> sendThenPull(QCoro::Task<ApiResponse> request, TaskGuard& guard,
                                                  QString refusedText, QString unsentLog, bool staff);
    // A staff (`staff`) or location change written here (and queued) by
    // `write`, then that list read again: true. False when it could not be
    // written (no database, the guard no longer holds, or the write failed:
    // `errorLog` and the error go to the log).
    QCoro::Task<bool> writeThenReload(std::function<QCoro::Task<void>()> write, TaskGuard& guard, bool staff,
                                      QString errorLog);
};
