#pragma once
// The signed-in user's session and the choices that outlive it. The two
// tokens live in the credential store; everything else in the preferences
// store. Loaded once at start-up; every getter then answers at once.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <qcoro/qcorotask.h>

class QSettings;
class TokenStore;

// Observable face of the session for QML and controllers.
class SessionNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
public:
    bool signedIn() const;
signals:
    // Sign-in, sign-out, a token refresh or a profile value changed.
    void changed();
    // The session was cleared (sign-out, an expired session, account deletion).
    void cleared();
};

class SessionManager {
public:
    SessionManager() = delete;

    // Opens the preferences store and reads the two tokens. A failing
    // credential store leaves the user signed out; start-up goes on.
    static QCoro::Task<void> initSharedPrefrence();
    static bool isLoaded();

    static QString getAuth();
    static QString getRefreshToken();
    static void setAuth(const QString& token);
    static void setRefreshToken(const QString& token);
    static bool isAccessTokenExpired();
    static bool isRefreshTokenExpired();
    static bool isLoggedIn();

    static QString getUserId();
    static QString getBusinessName();
    static QString getUserRole();
    static QString getUserName();
    static QString getUserEmail();
    static QString getUserFirstName();
    static QString getUserLastName();
    static QString getUserPhone();
    static QString getUserPhoneCountryCode();
    static QString getBusinessId();
    static QString getUserCurrency();
    static QString getUserAvatarUrl();

    static void setUserName(const QString& value);
    static void setUserEmail(const QString& value);
    static void setUserFirstName(const QString& value);
    static void setUserLastName(const QString& value);
    static void setUserPhone(const QString& value);
    static void setUserPhoneCountryCode(const QString& value);
    static void setUserCurrency(const QString& value);
    static void setUserAvatarUrl(const QString& value);

    static bool getIsEmailVerified();
    static void setIsEmailVerified(bool value);

    static bool isOnboardingCompleted();
    static void setOnboardingCompleted();
    static std::optional<QString> getSavedThemeMode();
    static QCoro::Task<void> saveThemeMode(const QString& mode);

    // Affiliate attributions: per business, the referring affiliate's code
    // (trimmed, upper-cased), held 30 days from its last save, under
    // "affiliate_attributions" as one JSON object text. Nothing happens
    // before the store is loaded.
    static constexpr qint64 kAttributionLifetimeMs = 2'592'000'000;
    static void saveAffiliateAttribution(const QString& businessId, const QString& code,
                                         const std::optional<QString>& listingId = std::nullopt);
    // The valid code for the business; an expired entry is removed.
    static std::optional<QString> getActiveAffiliateForBusiness(const QString& businessId);

    static void clearSession();
    // Sign-in calls this before it stores the new tokens: the previous
    // account's user, business, role, names and profile keys (the currency
    // too) go, so nothing of it carries over to the new one. A token refresh
    // does not. It begins a new session.
    static void clearIdentityForSignIn();
    // Every business switch (to a business or to the personal account)
    // calls this before it stores the new token: a claim the token lacks
    // would leave the previous business's id, name or role in place (and
    // with them the business scope of the sync). A new session begins: the
    // generation moves on.
    static void clearBusinessScope();
    // Numbers the sessions (a user and a business): moves on when one ends
    // (clearSession), when a sign-in begins one (clearIdentityForSignIn) and
    // at a business switch (clearBusinessScope); never within a session (a
    // token refresh). Work started in one session compares it after every
    // wait and drops what it would store or do once it has moved on; a
    // request made for one is never sent with another's token
    // (ApiClient::SendAs).
    static quint64 sessionGeneration();
    // Waits until every token write made so far has reached the store.
    static QCoro::Task<void> flushTokenWrites();

    // The payload of a JSON Web Token, without checking its signature;
    // nullopt when it does not decode to an object.
    static std::optional<QJsonObject> decodeJwtPayload(const QString& token);
    // Expired when empty, undecodable, without a numeric "exp", or now > exp.
    static bool isTokenExpired(const QString& token);

    // The preferences store shared by every part of the program that keeps choices there.
    static QSettings* preferences();
    static SessionNotifier* notifier();

    // Tests: the token store to use (before initSharedPrefrence), and a way
    // back to the not-loaded state.
    static void setTokenStore(std::shared_ptr<TokenStore> store);
    static std::shared_ptr<TokenStore> tokenStore();
    static void resetForTests();
    // Tests: back to not loaded, keeping the stores, as a restart would.
    static void unloadForTests();

private:
    // The attribution map (an ordered JSON object: business id -> entry).
    static Json _getRawAttributionsMap();
    static QString _encodeMap(const Json& map);
    static Json _decodeMap(const QString& text);

    static QString text(const char* key);
    static void setText(const char* key, const QString& value);
};
