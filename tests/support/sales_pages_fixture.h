/*
 * Shared setup for the quotes and sales-rep tests. It signs a member in through SessionManager
 * with tokens made here and can change that session mid-request in three ways, with data rows for
 * each. Messages records what the snackbar shows, and launch starts a coroutine whose result a
 * test polls later. The remaining helpers build and read JSON for requests and lists.
 */
#pragma once
// What the quotes and sales-rep tests share: a signed-in member of a
// business, the messages the program showed, answers the fake backend holds
// back until a test lets them go, and tasks run without waiting for them.

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QtTest>
#include <memory>
#include <optional>

#include "core/snackbar.h"
#include "fake_backend.h"
#include "held_answers.h"
#include "jwt.h"
#include "storage/session_manager.h"

#include <qcoro/qcorotask.h>

namespace salesfixture {

// Each token expires an hour after it is made. Its business name is chosen only by whether the id
// is "b-1"; any other id gets the second name.
inline QString memberToken(const QString& role, const QString& businessId = QStringLiteral("b-1"),
                           const QString& userId = QStringLiteral("u-7"))
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return makeJwt({{"sub", userId},
                    {"exp", double(now + 3600)},
                    {"role", role},
                    {"user_name", "Ada Lovelace"},
                    {"business_name", businessId == QLatin1String("b-1") ? "Ada's Shop" : "Lagos Kiosk"},
                    {"business_id", businessId}});
}

inline void signIn(const QString& role, const QString& businessId = QStringLiteral("b-1"))
{
    // The refresh token lasts a day and always names "u-7", which matches memberToken's default
    // user.
    SessionManager::setAuth(memberToken(role, businessId));
    SessionManager::setRefreshToken(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", "u-7"}}));
}

// The ways a session can change while a request is on its way.
enum class SessionChange { SignOut, BusinessSwitch, OtherUser };

inline void changeSession(SessionChange change)
{
    // Each case clears part of the session before setting a new ADMIN token. The business switch
    // moves to "b-2", and the other-user case stays in "b-1" as "u-9".
    switch (change) {
    case SessionChange::SignOut:
        SessionManager::clearSession();
        break;
    case SessionChange::BusinessSwitch:
        SessionManager::clearBusinessScope();
        SessionManager::setAuth(memberToken(QStringLiteral("ADMIN"), QStringLiteral("b-2")));
        break;
    case SessionChange::OtherUser:
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(memberToken(QStringLiteral("ADMIN"), QStringLiteral("b-1"), QStringLiteral("u-9")));
        break;
    }
}

// Data rows for a data-driven test; the enum is stored as int and read back with the same column
// name "change".
inline void sessionChangeRows()
{
    QTest::addColumn<int>("change");
    QTest::newRow("sign-out") << int(SessionChange::SignOut);
    QTest::newRow("business switch") << int(SessionChange::BusinessSwitch);
    QTest::newRow("another user") << int(SessionChange::OtherUser);
}

// Every message shown, in order, as "<title>: <message>".
class Messages {
public:
    Messages()
    {
        // The view is marked attached so the snackbar shows messages and emits changed while a
        // test runs.
        Snackbar::instance()->setViewAttached(true);
        m_connection = QObject::connect(Snackbar::instance(), &Snackbar::changed, [this] {
            auto* s = Snackbar::instance();
            if (s->isShowing()) {
                const QString line = s->title() + QStringLiteral(": ") + s->message();
                // A line is recorded only when it differs from the last one or the snackbar was
                // hidden in between. Repeated changed signals for one showing add it once, while
                // the same message shown again after a dismissal is added again.
                if (m_lines.isEmpty() || m_lines.last() != line || !m_lastShowing)
                    m_lines << line;
            }
            m_lastShowing = s->isShowing();
        });
    }
    ~Messages() { QObject::disconnect(m_connection); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    QStringList lines() const { return m_lines; }
    // Dismisses the current message and resets m_lastShowing, so the next message is recorded even
    // if its text equals the last one.
    void clear()
    {
        m_lines.clear();
        Snackbar::instance()->setViewAttached(true);
        Snackbar::instance()->dismiss();
        m_lastShowing = false;
    }

private:
    QStringList m_lines;
    bool m_lastShowing = false;
    QMetaObject::Connection m_connection;
};

// A task started now; its result once it has ended.
template<typename T>
std::shared_ptr<std::optional<T>> launch(QCoro::Task<T> task)
{
    // The result stays an empty optional until the wrapped task returns. The wrapper coroutine
    // holds its own copy of the shared pointer, so the result outlives the caller dropping theirs.
    auto result = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> r) -> QCoro::Task<void> {
        *r = co_await std::move(t);
    }(std::move(task), result);
    return result;
}
inline std::shared_ptr<bool> launch(QCoro::Task<void> task)
{
    // The flag turns true only after the task has returned.
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), done);
    return done;
}

// The "id" of each entry of a list, in order.
inline QStringList idsOf(const QVariantList& list)
{
    // An entry that is not a map, or has no "id", gives an empty string, so the list keeps one
    // place per entry.
    QStringList ids;
    for (const QVariant& v : list)
        ids << v.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

inline QByteArray J(const char* text)
{
    // Turns single quotes into double ones so JSON can be written in C++ literals without escapes;
    // "{'a':1}" becomes {"a":1}. Any apostrophe inside a value is swapped too.
    return QByteArray(text).replace('\'', '"');
}

inline QJsonObject bodyOf(const RecordedRequest& r)
{
    // Invalid JSON, or JSON that is not an object, gives an empty object.
    return QJsonDocument::fromJson(r.body).object();
}

} // namespace salesfixture
