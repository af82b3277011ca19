#pragma once
// The client's replies that were read and let go, for a test that waits
// until an answer it held back has been taken in (or dropped) by the task
// that awaited it. The client deletes a reply (deferred) once it has read
// it, and the task that awaited it runs on at once, up to its next wait: by
// the time the reply is gone, that task has acted on the answer.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <memory>

#include "api/api_client.h"
#include "settle.h"

class ReadReplies {
public:
    ReadReplies()
    {
        auto paths = m_paths;
        m_connection = QObject::connect(ApiClient::network(), &QNetworkAccessManager::finished,
                                        [paths](QNetworkReply* reply) {
                                            const QString path = reply->url().path();
                                            QObject::connect(reply, &QObject::destroyed,
                                                             [paths, path] { *paths << path; });
                                        });
    }
    ~ReadReplies() { QObject::disconnect(m_connection); }
    ReadReplies(const ReadReplies&) = delete;
    ReadReplies& operator=(const ReadReplies&) = delete;

    // How many replies of `path` (without the query) were let go.
    int count(const QString& path) const { return int(m_paths->count(path)); }
    // Waits until `n` replies of `path` were let go; fails the test (and
    // answers false) when they are not in time.
    bool waitFor(const QString& path, int n, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const
    {
        return settleOrFail([&] { return count(path) >= n; }, "the replies to be read", 10000, file, line);
    }

private:
    std::shared_ptr<QStringList> m_paths = std::make_shared<QStringList>();
    QMetaObject::Connection m_connection;
};
