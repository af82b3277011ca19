// The referral deep link from the clipboard: a link is used only with a code
// and ids of the safe forms (nothing that could leave a path segment or a
// query value), the outcome matches what the text is, and a valid referral
// written out again reads back the same.
//
// Input: the first byte picks how the rest becomes the clipboard text: as
// it is, after the link's prefix, or base64url-encoded after the prefix
// (so that the JSON reading is reached), with or without its padding.

#include "fuzz_check.h"

#include "helpers/referral_link.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace {

bool safeCharacters(const QString& text, qsizetype maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString linkOf(const QByteArray& payload, bool padded)
{
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded)
        options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(ReferralLink::kPrefix) + QString::fromLatin1(payload.toBase64(options));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString prefix = QString::fromLatin1(ReferralLink::kPrefix);
    QString text;
    switch (data[0] % 4) {
    case 0: text = QString::fromUtf8(rest); break;
    case 1: text = prefix + QString::fromUtf8(rest); break;
    case 2: text = linkOf(rest, true); break;
    default: text = linkOf(rest, false); break;
    }

    const ReferralLink::Parsed parsed = ReferralLink::parse(text);
    FUZZ_CHECK((parsed.outcome == ReferralLink::Outcome::NotAReferralLink) == !text.startsWith(prefix));
    if (parsed.outcome != ReferralLink::Outcome::Valid) {
        // Nothing is handed on from a link that is not used.
        FUZZ_CHECK(parsed.referral.code.isEmpty() && parsed.referral.businessId.isEmpty()
                   && parsed.referral.listingId.isEmpty());
        return 0;
    }
    const ReferralLink::Referral& r = parsed.referral;
    FUZZ_CHECK(safeCharacters(r.code, 32));
    FUZZ_CHECK(safeCharacters(r.businessId, 64));
    FUZZ_CHECK(r.listingId.isEmpty() || safeCharacters(r.listingId, 64));
    FUZZ_CHECK(ReferralLink::isValidCode(r.code) && ReferralLink::isValidId(r.businessId));
    // Safe in a path segment and a query value as they stand.
    for (const QString& part : {r.code, r.businessId, r.listingId})
        FUZZ_CHECK(QString::fromLatin1(QUrl::toPercentEncoding(part)) == part);

    // Written out again (with or without padding) it reads back the same.
    nlohmann::json payload = {{"ref", r.code.toStdString()}, {"biz", r.businessId.toStdString()}};
    if (!r.listingId.isEmpty())
        payload["listing"] = r.listingId.toStdString();
    const QByteArray json = QByteArray::fromStdString(payload.dump());
    for (const bool padded : {true, false}) {
        const ReferralLink::Parsed again = ReferralLink::parse(linkOf(json, padded));
        FUZZ_CHECK(again.outcome == ReferralLink::Outcome::Valid);
        FUZZ_CHECK(again.referral.code == r.code && again.referral.businessId == r.businessId
                   && again.referral.listingId == r.listingId);
    }
    return 0;
}
