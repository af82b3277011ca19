// qmllint over the QML modules, held to a ratchet: tools/qmllint/allowed.txt
// gives each QML file the number of warnings it may have. A file with more
// fails the check (its warnings are shown); a file with fewer passes with a
// line saying to lower its count. Warnings that this Qt's qmllint gives
// wrongly are listed in tools/qmllint/qt-wrong.txt, each with its reason,
// and are not counted.
//
// qmllint_ratchet --qmllint <qmllint> --root <folder> --allowed <file>
//                 --wrong <file> [--write-allowed] -- <qmllint arguments>
//                 <QML files>
// The files are named relative to <root> in the counts.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One stream over standard output is shared by every function here, so all messages pass through
// the same buffer and keep their order. main flushes it before its last return.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A warning counted against its file. Line and column are as the qmllint report gives them, and
// toInt makes either 0 when the field is missing. The message is printed when the file fails.
struct Warning {
    int line = 0;
    int column = 0;
    QString message;
};

// An entry of the wrong-warnings file. The pattern is searched for anywhere in a message unless it
// anchors itself. The reason is the text of the comment lines above it and is printed in the
// summary for the warnings left out.
struct WrongWarning {
    QRegularExpression message;
    QString reason;
};

// The kinds the summary counts by, in the order they are looked for.
QString categoryOf(const QString& message)
{
    // The first pattern that matches wins, so a message fitting two kinds lands in the earlier
    // one. For example, "Cannot assign to ..." matches only the fifth pattern and counts as
    // assignment.
    static const QList<std::pair<QRegularExpression, QString>> kinds{
        {QRegularExpression(u"^Unqualified access"_s), u"unqualified access"_s},
        {QRegularExpression(u"was not found|is used but it is not resolved|^No type found|^Type \\S+ of property|"
                            "could not be resolved|^Could not find"_s),
         u"unresolved type"_s},
        {QRegularExpression(u"^Property \"[^\"]*\" not found on type|^Property \"[^\"]*\" is a|^Type is a"_s),
         u"unknown or untyped member"_s},
        {QRegularExpression(u"^Binding assigned to|^unknown grouped property|^no matching signal"_s),
         u"binding to an unknown property or signal"_s},
        {QRegularExpression(u"^Cannot assign|^Cannot defer"_s), u"assignment"_s},
        {QRegularExpression(u"^Unused import"_s), u"unused import"_s},
        {QRegularExpression(u"^Warnings occurred while importing|^QML types file does not exist"_s), u"import"_s},
    };
    for (const auto& [pattern, name] : kinds) {
        if (pattern.match(message).hasMatch())
            return name;
    }
    // Messages matching none of the kinds are still counted, under this name.
    return u"other"_s;
}

// Runs of lines starting with # build a reason, and the lines after them are patterns. The reason
// is kept until a blank line, so several patterns in a row share it. Every bad line is reported
// before returning, and any bad line makes the result false.
bool readWrong(const QString& path, QList<WrongWarning>& wrong)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out() << "qmllint: cannot read " << path << "\n";
        return false;
    }
    QString reason;
    int number = 0;
    bool ok = true;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty()) {
            // A blank line ends the current reason, so a pattern after it needs comment lines of
            // its own.
            reason.clear();
            continue;
        }
        if (line.startsWith(u'#')) {
            // Comment lines join into one reason with single spaces; the trailing space is trimmed
            // when the entry is stored.
            reason += line.mid(1).trimmed() + u' ';
            continue;
        }
        QRegularExpression pattern(line);
        if (!pattern.isValid()) {
            out() << path << ":" << number << ": not a regular expression: " << pattern.errorString() << "\n";
            ok = false;
        } else if (reason.trimmed().isEmpty()) {
            out() << path << ":" << number << ": an entry needs its reason in the comment above it\n";
            ok = false;
        } else {
            wrong.append({pattern, reason.trimmed()});
        }
    }
    return ok;
}

bool readAllowed(const QString& path, QMap<QString, int>& allowed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out() << "qmllint: cannot read " << path << "\n";
        return false;
    }
    static const QRegularExpression entry(u"^(\\d+)\\s+(\\S+)$"_s);
    int number = 0;
    bool ok = true;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto match = entry.match(line);
        if (!match.hasMatch()) {
            out() << path << ":" << number << ": expected \"<count> <file>\"\n";
            ok = false;
            continue;
        }
        allowed.insert(match.captured(2), match.captured(1).toInt());
    }
    return ok;
}

// Writes in QMap order, which sorts files by relative path, so an unchanged tree gives the same
// file. Files with no warnings are left out, and readAllowed then treats them as allowed 0.
void writeAllowed(const QString& path, const QMap<QString, QList<Warning>>& counted)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        out() << "qmllint: cannot write " << path << "\n";
        return;
    }
    QTextStream stream(&file);
    // The header lines start with #, which readAllowed skips.
    stream << "# The qmllint warnings each QML file may have (scripts/test checks them;\n"
              "# see tools/qmllint/qmllint_ratchet.cpp). Lower a count when a file has\n"
              "# fewer; never raise one: fix the new warning instead.\n";
    for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
        if (!it.value().isEmpty())
            stream << it.value().size() << ' ' << it.key() << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString qmllint, root, allowedPath, wrongPath;
    bool write = false;
    // Every option but --write-allowed consumes the next argument as its value. If "--" never
    // comes, the loop ends with args empty and the check below prints usage. The same happens when
    // the last option has no value.
    while (!args.isEmpty() && args.first() != u"--"_s) {
        const QString option = args.takeFirst();
        if (option == u"--write-allowed"_s) {
            write = true;
            continue;
        }
        if (args.isEmpty())
            break;
        const QString value = args.takeFirst();
        if (option == u"--qmllint"_s)
            qmllint = value;
        else if (option == u"--root"_s)
            root = value;
        else if (option == u"--allowed"_s)
            allowedPath = value;
        else if (option == u"--wrong"_s)
            wrongPath = value;
    }
    if (args.isEmpty() || qmllint.isEmpty() || root.isEmpty() || allowedPath.isEmpty() || wrongPath.isEmpty()) {
        out() << "usage: qmllint_ratchet --qmllint <qmllint> --root <folder> --allowed <file> --wrong <file>"
                 " [--write-allowed] -- <qmllint arguments> <QML files>\n";
        return 2;
    }
    // Drops the "--"; everything after it goes to qmllint unchanged, its own arguments and the QML
    // files alike.
    args.removeFirst();

    QList<WrongWarning> wrong;
    QMap<QString, int> allowed;
    // In write mode the allowed file is not read, so it may be missing. The wrong-warnings file is
    // read either way, so excluded warnings never enter the new counts.
    if (!readWrong(wrongPath, wrong) || (!write && !readAllowed(allowedPath, allowed)))
        return 2;

    // The report file lives in a temporary directory that is removed when main returns. qmllint's
    // standard output is discarded and its errors are passed through.
    QTemporaryDir temporary;
    const QString report = temporary.filePath(u"qmllint.json"_s);
    QProcess lint;
    lint.setWorkingDirectory(root);
    lint.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lint.setStandardOutputFile(QProcess::nullDevice());
    lint.start(qmllint, QStringList{u"--json"_s, report} + args);
    // Only a failure to start or a crash ends here. A normal exit with any code is accepted, and
    // the code is shown only when no usable report came out.
    if (!lint.waitForFinished(-1) || lint.exitStatus() != QProcess::NormalExit) {
        out() << "qmllint: " << qmllint << " did not run: " << lint.errorString() << "\n";
        return 2;
    }
    QFile reportFile(report);
    const QJsonDocument document =
        reportFile.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(reportFile.readAll()) : QJsonDocument();
    // The report must be an object with a files array. Anything else, including a file that cannot
    // be opened, counts as no report.
    if (!document.isObject() || !document.object().value(u"files"_s).isArray()) {
        out() << "qmllint: " << qmllint << " gave no report (exit " << lint.exitCode() << ")\n";
        return 2;
    }

    const QDir rootDir(root);
    QMap<QString, QList<Warning>> counted;
    QMap<QString, int> byCategory;
    QMap<QString, int> wrongCounts;
    int total = 0;
    for (const QJsonValue& fileValue : document.object().value(u"files"_s).toArray()) {
        const QJsonObject file = fileValue.toObject();
        // The name is made absolute and then relative to root so it matches the keys of the
        // allowed file. For example, with root /src, /src/ui/Main.qml becomes ui/Main.qml.
        const QString name = rootDir.relativeFilePath(QFileInfo(file.value(u"filename"_s).toString()).absoluteFilePath());
        // operator[] creates the entry even when nothing is counted for the file. So every linted
        // file is checked against its count and appears in the file total.
        QList<Warning>& warnings = counted[name];
        for (const QJsonValue& warningValue : file.value(u"warnings"_s).toArray()) {
            const QJsonObject w = warningValue.toObject();
            // Hints ("info": an unused import) are not warnings.
            if (w.value(u"type"_s).toString() == u"info"_s)
                continue;
            const QString message = w.value(u"message"_s).toString();
            // The first matching entry decides. Its reason is the key, so entries sharing a reason
            // add up in one summary line.
            const auto isWrong = std::find_if(wrong.cbegin(), wrong.cend(), [&](const WrongWarning& entry) {
                return entry.message.match(message).hasMatch();
            });
            if (isWrong != wrong.cend()) {
                ++wrongCounts[isWrong->reason];
                continue;
            }
            warnings.append({w.value(u"line"_s).toInt(), w.value(u"column"_s).toInt(), message});
            ++byCategory[categoryOf(message)];
            ++total;
        }
    }

    // Write mode records the current counts and returns 0 without checking them.
    if (write) {
        writeAllowed(allowedPath, counted);
        out() << "qmllint: " << total << " warnings written to " << allowedPath << "\n";
        return 0;
    }

    bool failed = false;
    int totalAllowed = 0;
    for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
        const int count = it.value().size();
        // A file missing from the allowed list may have no warnings, so any warning in a new file
        // fails.
        const int may = allowed.value(it.key(), 0);
        // Sums only over linted files, so entries for files outside this run do not enter the
        // total.
        totalAllowed += may;
        // Example: 5 warnings with 3 allowed fails and lists all five. 2 with 3 allowed passes but
        // asks to lower the count to 2. 3 with 3 prints nothing.
        if (count > may) {
            failed = true;
            out() << "qmllint: FAIL " << it.key() << ": " << count << " warnings, " << may << " allowed\n";
            for (const Warning& w : it.value())
                out() << "  " << it.key() << ":" << w.line << ":" << w.column << ": " << w.message << "\n";
        } else if (count < may) {
            out() << "qmllint: " << it.key() << " has " << count << " warnings, " << may
                  << " allowed: lower its count in " << QFileInfo(allowedPath).fileName() << " to " << count << "\n";
        }
    }
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it) {
        // Entries with a count of 0 are not reported here; writeAllowed never writes such lines.
        if (!counted.contains(it.key()) && it.value() > 0)
            out() << "qmllint: " << it.key() << " was not linted: remove it from "
                  << QFileInfo(allowedPath).fileName() << "\n";
    }
    out() << "qmllint: " << total << " warnings in " << counted.size() << " files (" << totalAllowed
          << " allowed)";
    // Categories print in QMap key order, alphabetical by name, not in the order categoryOf tests
    // them. For example: ": 3 assignment, 12 unqualified access".
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        out() << (it == byCategory.cbegin() ? ": " : ", ") << it.value() << " " << it.key();
    out() << "\n";
    for (auto it = wrongCounts.cbegin(); it != wrongCounts.cend(); ++it)
        out() << "qmllint: not counted, " << it.value() << " given wrongly: " << it.key() << "\n";
    out() << (failed ? "qmllint: FAILED: a file has more warnings than allowed\n" : "qmllint: passed\n");
    out().flush();
    // Exit 1 when a file is over its count, 0 otherwise; setup errors have already returned 2.
    return failed ? 1 : 0;
}
