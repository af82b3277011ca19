#pragma once
// The window's side of receipt printing: the "No Printer Configured" dialog
// and the system's save-file dialog (Qt Quick Dialogs: the platform's own
// dialog where there is one). Installed into ReceiptPrinterService by the
// shell.

#include <QObject>
#include <QString>

#include "services/receipt_printer_service.h"

// The answer of one dialog, given once.
class ReceiptDialogRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void answer(bool yes)
    {
        if (m_done)
            return;
        m_done = true;
        emit finished(yes);
    }
signals:
    void finished(bool yes);

private:
    bool m_done = false;
};

// The path chosen in the save-file dialog, or an empty text.
class ReceiptPathRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void answer(const QString& path) { emit finished(path); }
signals:
    void finished(QString path);
};

class ReceiptPromptsUi {
public:
    static ReceiptPrompts prompts();
    static QCoro::Task<bool> askSavePdf();
    static QCoro::Task<QString> chooseSavePath(QString suggestedName);
    // The save-file dialog for any PDF: its title and objectName.
    static QCoro::Task<QString> choosePdfPath(QString suggestedName, QString title, QString objectName);
};
