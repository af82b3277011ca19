/*
 * Drives the account profile screen. On init, four text fields are filled from the session store,
 * then a remote profile read replaces them and writes the backend's values back into the store.
 * Saving details, uploading an avatar, resending the verification e-mail, identity verification
 * and the two-factor switch each run as a coroutine started detached. Each one takes a TaskGuard
 * from m_tasks, returns at once when the guard is not granted, and checks the guard again after
 * every await. runAction judges each answer with a predicate into an ActionOutcome, which
 * tellTitled shows as a toast. An Unknown outcome leads to a fresh profile read, so the screen
 * shows what the backend holds. Dialogs go through ask, which remembers the open one so that
 * closing the page or destroying the controller closes it.
 */
#include "controllers/account/profile_controller.h"

#include "api/api_answers.h"
#include "api/auth_api.h"
#include "api/kyc_api.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/clipboard.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "helpers/verification_link.h"
#include "core/shell.h"
#include "services/media_upload_map.h"
#include "services/platform/file_selector.h"
#include "services/platform/url_launcher.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QColor>
#include <QFileInfo>
#include <qcoro/qcorosignal.h>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// The owner name handed to startDetached with every coroutine this controller launches.
const QString kOwner = u"ProfileController"_s;

// Reads the statusCode field as a whole quantity. A missing field, a value Outside::quantity
// rejects, or one above 999 gives 0, which no status check below accepts. For example, 201 gives
// 201 and 1200 gives 0.
int statusOf(const ResultMap& answer)
{
    const auto it = answer.find("statusCode");
    // The HTTP status the endpoint class wrote: a small whole number.
    const auto status = it != answer.end() ? Outside::quantity(*it) : std::nullopt;
    return status && *status <= 999 ? int(*status) : 0;
}

bool has2xx(const ResultMap& answer)
{
    const int status = statusOf(answer);
    // Accepts 200 to 299 only; the 0 that statusOf returns for an unreadable status falls outside.
    return status >= 200 && status < 300;
}

// A result map of the status-gated endpoints carries no HTTP status: only
// what they accepted reaches here.
bool isSuccess(const ResultMap& answer)
{
    // The answer must be a JSON object whose status is exactly the string "success". A statusCode,
    // when present, must also be 2xx, so a body saying success under status 500 is refused.
    return answer.is_object() && answer.value("status", Json()) == Json("success")
           && (!answer.contains("statusCode") || has2xx(answer));
}

using ApiAnswers::dataOf;
using ApiAnswers::messageOr;

// Tells an action's outcome in a titled message: `successTitle` over an
// accepted one, `refusedTitle` over a refusal, "Error" over the others.
void tellTitled(const ActionOutcome& outcome, const ActionTexts& texts, const QString& successTitle,
                const QString& refusedTitle = QStringLiteral("Error"))
{
    // tell picks the message from texts and calls back with ok. Every non-ok kind goes through
    // showFailure, with refusedTitle only for Refused and "Error" for every other kind.
    tell(outcome, texts, [&](bool ok, const QString& message) {
        if (ok)
            ToastHelper::show(MessageKind::Success, successTitle, message);
        else
            ToastHelper::showFailure(outcome.kind == ActionOutcome::Refused ? refusedTitle : QStringLiteral("Error"),
                                     message);
    });
}

// A two-factor answer that carries what the set-up dialog needs.
bool setUpStarted(const ResultMap& answer)
{
    // Accepted only when isSuccess holds and dataOf returns non-null. The callers dereference
    // dataOf(outcome.answer) on an accepted outcome without checking it again.
    return isSuccess(answer) && dataOf(answer);
}

// A text of the profile: "" when absent or null; another type is an error.
QString profileText(const Json& data, const char* key, const QString& absent = {})
{
    // absent is returned for a missing or null key, so kyc_status can default to "UNVERIFIED". A
    // number or an object throws std::invalid_argument instead of being converted.
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return absent;
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

// A missing or null flag reads as false. A non-boolean such as 1 or "true" throws rather than
// being converted.
bool profileFlag(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a flag");
    return it->get<bool>();
}

// The picture types the avatar may be.
FileTypeGroup avatarImages()
{
    // Passed to FileSelector::openFile as its only file type group.
    return {u"Images"_s,
            {u"jpg"_s, u"jpeg"_s, u"png"_s, u"bmp"_s, u"webp"_s, u"gif"_s, u"tif"_s, u"tiff"_s, u"apng"_s},
            {u"image/jpeg"_s, u"image/png"_s, u"image/bmp"_s, u"image/webp"_s, u"image/gif"_s, u"image/tiff"_s,
             u"image/apng"_s}};
}

} // namespace

ProfileController::ProfileController(QObject* parent) : Controller(parent) { }

ProfileController::~ProfileController()
{
    // A dialog still open when the controller is destroyed is closed, which dismisses the ask
    // waiting on it.
    closeOpenDialog();
}

void ProfileController::onInit()
{
    // The fields are children of the controller and must exist before loadProfileLocal writes into
    // them. The session values show at once, and the remote read overwrites them later.
    m_firstName = new TextFieldController(this);
    m_lastName = new TextFieldController(this);
    m_email = new TextFieldController(this);
    m_phone = new TextFieldController(this);
    loadProfileLocal();
    startDetached(fetchProfileRemote(), kOwner);
}

void ProfileController::onClose()
{
    // Ends the tasks under way, then closes a dialog left open so its pending ask is dismissed.
    m_tasks.close();
    closeOpenDialog();
}

void ProfileController::closeOpenDialog()
{
    // m_dialog is read through data() and is only closed while it still refers to an object.
    // "close" is invoked by name through the meta-object, because the dialog is held only as a
    // QObject.
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog.data(), "close");
}

void ProfileController::setPhoneCountryCode(const QString& code)
{
    // An unchanged code emits nothing.
    if (code == m_phoneCountryCode)
        return;
    m_phoneCountryCode = code;
    emit profileChanged();
}

// ---------------------------------------------------------------- the profile

void ProfileController::loadProfileLocal()
{
    const QString userName = SessionManager::getUserName();
    QString first = SessionManager::getUserFirstName();
    QString last = SessionManager::getUserLastName();
    // A session with only a full name is split at spaces: the first word becomes the first name
    // and the rest, joined again with spaces, the last name. For example, "Ada King Lovelace"
    // gives "Ada" and "King Lovelace".
    if (first.isEmpty() && !userName.isEmpty()) {
        QStringList pieces = userName.split(u' ');
        first = pieces.takeFirst();
        last = pieces.join(u' ');
    }
    m_firstName->setText(first);
    m_lastName->setText(last);
    m_email->setText(SessionManager::getUserEmail());
    m_phone->setText(SessionManager::getUserPhone());
    const QString dial = SessionManager::getUserPhoneCountryCode();
    // An empty stored dial code falls back to +234.
    m_phoneCountryCode = dial.isEmpty() ? u"+234"_s : dial;
    m_avatarUrl = SessionManager::getUserAvatarUrl();
    m_isEmailVerified = SessionManager::getIsEmailVerified();
    emit profileChanged();
}

void ProfileController::toggleEditMode()
{
    m_isEditing = !m_isEditing;
    emit isEditingChanged();
    // Leaving edit mode without saving refills the fields from the session store, which drops what
    // was typed.
    if (!m_isEditing)
        loadProfileLocal();
}

QCoro::Task<void> ProfileController::fetchProfileRemote()
{
    // The latest profile answer wins; a save makes the ones under way out
    // of date.
    TaskGuard guard = m_tasks.latest(m_profileReads, m_fetching);
    const QString failureLog = u"Failed to fetch remote profile: "_s;
    std::optional<ResultMap> answer;
    try {
        auto request = AuthApi::getProfile();
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        // A failed request is only logged while the guard holds; a read made out of date by a
        // later one stays silent.
        if (guard)
            debugLog(failureLog + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    // Only an answer with status exactly 200 and a data object is applied. Any other answer, or
    // none after an exception, changes nothing and shows no message.
    const Json* data = answer && statusOf(*answer) == 200 ? dataOf(*answer) : nullptr;
    try {
        if (data) {
            // Every field is read before anything is written. A field of the wrong type therefore
            // throws before any field or session value changes, and the whole answer is skipped.
            const QString first = profileText(*data, "first_name");
            const QString last = profileText(*data, "last_name");
            const QString email = profileText(*data, "email");
            const QString phone = profileText(*data, "phone");
            const QString dial = profileText(*data, "phone_country_code");
            const QString avatar = profileText(*data, "avatar_url");
            const bool twoFactor = profileFlag(*data, "is_2fa_enabled");
            const bool verified = profileFlag(*data, "is_email_verified");
            const QString kyc = profileText(*data, "kyc_status", u"UNVERIFIED"_s);

            // Text being edited stays as typed.
            if (!m_isEditing) {
                m_firstName->setText(first);
                m_lastName->setText(last);
                m_phone->setText(phone);
                // An empty dial code from the backend keeps the current one.
                if (!dial.isEmpty())
                    m_phoneCountryCode = dial;
            }
            // saveProfile never sends the e-mail, so the e-mail, the avatar and the flags follow
            // the backend even while editing.
            m_email->setText(email);
            m_avatarUrl = avatar;
            m_is2faEnabled = twoFactor;
            m_isEmailVerified = verified;
            m_kycStatus = kyc;
            emit profileChanged();

            // The session store receives the backend values, not the edited text. The name is
            // trimmed, so an empty last name leaves no trailing space. An empty dial code is
            // stored empty, and loadProfileLocal later reads it as +234.
            const QString userName = (first + u' ' + last).trimmed();
            SessionManager::setUserFirstName(first);
            SessionManager::setUserLastName(last);
            SessionManager::setUserEmail(email);
            SessionManager::setUserPhone(phone);
            SessionManager::setUserPhoneCountryCode(dial);
            SessionManager::setUserName(userName);
            SessionManager::setUserAvatarUrl(avatar);
            SessionManager::setIsEmailVerified(verified);
        }
    } catch (const std::exception& e) {
        debugLog(failureLog + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ProfileController::saveProfile()
{
    // While a save runs, another request returns here, before any validation message.
    if (m_saving)
        co_return;
    const QString first = m_firstName->text().trimmed();
    const QString last = m_lastName->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    const QString dial = m_phoneCountryCode.trimmed();
    // Validation runs before the guard is taken, so a refused form never sets m_saving.
    if (first.isEmpty() || last.isEmpty()) {
        ToastHelper::showFailure(u"Validation Error"_s, u"First name and last name cannot be empty"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_saving);
    if (!guard)
        co_return;
    auto request = AuthApi::updateProfile(first, last, phone, dial);
    // has2xx decides acceptance: any 2xx status accepts the save, whatever the body says.
    auto acting = runAction<ResultMap>(guard, std::move(request), has2xx);
    const ActionOutcome outcome = co_await std::move(acting);
    if (outcome.dropped())
        co_return;
    if (outcome.accepted()) {
        // A profile answer older than this save is out of date.
        m_tasks.latest(m_profileReads);
        // The session is updated from the trimmed values that were sent, not from the answer. The
        // e-mail and the avatar are left as they were.
        const QString userName = first + u' ' + last;
        SessionManager::setUserFirstName(first);
        SessionManager::setUserLastName(last);
        SessionManager::setUserName(userName);
        SessionManager::setUserPhone(phone);
        SessionManager::setUserPhoneCountryCode(dial);
        m_isEditing = false;
        emit isEditingChanged();
    }
    tellTitled(outcome, {u"Profile updated successfully"_s, u"Failed to update profile"_s, u"Failed to connect to server"_s,
                         u"Could not confirm the change of your details. Check your profile before trying again."_s},
               u"Success"_s);
    // On Unknown, the edit is abandoned, the save guard is released, and the profile is read
    // again.
    if (outcome.kind == ActionOutcome::Unknown) {
        // The details as the backend holds them now are shown instead of
        // the edit.
        m_isEditing = false;
        emit isEditingChanged();
        guard.release();
        co_await fetchProfileRemote();
    }
}

QCoro::Task<void> ProfileController::selectAndUploadAvatar()
{
    if (m_picking || m_uploading)
        co_return;
    const QString failureLog = u"Avatar upload failed: "_s;
    const std::function<void()> failed = [] { ToastHelper::showError(u"An error occurred while picking/uploading image"_s); };
    QString copy;
    {
        // The picking guard lives only in this block. m_picking is held through the file dialog
        // and the copy, then released before the upload guard is taken.
        TaskGuard picking = m_tasks.start(m_picking);
        if (!picking)
            co_return;
        try {
            auto dialog = FileSelector::openFile({avatarImages()});
            const std::optional<QString> picked = co_await std::move(dialog);
            // A cancelled dialog (no path) or a guard lost while the dialog was open ends quietly,
            // with no message.
            if (!picked || !picking)
                co_return;
            // Only the copy inside the media folder may be uploaded.
            copy = MediaUploadMap::copyIntoMediaFolder(*picked);
        } catch (const std::exception& e) {
            // An exception after the page went out of date is dropped. Otherwise it is logged and
            // the generic picking/uploading error is shown.
            if (!picking)
                co_return;
            debugLog(failureLog + QString::fromUtf8(e.what()));
            failed();
            co_return;
        }
    }
    TaskGuard guard = m_tasks.start(m_uploading);
    if (!guard)
        co_return;
    auto request = AuthApi::uploadAvatar(copy);
    auto acting = runAction<ResultMap>(guard, std::move(request), [](const ResultMap& answer) {
        // Accepted only on status exactly 200 together with a non-empty url in the answer.
        return statusOf(answer) == 200 && !jsonText(answer, "url").isEmpty();
    });
    const ActionOutcome outcome = co_await std::move(acting);
    if (outcome.dropped())
        co_return;
    guard.release();
    // The returned url becomes the avatar on screen and in the session store.
    if (outcome.accepted()) {
        const QString url = jsonText(outcome.answer, "url");
        m_avatarUrl = url;
        emit profileChanged();
        SessionManager::setUserAvatarUrl(url);
    }
    tellTitled(outcome,
               {u"Profile picture updated successfully"_s, u"Failed to upload profile picture"_s,
                u"An error occurred while picking/uploading image"_s,
                u"Could not confirm the new profile picture. Check your profile before trying again."_s},
               u"Success"_s, u"Upload Failed"_s);
    // An unconfirmed upload reads the profile again, so the avatar shown is the one the backend
    // holds.
    if (outcome.kind == ActionOutcome::Unknown)
        co_await fetchProfileRemote();
}

QCoro::Task<void> ProfileController::resendVerificationEmail()
{
    TaskGuard guard = m_tasks.start(m_resending);
    if (!guard)
        co_return;
    auto request = AuthApi::resendEmailVerification();
    auto acting = runAction<ResultMap>(guard, std::move(request), has2xx);
    const ActionOutcome outcome = co_await std::move(acting);
    // For an accepted outcome, the text comes from messageOr, with the inbox reminder as its
    // fallback. Other outcomes use the texts below.
    const QString sent
        = outcome.accepted() ? messageOr(outcome.answer, u"Please check your inbox to verify your email address."_s) : QString();
    // Asking again only sends another e-mail.
    tellTitled(outcome,
               {sent, u"Failed to send verification email."_s, u"Failed to connect to server"_s,
                u"Could not confirm that the verification e-mail was sent. Check your inbox before asking "
                "again."_s},
               u"Verification Email Sent"_s, u"Verification Request Failed"_s);
}

// ---------------------------------------------------------------- identity verification

QString ProfileController::kycFeeText(qint64 feeMinor, const QString& currency)
{
    // A blank currency means USD. The fee is in minor units and is divided by 100: 150 with " ngn
    // " formats 1.5 in NGN.
    const QString code = currency.trimmed().isEmpty() ? u"USD"_s : currency.trimmed().toUpper();
    return CurrencyFormatter::formatPrice(code, double(feeMinor) / 100.0);
}

QCoro::Task<void> ProfileController::initiateUserKyc()
{
    TaskGuard guard = m_tasks.start(m_kyc);
    if (!guard)
        co_return;
    std::optional<ResultMap> answer;
    try {
        auto request = KycApi::getKycStatus();
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        if (guard)
            debugLog(u"Verification status request failed: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    // m_kyc is released here, before the fee dialog, and executeUserKyc takes it again for the
    // paid step.
    guard.release();
    bool hasWallet = false;
    bool canVerify = false;
    QString feeText;
    bool feeUnreadable = false;
    const Json* data = answer && isSuccess(*answer) ? dataOf(*answer) : nullptr;
    if (data) {
        // A flag counts only when it is a real boolean; a missing one, or 1 or "true", reads as
        // false.
        hasWallet = data->value("user_has_wallet", Json(false)).is_boolean() && data->value("user_has_wallet", false);
        canVerify = data->value("user_can_verify", Json(false)).is_boolean() && data->value("user_can_verify", false);
        // A missing fee defaults to 150 cents, and a fee present but not a number also counts as
        // 150. A number that Outside::wholeAmount rejects makes the fee unreadable.
        const Json fee = data->value("user_verification_fee_cents", Json(150));
        // A fee that is not an amount is never shown or agreed to.
        const std::optional<qint64> cents = fee.is_number() ? Outside::wholeAmount(fee) : std::optional<qint64>(150);
        feeUnreadable = !cents;
        feeText = kycFeeText(cents.value_or(0), jsonText(*data, "user_currency"));
    }
    // The checks run in this order: no usable answer, unreadable fee, no wallet, balance too low.
    // Only the first that applies is shown.
    if (!data) {
        ToastHelper::showError(u"Could not check your verification status. Please try again."_s);
        co_return;
    }
    if (feeUnreadable) {
        ToastHelper::showError(u"The verification fee could not be read. Please try again later."_s);
        co_return;
    }
    if (!hasWallet) {
        ToastHelper::showFailure(
            u"Wallet Required"_s,
            u"You do not have an active wallet. You must set up and fund a wallet before verifying your identity."_s);
        co_return;
    }
    if (!canVerify) {
        ToastHelper::showFailure(
            u"Insufficient Balance"_s,
            u"Your wallet balance is insufficient to cover the verification fee (%1). Please top up your wallet first."_s
                .arg(feeText));
        co_return;
    }
    // The fee dialog answers with a value whose toBool decides. A dismissed dialog yields an
    // invalid QVariant, which is false.
    auto confirm = ask(QUrl(QString::fromLatin1(kKycFeeDialog)), {{u"feeText"_s, feeText}});
    const QVariant confirmed = co_await std::move(confirm);
    if (!guard || !confirmed.toBool())
        co_return;
    auto run = executeUserKyc();
    co_await std::move(run);
}

QCoro::Task<void> ProfileController::executeUserKyc()
{
    TaskGuard guard = m_tasks.start(m_kyc);
    if (!guard)
        co_return;
    // The fee is taken when a session starts: a start whose answer was lost
    // is never sent again by itself, and the status is read again.
    auto request = KycApi::initiateVerification();
    // setUpStarted accepts only answers that carry data, which the link lookup below relies on.
    auto acting = runAction<ResultMap>(guard, std::move(request), setUpStarted);
    const ActionOutcome outcome = co_await std::move(acting);
    // The success title and text are empty here; for an accepted start, the verification page
    // opened below is what follows.
    tellTitled(outcome,
               {QString(), u"Failed to initiate verification session."_s,
                u"An error occurred initiating verification."_s,
                u"Could not confirm the start of your identity verification. Check your verification status "
                "before trying again."_s},
               QString(), u"Verification Request Failed"_s);
    if (outcome.kind == ActionOutcome::Unknown) {
        guard.release();
        // The profile read refreshes kyc_status along with the other fields.
        co_await fetchProfileRemote();
        co_return;
    }
    if (!outcome.accepted())
        co_return;
    if (const QString link = jsonText(*dataOf(outcome.answer), "url"); !link.isEmpty()) {
        // verificationLink turns the text into a QUrl. An invalid one is reported with the raw
        // link.
        const QUrl url = verificationLink(link);
        if (!url.isValid()) {
            ToastHelper::showError(u"Invalid URL: "_s + link);
        } else {
            try {
                // canLaunch is asked first. A link that cannot be launched, or a launch that
                // reports failure, is shown in a plain message so it can be opened by hand.
                auto can = UrlLauncher::canLaunch(url.toString());
                const bool launchable = co_await std::move(can);
                if (!guard)
                    co_return;
                bool opened = false;
                if (launchable) {
                    auto launch = UrlLauncher::launch(url.toString());
                    opened = co_await std::move(launch);
                    if (!guard)
                        co_return;
                }
                if (!opened)
                    ToastHelper::show(MessageKind::Plain, u"Verification Link"_s,
                                      u"Open URL to complete verification: "_s + link);
            } catch (const std::exception& e) {
                if (!guard)
                    co_return;
                debugLog(u"The verification page could not be opened: "_s + QString::fromUtf8(e.what()));
                ToastHelper::showError(u"An error occurred initiating verification."_s);
            }
        }
    }
}

// ---------------------------------------------------------------- two-factor authentication

QCoro::Task<QVariant> ProfileController::ask(QUrl component, QVariantMap properties)
{
    // The DialogAnswer goes to the dialog as "request" together with the controller. The dialog
    // settles its answer through that object.
    auto* request = new DialogAnswer();
    properties.insert(u"request"_s, QVariant::fromValue<QObject*>(request));
    properties.insert(u"controller"_s, QVariant::fromValue<QObject*>(this));
    QObject* dialog = Shell::showDialog(component, properties);
    // The page going closes the dialog, which dismisses the request; so does
    // a dialog destroyed without closing (its window or the shell gone
    // first). Dismissed: an invalid value.
    m_dialog = dialog;
    // Resumes with the dialog's value, or nullopt when dismissed, which becomes an invalid
    // QVariant. Only the latest dialog is kept in m_dialog.
    auto answered = awaitDialogAnswer(request, dialog, this);
    const std::optional<QVariant> value = co_await std::move(answered);
    co_return value.value_or(QVariant());
}

QCoro::Task<void> ProfileController::toggle2FA(bool enable)
{
    // One flow at a time: the switch does nothing while one runs.
    TaskGuard flow = m_tasks.start(m_twoFactorFlow);
    if (!flow)
        co_return;
    // Enabling runs set-up then verification; disabling asks for a code and sends it. The flow
    // guard is held until the nested task ends.
    if (enable) {
        auto task = setupAndVerify2FA();
        co_await std::move(task);
    } else {
        auto task = disable2FA();
        co_await std::move(task);
    }
}

QCoro::Task<void> ProfileController::setupAndVerify2FA()
{
    TaskGuard guard = m_tasks.start(m_twoFactorRequest);
    if (!guard)
        co_return;
    auto request = AuthApi::setup2fa();
    auto acting = runAction<ResultMap>(guard, std::move(request), setUpStarted);
    const ActionOutcome outcome = co_await std::move(acting);
    if (outcome.dropped())
        co_return;
    // m_twoFactorRequest is released before the set-up dialog, so sendTwoFactorCode can take it
    // for the verification request.
    guard.release();
    tellTitled(outcome, {QString(), u"Failed to initiate 2FA setup"_s, u"Failed to set up two-factor authentication"_s,
                         u"Could not confirm the two-factor set-up. Check the switch before trying again."_s},
               QString());
    if (outcome.kind == ActionOutcome::Unknown) {
        // The switch shows what the backend holds.
        co_await fetchProfileRemote();
        co_return;
    }
    if (!outcome.accepted())
        co_return;
    const Json* data = dataOf(outcome.answer);
    // The set-up dialog receives the secret and the provisioning URI; the code it returns is
    // passed on as text.
    QVariantMap properties{{u"secret"_s, jsonText(*data, "secret")},
                           {u"provisioningUri"_s, jsonText(*data, "provisioning_uri")}};
    auto dialog = ask(QUrl(QString::fromLatin1(kSetupDialog)), std::move(properties));
    const QVariant code = co_await std::move(dialog);
    // A dismissed dialog or an out-of-date guard sends nothing, and the switch stays as it was.
    if (!guard || !code.isValid())
        co_return;
    auto verify = sendTwoFactorCode(true, code.toString());
    co_await std::move(verify);
}

QCoro::Task<void> ProfileController::disable2FA()
{
    // This guard is bound to no busy flag; it is only checked after the dialog, like the others.
    TaskGuard guard = m_tasks.start();
    auto dialog = ask(QUrl(QString::fromLatin1(kDisableDialog)), {});
    const QVariant code = co_await std::move(dialog);
    if (!guard || !code.isValid())
        co_return;
    auto removal = sendTwoFactorCode(false, code.toString());
    co_await std::move(removal);
}

QCoro::Task<void> ProfileController::sendTwoFactorCode(bool enable, QString code)
{
    TaskGuard guard = m_tasks.start(m_twoFactorRequest);
    if (!guard)
        co_return;
    // The code goes into this request and nowhere else.
    auto request = enable ? AuthApi::verify2fa(code) : AuthApi::disable2fa(code);
    // The coroutine's own copy of the code is cleared before the wait.
    code.clear();
    auto acting = runAction<ResultMap>(guard, std::move(request), isSuccess);
    const ActionOutcome outcome = co_await std::move(acting);
    if (outcome.dropped())
        co_return;
    guard.release();
    // Only an accepted answer moves the switch, and only to the state that was requested.
    if (outcome.accepted()) {
        m_is2faEnabled = enable;
        emit profileChanged();
    }
    const ActionTexts texts
        = enable ? ActionTexts{u"Two-factor authentication is now active."_s, u"Invalid code. Try again."_s,
                               u"Failed to set up two-factor authentication"_s,
                               u"Could not confirm that two-factor authentication is on. Check the switch before "
                               "trying again."_s}
                 : ActionTexts{u"Two-factor authentication has been disabled."_s, u"Failed to disable 2FA"_s,
                               u"Failed to disable 2FA"_s,
                               u"Could not confirm that two-factor authentication is off. Check the switch before "
                               "trying again."_s};
    // A refused enable is titled "Verification Failed", since the code was wrong; a refused
    // disable gets the plain Error title.
    tellTitled(outcome, texts, u"Success"_s, enable ? u"Verification Failed"_s : u"Error"_s);
    if (outcome.kind == ActionOutcome::Unknown) {
        // The switch shows what the backend holds.
        co_await fetchProfileRemote();
    }
}

void ProfileController::copySecret(const QString& secret)
{
    // The secret goes through Clipboard::setSecretText rather than a plain text copy.
    Clipboard::setSecretText(secret);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Secret key copied to clipboard"_s);
}

// ---------------------------------------------------------------- starters

void ProfileController::startSave() { startDetached(saveProfile(), kOwner); }
// Each starter launches its coroutine detached under kOwner. The guards inside make a repeat
// return at once while the same action runs.
void ProfileController::startAvatarUpload() { startDetached(selectAndUploadAvatar(), kOwner); }
void ProfileController::startResendVerification() { startDetached(resendVerificationEmail(), kOwner); }
void ProfileController::startKyc() { startDetached(initiateUserKyc(), kOwner); }
void ProfileController::startToggle2FA(bool enable) { startDetached(toggle2FA(enable), kOwner); }

