#pragma once
// What the business settings page reads from the backend's answers: the
// settings record ("data" of GET business/settings), the supported
// currencies, the backend's location records, the KYC status and a staff
// member's stored permissions. Pure
// functions of the answer, kept apart from the controller so that they can
// be read (and fuzzed) without one.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "api/api_types.h"

namespace BusinessSettingsAnswers {

// The settings record as the page's fields show it. Numbers are the JSON
// number's own text ("50", "7.5"; a double always with a fraction), or the
// field's default when absent or null.
struct Settings {
    QString name, subdomain, description, logoUrl, bannerUrl;
    QString defaultCurrency;   // "NGN" when absent
    QString feeBearer;         // "BUSINESS" when absent
    double vatPercentage = 0;  // 0 to 100
    QString vatText;
    QString labelWidth, labelHeight;
    bool labelShowPrice = true, labelShowName = true;
    QString labelPrintType;    // "qrcode" when absent
    bool enableVouchers = false;
    QString voucherSpend, voucherReward, voucherMaxUsage;
    QString operatingHours, address, phone, email;
    QString facebook, instagram, twitter, linkedin;
};

// A double as the settings show it: always with a fraction ("0.0", "16.0",
// "7.5").
QString doubleText(double value);

// The settings of the record `data` (an object). Throws
// std::invalid_argument when a member has another type than its field's, or
// the VAT is not a percentage from 0 to 100.
Settings readSettings(const Json& data);

// The currencies of a success answer (each an object); nothing when the
// answer is no success. Throws std::invalid_argument when "data" is not a
// list or an entry not an object.
std::optional<Json> readCurrencies(const Json& answer);

// The backend's location records of a success answer by id (a text id as
// it stands, another id as its JSON text); records without an id are left
// out. Nothing when the answer is no success or has no list.
std::optional<QHash<QString, Json>> readLocationDetails(const Json& answer);

// The KYC status of a success answer ("UNVERIFIED" when it names none);
// nothing when the answer is no success.
std::optional<QString> readKycStatus(const Json& answer);

// A staff member's permissions as stored (the JSON text of a list): each
// text as it stands, another value as its JSON text; nothing when the text
// is no list.
QStringList permissionsOf(const QString& stored);

} // namespace BusinessSettingsAnswers
