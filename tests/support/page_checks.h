#pragma once
// What page tests check besides the page itself: the snackbar's message,
// a JSON request body, and what reached the program's log.

#include <QColor>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/log.h"
#include "core/snackbar.h"
#include "fake_backend.h"

#include <qcoro/qcorotask.h>

namespace pagecheck {

constexpr QRgb kRed = MessageColor::error;
constexpr QRgb kGreen = MessageColor::success;

// JSON written with single quotes, for readability in tables.
inline QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

inline QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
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

// The contrast ratio of two opaque colours, as the accessibility guidelines
// (WCAG) define it from their relative luminance.
inline double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A data table of one column "theme": a row "light" and a row "dark".
inline void themeRows()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

// A data table of one column "width": a row for each of `widths`, named by
// its number.
inline void widthRows(const QList<int>& widths)
{
    QTest::addColumn<int>("width");
    for (const int width : widths)
        QTest::newRow(QByteArray::number(width).constData()) << width;
}

// Runs `task` in the event loop until it ends; false when it has not ended
// within `timeoutMs`.
inline bool runSync(QCoro::Task<void> task, int timeoutMs = 5000)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), done);
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

// Every line the program logs while it lives.
class LogCapture {
public:
    LogCapture() : m_sink(addLogSink([this](const QString& line) { m_lines << line; })) {}
    ~LogCapture() { removeLogSink(m_sink); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    // The first line holding one of `secrets` (blanks around each ignored,
    // blank ones skipped), or an empty string when none does.
    QString lineWithAny(const QStringList& secrets) const
    {
        for (const QString& line : m_lines) {
            for (const QString& secret : secrets) {
                if (!secret.trimmed().isEmpty() && line.contains(secret.trimmed()))
                    return line;
            }
        }
        return {};
    }

private:
    QStringList m_lines;
    int m_sink;
};

} // namespace pagecheck
