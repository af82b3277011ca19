#pragma once
// What the business's tabs read of the business settings (the VAT rate, the
// default currency, the customers' voucher usage limit) without depending
// on the settings page's controller (controllers/business/settings/), which
// loads them and fills these values.
//
// The values belong to that controller: they are found through the
// registered one and go with it. A sign-out or a business switch leaves the
// routes it was registered with, so the next user or business reads the
// values of a new settings controller (its placeholders until its own
// settings load), never the last one's.
//
// The settings side installs how its controller is found and made when the
// library loads; without that (a program without the settings page)
// nothing is found and the readers keep their defaults.

#include <QObject>
#include <QString>
#include <functional>

class AppDatabase;

class BusinessSettingsValues : public QObject {
    Q_OBJECT
public:
    explicit BusinessSettingsValues(QObject* parent = nullptr);

    // The VAT rate (%); 0 until the settings give one.
    double vatPercentage() const { return m_vatPercentage; }
    // The default currency code: a placeholder until the settings have
    // loaded. The currency money is shown in is BusinessCurrency's, which
    // knows whether this one is real.
    QString defaultCurrency() const { return m_defaultCurrency; }
    // The customers' maximum voucher usage (%) as the settings' field holds
    // it, typed or loaded ("100.0" by default).
    QString voucherMaxUsage() const { return m_voucherMaxUsage; }
    // The settings have loaded (from the backend or the local row): until
    // then the values above are placeholders.
    bool loaded() const { return m_loaded; }

    // Written by the settings controller, which owns these values.
    void setVatPercentage(double value);
    void setLoaded(bool loaded);
    void setDefaultCurrency(const QString& code);
    void setVoucherMaxUsage(const QString& text);

    // The values of the registered settings controller, or nullptr.
    static BusinessSettingsValues* registered();
    // The same; when no settings controller is registered, one is made on
    // `database` (nullptr: the registered database) and registered now,
    // which starts loading the settings. nullptr when none could be made
    // (nothing installed, or the page asking has gone).
    static BusinessSettingsValues* registeredOrMade(AppDatabase* database);

    struct Provider {
        std::function<BusinessSettingsValues*()> find;
        std::function<BusinessSettingsValues*(AppDatabase*)> make;
    };
    // Installed once by the settings side; an empty provider removes it.
    static void install(Provider provider);

signals:
    void vatPercentageChanged();
    void defaultCurrencyChanged();
    void voucherMaxUsageChanged();
    void loadedChanged();

private:
    double m_vatPercentage = 0;
    QString m_defaultCurrency;
    QString m_voucherMaxUsage;
    bool m_loaded = false;
};
