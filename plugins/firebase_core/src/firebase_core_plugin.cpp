/*
 * Validates the Firebase options sent with "initializeCore" and keeps them in memory, one entry
 * per app name. The plugin installs its handler on construction and removes it on destruction.
 * handle normalises the name and the options, rejects missing required fields, and then records or
 * confirms the entry in m_apps.
 */
#include "firebase_core/firebase_core_plugin.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include "engine/method_channel.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"firebase_core"_s;
const QString kDefaultAppName = u"[DEFAULT]"_s;

struct OptionField {
    QString key;
    bool required;
};
// This order sets the order of the names in the "invalid-options" message.
const OptionField kFields[] = {
    {u"apiKey"_s, true},          {u"appId"_s, true},      {u"messagingSenderId"_s, true},
    {u"projectId"_s, true},       {u"authDomain"_s, false}, {u"storageBucket"_s, false},
    {u"measurementId"_s, false},
};

class FirebaseCorePlugin {
public:
    explicit FirebaseCorePlugin(engine::BinaryMessenger* messenger) : m_messenger(messenger)
    {
        // The handler captures this directly; the destructor removes it while the plugin still
        // exists.
        messenger->setHandler(kChannel, [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            handle(call, std::move(r));
        });
    }
    ~FirebaseCorePlugin()
    {
        if (m_messenger)
            m_messenger->setHandler(kChannel, {});
    }

private:
    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
    {
        if (call.method != QLatin1String("initializeCore"))
            return result->notImplemented();
        const QVariantMap arguments = call.arguments.toMap();
        QString name = arguments.value(u"name"_s).toString().trimmed();
        // A blank or whitespace-only name, like an absent one, becomes "[DEFAULT]".
        if (name.isEmpty())
            name = kDefaultAppName;

        // Only the known fields, as trimmed texts; the rest is dropped.
        const QVariantMap given = arguments.value(u"options"_s).toMap();
        QVariantMap options;
        QStringList missing;
        for (const OptionField& field : kFields) {
            const QVariant value = given.value(field.key);
            // For example, options of {apiKey: " k "} store apiKey as "k" and report appId,
            // messagingSenderId and projectId as missing.
            const QString text = value.canConvert<QString>() ? value.toString().trimmed() : QString();
            if (!text.isEmpty())
                options.insert(field.key, text);
            else if (field.required)
                missing.append(field.key);
        }
        if (!missing.isEmpty())
            return result->error(u"invalid-options"_s, u"Missing Firebase options: "_s + missing.join(u", "_s));

        const auto existing = m_apps.constFind(name);
        // Initialising the same name again with equal options succeeds and answers the same map;
        // only a difference in the options is an error.
        if (existing != m_apps.cend() && *existing != options)
            return result->error(u"duplicate-app"_s, u"A Firebase app named "_s + name + u" already exists with other options"_s);
        m_apps.insert(name, options);
        result->success(QVariantMap{{u"name"_s, name}, {u"options"_s, options}});
    }

    QPointer<engine::BinaryMessenger> m_messenger;
    QHash<QString, QVariantMap> m_apps;
};
} // namespace

void FirebaseCorePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    registrar->addPlugin(std::make_shared<FirebaseCorePlugin>(registrar->messenger()));
}
