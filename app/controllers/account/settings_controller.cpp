#include "controllers/account/settings_controller.h"

#include "controllers/common/appearance.h"
#include "controllers/common/web_pages.h"
#include "api/auth_api.h"
#include "constants/app_theme.h"
#include "constants/legal_pages.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "services/force_update_service.h"
#include "services/sync/power_sync_service.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {
const QString kOwner = u"SettingsController"_s;

// Success of these calls: the HTTP status 200 in "statusCode".
bool accepted(const ResultMap& answer)
{
    const auto status = answer.find("statusCode");
    return status != answer.end() && Outside::quantity(*status) == 200;
}

// A flag of the profile: its boolean value, `absent` when missing or not a
// boolean.
bool flagOf(const Json& data, const char* key, bool absent)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() ? it->get<bool>() : absent;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

SettingsController::SettingsController(QObject* parent) : Controller(parent)
{
    if (auto* sync = ServiceRegistry::instance().find<PowerSyncService>())
        connect(sync, &PowerSyncService::unsentSalesOfUserChanged, this, &SettingsController::unsentSalesChanged);
}

int SettingsController::unsentSales() const
{
    const auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
    return sync ? sync->unsentSalesOfUser() : 0;
}

QString SettingsController::versionText()
{
    return u"v"_s + ForceUpdateService::installedVersion();
}

void SettingsController::onInit()
{
    // A stored choice decides; without one, what the program shows now
    // (it follows the system until a choice is stored).
    const std::optional<QString> saved = SessionManager::getSavedThemeMode();
    m_darkMode = saved ? *saved == u"dark"_s : AppTheme::instance()->isDark();
    emit isDarkModeChanged();
    startDetached(fetchNotificationSettings(), kOwner);
}

void SettingsController::onClose()
{
    m_tasks.close();
    clearPasswordFields();
}

void SettingsController::clearPasswordFields()
{
    m_current.clear();
    m_new.clear();
    m_confirm.clear();
}

void SettingsController::setNotifications(bool email, bool push)
{
    if (email == m_email && push == m_push)
        return;
    m_email = email;
    m_push = push;
    emit notificationsChanged();
}

// ---- notification switches -------------------------------------------------

QCoro::Task<void> SettingsController::fetchNotificationSettings()
{
    TaskGuard guard = m_tasks.start();
    // Stops holding when a switch moves meanwhile.
    TaskGuard unmoved = m_tasks.latest(m_switchMoves);
    try {
        const ResultMap answer = co_await AuthApi::getProfile();
        if (!guard)
            co_return;
        const auto data = answer.find("data");
        if (!accepted(answer) || data == answer.end() || !data->is_object())
            co_return;
        const bool is2fa = flagOf(*data, "is_2fa_enabled", false);
        if (is2fa != m_is2fa) {
            m_is2fa = is2fa;
            emit is2faEnabledChanged();
        }
        // A switch moved since the request went out: its save carries the
        // user's choice and decides.
        if (!unmoved)
            co_return;
        m_savedEmail = flagOf(*data, "email_notifications", true);
        m_savedPush = flagOf(*data, "push_notifications", true);
        setNotifications(m_savedEmail, m_savedPush);
    } catch (const std::exception& e) {
        if (guard)
            debugLog(u"Error fetching notification settings: "_s + errorText(e));
    }
}

void SettingsController::setPushNotifications(bool on)
{
    m_tasks.latest(m_switchMoves);
    setNotifications(m_email, on);
    startDetached(updateNotificationSettings(), kOwner);
}

void SettingsController::setEmailNotifications(bool on)
{
    m_tasks.latest(m_switchMoves);
    setNotifications(on, m_push);
    startDetached(updateNotificationSettings(), kOwner);
}

QCoro::Task<void> SettingsController::updateNotificationSettings()
{
    // One save at a time: a move during a save is sent after it, with the
    // switches' positions then, so the last save sent is the last choice.
    if (m_saving) {
        m_saveAgain = true;
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_saving);
    if (!guard)
        co_return;
    ActionOutcome outcome;
    // A save whose answer was lost may have been applied.
    bool unknownBefore = false;
    do {
        m_saveAgain = false;
        const bool email = m_email;
        const bool push = m_push;
        unknownBefore = unknownBefore || outcome.kind == ActionOutcome::Unknown;
        auto request = AuthApi::updateNotificationSettings(email, push);
        auto acting = runAction<ResultMap>(guard, std::move(request), accepted);
        outcome = co_await std::move(acting);
        if (outcome.dropped())
            co_return;
        if (outcome.accepted()) {
            m_savedEmail = email;
            m_savedPush = push;
            unknownBefore = false;
        }
    } while (m_saveAgain);
    guard.release();
    if (outcome.accepted())
        co_return;
    tell(outcome, {QString(), u"Failed to save notification settings"_s, u"Failed to connect to server"_s,
                   u"Could not confirm the change of your notification settings. Check the switches before "
                   "trying again."_s});
    if (outcome.kind == ActionOutcome::Unknown || unknownBefore) {
        // What the backend holds is not known here: the switches show it
        // as read again.
        co_await fetchNotificationSettings();
        co_return;
    }
    // The switches show what the backend holds.
    setNotifications(m_savedEmail, m_savedPush);
}

// ---- theme -----------------------------------------------------------------

void SettingsController::toggleDarkMode(bool on)
{
    if (on != m_darkMode) {
        m_darkMode = on;
        emit isDarkModeChanged();
    }
    Appearance::apply(on ? u"dark"_s : u"light"_s);
}

// ---- password --------------------------------------------------------------

void SettingsController::startUpdatePassword()
{
    startDetached(updatePassword(), kOwner);
}

QCoro::Task<void> SettingsController::updatePassword()
{
    if (m_changingPassword)
        co_return;
    // Taken as typed: a blank is part of a password.
    const QString current = m_current.text();
    const QString next = m_new.text();
    if (current.isEmpty() || next.isEmpty() || m_confirm.text().isEmpty()) {
        ToastHelper::showFailure(u"Validation Error"_s, u"All password fields must be filled"_s);
        co_return;
    }
    if (next != m_confirm.text()) {
        ToastHelper::showFailure(u"Validation Error"_s, u"New password and confirmation do not match"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_changingPassword);
    if (!guard)
        co_return;
    auto request = AuthApi::changePassword(current, next);
    auto acting = runAction<ResultMap>(guard, std::move(request), accepted);
    const ActionOutcome outcome = co_await std::move(acting);
    tell(outcome, {u"Password updated successfully"_s, u"Failed to update password"_s, u"Failed to connect to server"_s,
                   u"Could not confirm the password change. Try signing in with the new password."_s});
    if (!outcome.mayHaveActed())
        co_return;
    // The password has changed, or may have: the sheet closes with its
    // fields emptied rather than offer the same change again.
    clearPasswordFields();
    if (outcome.accepted())
        emit passwordUpdated();
    else
        emit passwordUnconfirmed();
}

// ---- account deletion ------------------------------------------------------

bool SettingsController::confirmDelete(const QString& password, const QString& code)
{
    // The password goes as typed; only an empty one is refused.
    if (password.isEmpty()) {
        ToastHelper::showFailure(u"Validation Error"_s, u"Please enter your current password to proceed."_s);
        return false;
    }
    const QString otp = m_is2fa ? code.trimmed() : QString();
    if (m_is2fa && otp.isEmpty()) {
        ToastHelper::showFailure(u"Validation Error"_s, u"Please enter your 2FA verification code."_s);
        return false;
    }
    startDetached(deleteAccount(otp, password), kOwner);
    return true;
}

QCoro::Task<void> SettingsController::deleteAccount(QString code, QString password)
{
    TaskGuard guard = m_tasks.start(m_deleting);
    if (!guard)
        co_return;
    // An accepted deletion is carried out even when the page has closed or
    // the session moved on meanwhile (the account is gone): its answer is
    // read under a guard that only this task ends.
    TaskScope answerScope;
    TaskGuard answerGuard = answerScope.start(SessionBound::Any);
    auto request = AuthApi::deleteAccount(password, code);
    password.clear();
    code.clear();
    auto acting = runAction<ResultMap>(answerGuard, std::move(request), accepted);
    const ActionOutcome outcome = co_await std::move(acting);
    guard.release();
    if (outcome.accepted()) {
        finishDeletion(guard.session());
        co_return;
    }
    if (!guard)
        co_return;
    tell(outcome, {QString(), u"Failed to delete account"_s, u"Failed to connect to server"_s,
                   u"Could not confirm the deletion of your account. Sign in again to check before trying "
                   "again."_s});
}

void SettingsController::finishDeletion(const SessionScope& session)
{
    const QString userId = session.userId;
    PowerSyncService* sync = ServiceRegistry::instance().find<PowerSyncService>();
    // The deleted account's session is still the one signed in (also when
    // it signed in again while the request was out).
    const bool stillSignedIn = session.current()
        || (SessionManager::isLoggedIn() && !userId.isEmpty() && SessionManager::getUserId() == userId);
    if (!stillSignedIn) {
        // Signed out (or someone else signed in) meanwhile: that session's
        // end emptied the cart and reset the socket; only the account's
        // queued changes and cursors are left, and they go now. Nothing is
        // shown and nobody is moved.
        if (sync)
            startDetached([](PowerSyncService* s, QString user) -> QCoro::Task<void> {
                co_await s->forgetUser(user, false);
            }(sync, userId), kOwner);
        return;
    }
    // Clearing the session empties the cart, drops the socket's rooms and
    // unsent messages and reconnects it without a token, abandons a pull
    // and stops a running push at its next change.
    SessionManager::clearSession();
    // Rows without an owner were this session's.
    if (sync)
        startDetached([](PowerSyncService* s, QString user) -> QCoro::Task<void> {
            co_await s->forgetUser(user, true);
        }(sync, userId), kOwner);
    Navigator::instance()->replaceAll(u"/login"_s);
    ToastHelper::showFailure(u"Account Deleted"_s, u"Your account has been permanently deleted."_s);
}

// ---- links -----------------------------------------------------------------

void SettingsController::openProfile()
{
    Navigator::instance()->open(u"/profile"_s);
}

void SettingsController::openTerms()
{
    startDetached(CustomWebviewActivity::push(LegalPages::termsUrl(), LegalPages::termsTitle()), kOwner);
}

void SettingsController::openPrivacyPolicy()
{
    startDetached(CustomWebviewActivity::push(LegalPages::privacyPolicyUrl(), LegalPages::privacyPolicyTitle()), kOwner);
}
