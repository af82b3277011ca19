/*
 * Drives one payout bank account sheet from start() to a sent request. start() seeds the fields
 * from an existing record (modify) or defaults (add), announces them all, then loads the countries
 * of the currency, which in turn loads the banks of the chosen country; chooseCountry() reloads
 * the banks, and a new account number or bank may start a holder-name look-up for "NG" accounts.
 * send() checks two fields and runs submit(), which passes body() to the add or modify operation
 * and ends in accepted() or unconfirmed(). Every coroutine takes a guard from m_tasks and checks
 * it again after each await, so once close() has run no answer is applied.
 */
#include "controllers/business/billing/bank_account_form_controller.h"

#include <QJSValue>

#include "api/payments_api.h"
#include "controllers/common/geo_picker_items.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {

using GeoPickerItems::idText;
using GeoPickerItems::member;

// The first of `keys` that the record has with a value (not null), as text.
std::optional<QString> firstPresent(const Json& record, std::initializer_list<const char*> keys)
{
    if (!record.is_object())
        return std::nullopt;
    for (const char* key : keys) {
        const auto it = record.find(key);
        // A key holding null counts as missing, so the next key is tried: {"account_name": null,
        // "account_holder_name": "x"} gives "x".
        if (it != record.end() && !it->is_null())
            return idText(*it);
    }
    return std::nullopt;
}

QString firstText(const Json& record, std::initializer_list<const char*> keys)
{
    // A missing key and an empty value both come out as an empty string; use firstPresent() where
    // the two must differ.
    return firstPresent(record, keys).value_or(QString());
}

bool showsRouting(const QString& country)
{
    // A routing field is shown, and sent, only for the countries that routingLabelFor() names.
    return !BankAccountFormController::routingLabelFor(country).isEmpty();
}

} // namespace

BankAccountFormController::BankAccountFormController(QObject* parent) : QObject(parent) {}

// Any other code, for example "NG", gives an empty label, which hides the routing field and keeps
// routing_code out of body().
QString BankAccountFormController::routingLabelFor(const QString& country)
{
    if (country == u"US"_s)
        return u"ABA Routing Number"_s;
    if (country == u"GB"_s)
        return u"Sort Code"_s;
    if (country == u"CA"_s)
        return u"Transit Number"_s;
    return {};
}

// "EU" is compared as it stands, like the two country codes. "CA" shows a routing field but no
// SWIFT or address fields.
bool BankAccountFormController::showsInternationalFor(const QString& country)
{
    return country == u"US"_s || country == u"GB"_s || country == u"EU"_s;
}

QString BankAccountFormController::title() const
{
    return isModify() ? u"Modify Payout Bank Account"_s : u"Add Payout Bank Account"_s;
}

QString BankAccountFormController::sendLabel() const
{
    return isModify() ? u"Send Email OTP to Modify"_s : u"Send Email OTP Code"_s;
}

void BankAccountFormController::start(QObject* payments, const QVariant& existingBank, const QString& selectedCurrency)
{
    // Only the first call counts, so a second call cannot seed the record or currency again.
    if (m_started)
        return;
    m_started = true;
    // Operations already set through setOperations() are kept when complete. Otherwise they are
    // taken from the payments controller.
    if (!m_ops.complete())
        m_ops = BankSheetOperations::of(payments);
    // A record handed over by QML may arrive as a script value.
    QVariant bank = existingBank;
    if (bank.metaType() == QMetaType::fromType<QJSValue>())
        bank = bank.value<QJSValue>().toVariant();
    const Json record = fromVariant(bank);
    // Anything that is not an object, such as nothing when adding, leaves m_existing empty, so
    // isModify() is false.
    if (record.is_object())
        m_existing = record;
    // The currency comes from the record's "currency", then from selectedCurrency, then "NGN". An
    // add with an empty selectedCurrency gives "NGN".
    m_currency = m_existing ? member(*m_existing, "currency") : QString();
    if (m_currency.isEmpty())
        m_currency = selectedCurrency;
    if (m_currency.isEmpty())
        m_currency = u"NGN"_s;
    if (m_existing) {
        // The account keeps its own country and bank code.
        const QString country = member(*m_existing, "country").trimmed();
        // A blank country in the record keeps the default "NG".
        if (!country.isEmpty())
            m_country = country;
        m_bankCode = member(*m_existing, "bank_code");
        m_bankName = member(*m_existing, "bank_name");
        m_accountNumber = member(*m_existing, "account_number");
        m_accountHolder = firstText(*m_existing, {"account_name", "account_holder_name"});
        m_routing = member(*m_existing, "routing_code");
        m_swift = member(*m_existing, "swift_code");
        m_address = member(*m_existing, "beneficiary_address");
    }
    // Every field may have been seeded, so every signal is emitted before the countries load.
    emit started();
    emit countryChanged();
    emit bankChanged();
    emit bankNameChanged();
    emit accountNumberChanged();
    emit accountHolderChanged();
    emit routingCodeChanged();
    emit swiftCodeChanged();
    emit beneficiaryAddressChanged();
    // m_loadingCountries starts true, so the picker shows loading until this finishes.
    startDetached(loadCountries(), u"BankAccountFormController"_s);
}

void BankAccountFormController::close()
{
    m_tasks.close();
}

int BankAccountFormController::selectedCountryIndex() const
{
    // Linear search by "code". Gives -1 while the list is empty or when the country is not in it.
    for (int i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].toMap().value(u"code"_s).toString() == m_country)
            return i;
    return -1;
}

int BankAccountFormController::selectedBankIndex() const
{
    // An empty bank code gives -1, even if some list entry has an empty code.
    if (m_bankCode.isEmpty())
        return -1;
    for (int i = 0; i < m_banks.size(); ++i)
        if (m_banks[i].toMap().value(u"code"_s).toString() == m_bankCode)
            return i;
    return -1;
}

// Each generated setter emits only on a real change, so writing back the same text emits nothing.
#define VENDROVA_FIELD_SETTER(setter, field, signal)                                                                   \
    void BankAccountFormController::setter(const QString& text)                                                        \
    {                                                                                                                  \
        if (field == text)                                                                                             \
            return;                                                                                                    \
        field = text;                                                                                                  \
        emit signal();                                                                                                 \
    }
VENDROVA_FIELD_SETTER(setBankName, m_bankName, bankNameChanged)
VENDROVA_FIELD_SETTER(setAccountHolder, m_accountHolder, accountHolderChanged)
VENDROVA_FIELD_SETTER(setRoutingCode, m_routing, routingCodeChanged)
VENDROVA_FIELD_SETTER(setSwiftCode, m_swift, swiftCodeChanged)
VENDROVA_FIELD_SETTER(setBeneficiaryAddress, m_address, beneficiaryAddressChanged)
#undef VENDROVA_FIELD_SETTER

void BankAccountFormController::setAccountNumber(const QString& text)
{
    // Unlike the generated setters, a change here also tries the name look-up.
    if (m_accountNumber == text)
        return;
    m_accountNumber = text;
    emit accountNumberChanged();
    maybeResolve();
}

QVariantList BankAccountFormController::bankEntries(const Json& answer)
{
    const Json* list = nullptr;
    // Either {"data": [...]} or a bare list is accepted; any other shape gives an empty list.
    if (answer.is_object() && answer.contains("data") && answer["data"].is_array())
        list = &answer["data"];
    else if (answer.is_array())
        list = &answer;
    QVariantList entries;
    if (!list)
        return entries;
    for (const Json& item : *list) {
        if (!item.is_object())
            continue;
        // Entries that are not objects are skipped. The code falls back to "id" when "code" is
        // missing or null.
        entries.append(QVariantMap{{u"code"_s, firstText(item, {"code", "id"})}, {u"name"_s, member(item, "name")}});
    }
    return entries;
}

QCoro::Task<void> BankAccountFormController::loadCountries()
{
    // This guard has no busy flag; m_loadingCountries is cleared by hand below.
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return;
    std::optional<Json> answer;
    try {
        answer = co_await PaymentsApi::getSupportedTransferCountries(m_currency);
    } catch (const std::exception& e) {
        debugLog(u"BankAccountFormController: the supported countries could not be loaded: "_s
                 + QString::fromUtf8(e.what()));
    }
    // The sheet closed during the request: nothing is applied.
    if (!guard)
        co_return;
    // Loading ends whether or not a list came.
    m_loadingCountries = false;
    emit loadingChanged();
    const bool listed = answer && answer->is_object() && answer->contains("data") && (*answer)["data"].is_array();
    // On failure m_countries stays empty, m_country keeps its seeded value and no bank list is
    // loaded.
    if (!listed) {
        // Nothing to choose from: the bank name is typed.
        const QString message = answer ? jsonText(*answer, "message") : QString();
        ToastHelper::showError(message.isEmpty() ? u"Could not load the supported countries; type the bank name"_s
                                                 : message);
        co_return;
    }
    QVariantList countries;
    for (const Json& item : (*answer)["data"]) {
        if (!item.is_object())
            continue;
        const QString name = member(item, "name");
        const QString currency = member(item, "currency");
        countries.append(QVariantMap{{u"code"_s, member(item, "code")},
                                     {u"name"_s, name},
                                     {u"currency"_s, currency},
                                     {u"label"_s, name + u" ("_s + currency + u")"_s}});
    }
    m_countries = countries;
    emit countriesChanged();
    // A seeded country found in the list is kept; otherwise the first entry is used. Seeded "NG"
    // with a list starting at "GH" gives "GH"; a first entry with an empty code gives "NG".
    if (!m_countries.isEmpty() && selectedCountryIndex() < 0) {
        const QString first = m_countries.first().toMap().value(u"code"_s).toString();
        m_country = first.isEmpty() ? u"NG"_s : first;
    }
    emit countryChanged();
    // Awaited, so the bank load runs inside this coroutine under its own guard.
    co_await loadBanks(m_country);
}

void BankAccountFormController::chooseCountry(const QString& code)
{
    // Choosing the current country again returns here, so the chosen bank is not cleared.
    if (m_tasks.isClosed() || code.isEmpty() || code == m_country)
        return;
    m_country = code;
    // The old bank and list belong to the previous country and are cleared before the new list
    // arrives.
    m_bankCode.clear();
    m_banks.clear();
    m_loadingBanks = true;
    emit countryChanged();
    emit bankChanged();
    emit loadingChanged();
    setBankName({});
    startDetached(loadBanks(code), u"BankAccountFormController"_s);
}

QCoro::Task<void> BankAccountFormController::loadBanks(QString country)
{
    // Only the latest list counts: an earlier country's answer is dropped.
    TaskGuard guard = m_tasks.latest(m_bankLoads);
    // Refused when the sheet is closed.
    if (!guard)
        co_return;
    std::optional<Json> answer;
    try {
        answer = co_await PaymentsApi::getSupportedBanks(country);
    } catch (const std::exception& e) {
        debugLog(u"BankAccountFormController: the banks of a country could not be loaded: "_s
                 + QString::fromUtf8(e.what()));
    }
    // False when a later loadBanks() took over or the sheet closed, so an older country's list is
    // never shown.
    if (!guard)
        co_return;
    const bool listed = answer && (answer->is_array() || (answer->is_object() && answer->contains("data")
                                                             && (*answer)["data"].is_array()));
    // An object with "status": "error" counts as a failure even when it carries a "data" list.
    if (!listed || (answer->is_object() && jsonText(*answer, "status") == u"error"_s)) {
        // The bank name is typed instead.
        m_banks.clear();
        m_loadingBanks = false;
        emit bankChanged();
        emit loadingChanged();
        const QString message = answer && answer->is_object() ? jsonText(*answer, "message") : QString();
        ToastHelper::showError(message.isEmpty() ? u"Could not load the bank list; type the bank name"_s : message);
        co_return;
    }
    m_banks = bankEntries(*answer);
    m_loadingBanks = false;
    emit bankChanged();
    emit loadingChanged();
}

void BankAccountFormController::chooseBank(const QString& code)
{
    // A code missing from the list is still taken, but the bank name is left as it was.
    if (m_tasks.isClosed() || code.isEmpty())
        return;
    m_bankCode = code;
    for (const QVariant& entry : std::as_const(m_banks)) {
        const QVariantMap bank = entry.toMap();
        if (bank.value(u"code"_s).toString() == code) {
            setBankName(bank.value(u"name"_s).toString());
            break;
        }
    }
    emit bankChanged();
    maybeResolve();
}

void BankAccountFormController::maybeResolve()
{
    // An "NG" account number of 7 characters starts nothing; at 8 with a bank chosen the look-up
    // starts. While one runs, new calls return here, and the re-check after it covers any changes.
    if (m_tasks.isClosed() || m_resolving || m_accountNumber.size() < kResolveMinLength || m_bankCode.isEmpty()
        || m_country != u"NG"_s)
        return;
    startDetached(resolve(), u"BankAccountFormController"_s);
}

QCoro::Task<void> BankAccountFormController::resolve()
{
    TaskGuard guard = m_tasks.start(m_resolving);
    if (!guard)
        co_return;
    // A snapshot of the inputs, compared with the current ones once the answer arrives.
    const QString number = m_accountNumber;
    const QString bankCode = m_bankCode;
    std::optional<Json> answer;
    try {
        answer = co_await PaymentsApi::resolveBank(number, bankCode);
    } catch (const std::exception& e) {
        debugLog(u"BankAccountFormController: the account name could not be resolved: "_s
                 + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    // Let go before the re-check below, which returns at once while m_resolving is held.
    guard.release();
    if (number != m_accountNumber || bankCode != m_bankCode || m_country != u"NG"_s) {
        // The details changed meanwhile: the name found belongs to others.
        // Look up the ones now typed.
        maybeResolve();
        co_return;
    }
    // No answer, or no name in it, leaves the holder as typed.
    if (!answer || !answer->is_object() || !answer->contains("data"))
        co_return;
    const Json& data = (*answer)["data"];
    if (!data.is_object() || !data.contains("account_name") || data["account_name"].is_null())
        co_return;
    // A found name overwrites whatever the user typed.
    setAccountHolder(idText(data["account_name"]));
}

Json BankAccountFormController::body() const
{
    Json body = Json::object();
    // business_id is sent only when the session has one.
    const QString businessId = SessionManager::getBusinessId();
    if (!businessId.isEmpty())
        body["business_id"] = businessId.toStdString();
    body["country"] = m_country.toStdString();
    body["currency"] = m_currency.toStdString();
    body["account_name"] = m_accountHolder.trimmed().toStdString();
    body["account_number"] = m_accountNumber.trimmed().toStdString();
    const QString bankName = m_bankName.trimmed();
    // A blank bank name sends the bank code in its place: name "" with code "ABC" sends bank_name
    // "ABC".
    body["bank_name"] = (bankName.isEmpty() ? m_bankCode : bankName).toStdString();
    body["bank_code"] = m_bankCode.toStdString();
    // Only what the chosen country shows is sent.
    if (showsRouting(m_country) && !m_routing.trimmed().isEmpty())
        body["routing_code"] = m_routing.trimmed().toStdString();
    // Blank SWIFT or address values are left out even where they are shown.
    if (showsInternationalFor(m_country)) {
        if (!m_swift.trimmed().isEmpty())
            body["swift_code"] = m_swift.trimmed().toStdString();
        if (!m_address.trimmed().isEmpty())
            body["beneficiary_address"] = m_address.trimmed().toStdString();
    }
    if (m_existing) {
        // Only a modify with a non-empty record id sends bank_account_id.
        if (const auto id = firstPresent(*m_existing, {"id"}); id && !id->isEmpty())
            body["bank_account_id"] = id->toStdString();
    }
    return body;
}

void BankAccountFormController::send()
{
    // A closed sheet or a send already running makes this do nothing.
    if (m_tasks.isClosed() || m_saving)
        return;
    // Only the number and holder are required; the bank code may be empty.
    if (m_accountNumber.trimmed().isEmpty() || m_accountHolder.trimmed().isEmpty()) {
        ToastHelper::showError(u"Please enter account number and name"_s);
        return;
    }
    startDetached(submit(), u"BankAccountFormController"_s);
}

QCoro::Task<void> BankAccountFormController::submit()
{
    // m_saving is what isSaving reports while the request runs.
    TaskGuard guard = m_tasks.start(m_saving);
    if (!guard)
        co_return;
    const bool modify = isModify();
    const auto& operation = modify ? m_ops.modifyBank : m_ops.addBank;
    // No operation for this mode: a bare error toast, and nothing is sent.
    if (!operation) {
        ToastHelper::showError(u"Error"_s);
        co_return;
    }
    // The operation reads and tells the outcome (and re-reads the accounts
    // when it is unknown); the sheet only follows it.
    auto request = operation(body());
    const ActionOutcome outcome = co_await std::move(request);
    // The sheet closed while waiting: it does nothing more with the outcome.
    if (!guard)
        co_return;
    guard.release();
    // After close() every later send, choice or look-up returns at once.
    if (outcome.kind == ActionOutcome::Unknown) {
        // The details may have been taken: this sheet sends them no more.
        m_tasks.close();
        emit unconfirmed();
        co_return;
    }
    // A refusal has already been reported by the operation; the sheet stays open for another try.
    if (!outcome.accepted())
        co_return;
    const Json& answer = outcome.answer;
    std::optional<QString> id;
    // The id is looked for in data.bank_account_id, then data.id, then the same keys at the top
    // level, then the record's own id. {"data": {"id": 7}} gives "7".
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (data != answer.end() && data->is_object())
        id = firstPresent(*data, {"bank_account_id", "id"});
    if (!id)
        id = firstPresent(answer, {"bank_account_id", "id"});
    if (!id && m_existing)
        id = firstPresent(*m_existing, {"id"});
    // The accounts are loaded again whatever becomes of the sheet.
    if (m_ops.reloadBanks)
        startDetached(m_ops.reloadBanks(), u"BankAccountFormController"_s);
    // An empty id when none was found.
    emit accepted(id.value_or(QString()));
}
