/*
 * Drives the create-business page: it collects the store's identity and first location, loads
 * currencies and countries when the page opens, and sends everything as tenant details when the
 * user launches the store. The inherited GeoPickerForm keeps the country, state and city choices
 * and the map pin in m_geo. The pickers, GPS capture and creation all read and write that shared
 * state, and choosing a country can also change the selected currency. Each coroutine takes a
 * TaskGuard from m_tasks and returns early when the guard tests false after an await; onClose
 * closes that scope. Creation works in order: note the memberships already known, post the tenant,
 * read the memberships again, pick the new business with newBusinessId, then switch to it.
 */
#include "controllers/business/workspace/create_business_controller.h"

#include "api/geo_api.h"
#include "api/api_answers.h"
#include "controllers/common/business_controller.h"
#include "controllers/guarded_action.h"
#include "constants/installation_settings.h"
#include "core/async.h"
#include "core/iso_time.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/country_codes.h"
#include "core/shell.h"
#include "services/platform/geolocator.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
using GeoPickerItems::idText;
using GeoPickerItems::member;

// Reads `key` as a number: empty when the member is absent or Outside::number gives no value for
// it.
std::optional<double> number(const Json& object, const char* key)
{
    const Json* value = Outside::memberOf(object, key);
    return value ? Outside::number(*value) : std::nullopt;
}
} // namespace

// The two lambdas turn GeoPickerForm's geography and pin changes into this controller's signals,
// so QML bindings on the names, phoneHint and latitude/longitude refresh.
CreateBusinessController::CreateBusinessController(QObject* parent)
    : Controller(parent),
      GeoPickerForm(m_tasks, u"CreateBusinessController"_s, [this] { emit geographyChanged(); },
                    [this] { emit coordinatesChanged(); }),
      m_name(new TextFieldController(this)),
      m_subdomain(new TextFieldController(this)),
      m_locationName(new TextFieldController(this)),
      m_address(new TextFieldController(this)),
      m_phone(new TextFieldController(this))
{
    // Prefilled outlet name; _onCreate falls back to the same text when the field is left blank.
    m_locationName->setText(u"Main Store"_s);
}

void CreateBusinessController::onInit()
{
    // The memberships and the switch, registered with this page when no
    // other page has one.
    businessController();
    // The two loads run side by side in no fixed order. Whichever ends first, the default
    // country's currency wins: _loadCurrencies picks its first entry only while nothing is
    // selected, and _loadCountries sets the country's currency unconditionally.
    startDetached(_loadCurrencies(), u"CreateBusinessController"_s);
    startDetached(_loadCountries(), u"CreateBusinessController"_s);
}

void CreateBusinessController::onClose()
{
    // Ends the page's running loads, capture and creation; each returns at its next guard check.
    m_tasks.close();
}

BusinessController* CreateBusinessController::businessController()
{
    // Shared through the service registry: the registered BusinessController if there is one, else
    // one built here and registered.
    return ServiceRegistry::instance().findOrPut<BusinessController>([] { return new BusinessController(); });
}

QString CreateBusinessController::phoneHintFor(const QString& iso2)
{
    // Example: " ng " becomes "NG". An unknown or empty code, or a country with an empty dial
    // code, falls back to "+234", giving "e.g. +234 800 000 0000".
    const std::optional<CountryCode> country = CountryCodes::find(iso2.trimmed().toUpper());
    const QString dial = country && !country->dialCode.isEmpty() ? country->dialCode : u"+234"_s;
    return u"e.g. "_s + dial + u" 800 000 0000"_s;
}

QString CreateBusinessController::phoneHint() const
{
    QString iso2;
    for (const auto& c : countries()) {
        // With no country chosen nothing matches, iso2 stays empty and the fallback hint is
        // returned.
        if (c.is_object() && !countryId().isEmpty() && member(c, "id") == countryId()) {
            iso2 = jsonText(c, "iso2");
            break;
        }
    }
    return phoneHintFor(iso2);
}

QString CreateBusinessController::storefrontDomain()
{
    return u"."_s + InstallationSettings::value(u"site_host"_s);
}

void CreateBusinessController::setErrorMessage(const QString& value)
{
    // Unchanged values emit nothing, so bindings are not re-evaluated for a no-op.
    if (value == m_errorMessage)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

void CreateBusinessController::setSelectedCurrency(const QString& code)
{
    // Same rule as setErrorMessage: the signal fires only on an actual change.
    if (code == m_selectedCurrency)
        return;
    m_selectedCurrency = code;
    emit selectedCurrencyChanged();
}

void CreateBusinessController::fillCurrencyItems()
{
    QVariantList items;
    // Each entry shows code, symbol and name, e.g. "NGN", "₦", "Naira" gives "NGN (₦) — Naira";
    // the id is the code that setSelectedCurrency receives.
    for (const auto& c : m_currencies)
        items.append(QVariantMap{{u"id"_s, c.code},
                                 {u"name"_s, u"%1 (%2) — %3"_s.arg(c.code, c.symbol, c.name)},
                                 {u"subtitle"_s, c.name},
                                 {u"symbol"_s, c.symbol}});
    m_currencyItems->setEntries(items);
}

// ---------------------------------------------------------------- loads

QCoro::Task<void> CreateBusinessController::_loadCurrencies()
{
    TaskGuard guard = m_tasks.start();
    try {
        auto task = BusinessApi::getCurrencies();
        const ResultMap answer = co_await std::move(task);
        // The page may have closed during the request; nothing is applied then.
        if (!guard)
            co_return;
        const auto data = answer.find("data");
        // Anything but a "success" answer with an array under "data" leaves the current currencies
        // as they were.
        if (jsonText(answer, "status") != u"success"_s || data == answer.end() || !data->is_array())
            co_return;
        QList<Currency> records;
        for (const auto& entry : *data) {
            // Entries without a non-null "code" are skipped; a missing or null "name" falls back
            // to the code.
            if (!entry.is_object() || !entry.contains("code") || entry["code"].is_null())
                continue;
            Currency c;
            c.code = idText(entry["code"]);
            c.symbol = member(entry, "symbol");
            c.name = entry.contains("name") && !entry["name"].is_null() ? member(entry, "name") : c.code;
            records.append(c);
        }
        // An empty result does not wipe a list that was already loaded.
        if (records.isEmpty())
            co_return;
        m_currencies = records;
        fillCurrencyItems();
        emit currenciesChanged();
        // Only fills an empty choice, so a currency the user or the default country already set is
        // kept.
        if (m_selectedCurrency.isEmpty())
            setSelectedCurrency(records.first().code);
    } catch (const std::exception& e) {
        // Errors that arrive after the page closed are not logged.
        if (guard)
            debugLog(u"CreateBusinessController error: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CreateBusinessController::_loadCountries()
{
    TaskGuard guard = m_tasks.start();
    // m_geo fills the country list; chooseDefaultCountry then picks from that list.
    auto countries = m_geo.loadCountries();
    co_await std::move(countries);
    if (!guard)
        co_return;
    const std::optional<Json> country = m_geo.chooseDefaultCountry();
    if (!country)
        co_return;
    // The default country's currency wins over the first of the list.
    const QString currency = member(*country, "currency");
    if (!currency.isEmpty())
        setSelectedCurrency(currency);
    // countryId() is read after chooseDefaultCountry, so the state picker is filled for the
    // default country.
    auto states = _loadStates(countryId());
    co_await std::move(states);
}

QCoro::Task<void> CreateBusinessController::_loadStates(QString countryId)
{
    return m_geo.loadStates(std::move(countryId), false);
}

QCoro::Task<void> CreateBusinessController::_loadCities(QString stateId)
{
    return m_geo.loadCities(std::move(stateId), false);
}

// ---------------------------------------------------------------- choices

void CreateBusinessController::chooseCurrency(const QString& code)
{
    setSelectedCurrency(code);
}

void CreateBusinessController::chooseCountry(const QString& name)
{
    // Kept so that a real change of country can be told from choosing the same one again.
    const QString before = countryId();
    const std::optional<Json> record = m_geo.chooseCountry(name);
    if (!record)
        return;
    // A pin belongs to the country it was placed in: another country drops
    // it, and the user is told, so that it is placed again.
    if (countryId() != before && pinLatitude()) {
        m_geo.clearPin();
        ToastHelper::show(MessageKind::Warning, u"Map Pin Removed"_s,
                          u"The pin was placed before %1 was chosen. Place it again on the map."_s.arg(countryName()));
    }
    // "currency" first, then "default_currency"; when neither is set, the selected currency stays.
    QString currency = member(*record, "currency");
    if (currency.isEmpty())
        currency = member(*record, "default_currency");
    if (!currency.isEmpty())
        setSelectedCurrency(currency);
}

void CreateBusinessController::chooseState(const QString& name)
{
    m_geo.chooseState(name);
}

void CreateBusinessController::chooseCity(const QString& name)
{
    m_geo.chooseCity(name);
}

// ---------------------------------------------------------------- GPS

void CreateBusinessController::captureCurrentLocation()
{
    // A capture already running makes a second press do nothing.
    if (m_capturing)
        return;
    startDetached(_captureCurrentLocation(), u"CreateBusinessController"_s);
}

QCoro::Task<void> CreateBusinessController::_captureCurrentLocation()
{
    // The task is tied to the capturing busy flag; when it cannot start, the guard is false and
    // the capture ends here.
    TaskGuard guard = m_tasks.start(m_capturing);
    if (!guard)
        co_return;
    std::optional<double> lat, lng;
    QString city, state, country;

    // The device through the geolocator plugin: the last known position,
    // then the current one (medium accuracy, 5 s).
    bool granted = false;
    try {
        auto ask = GeoPicker::permission(guard);
        const auto permission = co_await std::move(ask);
        // Granted only when an answer came back and Geolocator accepts it; an exception leaves it
        // false, so the IP look-up below is used.
        granted = permission && Geolocator::granted(*permission);
    } catch (const std::exception& e) {
        debugLog(u"Location permission/service check error: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    if (granted) {
        try {
            auto last = Geolocator::getLastKnownPosition();
            // The last known fix gives coordinates even if the current position fails; a current
            // fix, when it comes, overwrites them.
            if (const auto fix = co_await std::move(last)) {
                lat = fix->latitude;
                lng = fix->longitude;
            }
        } catch (const std::exception&) {
            // No last known position: the current one may still come.
        }
        if (!guard)
            co_return;
        try {
            auto current = Geolocator::getCurrentPosition(std::chrono::seconds(5));
            const GeoFix fix = co_await std::move(current);
            if (!guard)
                co_return;
            lat = fix.latitude;
            lng = fix.longitude;
        } catch (const std::exception& e) {
            if (!guard)
                co_return;
            debugLog(u"CoreLocation / GPS error (normal on macOS without GPS chip): "_s + QString::fromUtf8(e.what()));
        }
    }
    // Only the network look-up gives place names as well as coordinates; a device fix leaves city,
    // state and country empty.
    if (!lat || !lng) {
        auto task = GeoApi::detectLocationByIp();
        const auto answer = co_await std::move(task);
        if (!guard)
            co_return;
        if (answer && answer->is_object()) {
            lat = number(*answer, "latitude");
            lng = number(*answer, "longitude");
            city = member(*answer, "city");
            state = member(*answer, "state");
            country = member(*answer, "country");
        }
    }
    // Without both coordinates the pin is left as it was and the user picks the place by hand.
    if (!lat || !lng) {
        ToastHelper::show(
            MessageKind::Warning, u"Location Notice"_s,
            u"Could not detect exact GPS coordinates. Please select your country, state, and city below."_s);
        co_return;
    }
    m_geo.setPin(*lat, *lng);
    // Only the names of the network look-up are matched to the pickers.
    if (!country.isEmpty() && !countries().empty()) {
        for (const auto& c : countries()) {
            if (!c.is_object())
                continue;
            // Case-insensitive match on the name or the iso2 code, so either "NG" or "nigeria"
            // selects that country.
            if (jsonText(c, "name").toLower() == country.toLower() || jsonText(c, "iso2").toLower() == country.toLower()) {
                m_geo.setCountry(Json(c));
                // The states are loaded before the state is matched, so states() below holds this
                // country's list; the cities are loaded the same way.
                auto states = _loadStates(countryId());
                co_await std::move(states);
                if (!guard)
                    co_return;
                break;
            }
        }
    }
    if (!state.isEmpty() && !states().empty()) {
        for (const auto& s : states()) {
            if (s.is_object() && jsonText(s, "name").toLower() == state.toLower()) {
                m_geo.setState(Json(s));
                auto cities = _loadCities(stateId());
                co_await std::move(cities);
                if (!guard)
                    co_return;
                break;
            }
        }
    }
    if (!city.isEmpty() && !cities().empty()) {
        for (const auto& c : cities()) {
            if (c.is_object() && jsonText(c, "name").toLower() == city.toLower()) {
                m_geo.setCity(Json(c));
                break;
            }
        }
    }
    // Four decimals, e.g. 6.524379 is shown as "6.5244".
    ToastHelper::show(MessageKind::Brand, u"Location Captured"_s,
                      u"Coordinates: %1, %2"_s.arg(QString::number(*lat, 'f', 4), QString::number(*lng, 'f', 4)));
}

// ---------------------------------------------------------------- creation

namespace {
// When a membership began: its "created_at" (else "joined_at"), if readable.
std::optional<QDateTime> membershipTime(const QVariantMap& m)
{
    // "created_at" is tried first; only string values that parse as ISO time (read as UTC) count.
    for (const char* key : {"created_at", "joined_at"}) {
        const QVariant v = m.value(QLatin1String(key));
        if (v.typeId() == QMetaType::QString)
            if (auto t = parseIsoTime(v.toString(), Qt::UTC))
                return t;
    }
    return std::nullopt;
}
} // namespace

QString CreateBusinessController::newBusinessId(const QVariantList& memberships, const QString& businessId,
                                                const QString& businessName, const QSet<QString>& knownBefore)
{
    QList<QVariantMap> matches;
    for (const QVariant& entry : memberships) {
        const QVariantMap m = entry.toMap();
        const QString id = m.value(u"business_id"_s).toString();
        if (id.isEmpty())
            continue;
        // When the creation answer named an id, only that id counts: a missing id returns empty
        // and names are never compared.
        if (!businessId.isEmpty()) {
            if (id == businessId)
                return id;
            continue;
        }
        // By name: a business the account had before this creation is
        // not the new one.
        if (m.value(u"name"_s).toString() == businessName && !knownBefore.contains(id))
            matches << m;
    }
    // Example: memberships id1 and id2, both named "Shop", with id1 in knownBefore; only id2
    // matches and is returned.
    if (matches.size() == 1)
        return matches.first().value(u"business_id"_s).toString();
    if (matches.isEmpty())
        return {};
    // Several of that name: the newest, when every one says when it began
    // and one is strictly the latest. Otherwise the new one cannot be told
    // apart, and none is chosen.
    std::optional<QDateTime> newest;
    QString newestId;
    bool tie = false;
    for (const QVariantMap& m : matches) {
        const auto time = membershipTime(m);
        // One match without a readable time makes the newest impossible to tell, so none is
        // chosen.
        if (!time)
            return {};
        // Example: times 10:00 then 10:05 make id of 10:05 newest; a third at 10:05 sets tie and
        // nothing is returned; a later 10:07 would clear the tie again.
        if (!newest || *time > *newest) {
            newest = time;
            newestId = m.value(u"business_id"_s).toString();
            tie = false;
        } else if (*time == *newest) {
            tie = true;
        }
    }
    return tie ? QString() : newestId;
}


void CreateBusinessController::launch()
{
    // "Launch My Store" is disabled while a creation runs; a second press
    // does nothing.
    if (m_loading)
        return;
    startDetached(_onCreate(), u"CreateBusinessController"_s);
}

QCoro::Task<void> CreateBusinessController::_onCreate()
{
    BusinessApi::TenantDetails d;
    d.businessName = m_name->text().trimmed();
    // The subdomain is sent trimmed and lower-cased; the name is only trimmed.
    d.subdomain = m_subdomain->text().trimmed().toLower();
    // Both fields are required; without them no request is made and m_loading is never set.
    if (d.businessName.isEmpty() || d.subdomain.isEmpty()) {
        ToastHelper::showError(u"Please enter business name and subdomain"_s);
        co_return;
    }
    const QString locationName = m_locationName->text().trimmed();
    const QString address = m_address->text().trimmed();
    if (!m_selectedCurrency.isEmpty())
        d.defaultCurrency = m_selectedCurrency;
    d.locationName = locationName.isEmpty() ? u"Main Store"_s : locationName;
    d.address = address;
    d.formattedAddress = address;
    d.latitude = pinLatitude();
    d.longitude = pinLongitude();
    // The city id is sent only when it parses as a whole number.
    if (!cityId().isEmpty()) {
        bool ok = false;
        const qint64 id = cityId().toLongLong(&ok);
        if (ok)
            d.cityId = id;
    }
    if (!countryId().isEmpty())
        d.countryId = countryId();
    if (!stateName().isEmpty())
        d.state = stateName();
    if (!cityName().isEmpty())
        d.city = cityName();
    d.phone = m_phone->text().trimmed();
    auto task = createBusiness(std::move(d));
    co_await std::move(task);
}

QCoro::Task<bool> CreateBusinessController::createBusiness(BusinessApi::TenantDetails details)
{
    // Holds the loading busy flag for the whole creation, lookup and switch.
    TaskGuard guard = m_tasks.start(m_loading);
    if (!guard)
        co_return false;
    const QString businessName = details.businessName;
    // The businesses the account is known to have before this one.
    QSet<QString> knownBefore;
    // Taken before the request, so that a same-named business the account already had is not taken
    // for the new one.
    if (BusinessController* business = businessController())
        for (const QVariant& entry : business->memberships())
            knownBefore.insert(entry.toMap().value(u"business_id"_s).toString());
    setErrorMessage(QString());
    auto request = BusinessApi::createTenant(std::move(details));
    auto acting = runAction(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    // A dropped outcome returns without any message or toast.
    if (done.dropped())
        co_return false;
    // An unverified email opens the verification dialog instead of showing an error.
    if (done.kind == ActionOutcome::Refused && jsonText(done.answer, "code") == u"EMAIL_NOT_VERIFIED"_s) {
        Shell::showDialog(QUrl(QString::fromLatin1(kEmailDialog)));
        co_return false;
    }
    // Here nothing was created: the error comes from outcomeText with generic fallbacks and is
    // also shown as a toast.
    if (!done.mayHaveActed()) {
        setErrorMessage(outcomeText(done, {QString(), u"Failed to create business"_s, u"An unexpected error occurred"_s}));
        ToastHelper::showError(m_errorMessage);
        co_return false;
    }
    // Created, or perhaps created (the answer lost): the new business is
    // looked up among the memberships read again (by its id, else by its
    // name: the newest of that name) and switched to. A lost answer whose
    // business is not there says so; a second press is refused by the
    // backend for the same subdomain, so it cannot make a second business.
    QString businessId;
    if (const Json* data = ApiAnswers::dataOf(done.answer))
        businessId = member(*data, "business_id");
    // Held weakly because the registered controller may be destroyed while memberships are
    // fetched; it is checked again after the await.
    QPointer<BusinessController> business(businessController());
    if (!business)
        co_return false;
    auto memberships = business->fetchMemberships();
    co_await std::move(memberships);
    if (!guard || !business)
        co_return false;
    const QString found = newBusinessId(business->memberships(), businessId, businessName, knownBefore);
    if (found.isEmpty()) {
        // An accepted answer means the business exists but was not found; otherwise it is unknown
        // whether it was created.
        setErrorMessage(done.accepted()
                            ? u"Your business was created, but it could not be opened. Please switch to it from your "
                              "businesses."_s
                            : u"Could not confirm that your business was created. Check your businesses before "
                              "trying again."_s);
        ToastHelper::showError(m_errorMessage);
        co_return false;
    }
    ToastHelper::showSuccess(u"Business created successfully"_s);
    // The switch stores the business's token, starts its forced pull and
    // replaces every route with "/business-home"; it shows its own
    // failures. It changes the session (and replaces this page when it
    // succeeds).
    auto sw = business->switchBusiness(found);
    // The result is the switch's own: true only when it succeeded.
    co_return co_await std::move(sw);
}
