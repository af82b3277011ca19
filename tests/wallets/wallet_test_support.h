#pragma once
// What the wallet tests share: a controller registered as its page
// registers it (with its first load finished), and the replies of the
// program's network that have finished, so that a test can wait until a
// late answer has been handled.

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QtTest>
#include <algorithm>

#include "api/api_client.h"
#include "core/service_registry.h"
#include "sign_in.h"
#include "storage/session_manager.h"

namespace wallet_tests {

// A controller registered as the page does; nullptr when its first load
// does not end in time.
template<typename C>
C* loadedController()
{
    auto* c = ServiceRegistry::instance().put(new C());
    if (!QTest::qWaitFor([c] { return !c->isLoading(); }, 10000))
        return nullptr;
    return c;
}

// The text of `key` in each record of `records`.
inline QStringList textsOf(const QVariantList& records, const QString& key)
{
    QStringList out;
    for (const QVariant& record : records)
        out << record.toMap().value(key).toString();
    return out;
}

// The URLs of the replies that finished while it lives, in order.
class FinishedReplies {
public:
    FinishedReplies()
    {
        m_connection = QObject::connect(ApiClient::network(), &QNetworkAccessManager::finished,
                                        [this](QNetworkReply* reply) { m_urls << reply->url().toString(); });
    }
    ~FinishedReplies() { QObject::disconnect(m_connection); }
    FinishedReplies(const FinishedReplies&) = delete;
    FinishedReplies& operator=(const FinishedReplies&) = delete;

    int count(const QString& tail) const
    {
        return int(std::count_if(m_urls.cbegin(), m_urls.cend(), [&](const QString& u) { return u.endsWith(tail); }));
    }
    // Waits until `n` replies whose URL ends with `tail` have finished (the
    // tasks that awaited them have run on by then).
    bool waitFor(const QString& tail, int n) const
    {
        return QTest::qWaitFor([&] { return count(tail) >= n; }, 10000);
    }

private:
    QStringList m_urls;
    QMetaObject::Connection m_connection;
};

} // namespace wallet_tests
