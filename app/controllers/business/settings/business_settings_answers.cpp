/*
 * Turns the backend's JSON answers for the business settings page into plain values: the settings
 * record into a Settings of display texts and flags, the currency list, location records keyed by
 * id, the KYC status and a stored permission list. Small member readers for text, numbers and
 * flags give the field's default for an absent or null member and throw std::invalid_argument for
 * a member of another type. So readSettings either yields a whole record or throws before
 * returning one. doubleText fixes how every double is shown, always with a fraction.
 */
#include "controllers/business/settings/business_settings_answers.h"
#include "helpers/outside_values.h"

#include <QLocale>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace BusinessSettingsAnswers {

namespace {

// A JSON number's own text: an integer without a fraction ("50"), a double
// with one ("50.5", "50.0").
QString numberText(const Json& value)
{
    // Signed integers are tested first because nlohmann counts unsigned numbers as integers too;
    // the is_number_unsigned test keeps a large unsigned value from being read as qint64. 50 gives
    // "50".
    if (value.is_number_integer() && !value.is_number_unsigned())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    // A float goes through Outside::number and then doubleText, so 50.0 shows as "50.0", not "50".
    // When Outside::number yields nothing, the member counts as no number.
    if (const auto number = value.is_number_float() ? Outside::number(value) : std::nullopt)
        return doubleText(*number);
    // Reached for a text, a flag, a list or an object: "50" sent as a string is refused, not read.
    throw std::invalid_argument("a settings number is not a number");
}

// A text member: empty when absent or null; throws for another type.
QString textMember(const Json& data, const char* key, const QString& absent = {})
{
    // Absent and null read alike, so {"name": null} gives the same result as no name member at
    // all.
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return absent;
    if (!it->is_string())
        throw std::invalid_argument(std::string("settings member ") + key + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

// The default given for absent or null is returned as written, so "50.0" stays "50.0", while an
// integer 50 from the backend shows as "50".
QString numberMember(const Json& data, const char* key, const QString& absent)
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return absent;
    return numberText(*it);
}

// Only a real JSON boolean counts: 1 or "true" throws rather than being read as a flag.
bool flagMember(const Json& data, const char* key, bool absent)
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return absent;
    if (!it->is_boolean())
        throw std::invalid_argument(std::string("settings member ") + key + " is not a flag");
    return it->get<bool>();
}

// A success is an object whose "status" text is "success"; any other answer, a list included, is
// none.
bool isSuccess(const Json& answer)
{
    return answer.is_object() && jsonText(answer, "status") == u"success"_s;
}

} // namespace

QString doubleText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // With 'g' and the shortest form a whole number loses its fraction: 16.0 becomes "16" and
    // gains ".0" here. "7.5", an exponent form such as "1e+21", "inf" and "nan" are left as they
    // are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

Settings readSettings(const Json& data)
{
    if (!data.is_object())
        throw std::invalid_argument("the settings are not an object");
    Settings s;
    s.name = textMember(data, "name");
    s.subdomain = textMember(data, "subdomain");
    s.description = textMember(data, "description");
    s.logoUrl = textMember(data, "logo_url");
    s.bannerUrl = textMember(data, "banner_url");
    s.defaultCurrency = textMember(data, "default_currency", u"NGN"_s);
    s.feeBearer = textMember(data, "fee_bearer", u"BUSINESS"_s);
    // The VAT is read apart from the other numbers because it is kept as a double for the sums and
    // shown through doubleText, so an integer 16 shows as "16.0".
    const auto vat = data.find("vat_percentage");
    if (vat != data.end() && !vat->is_null()) {
        if (!vat->is_number())
            throw std::invalid_argument("settings member vat_percentage is not a number");
        // A VAT beyond 100 % (or below 0) is no rate a sale can add.
        const auto percent = Outside::percent(*vat);
        if (!percent)
            throw std::invalid_argument("settings member vat_percentage is not a percentage from 0 to 100");
        s.vatPercentage = *percent;
    }
    // vatText always comes from the double, so a missing VAT shows as "0.0".
    s.vatText = doubleText(s.vatPercentage);
    s.labelWidth = numberMember(data, "label_width_mm", u"50.0"_s);
    s.labelHeight = numberMember(data, "label_height_mm", u"30.0"_s);
    s.labelShowPrice = flagMember(data, "label_show_price", true);
    s.labelShowName = flagMember(data, "label_show_name", true);
    s.labelPrintType = textMember(data, "label_print_type", u"qrcode"_s);
    s.enableVouchers = flagMember(data, "enable_vouchers", false);
    s.voucherSpend = numberMember(data, "voucher_profit_spend_amount", u"0.0"_s);
    s.voucherReward = numberMember(data, "voucher_reward_amount", u"0.0"_s);
    s.voucherMaxUsage = numberMember(data, "voucher_max_usage_percentage", u"100.0"_s);
    s.operatingHours = textMember(data, "operating_hours");
    s.address = textMember(data, "address");
    s.phone = textMember(data, "phone");
    s.email = textMember(data, "email");
    // A social_links that is absent, null or not an object reads as an empty object, which leaves
    // all four links empty. A link of another type than text still throws.
    Json social = Json::object();
    const auto links = data.find("social_links");
    if (links != data.end() && links->is_object())
        social = *links;
    s.facebook = textMember(social, "facebook");
    s.instagram = textMember(social, "instagram");
    s.twitter = textMember(social, "twitter");
    s.linkedin = textMember(social, "linkedin");
    return s;
}

std::optional<Json> readCurrencies(const Json& answer)
{
    if (!isSuccess(answer))
        return std::nullopt;
    Json list = Json::array();
    const auto data = answer.find("data");
    // A null or absent "data" gives an empty list, not a failure. One entry that is not an object
    // throws for the whole list instead of being skipped.
    if (data != answer.end() && !data->is_null()) {
        if (!data->is_array())
            throw std::invalid_argument("\"data\" is not a list");
        for (const auto& entry : *data) {
            if (!entry.is_object())
                throw std::invalid_argument("a currency is not an object");
            list.push_back(entry);
        }
    }
    return list;
}

std::optional<QHash<QString, Json>> readLocationDetails(const Json& answer)
{
    // find is only called on an object; for any other answer the iterator stays at end and the
    // answer yields nothing.
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (!isSuccess(answer) || data == answer.end() || !data->is_array())
        return std::nullopt;
    QHash<QString, Json> details;
    for (const auto& item : *data) {
        const auto id = item.is_object() ? item.find("id") : item.end();
        // Items that are not objects, or whose id is absent or null, are skipped rather than
        // thrown for.
        if (!item.is_object() || id == item.end() || id->is_null())
            continue;
        // A text id "7" and a number id 7 both give the key "7"; QHash::insert keeps the later
        // record for a repeated key.
        const QString key = id->is_string() ? QString::fromStdString(id->get<std::string>())
                                            : QString::fromStdString(id->dump());
        details.insert(key, item);
    }
    return details;
}

std::optional<QString> readKycStatus(const Json& answer)
{
    if (!isSuccess(answer))
        return std::nullopt;
    const auto data = answer.find("data");
    QString status;
    // A "data" that is not an object, or a status that reads empty, leaves the text empty, which
    // is then returned as "UNVERIFIED".
    if (data != answer.end() && data->is_object())
        status = jsonText(*data, "kyc_status");
    return status.isEmpty() ? u"UNVERIFIED"_s : status;
}

QStringList permissionsOf(const QString& stored)
{
    QStringList list;
    // A stored text that does not parse throws inside parseJson; the catch turns that into an
    // empty list, just like a value that is not a list.
    try {
        const Json value = parseJson(stored.toUtf8());
        if (!value.is_array())
            return list;
        for (const auto& item : value)
            list << (item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString::fromStdString(item.dump()));
    } catch (const std::exception&) {
    }
    return list;
}

} // namespace BusinessSettingsAnswers
