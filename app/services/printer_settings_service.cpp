/*
 * Keeps the chosen receipt printer as two strings in SessionManager's preferences store and wraps
 * Printing::listPrinters. Reads and writes go through preferences(), which throws when there is no
 * store or when it reports an access error. Saves and clears call sync at once, so the change is
 * written out before the coroutine finishes.
 */
#include "services/printer_settings_service.h"

#include <QSettings>
#include <stdexcept>

#include "core/log.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
QSettings& preferences()
{
    QSettings* prefs = SessionManager::preferences();
    // A null store and an unreadable one both become an exception rather than falling back to
    // defaults.
    if (!prefs || prefs->status() == QSettings::AccessError)
        throw std::runtime_error("the preferences store cannot be read");
    return *prefs;
}
} // namespace

QCoro::Task<std::optional<PrinterRecord>> PrinterSettingsService::getDefaultPrinter()
{
    QSettings& prefs = preferences();
    const QString urlKey = QString::fromLatin1(kUrlKey);
    const QString nameKey = QString::fromLatin1(kNameKey);
    // Requiring both keys means a half-written pair, such as a url without a name, counts as no
    // printer.
    if (!prefs.contains(urlKey) || !prefs.contains(nameKey))
        co_return std::nullopt;
    PrinterRecord printer;
    printer.url = prefs.value(urlKey).toString();
    printer.name = prefs.value(nameKey).toString();
    // Only url and name are stored, so the flags are set to fixed values rather than read from the
    // system.
    printer.isDefault = false;
    printer.isAvailable = true;
    co_return printer;
}

QCoro::Task<QList<PrinterRecord>> PrinterSettingsService::getAvailablePrinters()
{
    try {
        auto task = Printing::listPrinters();
        QList<PrinterRecord> printers = co_await std::move(task);
        co_return printers;
    } catch (const std::exception& e) {
        debugLog(u"PrinterSettingsService error: "_s + QString::fromUtf8(e.what()));
    }
    co_return QList<PrinterRecord>();
}

QCoro::Task<void> PrinterSettingsService::saveDefaultPrinter(PrinterRecord printer)
{
    QSettings& prefs = preferences();
    prefs.setValue(QString::fromLatin1(kUrlKey), printer.url);
    prefs.setValue(QString::fromLatin1(kNameKey), printer.name);
    prefs.sync();
    co_return;
}

QCoro::Task<void> PrinterSettingsService::clearDefaultPrinter()
{
    QSettings& prefs = preferences();
    prefs.remove(QString::fromLatin1(kUrlKey));
    prefs.remove(QString::fromLatin1(kNameKey));
    prefs.sync();
    co_return;
}
