#include "controllers/common/business_controller.h"

#include "api/api_client.h"
#include "api/business_api.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "services/platform/connectivity.h"
#include "services/sync/power_sync_service.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

void startForcedPull(const QString& failurePrefix)
{
    auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
    if (!sync) {
        debugLog(failurePrefix + u"PowerSyncService is not registered"_s);
        return;
    }
    // A pull requested while one runs is ignored by the service.
    startDetached(sync->syncFromRemote(true), u"PowerSyncService"_s);
}

BusinessController::BusinessController(QObject* parent) : Controller(parent)
{
    // Memberships that could not be read are read again as soon as the
    // backend can be reached: the account menu is a member's only way into
    // the business.
    const auto retry = [this] {
        if (m_membershipsFailed && !m_fetching && SessionManager::isLoggedIn())
            startFetchMemberships();
    };
    connect(ApiClient::events(), &ApiClientEvents::backendAnswered, this, retry);
    connect(Connectivity::instance(), &Connectivity::changed, this, [retry](const QStringList& kinds) {
        if (Connectivity::isOnline(kinds))
            retry();
    });
}

void BusinessController::updateLoading()
{
    const bool loading = m_fetching || m_switching;
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void BusinessController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void BusinessController::startFetchMemberships()
{
    startDetached(fetchMemberships(), u"BusinessController"_s);
}

void BusinessController::refreshMemberships()
{
    if (!m_fetching && SessionManager::isLoggedIn())
        startFetchMemberships();
}

void BusinessController::setMembershipsRead(bool failed)
{
    const bool loaded = m_membershipsLoaded || !failed;
    if (loaded == m_membershipsLoaded && failed == m_membershipsFailed)
        return;
    m_membershipsLoaded = loaded;
    m_membershipsFailed = failed;
    emit membershipsChanged();
}

void BusinessController::startSwitchBusiness(const QString& businessId)
{
    startDetached(switchBusiness(businessId.isEmpty() ? std::nullopt : std::optional<QString>(businessId)),
                  u"BusinessController"_s);
}

QCoro::Task<void> BusinessController::fetchMemberships()
{
    // Only the latest load is applied.
    TaskGuard guard = m_tasks.latest(m_membershipLoads, m_fetching);
    setErrorMessage(QString());
    try {
        const Json answer = co_await BusinessApi::getMemberships();
        if (!guard)
            co_return;
        const Json* list = nullptr;
        if (answer.is_array()) {
            list = &answer;
        } else if (answer.is_object() && jsonText(answer, "status") == u"success"_s && answer.contains("data")
                   && !answer["data"].is_null()) {
            list = &answer["data"];
            if (!list->is_array())
                throw ApiError(ApiError::TypeError, u"The memberships are not a list"_s);
        }
        if (list) {
            m_memberships = toVariant(*list).toList();
            m_membershipsLoaded = true;
            m_membershipsFailed = false;
            emit membershipsChanged();
        } else {
            setErrorMessage(u"Failed to fetch memberships"_s);
            setMembershipsRead(true);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"BusinessController error: "_s + QString::fromUtf8(e.what()));
        setErrorMessage(QString::fromUtf8(e.what()));
        setMembershipsRead(true);
    }
}

QCoro::Task<bool> BusinessController::switchBusiness(std::optional<QString> businessId)
{
    // One switch at a time: a second one while it runs does nothing.
    TaskGuard guard = m_tasks.start(m_switching);
    if (!guard)
        co_return false;
    setErrorMessage(QString());
    try {
        auto call = BusinessApi::switchBusiness(businessId);
        const ResultMap answer = co_await std::move(call);
        // Signed out (or in as someone else, or switched) meanwhile: the
        // answer belongs to a session that has ended; nothing is stored,
        // nobody moved.
        if (!guard)
            co_return false;
        const QString token = jsonText(answer, "access_token");
        if (jsonText(answer, "status") != u"success"_s || token.isEmpty()) {
            // Without a new token the switch has not happened: the old
            // session stays whole and the page stays.
            const QString message = jsonText(answer, "message");
            setErrorMessage(message.isEmpty() || jsonText(answer, "status") == u"success"_s
                                ? u"Failed to switch business"_s
                                : message);
            ToastHelper::showError(m_errorMessage);
            co_return false;
        }
        // Stored last: nothing after it can fail, so a failure above never
        // leaves half a session. The new home reads the claims it carries.
        // The previous business's keys go first, whatever the target: a
        // claim the new token lacks (the personal account names no business;
        // a business token may lack its name or role) must not leave the
        // previous business's value in place.
        SessionManager::clearBusinessScope();
        SessionManager::setAuth(token);
        guard.adoptSession();
        if (businessId)
            startForcedPull(u"Failed to trigger background sync: "_s);
        // The realtime connection is left as it is: its next connection
        // attempt reads the token stored now.
        Navigator::instance()->replaceAll(businessId ? u"/business-home"_s : u"/marketplace-home"_s);
        co_return true;
    } catch (const std::exception& e) {
        if (!guard)
            co_return false;
        debugLog(u"BusinessController error: "_s + QString::fromUtf8(e.what()));
        setErrorMessage(QString::fromUtf8(e.what()));
        ToastHelper::showError(u"An unexpected error occurred"_s);
        co_return false;
    }
}
