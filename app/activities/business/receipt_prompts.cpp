/*
 * Provides the same two receipt prompts through MyApp. The no-printer dialog is shown with
 * MyApp::showDialog, and the save dialog is built from inline QML in the root item's engine and
 * opened directly. Each prompt creates a request object that the dialog answers through, awaits
 * the request's finished signal with qCoro, then schedules cleanup with deleteLater.
 */
#include "activities/business/receipt_prompts.h"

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

namespace {
// On accept the dialog emits the selected file URL as text, and on reject an empty text. Either
// way the waiting coroutine resumes.
const char* kSaveDialog = R"QML(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    objectName: "saveReceiptDialog"
    signal answered(string path)
    fileMode: FileDialog.SaveFile
    nameFilters: ["PDF Document (*.pdf)"]
    defaultSuffix: "pdf"
    onAccepted: answered(selectedFile.toString())
    onRejected: answered("")
}
)QML";
} // namespace

ReceiptPrompts ReceiptPromptsUi::prompts()
{
    return ReceiptPrompts{&ReceiptPromptsUi::askSavePdf, &ReceiptPromptsUi::chooseSavePath};
}

QCoro::Task<bool> ReceiptPromptsUi::askSavePdf()
{
    auto* request = new ReceiptDialogRequest();
    QVariantMap properties{{u"request"_s, QVariant::fromValue<QObject*>(request)}};
    // When no dialog could be shown, nothing will ever answer, so the request is deleted here and
    // the answer is no.
    if (!MyApp::showDialog(QUrl(u"qrc:/activities/business/NoPrinterConfiguredDialog.qml"_s), properties)) {
        delete request;
        co_return false;
    }
    auto answered = qCoro(request, &ReceiptDialogRequest::finished);
    const bool yes = co_await std::move(answered);
    // The finished signal that resumed this coroutine is still being emitted, so an immediate
    // delete would destroy its sender mid-emission.
    request->deleteLater();   // it is still emitting
    co_return yes;
}

QCoro::Task<QString> ReceiptPromptsUi::chooseSavePath(QString suggestedName)
{
    QQuickItem* root = MyApp::root();
    QQmlEngine* engine = root ? qmlEngine(root) : nullptr;
    // Without a root item or its engine no dialog can be built, which is treated as a cancelled
    // choice.
    if (!engine)
        co_return QString();
    QQmlComponent component(engine);
    // The URL only gives the inline component an identity for its error messages and relative
    // lookups.
    component.setData(kSaveDialog, QUrl(u"qrc:/activities/business/SaveReceiptDialog.qml"_s));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Started but not completed, so the properties below are in place before the dialog finishes
    // building at completeCreate.
    QObject* dialog = component.beginCreate(qmlContext(root));
    if (!dialog) {
        debugLog(u"Save dialog error: "_s + component.errorString());
        co_return QString();
    }
    dialog->setParent(root);   // found among the shell's objects; deleted when answered
    dialog->setProperty("parentWindow", QVariant::fromValue(root->window()));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)));
    component.completeCreate();
    // Parented to the dialog, so it is destroyed along with the dialog's deleteLater.
    auto* request = new ReceiptPathRequest(dialog);
    // String-based connection, because answered is declared only in the QML.
    QObject::connect(dialog, SIGNAL(answered(QString)), request, SLOT(answer(QString)));
    QMetaObject::invokeMethod(dialog, "open");
    auto answered = qCoro(request, &ReceiptPathRequest::finished);
    const QString chosen = co_await std::move(answered);
    dialog->deleteLater();
    // Only a file URL becomes a path; an empty or other answer gives an empty text.
    const QUrl url(chosen);
    co_return url.isLocalFile() ? url.toLocalFile() : QString();
}
