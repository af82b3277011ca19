/*
 * Holds the messages of one conversation as a list model for QML. Server maps become ChatMessage
 * values whose fields are all kept as text, with the clock text worked out once from created_at.
 * Rows keep the order in which they were appended. Callers find a row by server id or client id,
 * then replace it, change its state or remove it. Each of these calls sends the matching model
 * signal, so bound views update row by row, and countChanged follows only the calls that change
 * the number of rows.
 */
#include "controllers/chat/chat_message_model.h"

#include "controllers/chat/chat_time.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {
// Empty for a missing or null value; a whole double comes out as digits, anything else as
// QVariant's own text.
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // A whole number as written (never cast out of range).
    if (value.typeId() == QMetaType::Double)
        if (const auto whole = Outside::wholeNumber(Outside::number(value).value_or(0.5)))
            return QString::number(*whole);
    return value.toString();
}
} // namespace

ChatMessage ChatMessage::fromMap(const QVariantMap& map)
{
    ChatMessage m;
    m.id = textOf(map.value(u"id"_s));
    m.clientId = textOf(map.value(u"client_id"_s));
    m.conversationId = textOf(map.value(u"conversation_id"_s));
    m.senderType = textOf(map.value(u"sender_type"_s));
    m.senderId = textOf(map.value(u"sender_id"_s));
    m.content = textOf(map.value(u"content"_s));
    m.createdAt = textOf(map.value(u"created_at"_s));
    // The clock text is derived here once, not in data().
    m.timeText = ChatTime::clockText(m.createdAt);
    return m;
}

QString ChatMessage::shownContent() const
{
    if (!isCut())
        return content;
    // The cut is made at a fixed number of UTF-16 units. If the last kept unit is the first half
    // of a surrogate pair, that unit is dropped as well. With a limit of 4 and an emoji starting
    // at the fourth unit, three units plus the ellipsis remain.
    qsizetype end = kShownCharacters;
    // A character of two halves is kept whole or left out.
    if (content.at(end - 1).isHighSurrogate())
        --end;
    return content.left(end) + u'…';
}

QVariantMap ChatMessage::toMap() const
{
    // This map carries the server fields only; the client id, the state and the display fields are
    // not included.
    return {{u"id"_s, id},
            {u"conversation_id"_s, conversationId},
            {u"sender_type"_s, senderType},
            {u"sender_id"_s, senderId},
            {u"content"_s, content},
            {u"created_at"_s, createdAt}};
}

ChatMessageModel::ChatMessageModel(QObject* parent) : QAbstractListModel(parent) {}

int ChatMessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const
{
    // Rows outside the list and unknown roles give an invalid value.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const ChatMessage& m = m_messages[size_t(index.row())];
    switch (role) {
    case IdRole: return m.id;
    case ClientIdRole: return m.clientId;
    case ContentRole: return m.content;
    case TimeTextRole: return m.timeText;
    case IsMeRole: return m.isMe;
    // The state reaches QML as its integer value.
    case StateRole: return int(m.state);
    case SenderTypeRole: return m.senderType;
    case ShownContentRole: return m.shownContent();
    case ContentCutRole: return m.isCut();
    default: return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    // IdRole is named messageId in QML.
    return {{IdRole, "messageId"},     {ClientIdRole, "clientId"}, {ContentRole, "content"},
            {TimeTextRole, "timeText"}, {IsMeRole, "isMe"},         {StateRole, "state"},
            {SenderTypeRole, "senderType"}, {ShownContentRole, "shownContent"}, {ContentCutRole, "contentCut"}};
}

void ChatMessageModel::reset(std::vector<ChatMessage> messages)
{
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
    emit countChanged();
}

void ChatMessageModel::append(ChatMessage message)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_messages.push_back(std::move(message));
    endInsertRows();
    emit countChanged();
}

void ChatMessageModel::replace(int row, ChatMessage message)
{
    if (row < 0 || row >= count())
        return;
    m_messages[size_t(row)] = std::move(message);
    // All roles of the row are announced, since the whole message may differ.
    emit dataChanged(index(row), index(row));
}

void ChatMessageModel::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows({}, row, row);
    m_messages.erase(m_messages.begin() + row);
    endRemoveRows();
    emit countChanged();
}

void ChatMessageModel::setState(int row, ChatMessage::State state, bool overSocket)
{
    if (row < 0 || row >= count())
        return;
    // Only StateRole is announced; overSocket is stored alongside it but has no role.
    m_messages[size_t(row)].state = state;
    m_messages[size_t(row)].overSocket = overSocket;
    emit dataChanged(index(row), index(row), {StateRole});
}

int ChatMessageModel::rowOfId(const QString& id) const
{
    // An empty id matches nothing, so messages without a server id never match each other. The
    // search runs from the newest row and returns the last match.
    if (id.isEmpty())
        return -1;
    for (int i = count() - 1; i >= 0; --i)
        if (m_messages[size_t(i)].id == id)
            return i;
    return -1;
}

int ChatMessageModel::rowOfClientId(const QString& clientId) const
{
    // The same rules apply to client ids: an empty one matches no row, and the newest match wins.
    if (clientId.isEmpty())
        return -1;
    for (int i = count() - 1; i >= 0; --i)
        if (m_messages[size_t(i)].clientId == clientId)
            return i;
    return -1;
}
