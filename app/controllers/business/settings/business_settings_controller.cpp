/*
 * Runs the business settings page: on init it starts independent detached loads of the settings,
 * currencies, KYC status and this computer's printers, each guarded by a TaskGuard from m_tasks
 * and changing nothing once that guard is false. Loaded values fill TextFieldController fields and
 * typed properties; the default currency, VAT, loaded flag and voucher limit are mirrored into the
 * BusinessSettingsValues the other tabs read. A save validates, builds one JSON body and derives
 * the local row and queue entry from it, then either replaces waiting queue rows or sends,
 * queueing on failure to send. Sync Now pushes, pulls and keeps failures for discardSyncFailure.
 */
#include "controllers/business/settings/business_settings_controller.h"

#include "controllers/business/settings/business_settings_answers.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/business_api.h"
#include "api/kyc_api.h"
#include "constants/installation_settings.h"
#include "controllers/business/settings/settings_actions.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/verification_link.h"
#include "services/platform/url_launcher.h"
#include "services/sync/power_sync_service.h"
#include "services/printer_settings_service.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QSettings>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
using BusinessSettingsAnswers::doubleText;

// The typed number, or nothing when the text is not a finite number
// (a decimal comma is not read).
std::optional<double> parseNumber(const QString& text)
{
    return Outside::numberInText(text);
}

std::string str(const QString& text)
{
    return text.toStdString();
}

// The local settings row of `businessId` from the body a save sends.
BusinessSettingsCompanion settingsRow(const QString& businessId, const Json& body)
{
    // Every key read here is one saveSettings puts into the body; body.at throws for an absent key
    // and get for a value of another type.
    const auto text = [&](const char* key) { return QString::fromStdString(body.at(key).get<std::string>()); };
    BusinessSettingsCompanion row;
    row.id = businessId;
    row.name = text("name");
    row.subdomain = text("subdomain");
    // Optional columns get a value even for an empty text, so a cleared description is stored as
    // an empty text, not as no value.
    row.description = std::optional<QString>(text("description"));
    row.logoUrl = std::optional<QString>(text("logo_url"));
    row.bannerUrl = std::optional<QString>(text("banner_url"));
    row.defaultCurrency = std::optional<QString>(text("default_currency"));
    row.feeBearer = std::optional<QString>(text("fee_bearer"));
    row.vatPercentage = Outside::number(body.at("vat_percentage"));
    row.labelWidthMm = Outside::number(body.at("label_width_mm"));
    row.labelHeightMm = Outside::number(body.at("label_height_mm"));
    row.labelShowPrice = std::optional<bool>(body.at("label_show_price").get<bool>());
    row.labelShowName = std::optional<bool>(body.at("label_show_name").get<bool>());
    row.labelPrintType = std::optional<QString>(text("label_print_type"));
    row.enableVouchers = std::optional<bool>(body.at("enable_vouchers").get<bool>());
    row.voucherProfitSpendAmount = Outside::number(body.at("voucher_profit_spend_amount"));
    row.voucherRewardAmount = Outside::number(body.at("voucher_reward_amount"));
    row.voucherMaxUsagePercentage = Outside::number(body.at("voucher_max_usage_percentage"));
    // The row's update time is the moment it was built, before any send or queue write.
    row.updatedAt = std::optional<QDateTime>(Clock::now());
    return row;
}

} // namespace

// Named, not file-local: a coroutine's frame holds one.
namespace SettingsSave {
// What a save did to the waiting changes of its settings.
struct Supersession {
    // The waiting rows it replaced: queue id and the user who made each.
    QList<QPair<qint64, QString>> replaced;
    // Stays 0 when no waiting row was found, since nothing is appended then.
    qint64 queuedId = 0;   // its own queue row, when it replaced any
};
} // namespace SettingsSave

namespace {

using SettingsSave::Supersession;

// A save carries the whole record. When changes of these settings still
// wait in the queue (of any member), they are replaced: removed, with the
// local row written and `queued` appended for `owner`, in the transaction
// that found them, so that nothing older is ever sent after it. Nothing is
// written when none waits. `checked` tells that the transaction ran.
QCoro::Task<void> supersedeWaiting(QPointer<AppDatabase> db, BusinessSettingsCompanion row,
                                   SyncQueueCompanion queued, QueueOwner owner, Supersession& out, bool& checked)
{
    // Without a database the check counts as done with nothing replaced, so saveSettings goes on
    // to the send path as if nothing waited.
    if (!db) {
        checked = true;
        co_return;
    }
    const BusinessSettingsTable table = db->businessSettings();
    const SyncQueueTable q = db->syncQueue();
    auto write = db->transaction([table, q, row, queued, owner](DatabaseExecutor& ex) {
        Supersession done;
        Query waiting;
        // Waiting changes of these settings are the queue rows of the business_settings table with
        // the same record id, the business id, whoever made them.
        waiting.where = q.targetTable.equals(u"business_settings"_s) && q.recordId.equals(queued.recordId.value());
        const QList<LocalSyncQueueItem> older = ex.select(q, waiting);
        // When nothing waits, the transaction writes nothing and returns an empty result; the
        // local write is then left to the send path.
        if (older.isEmpty())
            return done;
        // The owners are read before the rows are removed so that each replaced row's maker can
        // still be logged; a row with no owner gives an empty user id.
        const QHash<qint64, QueueOwner> owners = SyncQueueOwners::read(ex);
        for (const LocalSyncQueueItem& r : older) {
            SyncQueueOwners::remove(ex, r.id);
            done.replaced.append({r.id, owners.value(r.id).userId});
        }
        // The row and the new queue entry are written in the transaction that removed the older
        // rows, so there is no point where the older rows are gone but this save is not yet
        // queued.
        ex.insertOnConflictUpdate(table, row);
        done.queuedId = SyncQueueOwners::append(ex, queued, owner);
        return done;
    });
    // When the transaction throws, `checked` stays false and saveSettings stops without sending
    // anything.
    out = co_await std::move(write);
    checked = true;
}

// The local row and its queued update, for `owner`, in one transaction;
// `written` once committed.
QCoro::Task<void> keepForPush(QPointer<AppDatabase> db, BusinessSettingsCompanion row, SyncQueueCompanion queued,
                              QueueOwner owner, bool& written)
{
    // Throwing leaves `written` false, which saveSettings reads as the change not having been
    // kept.
    if (!db)
        throw std::runtime_error("no local database");
    const BusinessSettingsTable table = db->businessSettings();
    auto write = db->transaction([table, row, queued, owner](DatabaseExecutor& ex) {
        ex.insertOnConflictUpdate(table, row);
        SyncQueueOwners::append(ex, queued, owner);
    });
    co_await std::move(write);
    // Set only once the transaction's await has returned without throwing.
    written = true;
}

// The local copy of settings the backend took (nothing queued).
QCoro::Task<void> copyHere(QPointer<AppDatabase> db, BusinessSettingsCompanion row)
{
    if (!db)
        throw std::runtime_error("no local database");
    auto write = db->insertOnConflictUpdate(db->businessSettings(), row);
    co_await std::move(write);
}

// How the business's tabs find the settings their values come from, and
// make them (which starts their load) when the settings page has not:
// installed when the library loads, before any tab is built.
const bool kSettingsValuesInstalled = [] {
    // The first callback returns the values of an already registered controller, or null. The
    // second builds a controller with no parent for the given database, hands it to the registry's
    // put and returns its values.
    BusinessSettingsValues::install(
        {[]() -> BusinessSettingsValues* {
             auto* settings = ServiceRegistry::instance().find<BusinessSettingsController>();
             return settings ? settings->values() : nullptr;
         },
         [](AppDatabase* database) -> BusinessSettingsValues* {
             auto* settings = ServiceRegistry::instance().put(new BusinessSettingsController(nullptr, database));
             return settings ? settings->values() : nullptr;
         }});
    return true;
}();

} // namespace

// With no database given, the registry's AppDatabase is used; the staff controller is given the
// same one.
BusinessSettingsController::BusinessSettingsController(QObject* parent, AppDatabase* database)
    : Controller(parent),
      m_db(database ? database : ServiceRegistry::instance().find<AppDatabase>()),
      m_staff(new StaffLocationsController(this, m_db.data())),
      m_name(new TextFieldController(this)),
      m_subdomain(new TextFieldController(this)),
      m_description(new TextFieldController(this)),
      m_logoUrl(new TextFieldController(this)),
      m_bannerUrl(new TextFieldController(this)),
      m_operatingHours(new TextFieldController(this)),
      m_address(new TextFieldController(this)),
      m_phone(new TextFieldController(this)),
      m_email(new TextFieldController(this)),
      m_facebook(new TextFieldController(this)),
      m_instagram(new TextFieldController(this)),
      m_twitter(new TextFieldController(this)),
      m_linkedin(new TextFieldController(this)),
      m_vat(new TextFieldController(this)),
      m_labelWidth(new TextFieldController(this)),
      m_labelHeight(new TextFieldController(this)),
      m_voucherSpend(new TextFieldController(this)),
      m_voucherReward(new TextFieldController(this)),
      m_voucherMaxUsage(new TextFieldController(this)),
      m_values(new BusinessSettingsValues(this))
{
    // What is typed into the limit counts at once, as the field shows it.
    connect(m_voucherMaxUsage, &TextFieldController::textChanged, m_values,
            [this] { m_values->setVoucherMaxUsage(m_voucherMaxUsage->text()); });
    // The values object starts in step with whatever currency and VAT this controller holds before
    // any load.
    m_values->setDefaultCurrency(m_defaultCurrency);
    m_values->setVatPercentage(m_vatPercentage);
    // The numeric fields start in the same fraction form that _loadDefaults sets, so an untouched
    // field reads as a number.
    m_vat->setText(u"0.0"_s);
    m_labelWidth->setText(u"50.0"_s);
    m_labelHeight->setText(u"30.0"_s);
    m_voucherSpend->setText(u"0.0"_s);
    m_voucherReward->setText(u"0.0"_s);
    m_voucherMaxUsage->setText(u"100.0"_s);
}

BusinessSettingsController::~BusinessSettingsController() = default;

void BusinessSettingsController::onInit()
{
    // The four loads run independently and may end in any order. Both the settings load (through
    // setDefaultCurrency) and the currency load end by calling ensureCurrencyListed, so the
    // default currency is listed whichever answer arrives last.
    startDetached(fetchSupportedCurrencies(), u"BusinessSettingsController"_s);
    startDetached(fetchSettings(), u"BusinessSettingsController"_s);
    m_staff->onInit();
    startDetached(_loadPrinters(), u"BusinessSettingsController"_s);
    startDetached(fetchKycStatus(), u"BusinessSettingsController"_s);
}

void BusinessSettingsController::onClose()
{
    // The page's task scope is closed before the staff controller's own close.
    m_tasks.close();
    m_staff->onClose();
}

// ---------------------------------------------------------------- fields

// A save and a running "Sync Now" keep the flag; it falls when the last of
// them ends.
void BusinessSettingsController::updateBusy()
{
    // One flag for two runs. Example: a save starts (busy), Sync Now starts, the save ends (still
    // busy), the sync ends (not busy). canSaveChanged is emitted along with each change.
    const bool busy = m_saving || m_syncing;
    if (busy == m_isSaving)
        return;
    m_isSaving = busy;
    emit isSavingChanged();
    emit canSaveChanged();
}

void BusinessSettingsController::setSettingsLoaded(bool value)
{
    if (value == m_settingsLoaded)
        return;
    m_settingsLoaded = value;
    // The loaded flag is mirrored into the values object, where the other tabs read it.
    m_values->setLoaded(value);
    emit settingsLoadedChanged();
    emit canSaveChanged();
}

void BusinessSettingsController::setDefaultCurrency(const QString& code)
{
    if (code == m_defaultCurrency)
        return;
    m_defaultCurrency = code;
    m_values->setDefaultCurrency(code);
    emit defaultCurrencyChanged();
    // Called after the change so that a code missing from the supported list is added to it at
    // once.
    ensureCurrencyListed();
}

QVariantList BusinessSettingsController::supportedCurrenciesVariant() const
{
    // The variant list is built on first read and cached; each change to m_supportedCurrencies
    // resets the cache before the signal is emitted.
    return m_supportedCurrenciesList.get([this] { return toVariant(m_supportedCurrencies).toList(); });
}

void BusinessSettingsController::setFeeBearer(const QString& value)
{
    if (value == m_feeBearer)
        return;
    m_feeBearer = value;
    emit feeBearerChanged();
}

void BusinessSettingsController::setVatPercentage(double value)
{
    // An equal value emits nothing; the values are compared as doubles, so 16 and 16.0 count as
    // equal.
    if (value == m_vatPercentage)
        return;
    m_vatPercentage = value;
    m_values->setVatPercentage(value);
    emit vatPercentageChanged();
}

void BusinessSettingsController::setLabelShowPrice(bool value)
{
    if (value == m_labelShowPrice)
        return;
    m_labelShowPrice = value;
    emit labelShowPriceChanged();
}

void BusinessSettingsController::setLabelShowName(bool value)
{
    if (value == m_labelShowName)
        return;
    m_labelShowName = value;
    emit labelShowNameChanged();
}

void BusinessSettingsController::setLabelPrintType(const QString& value)
{
    if (value == m_labelPrintType)
        return;
    m_labelPrintType = value;
    emit labelPrintTypeChanged();
}

void BusinessSettingsController::setEnableVouchers(bool value)
{
    if (value == m_enableVouchers)
        return;
    m_enableVouchers = value;
    emit enableVouchersChanged();
}

void BusinessSettingsController::setKycStatus(const QString& value)
{
    if (value == m_kycStatus)
        return;
    m_kycStatus = value;
    emit kycStatusChanged();
}

void BusinessSettingsController::ensureCurrencyListed()
{
    if (m_defaultCurrency.isEmpty())
        return;
    // Entries are matched by their "code" text. Example: default "GHS" against a list of NGN and
    // USD appends {code: GHS, name: GHS, symbol: ""}.
    for (const auto& entry : m_supportedCurrencies)
        if (entry.is_object() && jsonText(entry, "code") == m_defaultCurrency)
            return;
    Json entry = Json::object();
    entry["code"] = str(m_defaultCurrency);
    entry["name"] = str(m_defaultCurrency);
    entry["symbol"] = "";
    m_supportedCurrencies.push_back(entry);
    m_supportedCurrenciesList.reset();
    emit supportedCurrenciesChanged();
}

QString BusinessSettingsController::defaultLogoUrl()
{
    // Both defaults are the installation's placeholder image base with a fixed path appended.
    return InstallationSettings::value(u"placeholder_image_url"_s) + u"/id/1/100/100"_s;
}

QString BusinessSettingsController::defaultBannerUrl()
{
    return InstallationSettings::value(u"placeholder_image_url"_s) + u"/id/180/800/300"_s;
}

// Puts every field back to its placeholder: the name comes from the session's business name and
// the free texts are emptied. Used after a failed load and as the base for a local row.
void BusinessSettingsController::_loadDefaults()
{
    m_name->setText(SessionManager::getBusinessName());
    m_subdomain->setText(u"my-store"_s);
    m_description->setText(u"Welcome to our premium store."_s);
    m_logoUrl->setText(defaultLogoUrl());
    m_bannerUrl->setText(defaultBannerUrl());
    setDefaultCurrency(u"NGN"_s);
    setFeeBearer(u"BUSINESS"_s);
    setVatPercentage(0);
    m_vat->setText(u"0.0"_s);
    m_labelWidth->setText(u"50.0"_s);
    m_labelHeight->setText(u"30.0"_s);
    setLabelShowPrice(true);
    setLabelShowName(true);
    setLabelPrintType(u"qrcode"_s);
    setEnableVouchers(false);
    m_voucherSpend->setText(u"0.0"_s);
    m_voucherReward->setText(u"0.0"_s);
    m_voucherMaxUsage->setText(u"100.0"_s);
    for (auto* field : {m_operatingHours, m_address, m_phone, m_email, m_facebook, m_instagram, m_twitter, m_linkedin})
        field->setText(QString());
}

void BusinessSettingsController::applySettings(const Json& data)
{
    // readSettings throws before any field is touched, so a record with a member of the wrong type
    // leaves the fields as they were; fetchSettings catches the exception and shows the
    // placeholders.
    const BusinessSettingsAnswers::Settings s = BusinessSettingsAnswers::readSettings(data);
    m_name->setText(s.name);
    m_subdomain->setText(s.subdomain);
    m_description->setText(s.description);
    m_logoUrl->setText(s.logoUrl);
    m_bannerUrl->setText(s.bannerUrl);
    // Typed values go through their setters so that the values object and the change signals
    // follow.
    setDefaultCurrency(s.defaultCurrency);
    setFeeBearer(s.feeBearer);
    setVatPercentage(s.vatPercentage);
    m_vat->setText(s.vatText);
    m_labelWidth->setText(s.labelWidth);
    m_labelHeight->setText(s.labelHeight);
    setLabelShowPrice(s.labelShowPrice);
    setLabelShowName(s.labelShowName);
    setLabelPrintType(s.labelPrintType);
    setEnableVouchers(s.enableVouchers);
    m_voucherSpend->setText(s.voucherSpend);
    m_voucherReward->setText(s.voucherReward);
    m_voucherMaxUsage->setText(s.voucherMaxUsage);
    m_operatingHours->setText(s.operatingHours);
    m_address->setText(s.address);
    m_phone->setText(s.phone);
    m_email->setText(s.email);
    m_facebook->setText(s.facebook);
    m_instagram->setText(s.instagram);
    m_twitter->setText(s.twitter);
    m_linkedin->setText(s.linkedin);
}

void BusinessSettingsController::applyLocalRow(const LocalBusinessSetting& row)
{
    // The row holds what the last save sent; the texts it has no column for
    // (hours, address, phone, e-mail, social links) stay empty.
    _loadDefaults();
    m_name->setText(row.name);
    m_subdomain->setText(row.subdomain);
    m_description->setText(row.description.value_or(QString()));
    m_logoUrl->setText(row.logoUrl.value_or(QString()));
    m_bannerUrl->setText(row.bannerUrl.value_or(QString()));
    setDefaultCurrency(row.defaultCurrency.value_or(u"NGN"_s));
    setFeeBearer(row.feeBearer.value_or(u"BUSINESS"_s));
    // A row without a VAT gives 0, shown as "0.0"; 7.5 shows as "7.5" and 16 as "16.0".
    const double vat = row.vatPercentage.value_or(0);
    setVatPercentage(vat);
    m_vat->setText(doubleText(vat));
    // Missing label sizes fall back to 50 by 30, the same sizes _loadDefaults shows.
    m_labelWidth->setText(doubleText(row.labelWidthMm.value_or(50)));
    m_labelHeight->setText(doubleText(row.labelHeightMm.value_or(30)));
    setLabelShowPrice(row.labelShowPrice.value_or(true));
    setLabelShowName(row.labelShowName.value_or(true));
    setLabelPrintType(row.labelPrintType.value_or(u"qrcode"_s));
    setEnableVouchers(row.enableVouchers.value_or(false));
    m_voucherSpend->setText(doubleText(row.voucherProfitSpendAmount.value_or(0)));
    m_voucherReward->setText(doubleText(row.voucherRewardAmount.value_or(0)));
    m_voucherMaxUsage->setText(doubleText(row.voucherMaxUsagePercentage.value_or(100)));
}

// ---------------------------------------------------------------- loads

QCoro::Task<void> BusinessSettingsController::fetchSettings()
{
    // Only the latest load writes the fields; isLoading stays on until it
    // ends.
    TaskGuard guard = m_tasks.latest(m_settingsLoads, m_loading);
    // Only a transport error sets this, so only a connection failure leads to reading the local
    // row; other failures leave the placeholders.
    bool offline = false;
    try {
        auto task = BusinessApi::getSettings();
        const ResultMap answer = co_await std::move(task);
        // A later load or the page's end has made this one stale, so its answer is dropped.
        if (!guard)
            co_return;
        const auto data = answer.find("data");
        // Anything short of a success with an object "data" (an error status, a list, no data)
        // counts as nothing loaded.
        if (jsonText(answer, "status") == u"success"_s && data != answer.end() && data->is_object()) {
            applySettings(*data);
            setSettingsLoaded(true);
        } else {
            setSettingsLoaded(false);   // placeholders from here on, whatever loaded before
            _loadDefaults();
        }
    } catch (const ApiError& e) {
        if (!guard)
            co_return;
        debugLog(u"BusinessSettingsController error: "_s + e.message());
        // An ApiError of another kind is logged and shown as placeholders, without the local row.
        offline = e.kind() == ApiError::Transport;
        setSettingsLoaded(false);   // placeholders from here on, whatever loaded before
        _loadDefaults();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"BusinessSettingsController error: "_s + QString::fromUtf8(e.what()));
        setSettingsLoaded(false);   // placeholders from here on, whatever loaded before
        _loadDefaults();
    }
    // Reached after every outcome; only an offline load with a database goes on to the local row.
    if (offline && m_db) {
        // Without a connection the settings last saved on this computer are
        // shown (those of the business the load began for); without such a
        // row, nothing was loaded and Save stays off.
        const QString businessId = guard.session().businessId;
        try {
            const BusinessSettingsTable t = m_db->businessSettings();
            Query q;
            q.where = t.id.equals(businessId);
            // The row is looked up by the business the load began for, not by whatever session is
            // current now.
            auto task = m_db->selectSingle(t, q);
            const auto row = co_await std::move(task);
            if (!guard)
                co_return;
            // No row, or no business id, leaves settingsLoaded false, and saveSettings refuses to
            // run while it is false.
            if (row && !businessId.isEmpty()) {
                applyLocalRow(*row);
                setSettingsLoaded(true);
            }
        } catch (const std::exception& e) {
            if (!guard)
                co_return;
            debugLog(u"BusinessSettingsController error: "_s + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> BusinessSettingsController::fetchSupportedCurrencies()
{
    TaskGuard guard = m_tasks.start();
    try {
        auto task = ApiClient::get(ApiUrl::of(u"business/currencies"_s));
        const ApiResponse response = co_await std::move(task);
        if (!guard)
            co_return;
        // A failed status leaves the current list as it was rather than emptying it.
        if (response.statusCode != 200)
            co_return;
        // parseJson and readCurrencies may throw; the catch below only logs, so the previous list
        // stays.
        std::optional<Json> list = BusinessSettingsAnswers::readCurrencies(parseJson(response));
        if (!list)
            co_return;
        m_supportedCurrencies = std::move(*list);
        m_supportedCurrenciesList.reset();
        emit supportedCurrenciesChanged();
        // The new list may lack the current default currency, so it is appended again.
        ensureCurrencyListed();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching supported currencies: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> BusinessSettingsController::fetchKycStatus()
{
    TaskGuard guard = m_tasks.start();
    try {
        auto task = KycApi::getKycStatus();
        const ResultMap answer = co_await std::move(task);
        if (!guard)
            co_return;
        const std::optional<QString> status = BusinessSettingsAnswers::readKycStatus(answer);
        // A non-success answer leaves the shown status unchanged.
        if (!status)
            co_return;
        setKycStatus(*status);
    } catch (const std::exception& e) {
        // A stale task's error is not logged.
        if (guard)
            debugLog(u"Error fetching kyc status: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> BusinessSettingsController::_loadPrinters()
{
    // The printers belong to this computer, whoever is signed in.
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // The saved receipt printer of this computer: both keys or none.
    try {
        auto readDefault = PrinterSettingsService::getDefaultPrinter();
        const std::optional<PrinterRecord> saved = co_await std::move(readDefault);
        if (!guard)
            co_return;
        // A saved printer under a new name replaces the shown one; no saved printer leaves the
        // shown name as it is rather than clearing it.
        if (saved && saved->name != m_defaultPrinterName) {
            m_defaultPrinterName = saved->name;
            emit defaultPrinterNameChanged();
        }
    } catch (const std::exception& e) {
        if (guard)
            debugLog(u"BusinessSettingsController error: "_s + QString::fromUtf8(e.what()));
    }
    // The system's printers (an empty list when they cannot be listed).
    auto list = PrinterSettingsService::getAvailablePrinters();
    // The system listing runs after the saved printer is read, even when that read failed.
    const QList<PrinterRecord> printers = co_await std::move(list);
    if (!guard)
        co_return;
    QVariantList maps;
    for (const PrinterRecord& p : printers)
        maps.append(p.toMap());
    // The shown list is replaced whole, even by an empty one.
    m_availablePrinters = maps;
    emit availablePrintersChanged();
}

void BusinessSettingsController::saveDefaultPrinter(const QVariantMap& printer)
{
    const PrinterRecord record = PrinterRecord::fromMap(printer);
    // The coroutine takes self, guard and record as parameters, not captures. Parameters are
    // copied into the coroutine frame, while captures live in the lambda object, which is a
    // temporary that ends with this statement.
    startDetached([](BusinessSettingsController* self, TaskGuard guard, PrinterRecord record) -> QCoro::Task<void> {
        auto save = PrinterSettingsService::saveDefaultPrinter(record);
        co_await std::move(save);
        if (!guard)
            co_return;
        if (self->m_defaultPrinterName != record.name) {
            self->m_defaultPrinterName = record.name;
            emit self->defaultPrinterNameChanged();
        }
        // The toast appears whenever the save returns under a live guard, including when the name
        // did not change.
        ToastHelper::show(MessageKind::Success, u"Printer Saved"_s, u"Default POS printer set to "_s + record.name);
    }(this, m_tasks.start(SessionBound::Any), record), u"BusinessSettingsController"_s);
}

void BusinessSettingsController::clearDefaultPrinter()
{
    startDetached([](BusinessSettingsController* self, TaskGuard guard) -> QCoro::Task<void> {
        auto clear = PrinterSettingsService::clearDefaultPrinter();
        co_await std::move(clear);
        if (!guard)
            co_return;
        // Emits only when a name was being shown.
        if (!self->m_defaultPrinterName.isEmpty()) {
            self->m_defaultPrinterName.clear();
            emit self->defaultPrinterNameChanged();
        }
        ToastHelper::show(MessageKind::Plain, u"Printer Cleared"_s, u"Default POS printer cleared."_s);
    }(this, m_tasks.start(SessionBound::Any)), u"BusinessSettingsController"_s);
}

// ---------------------------------------------------------------- saving

void BusinessSettingsController::startSave()
{
    // canSave decides whether Save may start at all.
    if (!canSave())
        return;
    startDetached(saveSettings(), u"BusinessSettingsController"_s);
}

QCoro::Task<bool> BusinessSettingsController::saveSettings()
{
    // Checked again here because saveSettings can also be awaited directly.
    if (!m_settingsLoaded || m_isSaving)
        co_return false;
    const std::function<void(const QString&)> refuse = [this](const QString& message) {
        ToastHelper::show(MessageKind::Error, u"Validation Error"_s, message, kMessageAtTop);
    };
    const QString name = m_name->text().trimmed();
    // Lower-cased before the checks and the send: " My-Store " is saved as "my-store".
    const QString subdomain = m_subdomain->text().trimmed().toLower();
    if (name.isEmpty()) {
        refuse(u"Business Name cannot be empty"_s);
        co_return false;
    }
    if (subdomain.isEmpty()) {
        refuse(u"Subdomain cannot be empty"_s);
        co_return false;
    }
    // Compiled once and reused by every save.
    static const QRegularExpression pattern(u"^[a-zA-Z0-9-]+$"_s);
    if (!pattern.match(subdomain).hasMatch()) {
        refuse(u"Subdomain must be alphanumeric and can contain hyphens."_s);
        co_return false;
    }
    const auto vat = parseNumber(m_vat->text());
    // A decimal comma such as "7,5" is not read, so it is refused here.
    if (!vat || *vat < 0) {
        refuse(u"VAT percentage must be a non-negative number."_s);
        co_return false;
    }
    // A rate above 100 % is refused when the settings are read back (no
    // sale can add it), so it is not saved either.
    if (*vat > 100) {
        refuse(u"VAT percentage cannot be more than 100."_s);
        co_return false;
    }
    const auto width = parseNumber(m_labelWidth->text());
    const auto height = parseNumber(m_labelHeight->text());
    // Zero counts as invalid, so a label of 0 by 30 is refused.
    if (!width || !height || *width <= 0 || *height <= 0) {
        refuse(u"Label dimensions must be positive numbers."_s);
        co_return false;
    }
    // Amounts: an empty field is 0; a typed amount that cannot be read, or
    // a negative one, is refused rather than stored as 0.
    const std::function<std::optional<double>(const QString&)> amount = [](const QString& text) -> std::optional<double> {
        if (text.trimmed().isEmpty())
            return 0.0;
        const auto value = parseNumber(text);
        if (!value || *value < 0)
            return std::nullopt;
        return value;
    };
    const auto spend = amount(m_voucherSpend->text());
    const auto reward = amount(m_voucherReward->text());
    if (!spend || !reward) {
        refuse(u"Voucher amounts must be non-negative numbers."_s);
        co_return false;
    }
    // The usage limit falls back to 100 when its text cannot be read, empty text included, instead
    // of refusing the save.
    const double maxUsage = parseNumber(m_voucherMaxUsage->text()).value_or(100.0);

    // The guard is only taken once every field has passed, so a refused save never touches
    // m_saving.
    TaskGuard guard = m_tasks.start(m_saving);
    // Without a guard nothing is written or sent.
    if (!guard)
        co_return false;
    // The change belongs to the user and business it is made in: when it
    // must be kept for the push, it is written for them, whatever became of
    // the page or the session meanwhile.
    const SessionScope madeIn = guard.session();
    const QueueOwner owner{madeIn.userId, madeIn.businessId};
    // Held as a QPointer so the helpers see a database destroyed during an await as null.
    const QPointer<AppDatabase> db = m_db;
    // Texts are sent trimmed; the currency and fee bearer are sent as chosen.
    Json body = Json::object();
    body["name"] = str(name);
    body["subdomain"] = str(subdomain);
    body["description"] = str(m_description->text().trimmed());
    body["logo_url"] = str(m_logoUrl->text().trimmed());
    body["banner_url"] = str(m_bannerUrl->text().trimmed());
    body["default_currency"] = str(m_defaultCurrency);
    body["fee_bearer"] = str(m_feeBearer);
    // Numbers go as parsed doubles, so a VAT typed as "16" is sent as 16.0.
    body["vat_percentage"] = *vat;
    body["label_width_mm"] = *width;
    body["label_height_mm"] = *height;
    body["label_show_price"] = m_labelShowPrice;
    body["label_show_name"] = m_labelShowName;
    body["label_print_type"] = str(m_labelPrintType);
    body["enable_vouchers"] = m_enableVouchers;
    body["voucher_profit_spend_amount"] = *spend;
    body["voucher_reward_amount"] = *reward;
    body["voucher_max_usage_percentage"] = maxUsage;
    body["operating_hours"] = str(m_operatingHours->text().trimmed());
    body["address"] = str(m_address->text().trimmed());
    body["phone"] = str(m_phone->text().trimmed());
    body["email"] = str(m_email->text().trimmed());
    Json social = Json::object();
    social["facebook"] = str(m_facebook->text().trimmed());
    social["instagram"] = str(m_instagram->text().trimmed());
    social["twitter"] = str(m_twitter->text().trimmed());
    social["linkedin"] = str(m_linkedin->text().trimmed());
    body["social_links"] = social;

    // The local row and the queue entry both come from this body, so what is kept here matches
    // what is sent.
    const BusinessSettingsCompanion row = settingsRow(madeIn.businessId, body);
    const SyncQueueCompanion queued = SyncQueueCompanion::insert(
        u"business_settings"_s, u"UPDATE"_s, madeIn.businessId, LocalRepository::encodePayload(body), Clock::now());
    // The notice shown by each local write below when that write fails.
    const ActionNotice failed = SettingsActions::notice(ActionOutcome::Refused);

    // One writer of the settings: while earlier changes of them wait in the
    // queue (whoever made them), this save takes their place in the queue,
    // in one transaction, and goes with a push now; nothing older is sent
    // after it.
    Supersession superseded;
    bool checked = false;
    co_await writeLocally(guard, supersedeWaiting(db, row, queued, owner, superseded, checked),
                          u"Failed to save the settings on this computer."_s, failed);
    // The check's transaction failed: nothing is sent and the save reports failure.
    if (!checked)
        co_return false;
    // Older changes were waiting, so this save has taken their place in the queue; it is delivered
    // by a push, not by a direct send.
    if (!superseded.replaced.isEmpty()) {
        for (const auto& [queueId, madeBy] : std::as_const(superseded.replaced))
            debugLog(u"Business settings: queued change %1 (made by user %2) superseded by a newer save of business %3"_s
                         .arg(queueId)
                         .arg(madeBy.isEmpty() ? u"unknown"_s : madeBy, madeIn.businessId));
        bool delivered = false;
        auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
        // The push runs at once only with a sync service, a database and the save's own session
        // still current; otherwise a later sync is asked for.
        if (sync && db && madeIn.current()) {
            // Whether the push delivered it: its queue row is gone.
            try {
                auto pushing = sync->processSyncQueue();
                co_await std::move(pushing);
                const qint64 id = superseded.queuedId;
                // The database may have ended during the push; delivery then stays false and the
                // "queued" toast is shown.
                if (db) {
                    // Delivered means the new queue row is gone. Example: with queuedId 42, no row
                    // 42 after the push gives the success toast, while a row still there gives the
                    // queued one.
                    auto reading = db->run([id](DatabaseExecutor& ex) {
                        bool found = false;
                        ex.query(uR"(SELECT 1 FROM "sync_queue" WHERE "id" = ?;)"_s,
                                 {QVariant::fromValue<qint64>(id)}, [&](const ResultRow&) { found = true; });
                        return found;
                    });
                    delivered = !(co_await std::move(reading));
                }
            } catch (const std::exception& e) {
                debugLog(u"Business settings: the push of a save failed: "_s + QString::fromUtf8(e.what()));
            }
        } else {
            LocalRepository::_triggerSync();
        }
        // The change stays in the queue, so the save counts as done even when the page or session
        // has gone; only the page's updates are skipped.
        if (!guard)
            co_return true;
        // The VAT is passed on only once the save has been sent or queued, so the other tabs never
        // see a refused rate.
        setVatPercentage(*vat);
        if (delivered)
            ToastHelper::show(MessageKind::Success, u"Success"_s, u"Settings updated successfully."_s, kMessageAtTop);
        else
            ToastHelper::show(MessageKind::Info, u"Settings queued"_s,
                              u"Settings saved. They will be sent with the next sync."_s, kMessageAtTop);
        co_return true;
    }

    // Made for the session the save began in: when that ended meanwhile
    // (another user or business), nothing leaves (the outcome stays
    // Dropped), and the save is kept for it below.
    ActionOutcome sent;
    if (madeIn.current()) {
        auto request = [&] {
            // The request is built under the generation of the session the save began in; SendAs
            // is in force only while the request is built.
            ApiClient::SendAs as(madeIn.generation);
            return BusinessApi::updateSettings(body);
        }();
        // ApiAnswers::isSuccess decides which answers count as accepted.
        sent = co_await SettingsActions::outcomeOf<ResultMap>(std::move(request), ApiAnswers::isSuccess);
    }
    // Not sent covers a session that changed before sending as well as the outcomes
    // SettingsActions counts as never having left.
    if (SettingsActions::notSent(sent)) {
        // Not sent: the local row and its queued update, in one transaction,
        // under the owner the change was made by. A switch of business
        // meanwhile neither sends it with the next business's token nor
        // reports it there; it waits until its own session is back.
        bool written = false;
        co_await writeLocally(guard, keepForPush(db, row, queued, owner, written),
                              u"Failed to save the settings on this computer."_s, failed);
        // Neither sent nor kept, so the save reports failure.
        if (!written)
            co_return false;
        // The sync is asked for even when the page has gone, since the change waits in the queue.
        LocalRepository::_triggerSync();
        if (!guard)
            co_return true;
        setVatPercentage(*vat);
        ToastHelper::show(MessageKind::Info, u"Offline mode"_s, u"Working offline. Settings queued for sync."_s,
                          kMessageAtTop);
        co_return true;
    }
    // Sent, but the page or session has gone: nothing more is shown or written.
    if (!guard)
        co_return false;
    tell(sent,
         {QString(), u"Failed to update remote settings."_s, QString(),
          u"Could not confirm that the settings were saved. Check them before saving again."_s},
         SettingsActions::notice(sent.kind));
    // An unknown outcome is not retried: the settings are read again and the save reports false.
    if (sent.kind == ActionOutcome::Unknown) {
        // The backend may have taken them: the settings as it holds them
        // now are shown, and nothing is sent again.
        auto reread = fetchSettings();
        co_await std::move(reread);
        co_return false;
    }
    if (!sent.accepted())
        co_return false;
    // The backend has the settings; the local row keeps a copy for offline
    // use.
    if (!co_await writeLocally(guard, copyHere(db, row), u"Failed to save the settings on this computer."_s, failed))
        co_return false;
    setVatPercentage(*vat);
    ToastHelper::show(MessageKind::Success, u"Success"_s, u"Settings updated successfully."_s, kMessageAtTop);
    co_return true;
}

// ---------------------------------------------------------------- verification

void BusinessSettingsController::startKyc()
{
    startDetached(initiateKyc(), u"BusinessSettingsController"_s);
}

QCoro::Task<void> BusinessSettingsController::initiateKyc()
{
    // Unlike the printer tasks, this guard does not use SessionBound::Any.
    TaskGuard guard = m_tasks.start();
    // Its messages: a plain bar at the top, titled "Error".
    const std::function<void(bool, const QString&)> notice = [](bool, const QString& message) {
        ToastHelper::show(MessageKind::Plain, u"Error"_s, message, kMessageAtTop);
    };
    const QString failed = u"An error occurred while initiating KYC"_s;
    auto request = runAction(guard, KycApi::initiateVerification());
    const ActionOutcome started = co_await std::move(request);
    tell(started,
         {QString(), u"Failed to initiate KYC"_s, failed,
          u"Could not confirm that verification was started. Check your verification status before trying again."_s},
         notice);
    // When the start cannot be confirmed, the status is read again so the page shows whether
    // verification began.
    if (started.kind == ActionOutcome::Unknown) {
        auto reread = fetchKycStatus();
        co_await std::move(reread);
    }
    if (!started.accepted())
        co_return;
    try {
        const Json& answer = started.answer;
        const auto data = answer.find("data");
        // A success without an object "data" is thrown, which ends in the failure notice below.
        if (data == answer.end() || !data->is_object())
            throw std::invalid_argument("the answer has no \"data\"");
        const QString link = jsonText(*data, "url");
        // Only the provider's secure page is opened; anything else is
        // ignored, as a link that cannot be opened is.
        const QUrl url = verificationLink(link);
        if (!url.isValid()) {
            // An empty link is ignored silently; only a non-empty link that was refused is logged.
            if (!link.isEmpty())
                debugLog(u"Verification link ignored: not an https address"_s);
            co_return;
        }
        auto can = UrlLauncher::canLaunch(url.toString());
        const bool launchable = co_await std::move(can);
        // Checked after the await so that no launch starts for a page or session that has ended.
        if (!guard || !launchable)
            co_return;
        auto launch = UrlLauncher::launch(url.toString());
        co_await std::move(launch);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error initiating kyc: "_s + QString::fromUtf8(e.what()));
        notice(false, failed);
    }
}

// ---------------------------------------------------------------- manual sync

void BusinessSettingsController::startSyncNow()
{
    startDetached(syncNow(), u"BusinessSettingsController"_s);
}

QCoro::Task<void> BusinessSettingsController::syncNow()
{
    // A later "Sync Now" takes over: its run reads the outcome (the push
    // runs again after the one under way).
    TaskGuard guard = m_tasks.latest(m_syncRuns, m_syncing);
    // The outcome belongs to the session it started in: after a sign-out or
    // a business switch nothing of it is shown.
    const std::function<bool()> gone = [&] {
        if (guard)
            return false;
        if (guard.ownerAlive() && !guard.sameSession())
            debugLog(u"Sync Now: the session changed meanwhile; its outcome is not shown"_s);
        return true;
    };
    try {
        auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
        if (!sync) {
            ToastHelper::show(MessageKind::Error, u"Error"_s, u"Sync service not available."_s, kMessageAtTop);
            co_return;
        }
        if (!SessionManager::isLoggedIn()) {
            ToastHelper::show(MessageKind::Error, u"Error"_s, u"Not signed in"_s, kMessageAtTop);
            co_return;
        }
        // The service is watched through a QPointer so that its end during the push is noticed
        // instead of being used.
        QPointer<PowerSyncService> engine(sync);
        ToastHelper::show(MessageKind::Brand, u"Syncing"_s, u"Syncing data with server..."_s, kMessageAtTop);
        auto push = sync->processSyncQueue();
        const bool pushed = co_await std::move(push);
        if (gone())
            co_return;
        if (!engine)
            throw std::runtime_error("the sync service ended");
        // The push's failures, read before anything else can start a run.
        QVariantList failures = engine->syncFailureList();
        const int held = engine->heldQueueRows();
        auto pull = engine->pullWithOutcome();
        const PowerSyncService::PullOutcome pulled = co_await std::move(pull);
        if (gone())
            co_return;
        // A pull that did not run counts as a failure of the whole Sync Now.
        if (!pulled.ran)
            throw std::runtime_error("the pull did not run");
        // Failures are kept only when the push failed; a successful push clears the list.
        m_syncFailures = pushed ? QVariantList() : failures;
        m_heldSyncRows = held;
        m_pullError = pulled.error;
        emit syncFailuresChanged();

        // Example: held 2 appends " 2 change(s) made under another account or business wait until
        // it signs in again." to the toast.
        const QString waiting = held > 0
            ? u" %1 change(s) made under another account or business wait until it signs in again."_s.arg(held)
            : QString();
        if (pushed) {
            if (pulled.error.isEmpty())
                ToastHelper::show(MessageKind::Success, u"Success"_s, u"Sync completed successfully."_s + waiting,
                                  kMessageAtTop);
            else
                ToastHelper::show(
                    MessageKind::Warning, u"Sync Alert"_s,
                    u"Your changes were sent, but the latest data could not be fetched from the server: "_s
                        + pulled.error + waiting,
                    kMessageAtTop);
            // After a successful push, the staff list and then the locations are fetched again; a
            // stale run stops between the two.
            auto staff = m_staff->fetchStaff();
            co_await std::move(staff);
            if (gone())
                co_return;
            auto locations = m_staff->fetchLocations();
            co_await std::move(locations);
            co_return;
        }
        // The list dialog is asked for only when failures exist and some receiver is connected to
        // the signal; otherwise a general warning is shown.
        if (!m_syncFailures.isEmpty() && isSignalConnected(QMetaMethod::fromSignal(
                                             &BusinessSettingsController::syncFailureListRequested))) {
            emit syncFailureListRequested();
        } else {
            ToastHelper::show(MessageKind::Warning, u"Sync Alert"_s,
                              u"Some offline changes could not be pushed to the server. Will retry later."_s,
                              kMessageAtTop);
        }
    } catch (const std::exception& e) {
        if (gone())
            co_return;
        ToastHelper::show(MessageKind::Error, u"Sync Failed"_s,
                          u"Failed to sync with server: "_s + QString::fromUtf8(e.what()), kMessageAtTop);
    }
}

void BusinessSettingsController::startDiscard(qint64 queueId)
{
    // Only one discard runs at a time, and queue ids must be positive.
    if (m_discarding || queueId <= 0)
        return;
    startDetached(discardSyncFailure(queueId), u"BusinessSettingsController"_s);
}

QCoro::Task<bool> BusinessSettingsController::discardSyncFailure(qint64 queueId)
{
    // Repeated here because this coroutine can be awaited without going through startDiscard.
    if (m_discarding || queueId <= 0)
        co_return false;
    auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
    if (!sync) {
        ToastHelper::show(MessageKind::Error, u"Error"_s, u"Sync service not available."_s, kMessageAtTop);
        co_return false;
    }
    QString title;
    // The title is read before the list changes, for the toast; with a repeated id, the last
    // entry's title is used.
    for (const QVariant& entry : std::as_const(m_syncFailures)) {
        const QVariantMap map = entry.toMap();
        if (map.value(u"queueId"_s).toLongLong() == queueId)
            title = map.value(u"title"_s).toString();
    }
    m_discardingQueueId = queueId;
    TaskGuard guard = m_tasks.start(m_discarding);
    bool removed = false;
    try {
        // Discarded under the current owner; an error is only logged and counts as not removed.
        auto task = sync->discardQueuedChange(queueId, SyncQueueOwners::current());
        removed = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(u"Error discarding a queued change: "_s + QString::fromUtf8(e.what()));
    }
    // A stale task returns the result without touching the list.
    if (!guard)
        co_return removed;
    // The list shows no discard running any more.
    guard.release();
    // Whether removed now or already gone (sent by a push meanwhile), the
    // change is no longer waiting: it leaves the list.
    QVariantList rest;
    // The entry leaves the list either way. Example: discarding 7 from the failures 5, 7 and 9
    // leaves 5 and 9.
    for (const QVariant& entry : std::as_const(m_syncFailures))
        if (entry.toMap().value(u"queueId"_s).toLongLong() != queueId)
            rest.append(entry);
    m_syncFailures = rest;
    emit syncFailuresChanged();
    // The toast tells apart a change removed now from one that was already gone.
    if (removed)
        ToastHelper::show(MessageKind::Plain, u"Change Discarded"_s,
                          (title.isEmpty() ? u"The change"_s : title)
                              + u" will not be sent. The server's version is fetched at the next sync."_s,
                          kMessageAtTop);
    else
        ToastHelper::show(MessageKind::Error, u"Error"_s,
                          u"The change could not be discarded: it is no longer queued."_s, kMessageAtTop);
    co_return removed;
}
