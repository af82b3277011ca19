// What the business settings page reads from the backend's answers itself
// (BusinessSettingsAnswers): the settings record, the supported currencies,
// the backend's location records, the KYC status, and a staff member's
// stored permissions.
//
// Input: a JSON text, read as the backend client reads an answer; the whole
// answer and its "data" are each read as a settings record. The same bytes
// are also read as a stored permission list.
//
// What must hold: a record is refused with std::invalid_argument only; one
// read has every text member as it stands (absent or null: the default), a
// VAT from 0 to 100 whose text reads back as the VAT, and each number's
// text reads back as the number (an integer beyond the signed range too);
// the currencies are the answer's list, objects only; every location is
// filed under its own id; a KYC status is never empty; the permissions are
// as many as the stored list has.

#include "fuzz_check.h"

#include "api/api_types.h"
#include "controllers/business/settings/business_settings_answers.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

using namespace BusinessSettingsAnswers;

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

// The text member `key` of `data` as the record must show it.
void checkText(const Json& data, const char* key, const QString& shown, const QString& absent = {})
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        FUZZ_CHECK(shown == absent);
    else
        FUZZ_CHECK(it->is_string() && shown == QString::fromStdString(it->get<std::string>()));
}

// The number member `key` of `data` as the record must show it: its text
// reads back as the number.
void checkNumber(const Json& data, const char* key, const QString& shown, const QString& absent)
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) {
        FUZZ_CHECK(shown == absent);
        return;
    }
    FUZZ_CHECK(it->is_number());
    bool ok = false;
    if (it->is_number_unsigned()) {
        FUZZ_CHECK(shown.toULongLong(&ok) == it->get<quint64>() && ok);
    } else if (it->is_number_integer()) {
        FUZZ_CHECK(shown.toLongLong(&ok) == it->get<qint64>() && ok);
    } else {
        const double value = it->get<double>();
        const double read = shown.toDouble(&ok);
        FUZZ_CHECK(ok && read == value);
        FUZZ_CHECK(shown.contains(u'.') || shown.contains(u'e'));
    }
}

void checkSettings(const Json& data)
{
    Settings s;
    try {
        s = readSettings(data);
    } catch (const std::invalid_argument&) {
        return;
    }
    FUZZ_CHECK(data.is_object());
    checkText(data, "name", s.name);
    checkText(data, "subdomain", s.subdomain);
    checkText(data, "description", s.description);
    checkText(data, "logo_url", s.logoUrl);
    checkText(data, "banner_url", s.bannerUrl);
    checkText(data, "default_currency", s.defaultCurrency, QStringLiteral("NGN"));
    checkText(data, "fee_bearer", s.feeBearer, QStringLiteral("BUSINESS"));
    checkText(data, "label_print_type", s.labelPrintType, QStringLiteral("qrcode"));
    checkText(data, "operating_hours", s.operatingHours);
    checkText(data, "address", s.address);
    checkText(data, "phone", s.phone);
    checkText(data, "email", s.email);
    FUZZ_CHECK(s.vatPercentage >= 0 && s.vatPercentage <= 100);
    bool ok = false;
    FUZZ_CHECK(s.vatText.toDouble(&ok) == s.vatPercentage && ok);
    checkNumber(data, "label_width_mm", s.labelWidth, QStringLiteral("50.0"));
    checkNumber(data, "label_height_mm", s.labelHeight, QStringLiteral("30.0"));
    checkNumber(data, "voucher_profit_spend_amount", s.voucherSpend, QStringLiteral("0.0"));
    checkNumber(data, "voucher_reward_amount", s.voucherReward, QStringLiteral("0.0"));
    checkNumber(data, "voucher_max_usage_percentage", s.voucherMaxUsage, QStringLiteral("100.0"));
    const auto links = data.find("social_links");
    const Json social = links != data.end() && links->is_object() ? *links : Json::object();
    checkText(social, "facebook", s.facebook);
    checkText(social, "instagram", s.instagram);
    checkText(social, "twitter", s.twitter);
    checkText(social, "linkedin", s.linkedin);
}

void checkCurrencies(const Json& answer)
{
    std::optional<Json> list;
    try {
        list = readCurrencies(answer);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (!list)
        return;
    FUZZ_CHECK(list->is_array());
    for (const Json& entry : *list)
        FUZZ_CHECK(entry.is_object());
    const auto data = answer.find("data");
    if (data != answer.end() && data->is_array())
        FUZZ_CHECK(*list == *data);
    else
        FUZZ_CHECK(list->empty());
}

void checkLocations(const Json& answer)
{
    const std::optional<QHash<QString, Json>> details = readLocationDetails(answer);
    if (!details)
        return;
    const Json& data = answer.at("data");
    FUZZ_CHECK(data.is_array() && qsizetype(data.size()) >= details->size());
    for (auto it = details->cbegin(); it != details->cend(); ++it) {
        FUZZ_CHECK(it.value().is_object() && it.value().contains("id"));
        const Json& id = it.value().at("id");
        FUZZ_CHECK(!id.is_null());
        FUZZ_CHECK(it.key() == (id.is_string() ? QString::fromStdString(id.get<std::string>())
                                               : QString::fromStdString(id.dump())));
    }
}

void checkKyc(const Json& answer)
{
    const std::optional<QString> status = readKycStatus(answer);
    if (status)
        FUZZ_CHECK(!status->isEmpty());
}

void checkAnswer(const Json& value)
{
    checkSettings(value);
    if (value.is_object() && value.contains("data"))
        checkSettings(value["data"]);
    checkCurrencies(value);
    checkLocations(value);
    checkKyc(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The stored permissions: a list's elements, one text each.
    const QStringList permissions = permissionsOf(QString::fromUtf8(bytes));
    Json value;
    try {
        value = parseJson(bytes);
    } catch (const ApiError&) {
        FUZZ_CHECK(permissions.isEmpty() || QString::fromUtf8(bytes).toUtf8() != bytes);
        return 0;
    }
    if (value.is_array() && QString::fromUtf8(bytes).toUtf8() == bytes)
        FUZZ_CHECK(permissions.size() == qsizetype(value.size()));
    checkAnswer(value);
    return 0;
}
