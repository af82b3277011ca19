/*
 * Gives ReceiptPrinterService two window prompts as a ReceiptPrompts pair: whether to save a PDF
 * when no printer is configured, and where to save it. Each prompt shows a QML dialog through
 * Shell::showDialog, passes it a request object to answer through, and waits with
 * awaitDialogAnswer, whose result is empty when no answer came.
 */
#include "activities/business/pos/receipt_prompts.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>
#include <qcoro/qcorosignal.h>

#include "core/log.h"
#include "core/shell.h"

using namespace Qt::StringLiterals;


ReceiptPrompts ReceiptPromptsUi::prompts()
{
    // The order must match ReceiptPrompts' fields: the yes/no prompt first, the path chooser
    // second.
    return ReceiptPrompts{&ReceiptPromptsUi::askSavePdf, &ReceiptPromptsUi::chooseSavePath};
}

QCoro::Task<bool> ReceiptPromptsUi::askSavePdf()
{
    // Given to the dialog as its "request" property; the dialog answers through it.
    auto* request = new DialogAnswer();
    QVariantMap properties{{u"request"_s, QVariant::fromValue<QObject*>(request)}};
    QObject* dialog = Shell::showDialog(QUrl(u"qrc:/activities/business/pos/NoPrinterConfiguredDialog.qml"_s), properties);
    // A dialog taken away with its shell answers "no".
    auto answered = awaitDialogAnswer(request, dialog);
    const std::optional<QVariant> yes = co_await std::move(answered);
    // Only an answer that converts to true counts as yes; no answer or false gives false.
    co_return yes && yes->toBool();
}

QCoro::Task<QString> ReceiptPromptsUi::chooseSavePath(QString suggestedName)
{
    return choosePdfPath(std::move(suggestedName), u"Save Receipt"_s, u"saveReceiptDialog"_s);
}

QCoro::Task<QString> ReceiptPromptsUi::choosePdfPath(QString suggestedName, QString title, QString objectName)
{
    // The dialog opens in the Documents folder with the suggested name preselected, e.g.
    // "receipt.pdf" becomes Documents/receipt.pdf.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QVariantMap properties{
        {u"objectName"_s, objectName},
        {u"title"_s, title},
        {u"acceptLabel"_s, u"Save"_s},
        {u"nameFilters"_s, QStringList{u"*.pdf"_s}},
        {u"defaultSuffix"_s, u"pdf"_s},
        {u"currentFolder"_s, QUrl::fromLocalFile(folder)},
        {u"selectedFile"_s, QUrl::fromLocalFile(QDir(folder).filePath(suggestedName))},
    };
    QObject* dialog = Shell::showDialog(QUrl(u"qrc:/components/SaveFileDialog.qml"_s), properties);
    auto* request = new ReceiptPathRequest();
    // The path signal is connected only when a dialog was actually shown.
    if (dialog)
        QObject::connect(dialog, SIGNAL(answered(QString)), request, SLOT(answerPath(QString)));
    // A dialog taken away with its shell answers "cancelled".
    auto answered = awaitDialogAnswer(request, dialog);
    const std::optional<QVariant> chosen = co_await std::move(answered);
    const QUrl url(chosen.value_or(QVariant()).toString());
    co_return url.isLocalFile() ? url.toLocalFile() : QString();
}
