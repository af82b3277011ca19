#include "api/api_url.h"

#include "api/api_types.h"
#include "constants/app_config.h"

#include <cstring>
#include <stdexcept>

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Percent-encodes every byte of the UTF-8 form except letters, digits and
// `keep`; `spaceAsPlus` writes a space as "+".
QString encode(const QString& value, const char* keep, bool spaceAsPlus = false)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isAsciiAlnum(c) || (c != 0 && std::strchr(keep, c))) {
            out += QLatin1Char(c);
        } else if (spaceAsPlus && c == ' ') {
            out += QLatin1Char('+');
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString fill(const QString& pathTemplate, const QStringList& ids)
{
    QString out;
    qsizetype from = 0;
    int next = 0;
    for (;;) {
        const qsizetype at = pathTemplate.indexOf(QLatin1String("{}"), from);
        if (at < 0)
            break;
        if (next >= ids.size())
            throw std::invalid_argument("ApiUrl: fewer ids than placeholders");
        out += pathTemplate.mid(from, at - from) + ApiUrl::encodeSegment(ids.at(next++));
        from = at + 2;
    }
    if (next != ids.size())
        throw std::invalid_argument("ApiUrl: more ids than placeholders");
    return out + pathTemplate.mid(from);
}

} // namespace

QString ApiUrl::encodeSegment(const QString& id)
{
    // "." and ".." are path steps even when encoded (servers decode before
    // they resolve), and an empty id joins its neighbours: none of them can
    // name a record, so the call fails rather than reach another path.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw ApiError(ApiError::TypeError, QStringLiteral("not a valid identifier for a path: \"%1\"").arg(id));
    return encode(id, "-_.~");
}

QString ApiUrl::numberText(double value)
{
    return QString::fromStdString(Json(value).dump());
}

QString ApiUrl::encodeComponent(const QString& value) { return encode(value, "-_.!~*'()"); }
QString ApiUrl::encodeForm(const QString& value) { return encode(value, "-._~", true); }

ApiUrl ApiUrl::of(const QString& pathTemplate, const QStringList& ids)
{
    return below(AppConfig::apiUrl(), pathTemplate, ids);
}

ApiUrl ApiUrl::below(const QString& base, const QString& pathTemplate, const QStringList& ids)
{
    ApiUrl url;
    url.m_url = base + QLatin1Char('/') + fill(pathTemplate, ids);
    return url;
}

ApiUrl& ApiUrl::query(const QString& key, const QString& value, QueryStyle)
{
    // Both styles write the value as a URI component (see the header).
    m_url += QLatin1Char(m_url.contains(QLatin1Char('?')) ? '&' : '?');
    m_url += key + QLatin1Char('=') + encodeComponent(value);
    return *this;
}

ApiUrl& ApiUrl::formQuery(const QList<QPair<QString, QString>>& parameters)
{
    if (parameters.isEmpty())
        return *this;
    QStringList pairs;
    for (const auto& [key, value] : parameters)
        pairs << encodeForm(key) + QLatin1Char('=') + encodeForm(value);
    m_url += QLatin1Char(m_url.contains(QLatin1Char('?')) ? '&' : '?') + pairs.join(QLatin1Char('&'));
    return *this;
}
