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
#include "my_app.h"

using namespace Qt::StringLiterals;


ReceiptPrompts ReceiptPromptsUi::prompts()
{
    return ReceiptPrompts{&ReceiptPromptsUi::askSavePdf, &ReceiptPromptsUi::chooseSavePath};
}

QCoro::Task<bool> ReceiptPromptsUi::askSavePdf()
{
    auto* request = new ReceiptDialogRequest();
    QVariantMap properties{{u"request"_s, QVariant::fromValue<QObject*>(request)}};
    QObject* dialog = MyApp::showDialog(QUrl(u"qrc:/activities/business/pos/NoPrinterConfiguredDialog.qml"_s), properties);
    if (!dialog) {
        delete request;
        co_return false;
    }
    // A dialog taken away with its shell answers "no".
    QObject::connect(dialog, &QObject::destroyed, request, [request] { request->answer(false); });
    auto answered = qCoro(request, &ReceiptDialogRequest::finished);
    const bool yes = co_await std::move(answered);
    request->deleteLater();   // it is still emitting
    co_return yes;
}

QCoro::Task<QString> ReceiptPromptsUi::chooseSavePath(QString suggestedName)
{
    return choosePdfPath(std::move(suggestedName), u"Save Receipt"_s, u"saveReceiptDialog"_s);
}

QCoro::Task<QString> ReceiptPromptsUi::choosePdfPath(QString suggestedName, QString title, QString objectName)
{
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
    QObject* dialog = MyApp::showDialog(QUrl(u"qrc:/components/SaveFileDialog.qml"_s), properties);
    if (!dialog)
        co_return QString();
    auto* request = new ReceiptPathRequest();
    QObject::connect(dialog, SIGNAL(answered(QString)), request, SLOT(answer(QString)));
    // A dialog taken away with its shell answers "cancelled".
    QObject::connect(dialog, &QObject::destroyed, request, [request] { request->answer(QString()); });
    auto answered = qCoro(request, &ReceiptPathRequest::finished);
    const QString chosen = co_await std::move(answered);
    request->deleteLater();   // it is still emitting
    const QUrl url(chosen);
    co_return url.isLocalFile() ? url.toLocalFile() : QString();
}
