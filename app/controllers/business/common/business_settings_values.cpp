/*
 * Holds four settings values, each setter emitting only on a real change. registered() asks the
 * installed provider's find. registeredOrMade falls back to the provider's make when nothing is
 * found, and gives nullptr when neither function is installed.
 */
#include "controllers/business/common/business_settings_values.h"

namespace {
BusinessSettingsValues::Provider& installedProvider()
{
    // One provider for the process; both of its functions are empty until install.
    static BusinessSettingsValues::Provider provider;
    return provider;
}
} // namespace

BusinessSettingsValues::BusinessSettingsValues(QObject* parent) : QObject(parent) { }

void BusinessSettingsValues::setVatPercentage(double value)
{
    // Exact comparison, so any different rate, however small the difference, emits.
    if (value == m_vatPercentage)
        return;
    m_vatPercentage = value;
    emit vatPercentageChanged();
}

void BusinessSettingsValues::setDefaultCurrency(const QString& code)
{
    if (code == m_defaultCurrency)
        return;
    m_defaultCurrency = code;
    emit defaultCurrencyChanged();
}

void BusinessSettingsValues::setVoucherMaxUsage(const QString& text)
{
    if (text == m_voucherMaxUsage)
        return;
    m_voucherMaxUsage = text;
    emit voucherMaxUsageChanged();
}

void BusinessSettingsValues::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

BusinessSettingsValues* BusinessSettingsValues::registered()
{
    const Provider& provider = installedProvider();
    return provider.find ? provider.find() : nullptr;
}

BusinessSettingsValues* BusinessSettingsValues::registeredOrMade(AppDatabase* database)
{
    // An existing controller always wins; make runs only when find is empty or finds nothing.
    if (BusinessSettingsValues* found = registered())
        return found;
    const Provider& provider = installedProvider();
    // make's answer is returned as it is; nullptr when no make is installed.
    return provider.make ? provider.make(database) : nullptr;
}

void BusinessSettingsValues::install(Provider provider)
{
    installedProvider() = std::move(provider);
}
