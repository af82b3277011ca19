#pragma once
// The answers to a change that the program cannot read although the backend
// has acted: the connection closed before the answer, a gateway's 504 page,
// a 200 with an HTML page and a 200 whose JSON nests too deep. A change
// answered so may have been made: its outcome is unknown, and a table of
// such actions runs each of them against every one of these.

#include <QByteArray>
#include <QList>

#include "fake_backend.h"

struct UnreadableAnswer {
    const char* name;
    // What the backend sends after acting; `accepted` is the body it would
    // have sent (the dropped connection sends none of it).
    FakeResponse (*make)(const QByteArray& accepted);
};

inline const QList<UnreadableAnswer>& unreadableAnswers()
{
    static const QList<UnreadableAnswer> answers{
        {"answer lost",
         [](const QByteArray& accepted) {
             FakeResponse r = FakeResponse::json(200, accepted);
             r.cutAfter = 0;
             return r;
         }},
        {"504 gateway page",
         [](const QByteArray&) {
             FakeResponse r = FakeResponse::json(504, "<html><head><title>504 Gateway Time-out</title></head>"
                                                      "<body><h1>504 Gateway Time-out</h1></body></html>");
             r.contentType = QStringLiteral("text/html");
             return r;
         }},
        {"200 HTML page",
         [](const QByteArray&) { return FakeResponse::html("<html><body>Thank you</body></html>"); }},
        {"200 nested too deep",
         [](const QByteArray&) {
             return FakeResponse::json(200, "{\"status\":\"success\",\"data\":" + QByteArray(300, '[')
                                                + QByteArray(300, ']') + "}");
         }},
    };
    return answers;
}

// Words of a JSON reader that must never reach the screen.
inline bool soundsLikeAParser(const QString& text)
{
    for (const char* word : {"json", "parse", "nest", "deeper", "syntax", "exception", "surrogate"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}
