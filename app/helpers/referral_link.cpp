/*
 * Decodes a referral link. After the fixed prefix comes percent-encoded base64url of a UTF-8 JSON
 * object, whose "ref", "biz" and "listing" members are checked against the code and id forms. The
 * outcome rises step by step, so a refusal shows how far the text got: the default without the
 * prefix, Undecodable until an object is read, Refused until every member passes.
 */
#include "helpers/referral_link.h"

#include "helpers/json_depth.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace ReferralLink {

bool isValidCode(const QString& code)
{
    // \A and \z anchor the whole string, so a trailing newline cannot slip through as it would
    // with $.
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9_-]{1,32}\\z"));
    return form.match(code).hasMatch();
}

bool isValidId(const QString& id)
{
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
    return form.match(id).hasMatch();
}

Parsed parse(const QString& text)
{
    Parsed out;
    const QString prefix = QString::fromLatin1(kPrefix);
    if (!text.startsWith(prefix))
        return out;
    out.outcome = Outcome::Undecodable;

    // Percent-decoding, then base64url with the padding made whole.
    const QString rest = text.mid(prefix.size());
    for (const QChar c : rest) {
        if (c.unicode() > 0x7f)
            return out;   // not ASCII: no base64url text
    }
    QByteArray data = QByteArray::fromPercentEncoding(rest.toLatin1());
    // Padding may be left off: 22 characters become 24 with "==", which the strict decoder
    // accepts.
    while (data.size() % 4 != 0)
        data.append('=');
    const auto bytes = QByteArray::fromBase64Encoding(
        data, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return out;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString json = utf8.decode(*bytes);
    if (utf8.hasError())
        return out;
    const auto payload = parseJsonOrDiscarded(json.toStdString());
    if (payload.is_discarded() || !payload.is_object())
        return out;

    out.outcome = Outcome::Refused;
    const auto textOf = [&](const char* key) -> std::optional<QString> {
        const auto it = payload.find(key);
        // Absent and null both read as empty, and only a non-string member refuses the link. An
        // empty text then fails the code and business forms, while listing alone may stay empty.
        if (it == payload.end() || it->is_null())
            return QString();
        if (!it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto code = textOf("ref");
    const auto business = textOf("biz");
    const auto listing = textOf("listing");
    if (!code || !business || !listing)
        return out;
    if (!isValidCode(*code) || !isValidId(*business))
        return out;
    if (!listing->isEmpty() && !isValidId(*listing))
        return out;
    out.outcome = Outcome::Valid;
    out.referral = Referral{*code, *business, *listing};
    return out;
}

} // namespace ReferralLink
