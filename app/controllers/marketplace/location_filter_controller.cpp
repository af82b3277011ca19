#include "controllers/marketplace/location_filter_controller.h"

#include "api/geo_api.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "services/location/user_location_service.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QString text(const QVariantMap& m, const QString& key)
{
    return m.value(key).toString();
}

// A searchable picker's entry: id, name and, when not empty, subtitle.
QVariantMap entry(const QString& id, const QString& name, const QString& subtitle)
{
    QVariantMap m{{u"id"_s, id}, {u"name"_s, name}};
    if (!subtitle.isEmpty())
        m.insert(u"subtitle"_s, subtitle);
    return m;
}

// Geography entries as QML maps; ids as text.
QVariantList toList(const Json& list)
{
    QVariantList out;
    for (const Json& entry : list) {
        QVariantMap m = toVariant(entry).toMap();
        if (m.contains(u"id"_s))
            m.insert(u"id"_s, m.value(u"id"_s).toString());
        out.append(m);
    }
    return out;
}
} // namespace

LocationFilterController::LocationFilterController(UserLocationService* service, QObject* parent)
    : Controller(parent), m_service(service ? service : ServiceRegistry::instance().find<UserLocationService>())
{
    connect(this, &LocationFilterController::listsChanged, this, &LocationFilterController::hintsChanged);
    connect(this, &LocationFilterController::valuesChanged, this, &LocationFilterController::hintsChanged);
    connect(this, &LocationFilterController::isLoadingChanged, this, &LocationFilterController::hintsChanged);
}

QObject* LocationFilterController::locationServiceObject() const
{
    return m_service.data();
}

void LocationFilterController::beginLoad()
{
    if (m_loading++ == 0)
        emit isLoadingChanged();
}

void LocationFilterController::endLoad()
{
    if (--m_loading == 0)
        emit isLoadingChanged();
}

QVariantList LocationFilterController::countryEntries() const
{
    QVariantList out;
    for (const QVariant& v : m_countries) {
        const QVariantMap c = v.toMap();
        const QString name = text(c, u"name"_s);
        const QString emoji = text(c, u"emoji"_s);
        out.append(entry(name, emoji.isEmpty() ? name : emoji + u" "_s + name, text(c, u"iso2"_s)));
    }
    return out;
}

QVariantList LocationFilterController::stateEntries() const
{
    QVariantList out;
    for (const QVariant& v : m_states) {
        const QVariantMap s = v.toMap();
        out.append(entry(text(s, u"name"_s), text(s, u"name"_s), text(s, u"state_code"_s)));
    }
    return out;
}

QVariantList LocationFilterController::cityEntries() const
{
    QVariantList out;
    for (const QVariant& v : m_cities) {
        const QString name = text(v.toMap(), u"name"_s);
        out.append(entry(name, name, QString()));
    }
    return out;
}

QString LocationFilterController::countryHint() const
{
    return isLoading() ? u"Loading countries..."_s : u"Select Country"_s;
}

QString LocationFilterController::stateHint() const
{
    if (!m_states.isEmpty())
        return u"Select State"_s;
    return m_country ? u"No states available"_s : u"Select Country first"_s;
}

QString LocationFilterController::cityHint() const
{
    return (m_cities.isEmpty() && !m_state) ? u"Select State first"_s : u"Select City"_s;
}

QString LocationFilterController::radiusText() const
{
    return m_radius ? u"Within %1 km"_s.arg(qint64(std::trunc(*m_radius))) : u"Any Distance"_s;
}

QString LocationFilterController::sliderLabel() const
{
    return m_radius ? u"%1 km"_s.arg(qint64(std::trunc(*m_radius))) : u"Any"_s;
}

void LocationFilterController::open()
{
    startDetached(openAsync(), u"LocationFilterController open"_s);
}

QCoro::Task<void> LocationFilterController::openAsync()
{
    if (m_service) {
        m_country = m_service->country();
        m_state = m_service->state();
        m_city = m_service->city();
        m_radius = m_service->radiusKm();
        m_sortBy = m_service->sortBy();
        emit valuesChanged();
    }
    auto load = loadCountries();
    co_await std::move(load);
}

QCoro::Task<void> LocationFilterController::loadCountries()
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    beginLoad();
    auto request = GeoApi::getCountries();
    const Json list = co_await std::move(request);
    if (!guard)
        co_return;
    m_countries = toList(list);
    endLoad();
    emit listsChanged();
    if (!m_country || m_countries.isEmpty())
        co_return;
    for (const QVariant& v : std::as_const(m_countries)) {
        const QVariantMap c = v.toMap();
        if (text(c, u"name"_s) == *m_country || text(c, u"iso2"_s) == *m_country) {
            m_countryId = text(c, u"id"_s);
            auto states = loadStates(*m_countryId);
            co_await std::move(states);
            break;
        }
    }
}

QCoro::Task<void> LocationFilterController::loadStates(QString countryId)
{
    TaskGuard guard = m_tasks.latest(m_stateLoads, SessionBound::Any);
    beginLoad();
    auto request = GeoApi::getStates(countryId);
    const Json list = co_await std::move(request);
    if (!guard.ownerAlive())
        co_return;
    endLoad();
    if (!guard)
        co_return;   // another country was chosen meanwhile
    m_states = toList(list);
    emit listsChanged();
    if (!m_state || m_states.isEmpty())
        co_return;
    for (const QVariant& v : std::as_const(m_states)) {
        const QVariantMap s = v.toMap();
        if (text(s, u"name"_s) == *m_state) {
            m_stateId = text(s, u"id"_s);
            auto cities = loadCities(*m_stateId);
            co_await std::move(cities);
            break;
        }
    }
}

QCoro::Task<void> LocationFilterController::loadCities(QString stateId)
{
    TaskGuard guard = m_tasks.latest(m_cityLoads, SessionBound::Any);
    beginLoad();
    auto request = GeoApi::getCities(stateId);
    const Json list = co_await std::move(request);
    if (!guard.ownerAlive())
        co_return;
    endLoad();
    if (!guard)
        co_return;   // another state was chosen meanwhile
    m_cities = toList(list);
    emit listsChanged();
}

void LocationFilterController::selectCountry(const QString& name)
{
    m_country = name;
    m_countryId.reset();
    m_state.reset();
    m_stateId.reset();
    m_city.reset();
    m_states.clear();
    m_cities.clear();
    // A load for the previous country no longer counts.
    m_tasks.supersede(m_stateLoads);
    m_tasks.supersede(m_cityLoads);
    emit valuesChanged();
    emit listsChanged();
    for (const QVariant& v : std::as_const(m_countries)) {
        const QVariantMap c = v.toMap();
        if (text(c, u"name"_s) == name) {
            m_countryId = text(c, u"id"_s);
            startDetached(loadStates(*m_countryId), u"LocationFilterController states"_s);
            break;
        }
    }
}

void LocationFilterController::selectState(const QString& name)
{
    m_state = name;
    m_stateId.reset();
    m_city.reset();
    m_cities.clear();
    m_tasks.supersede(m_cityLoads);
    emit valuesChanged();
    emit listsChanged();
    for (const QVariant& v : std::as_const(m_states)) {
        const QVariantMap s = v.toMap();
        if (text(s, u"name"_s) == name) {
            m_stateId = text(s, u"id"_s);
            startDetached(loadCities(*m_stateId), u"LocationFilterController cities"_s);
            break;
        }
    }
}

void LocationFilterController::selectCity(const QString& name)
{
    m_city = name;
    emit valuesChanged();
}

void LocationFilterController::moveSlider(double value)
{
    // Steps of 5 from 5 to 100; the end means any distance.
    const double stepped = std::clamp(std::round(value / 5.0) * 5.0, 5.0, 100.0);
    m_radius = stepped >= 100.0 ? std::nullopt : std::optional<double>(stepped);
    m_sortBy = u"distance_asc"_s;
    emit valuesChanged();
}

void LocationFilterController::selectSort(const QString& key)
{
    m_sortBy = key;
    emit valuesChanged();
}

void LocationFilterController::resetAll()
{
    m_countryId.reset();
    m_country.reset();
    m_stateId.reset();
    m_state.reset();
    m_city.reset();
    m_radius.reset();
    m_sortBy = u"distance_asc"_s;
    m_states.clear();
    m_cities.clear();
    m_tasks.supersede(m_stateLoads);
    m_tasks.supersede(m_cityLoads);
    emit valuesChanged();
    emit listsChanged();
}

void LocationFilterController::apply()
{
    if (!m_service)
        return;
    m_service->setCountry(m_country);
    m_service->setState(m_state);
    m_service->setCity(m_city);
    m_service->setRadiusKm(m_radius);
    m_service->setSortBy(m_sortBy);
}
