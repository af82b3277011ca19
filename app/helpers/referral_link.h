#pragma once
// The referral deep link the web site leaves on the clipboard:
// "vendrova://ref?data=" + base64url (padding optional, possibly
// percent-encoded) of a UTF-8 JSON object {"ref", "biz", "listing"}.
// Texts from outside: a link is used only when its code and ids have the
// safe forms below.

#include <QString>
#include <optional>

namespace ReferralLink {

inline constexpr const char* kPrefix = "vendrova://ref?data=";

struct Referral {
    QString code;        // "ref"
    QString businessId;  // "biz"
    QString listingId;   // "listing", empty when none
};

enum class Outcome {
    NotAReferralLink,   // the text does not begin with the prefix
    Undecodable,        // bad percent-encoding, base64url, UTF-8 or JSON
    Refused,            // decoded, but "ref", "biz" or "listing" is missing or not of its form
    Valid,
};

struct Parsed {
    Outcome outcome = Outcome::NotAReferralLink;
    Referral referral;
};

Parsed parse(const QString& text);

// An affiliate code: [A-Za-z0-9_-]{1,32}.
bool isValidCode(const QString& code);
// A business or listing id: [A-Za-z0-9_-]{1,64} (UUIDs and slugs).
bool isValidId(const QString& id);

} // namespace ReferralLink
