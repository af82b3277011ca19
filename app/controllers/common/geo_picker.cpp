/*
 * Holds an address's country, state and city choices, their three lists with picker entries, and a
 * map pin, and fills the lists from the geography API under the owner's task scope. Choosing a
 * country or a state, by record or by name, starts loadList for the list below it. loadList's
 * latest-wins guard drops superseded answers, and its Below mode decides whether the lower choices
 * are cleared, kept, or followed into the cities. beginLoad and endLoad count every look-up in
 * flight, so the loading callback fires only when the count leaves or reaches zero. Dropping a
 * level clears its id, name, list and entries, supersedes its look-up and cascades downward.
 */
#include "controllers/common/geo_picker.h"

#include "api/geo_api.h"
#include "core/async.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

using GeoPickerItems::byName;
using GeoPickerItems::member;
using GeoPickerItems::pickerItems;

GeoPicker::GeoPicker(TaskScope& tasks, QString taskName, std::function<void()> changed,
                     std::function<void()> pinChanged, SessionBound bound, std::function<void()> loadingChanged)
    : m_tasks(tasks), m_taskName(std::move(taskName)), m_changed(std::move(changed)),
      m_pinChanged(std::move(pinChanged)), m_bound(bound), m_loadingChanged(std::move(loadingChanged))
{
}

void GeoPicker::beginLoad()
{
    // The increment happens after the test, so only the step from 0 to 1 notifies: three look-ups
    // started in a row call the loading callback once.
    if (m_loads++ == 0 && m_loadingChanged)
        m_loadingChanged();
}

void GeoPicker::endLoad()
{
    // Only the step from 1 to 0 notifies. Each beginLoad needs exactly one matching endLoad, or
    // isLoading stays true.
    if (--m_loads == 0 && m_loadingChanged)
        m_loadingChanged();
}

void GeoPicker::setPin(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    // The pin callback is called on every set, even when the coordinates did not change.
    m_pinChanged();
}

void GeoPicker::clearPin()
{
    // Returns without a notification only when both coordinates are empty. A pin with just one
    // coordinate set is still cleared and announced.
    if (!m_latitude && !m_longitude)
        return;
    m_latitude.reset();
    m_longitude.reset();
    m_pinChanged();
}

void GeoPicker::restorePin(std::optional<double> latitude, std::optional<double> longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
}

QCoro::Task<std::optional<Geolocator::Permission>> GeoPicker::permission(TaskGuard& guard)
{
    auto check = Geolocator::checkPermission();
    // The guard is tested after each await because the owner may have gone while the platform
    // answered.
    Geolocator::Permission permission = co_await std::move(check);
    if (!guard)
        co_return std::nullopt;
    // Only Denied leads to a request; any other value is returned as the check gave it.
    if (permission == Geolocator::Permission::Denied) {
        auto ask = Geolocator::requestPermission();
        permission = co_await std::move(ask);
        if (!guard)
            co_return std::nullopt;
    }
    co_return permission;
}

void GeoPicker::restore(QString countryId, QString countryName, QString stateId, QString stateName, QString cityId,
                        QString cityName)
{
    m_countryId = std::move(countryId);
    m_countryName = std::move(countryName);
    m_stateId = std::move(stateId);
    m_stateName = std::move(stateName);
    m_cityId = std::move(cityId);
    m_cityName = std::move(cityName);
}

QCoro::Task<void> GeoPicker::loadCountries()
{
    // This guard is started without a LatestOf, unlike the states and cities look-ups, so
    // countries answers are not latest-wins here.
    TaskGuard guard = m_tasks.start(m_bound);
    beginLoad();
    auto task = GeoApi::getCountries();
    const Json countries = co_await std::move(task);
    // When the owner is gone, its counter and callbacks are not touched. Otherwise the look-up is
    // counted off even if its guard no longer holds, so isLoading cannot stick.
    if (!guard.ownerAlive())
        co_return;
    endLoad();
    if (!guard)
        co_return;
    // Any answer that is not an array becomes an empty list instead of leaving the previous one.
    m_countries = countries.is_array() ? countries : Json::array();
    // Country entries carry the ISO code as their subtitle; states and cities have none.
    m_countryItems->setEntries(pickerItems(m_countries, "iso2"));
    m_changed();
}

std::optional<Json> GeoPicker::chooseDefaultCountry()
{
    if (m_countries.empty())
        return std::nullopt;
    const Json* chosen = nullptr;
    // The first object whose "iso2" is "NG" wins. When none matches, the list's first entry is
    // used, even if it is not an object (its id and name then read as empty).
    for (const auto& c : m_countries)
        if (c.is_object() && jsonText(c, "iso2") == u"NG"_s) {
            chosen = &c;
            break;
        }
    if (!chosen)
        chosen = &m_countries.front();
    // The record is copied before setCountry runs the change callback, so the returned value does
    // not depend on m_countries staying unchanged meanwhile.
    const Json country = *chosen;
    setCountry(country);
    return country;
}

QCoro::Task<void> GeoPicker::loadStates(QString countryId, bool keepChoice)
{
    // keepChoice true maps to Keep and false to Clear. Follow is reached only from the name-based
    // paths.
    return loadList(true, std::move(countryId), keepChoice ? Below::Keep : Below::Clear);
}

QCoro::Task<void> GeoPicker::loadCities(QString stateId, bool keepChoice)
{
    return loadList(false, std::move(stateId), keepChoice ? Below::Keep : Below::Clear);
}

QCoro::Task<void> GeoPicker::loadList(bool states, QString parentId, Below below)
{
    // Only the latest look-up of each list is applied.
    TaskGuard guard = m_tasks.latest(states ? m_stateLoads : m_cityLoads, m_bound);
    beginLoad();
    auto lookUp = states ? GeoApi::getStates(parentId) : GeoApi::getCities(parentId);
    const Json answer = co_await std::move(lookUp);
    if (!guard.ownerAlive())
        co_return;
    endLoad();   // a dropped answer came back too
    if (!guard)
        co_return;
    (states ? m_states : m_cities) = answer.is_array() ? answer : Json::array();
    if (states)
        m_stateItems->setEntries(pickerItems(m_states));
    else
        m_cityItems->setEntries(pickerItems(m_cities));
    // The state held by name, when the states' answer lists it: its cities
    // are looked up next.
    const Json* held = below == Below::Follow && states && !m_stateName.isEmpty() ? byName(m_states, m_stateName)
                                                                                  : nullptr;
    // In Follow mode, the held state's id is taken from the fresh list. A state name found there
    // gets its id so that its cities can be looked up below.
    if (held)
        m_stateId = member(*held, "id");
    const bool follow = held != nullptr;
    // A Clear answer for states empties the state and city choices and the city list. A Clear
    // answer for cities empties only the city choice.
    if (below == Below::Clear) {
        m_cityId.clear();
        m_cityName.clear();
        if (states) {
            m_stateId.clear();
            m_stateName.clear();
            m_cities = Json::array();
            m_cityItems->setEntries({});
            m_tasks.latest(m_cityLoads);   // a cities answer of the old state is dropped
        }
    }
    m_changed();
    // Only a Follow states answer whose held state was found and has an id continues. It continues
    // with Keep, so the city name held survives.
    if (!follow || m_stateId.isEmpty())
        co_return;
    // This call is a cities look-up with Keep, so it never recurses further.
    auto cities = loadList(false, m_stateId, Below::Keep);
    co_await std::move(cities);
}

void GeoPicker::take(const Json& record, QString& id, QString& name)
{
    id = member(record, "id");
    name = jsonText(record, "name");
    // Every choice taken notifies, even when the id and name are unchanged.
    m_changed();
}

std::optional<Json> GeoPicker::pick(const Json& list, const QString& wanted, QString& id, QString& name)
{
    const Json* found = byName(list, wanted);
    if (!found)
        return std::nullopt;
    // Copied before take runs the change callback, as in chooseDefaultCountry.
    const Json record = *found;
    take(record, id, name);
    return record;
}

void GeoPicker::setCountry(const Json& record)
{
    take(record, m_countryId, m_countryName);
}

void GeoPicker::setState(const Json& record)
{
    take(record, m_stateId, m_stateName);
}

void GeoPicker::setCity(const Json& record)
{
    take(record, m_cityId, m_cityName);
}

std::optional<Json> GeoPicker::chooseCountry(const QString& name)
{
    const std::optional<Json> record = pick(m_countries, name, m_countryId, m_countryName);
    // A record without an id starts no look-up, which would otherwise run with an empty parent.
    if (record && !m_countryId.isEmpty())
        startDetached(loadStates(m_countryId, false), m_taskName);
    return record;
}

std::optional<Json> GeoPicker::chooseState(const QString& name)
{
    const std::optional<Json> record = pick(m_states, name, m_stateId, m_stateName);
    if (record && !m_stateId.isEmpty())
        startDetached(loadCities(m_stateId, false), m_taskName);
    return record;
}

std::optional<Json> GeoPicker::chooseCity(const QString& name)
{
    // A city has nothing below it, so no look-up starts.
    return pick(m_cities, name, m_cityId, m_cityName);
}

QCoro::Task<void> GeoPicker::loadCountriesFollowingNames()
{
    // This outer guard only decides whether to go on after the countries arrive; loadCountries
    // takes its own guard.
    TaskGuard guard = m_tasks.start(m_bound);
    auto countries = loadCountries();
    co_await std::move(countries);
    if (!guard || m_countryName.isEmpty())
        co_return;
    // A country may be held by its ISO code.
    const Json* country = byName(m_countries, m_countryName, "iso2");
    if (!country)
        co_return;
    m_countryId = member(*country, "id");
    if (m_countryId.isEmpty())
        co_return;   // without an id the look-up would list every country's states
    auto states = loadList(true, m_countryId, Below::Follow);
    co_await std::move(states);
}

void GeoPicker::chooseCountryName(const QString& name)
{
    m_countryName = name;
    m_countryId.clear();
    // The lower levels go before the look-up starts, so no stale state or city is shown while it
    // runs.
    dropStates();
    if (const Json* country = name.isEmpty() ? nullptr : byName(m_countries, name))
        m_countryId = member(*country, "id");
    m_changed();
    if (!m_countryId.isEmpty())
        startDetached(loadList(true, m_countryId, Below::Follow), m_taskName);
}

void GeoPicker::chooseStateName(const QString& name)
{
    m_stateName = name;
    m_stateId.clear();
    dropCities();
    if (const Json* state = name.isEmpty() ? nullptr : byName(m_states, name))
        m_stateId = member(*state, "id");
    m_changed();
    if (!m_stateId.isEmpty())
        startDetached(loadList(false, m_stateId, Below::Keep), m_taskName);
}

void GeoPicker::chooseCityName(const QString& name)
{
    m_cityName = name;
    const Json* city = name.isEmpty() ? nullptr : byName(m_cities, name);
    // An unlisted or empty name leaves the city without an id.
    m_cityId = city ? member(*city, "id") : QString();
    m_changed();
}

void GeoPicker::clearChoice()
{
    m_countryId.clear();
    m_countryName.clear();
    dropStates();
    m_changed();
}

// The state chosen, the states listed and a look-up for them in flight go,
// and with them everything below.
void GeoPicker::dropStates()
{
    m_stateId.clear();
    m_stateName.clear();
    m_states = Json::array();
    m_stateItems->setEntries({});
    // An answer already in flight then fails its guard, but it is still counted off in loadList's
    // endLoad.
    m_tasks.supersede(m_stateLoads);
    dropCities();
}

void GeoPicker::dropCities()
{
    m_cityId.clear();
    m_cityName.clear();
    m_cities = Json::array();
    m_cityItems->setEntries({});
    m_tasks.supersede(m_cityLoads);
}
