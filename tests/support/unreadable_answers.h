#pragma once
// The answers to a change that the program cannot read as accepted or
// refused although the backend has acted: the connection closed before the
// answer, a gateway's 504 page, a 200 with an HTML page, a 200 whose JSON
// nests too deep, and a 2xx that says nothing (no body, `{}`, 204). A change
// answered so may have been made: its outcome is unknown, and a table of
// such actions runs each of them against every one of these.

#include <QByteArray>
#include <QList>

#include "spoilt_answers.h"

// The answers of spoilt_answers.h, as rows named for a table.
struct UnreadableAnswer {
    const char* name;
    // What the backend sends after acting; `accepted` is the body it would
    // have sent (the dropped connection sends none of it).
    FakeResponse (*make)(const QByteArray& accepted);
};

inline const QList<UnreadableAnswer>& unreadableAnswers()
{
    static const QList<UnreadableAnswer> answers{
        {"answer lost", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::Dropped); }},
        {"504 gateway page", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::GatewayPage); }},
        {"200 HTML page", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::HtmlPage); }},
        {"200 nested too deep", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::TooDeep); }},
        {"200 empty body", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::EmptyBody); }},
        {"200 {}", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::EmptyObject); }},
        {"204 no content", [](const QByteArray& a) { return spoil(FakeResponse::json(200, a), Spoilt::NoContent); }},
    };
    return answers;
}

inline bool soundsLikeAParser(const QString& text) { return hasParserWords(text); }
