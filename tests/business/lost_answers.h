#pragma once
// The answers a change can get that say nothing readable, though the
// backend acted before giving them: the connection closed before the answer,
// a gateway's 504 page, a 200 with an HTML page, and a 200 whose JSON nests
// 300 deep. Each is "outcome unknown": the program says it could not
// confirm, reads the state again and does not send the change a second time.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include "fake_backend.h"

Q_DECLARE_METATYPE(FakeResponse)

namespace lostanswers {

// `body` is what the backend would have answered.
inline QList<QPair<QString, FakeResponse>> after(const QByteArray& body)
{
    FakeResponse dropped = FakeResponse::json(body);
    dropped.cutAfter = 0;
    FakeResponse gateway{504, QByteArrayLiteral("<html><body><h1>504 Gateway Time-out</h1></body></html>"),
                         QStringLiteral("text/html")};
    const FakeResponse page = FakeResponse::html(QByteArrayLiteral("<html><body>Service</body></html>"));
    const FakeResponse deep = FakeResponse::json(QByteArray(300, '[') + QByteArray(300, ']'));
    return {{QStringLiteral("connection dropped"), dropped},
            {QStringLiteral("504 HTML"), gateway},
            {QStringLiteral("200 HTML"), page},
            {QStringLiteral("200 nested too deep"), deep}};
}

// Words of a parser or of a normaliser that must never reach the screen.
inline bool hasParserWords(const QString& text)
{
    for (const char* word : {"json", "parse", "Invalid response format", "nest", "depth"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace lostanswers
