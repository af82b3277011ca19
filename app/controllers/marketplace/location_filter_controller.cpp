/*
 * Backs the location filter. On open it copies the saved country, state, city, radius and sort
 * from the user location service. The user changes them here, and they are written back only by
 * apply. m_geo holds the geography lists; its change callback rebuilds the three picker entry
 * lists and emits listsChanged and valuesChanged. Any change to the lists, the values or the
 * loading flag also emits hintsChanged, so the hint texts follow. An empty radius stands for any
 * distance.
 */
#include "controllers/marketplace/location_filter_controller.h"

#include "api/api_types.h"
#include "controllers/common/geo_picker_items.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "services/location/user_location_service.h"

#include <cmath>

using namespace Qt::StringLiterals;

using GeoPickerItems::member;

namespace {
// A searchable picker's entry: id, name and, when not empty, subtitle.
QVariantMap entry(const QString& id, const QString& name, const QString& subtitle)
{
    QVariantMap m{{u"id"_s, id}, {u"name"_s, name}};
    if (!subtitle.isEmpty())
        m.insert(u"subtitle"_s, subtitle);
    return m;
}

// The picker's entries of a list's records, keyed by name.
template<typename Entry>
QVariantList entries(const Json& list, Entry make)
{
    QVariantList out;
    for (const Json& record : list)
        if (record.is_object())
            out.append(make(record, jsonText(record, "name")));
    return out;
}

// Geography records as QML maps; ids as text.
QVariantList records(const Json& list)
{
    QVariantList out;
    for (const Json& record : list) {
        QVariantMap m = toVariant(record).toMap();
        // Only a record that already has an id gets it rewritten as text; records without one gain
        // no id.
        if (m.contains(u"id"_s))
            m.insert(u"id"_s, member(record, "id"));
        out.append(m);
    }
    return out;
}
} // namespace

LocationFilterController::LocationFilterController(UserLocationService* service, QObject* parent)
    : Controller(parent), m_service(service ? service : ServiceRegistry::instance().find<UserLocationService>()),
      m_geo(m_tasks, u"LocationFilterController"_s, [this] { geographyChanged(); }, [] {}, SessionBound::Any,
            [this] { emit isLoadingChanged(); })
{
    connect(this, &LocationFilterController::listsChanged, this, &LocationFilterController::hintsChanged);
    connect(this, &LocationFilterController::valuesChanged, this, &LocationFilterController::hintsChanged);
    connect(this, &LocationFilterController::isLoadingChanged, this, &LocationFilterController::hintsChanged);
}

QObject* LocationFilterController::locationServiceObject() const
{
    return m_service.data();
}

void LocationFilterController::geographyChanged()
{
    m_countryEntries->setEntries(entries(m_geo.countries(), [](const Json& country, const QString& name) {
        const QString emoji = member(country, "emoji");
        // Each entry's id is the country name, because selection goes by name through
        // chooseCountryName. The label puts the emoji before the name when there is one, and the
        // subtitle is the ISO2 code.
        return entry(name, emoji.isEmpty() ? name : emoji + u" "_s + name, member(country, "iso2"));
    }));
    m_stateEntries->setEntries(entries(m_geo.states(), [](const Json& state, const QString& name) {
        return entry(name, name, member(state, "state_code"));
    }));
    m_cityEntries->setEntries(
        entries(m_geo.cities(), [](const Json&, const QString& name) { return entry(name, name, QString()); }));
    emit listsChanged();
    emit valuesChanged();
}

// Read whole by their callers: built on each read.
QVariantList LocationFilterController::countries() const
{
    return records(m_geo.countries());
}

QVariantList LocationFilterController::states() const
{
    return records(m_geo.states());
}

QVariantList LocationFilterController::cities() const
{
    return records(m_geo.cities());
}

QString LocationFilterController::countryHint() const
{
    return isLoading() ? u"Loading countries..."_s : u"Select Country"_s;
}

QString LocationFilterController::stateHint() const
{
    if (stateEnabled())
        return u"Select State"_s;
    // When states are disabled: with no country chosen the hint is "Select Country first", and
    // with a country chosen it is "No states available".
    return m_geo.countryName().isEmpty() ? u"Select Country first"_s : u"No states available"_s;
}

QString LocationFilterController::cityHint() const
{
    // "Select State first" shows only when cities are disabled and no state is chosen; in every
    // other case the hint is "Select City".
    return (!cityEnabled() && m_geo.stateName().isEmpty()) ? u"Select State first"_s : u"Select City"_s;
}

QString LocationFilterController::radiusText() const
{
    // The radius is truncated, not rounded: a saved radius of 12.9 reads "Within 12 km".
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
        // Only the saved names are restored here; the other arguments are passed empty. The
        // countries load afterwards.
        m_geo.restore({}, m_service->country().value_or(QString()), {}, m_service->state().value_or(QString()), {},
                      m_service->city().value_or(QString()));
        m_radius = m_service->radiusKm();
        m_sortBy = m_service->sortBy();
        emit valuesChanged();
    }
    auto load = m_geo.loadCountriesFollowingNames();
    co_await std::move(load);
}

void LocationFilterController::selectCountry(const QString& name)
{
    m_geo.chooseCountryName(name);
}

void LocationFilterController::selectState(const QString& name)
{
    m_geo.chooseStateName(name);
}

void LocationFilterController::selectCity(const QString& name)
{
    m_geo.chooseCityName(name);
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
    m_radius.reset();
    m_sortBy = u"distance_asc"_s;
    m_geo.clearChoice();
}

void LocationFilterController::apply()
{
    // With no service, the choices stay in this controller and nothing is saved.
    if (!m_service)
        return;
    m_service->setCountry(optText(m_geo.countryName()));
    m_service->setState(optText(m_geo.stateName()));
    m_service->setCity(optText(m_geo.cityName()));
    // A radius left at any distance is written as empty.
    m_service->setRadiusKm(m_radius);
    m_service->setSortBy(m_sortBy);
}
