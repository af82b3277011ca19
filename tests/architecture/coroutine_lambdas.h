#pragma once
// Finds coroutine lambdas that capture, and co_awaits over temporaries that
// GCC 12 mishandles (awaitedTemporaries, below). A lambda whose body suspends
// (co_await, co_return, co_yield) keeps its captures in the lambda object,
// not in the coroutine's frame: once the lambda object is gone (a temporary
// called at once, a std::function dropped before the task ends) every
// capture dangles while the coroutine waits. The program's form is a lambda
// that captures nothing and takes its values as parameters, which the frame
// keeps.
//
// The scan reads C++ text: comments, string and character literals (raw
// strings too) are blanked first, keeping the line breaks, so neither can
// hide or fake a lambda. A lambda starts with '[' where an expression can
// start (not after a name, ')' or ']' as a subscript does, not "[[" of an
// attribute), its parameters and specifiers up to '{' at the same depth.
// A suspension counts for the innermost lambda around it.

#include <QList>
#include <QString>
#include <QStringList>

namespace coroutine_lambdas {

struct Finding {
    int line = 0;          // 1-based line of the lambda's '['
    QString capture;       // what it captures, as written
};

// Whether the quote at `i` separates the digits of a number (1'000,
// 0xFF'FF): the word it ends begins with a digit. After any other word it
// opens a character literal (the prefixes u, U, L and u8 included).
inline bool digitSeparatorAt(const QString& source, qsizetype i)
{
    qsizetype start = i;
    while (start > 0 && (source[start - 1].isLetterOrNumber() || source[start - 1] == u'_'))
        --start;
    return start < i && source[start].isDigit();
}

// `source` with comments and literals turned into spaces (line breaks kept).
inline QString blanked(const QString& source)
{
    QString out = source;
    const qsizetype n = source.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = source.indexOf(u'\n', i);
            if (end < 0)
                end = n;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'R' && next == u'"' && (i == 0 || !(source[i - 1].isLetterOrNumber() || source[i - 1] == u'_')
                                                   || source[i - 1] == u'u' || source[i - 1] == u'U'
                                                   || source[i - 1] == u'L' || source[i - 1] == u'8')) {
            const qsizetype open = source.indexOf(u'(', i + 2);
            if (open < 0) {
                ++i;
                continue;
            }
            const QString delimiter = u')' + source.mid(i + 2, open - i - 2) + u'"';
            qsizetype end = source.indexOf(delimiter, open + 1);
            end = end < 0 ? n : end + delimiter.size();
            blank(i + 1, end);
            i = end;
        } else if (c == u'"' || (c == u'\'' && !digitSeparatorAt(source, i))) {
            // A string, or a character literal (u'"' too), unless the quote
            // is a digit separator (1'000).
            qsizetype k = i + 1;
            while (k < n && source[k] != c && source[k] != u'\n')
                k += source[k] == u'\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

namespace detail {

inline bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

inline qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// The index just past the bracket that closes the one at `open`, or -1.
inline qsizetype matching(const QString& s, qsizetype open)
{
    const QChar first = s[open];
    const QChar last = first == u'(' ? u')' : first == u'[' ? u']' : u'}';
    int depth = 0;
    for (qsizetype k = open; k < s.size(); ++k) {
        if (s[k] == first)
            ++depth;
        else if (s[k] == last && --depth == 0)
            return k + 1;
    }
    return -1;
}

// The index just past the '>' that closes the '<' at `open`, or -1 when a
// ';', '{' or '}' comes first (a comparison, not a bracket).
inline qsizetype matchingAngle(const QString& s, qsizetype open)
{
    int depth = 0;
    for (qsizetype k = open; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == u'<')
            ++depth;
        else if (c == u'>' && s[k - 1] != u'-' && --depth == 0)
            return k + 1;
        else if (c == u'(' || c == u'[') {
            k = matching(s, k) - 1;
            if (k < 0)
                return -1;
        } else if (c == u';' || c == u'{' || c == u'}')
            return -1;
    }
    return -1;
}

inline bool keywordAt(const QString& s, qsizetype i, QLatin1StringView word)
{
    if (!QStringView(s).sliced(i).startsWith(word))
        return false;
    const qsizetype end = i + word.size();
    return (i == 0 || !isNameChar(s[i - 1])) && (end >= s.size() || !isNameChar(s[end]));
}

struct Lambda {
    qsizetype introducer;      // its '['
    QString capture;
    qsizetype bodyOpen, bodyEnd;   // '{' and just past '}'
};

// The lambda whose introducer is at `i`, if one is.
inline bool lambdaAt(const QString& s, qsizetype i, Lambda& found)
{
    if (s[i] != u'[' || (i + 1 < s.size() && s[i + 1] == u'['))
        return false;
    qsizetype before = i - 1;
    while (before >= 0 && s[before].isSpace())
        --before;
    if (before >= 0) {
        const QChar p = s[before];
        if (p == u')' || p == u']' || p == u'[')
            return false;   // a subscript, delete[], an attribute's second '['
        if (isNameChar(p)) {
            // After a name only a keyword that an expression follows.
            qsizetype start = before;
            while (start > 0 && isNameChar(s[start - 1]))
                --start;
            static const QStringList kBeforeExpression{QStringLiteral("return"), QStringLiteral("co_return"), QStringLiteral("co_yield"),
                                                       QStringLiteral("co_await"), QStringLiteral("throw"), QStringLiteral("else"), QStringLiteral("do")};
            if (!kBeforeExpression.contains(s.mid(start, before - start + 1)))
                return false;   // a subscript, new T[n]
        }
    }
    const qsizetype close = matching(s, i);
    if (close < 0)
        return false;
    qsizetype k = skipSpace(s, close);
    // Parameters, then specifiers and a trailing return type up to the body.
    if (k < s.size() && s[k] == u'(') {
        k = matching(s, k);
        if (k < 0)
            return false;
    } else if (k < s.size() && s[k] == u'<') {
        // A template lambda: its template parameters, then the rest below.
        k = matchingAngle(s, k);
        if (k < 0)
            return false;
    }
    int angle = 0;
    for (; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == u'<')
            ++angle;
        else if (c == u'>' && k > 0 && s[k - 1] != u'-')
            --angle;
        else if (c == u'(') {
            k = matching(s, k) - 1;
            if (k < 0)
                return false;
        } else if (c == u'{') {
            break;
        } else if (angle <= 0 && (c == u';' || c == u')' || c == u',' || c == u'=' || c == u'}' || c == u']')) {
            return false;
        }
    }
    if (k >= s.size())
        return false;
    const qsizetype end = matching(s, k);
    if (end < 0)
        return false;
    found = Lambda{i, s.mid(i + 1, close - i - 2).simplified(), k, end};
    return true;
}

} // namespace detail

// The coroutine lambdas of `source` that capture, in the order written.
inline QList<Finding> capturingCoroutineLambdas(const QString& source)
{
    using namespace detail;
    const QString s = blanked(source);
    QList<Lambda> lambdas;
    for (qsizetype i = 0; i < s.size(); ++i) {
        Lambda l;
        if (lambdaAt(s, i, l))
            lambdas << l;
    }
    QList<bool> suspends(lambdas.size(), false);
    static const QLatin1StringView kWords[] = {QLatin1StringView("co_await"), QLatin1StringView("co_return"),
                                               QLatin1StringView("co_yield")};
    for (qsizetype i = 0; i < s.size(); ++i) {
        bool word = false;
        for (QLatin1StringView w : kWords)
            word = word || keywordAt(s, i, w);
        if (!word)
            continue;
        // The innermost lambda body around it: the one opened last.
        qsizetype inner = -1;
        for (qsizetype l = 0; l < lambdas.size(); ++l)
            if (lambdas[l].bodyOpen < i && i < lambdas[l].bodyEnd
                && (inner < 0 || lambdas[l].bodyOpen > lambdas[inner].bodyOpen))
                inner = l;
        if (inner >= 0)
            suspends[inner] = true;
    }
    QList<Finding> findings;
    for (qsizetype l = 0; l < lambdas.size(); ++l) {
        if (!suspends[l] || lambdas[l].capture.isEmpty())
            continue;
        const int line = int(QStringView(s).first(lambdas[l].introducer).count(u'\n')) + 1;
        findings << Finding{line, lambdas[l].capture};
    }
    return findings;
}

// What a co_await's operand must not hold. GCC 12 (Debian 12's 12.2)
// mishandles some temporaries of a co_await expression: a lambda's closure
// is destroyed twice, an aggregate made there (`Texts{a, b}`, a braced
// argument) is used after it was destroyed, and so is what a conditional
// (`c ? f(a) : g(b)`, also inside an argument) chose; a braced list does not
// compile. Ordinary temporaries (a call's arguments, QString, containers)
// are sound. The operand is the expression co_await applies to: names,
// `::`, `.`, `->`, template arguments and bracketed parts, up to the first
// operator, ';' or closing bracket. The form the program uses instead makes
// the task in a statement of its own and awaits it (`auto send = f({...});
// co_await std::move(send);`).
struct AwaitFinding {
    int line = 0;    // 1-based line of the co_await
    QString kind;    // "a lambda", "a braced initialiser", "a conditional"
};

namespace detail {

// The end of the operand of the co_await whose keyword ends at `from`.
inline qsizetype operandEnd(const QString& s, qsizetype from)
{
    qsizetype k = skipSpace(s, from);
    while (k < s.size()) {
        const QChar c = s[k];
        if (isNameChar(c) || c == u':' || c == u'.') {
            ++k;
        } else if (c == u'-' && k + 1 < s.size() && s[k + 1] == u'>') {
            k += 2;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            const qsizetype end = matching(s, k);
            if (end < 0)
                return k;
            k = end;
        } else if (c == u'<' && k > 0 && isNameChar(s[k - 1])) {
            const qsizetype end = matchingAngle(s, k);
            if (end < 0)
                return k;
            k = end;
        } else if (c.isSpace()) {
            // Space goes on only into what continues the same postfix
            // expression: a call, a subscript, a braced argument, a member.
            const qsizetype next = skipSpace(s, k);
            if (next < s.size()
                && (s[next] == u'(' || s[next] == u'[' || s[next] == u'{' || s[next] == u'.'
                    || (s[next] == u'-' && next + 1 < s.size() && s[next + 1] == u'>')))
                k = next;
            else
                return k;
        } else {
            return k;
        }
    }
    return k;
}

} // namespace detail

// The co_awaits of `source` whose operand holds a lambda, a braced
// initialiser or a conditional, in the order written.
inline QList<AwaitFinding> awaitedTemporaries(const QString& source)
{
    using namespace detail;
    const QString s = blanked(source);
    QList<AwaitFinding> findings;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!keywordAt(s, i, QLatin1StringView("co_await")))
            continue;
        const qsizetype from = i + qsizetype(qstrlen("co_await"));
        const qsizetype to = operandEnd(s, from);
        QString kind;
        for (qsizetype k = from; k < to && kind.isEmpty(); ++k) {
            Lambda lambda;
            if (s[k] == u'[' && lambdaAt(s, k, lambda))
                kind = QStringLiteral("a lambda");
        }
        for (qsizetype k = from; k < to && kind.isEmpty(); ++k) {
            if (s[k] == u'{')
                kind = QStringLiteral("a braced initialiser");
            else if (s[k] == u'?')
                kind = QStringLiteral("a conditional");
        }
        if (!kind.isEmpty())
            findings << AwaitFinding{int(QStringView(s).first(i).count(u'\n')) + 1, kind};
        i = from - 1;
    }
    return findings;
}

} // namespace coroutine_lambdas
