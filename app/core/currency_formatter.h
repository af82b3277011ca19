#pragma once
// Money amounts in major units, with a currency code or symbol.

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <optional>

class CurrencyFormatter {
public:
    CurrencyFormatter() = delete;

    // "#,##0.00" with English (United States) separators whatever the
    // process locale; with a three-letter ISO code the
    // code's simple-currency form ("$1,234.50", "₦1,234.50", "¥1,235"); with
    // any other text that text directly before the number; with no currency
    // (null, empty or blank) the number alone.
    static QString formatPrice(const QString& currency, double amount);
    // The same of an amount that may be unavailable (a value from outside
    // the program could not be read): then "Unavailable", never 0.00.
    static QString formatPrice(const QString& currency, std::optional<double> amount);
    static QString unavailableText();
};

// The same for QML: the singleton "CurrencyFormat".
class CurrencyFormatObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CurrencyFormat)
    QML_SINGLETON
public:
    static CurrencyFormatObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<CurrencyFormatObject>(); }
    using QObject::QObject;
    Q_INVOKABLE QString format(const QString& currency, double amount) const
    {
        return CurrencyFormatter::formatPrice(currency, amount);
    }
};
