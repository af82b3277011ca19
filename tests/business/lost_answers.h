#pragma once
// The answers a change can get that say nothing readable, though the
// backend acted before giving them: the connection closed before the answer,
// a gateway's 504 page, a 200 with an HTML page, a 200 whose JSON nests
// 300 deep, and a 2xx that says nothing (no body, `{}`, 204). Each is "outcome unknown": the program says it could not
// confirm, reads the state again and does not send the change a second time.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include "spoilt_answers.h"

Q_DECLARE_METATYPE(FakeResponse)

namespace lostanswers {

// The answers of spoilt_answers.h; `body` is what the backend would
// have answered.
inline QList<QPair<QString, FakeResponse>> after(const QByteArray& body)
{
    QList<QPair<QString, FakeResponse>> rows;
    for (const auto& [name, how] : spoiltAnswers())
        rows.append({QString::fromLatin1(name), spoil(FakeResponse::json(body), how)});
    return rows;
}

using ::hasParserWords;

} // namespace lostanswers
