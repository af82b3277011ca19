/*
 * Keeps the demo's chat conversations in memory and serves them through REST routes and,
 * optionally, through a separate socket server process. All state sits in one shared State guarded
 * by a mutex. install's handlers and startLive's callbacks hold the same shared pointer, so a
 * message written either way is visible to both. Conversations are seeded lazily, the first time a
 * shopper or a sample business lists them. startLive runs the socket server as a child process,
 * reads its newline-delimited JSON events from standard output and writes JSON commands to its
 * standard input.
 */
#include "demo_chat.h"

#include "demo_tokens.h"
#include "demo_workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUrl>
#include <mutex>

namespace {
QByteArray json(const QJsonValue& v)
{
    return QJsonDocument(QJsonObject{{"status", "success"}, {"data", v}}).toJson(QJsonDocument::Compact);
}
// Times are made relative to the current moment, so seeded messages always look recent.
QString isoAgo(qint64 minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-minutes * 60).toString(Qt::ISODate);
}
} // namespace

struct DemoChat::State {
    // One shopper with one business. businessName stays empty for conversations opened from the
    // business side, which keeps them out of the shopper's list.
    struct Conversation {
        QString id;
        QString userId;
        QString customerName;
        QString businessId;
        QString businessName;
        QList<QJsonObject> messages;
    };
    std::mutex mutex;
    QHash<QString, QString> businessNames;
    DemoChat::CustomerName customerName;
    QList<Conversation> conversations;
    QSet<QString> seededUsers;
    QSet<QString> seededBusinesses;
    // One counter numbers both conversations and messages.
    int next = 1;
    // Rotates through the three canned live replies across all conversations.
    int nextReply = 0;
    // The live chat server (main thread only).
    std::unique_ptr<QProcess> live;
    // Holds partial output until a newline arrives.
    QByteArray liveBuffer;

    // Appends the message and returns it; minutesAgo back-dates it, and zero means now.
    QJsonObject add(Conversation& c, const QString& senderType, const QString& senderId, const QString& content,
                    qint64 minutesAgo)
    {
        QJsonObject m{{"id", QStringLiteral("msg-%1").arg(next++)},
                      {"conversation_id", c.id},
                      {"sender_type", senderType},
                      {"sender_id", senderId},
                      {"content", content},
                      {"created_at", isoAgo(minutesAgo)}};
        c.messages.append(m);
        return m;
    }
    // Reuses the conversation for the same user and business, so repeated initiates return the
    // same id; otherwise a new one is appended. The returned reference points into the list and
    // may be moved by a later append, so callers finish with it before opening another.
    Conversation& open(const QString& userId, const QString& customerName, const QString& businessId,
                       const QString& businessName)
    {
        for (Conversation& c : conversations)
            if (c.userId == userId && c.businessId == businessId)
                return c;
        conversations.append({QStringLiteral("conv-%1").arg(next++), userId, customerName, businessId, businessName, {}});
        return conversations.last();
    }
    // A shopper's first look: two stores have written already.
    void seedUser(const QString& userId, const QString& name)
    {
        // Runs once per user while the backend runs.
        if (seededUsers.contains(userId))
            return;
        seededUsers.insert(userId);
        // a is filled before b is opened, because appending b may move a.
        Conversation& a = open(userId, name, QStringLiteral("ws-ada"), QStringLiteral("Ada's Corner Store"));
        add(a, "USER", userId, QStringLiteral("Hello! Do you deliver to Yaba?"), 180);
        add(a, "BUSINESS", QStringLiteral("demo-staff-ada"), QStringLiteral("Yes, same day before 4 PM."), 170);
        Conversation& b = open(userId, name, QStringLiteral("ws-accra"), QStringLiteral("Accra Fresh Mart"));
        add(b, "BUSINESS", QStringLiteral("demo-staff-accra"), QStringLiteral("Fresh tilapia arrived this morning."), 45);
    }
    // A demo business's inbox: two customers (a store created while the
    // demo runs starts with none).
    void seedBusiness(const QString& businessId)
    {
        // Only sample businesses are seeded, and each only once.
        if (seededBusinesses.contains(businessId) || !DemoWorkspace::isSample(businessId))
            return;
        seededBusinesses.insert(businessId);
        // The customer ids embed the business id, so each sample business gets its own two
        // customers.
        Conversation& a = open(QStringLiteral("demo-customer-1-") + businessId, QStringLiteral("Chioma Eze"), businessId, {});
        add(a, "USER", a.userId, QStringLiteral("Is the 5 kg bag of rice back in stock?"), 95);
        Conversation& b = open(QStringLiteral("demo-customer-2-") + businessId, QStringLiteral("Kwame Mensah"), businessId, {});
        add(b, "USER", b.userId, QStringLiteral("Can I pick up my order at 6?"), 20);
        add(b, "BUSINESS", QStringLiteral("demo-staff"), QStringLiteral("Of course, see you then."), 15);
    }
    // Access rule: the caller's "sub" must be the conversation's customer, or a non-empty
    // business_id claim must be its business. Anything else, including an unknown id, yields null.
    Conversation* find(const QString& id, const QJsonObject& claims)
    {
        const QString user = claims.value("sub").toString();
        const QString business = claims.value("business_id").toString();
        for (Conversation& c : conversations)
            if (c.id == id && (c.userId == user || (!business.isEmpty() && c.businessId == business)))
                return &c;
        return nullptr;
    }
    // The shopper as a business sees them.
    static QString nameOf(const QJsonObject& claims)
    {
        // Prefers the name, then the e-mail, then a generic label.
        for (const char* key : {"user_name", "user_email"})
            if (!claims.value(QLatin1String(key)).toString().isEmpty())
                return claims.value(QLatin1String(key)).toString();
        return QStringLiteral("Customer");
    }
    // A conversation with no messages has no last_message or updated_at.
    static QJsonObject summary(const Conversation& c)
    {
        QJsonObject o{{"id", c.id}, {"customer_name", c.customerName}};
        if (!c.businessName.isEmpty())
            o.insert("business_name", c.businessName);
        if (!c.messages.isEmpty()) {
            o.insert("last_message", c.messages.last().value("content"));
            o.insert("updated_at", c.messages.last().value("created_at"));
        }
        return o;
    }
};

DemoChat::DemoChat(QHash<QString, QString> businessNames) : d(std::make_shared<State>())
{
    d->businessNames = std::move(businessNames);
}

// Set under the mutex because the initiate handler calls this callback while holding it.
void DemoChat::setCustomerNames(CustomerName name)
{
    std::lock_guard lock(d->mutex);
    d->customerName = std::move(name);
}

void DemoChat::install(FakeBackend& backend) const
{
    // The handlers copy the shared pointer, so the state lives on for as long as the backend keeps
    // them.
    const auto d = this->d;
    const FakeResponse unauthorised = FakeResponse::json(401, R"({"status":"error","message":"Not signed in"})");
    backend.on("POST", QStringLiteral("/api/chat/initiate"), [d, unauthorised](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        const QString user = claims.value("sub").toString();
        if (user.isEmpty())
            return unauthorised;
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(d->mutex);
        const QString businessId = body.value("business_id").toString();
        // With a business_id, the caller is a shopper opening a chat with that store. Without one,
        // the caller must be a business that names its customer in user_id.
        if (!businessId.isEmpty()) {
            auto& c = d->open(user, State::nameOf(claims), businessId,
                              d->businessNames.value(businessId, QStringLiteral("Store")));
            return FakeResponse::json(json(QJsonObject{{"id", c.id}}));
        }
        const QString customer = body.value("user_id").toString();
        const QString business = claims.value("business_id").toString();
        if (customer.isEmpty() || business.isEmpty())
            return FakeResponse::json(400, R"({"status":"error","message":"business_id or user_id is required"})");
        // The name callback is optional; a missing callback or an empty name becomes "Customer".
        QString name = d->customerName ? d->customerName(customer) : QString();
        auto& c = d->open(customer, name.isEmpty() ? QStringLiteral("Customer") : name, business, {});
        return FakeResponse::json(json(QJsonObject{{"id", c.id}}));
    });
    backend.on("GET", QStringLiteral("/api/chat/user/conversations"), [d, unauthorised](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        const QString user = claims.value("sub").toString();
        if (user.isEmpty())
            return unauthorised;
        std::lock_guard lock(d->mutex);
        d->seedUser(user, State::nameOf(claims));
        QJsonArray list;
        // Conversations come newest-opened first, which is reverse creation order, not
        // last-message time. Business-opened ones are skipped because they have no business name.
        for (auto it = d->conversations.crbegin(); it != d->conversations.crend(); ++it)
            if (it->userId == user && !it->businessName.isEmpty())
                list.append(State::summary(*it));
        return FakeResponse::json(json(list));
    });
    backend.on("GET", QStringLiteral("/api/chat/business/conversations"), [d, unauthorised](const RecordedRequest& r) {
        const QString business = demoClaimsOf(r).value("business_id").toString();
        if (business.isEmpty())
            return unauthorised;
        std::lock_guard lock(d->mutex);
        d->seedBusiness(business);
        QJsonArray list;
        for (auto it = d->conversations.crbegin(); it != d->conversations.crend(); ++it)
            if (it->businessId == business)
                list.append(State::summary(*it));
        return FakeResponse::json(json(list));
    });
    // "chat/conversations/<id>/messages"
    const auto idOf = [](const QString& path) {
        const QStringList parts = path.split(QLatin1Char('/'));
        return parts.size() == 6 && parts.at(5) == QLatin1String("messages") ? QUrl::fromPercentEncoding(parts.at(4).toUtf8())
                                                                              : QString();
    };
    const FakeResponse notFound = FakeResponse::json(404, R"({"status":"error","message":"Conversation not found"})");
    backend.onPrefix("GET", QStringLiteral("/api/chat/conversations/"), [d, idOf, notFound](const RecordedRequest& r) {
        std::lock_guard lock(d->mutex);
        State::Conversation* c = d->find(idOf(r.path), demoClaimsOf(r));
        if (!c)
            return notFound;
        QJsonArray list;
        for (const QJsonObject& m : c->messages)
            list.append(m);
        return FakeResponse::json(json(list));
    });
    backend.onPrefix("POST", QStringLiteral("/api/chat/conversations/"), [d, idOf, notFound](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        // The conversation is checked before the content, so an unknown or foreign conversation
        // gives 404 even when the content is empty.
        const QString content = QJsonDocument::fromJson(r.body).object().value("content").toString().trimmed();
        std::lock_guard lock(d->mutex);
        State::Conversation* c = d->find(idOf(r.path), claims);
        if (!c)
            return notFound;
        if (content.isEmpty())
            return FakeResponse::json(400, R"({"status":"error","message":"content is required"})");
        // The side follows the token: the conversation's own customer writes as USER, and an
        // authorised business writes as BUSINESS.
        const bool asCustomer = c->userId == claims.value("sub").toString();
        const QJsonObject stored =
            d->add(*c, asCustomer ? "USER" : "BUSINESS", claims.value("sub").toString(), content, 0);
        // The other side answers at once (seen when the history is read).
        if (asCustomer)
            d->add(*c, "BUSINESS", QStringLiteral("demo-staff"), QStringLiteral("Thanks for your message! We'll get back to you shortly."), 0);
        return FakeResponse::json(201, json(stored));
    });
}

// ---------------------------------------------------------------- live chat

namespace {
// Each command is one compact JSON object on its own line; nothing is written once the process has
// stopped.
void command(QProcess* process, const QJsonObject& cmd)
{
    if (process && process->state() == QProcess::Running)
        process->write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
}

// What the other side says back, in turn.
const char* const kCustomerSideReplies[] = {
    "Thanks for your message! Let me check and get back to you.",
    "Yes, that is available. Would you like us to hold one for you?",
    "We can deliver that today if you order before 4 PM.",
};
const char* const kBusinessSideReplies[] = {
    "Thank you! That works for me.",
    "Great, I'll place the order shortly.",
    "Could you send me the price with delivery?",
};
} // namespace

QString DemoChat::startLive(int port)
{
    const auto d = this->d;
    const QString dir = QStringLiteral(VENDROVA_DEMO_SOCKET_DIR);
    const QString script = QDir(dir).filePath(QStringLiteral("demo_socket_server.js"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Both node and the installed socket.io package are required; without them the live chat stays
    // off and an empty URL is returned.
    if (node.isEmpty() || !QFileInfo::exists(QDir(dir).filePath(QStringLiteral("node_modules/socket.io")))) {
        std::fprintf(stderr, "demo: the live chat is off (it needs node and the npm packages of %s: run scripts/setup)\n",
                     qPrintable(dir));
        return {};
    }
    d->live = std::make_unique<QProcess>();
    QProcess* process = d->live.get();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server goes with this program, however it ends.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    // Set from the server's "listening" line and shared by the line handler and the wait below; 0
    // means the server is not listening yet.
    const auto listening = std::make_shared<int>(0);
    const auto onLine = [d, process, listening](const QJsonObject& line) {
        const QString type = line.value("type").toString();
        if (type == QLatin1String("listening")) {
            *listening = line.value("port").toInt();
            return;
        }
        // Every other line carries the client's token, and access is checked with the same rule as
        // the REST routes.
        const QJsonObject claims = demoClaimsOfToken(line.value("token").toString());
        const QString conversationId = line.value("conversation_id").toString();
        std::unique_lock lock(d->mutex);
        State::Conversation* c = claims.isEmpty() ? nullptr : d->find(conversationId, claims);
        if (!c)
            return;   // no token, an expired one, or not this user's conversation
        // Once access is checked, a join is answered with a join command for that socket id.
        if (type == QLatin1String("join")) {
            command(process, {{"cmd", "join"}, {"sid", line.value("sid")}, {"conversation_id", c->id}});
            return;
        }
        if (type != QLatin1String("send"))
            return;
        const QString content = line.value("content").toString().trimmed();
        if (content.isEmpty())
            return;
        // The sender is who the token says, whatever the payload claimed.
        const bool asCustomer = c->userId == claims.value("sub").toString();
        QJsonObject stored = d->add(*c, asCustomer ? "USER" : "BUSINESS", claims.value("sub").toString(), content, 0);
        // The client's own id is added to the stored message and replaces the copy in the history,
        // so the broadcast and later reads both carry it.
        const QString clientId = line.value("client_id").toString();
        if (!clientId.isEmpty()) {
            stored.insert("client_id", clientId);
            c->messages.last() = stored;
        }
        const QString id = c->id;
        const QString replier = asCustomer ? QStringLiteral("demo-staff") : c->userId;
        // Everything needed later is copied out before the lock is released, and the process is
        // written to only after release.
        const int turn = d->nextReply++ % 3;
        lock.unlock();
        command(process, {{"cmd", "emit"}, {"conversation_id", id}, {"event", "receive_message"}, {"payload", stored}});
        // The other side answers a moment later.
        QTimer::singleShot(kLiveReplyDelayMs, process, [d, process, id, asCustomer, replier, turn] {
            std::unique_lock lock(d->mutex);
            for (State::Conversation& conversation : d->conversations) {
                if (conversation.id != id)
                    continue;
                const QJsonObject reply =
                    d->add(conversation, asCustomer ? "BUSINESS" : "USER", replier,
                           QString::fromUtf8(asCustomer ? kCustomerSideReplies[turn] : kBusinessSideReplies[turn]), 0);
                lock.unlock();
                command(process, {{"cmd", "emit"}, {"conversation_id", id}, {"event", "receive_message"}, {"payload", reply}});
                return;
            }
        });
    };
    // Output may arrive in fragments or several lines at once. Each complete line is parsed and
    // removed, and lines that are not JSON objects are dropped.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [d, process, onLine] {
        d->liveBuffer += process->readAllStandardOutput();
        qsizetype end;
        while ((end = d->liveBuffer.indexOf('\n')) >= 0) {
            const QJsonDocument doc = QJsonDocument::fromJson(d->liveBuffer.left(end));
            d->liveBuffer.remove(0, end + 1);
            if (doc.isObject())
                onLine(doc.object());
        }
    });
    process->start(node, {script, QStringLiteral("--port"), QString::number(port)});
    if (!process->waitForStarted(10000)) {
        std::fprintf(stderr, "demo: the live chat server did not start: %s\n", qPrintable(process->errorString()));
        d->live.reset();
        return {};
    }
    // Waits in a local event loop until the server reports its port, exits, or 15 seconds pass.
    // The check is queued so that it runs after the line handler above has read the output.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (*listening)
            loop.quit();
    }, Qt::QueuedConnection);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    timeout.start(15000);
    // Skips the wait when the port has already been reported.
    if (!*listening)
        loop.exec();
    if (!*listening) {
        std::fprintf(stderr, "demo: the live chat server did not start listening\n");
        d->live.reset();
        return {};
    }
    // The URL uses the port from the server's own report.
    return QStringLiteral("http://127.0.0.1:%1").arg(*listening);
}
