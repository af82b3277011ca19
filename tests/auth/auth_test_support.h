#pragma once
// What the tests of the pages before the workspace share: a stand-in page
// for the routes other screens own, the snackbar check, and reading a JSON
// request body.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "core/snackbar.h"
#include "fake_backend.h"

namespace authtest {

constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kGreen = 0xFF4CAF50;

// JSON written with single quotes, for readability in tables.
inline QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

inline QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// A plain page in `dir`, for routes whose real page is not under test.
inline QUrl standInPage(const QTemporaryDir& dir)
{
    QFile page(dir.filePath(QStringLiteral("Stand.qml")));
    if (page.open(QIODevice::WriteOnly)) {
        page.write("import QtQuick\nRectangle { color: \"gray\" }\n");
        page.close();
    }
    return QUrl::fromLocalFile(page.fileName());
}

// The snackbar shows `title` and `message` at the bottom for 3 s, white on
// `background`.
inline bool snackbarShows(const QString& title, const QString& message, QRgb background)
{
    if (!QTest::qWaitFor([] { return Snackbar::instance()->isShowing(); }, 10000)) {
        qWarning("no message shown");
        return false;
    }
    auto* s = Snackbar::instance();
    const bool ok = s->title() == title && s->message() == message && s->backgroundColor().rgba() == background
                    && s->textColor() == QColor(Qt::white) && s->position() == int(SnackbarOptions::Bottom)
                    && s->options().durationMs == 3000;
    if (!ok)
        qWarning("shown: %s / %s", qPrintable(s->title()), qPrintable(s->message()));
    return ok;
}

} // namespace authtest
