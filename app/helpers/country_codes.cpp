/*
 * Builds, once, the country list of the dialling-code picker. The phone regions module is loaded
 * from beside this library and calls back with each region and its dialling code. ICU gives each
 * region an English name, regional-indicator letters give its flag, and an English collator sorts
 * the list. The static CountryCodes functions read that list, and CountryCodesObject hands it to
 * QML as variant maps.
 */
#include "helpers/country_codes.h"

#include "core/log.h"
#include "modules/phone_regions.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    // ICU's UChar and QChar are both UTF-16 units, so the buffer is copied without conversion; the
    // length counts units, not characters.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// The two regional-indicator symbols that draw the flag of a region code.
QString flagOf(const QString& code)
{
    QString flag;
    for (const QChar c : code) {
        // Any character outside A–Z, such as a lower-case letter or a digit, gives no flag at all
        // rather than part of one.
        if (c < u'A' || c > u'Z')
            return QString();
        // Each letter is offset from the indicator for A: 'C' is 2 after 'A', so it becomes
        // U+1F1E6 + 2 = U+1F1E8.
        const char32_t indicator = 0x1F1E6 + (c.unicode() - u'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

// The folder of the library holding this code: the phone regions module
// lies beside it (build/out, or the installation's folder).
QString ownFolder()
{
    Dl_info info{};
    // dladdr on a function of this file finds the shared object it lives in; on failure the folder
    // is empty.
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// Every region of the phone-number library with its dialling code (0 for
// none), from the phone regions module, which is loaded here the first
// time and stays loaded. Empty, with a log line, when it cannot be loaded.
QList<std::pair<std::string, int>> phoneRegions()
{
    const QString path = QDir(ownFolder()).filePath(QStringLiteral("lib" VENDROVA_PHONE_REGIONS_LIBRARY ".so"));
    QLibrary module(path);
    // The hint keeps the module loaded after the local QLibrary is destroyed at the end of this
    // function.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<VendrovaPhoneRegionsEntry>(module.resolve(VENDROVA_PHONE_REGIONS_ENTRY));
    if (!entry) {
        debugLog(QStringLiteral("CountryCodes: the phone regions module cannot be loaded: ") + module.errorString());
        return {};
    }
    QList<std::pair<std::string, int>> regions;
    // The captureless lambda converts to a plain function pointer; the list travels through the
    // context pointer, and a null region is skipped.
    entry([](void* context, const char* region, int dialCode) {
              if (region)
                  static_cast<QList<std::pair<std::string, int>>*>(context)->append({std::string(region), dialCode});
          },
          &regions);
    return regions;
}

QList<CountryCode> build()
{
    QList<CountryCode> countries;
    for (const auto& [region, dial] : phoneRegions()) {
        CountryCode country;
        country.code = QString::fromStdString(region);
        icu::UnicodeString name;
        // A locale with no language and the region as its country gives the region's English
        // display name; an empty name is replaced by the code below.
        icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale::getEnglish(), name);
        country.name = fromIcu(name);
        if (country.name.isEmpty())
            country.name = country.code;
        // A dialling code of 0 leaves dialCode empty; 234 becomes "+234".
        if (dial > 0)
            country.dialCode = QStringLiteral("+%1").arg(dial);
        country.flag = flagOf(country.code);
        countries.append(country);
    }

    // English collation: "Åland Islands" among the A's.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
    if (U_SUCCESS(status) && collator) {
        // stable_sort keeps regions whose names compare equal in the module's order.
        std::stable_sort(countries.begin(), countries.end(), [&](const CountryCode& a, const CountryCode& b) {
            UErrorCode s = U_ZERO_ERROR;
            return collator->compare(toIcu(a.name), toIcu(b.name), s) == UCOL_LESS;
        });
    } else {
        // Without a collator, QString comparison goes by UTF-16 value, which puts accented
        // initials such as "Å" after "Z".
        std::stable_sort(countries.begin(), countries.end(),
                         [](const CountryCode& a, const CountryCode& b) { return a.name < b.name; });
    }
    return countries;
}

QVariantList toVariantList(const QList<CountryCode>& countries)
{
    QVariantList list;
    list.reserve(countries.size());
    for (const CountryCode& c : countries)
        list.append(c.toVariant());
    return list;
}

} // namespace

QVariantMap CountryCode::toVariant() const
{
    return {{QStringLiteral("code"), code},
            {QStringLiteral("name"), name},
            {QStringLiteral("dialCode"), dialCode},
            {QStringLiteral("flag"), flag}};
}

const QStringList& CountryCodes::favouriteCodes()
{
    static const QStringList codes{QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("NG"),
                                   QStringLiteral("GH"), QStringLiteral("KE"), QStringLiteral("ZA"),
                                   QStringLiteral("CA"), QStringLiteral("AU")};
    return codes;
}

const QList<CountryCode>& CountryCodes::all()
{
    // The function-local static builds the list on the first call only. If the module cannot be
    // loaded then, the list stays empty for the rest of the process.
    static const QList<CountryCode> countries = build();
    return countries;
}

QList<CountryCode> CountryCodes::favourites()
{
    QList<CountryCode> out;
    for (const CountryCode& c : all()) {
        // Walking all() keeps the sorted name order rather than the order of favouriteCodes; a
        // favourite code absent from all() is dropped.
        if (favouriteCodes().contains(c.code))
            out.append(c);
    }
    return out;
}

QString CountryCodes::foldForSearch(const QString& text)
{
    // Compatibility decomposition splits an accented letter into its base letter and combining
    // marks, and the loop drops the marks: "ô" becomes "o".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == u'\u2019' || c == u'\u2018')
            out += u'\'';
        else
            out += c;
    }
    return out.toCaseFolded();
}

QList<CountryCode> CountryCodes::search(const QString& text)
{
    const QString query = foldForSearch(text.trimmed());
    if (query.isEmpty())
        return all();
    QList<CountryCode> out;
    for (const CountryCode& c : all()) {
        // The dialling code is matched unfolded, so both "234" and "+234" match "+234"; the code
        // and the name are folded like the query.
        if (foldForSearch(c.code).contains(query) || c.dialCode.contains(query) || foldForSearch(c.name).contains(query))
            out.append(c);
    }
    return out;
}

std::optional<CountryCode> CountryCodes::find(const QString& code)
{
    for (const CountryCode& c : all()) {
        // The match ignores case, so "ng" finds "NG"; the first match in name order is returned.
        if (c.code.compare(code, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

QVariantList CountryCodesObject::all() const
{
    return toVariantList(CountryCodes::all());
}

QVariantList CountryCodesObject::favourites() const
{
    return toVariantList(CountryCodes::favourites());
}

QVariantList CountryCodesObject::search(const QString& text) const
{
    return toVariantList(CountryCodes::search(text));
}

QVariantMap CountryCodesObject::find(const QString& code) const
{
    const auto country = CountryCodes::find(code);
    // An unknown code gives an empty map, which QML can test for.
    return country ? country->toVariant() : QVariantMap();
}
