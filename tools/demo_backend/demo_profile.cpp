/*
 * Adds per-user profile edits, an in-memory avatar store, two-factor set-up and sign-in, and the
 * user's side of identity verification to a FakeBackend. The profile, sign-in and KYC routes first
 * fetch the handler already installed for that route and wrap it, so install must run after those
 * exist; the earlier answer is parsed and extended rather than replaced. Every handler shares one
 * State through a shared pointer, guarded by its mutex. The edits map holds the keys each user
 * changed, which the profile answer lays over the base data; the two-factor flag lives there as
 * well, so enabling it alters both the profile and the next sign-in.
 */
#include "demo_profile.h"

#include "demo_tokens.h"
#include "fake_backend.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

namespace {
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
FakeResponse reply(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, compact(o));
}
// Every error answer has the same shape, a "status" of "error" and a message, sent with the given
// HTTP code.
FakeResponse failure(int status, const QString& message)
{
    return reply({{"status", "error"}, {"message", message}}, status);
}
// This is the only check a two-factor code gets: exactly six ASCII digits, so "000000" passes
// while "12345" or " 123456" fail.
bool sixDigits(const QString& code)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6}$"));
    return digits.match(code).hasMatch();
}
} // namespace

struct DemoProfile::State {
    QMutex mutex;
    // What each user changed, by user id: profile keys over the sign-in's.
    QHash<QString, QJsonObject> edits;
    QHash<QString, QByteArray> avatars;        // the uploaded pictures
    QHash<QString, QString> avatarTypes;
    QHash<QString, bool> settingUp;            // a secret was handed out
    // Sign-ins of users with two-factor on that wait for their code: the
    // sign-in's answer, by the temporary token handed out for it.
    QHash<QString, FakeResponse> waitingForCode;
    // Incremented under the mutex, so the temporary tokens of a run are distinct: demo-2fa-1,
    // demo-2fa-2, and so on.
    int tempTokens = 0;
};

DemoProfile::DemoProfile() : d(std::make_shared<State>()) { }

void DemoProfile::install(FakeBackend& backend) const
{
    // The handlers capture this shared pointer rather than this object, so the state stays alive
    // while any handler holding it does.
    auto s = d;
    const QString origin = backend.origin();

    // The workspace's profile with this user's changes over it.
    const FakeHandler baseProfile = backend.handler(QStringLiteral("GET"), QStringLiteral("/api/auth/profile"));
    backend.on("GET", QStringLiteral("/api/auth/profile"), [s, baseProfile](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QJsonObject answer;
        // With no earlier handler the data starts empty and is made only of the defaults and edits
        // below; a non-200 answer from the earlier handler is passed through unchanged.
        if (baseProfile) {
            const FakeResponse base = baseProfile(r);
            if (base.status != 200)
                return base;
            answer = QJsonDocument::fromJson(base.body).object();
        }
        QJsonObject data = answer.value("data").toObject();
        // The country code and KYC status are filled only where the base lacks a string, but the
        // two-factor flag and both switches are reset each time; the edits loop then restores this
        // user's values, so is_2fa_enabled reads true only after /2fa/verify.
        data.insert("phone_country_code", data.value("phone_country_code").toString(QStringLiteral("+234")));
        data.insert("kyc_status", data.value("kyc_status").toString(QStringLiteral("UNVERIFIED")));
        data.insert("is_2fa_enabled", false);
        data.insert("email_notifications", true);
        data.insert("push_notifications", true);
        QMutexLocker lock(&s->mutex);
        const QJsonObject edits = s->edits.value(user);
        for (auto it = edits.begin(); it != edits.end(); ++it)
            data.insert(it.key(), it.value());
        return reply({{"status", "success"}, {"data", data}});
    });

    // Names and phone from the profile page, or the settings page's
    // notification switches: either body is taken.
    backend.on("PUT", QStringLiteral("/api/auth/profile"), [s](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QJsonObject changes;
        // Names are all or nothing: sending either one requires both to be non-empty after
        // trimming, and phone and country code are then overwritten too, with an empty string when
        // absent.
        if (body.contains("first_name") || body.contains("last_name")) {
            const QString first = body.value("first_name").toString().trimmed();
            const QString last = body.value("last_name").toString().trimmed();
            if (first.isEmpty() || last.isEmpty())
                return failure(400, QStringLiteral("First name and last name are required"));
            changes.insert("first_name", first);
            changes.insert("last_name", last);
            changes.insert("phone", body.value("phone").toString());
            changes.insert("phone_country_code", body.value("phone_country_code").toString());
        }
        for (const char* key : {"email_notifications", "push_notifications"}) {
            // Switches count only as JSON booleans, so the string "true" is ignored, and a body
            // with no usable key is refused.
            if (body.value(key).isBool())
                changes.insert(key, body.value(key));
        }
        if (changes.isEmpty())
            return failure(400, QStringLiteral("Nothing to update"));
        QMutexLocker lock(&s->mutex);
        // operator[] creates the user's entry on the first edit; new keys merge over older ones,
        // and the answer returns the whole merged set.
        QJsonObject& edits = s->edits[user];
        for (auto it = changes.begin(); it != changes.end(); ++it)
            edits.insert(it.key(), it.value());
        return reply({{"status", "success"}, {"message", "Profile updated successfully"}, {"data", edits}});
    });

    // The avatar: kept in memory and served back from the demo itself.
    backend.on("POST", QStringLiteral("/api/auth/profile/avatar"), [s, origin](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        if (r.parts.isEmpty() || r.parts.first().name != QLatin1String("file") || r.parts.first().content.isEmpty())
            return failure(400, QStringLiteral("No picture received"));
        QMutexLocker lock(&s->mutex);
        // The version is the number of pictures stored across all users plus one, so each upload
        // gets a new path and a new URL (the third upload overall ends in -3), while older
        // pictures are still served.
        const int version = int(s->avatars.size()) + 1;
        const QString path = QStringLiteral("/demo-avatars/%1-%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(user)))
                                 .arg(version);
        s->avatars.insert(path, r.parts.first().content);
        const QString url = origin + path;
        // Storing the URL in edits makes the profile answer carry the new avatar.
        s->edits[user].insert("avatar_url", url);
        return reply({{"status", "success"}, {"url", url}});
    });
    backend.onPrefix("GET", QStringLiteral("/demo-avatars/"), [s](const RecordedRequest& r) {
        QMutexLocker lock(&s->mutex);
        // Only exact stored paths are served, as raw bytes with a generic content type; any other
        // path under the prefix gets 404.
        if (!s->avatars.contains(r.path))
            return FakeResponse::json(404, "{}");
        FakeResponse picture{200, s->avatars.value(r.path), QStringLiteral("application/octet-stream")};
        return picture;
    });

    backend.on("POST", QStringLiteral("/api/auth/email/resend-verification"), [](const RecordedRequest& r) {
        if (demoUserOf(r).isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        return reply({{"status", "success"}, {"message", "Verification email sent. Please check your inbox."}});
    });

    // Two-factor: the fixed demo secret; any six digits verify.
    backend.on("POST", QStringLiteral("/api/auth/2fa/setup"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        const QString user = claims.value("sub").toString();
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QMutexLocker lock(&s->mutex);
        // Set-up is refused once two-factor is on, but repeating it before verification only marks
        // the user again and returns the same fixed secret.
        if (s->edits.value(user).value("is_2fa_enabled").toBool())
            return failure(400, QStringLiteral("Two-factor authentication is already enabled"));
        s->settingUp.insert(user, true);
        // The account comes from the token's user_email claim, with "demo" as fallback, and is
        // percent-encoded so characters such as '@' do not break the URI.
        const QString account = claims.value("user_email").toString(QStringLiteral("demo"));
        const QString uri = QStringLiteral("otpauth://totp/Vendrova:%1?secret=%2&issuer=Vendrova")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(account)),
                                     QLatin1String(kDemoTwoFactorSecret));
        return reply({{"status", "success"},
                      {"data", QJsonObject{{"secret", QLatin1String(kDemoTwoFactorSecret)}, {"provisioning_uri", uri}}}});
    });
    backend.on("POST", QStringLiteral("/api/auth/2fa/verify"), [s](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QMutexLocker lock(&s->mutex);
        // A code is only accepted after /2fa/setup for this user; a bad code leaves settingUp in
        // place for a retry, while a good one clears it and turns the flag on.
        if (!s->settingUp.value(user))
            return failure(400, QStringLiteral("Start the two-factor set-up first"));
        if (!sixDigits(QJsonDocument::fromJson(r.body).object().value("otp").toString()))
            return failure(400, QStringLiteral("Invalid verification code"));
        s->settingUp.remove(user);
        s->edits[user].insert("is_2fa_enabled", true);
        return reply({{"status", "success"}, {"message", "Two-factor authentication enabled"}});
    });
    backend.on("POST", QStringLiteral("/api/auth/2fa/disable"), [s](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QMutexLocker lock(&s->mutex);
        if (!s->edits.value(user).value("is_2fa_enabled").toBool())
            return failure(400, QStringLiteral("Two-factor authentication is not enabled"));
        if (!sixDigits(QJsonDocument::fromJson(r.body).object().value("otp").toString()))
            return failure(400, QStringLiteral("Invalid verification code"));
        // Disabling writes false instead of removing the key, and the profile answer's own reset
        // to false gives the same reading.
        s->edits[user].insert("is_2fa_enabled", false);
        return reply({{"status", "success"}, {"message", "Two-factor authentication disabled"}});
    });

    // A user with two-factor on is asked for a code at sign-in: the
    // sign-in answers with a temporary token, and the tokens come once a
    // code (any six digits) is given with it.
    const FakeHandler baseLogin = backend.handler(QStringLiteral("POST"), QStringLiteral("/api/auth/login"));
    backend.on("POST", QStringLiteral("/api/auth/login"), [s, baseLogin](const RecordedRequest& r) {
        // This route only wraps the earlier sign-in handler, so without one there is nothing to
        // sign in against.
        if (!baseLogin)
            return failure(500, QStringLiteral("Sign-in is not available"));
        const FakeResponse signedIn = baseLogin(r);
        if (signedIn.status != 200)
            return signedIn;
        const QString user = QJsonDocument::fromJson(signedIn.body).object().value("user").toObject().value("id").toString();
        QMutexLocker lock(&s->mutex);
        // The id is read from user.id in the earlier answer; when it is missing, or two-factor is
        // off, that answer goes out untouched.
        if (user.isEmpty() || !s->edits.value(user).value("is_2fa_enabled").toBool())
            return signedIn;
        const QString temp = QStringLiteral("demo-2fa-%1").arg(++s->tempTokens);
        // The whole successful answer, tokens included, is held back under the temporary token and
        // handed out unchanged by /2fa/login-verify.
        s->waitingForCode.insert(temp, signedIn);
        return reply({{"status", "2fa_required"},
                      {"message", "Enter the code from your authenticator app"},
                      {"temp_token", temp}});
    });
    backend.on("POST", QStringLiteral("/api/auth/2fa/login-verify"), [s](const RecordedRequest& r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString temp = body.value("temp_token").toString();
        QMutexLocker lock(&s->mutex);
        // An unknown or used token gets 401, and a bad code gets 400 while the token keeps
        // waiting; only a valid code removes it through take, so each temporary token completes
        // one sign-in.
        if (!s->waitingForCode.contains(temp))
            return failure(401, QStringLiteral("The sign-in has expired. Please sign in again."));
        if (!sixDigits(body.value("otp").toString()))
            return failure(400, QStringLiteral("Invalid verification code"));
        return s->waitingForCode.take(temp);
    });

    // The user's side of identity verification over the business's answer:
    // a funded NGN wallet that can pay the fee. Starting it is refused as
    // the workspace refuses a business's: the demo has no verification
    // provider.
    const FakeHandler baseStart = backend.handler(QStringLiteral("POST"), QStringLiteral("/api/kyc/verify"));
    backend.on("POST", QStringLiteral("/api/kyc/verify"), [baseStart](const RecordedRequest& r) {
        // Requests without type=user go to the earlier handler when there is one; a user request,
        // or any request when none exists, needs a signed-in user and is then refused.
        if (r.query.value(QStringLiteral("type")) != QLatin1String("user") && baseStart)
            return baseStart(r);
        if (demoUserOf(r).isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        return failure(400, QStringLiteral("Identity verification is not available in the demo."));
    });
    const FakeHandler baseKyc = backend.handler(QStringLiteral("GET"), QStringLiteral("/api/kyc/status"));
    backend.on("GET", QStringLiteral("/api/kyc/status"), [baseKyc](const RecordedRequest& r) {
        if (demoUserOf(r).isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QJsonObject data;
        if (baseKyc) {
            const FakeResponse base = baseKyc(r);
            // A failing earlier answer is dropped and the business fields are left out, while the
            // four user fields below are added either way.
            if (base.status == 200)
                data = QJsonDocument::fromJson(base.body).object().value("data").toObject();
        }
        data.insert("user_has_wallet", true);
        data.insert("user_can_verify", true);
        // The fee is in cents, so 150000 is 1,500.00 NGN.
        data.insert("user_verification_fee_cents", 150000);
        data.insert("user_currency", "NGN");
        return reply({{"status", "success"}, {"data", data}});
    });
}
