/*
 * Reads the Firebase options from the installation settings and sends them to the firebase_core
 * plugin, which initialises the default app.
 */
#include "services/platform/firebase_core.h"

#include "constants/installation_settings.h"
#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

FirebaseOptions FirebaseOptions::fromInstallationSettings()
{
    // Turns the Latin-1 key into a QString for InstallationSettings::value.
    const auto v = [](const char* key) { return InstallationSettings::value(QString::fromLatin1(key)); };
    // The values are given by position, so their order must match the fields: apiKey, appId,
    // messagingSenderId, projectId, authDomain, storageBucket, measurementId.
    return FirebaseOptions{v("firebase_api_key"),    v("firebase_app_id"),         v("firebase_messaging_sender_id"),
                           v("firebase_project_id"), v("firebase_auth_domain"),    v("firebase_storage_bucket"),
                           v("firebase_measurement_id")};
}

QVariantMap FirebaseOptions::toMap() const
{
    return {{u"apiKey"_s, apiKey},
            {u"appId"_s, appId},
            {u"messagingSenderId"_s, messagingSenderId},
            {u"projectId"_s, projectId},
            {u"authDomain"_s, authDomain},
            {u"storageBucket"_s, storageBucket},
            {u"measurementId"_s, measurementId}};
}

QCoro::Task<QVariantMap> FirebaseCore::initializeApp(const FirebaseOptions& options)
{
    QVariantMap args;
    args.insert(u"name"_s, u"[DEFAULT]"_s);
    args.insert(u"options"_s, options.toMap());
    const QVariant r = co_await PlatformChannels::channel(u"firebase_core"_s).invokeMethod(u"initializeCore"_s, args);
    // A reply that is not a map, or has no "options", gives an empty map rather than a throw.
    co_return r.toMap().value(u"options"_s).toMap();
}
