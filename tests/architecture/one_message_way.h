#pragma once
// Finds what goes around the one way to show a message and the theme's
// named colours:
// - a message put together by hand: SnackbarOptions filled, or the window's
//   snackbar asked to show something, anywhere but in core/snackbar.* and
//   core/toast_helper.* (C++), or `Snackbar.show(` in QML;
// - a message helper of a file's own: a named function (C++ or QML) whose
//   every statement is a call of ToastHelper, that is, a second way to show
//   a kind of message;
// - a raw red or green in QML: a "#RRGGBB" (or "#AARRGGBB", "#RGB") text or
//   a Qt.rgba of numbers whose colour is a clear red or green (not a pale
//   tint, not a grey): the pages take these from AppColor (dangerFill,
//   successFill, dangerText, successText), whose contrast the theme's tests
//   hold in one place.
//
// C++ is read with comments and literals blanked; QML's colours are read
// with its comments blanked (a colour is written as a text).

#include <QColor>
#include <algorithm>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "coroutine_lambdas.h"

namespace one_message_way {

enum class Fault {
    ByHand,      // a snackbar message put together outside core/
    OwnHelper,   // a function that only shows a message
    RawColour,   // a red or green written as a number in QML
};

inline QString faultName(Fault fault)
{
    switch (fault) {
    case Fault::ByHand:
        return QStringLiteral("a message put together by hand (use ToastHelper)");
    case Fault::OwnHelper:
        return QStringLiteral("a message helper of its own (call ToastHelper)");
    case Fault::RawColour:
        return QStringLiteral("a raw red or green (use AppColor's named colours)");
    }
    return {};
}

namespace detail {

inline int lineAt(const QString& text, qsizetype index)
{
    return int(text.left(index).count(u'\n')) + 1;
}

// `source` with its comments blanked, its texts kept.
inline QString commentsBlanked(const QString& source)
{
    QString out = source;
    const qsizetype n = source.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && (next == u'/' || next == u'*')) {
            qsizetype end = next == u'/' ? source.indexOf(u'\n', i) : source.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : next == u'/' ? end : end + 2;
            for (qsizetype k = i; k < end; ++k)
                if (out[k] != u'\n')
                    out[k] = u' ';
            i = end;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype k = i + 1;
            while (k < n && source[k] != c && source[k] != u'\n')
                k += source[k] == u'\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// True for a clear red or green: saturated, neither pale nor dark.
inline bool redOrGreen(double r, double g, double b)
{
    const QColor c = QColor::fromRgbF(float(r), float(g), float(b));
    const float hue = c.hslHueF() * 360.0f;
    const float saturation = c.hslSaturationF();
    const float lightness = c.lightnessF();
    if (saturation < 0.35f || lightness < 0.2f || lightness > 0.7f || hue < 0)
        return false;
    const bool red = hue < 12 || hue > 345;
    const bool green = hue > 75 && hue < 165;
    return red || green;
}

// The statements of a function body are all calls of ToastHelper (in QML
// `ToastHelper.x(...)`, in C++ `ToastHelper::x(...)`), possibly under an
// if/else; true when there is at least one such call and nothing else.
inline bool onlyShowsAMessage(const QString& body, const QString& call)
{
    QString rest = body;
    int calls = 0;
    const QRegularExpression callStart(QRegularExpression::escape(call) + QStringLiteral("\\w+\\s*\\("));
    for (;;) {
        const QRegularExpressionMatch m = callStart.match(rest);
        if (!m.hasMatch())
            break;
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = coroutine_lambdas::detail::matching(rest, open);
        if (close < 0)
            return false;
        rest.replace(m.capturedStart(), close - m.capturedStart(), QString(close - m.capturedStart(), u' '));
        ++calls;
    }
    if (calls == 0)
        return false;
    // What may stand around the calls: braces, semicolons, `if (...)`, `else`.
    static const QRegularExpression condition(QStringLiteral("\\bif\\s*\\("));
    for (;;) {
        const QRegularExpressionMatch m = condition.match(rest);
        if (!m.hasMatch())
            break;
        const qsizetype close = coroutine_lambdas::detail::matching(rest, m.capturedEnd() - 1);
        // A condition that calls something does work of its own.
        if (close < 0 || rest.mid(m.capturedEnd(), close - 1 - m.capturedEnd()).contains(u'('))
            return false;
        rest.replace(m.capturedStart(), close - m.capturedStart(), QString(close - m.capturedStart(), u' '));
    }
    rest.replace(QRegularExpression(QStringLiteral("\\belse\\b")), QString());
    rest.remove(QRegularExpression(QStringLiteral("[\\s{};]")));
    return rest.isEmpty();
}

// Each named function's body: the index of its name and its body's text.
struct Function {
    qsizetype at = 0;
    QString body;
};

inline QList<Function> functions(const QString& code, bool qml)
{
    static const QStringList keywords = {QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                         QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};
    QList<Function> found;
    // A name, its parameters, then (C++) qualifiers, then the body.
    static const QRegularExpression cpp(
        QStringLiteral("\\b([A-Za-z_]\\w*)\\s*\\(([^;{}()]|\\([^;{}()]*\\))*\\)\\s*(const\\s*)?(noexcept\\s*)?(override\\s*)?\\{"));
    static const QRegularExpression js(QStringLiteral("\\bfunction\\s+([A-Za-z_]\\w*)\\s*\\([^)]*\\)\\s*\\{"));
    const QRegularExpression& pattern = qml ? js : cpp;
    auto it = pattern.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!qml && keywords.contains(m.captured(1)))
            continue;
        // A signal's handler (QML's onSomething) answers the signal.
        if (qml && m.captured(1).size() > 2 && m.captured(1).startsWith(u"on") && m.captured(1)[2].isUpper())
            continue;
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = coroutine_lambdas::detail::matching(code, open);
        if (close < 0)
            continue;
        found.append({m.capturedStart(1), code.mid(open + 1, close - open - 2)});
    }
    return found;
}

} // namespace detail

struct Finding {
    int line = 0;   // 1-based
    Fault fault = Fault::ByHand;
};

// Where the snackbar itself and the one helper live.
inline bool isTheHelper(const QString& path)
{
    return path.startsWith(QStringLiteral("app/core/snackbar.")) || path.startsWith(QStringLiteral("app/core/toast_helper."))
           || path == QStringLiteral("app/components/SnackbarView.qml");
}

inline QList<Finding> cppFindings(const QString& path, const QString& source)
{
    QList<Finding> out;
    if (isTheHelper(path))
        return out;
    const QString code = coroutine_lambdas::blanked(source);
    static const QRegularExpression byHand(
        QStringLiteral("\\bSnackbarOptions\\b|\\bSnackbar\\s*::\\s*instance\\s*\\(\\s*\\)\\s*->\\s*show\\s*\\("));
    int lastLine = 0;
    for (auto it = byHand.globalMatch(code); it.hasNext();) {
        const int line = detail::lineAt(code, it.next().capturedStart());
        if (line != lastLine)
            out.append({line, Fault::ByHand});
        lastLine = line;
    }
    for (const detail::Function& f : detail::functions(code, false)) {
        if (detail::onlyShowsAMessage(f.body, QStringLiteral("ToastHelper::")))
            out.append({detail::lineAt(code, f.at), Fault::OwnHelper});
    }
    return out;
}

inline QList<Finding> qmlFindings(const QString& path, const QString& source)
{
    QList<Finding> out;
    if (isTheHelper(path))
        return out;
    const QString code = coroutine_lambdas::blanked(source);
    static const QRegularExpression byHand(QStringLiteral("\\bSnackbar\\s*\\.\\s*show\\s*\\("));
    for (auto it = byHand.globalMatch(code); it.hasNext();)
        out.append({detail::lineAt(code, it.next().capturedStart()), Fault::ByHand});
    for (const detail::Function& f : detail::functions(code, true)) {
        if (detail::onlyShowsAMessage(f.body, QStringLiteral("ToastHelper.")))
            out.append({detail::lineAt(code, f.at), Fault::OwnHelper});
    }
    // Colours are texts: read them where the comments are blanked only.
    const QString texts = detail::commentsBlanked(source);
    static const QRegularExpression hex(QStringLiteral("[\"']#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})[\"']"));
    static const QRegularExpression rgba(
        QStringLiteral("\\bQt\\s*\\.\\s*rgba\\s*\\(\\s*([0-9]*\\.?[0-9]+)\\s*,\\s*([0-9]*\\.?[0-9]+)\\s*,\\s*([0-9]*\\.?[0-9]+)\\s*[,)]"));
    QList<qsizetype> at;
    for (auto it = hex.globalMatch(texts); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString digits = m.captured(1);
        if (digits.size() == 3)
            digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
        digits = digits.right(6);
        const auto channel = [&](int i) { return digits.mid(i * 2, 2).toInt(nullptr, 16) / 255.0; };
        if (detail::redOrGreen(channel(0), channel(1), channel(2)))
            at.append(m.capturedStart());
    }
    for (auto it = rgba.globalMatch(texts); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (detail::redOrGreen(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()))
            at.append(m.capturedStart());
    }
    std::sort(at.begin(), at.end());
    for (qsizetype i : at)
        out.append({detail::lineAt(texts, i), Fault::RawColour});
    return out;
}

// "path:line: fault" for each finding of a file.
inline QStringList faultsIn(const QString& path, const QString& source)
{
    const QList<Finding> found = path.endsWith(QStringLiteral(".qml")) ? qmlFindings(path, source) : cppFindings(path, source);
    QStringList out;
    for (const Finding& f : found)
        out << path + u':' + QString::number(f.line) + QStringLiteral(": ") + faultName(f.fault);
    return out;
}

} // namespace one_message_way
