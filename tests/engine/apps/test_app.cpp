// A small application library for the engine and host tests. Its entry
// records what it was given and, unless asked not to, puts content into the
// view. With "--window-options" it prepares the window through the
// window_manager channel as the real application's start-up does.
#include "engine/app_entry.h"
#include "engine/method_channel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// Appends one line to the file named by VENDROVA_TEST_APP_RECORD, which the tests read back line
// by line; each call opens the file in append mode, so lines from every entry run and every reply
// pile up in call order.
void record(const QString& line)
{
    const QString path = qEnvironmentVariable("VENDROVA_TEST_APP_RECORD");
    // With the variable unset or empty the call does nothing.
    if (path.isEmpty())
        return;
    QFile file(path);
    // A file that cannot be opened drops the line without any report to the caller.
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// Runs channel calls one after the other; the first failure stops the chain.
void runSteps(engine::BinaryMessenger* messenger, std::shared_ptr<QList<engine::MethodCall>> steps)
{
    // The list is only empty once every earlier step replied with success, so the done marker
    // means the whole chain went through.
    if (steps->isEmpty()) {
        record(QStringLiteral("window-options:done"));
        return;
    }
    // takeFirst consumes the step; the shared pointer keeps the rest of the list alive inside each
    // reply callback until the chain ends.
    const engine::MethodCall call = steps->takeFirst();
    // The next step is sent only from this reply callback, so calls reach window_manager strictly
    // one after another; a failure records the failed method, code and message and leaves the done
    // line unwritten.
    messenger->send(QStringLiteral("window_manager"), call,
                    [messenger, steps, method = call.method](bool ok, QVariant, QString code, QString message) {
                        if (!ok) {
                            record(QStringLiteral("window-options:error:%1:%2:%3").arg(method, code, message));
                            return;
                        }
                        runSteps(messenger, steps);
                    });
}

void prepareWindow(engine::BinaryMessenger* messenger)
{
    // Passed as the arguments of waitUntilReadyToShow, the second step.
    const QVariantMap options{
        {QStringLiteral("width"), 450}, {QStringLiteral("height"), 800},
        {QStringLiteral("minWidth"), 450}, {QStringLiteral("minHeight"), 800},
        {QStringLiteral("center"), true}, {QStringLiteral("backgroundColor"), 0},
        {QStringLiteral("skipTaskbar"), false}, {QStringLiteral("titleBarStyle"), QStringLiteral("normal")},
        {QStringLiteral("title"), QStringLiteral("Vendrova")},
    };
    // Shared by setResizable and setMaximizable, which both get false.
    const QVariantMap no{{QStringLiteral("value"), false}};
    runSteps(messenger, std::make_shared<QList<engine::MethodCall>>(QList<engine::MethodCall>{
                            {QStringLiteral("ensureInitialized"), {}},
                            {QStringLiteral("waitUntilReadyToShow"), options},
                            {QStringLiteral("show"), {}},
                            {QStringLiteral("focus"), {}},
                            {QStringLiteral("setResizable"), no},
                            {QStringLiteral("setMaximizable"), no},
                        }));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int vendrova_app_main(engine::AppContext* context)
{
    QQmlEngine* qml = context->qmlEngine;
    // Counts calls on a dynamic property of the QML engine, which the engine tests read to check
    // the entry ran exactly once; an unset property reads as 0.
    qml->setProperty("entryCalls", qml->property("entryCalls").toInt() + 1);
    qml->setProperty("entryArguments", context->arguments);
    // The tests expect false for a bare engine and true when a view controller started it.
    qml->setProperty("entryHadView", context->view != nullptr);
    for (const QString& argument : context->arguments)
        record(QStringLiteral("arg:") + argument);
    // Records whether a window_manager handler was already registered when the entry started.
    record(QStringLiteral("window_manager:%1").arg(context->messenger->hasHandler(QStringLiteral("window_manager")) ? "yes" : "no"));

    // "--call=<channel>:<method>": one call on a plugin's channel, its reply
    // recorded as "reply:<ok>:<value as JSON>:<code>:<message>".
    for (const QString& argument : context->arguments) {
        if (!argument.startsWith(QStringLiteral("--call=")))
            continue;
        // mid(7) drops the seven characters of "--call="; "--call=demo:greet" gives ["demo",
        // "greet"], and a missing part comes back from value() as an empty string.
        const QStringList target = argument.mid(7).split(QLatin1Char(':'));
        // Every call carries the same arguments; the accented text checks that UTF-8 survives the
        // channel.
        const QVariantMap arguments{{QStringLiteral("n"), 1}, {QStringLiteral("text"), QStringLiteral("caf\u00e9")}};
        context->messenger->send(target.value(0), {target.value(1), arguments},
                                 [](bool ok, QVariant value, QString code, QString message) {
                                     // The value is wrapped in an array because a JSON document
                                     // needs an object or array at its top, so a null value is
                                     // recorded as [null].
                                     const QByteArray json = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)})
                                                                 .toJson(QJsonDocument::Compact);
                                     record(QStringLiteral("reply:%1:%2:%3:%4")
                                                .arg(ok ? "ok" : "error", QString::fromUtf8(json), code, message));
                                 });
    }
    if (context->arguments.contains(QStringLiteral("--window-options")))
        prepareWindow(context->messenger);
    // "--show-again": whenever the window is hidden, show it again through
    // the window manager, as a start-up still running its ready step does.
    if (context->view && context->arguments.contains(QStringLiteral("--show-again"))) {
        engine::BinaryMessenger* messenger = context->messenger;
        // The view is the connection's context, so the connection ends with the view.
        QObject::connect(context->view, &QWindow::visibleChanged, context->view, [messenger](bool visible) {
            if (!visible)
                messenger->send(QStringLiteral("window_manager"), {QStringLiteral("show"), {}}, {});
        });
    }
    if (context->view && !context->arguments.contains(QStringLiteral("--no-content"))) {
        QQmlComponent component(qml);
        component.setData("import QtQuick\n"
                          "Rectangle { objectName: 'testContent'; color: '#35A79C'\n"
                          "  Text { anchors.centerIn: parent; text: 'test application'; color: 'white' } }",
                          QUrl(QStringLiteral("qrc:/test_app.qml")));
        // beginCreate lets the item be parented and sized before completeCreate finishes it.
        QObject* object = component.beginCreate(qml->rootContext());
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            record(QStringLiteral("content:error:") + component.errorString());
            // The object may be null or something other than an item; delete handles both, and the
            // entry then returns 1 instead of 0.
            delete object;
            return 1;
        }
        QQuickItem* root = context->view->contentItem();
        item->setParent(root); // deleted with the view
        item->setParentItem(root);
        // Starts at the root's size; the two connections below keep it there and, bound to item,
        // end when it is deleted.
        item->setSize(root->size());
        QObject::connect(root, &QQuickItem::widthChanged, item, [item, root] { item->setWidth(root->width()); });
        QObject::connect(root, &QQuickItem::heightChanged, item, [item, root] { item->setHeight(root->height()); });
        component.completeCreate();
    }
    return 0;
}
