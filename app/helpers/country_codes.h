#pragma once
// The countries of the dialling-code picker: every region the phone-number
// library knows, with its dialling code (libphonenumber), its English name
// (ICU) and its flag as an emoji, sorted by name.

#include "core/qml_singleton.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct CountryCode {
    QString code;       // ISO 3166 region, "NG"
    QString name;       // English name, "Nigeria"
    QString dialCode;   // "+234"; empty when the library has none
    QString flag;       // the two regional-indicator letters of the code

    QVariantMap toVariant() const;
};

class CountryCodes {
public:
    CountryCodes() = delete;

    // The picker's favourites, shown above the full list.
    static const QStringList& favouriteCodes();

    // Every country, sorted by English name; built once.
    static const QList<CountryCode>& all();
    // The favourites, in the order of the full list.
    static QList<CountryCode> favourites();
    // The countries whose code, dialling code or name contains `text`
    // (trimmed), ignoring case and accents; an empty text gives all.
    static QList<CountryCode> search(const QString& text);
    static std::optional<CountryCode> find(const QString& code);

    // Lower case without accents, typographic apostrophes as "'":
    // "Côte d’Ivoire" gives "cote d'ivoire".
    static QString foldForSearch(const QString& text);
};

// The QML singleton "CountryCodes".
class CountryCodesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CountryCodes)
    QML_SINGLETON
public:
    static CountryCodesObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<CountryCodesObject>(); }
    using QObject::QObject;
    Q_INVOKABLE QVariantList all() const;
    Q_INVOKABLE QVariantList favourites() const;
    Q_INVOKABLE QVariantList search(const QString& text) const;
    // An empty map when the code is unknown.
    Q_INVOKABLE QVariantMap find(const QString& code) const;
};
