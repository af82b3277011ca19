#pragma once
// The account settings page ("/settings"): the two notification switches
// kept on the backend, the dark-mode switch kept on this machine, the
// change of password, the legal pages, the program's version and the
// deletion of the account.
//
// Notification switches move at once; their saves go out one at a time and
// the last position is always the last one sent, so quick toggles end with
// the backend holding what the switches show. When the last save fails the
// switches go back to what the backend holds and an error is shown.
//
// The password change and the deletion each have their own busy flag
// (`isLoading` is true while either runs; a second press does nothing).
// Each change is read once (accepted, refused, never sent, or unknown when
// its answer was lost after sending): an unknown switch save shows the
// switches as read again; an unknown password change says it could not be
// confirmed and closes the sheet, as the change may have been made.
// Answers are dropped when the page has gone or the session has ended
// meanwhile, except a deletion the backend accepted: the account is gone,
// so whatever of it is left here goes too (see deleteAccount).

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "storage/task_guard.h"

#include <QString>
#include <qcoro/qcorotask.h>

class SettingsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isChangingPassword READ isChangingPassword NOTIFY busyChanged)
    Q_PROPERTY(bool isDeletingAccount READ isDeletingAccount NOTIFY busyChanged)
    Q_PROPERTY(bool pushNotifications READ pushNotifications NOTIFY notificationsChanged)
    Q_PROPERTY(bool emailNotifications READ emailNotifications NOTIFY notificationsChanged)
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY isDarkModeChanged)
    Q_PROPERTY(bool is2faEnabled READ is2faEnabled NOTIFY is2faEnabledChanged)
    Q_PROPERTY(TextFieldController* currentPasswordController READ currentPasswordController CONSTANT)
    Q_PROPERTY(TextFieldController* newPasswordController READ newPasswordController CONSTANT)
    Q_PROPERTY(TextFieldController* confirmPasswordController READ confirmPasswordController CONSTANT)
    // The counter sales made under this account that have not reached the
    // backend yet (PowerSyncService::unsentSalesOfUser); the delete dialog
    // says they are kept for the business.
    Q_PROPERTY(int unsentSales READ unsentSales NOTIFY unsentSalesChanged)
    // "v" and the version the program reports for itself.
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
public:
    explicit SettingsController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_changingPassword || m_deleting; }
    bool isChangingPassword() const { return m_changingPassword; }
    bool isDeletingAccount() const { return m_deleting; }
    bool pushNotifications() const { return m_push; }
    bool emailNotifications() const { return m_email; }
    bool isDarkMode() const { return m_darkMode; }
    bool is2faEnabled() const { return m_is2fa; }
    int unsentSales() const;
    TextFieldController* currentPasswordController() { return &m_current; }
    TextFieldController* newPasswordController() { return &m_new; }
    TextFieldController* confirmPasswordController() { return &m_confirm; }
    static QString versionText();

    // The operations (awaitable for tests; the page calls the starters).
    QCoro::Task<void> fetchNotificationSettings();
    QCoro::Task<void> updateNotificationSettings();
    QCoro::Task<void> updatePassword();
    // `code` is sent as "otp_code" when not empty; the password as typed.
    QCoro::Task<void> deleteAccount(QString code, QString password);

    // A switch moved: its flag takes the new position, then both flags are
    // saved.
    Q_INVOKABLE void setPushNotifications(bool on);
    Q_INVOKABLE void setEmailNotifications(bool on);
    // Applies the dark or the light theme at once and stores the choice.
    Q_INVOKABLE void toggleDarkMode(bool on);
    Q_INVOKABLE void startUpdatePassword();
    // The delete dialog's "Confirm Delete": false (with the message, the
    // dialog stays) when the password is empty or, with two-factor on, the
    // code is blank; else the deletion starts and true (the dialog closes).
    Q_INVOKABLE bool confirmDelete(const QString& password, const QString& code);
    // Empties the three password fields (the sheet closed).
    Q_INVOKABLE void clearPasswordFields();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacyPolicy();

signals:
    void busyChanged();
    void notificationsChanged();
    void isDarkModeChanged();
    void is2faEnabledChanged();
    void unsentSalesChanged();
    // The backend accepted the new password: the sheet closes.
    void passwordUpdated();
    // The answer to the change was lost after sending: the password may
    // have changed. The page has said so; the sheet closes.
    void passwordUnconfirmed();

private:
    void setNotifications(bool email, bool push);
    // What is left of an account the backend has deleted.
    static void finishDeletion(const SessionScope& session);

    TextFieldController m_current;
    TextFieldController m_new;
    TextFieldController m_confirm;
    bool m_push = true;
    bool m_email = true;
    bool m_darkMode = false;
    bool m_is2fa = false;
    // What the backend holds, as far as known (the switches go back to it
    // when a save fails).
    bool m_savedPush = true;
    bool m_savedEmail = true;
    bool m_saveAgain = false;    // a switch moved while a save was out
    TaskScope m_tasks;
    BusyFlag m_changingPassword{this, &SettingsController::busyChanged};
    BusyFlag m_deleting{this, &SettingsController::busyChanged};
    BusyFlag m_saving;           // a save is out
    LatestOf m_switchMoves;      // each move of a switch is the latest
};
