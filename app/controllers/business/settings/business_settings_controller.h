#pragma once
// Everything the business settings page edits for the current business:
// the store profile, the configuration (currency, fee bearer, VAT,
// vouchers), the label settings, the receipt printer and the verification
// state; the staff and the store locations are its `staff` controller's
// (the Staff and Locations tabs are given that one). It fills the
// BusinessSettingsValues (VAT, default currency, voucher usage limit) that
// the rest of the business reads, and installs how they are found: its
// registered instance's, or a new instance's, registered then.
//
// Settings load from the backend; without a connection they come from the
// local business_settings row, and while neither gave settings, saving is
// refused (canSave false), so defaults never overwrite real settings.
// Saving is backend-first; when the call could not be made (it never left),
// the local row is written and the update queued for the push, in one
// transaction, under the user and business the save was made in (a switch
// meanwhile does not move it to the next business). An answer lost or
// unreadable after sending is not confirmed: the settings are read again,
// nothing is queued. While an earlier change of the settings waits in the
// queue, a save is queued behind it rather than sent past it.

#include <QtQml/qqmlregistration.h>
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
#include "controllers/business/common/business_settings_values.h"
#include "core/text_field_controller.h"
#include "controllers/business/settings/staff_locations_controller.h"
#include "core/lifecycle.h"
#include "core/list_cache.h"
#include "storage/database/app_database.h"
#include "storage/task_guard.h"

class BusinessSettingsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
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
    // The staff and store locations (the Staff and Locations tabs' own
    // controller), opened and closed with this one.
    Q_PROPERTY(StaffLocationsController* staff READ staff CONSTANT)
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
    // The values the point of sale and the campaigns read; they go with
    // this controller.
    BusinessSettingsValues* values() const { return m_values; }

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
    StaffLocationsController* staff() const { return m_staff; }

    // The loads onInit starts.
    QCoro::Task<void> fetchSettings();
    QCoro::Task<void> fetchSupportedCurrencies();
    QCoro::Task<void> fetchKycStatus();
    QCoro::Task<void> _loadPrinters();
    void _loadDefaults();

    // Validates and saves. True when saved or queued; false when refused by
    // validation or by the backend, not confirmed, or when no settings were
    // loaded.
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
    void syncFailuresChanged();
    void discardingQueueIdChanged();
    // "Sync Now" ended with failures: the page shows syncFailures.
    void syncFailureListRequested();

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

    QPointer<AppDatabase> m_db;
    StaffLocationsController* m_staff;

    // The page's tasks. A save and every "Sync Now" keep isSaving on; the
    // loads of one kind are latest-wins.
    TaskScope m_tasks;
    BusyFlag m_loading{this, &BusinessSettingsController::isLoadingChanged};
    BusyFlag m_saving{this, &BusinessSettingsController::updateBusy};
    BusyFlag m_syncing{this, &BusinessSettingsController::updateBusy};
    BusyFlag m_discarding{this, &BusinessSettingsController::discardingQueueIdChanged};
    LatestOf m_settingsLoads;
    LatestOf m_syncRuns;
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
    BusinessSettingsValues* m_values;

    QString m_defaultCurrency = QStringLiteral("NGN");
    Json m_supportedCurrencies = Json::array();
    // As QML reads it (the currency field maps it entry by entry).
    ListCache m_supportedCurrenciesList;
    QString m_feeBearer = QStringLiteral("BUSINESS");
    double m_vatPercentage = 0;
    bool m_labelShowPrice = true;
    bool m_labelShowName = true;
    QString m_labelPrintType = QStringLiteral("qrcode");
    bool m_enableVouchers = false;
    QString m_defaultPrinterName;
    QVariantList m_availablePrinters;
    QString m_kycStatus = QStringLiteral("UNVERIFIED");
};
