#pragma once
// What the business orders tests share beside the sales pages' fixture.

#include <QByteArray>
#include <QString>

#include "fake_backend.h"

namespace businessorders {

// Answers `method path` with `status` and `body`; a status of 0 gives a
// success whose body is cut short: no answer at all for the program.
inline void answerOrCut(FakeBackend& backend, const char* method, const QString& path, int status, const QByteArray& body)
{
    if (status != 0) {
        backend.on(method, path, status, body);
        return;
    }
    FakeResponse cut{200, QByteArray(R"({"status":"success","data":{"id":"x"}})")};
    cut.cutAfter = 4;
    backend.on(method, path, [cut](const RecordedRequest&) { return cut; });
}

} // namespace businessorders
