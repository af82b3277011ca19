#include "api/request_deadline.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr const char* kExpired = "vendrova_deadlineExpired";
constexpr const char* kTooLarge = "vendrova_sizeLimitExceeded";

// The error Qt reports for an answer whose status says no (its own
// mapping of status codes). Such an answer, with its body, is complete;
// a reply that ended with any other error did not arrive whole.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}
} // namespace

void RequestDeadline::arm(QNetworkReply* reply, std::chrono::milliseconds limit)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(kExpired, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(limit);
}

bool RequestDeadline::expired(const QNetworkReply* reply)
{
    return reply->property(kExpired).toBool();
}

void ReplySizeLimit::cap(QNetworkReply* reply, qint64 bytes)
{
    const auto giveUp = [reply] {
        if (reply->isFinished() || exceeded(reply))
            return;
        reply->setProperty(kTooLarge, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bytes, giveUp] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > bytes)
            giveUp();
    });
    // What waits to be read counts at every arrival; Qt reports the
    // progress at most every 150 ms, by when a fast host has sent it all.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, bytes, giveUp] {
        if (reply->bytesAvailable() > bytes)
            giveUp();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [bytes, giveUp](qint64 received, qint64 total) {
        if (received > bytes || total > bytes)
            giveUp();
    });
}

bool ReplySizeLimit::exceeded(const QNetworkReply* reply)
{
    return reply->property(kTooLarge).toBool();
}

std::optional<QString> networkFailureOf(const QNetworkReply* reply, qint64 alreadyRead)
{
    if (RequestDeadline::expired(reply))
        return u"request timed out"_s;
    if (ReplySizeLimit::exceeded(reply))
        return u"the answer is larger than its limit"_s;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && reply->error() == errorOfStatus(status.toInt())) {
        // Qt does not always report a connection closed before the end of
        // the body: an answer shorter than its announced length was cut
        // short. (A compressed body's length counts the compressed bytes,
        // so only a body sent as it is can be measured.) The part of the
        // body read before counts.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !reply->hasRawHeader("Content-Encoding")
            && alreadyRead + reply->bytesAvailable() < length.toLongLong())
            return u"the answer was cut short"_s;
        return std::nullopt;
    }
    if (reply->error() == QNetworkReply::NoError)
        return u"no answer"_s;
    return reply->errorString();
}

bool neverSent(const QNetworkReply* reply)
{
    if (RequestDeadline::expired(reply))
        return false;
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return true;
    default:
        return false;
    }
}
