#pragma once
// The receipt of a point-of-sale sale: a one-page PDF for an 80 mm roll,
// printed without a dialog on the receipt printer chosen in the print
// settings, or, when none is chosen or the print fails, offered as a PDF
// file to save. The fonts are the bundled Roboto regular and bold, loaded
// once per process; nothing is downloaded.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/database/tables.h"

// The two questions of the fallback: "No Printer Configured" (true for
// "Save PDF") and the system's save-file dialog (the chosen path, or an
// empty text when cancelled). The shell installs the real ones; tests their
// own.
struct ReceiptPrompts {
    std::function<QCoro::Task<bool>()> askSavePdf;
    std::function<QCoro::Task<QString>(QString suggestedName)> chooseSavePath;
};

class ReceiptPrinterService {
public:
    ReceiptPrinterService() = delete;

    // 80 mm wide, 5 mm margins, as tall as its content.
    static constexpr double kPageWidthPt = 226.7716535433071;
    static constexpr double kMarginPt = 14.173228346456694;

    // Prints the receipt of a saved sale, or saves it as a PDF (see above).
    // Completes when it went to the printer or the user is done with the
    // fallback dialogs. Throws when the fonts cannot be loaded, the PDF
    // cannot be made, the preferences cannot be read or the chosen file
    // cannot be written; a failed print itself is handled here.
    // `currency` is the sale's currency (a code such as "NGN", or a sign),
    // handed in by the point of sale (the business's currency).
    static QCoro::Task<void> printReceiptSilent(QList<LocalOrderItem> items, std::optional<QString> locationAddress,
                                                std::optional<QString> locationName, LocalOrder order,
                                                QString currency);

    // The PDF bytes of a receipt; its page size in millimetres in `pageSizeMm`.
    static QByteArray renderReceiptPdf(const QList<LocalOrderItem>& items, const std::optional<QString>& locationAddress,
                                       const std::optional<QString>& locationName, const LocalOrder& order,
                                       const QString& currency, QSizeF* pageSizeMm = nullptr);

    // An amount in major units with the currency's sign, thousands grouped
    // and two decimals (1250.5 in NGN is "₦1,250.50").
    static QString _formatCurrency(double amount, const QString& currency);

    static void setPrompts(ReceiptPrompts prompts);
    static const ReceiptPrompts& prompts();

    // Loads the bundled fonts into the process-wide slots when empty;
    // throws when they cannot be loaded. The family name of both faces.
    static QString ensureFonts();
};
