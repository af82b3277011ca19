#include "controllers/common/geo_picker.h"

#include "api/geo_api.h"
#include "core/async.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

using GeoPickerItems::byName;
using GeoPickerItems::member;
using GeoPickerItems::pickerItems;

GeoPicker::GeoPicker(TaskScope& tasks, QString taskName, std::function<void()> changed,
                     std::function<void()> pinChanged)
    : m_tasks(tasks), m_taskName(std::move(taskName)), m_changed(std::move(changed)),
      m_pinChanged(std::move(pinChanged))
{
}

void GeoPicker::setPin(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_pinChanged();
}

void GeoPicker::clearPin()
{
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
    Geolocator::Permission permission = co_await std::move(check);
    if (!guard)
        co_return std::nullopt;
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
    TaskGuard guard = m_tasks.start();
    auto task = GeoApi::getCountries();
    const Json countries = co_await std::move(task);
    if (!guard)
        co_return;
    m_countries = countries.is_array() ? countries : Json::array();
    m_countryItems.reset();
    m_changed();
}

std::optional<Json> GeoPicker::chooseDefaultCountry()
{
    if (m_countries.empty())
        return std::nullopt;
    const Json* chosen = nullptr;
    for (const auto& c : m_countries)
        if (c.is_object() && jsonText(c, "iso2") == u"NG"_s) {
            chosen = &c;
            break;
        }
    if (!chosen)
        chosen = &m_countries.front();
    const Json country = *chosen;
    setCountry(country);
    return country;
}

QCoro::Task<void> GeoPicker::loadStates(QString countryId, bool keepChoice)
{
    return loadList(true, std::move(countryId), keepChoice);
}

QCoro::Task<void> GeoPicker::loadCities(QString stateId, bool keepChoice)
{
    return loadList(false, std::move(stateId), keepChoice);
}

QCoro::Task<void> GeoPicker::loadList(bool states, QString parentId, bool keepChoice)
{
    // Only the latest look-up of each list is applied.
    TaskGuard guard = m_tasks.latest(states ? m_stateLoads : m_cityLoads);
    auto lookUp = states ? GeoApi::getStates(parentId) : GeoApi::getCities(parentId);
    const Json answer = co_await std::move(lookUp);
    if (!guard)
        co_return;
    (states ? m_states : m_cities) = answer.is_array() ? answer : Json::array();
    (states ? m_stateItems : m_cityItems).reset();
    if (!keepChoice) {
        m_cityId.clear();
        m_cityName.clear();
        if (states) {
            m_stateId.clear();
            m_stateName.clear();
            m_cities = Json::array();
            m_cityItems.reset();
            m_tasks.latest(m_cityLoads);   // a cities answer of the old state is dropped
        }
    }
    m_changed();
}

void GeoPicker::take(const Json& record, QString& id, QString& name)
{
    id = member(record, "id");
    name = jsonText(record, "name");
    m_changed();
}

std::optional<Json> GeoPicker::pick(const Json& list, const QString& wanted, QString& id, QString& name)
{
    const Json* found = byName(list, wanted);
    if (!found)
        return std::nullopt;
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
    return pick(m_cities, name, m_cityId, m_cityName);
}
