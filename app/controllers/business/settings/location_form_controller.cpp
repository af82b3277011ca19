/*
 * Drives one location form dialog. start() reads the row id and the backend record, then restores
 * the pin, the primary flag and the geography into the shared picker state `m_geo`. It then emits
 * every change signal and launches loadGeography, which fills countries, then states, then cities.
 * Picker choices go to `m_geo`, and a chosen city may place the pin. captureTask puts a GPS fix
 * into the pin, and saveTask turns the form into a LocationInput for the settings controller's add
 * or update. Each task runs under a guard from `m_tasks` and checks it after its awaits, so
 * results arriving after close() are not applied.
 */
#include "controllers/business/settings/location_form_controller.h"

#include "api/geo_api.h"
#include "controllers/common/geo_picker.h"
#include "controllers/business/settings/staff_locations_controller.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "services/platform/geolocator.h"
#include "helpers/outside_values.h"
#include "models/listing_record.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A coordinate given as a number or as a numeric text; anything else (or a
// value that is not finite) counts as not given.
std::optional<double> coordinate(const QVariant& value)
{
    // An invalid or null variant counts as not given before any conversion is tried.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return Outside::numberOrText(value);
}

std::optional<double> coordinate(const Json& record, const char* key)
{
    // Looks up the key only in an object, so an array or scalar record yields nullopt rather than
    // failing.
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (!record.is_object() || it == record.end())
        return std::nullopt;
    // Text such as "12.5" is parsed; a JSON number such as 12.5 is read as is.
    return it->is_string() ? Outside::numberInText(*it) : Outside::number(*it);
}

// A variant id (number or text) as text.
QString variantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Falls back to the variant's own text when idLike yields nothing.
    return ListingRecord::idLike(value).value_or(value.toString());
}

// Gives nullopt for empty or non-numeric text, so that id is left out of the saved input. For
// example, " 42 " gives 42 and "abc" gives nullopt.
std::optional<qint64> integerId(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

// The two callbacks let picker changes reach QML through geographyChanged and coordinatesChanged.
LocationFormController::LocationFormController(QObject* parent)
    : QObject(parent),
      GeoPickerForm(m_tasks, u"LocationFormController"_s, [this] { emit geographyChanged(); },
                    [this] { emit coordinatesChanged(); })
{
}

void LocationFormController::start(QObject* settings, const QVariant& location, const QVariant& details)
{
    m_settings = qobject_cast<StaffLocationsController*>(settings);
    const QVariantMap row = location.toMap();
    // Set first because editing() reads it, including on the next lines.
    m_locationId = row.value(u"id"_s).toString();
    const QVariantMap record = details.toMap();
    if (record.isEmpty()) {
        // With no backend record, a new location is primary only when the settings list has no
        // locations yet, as for a business's first location.
        m_isPrimary = !editing() && m_settings && m_settings->locations().isEmpty();
    } else {
        m_geo.restorePin(coordinate(record.value(u"latitude"_s)), coordinate(record.value(u"longitude"_s)));
        // Either backend flag marks the location as primary.
        m_isPrimary = record.value(u"is_primary"_s).toBool() || record.value(u"is_default"_s).toBool();
        m_geo.restore(variantText(record.value(u"country_id"_s)), variantText(record.value(u"country"_s)),
                      variantText(record.value(u"state_id"_s)), variantText(record.value(u"state"_s)),
                      variantText(record.value(u"city_id"_s)), variantText(record.value(u"city"_s)));
    }
    // All signals fire even when nothing changed, so QML reads every property once after start.
    emit started();
    emit isPrimaryChanged();
    emit coordinatesChanged();
    emit geographyChanged();
    startDetached(loadGeography(), u"LocationFormController"_s);
}

void LocationFormController::close()
{
    // Closing the scope makes the guards of running tasks false.
    m_tasks.close();
}

QString LocationFormController::stateHint() const
{
    return states().empty() ? u"Select country first"_s : u"Select state"_s;
}

QString LocationFormController::cityHint() const
{
    return cities().empty() ? u"Select state first"_s : u"Select city"_s;
}

QString LocationFormController::coordinatesText() const
{
    const auto text = [](const std::optional<double>& v) {
        // Six decimals: 51.5 shows as "51.500000"; a missing coordinate shows "None".
        return v ? QString::number(*v, 'f', 6) : u"None"_s;
    };
    return u"Lat: "_s + text(pinLatitude()) + u" | Lng: "_s + text(pinLongitude());
}

void LocationFormController::setPrimary(bool value)
{
    // No signal is sent when the value is unchanged.
    if (value == m_isPrimary)
        return;
    m_isPrimary = value;
    emit isPrimaryChanged();
}

// ---------------------------------------------------------------- geography

QCoro::Task<void> LocationFormController::loadGeography()
{
    TaskGuard guard = m_tasks.start();
    auto countries = m_geo.loadCountries();
    co_await std::move(countries);
    // A dialog closed during the country look-up loads nothing further.
    if (!guard)
        co_return;
    // A known country loads its states. A new form without one may get a default country from
    // chooseDefaultCountry, and then loads that country's states.
    if (!countryId().isEmpty()) {
        auto states = m_geo.loadStates(countryId(), true);
        co_await std::move(states);
    } else if (!editing() && m_geo.chooseDefaultCountry() && !countryId().isEmpty()) {
        auto states = m_geo.loadStates(countryId(), true);
        co_await std::move(states);
    }
    if (!guard)
        co_return;
    // Cities are loaded only once a state is known, so the city list stays empty otherwise.
    if (!stateId().isEmpty()) {
        auto cities = m_geo.loadCities(stateId(), true);
        co_await std::move(cities);
    }
}

void LocationFormController::chooseCountry(const QString& name)
{
    m_geo.chooseCountry(name);
}

void LocationFormController::chooseState(const QString& name)
{
    m_geo.chooseState(name);
}

void LocationFormController::chooseCity(const QString& name)
{
    const std::optional<Json> record = m_geo.chooseCity(name);
    // Nothing more happens when the choice yields no city record.
    if (!record)
        return;
    // The pin moves to the city only while no coordinates are set.
    const auto lat = coordinate(*record, "latitude");
    const auto lng = coordinate(*record, "longitude");
    // A city record missing either coordinate leaves the pin as it is.
    if (lat && lng && !pinLatitude() && !pinLongitude())
        m_geo.setPin(*lat, *lng);
}

// ---------------------------------------------------------------- GPS

void LocationFormController::captureCurrentLocation()
{
    // A second press while locating is ignored.
    if (m_locating)
        return;
    startDetached(captureTask(), u"LocationFormController"_s);
}

QCoro::Task<void> LocationFormController::captureTask()
{
    TaskGuard guard = m_tasks.start(m_locating);
    // A guard that does not hold ends the task before any permission request.
    if (!guard)
        co_return;
    const auto denied = [this, &guard](bool permanently) {
        // The guard is released before each toast on every ending path of this task.
        guard.release();
        ToastHelper::showFailure(u"Permission Denied"_s,
                                 permanently ? u"Location permissions are permanently denied"_s
                                             : u"Location permissions are denied"_s);
    };
    try {
        auto ask = GeoPicker::permission(guard);
        const auto permission = co_await std::move(ask);
        // No permission answer ends the task quietly.
        if (!permission)
            co_return;
        if (*permission == Geolocator::Permission::Denied || *permission == Geolocator::Permission::DeniedForever) {
            denied(*permission == Geolocator::Permission::DeniedForever);
            co_return;
        }
        // High accuracy; the request gives up after 10 s.
        auto current = Geolocator::getCurrentPosition(std::chrono::milliseconds(kPositionLimitMs), u"high"_s);
        const GeoFix fix = co_await std::move(current);
        // A fix arriving after close() is dropped and the pin stays unchanged.
        if (!guard)
            co_return;
        m_geo.setPin(fix.latitude, fix.longitude);
        guard.release();
        ToastHelper::show(MessageKind::Success, u"GPS Captured"_s,
                          u"Coordinates: "_s + QString::number(fix.latitude, 'f', 4) + u", "_s
                              + QString::number(fix.longitude, 'f', 4));
    } catch (const std::exception& e) {
        // A failure after close() shows nothing.
        if (!guard)
            co_return;
        guard.release();
        ToastHelper::showError(u"Failed to retrieve location: "_s + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- save

void LocationFormController::save(const QString& name, const QString& address, const QString& phone)
{
    // A second save while one runs is ignored.
    if (m_saving)
        return;
    startDetached(saveTask(name, address, phone), u"LocationFormController"_s);
}

QCoro::Task<bool> LocationFormController::saveTask(QString name, QString address, QString phone)
{
    // Checked again because saveTask is public and can be awaited without save().
    if (m_saving)
        co_return false;
    // A name of only spaces counts as empty.
    if (name.trimmed().isEmpty()) {
        ToastHelper::showError(u"Location Name is required"_s);
        co_return false;
    }
    // With no settings controller, saving returns false and shows no message.
    if (!m_settings)
        co_return false;
    TaskGuard guard = m_tasks.start(m_saving);
    if (!guard)
        co_return false;
    StaffLocationsController::LocationInput input;
    input.name = name.trimmed();
    input.address = address.trimmed();
    input.phone = phone.trimmed();
    input.isPrimary = m_isPrimary;
    // Ids that are not integers become nullopt and are left out of the request.
    input.countryId = integerId(countryId());
    input.stateId = integerId(stateId());
    input.cityId = integerId(cityId());
    input.latitude = pinLatitude();
    input.longitude = pinLongitude();
    // Captured before the await so the success text matches the route that was taken.
    const bool edit = editing();
    bool ok = false;
    try {
        if (edit) {
            auto task = m_settings->updateLocationDetails(m_locationId, input);
            ok = co_await std::move(task);
        } else {
            auto task = m_settings->addLocationDetails(input);
            ok = co_await std::move(task);
        }
    } catch (const std::exception& e) {
        // An exception leaves ok false and is only logged here.
        debugLog(u"Error saving location: "_s + QString::fromUtf8(e.what()));
    }
    // A dialog closed meanwhile shows nothing.
    if (!guard)
        co_return ok;
    guard.release();
    // A failure shows nothing here, because the settings controller's own handling reports
    // outcomes.
    if (ok) {
        ToastHelper::showSuccess(edit ? u"Location updated successfully"_s : u"Location added successfully"_s);
        emit saved();
    }
    co_return ok;
}
