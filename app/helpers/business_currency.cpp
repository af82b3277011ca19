/*
 * Tracks the business's currency code, read from two registered controllers, preferring the home
 * one and falling back to the settings one. rebind runs at construction and on every registry
 * change, and reconnects to each controller's property notify signal. refresh rereads the code and
 * emits codeChanged only when it differs. format uses the code from the last refresh.
 */
#include "helpers/business_currency.h"

#include "core/service_registry.h"
#include "helpers/currency_formatter.h"

#include <QMetaProperty>

namespace {
// The text of `property` on the instance registered under `name`, trimmed.
QString registeredText(const char* name, const char* property)
{
    QObject* object = ServiceRegistry::instance().findByName(QString::fromLatin1(name));
    if (!object)
        return {};
    // A missing property gives an invalid QVariant, whose text is empty, so it counts as unset.
    return object->property(property).toString().trimmed();
}
} // namespace

BusinessCurrency* BusinessCurrency::instance()
{
    static BusinessCurrency* currency = new BusinessCurrency();
    return currency;
}

BusinessCurrency::BusinessCurrency(QObject* parent) : QObject(parent)
{
    ServiceRegistry::instance().addChangeListener([this] { rebind(); });
    rebind();
}

QString BusinessCurrency::current()
{
    const QString home = registeredText(kHomeController, kHomeProperty);
    // A home value that is blank after trimming falls through to settings; when both are blank the
    // code is empty.
    if (!home.isEmpty())
        return home;
    return registeredText(kSettingsController, kSettingsProperty);
}

QString BusinessCurrency::format(double amount) const
{
    // With no code, the result is an empty string rather than an amount with no currency.
    return m_code.isEmpty() ? QString() : CurrencyFormatter::formatPrice(m_code, amount);
}

void BusinessCurrency::follow(QPointer<QObject>& slot, QMetaObject::Connection& connection, const char* name,
                              const char* property)
{
    QObject* object = ServiceRegistry::instance().findByName(QString::fromLatin1(name));
    // The same object as before, or null both times, keeps its present connection untouched.
    if (object == slot.data())
        return;
    // The old connection is dropped before the slot changes, so a replaced or vanished controller
    // no longer triggers refresh.
    disconnect(connection);
    slot = object;
    if (!object)
        return;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    // A controller without this property or its notify signal stays in the slot but is not
    // connected; only the refresh at the end of each rebind reads its value.
    if (index < 0)
        return;
    const QMetaProperty p = meta->property(index);
    if (!p.hasNotifySignal())
        return;
    // refresh() is looked up by signature because the notify signal is only known at run time, and
    // connecting by QMetaMethod needs both ends as meta methods.
    const int refreshIndex = metaObject()->indexOfMethod("refresh()");
    connection = connect(object, p.notifySignal(), this, metaObject()->method(refreshIndex));
}

void BusinessCurrency::rebind()
{
    follow(m_home, m_homeConnection, kHomeController, kHomeProperty);
    follow(m_settings, m_settingsConnection, kSettingsController, kSettingsProperty);
    // Refreshing after both follows catches a value that changed while no connection was in place.
    refresh();
}

void BusinessCurrency::refresh()
{
    const QString code = current();
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}
