#pragma once
// The one place a screen learns the current business's currency: the
// business home's currency (from the dashboard figures), else the business
// settings' default currency once those settings have really loaded (before
// that the settings hold a placeholder), else nothing (the currency is not
// known yet, and money is not shown with a guessed one).
//
// Both come as the typed values their controllers own (BusinessHomeValues,
// BusinessSettingsValues), found again whenever the registrations change,
// so this follows them as routes come and go.
// QML: the singleton "BusinessCurrency" (`code`, `known`, `format(amount)`).

#include "core/qml_singleton.h"
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class BusinessHomeValues;
class BusinessSettingsValues;

class BusinessCurrency : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static BusinessCurrency* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }

private:
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(bool known READ known NOTIFY codeChanged)
public:
    static BusinessCurrency* instance();

    // The currency code now, or an empty text when it is not known.
    static QString current();

    QString code() const { return m_code; }
    bool known() const { return !m_code.isEmpty(); }
    // The amount (major units) in the currency; an empty text while the
    // currency is not known.
    Q_INVOKABLE QString format(double amount) const;

signals:
    void codeChanged();

private:
    explicit BusinessCurrency(QObject* parent = nullptr);
    // Finds the two sets of values again and follows their currency.
    void rebind();
    void refresh();

    QPointer<BusinessHomeValues> m_home;
    QPointer<BusinessSettingsValues> m_settings;
    QList<QMetaObject::Connection> m_homeConnections;
    QList<QMetaObject::Connection> m_settingsConnections;
    QString m_code;
};
