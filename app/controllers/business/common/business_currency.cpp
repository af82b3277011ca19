#include "controllers/business/common/business_currency.h"

#include "core/service_registry.h"
#include "core/currency_formatter.h"

#include <QMetaProperty>

namespace {
// The text of `property` on the instance registered under `name`, trimmed;
// empty while that instance says it has not loaded (`loadedFlag` false).
QString registeredText(const char* name, const char* property, const char* loadedFlag = nullptr)
{
    QObject* object = ServiceRegistry::instance().findByName(QString::fromLatin1(name));
    if (!object)
        return {};
    if (loadedFlag) {
        const QVariant loaded = object->property(loadedFlag);
        if (loaded.isValid() && !loaded.toBool())
            return {};
    }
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
    if (!home.isEmpty())
        return home;
    // The settings controller holds a placeholder currency until its
    // settings have loaded: only a loaded value is known.
    return registeredText(kSettingsController, kSettingsProperty, kSettingsLoadedProperty);
}

QString BusinessCurrency::format(double amount) const
{
    return m_code.isEmpty() ? QString() : CurrencyFormatter::formatPrice(m_code, amount);
}

void BusinessCurrency::follow(QPointer<QObject>& slot, QList<QMetaObject::Connection>& connections, const char* name,
                              std::initializer_list<const char*> properties)
{
    QObject* object = ServiceRegistry::instance().findByName(QString::fromLatin1(name));
    if (object == slot.data())
        return;
    for (const auto& c : std::as_const(connections))
        disconnect(c);
    connections.clear();
    slot = object;
    if (!object)
        return;
    const QMetaObject* meta = object->metaObject();
    const int refreshIndex = metaObject()->indexOfMethod("refresh()");
    for (const char* property : properties) {
        const int index = meta->indexOfProperty(property);
        if (index < 0)
            continue;
        const QMetaProperty p = meta->property(index);
        if (p.hasNotifySignal())
            connections.append(connect(object, p.notifySignal(), this, metaObject()->method(refreshIndex)));
    }
}

void BusinessCurrency::rebind()
{
    follow(m_home, m_homeConnections, kHomeController, {kHomeProperty});
    follow(m_settings, m_settingsConnections, kSettingsController, {kSettingsProperty, kSettingsLoadedProperty});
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
