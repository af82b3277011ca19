#pragma once
// The signed-in user's own profile ("/profile"): the names, phone and dial
// code, e-mail (shown, never sent), avatar, whether the e-mail is verified,
// two-factor authentication and the identity verification status.
//
// The session store's values show at once; the backend's profile, fetched
// once when the page opens, replaces them and is written back into the
// session store (the marketplace home follows the store for its name and
// avatar). Saving
// the details, the avatar upload, the verification e-mail, identity
// verification with its fee and the two-factor set-up and removal are the
// page's actions.
//
// Each action is read once (accepted, refused, never sent, or unknown when
// its answer was lost after sending, with a "could not confirm" message and
// the profile read again, so that the page shows what the backend holds).
// Each action has its own busy flag (a second press while it runs does
// nothing); `isLoading` is true while any of the fetch, save, upload or a
// two-factor request runs. Every answer is dropped when the page has gone
// (the controller is deleted with its route) or the user signed out or
// another signed in meanwhile; the latest profile answer wins, and one
// older than a successful save is dropped. Typed text is never replaced
// while the details are being edited.
//
// The two-factor secret, its provisioning address and the codes live only
// in the open dialog and the request that sends them: never stored, never
// logged.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "core/dialog_answer.h"
#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "storage/task_guard.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ProfileController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* firstNameController READ firstNameController CONSTANT)
    Q_PROPERTY(TextFieldController* lastNameController READ lastNameController CONSTANT)
    Q_PROPERTY(TextFieldController* emailController READ emailController CONSTANT)
    Q_PROPERTY(TextFieldController* phoneController READ phoneController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY busyChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY busyChanged)
    Q_PROPERTY(bool isUploadingAvatar READ isUploadingAvatar NOTIFY busyChanged)
    Q_PROPERTY(bool isTwoFactorBusy READ isTwoFactorBusy NOTIFY busyChanged)
    Q_PROPERTY(bool isKycLoading READ isKycLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isResendingEmail READ isResendingEmail NOTIFY busyChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool is2faEnabled READ is2faEnabled NOTIFY profileChanged)
    Q_PROPERTY(bool isEmailVerified READ isEmailVerified NOTIFY profileChanged)
    Q_PROPERTY(QString kycStatus READ kycStatus NOTIFY profileChanged)
    Q_PROPERTY(QString phoneCountryCode READ phoneCountryCode WRITE setPhoneCountryCode NOTIFY profileChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY profileChanged)
public:
    static constexpr const char* kSetupDialog = "qrc:/activities/account/TwoFactorSetupDialog.qml";
    static constexpr const char* kDisableDialog = "qrc:/activities/account/TwoFactorDisableDialog.qml";
    static constexpr const char* kKycFeeDialog = "qrc:/activities/account/KycFeeDialog.qml";

    explicit ProfileController(QObject* parent = nullptr);
    ~ProfileController() override;

    void onInit() override;
    void onClose() override;

    TextFieldController* firstNameController() const { return m_firstName; }
    TextFieldController* lastNameController() const { return m_lastName; }
    TextFieldController* emailController() const { return m_email; }
    TextFieldController* phoneController() const { return m_phone; }
    bool isLoading() const { return m_fetching || m_saving || m_uploading || m_twoFactorRequest; }
    bool isFetching() const { return m_fetching; }
    bool isSaving() const { return m_saving; }
    bool isUploadingAvatar() const { return m_uploading || m_picking; }
    bool isTwoFactorBusy() const { return m_twoFactorFlow; }
    bool isKycLoading() const { return m_kyc; }
    bool isResendingEmail() const { return m_resending; }
    bool isEditing() const { return m_isEditing; }
    bool is2faEnabled() const { return m_is2faEnabled; }
    bool isEmailVerified() const { return m_isEmailVerified; }
    QString kycStatus() const { return m_kycStatus; }
    QString phoneCountryCode() const { return m_phoneCountryCode; }
    void setPhoneCountryCode(const QString& code);
    QString avatarUrl() const { return m_avatarUrl; }

    // The values of the session store, into the fields.
    Q_INVOKABLE void loadProfileLocal();
    Q_INVOKABLE void toggleEditMode();
    // The fee text of identity verification: the fee in minor units in its
    // currency (USD when the answer names none).
    static QString kycFeeText(qint64 feeMinor, const QString& currency);

    // The operations (awaitable for tests; the page calls the starters).
    QCoro::Task<void> fetchProfileRemote();
    QCoro::Task<void> saveProfile();
    QCoro::Task<void> selectAndUploadAvatar();
    QCoro::Task<void> resendVerificationEmail();
    QCoro::Task<void> initiateUserKyc();
    QCoro::Task<void> executeUserKyc();
    // On: a new secret, its dialog and the code's verification; off: the
    // disable dialog and the code's check. The switch shows is2faEnabled,
    // which only a verified answer changes.
    QCoro::Task<void> toggle2FA(bool enable);

    Q_INVOKABLE void startSave();
    Q_INVOKABLE void startAvatarUpload();
    Q_INVOKABLE void startResendVerification();
    Q_INVOKABLE void startKyc();
    Q_INVOKABLE void startToggle2FA(bool enable);
    // The set-up dialog's copy button: the secret on the clipboard (taken
    // off again after a minute).
    Q_INVOKABLE void copySecret(const QString& secret);

signals:
    void busyChanged();
    void isEditingChanged();
    void profileChanged();

private:
    QCoro::Task<void> setupAndVerify2FA();
    QCoro::Task<void> disable2FA();
    // The dialog's code to the backend: verifies a set-up (`enable`) or
    // removes two-factor authentication.
    QCoro::Task<void> sendTwoFactorCode(bool enable, QString code);
    // Shows the dialog `component` and waits for its answer: invalid when it
    // closed without one, when there is no window or when the page went.
    QCoro::Task<QVariant> ask(QUrl component, QVariantMap properties);
    void closeOpenDialog();

    TextFieldController* m_firstName = nullptr;
    TextFieldController* m_lastName = nullptr;
    TextFieldController* m_email = nullptr;
    TextFieldController* m_phone = nullptr;
    TaskScope m_tasks;
    LatestOf m_profileReads;
    BusyFlag m_fetching{this, &ProfileController::busyChanged};
    BusyFlag m_saving{this, &ProfileController::busyChanged};
    BusyFlag m_picking{this, &ProfileController::busyChanged};
    BusyFlag m_uploading{this, &ProfileController::busyChanged};
    BusyFlag m_twoFactorFlow{this, &ProfileController::busyChanged};      // set-up or removal under way (dialog included)
    BusyFlag m_twoFactorRequest{this, &ProfileController::busyChanged};   // one of its requests is out
    BusyFlag m_kyc{this, &ProfileController::busyChanged};
    BusyFlag m_resending{this, &ProfileController::busyChanged};
    bool m_isEditing = false;
    bool m_is2faEnabled = false;
    bool m_isEmailVerified = false;
    QString m_kycStatus = QStringLiteral("UNVERIFIED");
    QString m_phoneCountryCode = QStringLiteral("+234");
    QString m_avatarUrl;
    QPointer<QObject> m_dialog;   // the dialog open for an action, if any
};
