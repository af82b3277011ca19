#pragma once
// The messages of one open conversation, oldest first, for the page's list.
// A message the user wrote carries its own client id ("temp-..."), which is
// how its server copy finds it again; until then its state is Sending, or
// Failed when it could not be delivered (the page offers a retry).

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <vector>

struct ChatMessage {
    enum State { Sent = 0, Sending = 1, Failed = 2 };

    QString id;              // the server's id; the client id while provisional
    QString clientId;        // set on messages written here
    QString conversationId;
    QString senderType;      // "USER" or "BUSINESS"
    QString senderId;
    QString content;
    QString createdAt;       // ISO-8601 as received
    QString timeText;        // "9:05 AM"; empty when createdAt does not parse
    State state = Sent;
    bool isMe = false;
    bool overSocket = false; // the last attempt went out on the realtime connection

    // The most of a message's text its bubble shows: about a screenful.
    // Laying out a whole message of megabytes took the window seconds (8 MB:
    // 3.5 s); a longer one is shown cut, ending in "…", and keeps its whole
    // text here.
    static constexpr qsizetype kShownCharacters = 2000;
    bool isCut() const { return content.size() > kShownCharacters; }
    // The text the bubble shows: the content, or its start and "…".
    QString shownContent() const;

    // From a message object of the wire or of a REST answer; every value
    // read as text (numbers too).
    static ChatMessage fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};

class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a conversation's messages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ClientIdRole,
        ContentRole,
        TimeTextRole,
        IsMeRole,
        StateRole,
        SenderTypeRole,
        ShownContentRole,
        ContentCutRole,
    };

    explicit ChatMessageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_messages.size()); }
    const std::vector<ChatMessage>& messages() const { return m_messages; }
    const ChatMessage& at(int row) const { return m_messages.at(size_t(row)); }

    void reset(std::vector<ChatMessage> messages);
    void append(ChatMessage message);
    void replace(int row, ChatMessage message);
    void remove(int row);
    void setState(int row, ChatMessage::State state, bool overSocket);
    // Rows: -1 when none.
    int rowOfId(const QString& id) const;
    int rowOfClientId(const QString& clientId) const;

signals:
    void countChanged();

private:
    std::vector<ChatMessage> m_messages;
};
