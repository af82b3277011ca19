/*
 * Keeps one process-wide currency code for screens. rebind finds the registered home and settings
 * values again each time the service registry reports a change, and connects their currency and
 * loaded signals to refresh. refresh recomputes current() and emits codeChanged only when the code
 * differs. format reads only the cached code, so it stays empty until a known currency arrives.
 */
#include "controllers/business/common/business_currency.h"

#include "controllers/business/common/business_home_values.h"
#include "controllers/business/common/business_settings_values.h"
#include "core/currency_formatter.h"
#include "core/service_registry.h"

namespace {
// Disconnects every connection kept for one source and empties the list, so a replaced source no
// longer calls refresh.
void drop(QList<QMetaObject::Connection>& connections)
{
    for (const auto& c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}
} // namespace

BusinessCurrency* BusinessCurrency::instance()
{
    // Made on the first call, with no parent, and handed out on every later call.
    static BusinessCurrency* currency = new BusinessCurrency();
    return currency;
}

BusinessCurrency::BusinessCurrency(QObject* parent) : QObject(parent)
{
    // rebind runs on every registration change; the direct call afterwards gives the code a value
    // at construction.
    ServiceRegistry::instance().addChangeListener([this] { rebind(); });
    rebind();
}

QString BusinessCurrency::current()
{
    if (const BusinessHomeValues* home = BusinessHomeValues::registered()) {
        // Trimmed, so a code of only spaces counts as none and the settings are asked instead.
        const QString code = home->businessCurrency().trimmed();
        if (!code.isEmpty())
            return code;
    }
    // The settings hold a placeholder currency until they have loaded:
    // only a loaded value is known.
    const BusinessSettingsValues* settings = BusinessSettingsValues::registered();
    return settings && settings->loaded() ? settings->defaultCurrency().trimmed() : QString();
}

QString BusinessCurrency::format(double amount) const
{
    return m_code.isEmpty() ? QString() : CurrencyFormatter::formatPrice(m_code, amount);
}

void BusinessCurrency::rebind()
{
    BusinessHomeValues* home = BusinessHomeValues::registered();
    // Reconnects only when the registered object differs from the one followed, so repeated
    // rebinds never duplicate connections.
    if (home != m_home.data()) {
        drop(m_homeConnections);
        m_home = home;
        if (home)
            m_homeConnections << connect(home, &BusinessHomeValues::businessCurrencyChanged, this,
                                         &BusinessCurrency::refresh);
    }
    BusinessSettingsValues* settings = BusinessSettingsValues::registered();
    if (settings != m_settings.data()) {
        drop(m_settingsConnections);
        m_settings = settings;
        if (settings)
            m_settingsConnections << connect(settings, &BusinessSettingsValues::defaultCurrencyChanged, this,
                                             &BusinessCurrency::refresh)
                                  << connect(settings, &BusinessSettingsValues::loadedChanged, this,
                                             &BusinessCurrency::refresh);
    }
    // Runs even when neither source changed, because newly found sources can give a different code
    // without emitting anything.
    refresh();
}

void BusinessCurrency::refresh()
{
    const QString code = current();
    // No signal for an equal code: settings loaded with "USD" and a home then naming "USD" leave
    // the code unchanged.
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}
