/*
 * Holds the shopper's position, its label and the marketplace filters, and finds the position in
 * stages. onInit starts loadSavedLocation, which uses stored coordinates when both read as numbers
 * and otherwise calls detectLocation. That tries detectByGps and, when it finds nothing or throws,
 * detectLocationByIp. Each success ends in saveLocation, which sets position, label and distance
 * sort and writes them back to the store. Each filter setter compares hasActiveFilter before and
 * after, so hasActiveFilterChanged fires only on a flip. Each coroutine takes a TaskGuard and
 * stops once it is falsy.
 */
#include "services/location/user_location_service.h"

#include "api/geo_api.h"
#include "core/async.h"
#include "core/log.h"
#include "services/platform/geolocator.h"
#include "storage/session_manager.h"

#include <QSettings>
#include <cmath>

#include "engine/method_channel.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {
const QString kLatKey = u"user_lat"_s;
const QString kLngKey = u"user_lng"_s;
const QString kLabelKey = u"user_location_label"_s;

// An invalid, null or empty value gives nothing, so setting "" from QML clears the filter instead
// of storing an empty string.
std::optional<QString> textOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An invalid or null variant gives nothing, which clears the radius when used by setRadiusValue;
// what counts as a number is left to Outside::numberOrText.
std::optional<double> numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // A number, or a text holding one.
    return Outside::numberOrText(v);
}

// A member that memberOf does not find gives nothing, so a partial answer fails the coordinate
// check in detectLocationByIp.
std::optional<double> jsonNumber(const Json& data, const char* key)
{
    const Json* value = Outside::memberOf(data, key);
    return value ? Outside::number(*value) : std::nullopt;
}

// A missing or non-string member gives an empty string, which estimatedLabel treats as absent.
QString textAt(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

UserLocationService::UserLocationService(QObject* parent, std::chrono::milliseconds gpsTimeLimit)
    : Controller(parent), m_gpsTimeLimit(gpsTimeLimit)
{
}

void UserLocationService::onInit()
{
    startDetached(loadSavedLocation(), u"UserLocationService load saved location"_s);
}

bool UserLocationService::hasActiveFilter() const
{
    // The optionals are tested for presence, not value, so any region or any radius, even 0,
    // counts as active.
    if (m_country || m_state || m_city || m_radiusKm)
        return true;
    // With no region or radius, the filter is active only under "distance_asc"; any other sort key
    // makes it false.
    return m_sortBy == QLatin1String("distance_asc");
}

void UserLocationService::notifyFilter(bool before)
{
    // Takes the answer from before the change, so the signal fires only when the answer flips,
    // e.g. on the first region set while the sort is not "distance_asc".
    if (hasActiveFilter() != before)
        emit hasActiveFilterChanged();
}

void UserLocationService::setCountry(const std::optional<QString>& value)
{
    // Equal values, nullopt to nullopt included, return early so a no-op emits nothing.
    if (value == m_country)
        return;
    const bool before = hasActiveFilter();
    m_country = value;
    emit countryChanged();
    notifyFilter(before);
}

void UserLocationService::setState(const std::optional<QString>& value)
{
    if (value == m_state)
        return;
    const bool before = hasActiveFilter();
    m_state = value;
    emit stateChanged();
    notifyFilter(before);
}

void UserLocationService::setCity(const std::optional<QString>& value)
{
    if (value == m_city)
        return;
    const bool before = hasActiveFilter();
    m_city = value;
    emit cityChanged();
    notifyFilter(before);
}

void UserLocationService::setRadiusKm(const std::optional<double>& value)
{
    if (value == m_radiusKm)
        return;
    const bool before = hasActiveFilter();
    m_radiusKm = value;
    emit radiusKmChanged();
    notifyFilter(before);
}

void UserLocationService::setSortBy(const QString& value)
{
    if (value == m_sortBy)
        return;
    const bool before = hasActiveFilter();
    m_sortBy = value;
    emit sortByChanged();
    notifyFilter(before);
}

void UserLocationService::setCountryValue(const QVariant& v) { setCountry(textOf(v)); }
void UserLocationService::setStateValue(const QVariant& v) { setState(textOf(v)); }
void UserLocationService::setCityValue(const QVariant& v) { setCity(textOf(v)); }
void UserLocationService::setRadiusValue(const QVariant& v) { setRadiusKm(numberOf(v)); }

// Each coordinate signals only when it changed, so moving along one axis leaves the other's signal
// quiet.
void UserLocationService::setPosition(double latitude, double longitude)
{
    if (m_latitude != latitude) {
        m_latitude = latitude;
        emit latitudeChanged();
    }
    if (m_longitude != longitude) {
        m_longitude = longitude;
        emit longitudeChanged();
    }
}

void UserLocationService::setLocationLabel(const QString& label)
{
    if (label == m_locationLabel)
        return;
    m_locationLabel = label;
    emit locationLabelChanged();
}

void UserLocationService::setDetecting(bool value)
{
    if (value == m_isDetecting)
        return;
    m_isDetecting = value;
    emit isDetectingChanged();
}

QCoro::Task<void> UserLocationService::loadSavedLocation()
{
    QSettings* prefs = SessionManager::preferences();
    if (prefs) {
        // Both coordinates must read as numbers; if either fails, detection runs instead.
        const auto lat = numberOf(prefs->value(kLatKey));
        const auto lng = numberOf(prefs->value(kLngKey));
        if (lat && lng) {
            const QString stored = prefs->value(kLabelKey).toString();
            setPosition(*lat, *lng);
            // contains() is checked rather than emptiness, so a stored empty label stays empty and
            // only a missing key gives the fallback.
            setLocationLabel(prefs->contains(kLabelKey) ? stored : u"Nearby Store Area"_s);
            setSortBy(u"distance_asc"_s);
            co_return;
        }
    }
    co_await detectLocation();
}

QCoro::Task<bool> UserLocationService::detectByGps(bool force)
{
    // Throws on any failure of the platform; the caller falls back. False
    // as well once the service has gone (the caller asks its own guard).
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // Opening the settings does not re-check the enabled state; the permission check below decides
    // whether a fix is attempted.
    const bool enabled = co_await Geolocator::isLocationServiceEnabled();
    if (!guard)
        co_return false;
    if (!enabled && force) {
        co_await Geolocator::openLocationSettings();
        if (!guard)
            co_return false;
    }
    Geolocator::Permission permission = co_await Geolocator::checkPermission();
    if (!guard)
        co_return false;
    // Only Denied is asked again, and only when forced; any status other than WhileInUse or Always
    // ends in false.
    if (permission == Geolocator::Permission::Denied && force) {
        permission = co_await Geolocator::requestPermission();
        if (!guard)
            co_return false;
    }
    if (permission != Geolocator::Permission::WhileInUse && permission != Geolocator::Permission::Always)
        co_return false;
    // m_gpsTimeLimit, 8000 ms by default, bounds the wait for a fix.
    const GeoFix fix = co_await Geolocator::getCurrentPosition(m_gpsTimeLimit);
    if (!guard)
        co_return false;
    // NaN or infinite coordinates are thrown as a MethodError, so detectLocation logs them and
    // falls back to the network estimate.
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude))
        throw engine::MethodError(u"unavailable"_s, u"The position is not a number"_s);
    setPosition(fix.latitude, fix.longitude);
    co_return true;
}

QCoro::Task<bool> UserLocationService::detectLocation(bool forceGpsRequest)
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // isDetecting stays true into detectLocationByIp when GPS fails; that method clears it on
    // success and on failure.
    setDetecting(true);
    bool found = false;
    try {
        // Both exception kinds are logged and count as no fix; a false result with a live guard
        // also falls through to the IP estimate.
        auto gps = detectByGps(forceGpsRequest);
        found = co_await std::move(gps);
    } catch (const engine::MethodError& e) {
        if (!guard)
            co_return false;
        debugLog(u"GPS detection failed, falling back to IP: "_s + e.code() + u": "_s + e.message());
    } catch (const std::exception& e) {
        if (!guard)
            co_return false;
        debugLog(u"GPS detection failed, falling back to IP: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return false;
    if (found) {
        setLocationLabel(u"Current Location"_s);
        // found is true only after detectByGps called setPosition, so both optionals hold values
        // here.
        auto save = saveLocation(u"Current Location"_s, *m_latitude, *m_longitude);
        co_await std::move(save);
        if (!guard)
            co_return false;
        setDetecting(false);
        co_return true;
    }
    auto ip = detectLocationByIp();
    co_return co_await std::move(ip);
}

QCoro::Task<bool> UserLocationService::detectLocationByIp()
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    setDetecting(true);
    auto request = GeoApi::detectLocationByIp();
    const std::optional<Json> data = co_await std::move(request);
    if (!guard)
        co_return false;
    // No answer, or an answer lacking either number, leads to the failure branch.
    const auto lat = data ? jsonNumber(*data, "latitude") : std::nullopt;
    const auto lng = data ? jsonNumber(*data, "longitude") : std::nullopt;
    if (lat && lng) {
        // Example: city "Lyon", state "Rhône" and country "France" give "Lyon, Rhône"; with all
        // three empty the label becomes "Estimated Location".
        QString label = estimatedLabel(textAt(*data, "city"), textAt(*data, "state"), textAt(*data, "country"));
        if (label.isEmpty())
            label = u"Estimated Location"_s;
        setPosition(*lat, *lng);
        setLocationLabel(label);
        auto save = saveLocation(label, *lat, *lng);
        co_await std::move(save);
        if (!guard)
            co_return false;
        setDetecting(false);
        co_return true;
    }
    debugLog(data ? u"IP Location detection failed: the answer has no coordinates"_s
                  : u"IP Location detection failed: no usable answer"_s);
    // The placeholder is replaced only while the label still reads kDetecting, so a label already
    // shown is kept when the estimate fails.
    if (m_locationLabel == kDetecting)
        setLocationLabel(u"Select Location"_s);
    setDetecting(false);
    co_return false;
}

QCoro::Task<void> UserLocationService::saveLocation(const QString& label, double latitude, double longitude)
{
    // Position, label and sort change in memory first, so the UI updates even when there is no
    // preferences store.
    setPosition(latitude, longitude);
    setLocationLabel(label);
    setSortBy(u"distance_asc"_s);
    if (QSettings* prefs = SessionManager::preferences()) {
        prefs->setValue(kLatKey, latitude);
        prefs->setValue(kLngKey, longitude);
        prefs->setValue(kLabelKey, label);
        prefs->sync();   // a failure of the store leaves the values in memory
    }
    co_return;
}

void UserLocationService::detectLocationForced()
{
    // The guard is taken at the call and passed in; forcedDetectionFinished fires only if it still
    // holds when detection ends.
    startDetached([](UserLocationService* self, TaskGuard guard) -> QCoro::Task<void> {
        auto run = self->detectLocation(true);
        const bool found = co_await std::move(run);
        if (guard)
            emit self->forcedDetectionFinished(found);
    }(this, m_tasks.start(SessionBound::Any)), u"UserLocationService forced detection"_s);
}

// Examples: ("Paris", "Île-de-France", "France") gives "Paris, Île-de-France"; ("", "Texas",
// "USA") gives "Texas"; ("Austin", "Austin", "USA") gives "Austin"; ("", "", "USA") gives "USA".
QString UserLocationService::estimatedLabel(const QString& city, const QString& state, const QString& country)
{
    QString label = !city.isEmpty() ? city : state;
    if (!state.isEmpty() && !city.isEmpty() && state != city)
        return city + u", "_s + state;
    if (!country.isEmpty() && label.isEmpty())
        return country;
    return label;
}
