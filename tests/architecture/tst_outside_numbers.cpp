// Numbers from outside (answers, frames, stored files, the plugins' replies)
// reach the controllers and services only through the one reader of outside
// numbers (`Outside`, app/helpers/money.h and outside_values.h): no code of
// app/controllers/ or app/services/ takes a number out of a value itself,
// with an arithmetic `get<T>()` of a JSON value or `toDouble()`/`toFloat()`
// of a QVariant, a JSON value or a text. Two rules tell a use that is not
// such a read apart, without a list of places:
//   - the number is handed straight to the reader: the read lies inside the
//     arguments of an `Outside::` call;
//   - the number is written straight as its text, never used as a number:
//     the read is the whole argument of `QString::number(...)` (an id or a
//     code shown as it came).
// A typed number is read by the readers too (`Outside::numberInText`,
// `Money::parseMajor`). One file is excused, with its reason (kExcused).
//
// The scan blanks comments and literals first (as the coroutine lambda
// scan does), so neither can hide or fake a read; it is tried first on
// small planted sources.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "coroutine_lambdas.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// The folders whose files must not read an outside number themselves.
bool inScope(const QString& relative)
{
    return relative.startsWith(u"controllers/"_s) || relative.startsWith(u"services/"_s);
}

struct Excused {
    const char* file;     // relative to app/
    const char* reason;
};
constexpr Excused kExcused[] = {
    {"services/sync/pull_values.h",
     "the pull's own conversion of a pulled row's members (decoded or read by the quick row reader): the one door "
     "through which each of their numbers reaches Outside, with the pull's messages (tst_pull, fuzzed)"},
};

struct Finding {
    int line = 0;
    QString read;   // the read as written, e.g. "get<double>("
};

// The call whose '(' is at `open`: the name before it ("Outside::amount",
// "QString::number"), or "" when none.
QString callName(const QString& s, qsizetype open)
{
    qsizetype end = open;
    while (end > 0 && s[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && (s[start - 1].isLetterOrNumber() || s[start - 1] == u'_' || s[start - 1] == u':'))
        --start;
    return s.mid(start, end - start);
}

// Whether the read at [from, to) is allowed by one of the two rules.
bool allowed(const QString& s, qsizetype from, qsizetype to)
{
    // The read's own call ends after `to` at its ')'.
    qsizetype after = to;
    int depth = 1;
    for (; after < s.size() && depth > 0; ++after) {
        if (s[after] == u'(')
            ++depth;
        else if (s[after] == u')')
            --depth;
    }
    while (after < s.size() && s[after].isSpace())
        ++after;
    bool innermost = true;
    depth = 0;
    for (qsizetype k = from - 1; k >= 0; --k) {
        const QChar c = s[k];
        if (c == u')' || c == u']') {
            ++depth;
        } else if (c == u'(' || c == u'[') {
            if (depth > 0) {
                --depth;
                continue;
            }
            const QString name = c == u'(' ? callName(s, k) : QString();
            if (name.startsWith(u"Outside::"_s))
                return true;
            // Written as its text: the whole argument of QString::number.
            if (innermost && name == u"QString::number"_s && after < s.size() && s[after] == u')') {
                qsizetype before = k + 1;
                while (before < from && s[before].isSpace())
                    ++before;
                const QString receiver = s.mid(before, from - before);
                static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*(\\s*(\\.|->)\\s*|$)"_s);
                if (plain.match(receiver).hasMatch() || receiver.isEmpty())
                    return true;
            }
            innermost = false;
        } else if (depth == 0 && (c == u';' || c == u'{' || c == u'}')) {
            break;
        }
    }
    return false;
}

// The reads of outside numbers in `source` that no rule allows, in order.
QList<Finding> unreadNumbers(const QString& source)
{
    const QString s = coroutine_lambdas::blanked(source);
    static const QRegularExpression read(
        u"\\bget\\s*<\\s*(?:const\\s+)?(?:double|float|long\\s+double|int|unsigned(?:\\s+int)?|long(?:\\s+long)?|"
        "unsigned\\s+long(?:\\s+long)?|short|q(?:u)?int(?:8|16|32|64)|qlonglong|qulonglong|qsizetype|"
        "(?:std::)?u?int(?:8|16|32|64)_t|(?:std::)?size_t)\\s*>\\s*\\(|(?:\\.|->)\\s*to(?:Double|Float)\\s*\\("_s);
    QList<Finding> out;
    auto it = read.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        if (allowed(s, m.capturedStart(), m.capturedEnd()))
            continue;
        const int line = int(QStringView(s).first(m.capturedStart()).count(u'\n')) + 1;
        out << Finding{line, m.captured().simplified().remove(u' ')};
    }
    return out;
}

} // namespace

class TestOutsideNumbers : public QObject {
    Q_OBJECT

private slots:
    // Planted sources: which lines hold a read no rule allows.
    void scanFindsReads_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::addRow("get<double> of an answer")
            << u"const double total = answer[\"total\"].get<double>() / 100.0;\n"_s << QList<int>{1};
        QTest::addRow("get<qint64> through a pointer")
            << u"if (it->is_number_integer())\n    fee = it->get<qint64>();\n"_s << QList<int>{2};
        QTest::addRow("get<std::int64_t>, get<quint64>, get<int>")
            << u"a = v.get<std::int64_t>();\nb = v.get<quint64>();\nc = v.get< int >();\n"_s << QList<int>{1, 2, 3};
        QTest::addRow("toDouble of a QVariant, with and without ok")
            << u"const double raw = rep.value(u\"x\"_s).toDouble(&ok);\nconst double d = v.toDouble();\n"_s
            << QList<int>{1, 2};
        QTest::addRow("toFloat through a pointer") << u"const float f = item->toFloat();\n"_s << QList<int>{1};
        QTest::addRow("a cast between the read and its text")
            << u"return QString::number(qint64(id.toDouble()));\n"_s << QList<int>{1};
        QTest::addRow("beside a reader's call, not inside it")
            << u"const double x = Outside::amount(a).value_or(0) + b.get<double>();\n"_s << QList<int>{1};
        QTest::addRow("a sum written as text")
            << u"return QString::number(v.get<qint64>() + 1);\n"_s << QList<int>{1};
        QTest::addRow("laid out over lines")
            << u"const qint64 n = answer[\"n\"]\n    .get<\n        qint64\n    >();\n"_s << QList<int>{2};
        QTest::addRow("handed straight to the reader")
            << u"const auto q = Outside::quantity(quantity.get<qint64>());\n"
               "const auto a = Outside::amount(double(v.get<qint64>()));\n"_s
            << QList<int>{};
        QTest::addRow("written straight as its text")
            << u"return QString::number(value.get<quint64>());\nout << QString::number(v.toDouble());\n"_s
            << QList<int>{};
        QTest::addRow("texts, flags and the reader's doors")
            << u"const QString t = QString::fromStdString(v.get<std::string>());\nconst bool b = v.get<bool>();\n"
               "const auto n = Outside::number(map.value(u\"x\"_s));\n"_s
            << QList<int>{};
        QTest::addRow("words in comments and strings")
            << u"// x.get<double>()\n/* v.toDouble() */\nconst char* s = \"a.get<qint64>()\";\n"
               "auto r = R\"x(b->toDouble())x\";\n"_s
            << QList<int>{};
        QTest::addRow("names that only end alike")
            << u"forget<double>(x);\nconst double d = m.toDoubles();\n"_s << QList<int>{};
    }
    void scanFindsReads()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QList<int> found;
        for (const Finding& f : unreadNumbers(source))
            found << f.line;
        QCOMPARE(found, lines);
    }

    // Which files are held to the rule.
    void scope_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("held");
        QTest::newRow("a controller") << u"controllers/marketplace/marketplace_checkout_controller.cpp"_s << true;
        QTest::newRow("a service") << u"services/customer_service.cpp"_s << true;
        QTest::newRow("the reader itself") << u"helpers/outside_values.cpp"_s << false;
        QTest::newRow("a record reader") << u"models/wallet_record.cpp"_s << false;
    }
    void scope()
    {
        QFETCH(QString, file);
        QFETCH(bool, held);
        QCOMPARE(inScope(file), held);
    }

    // Every controller and service of app/: no read the rules do not allow,
    // outside the excused file; and that file still needs its excuse.
    void appReadsNumbersThroughTheReader()
    {
        const QString root = QStringLiteral(VENDROVA_APP_SOURCE_DIR);
        QDirIterator it(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        QStringList offences;
        QSet<QString> excusedWithReads;
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (!inScope(relative))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QList<Finding> found = unreadNumbers(QString::fromUtf8(file.readAll()));
            const bool excused = std::any_of(std::begin(kExcused), std::end(kExcused),
                                             [&](const Excused& e) { return relative == QLatin1String(e.file); });
            if (excused) {
                if (!found.isEmpty())
                    excusedWithReads << relative;
                continue;
            }
            for (const Finding& f : found)
                offences << u"%1:%2 reads a number with %3)"_s.arg(relative).arg(f.line).arg(f.read);
        }
        QVERIFY2(files > 100, "app/ was not found");
        for (const Excused& e : kExcused)
            QVERIFY2(excusedWithReads.contains(QLatin1String(e.file)),
                     qPrintable(u"%1 is excused but reads no number itself: remove its excuse"_s.arg(QLatin1String(e.file))));
        QVERIFY2(offences.isEmpty(),
                 qPrintable(u"a number from outside read without the reader (hand it to Outside's readers, "
                            "app/helpers/outside_values.h):\n"_s
                            + offences.join(u'\n')));
    }
};

VENDROVA_TEST_MAIN(TestOutsideNumbers)
#include "tst_outside_numbers.moc"
