/*
 * Opens one file dialog per "openFile" call and answers with the chosen local path or null. The
 * registrant makes a shared plugin and installs a handler that holds only a weak pointer to it.
 * handle parses the arguments and marks the plugin busy. It then tries the desktop portal over
 * D-Bus when built with it, and otherwise opens a Qt Quick FileDialog. Each path answers through
 * its own completion callback, each of which clears busy, and g_openDialog tracks the open Qt
 * dialog.
 */
#include "file_selector/file_selector_plugin.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>
#include <memory>

#ifdef FILE_SELECTOR_WITH_PORTAL
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

#include "engine/method_channel.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"file_selector"_s;

struct TypeGroup {
    QString label;
    QStringList extensions;
    QStringList mimeTypes;
};

struct Request {
    QList<TypeGroup> groups;
    QString initialDirectory;
    QString confirmButtonText;
};

// Arguments that are not a map, or that lack keys, give an empty request: no groups and empty
// strings, which both dialogs then leave unset.
Request readRequest(const QVariant& arguments)
{
    Request r;
    const QVariantMap map = arguments.toMap();
    for (const QVariant& g : map.value(u"acceptedTypeGroups"_s).toList()) {
        const QVariantMap gm = g.toMap();
        TypeGroup group{gm.value(u"label"_s).toString(), gm.value(u"extensions"_s).toStringList(),
                        gm.value(u"mimeTypes"_s).toStringList()};
        // An extension is a plain word: anything else would change the
        // pattern the dialog filters with.
        group.extensions.removeIf([](const QString& e) {
            // For example, {"png", "*.jpg", "", "tar gz"} keeps only "png". A group left with no
            // extensions is still appended, since its MIME types may remain.
            return e.isEmpty() || e.contains(u'/') || e.contains(u'*') || e.contains(u' ') || e.contains(u'(')
                || e.contains(u')') || e.contains(u';');
        });
        r.groups.append(group);
    }
    r.initialDirectory = map.value(u"initialDirectory"_s).toString();
    r.confirmButtonText = map.value(u"confirmButtonText"_s).toString();
    return r;
}

// A local path from a file URL; empty for anything else.
QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Being a QPointer, it reads null once the dialog object is destroyed.
QPointer<QObject> g_openDialog;

#ifdef FILE_SELECTOR_WITH_PORTAL
// The portal's filter list: a(sa(us)), each rule 0 = glob, 1 = MIME type.
struct PortalRule {
    uint type = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};
} // namespace
// The metatype macro must appear at global scope, so the anonymous namespace is closed around it.
Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)
namespace {
// Each rule becomes one (us) structure; the filter operators below nest a list of these inside
// (sa(us)).
QDBusArgument& operator<<(QDBusArgument& a, const PortalRule& r)
{
    a.beginStructure();
    a << r.type << r.pattern;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalRule& r)
{
    a.beginStructure();
    a >> r.type >> r.pattern;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const PortalFilter& f)
{
    a.beginStructure();
    a << f.name << f.rules;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalFilter& f)
{
    a.beginStructure();
    a >> f.name >> f.rules;
    a.endStructure();
    return a;
}

const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kFileChooser = u"org.freedesktop.portal.FileChooser"_s;
const QString kRequest = u"org.freedesktop.portal.Request"_s;

// Waits for the Response signal of one portal request and answers the
// channel call with it.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(std::shared_ptr<engine::MethodResult> result, QString handlePath)
        : m_result(std::move(result)), m_handlePath(std::move(handlePath))
    {
    }
    QString handlePath() const { return m_handlePath; }
    // Resetting the result makes any later Response, such as one heard on a second path, answer
    // nothing; deleteLater then ends the request object.
    void answer(const QVariant& value)
    {
        if (m_result)
            m_result->success(value);
        m_result.reset();
        deleteLater();
    }
    void fail(const QString& message)
    {
        if (m_result)
            m_result->error(u"portal_error"_s, message);
        m_result.reset();
        deleteLater();
    }

public slots:
    void Response(uint response, const QVariantMap& results)
    {
        // 0: chosen, 1: cancelled, 2: ended another way.
        if (response != 0)
            return answer(QVariant());
        QStringList uris;
        const QVariant value = results.value(u"uris"_s);
        // The uris entry is read either as a raw D-Bus array or as a variant convertible to a
        // string list.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> uris;
        else
            uris = value.toStringList();
        // Only the first URI counts, since the request asks for a single file; a URI that is not a
        // local file answers null, like a cancel.
        const QString path = uris.isEmpty() ? QString() : localPath(QUrl(uris.first()));
        answer(path.isEmpty() ? QVariant() : QVariant(path));
    }

private:
    std::shared_ptr<engine::MethodResult> m_result;
    QString m_handlePath;
};
#endif

// Turns the Qt dialog's two signals into one callback.
class DialogRelay : public QObject {
    Q_OBJECT
public:
    // m_fn receives true on accept and false on reject; the chosen sink is optional and runs on
    // each selection change.
    DialogRelay(QObject* parent, std::function<void(bool)> fn) : QObject(parent), m_fn(std::move(fn)) {}
    void setChosenSink(std::function<void()> sink) { m_chosen = std::move(sink); }
public slots:
    void accepted() { m_fn(true); }
    void rejected() { m_fn(false); }
    void chosen()
    {
        if (m_chosen)
            m_chosen();
    }

private:
    std::function<void(bool)> m_fn;
    std::function<void()> m_chosen;
};

struct FileSelectorPlugin {
    QPointer<engine::BinaryMessenger> messenger;
    QPointer<QWindow> window;
    std::unique_ptr<QQmlEngine> ownEngine;
    bool busy = false;

    ~FileSelectorPlugin()
    {
        if (messenger)
            messenger->setHandler(kChannel, {});
        // Deleting an open Qt dialog fires its destroyed handler, which answers a pending call
        // with null.
        delete g_openDialog.data();
    }

    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
    {
        if (call.method != QLatin1String("openFile"))
            return result->notImplemented();
        if (busy)
            return result->error(u"already_active"_s, u"A file dialog is already open"_s);
        const Request request = readRequest(call.arguments);
        // The result becomes shared so that both the success and the failure callbacks can hold
        // it.
        std::shared_ptr<engine::MethodResult> shared(std::move(result));
        // busy is set before either path starts and is cleared only in their completion callbacks.
        busy = true;
        auto finish = [this, shared](const QVariant& value) {
            busy = false;
            shared->success(value);
        };
#ifdef FILE_SELECTOR_WITH_PORTAL
        // When the portal takes the request, it answers the call itself; otherwise the Qt dialog
        // opens with the same request.
        if (tryPortal(request, shared))
            return;
#endif
        openQtDialog(request, finish, [this, shared](const QString& message) {
            busy = false;
            shared->error(u"dialog_error"_s, message);
        });
    }

#ifdef FILE_SELECTOR_WITH_PORTAL
    // True when the portal was asked; it then answers the call.
    bool tryPortal(const Request& request, std::shared_ptr<engine::MethodResult> result)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // No session bus, or no portal service registered on it, falls back to the Qt dialog.
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kPortalService))
            return false;
        // The custom types must be registered before the filters are put into the options below.
        qDBusRegisterMetaType<PortalRule>();
        qDBusRegisterMetaType<QList<PortalRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();

        // The request's object path is known before the call, so its
        // Response cannot be missed.
        const QString token = u"vendrova"_s + QString::number(QRandomGenerator::global()->generate());
        // For example, the unique bus name ":1.42" becomes sender "1_42", so the path ends in
        // "/request/1_42/" followed by the token.
        QString sender = bus.baseService().mid(1);
        sender.replace(u'.', u'_');
        const QString handlePath = kPortalPath + u"/request/"_s + sender + u'/' + token;

        // The answer goes through `done` so that `busy` is cleared whatever
        // way the request ends.
        auto wrapped = std::make_shared<engine::MethodResult>(
            [this, result](bool ok, QVariant value, QString code, QString message) {
                busy = false;
                if (ok)
                    result->success(value);
                else
                    result->error(code, message);
            });
        auto* pending = new PortalRequest(wrapped, handlePath);
        // If the Response signal cannot be subscribed, the request object is discarded and the Qt
        // dialog is used instead.
        if (!bus.connect(kPortalService, handlePath, kRequest, u"Response"_s, pending,
                         SLOT(Response(uint,QVariantMap)))) {
            delete pending;
            return false;
        }

        QList<PortalFilter> filters;
        for (const TypeGroup& g : request.groups) {
            PortalFilter f{g.label.isEmpty() ? u"Files"_s : g.label, {}};
            for (const QString& e : g.extensions) {
                f.rules.append({0, u"*."_s + e.toLower()});
                // Each extension gets a lower-case and an upper-case glob when the two differ:
                // "png" gives "*.png" and "*.PNG", while "123" gives only "*.123".
                if (e.toLower() != e.toUpper())
                    f.rules.append({0, u"*."_s + e.toUpper()});
            }
            for (const QString& m : g.mimeTypes)
                f.rules.append({1, m});
            // A group with neither extensions nor MIME types adds no filter.
            if (!f.rules.isEmpty())
                filters.append(f);
        }
        // Passing the token lets the portal build the same path computed above; "multiple" set to
        // false limits the answer to one file.
        QVariantMap options{{u"handle_token"_s, token}, {u"modal"_s, true}, {u"multiple"_s, false}};
        if (!request.confirmButtonText.isEmpty())
            options.insert(u"accept_label"_s, request.confirmButtonText);
        if (!filters.isEmpty()) {
            options.insert(u"filters"_s, QVariant::fromValue(filters));
            // The first group's filter is preselected.
            options.insert(u"current_filter"_s, QVariant::fromValue(filters.first()));
        }
        if (!request.initialDirectory.isEmpty()) {
            QByteArray folder = request.initialDirectory.toUtf8();
            // The folder goes as a NUL-terminated byte array, the form the portal takes for paths.
            folder.append('\0');
            options.insert(u"current_folder"_s, folder);
        }
        QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, u"OpenFile"_s);
        // The two empty strings are the parent window identifier and the dialog title.
        message << QString() << QString() << options;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
        // The guard matters because the request may already have answered and deleted itself
        // before this reply arrives.
        QPointer<PortalRequest> guard(pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [guard, bus](QDBusPendingCallWatcher* w) mutable {
                             w->deleteLater();
                             QDBusPendingReply<QDBusObjectPath> reply = *w;
                             if (!guard)
                                 return;
                             // A failed call answers "portal_error" with the D-Bus error message.
                             if (reply.isError())
                                 return guard->fail(reply.error().message());
                             // An older portal picks its own path: listen there too.
                             const QString path = reply.value().path();
                             if (path != guard->handlePath()) {
                                 bus.connect(kPortalService, path, kRequest, u"Response"_s, guard.data(),
                                             SLOT(Response(uint,QVariantMap)));
                             }
                         });
        return true;
    }
#endif

    QQmlEngine* qmlEngineForDialog()
    {
        // The dialog is made in the engine of the first content item that has one, so it shares
        // the app's QML engine.
        if (auto* quick = qobject_cast<QQuickWindow*>(window.data())) {
            const auto items = quick->contentItem()->childItems();
            for (QQuickItem* item : items) {
                if (QQmlEngine* e = qmlEngine(item))
                    return e;
            }
        }
        // Without such an item, a private engine is created once and kept for later dialogs.
        if (!ownEngine)
            ownEngine = std::make_unique<QQmlEngine>();
        return ownEngine.get();
    }

    void openQtDialog(const Request& request, std::function<void(const QVariant&)> done,
                      std::function<void(const QString&)> fail)
    {
        QStringList nameFilters;
        for (const TypeGroup& g : request.groups) {
            QStringList patterns;
            for (const QString& e : g.extensions)
                patterns << u"*."_s + e;
            if (!patterns.isEmpty())
                nameFilters << (g.label.isEmpty() ? u"Files"_s : g.label) + u" ("_s + patterns.join(u' ') + u')';
        }
        QQmlEngine* engine = qmlEngineForDialog();
        QQmlComponent component(engine);
        // The component is built from inline QML; the URL given is the component's own URL, not a
        // file that is read.
        component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }\n",
                          QUrl(u"qrc:/file_selector/FileDialog.qml"_s));
        QObject* dialog = component.create();
        // A failed creation answers "dialog_error" with the component's errors.
        if (!dialog)
            return fail(component.errorString());
        // C++ ownership stops the QML engine from collecting the dialog while it is open.
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setObjectName(u"fileSelectorDialog"_s);
        dialog->setProperty("nameFilters", nameFilters);
        if (!request.confirmButtonText.isEmpty())
            dialog->setProperty("acceptLabel", request.confirmButtonText);
        if (!request.initialDirectory.isEmpty())
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(request.initialDirectory));
        if (window)
            dialog->setProperty("parentWindow", QVariant::fromValue(window.data()));
        g_openDialog = dialog;
        auto answered = std::make_shared<bool>(false);
        // Closing either way schedules deletion; since deleteLater is deferred, the relay's slots
        // connected below still run first.
        QObject::connect(dialog, SIGNAL(accepted()), dialog, SLOT(deleteLater()));
        QObject::connect(dialog, SIGNAL(rejected()), dialog, SLOT(deleteLater()));
        // The answer is read when the dialog ends, whichever way.
        QObject::connect(dialog, &QObject::destroyed, [answered, done] {
            if (!*answered) {
                *answered = true;
                done(QVariant());
            }
        });
        // The file the dialog last reported as chosen: some implementations
        // clear `selectedFile` while they close.
        auto lastChosen = std::make_shared<QUrl>();
        // The relay is a child of the dialog, so it is destroyed with it.
        auto* relay = new DialogRelay(dialog, [answered, done, dialog, lastChosen](bool accepted) {
            if (*answered)
                return;
            *answered = true;
            QUrl chosen = dialog->property("selectedFile").toUrl();
            if (chosen.isEmpty())
                chosen = *lastChosen;
            // A reject, or an accepted URL that is not a local file, answers null.
            const QString path = accepted ? localPath(chosen) : QString();
            done(path.isEmpty() ? QVariant() : QVariant(path));
        });
        relay->setChosenSink([dialog, lastChosen] {
            const QUrl url = dialog->property("selectedFile").toUrl();
            if (!url.isEmpty())
                *lastChosen = url;
        });
        QObject::connect(dialog, SIGNAL(selectedFileChanged()), relay, SLOT(chosen()));
        QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(accepted()));
        QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(rejected()));
        // The dialog is opened only after all connections are in place, so none of its signals is
        // missed.
        QMetaObject::invokeMethod(dialog, "open");
    }
};

} // namespace

void FileSelectorPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<FileSelectorPlugin>();
    plugin->messenger = registrar->messenger();
    plugin->window = registrar->window();
    // The handler keeps only a weak pointer, so it does not keep the plugin alive; a call after
    // the plugin is gone answers "gone".
    std::weak_ptr<FileSelectorPlugin> weak = plugin;
    registrar->messenger()->setHandler(kChannel,
                                       [weak](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
                                           if (auto p = weak.lock())
                                               p->handle(call, std::move(r));
                                           else
                                               r->error(u"gone"_s, u"The file selector has closed"_s);
                                       });
    registrar->addPlugin(std::move(plugin));
}

QObject* FileSelectorPluginOpenDialogForTests()
{
    return g_openDialog.data();
}

#include "file_selector_plugin.moc"
