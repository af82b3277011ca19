/*
 * Backs a location form dialog: start() seeds the id, primary flag, pin and country/state/city
 * choices from a details map, then loadGeography fetches countries and, in a chain, the states and
 * cities of the choices already made. Choosing a country or a state reloads the next list and,
 * once that answer arrives, clears the choices below it; choosing a city may move an unset pin to
 * the city's coordinates. GPS capture and save run as detached tasks holding TaskGuards from
 * m_tasks, which are checked after every await so that close() stops their answers from being
 * applied. Save turns the form into a LocationInput for the StaffLocationsController given to
 * start().
 */
#include "controllers/business/location_form_controller.h"

#include "api/geo_api.h"
#include "controllers/business/geo_picker_items.h"
#include "controllers/business/settings/staff_locations_controller.h"
#include "core/async.h"
#include "core/log.h"
#include "core/snackbar.h"
#include "services/platform/geolocator.h"

#include <QColor>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Background for failure snackbars; kGreen below is used for success snackbars.
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kGreen = 0xFF4CAF50;

// Every snackbar of the form goes through here, with white text on the given background.
void showMessage(const QString& title, const QString& message, QRgb background)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.backgroundColor = QColor::fromRgba(background);
    options.textColor = Qt::white;
    Snackbar::instance()->show(options);
}

using GeoPickerItems::byName;
using GeoPickerItems::idText;
using GeoPickerItems::member;
using GeoPickerItems::pickerItems;

// A coordinate given as a number or as a numeric text; anything else (or a
// value that is not finite) counts as not given.
std::optional<double> coordinate(const QVariant& value)
{
    // An invalid or null variant is treated as not given before any conversion is tried.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // Text is trimmed first, so " 6.5 " gives 6.5 and "abc" gives nothing; non-finite results are
    // rejected on the next line.
    const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A record that is not an object, a missing key, or a value that is neither a number nor a string
// counts as not given. Both accepted kinds go through the variant overload, so text gets the same
// trimming and finiteness checks.
std::optional<double> coordinate(const Json& record, const char* key)
{
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (!record.is_object() || it == record.end())
        return std::nullopt;
    if (it->is_number())
        return coordinate(QVariant(it->get<double>()));
    if (it->is_string())
        return coordinate(QVariant(QString::fromStdString(it->get<std::string>())));
    return std::nullopt;
}

// A variant id (number or text) as text.
QString variantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // A whole double such as 42.0 becomes "42". The 1e15 bound keeps the value inside the range
    // where a double holds every integer exactly, so the qint64 cast does not change it.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
    }
    return value.toString();
}

// Parses trimmed text as a 64-bit id: " 17 " gives 17, while "", "17a" and "abc" give nothing.
std::optional<qint64> integerId(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

LocationFormController::LocationFormController(QObject* parent)
    : QObject(parent)
{
}

void LocationFormController::start(QObject* settings, const QVariant& location, const QVariant& details)
{
    // Any object that is not a StaffLocationsController leaves m_settings null; saveTask then
    // returns false without sending anything.
    m_settings = qobject_cast<StaffLocationsController*>(settings);
    const QVariantMap row = location.toMap();
    m_locationId = row.value(u"id"_s).toString();
    const QVariantMap record = details.toMap();
    if (record.isEmpty()) {
        // With no details, a new location starts as primary only when the settings page lists no
        // locations yet.
        m_isPrimary = !editing() && m_settings && m_settings->locations().isEmpty();
    } else {
        m_latitude = coordinate(record.value(u"latitude"_s));
        m_longitude = coordinate(record.value(u"longitude"_s));
        // Either flag in the record marks the location as primary.
        m_isPrimary = record.value(u"is_primary"_s).toBool() || record.value(u"is_default"_s).toBool();
        m_countryId = variantText(record.value(u"country_id"_s));
        m_countryName = variantText(record.value(u"country"_s));
        m_stateId = variantText(record.value(u"state_id"_s));
        m_stateName = variantText(record.value(u"state"_s));
        m_cityId = variantText(record.value(u"city_id"_s));
        m_cityName = variantText(record.value(u"city"_s));
    }
    // All four signals fire regardless of which branch ran, so the page rereads every field after
    // start().
    emit started();
    emit isPrimaryChanged();
    emit coordinatesChanged();
    emit geographyChanged();
    // Lists are fetched after the fields are set, so loadGeography can see any preset country and
    // state ids.
    startDetached(loadGeography(), u"LocationFormController"_s);
}

void LocationFormController::close()
{
    m_tasks.close();
}

QVariantList LocationFormController::countryItems() const
{
    return pickerItems(m_countries, "iso2");
}

QVariantList LocationFormController::stateItems() const
{
    return pickerItems(m_states);
}

QVariantList LocationFormController::cityItems() const
{
    return pickerItems(m_cities);
}

QString LocationFormController::stateHint() const
{
    // The hint depends on whether the list is loaded, not on whether a choice exists.
    return m_states.empty() ? u"Select country first"_s : u"Select state"_s;
}

QString LocationFormController::cityHint() const
{
    return m_cities.empty() ? u"Select state first"_s : u"Select city"_s;
}

QString LocationFormController::coordinatesText() const
{
    const auto text = [](const std::optional<double>& v) {
        // Six decimals, or "None" when unset; for example "Lat: 6.524379 | Lng: None".
        return v ? QString::number(*v, 'f', 6) : u"None"_s;
    };
    return u"Lat: "_s + text(m_latitude) + u" | Lng: "_s + text(m_longitude);
}

void LocationFormController::setPrimary(bool value)
{
    // An unchanged value emits nothing.
    if (value == m_isPrimary)
        return;
    m_isPrimary = value;
    emit isPrimaryChanged();
}

// ---------------------------------------------------------------- geography

QCoro::Task<void> LocationFormController::loadGeography()
{
    TaskGuard guard = m_tasks.start();
    auto countriesTask = GeoApi::getCountries();
    // States and cities load only after this answer arrives, in the order country, state, city.
    const Json countries = co_await std::move(countriesTask);
    if (!guard)
        co_return;
    // A non-array answer becomes an empty list instead of being kept as it is.
    m_countries = countries.is_array() ? countries : Json::array();
    emit geographyChanged();
    if (!m_countryId.isEmpty()) {
        // keepChoice is true, so an edited record's state and city survive the states answer.
        auto states = loadStates(m_countryId, true);
        co_await std::move(states);
    } else if (!editing() && !m_countries.empty()) {
        const Json* chosen = nullptr;
        for (const auto& c : m_countries)
            if (c.is_object() && jsonText(c, "iso2") == u"NG"_s) {
                chosen = &c;
                break;
            }
        if (!chosen)
            chosen = &m_countries.front();
        m_countryId = member(*chosen, "id");
        m_countryName = jsonText(*chosen, "name");
        emit geographyChanged();
        if (!m_countryId.isEmpty()) {
            auto states = loadStates(m_countryId, true);
            co_await std::move(states);
        }
    }
    // Checked again because the states load awaited and the form may have closed meanwhile.
    if (!guard)
        co_return;
    if (!m_stateId.isEmpty()) {
        // Also passes keepChoice, so the state's cities load without clearing the city taken from
        // the record.
        auto cities = loadCities(m_stateId, true);
        co_await std::move(cities);
    }
}

QCoro::Task<void> LocationFormController::loadStates(QString countryId, bool keepChoice)
{
    // Only the latest look-up's answer is applied.
    TaskGuard guard = m_tasks.latest(m_stateLoads);
    auto task = GeoApi::getStates(countryId);
    const Json states = co_await std::move(task);
    if (!guard)
        co_return;
    m_states = states.is_array() ? states : Json::array();
    // A false keepChoice means the user picked a new country, so its old state, city and cities
    // list no longer apply.
    if (!keepChoice) {
        m_stateId.clear();
        m_stateName.clear();
        m_cityId.clear();
        m_cityName.clear();
        m_cities = Json::array();
        m_tasks.latest(m_cityLoads);   // a cities answer of the old state is dropped
    }
    emit geographyChanged();
}

QCoro::Task<void> LocationFormController::loadCities(QString stateId, bool keepChoice)
{
    TaskGuard guard = m_tasks.latest(m_cityLoads);
    auto task = GeoApi::getCities(stateId);
    const Json cities = co_await std::move(task);
    if (!guard)
        co_return;
    m_cities = cities.is_array() ? cities : Json::array();
    // Same reset one level down: a newly picked state drops the city choice.
    if (!keepChoice) {
        m_cityId.clear();
        m_cityName.clear();
    }
    emit geographyChanged();
}

void LocationFormController::chooseCountry(const QString& name)
{
    const Json* found = byName(m_countries, name);
    if (!found)
        return;
    const Json record = *found;
    m_countryId = member(record, "id");
    m_countryName = jsonText(record, "name");
    emit geographyChanged();
    // An empty id loads no states, so the states list from an earlier country stays as it was.
    if (!m_countryId.isEmpty())
        startDetached(loadStates(m_countryId, false), u"LocationFormController"_s);
}

void LocationFormController::chooseState(const QString& name)
{
    const Json* found = byName(m_states, name);
    if (!found)
        return;
    const Json record = *found;
    m_stateId = member(record, "id");
    m_stateName = jsonText(record, "name");
    emit geographyChanged();
    if (!m_stateId.isEmpty())
        startDetached(loadCities(m_stateId, false), u"LocationFormController"_s);
}

void LocationFormController::chooseCity(const QString& name)
{
    const Json* found = byName(m_cities, name);
    if (!found)
        return;
    const Json record = *found;
    m_cityId = member(record, "id");
    m_cityName = jsonText(record, "name");
    emit geographyChanged();
    // The pin moves to the city only while no coordinates are set.
    const auto lat = coordinate(record, "latitude");
    const auto lng = coordinate(record, "longitude");
    // Both coordinates are required: a city with only a latitude leaves the pin where it is, and
    // an existing pin on either axis is never overwritten.
    if (lat && lng && !m_latitude && !m_longitude)
        setPin(*lat, *lng);
}

void LocationFormController::setPin(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    emit coordinatesChanged();
}

// ---------------------------------------------------------------- GPS

void LocationFormController::captureCurrentLocation()
{
    // A second press while a capture runs does nothing.
    if (m_locating)
        return;
    startDetached(captureTask(), u"LocationFormController"_s);
}

QCoro::Task<void> LocationFormController::captureTask()
{
    // A false guard means no capture was started, and the task ends without asking for permission.
    TaskGuard guard = m_tasks.start(m_locating);
    if (!guard)
        co_return;
    // Each ending that shows a snackbar releases the guard first, as the success and error paths
    // below also do.
    const auto denied = [this, &guard](bool permanently) {
        guard.release();
        showMessage(u"Permission Denied"_s,
                    permanently ? u"Location permissions are permanently denied"_s : u"Location permissions are denied"_s,
                    kRed);
    };
    try {
        auto check = Geolocator::checkPermission();
        Geolocator::Permission permission = co_await std::move(check);
        if (!guard)
            co_return;
        // Denied leads to one request; only a Denied or DeniedForever answer to it stops the
        // capture. DeniedForever at the check stops at once without asking, and any other
        // permission goes straight to the position request.
        if (permission == Geolocator::Permission::Denied) {
            auto ask = Geolocator::requestPermission();
            permission = co_await std::move(ask);
            if (!guard)
                co_return;
            if (permission == Geolocator::Permission::Denied || permission == Geolocator::Permission::DeniedForever) {
                denied(permission == Geolocator::Permission::DeniedForever);
                co_return;
            }
        } else if (permission == Geolocator::Permission::DeniedForever) {
            denied(true);
            co_return;
        }
        // High accuracy; the request gives up after 10 s.
        auto current = Geolocator::getCurrentPosition(std::chrono::milliseconds(kPositionLimitMs), u"high"_s);
        const GeoFix fix = co_await std::move(current);
        if (!guard)
            co_return;
        // The fix replaces any pin, including one set from a city.
        m_latitude = fix.latitude;
        m_longitude = fix.longitude;
        emit coordinatesChanged();
        guard.release();
        showMessage(u"GPS Captured"_s,
                    u"Coordinates: "_s + QString::number(fix.latitude, 'f', 4) + u", "_s
                        + QString::number(fix.longitude, 'f', 4),
                    kGreen);
    } catch (const std::exception& e) {
        // An error raised after the form has closed is dropped without a snackbar.
        if (!guard)
            co_return;
        guard.release();
        showMessage(u"Error"_s, u"Failed to retrieve location: "_s + QString::fromUtf8(e.what()), kRed);
    }
}

// ---------------------------------------------------------------- save

void LocationFormController::save(const QString& name, const QString& address, const QString& phone)
{
    // Presses while a save runs are ignored; saveTask checks the flag again for callers that await
    // it directly.
    if (m_saving)
        return;
    startDetached(saveTask(name, address, phone), u"LocationFormController"_s);
}

QCoro::Task<bool> LocationFormController::saveTask(QString name, QString address, QString phone)
{
    if (m_saving)
        co_return false;
    // Validation runs before the guard is taken, so an empty name only shows the snackbar and
    // never sets m_saving.
    if (name.trimmed().isEmpty()) {
        showMessage(u"Error"_s, u"Location Name is required"_s, kRed);
        co_return false;
    }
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
    // Ids are sent as integers; an empty or non-numeric id is sent as not given.
    input.countryId = integerId(m_countryId);
    input.stateId = integerId(m_stateId);
    input.cityId = integerId(m_cityId);
    input.latitude = m_latitude;
    input.longitude = m_longitude;
    // Captured before the await so the success text matches the request that was sent.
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
        debugLog(u"Error saving location: "_s + QString::fromUtf8(e.what()));
    }
    // A dialog closed meanwhile shows nothing.
    if (!guard)
        co_return ok;
    guard.release();
    if (ok) {
        showMessage(u"Success"_s, edit ? u"Location updated successfully"_s : u"Location added successfully"_s,
                    kGreen);
        // saved() is emitted only for an accepted save while the form is still open.
        emit saved();
    }
    co_return ok;
}
