#pragma once
// The system's printers, through the printing plugin: the list of printers
// and a PDF printed on one of them without a dialog.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The printing service's description of a printer. `url` addresses it (its
// form is the platform's; it is stored and handed back as it is).
struct PrinterRecord {
    QString url;
    QString name;
    QString model;
    QString location;
    QString comment;
    bool isDefault = false;
    bool isAvailable = true;

    QVariantMap toMap() const;
    // A printer without a name gets its url as name.
    static PrinterRecord fromMap(const QVariantMap& map);
    bool operator==(const PrinterRecord&) const = default;
};

class Printing {
public:
    // Throws engine::MethodError when the plugin fails or is missing.
    static QCoro::Task<QList<PrinterRecord>> listPrinters();
    // True once the printer's queue has taken the job. `pageSizeMm`, when
    // given, is the page the job is printed on.
    static QCoro::Task<bool> directPrintPdf(PrinterRecord printer, QByteArray bytes, QString name = QStringLiteral("Document"),
                                            QSizeF pageSizeMm = {});
};
