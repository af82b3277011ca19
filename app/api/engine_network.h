#pragma once
// The network access of the QML engine (remote pictures and map tiles): one
// disk cache (200 MB) behind every network access manager the engine makes,
// so a picture or tile seen once comes from the disk afterwards, and the
// User-Agent header a request must carry by the rule handed in (the map's
// tile layer names the program to the tile service, whose usage policy asks
// every client to name itself).
//
// It is the backend client's, with the client's limits on every picture:
// at most ApiClient::pictureLimit() bytes and ApiClient::requestTimeout()
// from the request to its last byte. A picture over either is aborted as
// soon as that is known (its announced length, what has arrived, the
// clock): never held whole, never filed in the disk cache, and its Image
// ends in Error, so the screen shows its placeholder.
//
// No request is pipelined (Qt Quick's image loader asks for it): a server
// that closes a kept-alive connection after a number of answers (a common
// default) leaves Qt re-sending the pipelined requests, and their answers
// were then taken for other pictures' answers, cached and shown as such.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QUrl>
#include <functional>
#include <optional>

class AppNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit AppNetworkAccessManager(QObject* parent = nullptr);
    // The folder of the disk cache.
    static QString cacheDirectory();
    // The folder of the program's first disk cache, which may hold
    // pictures filed under other pictures' addresses; removed once.
    static QString formerCacheDirectory();

    // The User-Agent a request to `url` must carry, or nothing for Qt's
    // own; asked at every request. One rule for every manager; an empty
    // one removes it.
    using UserAgentRule = std::function<std::optional<QString>(const QUrl& url)>;
    static void setUserAgentRule(UserAgentRule rule);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

class AppNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
    // Gives `engine` the program's network access unless it has its own.
    static void install(class QQmlEngine* engine);
};
