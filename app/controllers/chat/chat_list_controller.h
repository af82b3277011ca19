#pragma once
// The conversations of the signed-in user (the marketplace's Inbox tab) or
// of the current business (the business home's inbox), fetched over REST
// when the page opens, on a pull and on the return from a conversation.
// Only the latest answer is applied, and only in the session (user and
// business) the fetch started in. The list belongs to that session: when it
// ends, the list goes, and the next start() loads again.
//
// The page registers it ("ChatListController", tagged "business" or
// "user") and calls `start(isBusiness)` when it is built.

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class ChatListController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isBusiness READ isBusiness NOTIFY isBusinessChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Maps {id, name, initial, lastMessage, timeText}.
    Q_PROPERTY(QVariantList conversations READ conversations NOTIFY conversationsChanged)
    Q_PROPERTY(int count READ count NOTIFY conversationsChanged)
public:
    explicit ChatListController(QObject* parent = nullptr);

    void onClose() override;

    bool isBusiness() const { return m_isBusiness; }
    bool loading() const { return m_loading; }
    QVariantList conversations() const { return m_conversations; }
    int count() const { return int(m_conversations.size()); }

    // The first fetch; later calls do nothing while the list held belongs to
    // the session now current.
    Q_INVOKABLE void start(bool isBusiness);
    Q_INVOKABLE void refresh();
    // Opens the conversation of that row and fetches the list again when
    // the conversation page is closed.
    Q_INVOKABLE void openConversation(int row);

    // The tile of one conversation map of the answer.
    static QVariantMap tile(const QVariantMap& conversation, bool isBusiness);

    QCoro::Task<void> fetchConversations();

signals:
    void isBusinessChanged();
    void loadingChanged();
    void conversationsChanged();

private:
    QCoro::Task<void> openAndReload(QVariantMap arguments);
    void setLoading(bool on);
    // Drops the list of a session that has ended.
    void followSession();

    bool m_isBusiness = false;
    bool m_started = false;
    bool m_loading = true;
    QVariantList m_conversations;
    // The session the list belongs to.
    SessionScope m_session;
    TaskScope m_tasks;
    LatestOf m_fetches;
};
