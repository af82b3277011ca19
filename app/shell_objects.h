#pragma once

#include "core/qml_singleton.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

// The shell's QML singletons of module Vendrova that have no C++ class of
// their own: the registry by name, the dialogs and the pages by name.

// "Services" in QML: the registry by class name.
class ServicesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Services)
    QML_SINGLETON
public:
    using QObject::QObject;
    static ServicesObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<ServicesObject>(); }
    // The registered instance of the class, registered now (in the route
    // being built) when there is none.
    Q_INVOKABLE QObject* put(const QString& name, const QString& tag = {}) const;
    Q_INVOKABLE QObject* find(const QString& name, const QString& tag = {}) const;
    // A page built after its route (a workspace tab) registers its
    // controllers in the route's scope: between these two calls.
    Q_INVOKABLE void openScope(int routeEntryId) const;
    Q_INVOKABLE void closeScope() const;
};

// "Dialogs" in QML: MyApp::showDialog, for dialogs and sheets that a page
// or a component opens itself.
class DialogsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON
public:
    using QObject::QObject;
    static DialogsObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<DialogsObject>(); }
    // The dialog, or null without a shell (a component shown on its own).
    Q_INVOKABLE QObject* open(const QUrl& component, const QVariantMap& properties = {}) const;
};

// "Pages" in QML: the pages opened by their name (see MyApp::pageTable).
class PagesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pages)
    QML_SINGLETON
public:
    using QObject::QObject;
    static PagesObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<PagesObject>(); }
    Q_INVOKABLE QUrl page(const QString& name) const;
    // Pushes the page of `name` (nothing when it does not exist).
    Q_INVOKABLE void openPage(const QString& name, const QVariantMap& properties = {}) const;
};
