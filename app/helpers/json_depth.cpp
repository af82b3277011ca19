#include "helpers/json_depth.h"

#include <cstring>

bool jsonTooDeep(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = 0;
    while (p < end) {
        switch (*p) {
        case '"': {
            // Skip the text: its end is the next quote not escaped by an odd
            // run of backslashes. A text without its end nests no further.
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, '"', size_t(end - q)));
                if (!q)
                    return false;
                const char* b = q;
                while (b > p + 1 && b[-1] == '\\')
                    --b;
                if ((q - b) % 2 == 0)
                    break;
                ++q;
            }
            p = q + 1;
            continue;
        }
        case '[':
        case '{':
            if (++depth > kJsonMaxDepth)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
        ++p;
    }
    return false;
}

QString jsonTooDeepMessage()
{
    return QStringLiteral("the JSON text nests deeper than %1 levels").arg(kJsonMaxDepth);
}

nlohmann::ordered_json parseJsonOrDiscarded(std::string_view text)
{
    if (jsonTooDeep(text))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
}
