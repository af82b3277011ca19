#pragma once
// How long a network request may take, and how it ended. Qt's transfer
// time-out only measures silence, so an answer trickled a byte at a time
// never ends under it; a RequestDeadline limits the whole request, from the
// moment it is sent to its last byte, and aborts the reply when the limit
// passes, whatever has arrived by then. Used by the backend client for
// every request (the plain ones, the update check among them, included) and
// by the QML engine's picture requests (api/engine_network).

#include <QString>
#include <chrono>
#include <optional>

class QNetworkReply;

class RequestDeadline {
public:
    RequestDeadline() = delete;

    // Aborts `reply` when it has not finished within `limit` of now. Call
    // right after the request was handed to the network manager.
    static void arm(QNetworkReply* reply, std::chrono::milliseconds limit);
    // True when the reply was ended by its deadline.
    static bool expired(const QNetworkReply* reply);
};

// How much a reply may bring. Used where the body is read by another party
// once the reply has finished (the QML engine's pictures, the price list's
// pictures): the reply is aborted as soon as its announced length or what
// has arrived (counted after any decompression) passes the limit, so it is
// never held whole. What has arrived is what waits to be read, and Qt's
// progress report: a reader that reads as it goes and then holds what it
// read keeps its own count.
class ReplySizeLimit {
public:
    ReplySizeLimit() = delete;

    static void cap(QNetworkReply* reply, qint64 bytes);
    // True when the reply was ended by its size limit.
    static bool exceeded(const QNetworkReply* reply);
};

// Why a finished reply is no answer: it ended in a network failure (its
// deadline passed, the connection was refused or reset, the body was cut
// short, ...), even when a status line had already arrived. Nothing when the
// reply is an answer, which includes an HTTP error status with its body.
// `alreadyRead`: bytes of the body the caller has read from the reply as
// they arrived.
std::optional<QString> networkFailureOf(const QNetworkReply* reply, qint64 alreadyRead = 0);

// Whether a failed reply's request never left: the host could not be found
// or refused the connection, so the backend cannot have acted on it.
bool neverSent(const QNetworkReply* reply);
