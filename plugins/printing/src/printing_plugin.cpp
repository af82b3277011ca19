/*
 * Serves the "printing" channel by calling libcups, which is loaded at run time through QLibrary
 * into one process-wide table of function pointers. The channel handler runs on the messenger's
 * thread only to read and check arguments. listPrinters and printPdf then run on the global thread
 * pool through runAndReply, which posts the value back to the messenger's thread as a queued call
 * and drops it when the messenger is gone. Each worker function asks Cups::get first and answers
 * an empty list or false when the library or one of its functions is missing.
 */
#include "printing/printing_plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QVariantMap>
#include <cups/cups.h>
#include <memory>
#include <type_traits>

#include "engine/method_channel.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"printing"_s;

// libcups is loaded the first time a printer is asked for, not with the
// program: it brings a dozen libraries (TLS, mDNS) that nothing before the
// first print needs. Null members when it cannot be loaded.
struct Cups {
    // decltype gives each pointer the exact type of the libcups function of that name, so a call
    // through it is type-checked like a direct call.
    decltype(&::cupsGetOption) getOption = nullptr;
    decltype(&::cupsGetDests2) getDests2 = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsAddOption) addOption = nullptr;
    decltype(&::cupsFreeOptions) freeOptions = nullptr;
    decltype(&::cupsPrintFile2) printFile2 = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;

    // All eight functions are needed; a single missing one makes the whole library count as
    // absent.
    bool loaded() const
    {
        return getOption && getDests2 && freeDests && getNamedDest && addOption && freeOptions && printFile2
            && lastErrorString;
    }

    // Thread-safe: the first caller loads it, the others wait.
    static const Cups& get()
    {
        // A function-local static filled by a lambda, so the load runs once; a failure is cached
        // as well and is not retried for the rest of the process.
        static const Cups cups = [] {
            Cups c;
            // Stays loaded for the life of the process.
            QLibrary library(u"cups"_s, 2);
            if (!library.load()) {
                qDebug().noquote() << "printing: libcups could not be loaded:" << library.errorString();
                return c;
            }
            // Casts the untyped address from resolve to the member's own pointer type; a missing
            // symbol leaves the member null.
            const auto resolve = [&library](auto& member, const char* name) {
                member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(library.resolve(name));
            };
            resolve(c.getOption, "cupsGetOption");
            resolve(c.getDests2, "cupsGetDests2");
            resolve(c.freeDests, "cupsFreeDests");
            resolve(c.getNamedDest, "cupsGetNamedDest");
            resolve(c.addOption, "cupsAddOption");
            resolve(c.freeOptions, "cupsFreeOptions");
            resolve(c.printFile2, "cupsPrintFile2");
            resolve(c.lastErrorString, "cupsLastErrorString");
            // A partial set is dropped by returning a fresh all-null Cups, so that loaded() is
            // false everywhere and no function is used half-loaded.
            if (!c.loaded()) {
                qDebug().noquote() << "printing: libcups lacks a function it needs";
                return Cups();
            }
            return c;
        }();
        return cups;
    }
};

// An absent option gives a null QString, which compares unequal to "5" and to "false" in
// listPrinters, so a missing attribute counts as available.
QString option(const Cups& cups, const cups_dest_t& dest, const char* name)
{
    const char* value = cups.getOption(name, dest.num_options, dest.options);
    return value ? QString::fromUtf8(value) : QString();
}

// Runs on a worker thread: libcups keeps its connection per thread.
QVariantList listPrinters()
{
    const Cups& cups = Cups::get();
    if (!cups.loaded())
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cups.getDests2(CUPS_HTTP_DEFAULT, &dests);
    QVariantList printers;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // Example: queue "Office" with instance "duplex" gives the url "Office/duplex", which
        // printPdf splits back at the first slash.
        QString url = QString::fromUtf8(dest.name);
        if (dest.instance)
            url += u'/' + QString::fromUtf8(dest.instance);
        const QString info = option(cups, dest, "printer-info");
        const QString state = option(cups, dest, "printer-state");
        const QString accepting = option(cups, dest, "printer-is-accepting-jobs");
        QVariantMap printer;
        printer.insert(u"url"_s, url);
        printer.insert(u"name"_s, info.isEmpty() ? url : info);
        printer.insert(u"model"_s, option(cups, dest, "printer-make-and-model"));
        printer.insert(u"location"_s, option(cups, dest, "printer-location"));
        printer.insert(u"comment"_s, info);
        printer.insert(u"isDefault"_s, dest.is_default != 0);
        // IPP's printer-state 5 means stopped.
        printer.insert(u"isAvailable"_s, state != u"5"_s && accepting != u"false"_s);
        printers.append(printer);
    }
    // Called with the same count that getDests2 returned, including a count of 0.
    cups.freeDests(count, dests);
    return printers;
}

// Runs on a worker thread. The PDF goes to CUPS as a file of its own; the
// job's options are an argument list, never a command line.
bool printPdf(const QString& url, const QByteArray& bytes, const QString& title, double widthMm, double heightMm)
{
    if (url.isEmpty() || bytes.isEmpty())
        return false;
    // Only the first slash splits, so any later slash stays in the instance part.
    const qsizetype slash = url.indexOf(u'/');
    const QByteArray queue = (slash < 0 ? url : url.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : url.mid(slash + 1).toUtf8();
    const Cups& cups = Cups::get();
    if (!cups.loaded())
        return false;
    // A null instance asks for the queue itself; the destination returned here is freed on every
    // later return path.
    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        qDebug().noquote() << "printing: no printer" << url;
        return false;
    }
    // The temporary file is removed when it goes out of scope at return, after cupsPrintFile2 has
    // already returned.
    QTemporaryFile file;
    file.setFileTemplate(QDir::tempPath() + u"/vendrova-print-XXXXXX.pdf"_s);
    // The flush puts the bytes on disk before CUPS opens the file by its path.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        cups.freeDests(1, dest);
        return false;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    // The queue's own default options are copied into the job options.
    for (int i = 0; i < dest->num_options; ++i)
        count = cups.addOption(dest->options[i].name, dest->options[i].value, count, &options);
    if (widthMm > 0 && heightMm > 0) {
        const QByteArray media = "Custom." + QByteArray::number(widthMm, 'f', 1) + "x"
            + QByteArray::number(heightMm, 'f', 1) + "mm";
        count = cups.addOption("media", media.constData(), count, &options);
    }
    const QByteArray path = QFile::encodeName(file.fileName());
    const QByteArray jobTitle = title.toUtf8();
    const int job = cups.printFile2(CUPS_HTTP_DEFAULT, dest->name, path.constData(), jobTitle.constData(), count, options);
    cups.freeOptions(count, options);
    cups.freeDests(1, dest);
    if (job <= 0) {
        // Read on the same worker thread that made the call, since libcups keeps its last error
        // per thread.
        qDebug().noquote() << "printing: the job was refused:" << QString::fromUtf8(cups.lastErrorString());
        return false;
    }
    return true;
}

// Holds only the messenger. Its destructor clears the channel's handler when that messenger still
// exists.
struct PrintingPlugin {
    QPointer<engine::BinaryMessenger> messenger;
    ~PrintingPlugin()
    {
        if (messenger)
            messenger->setHandler(kChannel, {});
    }
};

// Runs `work` on a worker thread and replies with its value on the thread
// of `context`.
template<typename Work>
void runAndReply(QObject* context, std::unique_ptr<engine::MethodResult> result, Work work)
{
    // The unique result is moved into a shared_ptr so that the copyable task and the queued lambda
    // can both carry it.
    std::shared_ptr<engine::MethodResult> shared(std::move(result));
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, shared, work]() {
        const QVariant value = work();
        // If the context was destroyed while the work ran, the result is never answered.
        if (!guard)
            return;
        // Queued to the context's thread, so success runs there and not on the worker.
        QMetaObject::invokeMethod(guard, [shared, value]() { shared->success(value); }, Qt::QueuedConnection);
    });
}

} // namespace

void PrintingPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<PrintingPlugin>();
    plugin->messenger = registrar->messenger();
    engine::BinaryMessenger* messenger = registrar->messenger();
    // The raw messenger is captured and serves as runAndReply's context object, whose QPointer
    // guard covers its destruction.
    messenger->setHandler(kChannel, [messenger](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (call.method == QLatin1String("listPrinters"))
            return runAndReply(messenger, std::move(result), [] { return QVariant(listPrinters()); });
        if (call.method == QLatin1String("directPrintPdf")) {
            const QVariantMap args = call.arguments.toMap();
            const QString url = args.value(u"printer"_s).toString();
            const QByteArray bytes = args.value(u"bytes"_s).toByteArray();
            QString title = args.value(u"name"_s).toString();
            if (title.isEmpty())
                title = u"Document"_s;
            // A missing or non-numeric widthMm or heightMm becomes 0.0, which printPdf treats as
            // "keep the queue's media".
            const double width = args.value(u"widthMm"_s).toDouble();
            const double height = args.value(u"heightMm"_s).toDouble();
            // Checked here so that a call without a printer or PDF gets an error code instead of a
            // plain false from the worker.
            if (url.isEmpty() || bytes.isEmpty())
                return result->error(u"invalid-arguments"_s, u"a printer and the PDF are required"_s);
            // [=] copies url, bytes, title and both sizes into the task, so the worker does not
            // depend on this handler's stack.
            return runAndReply(messenger, std::move(result), [=] { return QVariant(printPdf(url, bytes, title, width, height)); });
        }
        result->notImplemented();
    });
    registrar->addPlugin(std::move(plugin));
}
