/*
 * Exercises SessionManager's static session API against an in-memory credential store, with the
 * clock fixed at kNow seconds by init. A JWT given to setAuth has its claims copied into the
 * preference-backed user fields. The access and refresh tokens go to the credential store through
 * queued writes, which flushTokenWrites awaits. Each test relies on the order setTokenStore,
 * initSharedPrefrence, then use: before loading, setters are ignored and getters read empty. The
 * tests cover claim copying, expiry rules, what clearSession keeps, clearing identity for a
 * sign-in, the order of writes, restarts over the same file and store, a failing store and the
 * notifier.
 */
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotimer.h>

#include "await_task.h"
#include "core/clock.h"
#include "jwt.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

using namespace std::chrono_literals;

namespace {
// Fixed clock in seconds, the unit of JWT exp claims.
const qint64 kNow = 1'800'000'000;

// A credential store whose removals are slower than its writes, as a real
// one can be: an unordered sign-out followed by a sign-in would let the
// removal land last and lose the new token.
class SlowRemoveStore : public MemoryTokenStore {
public:
    // Removal waits 150 ms before deleting, so a removal started before a later write and not
    // awaited would finish after it.
    QCoro::Task<void> remove(const QString& key) override
    {
        co_await QCoro::sleepFor(150ms);
        entries.remove(key);
    }
};

// Every key of the session store with a value.
const QStringList kAllKeys = {"userId", "businessName", "userRole", "userName", "userEmail", "userFirstName",
                              "userLastName", "userPhone", "userPhoneCountryCode", "businessId", "userCurrency",
                              "userAvatarUrl", "isEmailVerified", "onboardingCompleted", "themeMode",
                              "affiliate_attributions", "deferred_attribution_checked"};
} // namespace

class TestSessionManager : public QObject {
    Q_OBJECT
    std::shared_ptr<MemoryTokenStore> m_store;

    // Keeps the store so tests can inspect its entries after a flush.
    void load(std::shared_ptr<MemoryTokenStore> store)
    {
        m_store = std::move(store);
        SessionManager::setTokenStore(m_store);
        awaitTask(SessionManager::initSharedPrefrence());
        QVERIFY(SessionManager::isLoaded());
    }

private slots:
    void init()
    {
        Clock::setOverride([] { return QDateTime::fromSecsSinceEpoch(kNow); });
        SessionManager::resetForTests();
        load(std::make_shared<MemoryTokenStore>());
    }
    void cleanup()
    {
        // Pending token writes are awaited first, so none of them is still running when the
        // session is reset.
        awaitTask(SessionManager::flushTokenWrites());
        SessionManager::resetForTests();
        Clock::setOverride(nullptr);
    }

    void setAuthCopiesClaims_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        // Only the listed keys are checked; each maps to the getter of the same name in the test
        // below.
        QTest::addColumn<QVariantMap>("expected");   // key -> stored text after setAuth
        QTest::newRow("every claim") << QJsonObject{{"sub", "u1"}, {"business_name", "Shop"}, {"role", "ADMIN"},
                                                    {"user_name", "ada"}, {"user_email", "a@x.io"},
                                                    {"first_name", "Ada"}, {"last_name", "Obi"}, {"phone", "80"},
                                                    {"phone_country_code", "+234"}, {"business_id", "b9"}}
                                     << QVariantMap{{"userId", "u1"}, {"businessName", "Shop"}, {"userRole", "ADMIN"},
                                                    {"userName", "ada"}, {"userEmail", "a@x.io"},
                                                    {"userFirstName", "Ada"}, {"userLastName", "Obi"},
                                                    {"userPhone", "80"}, {"userPhoneCountryCode", "+234"},
                                                    {"businessId", "b9"}};
        // Without a business_id claim the earlier businessId and businessName stay.
        QTest::newRow("no business_id keeps the business")
            << QJsonObject{{"role", "CASHIER"}}
            << QVariantMap{{"userRole", "CASHIER"}, {"businessId", "biz-old"}, {"businessName", "Old Shop"}};
        // A null claim is skipped and the stored role stays ADMIN, while the later business_id is
        // still copied.
        QTest::newRow("null claim leaves value")
            << QJsonObject{{"role", QJsonValue::Null}, {"business_id", "b2"}}
            << QVariantMap{{"userRole", "ADMIN"}, {"businessId", "b2"}};
        // A numeric business_id is not copied, so businessId keeps the old value.
        QTest::newRow("numeric business_id stops at it")
            << QJsonObject{{"sub", "u7"}, {"role", "SALES_REP"}, {"business_id", 42}}
            << QVariantMap{{"userId", "u7"}, {"userRole", "SALES_REP"}, {"businessId", "biz-old"}};
        // business_name is copied, but the numeric role ends the copying, so user_name and
        // business_id are not taken and the role stays ADMIN.
        QTest::newRow("numeric role stops the copying there")
            << QJsonObject{{"business_name", "New"}, {"role", 5}, {"user_name", "late"}, {"business_id", "b3"}}
            << QVariantMap{{"businessName", "New"}, {"userRole", "ADMIN"}, {"userName", ""}, {"businessId", "biz-old"}};
    }
    void setAuthCopiesClaims()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QVariantMap, expected);
        // The previous session's values, as a real earlier sign-in leaves them.
        SessionManager::setAuth(makeJwt({{"business_id", "biz-old"}, {"role", "ADMIN"}, {"business_name", "Old Shop"}}));
        const QString token = makeJwt(payload);
        SessionManager::setAuth(token);
        QCOMPARE(SessionManager::getAuth(), token);
        // Maps each key to its getter so the rows can name fields as text.
        const QHash<QString, QString (*)()> getters{
            {"userId", SessionManager::getUserId}, {"businessName", SessionManager::getBusinessName},
            {"userRole", SessionManager::getUserRole}, {"userName", SessionManager::getUserName},
            {"userEmail", SessionManager::getUserEmail}, {"userFirstName", SessionManager::getUserFirstName},
            {"userLastName", SessionManager::getUserLastName}, {"userPhone", SessionManager::getUserPhone},
            {"userPhoneCountryCode", SessionManager::getUserPhoneCountryCode},
            {"businessId", SessionManager::getBusinessId}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(getters.value(it.key())(), it.value().toString());
        // Persisted in the credential store (in order, after the flush).
        awaitTask(SessionManager::flushTokenWrites());
        QCOMPARE(m_store->entries.value("auth"), token);
    }

    void notAJwtIsStoredButCopiesNothing()
    {
        // A token that is not a JWT is still stored as given, but no claims are copied and it
        // counts as expired.
        SessionManager::setAuth("not-a-token");
        QCOMPARE(SessionManager::getAuth(), QString("not-a-token"));
        QCOMPARE(SessionManager::getUserId(), QString());
        QVERIFY(SessionManager::isAccessTokenExpired());
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expired");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("garbage") << QString("abc.def.ghi") << true;
        // A valid header followed by a payload that is not a JSON object, per the row name.
        QTest::newRow("payload not an object") << makeJwt({}).section('.', 0, 0) + ".WzFd.x" << true;
        QTest::newRow("no exp") << makeJwt({{"sub", "u"}}) << true;
        // exp must be a number; a numeric string counts as no expiry and so as expired.
        QTest::newRow("exp as text") << makeJwt({{"exp", QString::number(kNow + 100)}}) << true;
        QTest::newRow("exp past") << makeJwtExpiringIn(kNow, -1) << true;
        // The boundary: exp equal to now is still valid, so a token is expired only when exp is
        // before now.
        QTest::newRow("exp now is not expired") << makeJwtExpiringIn(kNow, 0) << false;
        QTest::newRow("exp future") << makeJwtExpiringIn(kNow, 3600) << false;
        // Claims are JSON from outside: read by the one reader, which
        // refuses a text nested deeper than any real one.
        const QByteArray deep = "{\"exp\":" + QByteArray::number(kNow + 3600) + ",\"x\":" + QByteArray(200, '[')
                                + QByteArray(200, ']') + "}";
        // The claims hold 200 nested arrays, which the reader refuses, so the token reads as
        // expired despite its future exp.
        QTest::newRow("claims nested too deep")
            << makeJwt({}).section('.', 0, 0) + '.'
                   + QString::fromLatin1(deep.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
                   + ".x"
            << true;
    }
    void expiry()
    {
        QFETCH(QString, token);
        QFETCH(bool, expired);
        // The same rule holds for the static check, the stored access token and the stored refresh
        // token.
        QCOMPARE(SessionManager::isTokenExpired(token), expired);
        SessionManager::setAuth(token);
        SessionManager::setRefreshToken(token);
        QCOMPARE(SessionManager::isAccessTokenExpired(), expired);
        QCOMPARE(SessionManager::isRefreshTokenExpired(), expired);
        // Signed in exactly while the refresh token is present and valid,
        // whatever text is stored.
        QCOMPARE(SessionManager::isLoggedIn(), !expired);
        // The notifier's signedIn follows isLoggedIn.
        QCOMPARE(SessionManager::notifier()->signedIn(), !expired);
    }

    void gettersBeforeLoadAndWhenAbsent()
    {
        // Unloads first, so the setters below run before any store is loaded.
        SessionManager::resetForTests();
        // Ignored before load: the getters read empty now, and nothing from these calls appears
        // after loading.
        SessionManager::setUserName("ignored");
        SessionManager::setIsEmailVerified(true);
        QCOMPARE(SessionManager::getUserName(), QString());
        QVERIFY(!SessionManager::getIsEmailVerified());
        load(std::make_shared<MemoryTokenStore>());
        // Nothing was written before loading, and absent keys read empty.
        for (auto getter : {SessionManager::getUserId, SessionManager::getBusinessName, SessionManager::getUserRole,
                            SessionManager::getUserName, SessionManager::getUserEmail, SessionManager::getUserFirstName,
                            SessionManager::getUserLastName, SessionManager::getUserPhone,
                            SessionManager::getUserPhoneCountryCode, SessionManager::getBusinessId,
                            SessionManager::getUserCurrency, SessionManager::getUserAvatarUrl,
                            SessionManager::getAuth, SessionManager::getRefreshToken})
            QCOMPARE(getter(), QString());
        QVERIFY(!SessionManager::getIsEmailVerified());
        QVERIFY(!SessionManager::isOnboardingCompleted());
        // An absent theme mode is no value, not an empty string.
        QVERIFY(!SessionManager::getSavedThemeMode().has_value());
        QVERIFY(!SessionManager::isLoggedIn());
    }

    void clearSessionKeepsExactlyTheLastingKeys()
    {
        SessionManager::setAuth(makeJwt({{"sub", "u1"}, {"business_name", "S"}, {"role", "ADMIN"},
                                         {"user_name", "n"}, {"user_email", "e"}, {"first_name", "f"},
                                         {"last_name", "l"}, {"phone", "p"}, {"phone_country_code", "c"},
                                         {"business_id", "b"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(kNow, 3600));
        SessionManager::setUserCurrency("NGN");
        SessionManager::setUserAvatarUrl("https://x/a.png");
        SessionManager::setIsEmailVerified(true);
        SessionManager::setOnboardingCompleted();
        awaitTask(SessionManager::saveThemeMode("dark"));
        QSettings* prefs = SessionManager::preferences();
        // Written straight into the preferences: the attribution keys, and last_synced_listings,
        // which is not in kAllKeys.
        prefs->setValue("affiliate_attributions", "{}");
        prefs->setValue("deferred_attribution_checked", true);
        prefs->setValue("last_synced_listings", "2026-01-01T00:00:00");
        for (const QString& key : kAllKeys)
            QVERIFY2(prefs->contains(key), qPrintable(key));
        awaitTask(SessionManager::flushTokenWrites());
        // Exactly two token entries, the access and the refresh token.
        QCOMPARE(m_store->entries.size(), 2);

        QSignalSpy cleared(SessionManager::notifier(), &SessionNotifier::cleared);
        SessionManager::clearSession();
        // cleared is emitted once for the one clearSession call.
        QCOMPARE(cleared.count(), 1);
        // userId, onboarding, theme, attribution state and last_synced_listings outlive sign-out;
        // every other key in kAllKeys is removed.
        const QStringList kept = {"userId", "onboardingCompleted", "themeMode", "affiliate_attributions",
                                  "deferred_attribution_checked", "last_synced_listings"};
        for (const QString& key : kAllKeys + QStringList{"last_synced_listings"})
            QVERIFY2(prefs->contains(key) == kept.contains(key), qPrintable(key));
        QCOMPARE(SessionManager::getUserId(), QString("u1"));
        QVERIFY(SessionManager::isOnboardingCompleted());
        QCOMPARE(SessionManager::getSavedThemeMode().value_or(QString()), QString("dark"));
        QCOMPARE(SessionManager::getAuth(), QString());
        QVERIFY(!SessionManager::isLoggedIn());
        awaitTask(SessionManager::flushTokenWrites());
        // The token removals are queued too, so the store is empty only after flushing.
        QVERIFY(m_store->entries.isEmpty());
    }

    void signInClearsThePreviousIdentity()
    {
        SessionManager::setAuth(makeJwt({{"sub", "u1"}, {"role", "ADMIN"}, {"business_id", "biz-1"},
                                         {"business_name", "One"}, {"first_name", "Ada"}}));
        SessionManager::setUserCurrency("USD");
        SessionManager::setOnboardingCompleted();
        // Drops the previous account's business, names and currency before the next setAuth, while
        // onboarding stays.
        SessionManager::clearIdentityForSignIn();
        // The next account's token has no business.
        SessionManager::setAuth(makeJwt({{"sub", "u2"}, {"role", "CASHIER"}}));
        QCOMPARE(SessionManager::getUserId(), QString("u2"));
        QCOMPARE(SessionManager::getUserRole(), QString("CASHIER"));
        QCOMPARE(SessionManager::getBusinessId(), QString());
        QCOMPARE(SessionManager::getBusinessName(), QString());
        QCOMPARE(SessionManager::getUserFirstName(), QString());
        // The currency goes with the account: it never carries over.
        QCOMPARE(SessionManager::getUserCurrency(), QString());
        QVERIFY(SessionManager::isOnboardingCompleted());
        // A refresh (setAuth alone) keeps the business, as before.
        SessionManager::setAuth(makeJwt({{"business_id", "biz-2"}}));
        SessionManager::setAuth(makeJwt({{"role", "ADMIN"}}));
        QCOMPARE(SessionManager::getBusinessId(), QString("biz-2"));
    }

    void tokenWritesKeepTheirOrder()
    {
        auto slow = std::make_shared<SlowRemoveStore>();
        SessionManager::resetForTests();
        load(slow);
        SessionManager::setAuth("old-access");
        SessionManager::setRefreshToken("old-refresh");
        // Sign-out and an immediate sign-in.
        SessionManager::clearSession();
        // Sign-in right after sign-out; with the slow removal, the new tokens survive only if each
        // queued write waits for the one before it.
        SessionManager::setAuth("new-access");
        SessionManager::setRefreshToken("new-refresh");
        awaitTask(SessionManager::flushTokenWrites());
        // A removal finishing after the new writes would have left these entries empty.
        QCOMPARE(slow->entries.value("auth"), QString("new-access"));
        QCOMPARE(slow->entries.value("refreshToken"), QString("new-refresh"));
    }

    void survivesARestart()
    {
        const QString refresh = makeJwtExpiringIn(kNow, 3600);
        SessionManager::setAuth(makeJwt({{"sub", "u5"}, {"business_id", "b5"}, {"role", "ADMIN"}}));
        SessionManager::setRefreshToken(refresh);
        SessionManager::setUserEmail("e@x.io");
        SessionManager::setIsEmailVerified(true);
        SessionManager::setOnboardingCompleted();
        awaitTask(SessionManager::saveThemeMode("light"));
        awaitTask(SessionManager::flushTokenWrites());

        // A new process: nothing in memory, the same credential store and
        // preferences file.
        SessionManager::unloadForTests();
        QCOMPARE(SessionManager::getUserId(), QString());
        load(m_store);
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QVERIFY(SessionManager::isLoggedIn());
        QCOMPARE(SessionManager::getUserId(), QString("u5"));
        QCOMPARE(SessionManager::getBusinessId(), QString("b5"));
        QCOMPARE(SessionManager::getUserEmail(), QString("e@x.io"));
        QVERIFY(SessionManager::getIsEmailVerified());
        QVERIFY(SessionManager::isOnboardingCompleted());
        QCOMPARE(SessionManager::getSavedThemeMode().value_or(QString()), QString("light"));
        // The file really holds them (read with a fresh reader).
        QSettings reader(SessionManager::preferences()->fileName(), QSettings::IniFormat);
        QCOMPARE(reader.value("businessId").toString(), QString("b5"));
        // Tokens are kept only in the credential store, never in the preferences file.
        QVERIFY(!reader.contains("auth"));
        QVERIFY(!reader.contains("refreshToken"));
    }

    void failingCredentialStoreStartsSignedOut()
    {
        // A store whose read fails by throwing, which reaches the awaiting code as an exception.
        struct Broken : MemoryTokenStore {
            QCoro::Task<std::optional<QString>> read(const QString&) override
            {
                // The co_return after the throw makes the function a coroutine, so the exception
                // is held by the task and rethrown when it is awaited.
                throw std::runtime_error("no secret service");
                co_return std::nullopt;
            }
        };
        SessionManager::resetForTests();
        auto broken = std::make_shared<Broken>();
        SessionManager::setTokenStore(broken);
        awaitTask(SessionManager::initSharedPrefrence());
        // Loading completes despite the failing read and leaves the session signed out.
        QVERIFY(SessionManager::isLoaded());
        QVERIFY(!SessionManager::isLoggedIn());
    }

    void notifierFollowsTheSession()
    {
        QSignalSpy changed(SessionManager::notifier(), &SessionNotifier::changed);
        // Read through the Qt property system, so the property itself must be declared, not only a
        // getter.
        QVERIFY(!SessionManager::notifier()->property("signedIn").toBool());
        // A refresh token valid for 60 more seconds is enough to sign in.
        SessionManager::setRefreshToken(makeJwtExpiringIn(kNow, 60));
        // At least one changed signal; the exact count is not fixed.
        QVERIFY(changed.count() >= 1);
        QVERIFY(SessionManager::notifier()->property("signedIn").toBool());
        const int before = changed.count();
        SessionManager::clearSession();
        // Sign-out emits changed again and turns signedIn off.
        QVERIFY(changed.count() > before);
        QVERIFY(!SessionManager::notifier()->property("signedIn").toBool());
    }
};

VENDROVA_TEST_MAIN(TestSessionManager)
#include "tst_session_manager.moc"
