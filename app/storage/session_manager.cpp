/*
 * Keeps the signed-in session in one process-wide State. The two tokens live in memory and are
 * mirrored to a credential store, while profile values and lasting choices go to an INI
 * preferences file. initSharedPrefrence must run first: until it sets loaded, text getters answer
 * empty and the profile, flag and attribution setters do nothing. Token changes go through
 * persistToken, which queues them so that a single detached coroutine applies them to the store in
 * order; flushTokenWrites waits for that queue. Changes a view may show emit
 * SessionNotifier::changed, and each clear method advances the generation that running tasks
 * compare against.
 */
#include "storage/session_manager.h"
#include "vendrova/json.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/private_files.h"
#include "helpers/json_depth.h"
#include "storage/token_store.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <deque>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

// initSharedPrefrence reads these entry names and persistToken writes them, so renaming one leaves
// an already-stored token unread.
const QString kAuthEntry = u"auth"_s;
const QString kRefreshEntry = u"refreshToken"_s;

} // namespace

// Named, not file-local: a coroutine's frame holds one.
namespace SessionStore {
// loaded gates the preference getters and setters; auth and refresh are the in-memory copies that
// the token getters answer from without touching the store.
struct State {
    bool loaded = false;
    QString auth;
    QString refresh;
    std::unique_ptr<QSettings> prefs;
    std::shared_ptr<TokenStore> store;
    SessionNotifier* notifier = nullptr;
    quint64 generation = 0;   // never reset: late work of any earlier session stays stale
};
} // namespace SessionStore

namespace {

using SessionStore::State;

State& state()
{
    static State s;
    return s;
}

// Claims copied by setAuth, in this order.
const std::pair<const char*, const char*> kClaims[] = {
    {"sub", "userId"},
    {"business_name", "businessName"},
    {"role", "userRole"},
    {"user_name", "userName"},
    {"user_email", "userEmail"},
    {"first_name", "userFirstName"},
    {"last_name", "userLastName"},
    {"phone", "userPhone"},
    {"phone_country_code", "userPhoneCountryCode"},
    {"business_id", "businessId"},
};

// Keys clearSession removes; the others outlive the session.
const char* const kSessionKeys[] = {
    "businessName", "userRole", "userName", "userEmail", "userFirstName", "userLastName",
    "userPhone", "userPhoneCountryCode", "businessId", "userCurrency", "userAvatarUrl", "isEmailVerified",
};

// Token writes reach the credential store one after another, in the order
// they were made: a sign-out followed at once by a sign-in must not let the
// removal land after the new token.
struct TokenWrites {
    // Each pair is an entry name and its value; an empty value means remove the entry.
    std::deque<std::pair<QString, QString>> pending;
    // True from the moment a drainer is started until it finds the queue empty, so persistToken
    // starts at most one drainer at a time and flushTokenWrites can poll it.
    bool running = false;
};

TokenWrites& tokenWrites()
{
    static TokenWrites w;
    return w;
}

// Awaits each write before popping the next, so writes land in queue order; writes queued while it
// waits are picked up by the same loop.
QCoro::Task<void> drainTokenWrites()
{
    TokenWrites& w = tokenWrites();
    while (!w.pending.empty()) {
        auto [entry, value] = w.pending.front();
        w.pending.pop_front();
        // The store is looked up for each write, so one replaced or reset meanwhile takes effect;
        // with none, the write is dropped.
        auto store = state().store;
        if (!store)
            continue;
        try {
            if (value.isEmpty())
                co_await store->remove(entry);
            else
                co_await store->write(entry, value);
        } catch (const std::exception& e) {
            // A failed write is logged and skipped; later writes still run and the in-memory token
            // keeps its new value.
            debugLog(u"SessionManager error: "_s + QString::fromUtf8(e.what()));
        }
    }
    w.running = false;
}

// Without a store nothing is queued, so a token set before a store exists reaches memory only.
void persistToken(const QString& entry, const QString& value)
{
    if (!state().store)
        return;
    TokenWrites& w = tokenWrites();
    w.pending.emplace_back(entry, value);
    if (w.running)
        return;
    w.running = true;
    startDetached(drainTokenWrites(), u"SessionManager"_s);
}

void notifyChanged()
{
    emit SessionManager::notifier()->changed();
}

} // namespace

bool SessionNotifier::signedIn() const
{
    return SessionManager::isLoggedIn();
}

SessionNotifier* SessionManager::notifier()
{
    if (!state().notifier)
        state().notifier = new SessionNotifier();
    return state().notifier;
}

void SessionManager::setTokenStore(std::shared_ptr<TokenStore> store)
{
    state().store = std::move(store);
}

std::shared_ptr<TokenStore> SessionManager::tokenStore()
{
    return state().store;
}

QSettings* SessionManager::preferences()
{
    State& s = state();
    if (!s.prefs) {
        // One INI file in the user's config folder.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString folder = dir + u"/Vendrova"_s;
        const QString file = folder + u"/preferences.ini"_s;
        // The e-mail, user id and role are the user's alone: the folder
        // 0700 and the file made 0600 before QSettings first writes it
        // (it keeps the mode of the file it replaces).
        if (!dir.isEmpty() && PrivateFiles::makeFolder(folder))
            PrivateFiles::prepareFile(file);
        s.prefs = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return s.prefs.get();
}

// Opens preferences before anything reads them, then uses the store from setTokenStore, or a
// KeychainTokenStore when none was set.
QCoro::Task<void> SessionManager::initSharedPrefrence()
{
    State& s = state();
    preferences();
    if (!s.store)
        s.store = std::make_shared<KeychainTokenStore>();
    QString auth;
    QString refresh;
    try {
        // If either read throws, both tokens are dropped, so a half-read pair never counts as a
        // session.
        auth = (co_await s.store->read(kAuthEntry)).value_or(QString());
        refresh = (co_await s.store->read(kRefreshEntry)).value_or(QString());
    } catch (const std::exception& e) {
        // Without the credential store nobody is signed in; the program
        // still starts.
        debugLog(u"SessionManager error: "_s + QString::fromUtf8(e.what()));
        auth.clear();
        refresh.clear();
    }
    // loaded goes true only once both tokens are in place, so a listener woken by changed sees the
    // whole session.
    s.auth = auth;
    s.refresh = refresh;
    s.loaded = true;
    notifyChanged();
}

bool SessionManager::isLoaded()
{
    return state().loaded;
}

QString SessionManager::getAuth() { return state().auth; }
QString SessionManager::getRefreshToken() { return state().refresh; }

// Unlike the profile setters it does not wait for loaded.
void SessionManager::setAuth(const QString& token)
{
    State& s = state();
    s.auth = token;
    persistToken(kAuthEntry, token);
    // An undecodable token, or an absent or null claim, leaves the stored value as it was.
    // Example: a payload of sub "u1", role 5, user_name "A" sets userId to u1, stops at role, and
    // leaves userName untouched.
    if (const auto payload = decodeJwtPayload(token)) {
        for (const auto& [claim, key] : kClaims) {
            const QJsonValue v = payload->value(QLatin1String(claim));
            if (v.isUndefined() || v.isNull())
                continue;
            // A claim that is not a text ends the copying here.
            if (!v.isString())
                break;
            preferences()->setValue(QLatin1String(key), v.toString());
        }
    }
    notifyChanged();
}

void SessionManager::setRefreshToken(const QString& token)
{
    state().refresh = token;
    persistToken(kRefreshEntry, token);
    notifyChanged();
}

std::optional<QJsonObject> SessionManager::decodeJwtPayload(const QString& token)
{
    // Only the second dot-separated part is decoded: "h.p.s" reads p, "h.p" is accepted too, and
    // text without a dot gives nullopt.
    const QStringList parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    // Base64url; a character outside that alphabet fails the whole decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = parseQtJsonOrNull(*decoded);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool SessionManager::isTokenExpired(const QString& token)
{
    if (token.isEmpty())
        return true;
    const auto payload = decodeJwtPayload(token);
    if (!payload)
        return true;
    const QJsonValue exp = payload->value(u"exp"_s);
    if (!exp.isDouble())
        return true;
    // A time beyond what a clock can hold is no expiry.
    const double seconds = exp.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e15)
        return true;
    const qint64 expiry = qint64(seconds);
    // Strictly later: with exp 1000 the token is valid at second 1000 and expired from 1001; a
    // fractional exp is truncated first.
    return Clock::currentSecsSinceEpoch() > expiry;
}

bool SessionManager::isAccessTokenExpired() { return isTokenExpired(state().auth); }
bool SessionManager::isRefreshTokenExpired() { return isTokenExpired(state().refresh); }

// Only the refresh token decides: an expired access token with a live refresh token still counts
// as signed in.
bool SessionManager::isLoggedIn()
{
    return !state().refresh.isEmpty() && !isRefreshTokenExpired();
}

QString SessionManager::text(const char* key)
{
    if (!state().loaded)
        return {};
    return preferences()->value(QLatin1String(key)).toString();
}

void SessionManager::setText(const char* key, const QString& value)
{
    if (!state().loaded)
        return;
    preferences()->setValue(QLatin1String(key), value);
    notifyChanged();
}

QString SessionManager::getUserId() { return text("userId"); }
QString SessionManager::getBusinessName() { return text("businessName"); }
QString SessionManager::getUserRole() { return text("userRole"); }
QString SessionManager::getUserName() { return text("userName"); }
QString SessionManager::getUserEmail() { return text("userEmail"); }
QString SessionManager::getUserFirstName() { return text("userFirstName"); }
QString SessionManager::getUserLastName() { return text("userLastName"); }
QString SessionManager::getUserPhone() { return text("userPhone"); }
QString SessionManager::getUserPhoneCountryCode() { return text("userPhoneCountryCode"); }
QString SessionManager::getBusinessId() { return text("businessId"); }
QString SessionManager::getUserCurrency() { return text("userCurrency"); }
QString SessionManager::getUserAvatarUrl() { return text("userAvatarUrl"); }

void SessionManager::setUserName(const QString& v) { setText("userName", v); }
void SessionManager::setUserEmail(const QString& v) { setText("userEmail", v); }
void SessionManager::setUserFirstName(const QString& v) { setText("userFirstName", v); }
void SessionManager::setUserLastName(const QString& v) { setText("userLastName", v); }
void SessionManager::setUserPhone(const QString& v) { setText("userPhone", v); }
void SessionManager::setUserPhoneCountryCode(const QString& v) { setText("userPhoneCountryCode", v); }
void SessionManager::setUserCurrency(const QString& v) { setText("userCurrency", v); }
void SessionManager::setUserAvatarUrl(const QString& v) { setText("userAvatarUrl", v); }

bool SessionManager::getIsEmailVerified()
{
    return state().loaded && preferences()->value(u"isEmailVerified"_s, false).toBool();
}

void SessionManager::setIsEmailVerified(bool value)
{
    if (!state().loaded)
        return;
    preferences()->setValue(u"isEmailVerified"_s, value);
    notifyChanged();
}

bool SessionManager::isOnboardingCompleted()
{
    return state().loaded && preferences()->value(u"onboardingCompleted"_s, false).toBool();
}

// Unlike the other setters it emits no changed signal.
void SessionManager::setOnboardingCompleted()
{
    if (!state().loaded)
        return;
    preferences()->setValue(u"onboardingCompleted"_s, true);
}

// nullopt when never saved, so a caller can tell no choice from an empty one.
std::optional<QString> SessionManager::getSavedThemeMode()
{
    if (!state().loaded || !preferences()->contains(u"themeMode"_s))
        return std::nullopt;
    return preferences()->value(u"themeMode"_s).toString();
}

// Writes even before loading and syncs at once, so the choice is on disk when the coroutine ends.
QCoro::Task<void> SessionManager::saveThemeMode(const QString& mode)
{
    preferences()->setValue(u"themeMode"_s, mode);
    preferences()->sync();
    co_return;
}

Json SessionManager::_decodeMap(const QString& text)
{
    // Members whose value is an object, in the text's order; anything that
    // does not decode to an object reads as an empty map.
    auto map = Json::object();
    const auto decoded = parseJsonOrDiscarded(text.toStdString());
    if (decoded.is_discarded() || !decoded.is_object())
        return map;
    for (const auto& [businessId, entry] : decoded.items()) {
        if (entry.is_object())
            map[businessId] = entry;
    }
    return map;
}

// The replace handler turns invalid UTF-8 in a text into U+FFFD instead of throwing.
QString SessionManager::_encodeMap(const Json& map)
{
    // Compact, keys in the map's order, JSON's escapes for texts.
    return QString::fromStdString(map.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json SessionManager::_getRawAttributionsMap()
{
    if (!state().loaded)
        return Json::object();
    const QString stored = preferences()->value(u"affiliate_attributions"_s).toString();
    if (stored.isEmpty())
        return Json::object();
    return _decodeMap(stored);
}

void SessionManager::saveAffiliateAttribution(const QString& businessId, const QString& code,
                                              const std::optional<QString>& listingId)
{
    // The code is tested before it is trimmed: blanks only are saved as "".
    if (businessId.isEmpty() || code.isEmpty() || !state().loaded)
        return;
    // The whole map is read, changed and written back; other businesses' entries stay as stored,
    // expired ones included.
    auto map = _getRawAttributionsMap();
    const qint64 now = Clock::nowUtc().toMSecsSinceEpoch();
    auto entry = Json::object();
    entry["code"] = code.trimmed().toUpper().toStdString();
    // Saved at now = 1,000,000 ms, the entry holds until 2,593,000,000 ms.
    entry["expires_at"] = now + kAttributionLifetimeMs;
    entry["timestamp"] = now;
    if (listingId)
        entry["listing_id"] = listingId->toStdString();
    // Replacing keeps the business's place in the map.
    map[businessId.toStdString()] = std::move(entry);
    preferences()->setValue(u"affiliate_attributions"_s, _encodeMap(map));
}

std::optional<QString> SessionManager::getActiveAffiliateForBusiness(const QString& businessId)
{
    if (businessId.isEmpty() || !state().loaded)
        return std::nullopt;
    auto map = _getRawAttributionsMap();
    const std::string key = businessId.toStdString();
    if (!map.contains(key))
        return std::nullopt;
    const auto& entry = map[key];
    qint64 expiresAt = 0;
    // An entry without a numeric expires_at counts as 0, so it reads as expired and is removed.
    // Floats are clamped and large unsigned values capped so the conversion stays within qint64.
    if (const auto it = entry.find("expires_at"); it != entry.end() && it->is_number())
        expiresAt = it->is_number_float() ? qint64(std::clamp(it->get<double>(), -9.0e18, 9.0e18))
                                          : it->is_number_unsigned() ? qint64(std::min<quint64>(it->get<quint64>(), INT64_MAX))
                                                                     : it->get<qint64>();
    // At exactly expires_at the entry is already expired. A live entry whose code is not a text
    // gives nullopt and is kept.
    if (Clock::nowUtc().toMSecsSinceEpoch() < expiresAt) {
        const auto code = entry.find("code");
        if (code != entry.end() && code->is_string())
            return QString::fromStdString(code->get<std::string>());
        return std::nullopt;
    }
    map.erase(key);
    preferences()->setValue(u"affiliate_attributions"_s, _encodeMap(map));
    return std::nullopt;
}

quint64 SessionManager::sessionGeneration()
{
    return state().generation;
}

// The generation moves first, so work resuming after any step below already sees a new session.
// Both removals queue behind pending token writes, so a sign-in right after lands after them.
// userId, onboarding, theme mode and attributions are not in kSessionKeys and stay. changed is
// emitted before cleared.
void SessionManager::clearSession()
{
    State& s = state();
    ++s.generation;
    s.auth.clear();
    s.refresh.clear();
    persistToken(kAuthEntry, QString());
    persistToken(kRefreshEntry, QString());
    for (const char* key : kSessionKeys)
        preferences()->remove(QLatin1String(key));
    notifyChanged();
    emit notifier()->cleared();
}

// Tokens are left alone, since sign-in stores its own next; the two key lists overlap, and
// removing a key twice is harmless.
void SessionManager::clearIdentityForSignIn()
{
    // The previous account's identity must not survive into the next one: a
    // token without "business_id" would otherwise inherit its business.
    ++state().generation;
    for (const auto& [claim, key] : kClaims)
        preferences()->remove(QLatin1String(key));
    for (const char* key : kSessionKeys)
        preferences()->remove(QLatin1String(key));
    notifyChanged();
}

void SessionManager::clearBusinessScope()
{
    // The business is part of the session: work and requests made for the
    // previous business end with it.
    ++state().generation;
    for (const char* key : {"businessId", "businessName", "userRole"})
        preferences()->remove(QLatin1String(key));
    notifyChanged();
}

// Polls every 10 ms; writes queued during the wait keep running true, so it waits for those as
// well.
QCoro::Task<void> SessionManager::flushTokenWrites()
{
    using namespace std::chrono_literals;
    while (tokenWrites().running)
        co_await QCoro::sleepFor(10ms);
}

// Syncs before dropping the QSettings so the next preferences() call reads back what was written.
void SessionManager::unloadForTests()
{
    State& s = state();
    s.loaded = false;
    s.auth.clear();
    s.refresh.clear();
    if (s.prefs)
        s.prefs->sync();
    s.prefs.reset();
}

void SessionManager::resetForTests()
{
    State& s = state();
    s.loaded = false;
    s.auth.clear();
    s.refresh.clear();
    if (s.prefs) {
        // clear wipes every key, lasting choices included; dropping the store makes the next
        // initSharedPrefrence create the default one.
        s.prefs->clear();
        s.prefs->sync();
    }
    s.prefs.reset();
    s.store.reset();
}
