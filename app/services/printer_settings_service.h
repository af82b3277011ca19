#pragma once
// The receipt printer of this computer, kept in the preferences store
// ("default_pos_printer_url" and "default_pos_printer_name"; a printer is
// chosen only while both are there), and the system's printers. The print
// settings choose and clear it; every receipt reads it.

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "services/platform/printing.h"

class PrinterSettingsService {
public:
    PrinterSettingsService() = delete;

    static constexpr const char* kUrlKey = "default_pos_printer_url";
    static constexpr const char* kNameKey = "default_pos_printer_name";

    // The chosen printer (url and name only, default false, available true),
    // or nullopt when either key is missing. Throws when the preferences
    // store cannot be read.
    static QCoro::Task<std::optional<PrinterRecord>> getDefaultPrinter();
    // The system's printers; any failure gives an empty list.
    static QCoro::Task<QList<PrinterRecord>> getAvailablePrinters();
    static QCoro::Task<void> saveDefaultPrinter(PrinterRecord printer);
    static QCoro::Task<void> clearDefaultPrinter();
};
