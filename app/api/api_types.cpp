#include "api/api_types.h"

#include "helpers/json_depth.h"

#include <QVariantList>
#include <utility>
#include <QVariantMap>

Json parseJson(const QByteArray& text)
{
    // Deeper than any answer: refused before a value is built that copying
    // or handing to QML would recurse through level by level.
    if (jsonTooDeep(std::string_view(text.constData(), size_t(text.size()))))
        throw ApiError(ApiError::ParseError, jsonTooDeepMessage());
    try {
        return Json::parse(text.constBegin(), text.constEnd());
    } catch (const Json::exception& e) {
        // A syntax fault, or a number too large for a double (which the
        // reader reports as out of range): the text is unparsable either
        // way. The reader quotes what it last read, which may be part of a
        // token: only the kind and place of the fault are kept.
        QString message = QString::fromUtf8(e.what());
        for (const QLatin1String quote : {QLatin1String("; last read:"), QLatin1String(" parsing '")}) {
            const qsizetype quoted = message.indexOf(quote);
            if (quoted >= 0)
                message.truncate(quoted);
        }
        throw ApiError(ApiError::ParseError, message);
    }
}

Json parseJson(const ApiResponse& response)
{
    // Not JSON as it came: read again below for the reader's own words.
    if (response.read && response.read->has_value() && (*response.read)->strict) {
        std::optional<AnswerRead> taken = std::exchange(*response.read, std::nullopt);
        return std::move(taken->value);
    }
    return parseJson(response.body);
}

QByteArray toJsonText(const Json& value)
{
    const std::string s = value.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QVariant toVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<quint64>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const auto& item : value)
            list.append(toVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        break;
    }
    return {};
}

Json fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Beyond the signed range an unsigned number stays itself.
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QVariant& item : value.toList())
            array.push_back(fromVariant(item));
        return array;
    }
    default:
        return value.toString().toStdString();
    }
}

QString jsonText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
