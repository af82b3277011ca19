#pragma once
// Reading a price list or a QR code back in tests: poppler's pdfinfo,
// pdftotext, pdfimages and pdftoppm, and zbarimg to decode QR codes.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace pdf_reading {

// The standard output of a tool, or nullopt when it is missing or fails.
inline std::optional<QString> tool(const QString& name, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool toolsPresent()
{
    for (const char* t : {"pdfinfo", "pdftotext", "pdfimages", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            return false;
    return true;
}

inline QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// "Pages:" of pdfinfo, -1 when unreadable.
inline int pageCount(const QString& pdf)
{
    const auto info = tool(QStringLiteral("pdfinfo"), {pdf});
    if (!info)
        return -1;
    const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(*info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "Page size:" of pdfinfo ("595.28 x 841.89 pts (A4)").
inline QString pageSize(const QString& pdf)
{
    const auto info = tool(QStringLiteral("pdfinfo"), {pdf});
    if (!info)
        return {};
    const auto m = QRegularExpression(QStringLiteral(R"(Page size:\s+(.*))")).match(*info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The text of one page (0: all), layout kept, runs of blanks made one.
inline QString text(const QString& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QString out = tool(QStringLiteral("pdftotext"), args).value_or(QString());
    out.replace(QChar(0x00A0), u' ');
    out.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return out;
}

// The pictures embedded in the document (`pdfimages -list`), per page.
inline QList<int> imagesPerPage(const QString& pdf)
{
    const auto list = tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QList<int> pages;
    if (!list)
        return pages;
    const QStringList lines = list->split(u'\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (cols.size() < 3 || cols[2] != QStringLiteral("image"))
            continue;   // soft masks and stencils
        const int page = cols[0].toInt();
        while (pages.size() < page)
            pages.append(0);
        pages[page - 1] += 1;
    }
    return pages;
}

// What zbarimg reads from a picture file: the decoded QR texts.
inline QStringList decodeQr(const QString& picture)
{
    const auto out = tool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                                     QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"),
                                                     picture});
    if (!out)
        return {};
    return out->split(u'\n', Qt::SkipEmptyParts);
}

// One page rendered to PNG at `dpi`; the file's path.
inline QString renderPage(const QString& pdf, int page, int dpi, const QString& outBase)
{
    if (!tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-singlefile"), pdf, outBase}))
        return {};
    return outBase + QStringLiteral(".png");
}

} // namespace pdf_reading
