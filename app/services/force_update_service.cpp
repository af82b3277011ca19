/*
 * Decides whether the installed build must or may be updated, from a JSON policy fetched once per
 * process. initializeAndFetch fills m_configuration with defaults and overlays each non-null
 * member of the backend answer as text. Concurrent callers wait on fetchFinished, and later
 * callers return at once. checkUpdateStatus compares versions with SemanticVersion and answers
 * noUpdate whenever the fetch failed or a version is unreadable. The QML properties read through
 * configValue, which falls back to defaults key by key.
 */
#include "services/force_update_service.h"

#include "api/api_client.h"
#include "constants/app_config.h"
#include "constants/installation_settings.h"
#include "core/async.h"
#include "core/log.h"
#include "services/platform/url_launcher.h"
#include "helpers/outside_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTimeoutMs = 4000;

// Test-only settings; resetForTests puts them back to these values.
struct Overrides {
    std::optional<QString> installedVersion;
    int timeoutMs = kTimeoutMs;
};
Overrides& overrides()
{
    static Overrides o;
    return o;
}

// Returned by reference so that instance() can create the service lazily and resetForTests keeps
// working on that same object.
ForceUpdateService*& current()
{
    static ForceUpdateService* service = nullptr;
    return service;
}

// True only for a non-empty all-digit identifier, e.g. "12" but not "" or "rc1"; drives
// pre-release ranking.
bool isNumeric(const QString& s)
{
    for (QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return !s.isEmpty();
}

// Turns a JSON value into the text the configuration map stores: booleans as "true" or "false",
// numbers as integers when Outside::wholeNumber accepts them and otherwise with 17 significant
// digits, arrays and objects as compact JSON, and anything else as an empty string.
QString textForm(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const auto d = Outside::number(v.toVariant());
        if (!d)
            return {};
        if (const auto whole = Outside::wholeNumber(*d))
            return QString::number(*whole);
        return QString::number(*d, 'g', 17);
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}
} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text)
{
    // Three numeric fields without leading zeros plus an optional dot-separated pre-release, so
    // "1.02.0" and "1.2" give nothing.
    static const QRegularExpression re(
        u"^(0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"_s);
    // Everything from the first "+" on is dropped before trimming, so "1.0.2+5" parses as 1.0.2.
    const QString trimmed = text.section(u'+', 0, 0).trimmed();
    const auto m = re.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    SemanticVersion v;
    bool ok1 = false, ok2 = false, ok3 = false;
    // The pattern allows any number of digits, so a field beyond 64 bits fails conversion and the
    // whole parse gives nothing.
    v.major = m.captured(1).toULongLong(&ok1);
    v.minor = m.captured(2).toULongLong(&ok2);
    v.patch = m.captured(3).toULongLong(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    if (m.hasCaptured(4) && !m.captured(4).isEmpty())
        v.preRelease = m.captured(4).split(u'.');
    return v;
}

int SemanticVersion::compare(const SemanticVersion& a, const SemanticVersion& b)
{
    // Major, minor and patch decide first and numerically: 1.2.0 against 1.10.0 returns -1 because
    // 2 < 10.
    for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A version without pre-release ranks above one with it.
    if (a.preRelease.isEmpty() && b.preRelease.isEmpty())
        return 0;
    // Example: 1.0.0 against 1.0.0-rc.1 returns 1 here.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return a.preRelease.isEmpty() ? 1 : -1;
    const qsizetype n = qMin(a.preRelease.size(), b.preRelease.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& x = a.preRelease[i];
        const QString& y = b.preRelease[i];
        // Identifiers are compared pairwise. Two numeric ones compare by value, so "9" < "10". A
        // numeric one ranks below a non-numeric one. Two non-numeric ones compare by
        // case-sensitive UTF-16 order, so "alpha" < "beta".
        const bool xn = isNumeric(x), yn = isNumeric(y);
        if (xn && yn) {
            const quint64 xv = x.toULongLong(), yv = y.toULongLong();
            if (xv != yv)
                return xv < yv ? -1 : 1;
        } else if (xn != yn) {
            return xn ? -1 : 1;   // numeric identifiers rank lower
        } else if (const int c = QString::compare(x, y, Qt::CaseSensitive); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    // When all shared identifiers are equal, the longer list ranks higher, so 1.0.0-alpha <
    // 1.0.0-alpha.1.
    if (a.preRelease.size() == b.preRelease.size())
        return 0;
    return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

ForceUpdateService* ForceUpdateService::instance()
{
    // Created on the first call; resetForTests clears its state but keeps this object.
    if (!current())
        current() = new ForceUpdateService();
    return current();
}

void ForceUpdateService::resetForTests()
{
    // The instance stays (QML holds it as a singleton); its state restarts.
    ForceUpdateService* s = instance();
    // Clearing m_attempted lets the next initializeAndFetch request again; clearing m_fetched
    // makes checkUpdateStatus answer noUpdate until that request succeeds.
    s->m_configuration.clear();
    s->m_attempted = false;
    s->m_inFlight = false;
    s->m_fetched = false;
    overrides() = Overrides{};
    emit s->configurationChanged();
}

void ForceUpdateService::setInstalledVersionForTests(const QString& version)
{
    overrides().installedVersion = version;
}

void ForceUpdateService::setTimeoutForTests(int ms)
{
    overrides().timeoutMs = ms;
}

QString ForceUpdateService::installedVersion()
{
    // A version set by tests wins; otherwise the build's VENDROVA_VERSION.
    return overrides().installedVersion.value_or(QStringLiteral(VENDROVA_VERSION));
}

QHash<QString, QString> ForceUpdateService::defaults()
{
    // The store URLs are read from the installation settings on each call, and the other entries
    // are fixed. A fetch starts from this map.
    return {
        {u"min_required_version"_s, u"1.0.0"_s},
        {u"latest_version"_s, u"1.0.0"_s},
        {u"force_update_enabled"_s, u"false"_s},
        {u"soft_update_enabled"_s, u"false"_s},
        {u"android_store_url"_s, InstallationSettings::value(u"android_store_url"_s)},
        {u"ios_store_url"_s, InstallationSettings::value(u"ios_store_url"_s)},
        {u"desktop_download_url"_s, InstallationSettings::value(u"desktop_download_url"_s)},
        {u"update_title"_s, u"Update Required"_s},
        {u"update_message"_s,
         u"A new version of Vendrova is available with critical improvements. Please update to continue."_s},
    };
}

QString ForceUpdateService::configValue(const QString& key) const
{
    auto it = m_configuration.constFind(key);
    // Before any fetch the map is empty, so every QML property shows its default.
    return it != m_configuration.constEnd() ? *it : defaults().value(key);
}

QString ForceUpdateService::getStoreUrl() const { return configValue(u"desktop_download_url"_s); }
QString ForceUpdateService::getUpdateTitle() const { return configValue(u"update_title"_s); }
QString ForceUpdateService::getUpdateMessage() const { return configValue(u"update_message"_s); }

bool ForceUpdateService::getConfigBool(const QString& key) const
{
    // Reads only m_configuration, case-insensitively. "true", "TRUE" and "1" are true; any other
    // text or a missing key is false.
    const QString v = m_configuration.value(key).toLower();
    return v == u"true"_s || v == u"1"_s;
}

QCoro::Task<void> ForceUpdateService::initializeAndFetch()
{
    // After one finished attempt, successful or not, further calls return at once and use what it
    // stored.
    if (m_attempted)
        co_return;
    // Checked after the request: once the guard is falsy the task ends before any member or signal
    // changes.
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    if (m_inFlight) {
        // A second caller during the one fetch waits for it.
        co_await qCoro(this, &ForceUpdateService::fetchFinished);
        co_return;
    }
    m_inFlight = true;
    // Defaults first, so keys the answer omits or sends as null keep their default text.
    m_configuration = defaults();

    // Through the client: its limit on the answer, and the check's own
    // deadline on the whole request, so that an answer that trickles in
    // after prompt headers counts as late too. An answer it cannot read
    // (lost, late, too large, cut short, not JSON) is no answer: the
    // program starts as it does without one.
    std::optional<ApiResponse> answer;
    try {
        // overrides().timeoutMs is 4000 ms unless a test shortened it.
        answer = co_await ApiClient::getPlain(AppConfig::versionCheckEndpoint(),
                                              std::chrono::milliseconds(overrides().timeoutMs));
    } catch (const std::exception& e) {
        debugLog(u"ForceUpdateService: no answer to the version check ("_s + QString::fromUtf8(e.what()) + u")"_s);
    }
    if (!guard)
        co_return;

    bool fetched = false;
    // Only status 200 with a JSON object counts; otherwise m_fetched stays false and
    // checkUpdateStatus answers noUpdate, even though the defaults are loaded.
    if (answer && answer->statusCode == 200) {
        std::optional<Json> decoded;
        try {
            decoded = parseJson(*answer);
        } catch (const ApiError&) {
            debugLog(u"ForceUpdateService: the version check's answer is not JSON"_s);
        }
        if (decoded && decoded->is_object()) {
            const QVariantMap object = toVariant(*decoded).toMap();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const QJsonValue value = QJsonValue::fromVariant(it.value());
                if (!value.isNull() && !value.isUndefined())
                    m_configuration.insert(it.key(), textForm(value));
            }
            fetched = true;
        }
    }
    // The flags settle before both signals: configurationChanged refreshes the QML properties, and
    // fetchFinished releases callers waiting in the in-flight branch.
    m_fetched = fetched;
    m_attempted = true;
    m_inFlight = false;
    emit configurationChanged();
    emit fetchFinished();
}

QCoro::Task<ForceUpdateService::UpdateStatus> ForceUpdateService::checkUpdateStatus()
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        co_await initializeAndFetch();
    } catch (...) {
        co_return UpdateStatus::noUpdate;
    }
    if (!guard || !m_fetched)
        co_return UpdateStatus::noUpdate;
    const auto installed = SemanticVersion::parse(installedVersion());
    if (!installed)
        co_return UpdateStatus::noUpdate;
    const auto minimum = SemanticVersion::parse(m_configuration.value(u"min_required_version"_s));
    const auto latest = SemanticVersion::parse(m_configuration.value(u"latest_version"_s));
    // A forced update takes precedence over a soft one. Example: installed 1.0.2, minimum 1.1.0,
    // latest 1.2.0 and both flags "true" give forceUpdate; with force_update_enabled "false" the
    // same versions give softUpdate.
    if (getConfigBool(u"force_update_enabled"_s) && minimum && *installed < *minimum)
        co_return UpdateStatus::forceUpdate;
    if (getConfigBool(u"soft_update_enabled"_s) && latest && *installed < *latest)
        co_return UpdateStatus::softUpdate;
    co_return UpdateStatus::noUpdate;
}

void ForceUpdateService::openStoreLinkQuietly()
{
    // The coroutine takes the service, the guard and the URL as its own arguments;
    // storeLinkHandled is emitted only while the guard still holds.
    auto task = [](ForceUpdateService* self, TaskGuard guard, QString url) -> QCoro::Task<void> {
        try {
            if (co_await UrlLauncher::canLaunch(url))
                co_await UrlLauncher::launch(url);
        } catch (...) {
            // Silent: the dialog reports nothing.
        }
        if (guard)
            emit self->storeLinkHandled();
    };
    // The URL is read at the call, from the configuration as it stands then.
    startDetached(task(this, m_tasks.start(SessionBound::Any), getStoreUrl()), u"ForceUpdateService"_s);
}
