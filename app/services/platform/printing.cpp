/*
 * Translates between PrinterRecord and the plain maps the "printing" channel carries, and wraps
 * its two calls. listPrinters turns each entry of the answer into a record through fromMap and
 * keeps only those with a url. directPrintPdf sends the printer's url, the PDF bytes and the job
 * name, plus the page size when one is given, and hands back the plugin's answer as a bool.
 */
#include "services/platform/printing.h"

#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

QVariantMap PrinterRecord::toMap() const
{
    return {{u"url"_s, url},           {u"name"_s, name},           {u"model"_s, model},
            {u"location"_s, location}, {u"comment"_s, comment},     {u"isDefault"_s, isDefault},
            {u"isAvailable"_s, isAvailable}};
}

PrinterRecord PrinterRecord::fromMap(const QVariantMap& map)
{
    PrinterRecord p;
    p.url = map.value(u"url"_s).toString();
    p.name = map.value(u"name"_s).toString();
    if (p.name.isEmpty())
        p.name = p.url;
    p.model = map.value(u"model"_s).toString();
    p.location = map.value(u"location"_s).toString();
    p.comment = map.value(u"comment"_s).toString();
    p.isDefault = map.value(u"isDefault"_s).toBool();
    // A missing isAvailable key counts as available, matching the struct's default; only an
    // explicit false marks a printer unavailable.
    p.isAvailable = map.value(u"isAvailable"_s, true).toBool();
    return p;
}

QCoro::Task<QList<PrinterRecord>> Printing::listPrinters()
{
    const engine::MethodChannel channel = PlatformChannels::channel(u"printing"_s);
    const QString method = u"listPrinters"_s;
    auto task = channel.invokeMethod(method, QVariant());
    const QVariant answer = co_await std::move(task);
    QList<PrinterRecord> printers;
    // An answer that is not a list converts to an empty list, so the result is empty rather than
    // an error.
    for (const QVariant& entry : answer.toList()) {
        const PrinterRecord p = PrinterRecord::fromMap(entry.toMap());
        // The url is what directPrintPdf sends back to address the printer, so an entry without
        // one cannot be used.
        if (!p.url.isEmpty())
            printers.append(p);
    }
    co_return printers;
}

QCoro::Task<bool> Printing::directPrintPdf(PrinterRecord printer, QByteArray bytes, QString name, QSizeF pageSizeMm)
{
    QVariantMap args{{u"printer"_s, printer.url}, {u"bytes"_s, bytes}, {u"name"_s, name}};
    // The default QSizeF() is invalid, so without a page size the widthMm and heightMm keys are
    // left out.
    if (pageSizeMm.isValid() && !pageSizeMm.isEmpty()) {
        args.insert(u"widthMm"_s, pageSizeMm.width());
        args.insert(u"heightMm"_s, pageSizeMm.height());
    }
    const engine::MethodChannel channel = PlatformChannels::channel(u"printing"_s);
    const QString method = u"directPrintPdf"_s;
    auto task = channel.invokeMethod(method, QVariant(args));
    const QVariant answer = co_await std::move(task);
    // A null or non-boolean answer reads as false.
    co_return answer.toBool();
}
