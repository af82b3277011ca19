#pragma once
// The window's side of receipt printing: the "No Printer Configured" dialog
// and the system's save-file dialog (Qt Quick Dialogs: the platform's own
// dialog where there is one). Installed into ReceiptPrinterService by the
// shell.

#include <QObject>
#include <QString>

#include "core/dialog_answer.h"

#include "services/receipt_printer_service.h"

// The path chosen in the save-file dialog (its `answered(path)` signal), or
// an empty text.
class ReceiptPathRequest : public DialogAnswer {
    Q_OBJECT
public:
    using DialogAnswer::DialogAnswer;
public slots:
    void answerPath(const QString& path) { answer(path); }
};

class ReceiptPromptsUi {
public:
    static ReceiptPrompts prompts();
    static QCoro::Task<bool> askSavePdf();
    static QCoro::Task<QString> chooseSavePath(QString suggestedName);
    // The save-file dialog for any PDF: its title and objectName.
    static QCoro::Task<QString> choosePdfPath(QString suggestedName, QString title, QString objectName);
};
