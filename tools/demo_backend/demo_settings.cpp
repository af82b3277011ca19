/*
 * Adds per-user notification flags, a password change and account deletion on top of the profile
 * handlers registered earlier. GET and PUT on the profile path wrap whatever handler was
 * registered there before, so install must run after it. The wrappers read or write the flags
 * under State's mutex and pass everything else through unchanged. A user with no saved flags reads
 * the Flags defaults.
 */
#include "demo_settings.h"

#include "demo_tokens.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace {
FakeResponse answer(int status, const QJsonObject& body)
{
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}
FakeResponse refused(int status, const QString& message)
{
    return answer(status, {{"status", "error"}, {"message", message}});
}
} // namespace

struct DemoSettings::State {
    // The defaults matter because QHash::value() returns a default Flags for a user never saved,
    // so every new user reads both flags as on.
    struct Flags {
        bool email = true;
        bool push = true;
    };
    std::mutex mutex;
    QHash<QString, Flags> flags;   // by user id

    // Returns a copy taken under the lock, so the caller holds no lock while it builds its answer.
    Flags of(const QString& user)
    {
        std::lock_guard lock(mutex);
        return flags.value(user);
    }
};

DemoSettings::DemoSettings() : d(std::make_shared<State>()) { }

void DemoSettings::install(FakeBackend& backend) const
{
    const auto s = d;
    // Fetched before on() registers the wrapper, so the wrapper calls the earlier handler and not
    // itself.
    const FakeHandler profile = backend.handler(QStringLiteral("GET"), QStringLiteral("/api/auth/profile"));
    backend.on("GET", QStringLiteral("/api/auth/profile"), [s, profile](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return refused(401, QStringLiteral("Unauthorized"));
        // Without an earlier handler, the flags are put into an otherwise empty data object.
        FakeResponse base = profile ? profile(r) : answer(200, {{"status", "success"}, {"data", QJsonObject()}});
        QJsonObject body = QJsonDocument::fromJson(base.body).object();
        // An error status, or a body without a data object, is returned exactly as it came.
        if (base.status != 200 || !body.value("data").isObject())
            return base;
        QJsonObject data = body.value("data").toObject();
        const State::Flags flags = s->of(user);
        data.insert("email_notifications", flags.email);
        data.insert("push_notifications", flags.push);
        if (!data.contains("is_2fa_enabled"))
            data.insert("is_2fa_enabled", false);
        body.insert("data", data);
        return answer(200, body);
    });

    // The same path saves the profile's fields: a body without the flags
    // goes to the handler installed before.
    const FakeHandler saveProfile = backend.handler(QStringLiteral("PUT"), QStringLiteral("/api/auth/profile"));
    backend.on("PUT", QStringLiteral("/api/auth/profile"), [s, saveProfile](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return refused(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // Either flag makes this a settings save. A body with neither, such as names only, goes to
        // the earlier handler untouched.
        const bool hasFlags = body.contains("email_notifications") || body.contains("push_notifications");
        if (!hasFlags) {
            if (saveProfile)
                return saveProfile(r);
            return answer(200, {{"status", "success"}, {"message", "Profile updated"}});
        }
        // Both keys are checked before anything is stored. {"email_notifications":"yes"} answers
        // 400 and leaves both flags as they were.
        for (const char* key : {"email_notifications", "push_notifications"}) {
            if (body.contains(key) && !body.value(key).isBool())
                return refused(400, QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
        }
        State::Flags flags;
        {
            std::lock_guard lock(s->mutex);
            flags = s->flags.value(user);
            // toBool() uses the stored value as its default, so an absent flag is kept.
            // {"push_notifications":false} turns push off and leaves email unchanged.
            flags.email = body.value("email_notifications").toBool(flags.email);
            flags.push = body.value("push_notifications").toBool(flags.push);
            s->flags.insert(user, flags);
        }
        // A body that also carries names is handed on after the flags are saved, and the earlier
        // handler's answer is the one returned.
        if (saveProfile && (body.contains("first_name") || body.contains("last_name")))
            return saveProfile(r);
        return answer(200, {{"status", "success"},
                            {"message", "Notification settings updated"},
                            {"data", QJsonObject{{"email_notifications", flags.email},
                                                 {"push_notifications", flags.push}}}});
    });

    backend.on("POST", QStringLiteral("/api/auth/change-password"), [](const RecordedRequest& r) {
        if (demoUserOf(r).isEmpty())
            return refused(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // No password is stored, so only the shape is checked. Any non-empty current password
        // together with a new one of 8 or more characters succeeds; a 7-character new password
        // answers 400.
        if (body.value("old_password").toString().isEmpty())
            return refused(400, QStringLiteral("Current password is required"));
        if (body.value("new_password").toString().size() < 8)
            return refused(400, QStringLiteral("New password must be at least 8 characters"));
        return answer(200, {{"status", "success"}, {"message", "Password changed successfully"}});
    });

    backend.on("DELETE", QStringLiteral("/api/auth/profile"), [s](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return refused(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        if (body.value("password").toString().isEmpty())
            return refused(400, QStringLiteral("Password is required"));
        {
            std::lock_guard lock(s->mutex);
            // Forgetting the flags means the same user id reads both as on again.
            s->flags.remove(user);
        }
        return answer(200, {{"status", "success"}, {"message", "Account deleted"}});
    });
}
