#pragma once
// Answers the program cannot read as accepted or refused, for the table of a
// change whose backend acted: the connection closes before any of the body,
// a gateway answers 504 with its HTML page, 200 comes with an HTML page or
// with JSON nested 300 deep, or a 2xx says nothing (200 without a body, 200
// with `{}`, 204). Each is an unknown outcome, never a refusal.

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include "fake_backend.h"

enum class Spoilt { Dropped, GatewayPage, HtmlPage, TooDeep, EmptyBody, EmptyObject, NoContent };
Q_DECLARE_METATYPE(Spoilt)

// Each, with the names of their table rows.
inline QList<QPair<const char*, Spoilt>> spoiltAnswers()
{
    return {{"connection dropped", Spoilt::Dropped},
            {"504 HTML", Spoilt::GatewayPage},
            {"200 HTML", Spoilt::HtmlPage},
            {"200 nested 300 deep", Spoilt::TooDeep},
            {"200 empty body", Spoilt::EmptyBody},
            {"200 {}", Spoilt::EmptyObject},
            {"204", Spoilt::NoContent}};
}

// `acted` (the answer the backend gave) as it reaches the program.
inline FakeResponse spoil(FakeResponse acted, Spoilt how)
{
    switch (how) {
    case Spoilt::Dropped:
        acted.cutAfter = 0;
        return acted;
    case Spoilt::GatewayPage:
        return FakeResponse{504, "<html><body><h1>504 Gateway Time-out</h1></body></html>", QStringLiteral("text/html")};
    case Spoilt::HtmlPage:
        return FakeResponse::html("<html><body>Welcome</body></html>");
    case Spoilt::TooDeep:
        break;
    case Spoilt::EmptyBody:
        return FakeResponse::json(200, QByteArray());
    case Spoilt::EmptyObject:
        return FakeResponse::json(200, "{}");
    case Spoilt::NoContent:
        return FakeResponse::json(204, QByteArray());
    }
    return FakeResponse::json(QByteArray(300, '[') + QByteArray(300, ']'));
}

// A handler that lets `acts` act (its answer then spoilt as `how`).
inline FakeHandler actsThenSpoils(FakeHandler acts, Spoilt how)
{
    return [acts, how](const RecordedRequest& request) { return spoil(acts(request), how); };
}

// Whether `shown` carries a parser's, a normaliser's or a transport's own
// words, which must never reach the screen.
inline bool hasParserWords(const QString& shown)
{
    for (const char* words : {"json", "parse", "nest", "deeper", "depth", "syntax", "exception", "surrogate",
                              "html", "504", "response format"})
        if (shown.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    return false;
}
