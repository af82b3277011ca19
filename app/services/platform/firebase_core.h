#pragma once
// Firebase core initialisation, through the firebase_core plugin. The
// program uses no Firebase product beyond this.

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;

    // The installation's firebase_* settings.
    static FirebaseOptions fromInstallationSettings();
    // The channel's options map ("apiKey", "appId", ...).
    QVariantMap toMap() const;
};

class FirebaseCore {
public:
    // Initialises the default app. Answers the options the plugin recorded;
    // throws engine::MethodError ("invalid-options" when a required option
    // is missing). Start-up ignores every failure.
    static QCoro::Task<QVariantMap> initializeApp(const FirebaseOptions& options);
};
