#pragma once
// Finds the doors from outside that do not go through the backend client:
// a network access manager made by hand, a request sent past the client (on
// its manager, or a network reply handled outside it), readAll() of a
// network reply, and a JSON text decoded by something else than the
// program's readers. Every
// request goes through ApiClient (app/api/), which limits the answer's
// size and the whole request's time and reads large answers off the
// window's thread; every JSON text from outside goes through one reader:
// the client's for answers (parseJson, ResponseNormaliser), json_depth's
// for texts that are not answers (stored columns and files, a value inside
// a record, a token's claims), each refusing a text that nests too deep.
//
// The scan reads C++ text with comments and literals blanked (the layering
// and coroutine checks do the same), so neither can hide or fake a door.

#include <QList>
#include <algorithm>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "coroutine_lambdas.h"

namespace one_way_in {

enum class Door {
    HandMadeManager,    // a QNetworkAccessManager (or a factory of them) of its own
    PastTheClient,      // the client's manager used, or a QNetworkReply handled, outside it
    ReplyReadWhole,     // readAll() of a QNetworkReply
    JsonParse,          // a JSON text decoded outside the readers
};

inline QString doorName(Door door)
{
    switch (door) {
    case Door::HandMadeManager:
        return QStringLiteral("a network access manager made by hand");
    case Door::PastTheClient:
        return QStringLiteral("a request sent past the client");
    case Door::ReplyReadWhole:
        return QStringLiteral("readAll() of a network reply");
    case Door::JsonParse:
        return QStringLiteral("a JSON parse of outside text");
    }
    return {};
}

struct Finding {
    int line = 0;   // 1-based
    Door door = Door::JsonParse;
};

// A place allowed to hold a door of one kind: a folder ("app/api/", with
// its trailing slash) or one file, relative to the source tree, and why.
struct Allowed {
    const char* path;
    Door door;
    const char* reason;
};

// The client and the readers: where the doors belong.
inline const QList<Allowed>& readers()
{
    static const QList<Allowed> list{
        {"app/api/", Door::HandMadeManager, "the backend client: its one manager"},
        {"app/api/", Door::PastTheClient, "the backend client: its requests and replies"},
        {"app/api/", Door::ReplyReadWhole, "the backend client: its replies, read under its limits"},
        {"app/api/", Door::JsonParse, "the backend client: the one reader of answers"},
        {"app/helpers/json_depth.cpp", Door::JsonParse,
         "the one reader of JSON texts that are not answers (stored columns and files, a value inside a record, "
         "a token's claims), depth-checked"},
        {"socketio/", Door::JsonParse, "the realtime client: the one reader of its frames, depth-limited"},
        {"app/services/sync/pull_row_stream.h", Door::JsonParse,
         "the pull's reader of its deltas, fetched through the client (getBytes) and read on the database worker"},
        {"app/services/sync/pull_readers.h", Door::JsonParse,
         "the pull's general row reader, inside the delta the pull's reader has depth-checked"},
        {"app/services/sync/pull_row_scanner.cpp", Door::JsonParse,
         "the pull's quick row reader, inside the delta the pull's reader has depth-checked"},
        {"engine/src/embedding_c.cpp", Door::JsonParse,
         "the answers of plugins loaded in the process, not text from outside"},
    };
    return list;
}

// Doors another change is moving through the client; each entry goes when
// its door has gone.
inline const QList<Allowed>& pendingExceptions()
{
    static const QList<Allowed> list{
    };
    return list;
}

inline bool covers(const Allowed& allowed, const QString& path, Door door)
{
    const QString place = QString::fromLatin1(allowed.path);
    return allowed.door == door && (place.endsWith(u'/') ? path.startsWith(place) : path == place);
}

namespace detail {

inline int lineAt(const QString& text, qsizetype index)
{
    return int(QStringView(text).first(index).count(u'\n')) + 1;
}

inline void addMatches(const QString& text, const QRegularExpression& pattern, Door door, QList<Finding>& out)
{
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({lineAt(text, m.capturedStart()), door});
    }
}

} // namespace detail

// The doors in one source, in the order of their lines.
inline QList<Finding> doorsIn(const QString& source)
{
    const QString text = coroutine_lambdas::blanked(source);
    QList<Finding> found;

    // Made by hand: an object of its own, made with new or a smart pointer,
    // or a class (or a QML engine's factory of them) built on it.
    static const QRegularExpression manager(QStringLiteral(
        R"(\bnew\s+\w*NetworkAccessManager\b)"
        R"(|\bmake_(?:unique|shared)\s*<\s*\w*NetworkAccessManager\s*>)"
        R"(|\b\w*NetworkAccessManager\s+[A-Za-z_]\w*\s*[;({=])"
        R"(|\b\w*NetworkAccessManager\s*\{)"
        R"(|(?:(?<!:):(?!:)|,)\s*(?:(?:public|protected|private|virtual)\s+)*\w*NetworkAccessManager(?:Factory)?\b(?!\s*(?:::|\*|&|\()))"));
    detail::addMatches(text, manager, Door::HandMadeManager, found);

    // Past the client: its manager taken to send on, or a reply (which
    // only a request sent by hand gives) handled.
    static const QRegularExpression past(
        QStringLiteral(R"(\bApiClient\s*::\s*network\s*\(|\bQNetworkReply\b)"));
    detail::addMatches(text, past, Door::PastTheClient, found);

    // A reply read whole: readAll() in a file that handles network replies,
    // or on anything named a reply.
    static const QRegularExpression namesReply(QStringLiteral(R"(\bQNetworkReply\b)"));
    static const QRegularExpression anyReadAll(QStringLiteral(R"(\breadAll\s*\()"));
    static const QRegularExpression replyReadAll(
        QStringLiteral(R"(\b\w*[Rr]eply\w*\s*(?:->|\.)\s*readAll\s*\()"));
    detail::addMatches(text, text.contains(namesReply) ? anyReadAll : replyReadAll, Door::ReplyReadWhole, found);

    // A JSON decoder called directly: Qt's, or the JSON library's.
    static const QRegularExpression parse(QStringLiteral(
        R"(\bQJson\w*\s*::\s*fromJson\s*\()"
        R"(|(?:\bJson|\bjson|\bordered_json|\bbasic_json\s*<[^;{}]*>|>)\s*::\s*(?:parse|sax_parse|accept|from_cbor|from_msgpack|from_bson|from_ubjson|from_bjdata)\s*\()"));
    detail::addMatches(text, parse, Door::JsonParse, found);

    // One finding per line and kind, in the order of the lines.
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : int(a.door) < int(b.door);
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Finding& a, const Finding& b) { return a.line == b.line && a.door == b.door; }),
                found.end());
    return found;
}

// "path:line: <door>" for each door of `source` (at `path`, relative to
// the source tree) that neither the client, a reader nor an exception
// allows; `usedExceptions` collects the exceptions that were needed.
inline QStringList faultsIn(const QString& path, const QString& source, QList<const Allowed*>* usedExceptions = nullptr)
{
    QStringList faults;
    for (const Finding& f : doorsIn(source)) {
        bool allowed = false;
        for (const Allowed& a : readers())
            allowed = allowed || covers(a, path, f.door);
        for (const Allowed& a : pendingExceptions()) {
            if (!allowed && covers(a, path, f.door)) {
                allowed = true;
                if (usedExceptions && !usedExceptions->contains(&a))
                    usedExceptions->append(&a);
            }
        }
        if (!allowed)
            faults << QStringLiteral("%1:%2: %3").arg(path).arg(f.line).arg(doorName(f.door));
    }
    return faults;
}

} // namespace one_way_in
