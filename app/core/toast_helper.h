#pragma once
// Short error and success messages at the bottom of the window.

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>

class ToastHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ToastHelper* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<ToastHelper>(); }
    explicit ToastHelper(QObject* parent = nullptr) : QObject(parent) {}
    static void showError(const QString& message);
    static void showSuccess(const QString& message);
    // The error toast with a title of its own ("Validation Error").
    static void showFailure(const QString& title, const QString& message);

    // The same for QML (the singleton "ToastHelper").
    Q_INVOKABLE void error(const QString& message) const { showError(message); }
    Q_INVOKABLE void success(const QString& message) const { showSuccess(message); }
};
