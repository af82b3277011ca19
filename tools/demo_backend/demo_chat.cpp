#include "demo_chat.h"

#include "demo_tokens.h"

#include <QDateTime>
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
QString isoAgo(qint64 minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-minutes * 60).toString(Qt::ISODate);
}
} // namespace

struct DemoChat::State {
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
    QList<Conversation> conversations;
    QSet<QString> seededUsers;
    QSet<QString> seededBusinesses;
    int next = 1;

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
        if (seededUsers.contains(userId))
            return;
        seededUsers.insert(userId);
        Conversation& a = open(userId, name, QStringLiteral("ws-ada"), QStringLiteral("Ada's Corner Store"));
        add(a, "USER", userId, QStringLiteral("Hello! Do you deliver to Yaba?"), 180);
        add(a, "BUSINESS", QStringLiteral("demo-staff-ada"), QStringLiteral("Yes, same day before 4 PM."), 170);
        Conversation& b = open(userId, name, QStringLiteral("ws-accra"), QStringLiteral("Accra Fresh Mart"));
        add(b, "BUSINESS", QStringLiteral("demo-staff-accra"), QStringLiteral("Fresh tilapia arrived this morning."), 45);
    }
    // A business's inbox: two customers.
    void seedBusiness(const QString& businessId)
    {
        if (seededBusinesses.contains(businessId))
            return;
        seededBusinesses.insert(businessId);
        Conversation& a = open(QStringLiteral("demo-customer-1-") + businessId, QStringLiteral("Chioma Eze"), businessId, {});
        add(a, "USER", a.userId, QStringLiteral("Is the 5 kg bag of rice back in stock?"), 95);
        Conversation& b = open(QStringLiteral("demo-customer-2-") + businessId, QStringLiteral("Kwame Mensah"), businessId, {});
        add(b, "USER", b.userId, QStringLiteral("Can I pick up my order at 6?"), 20);
        add(b, "BUSINESS", QStringLiteral("demo-staff"), QStringLiteral("Of course, see you then."), 15);
    }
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
        for (const char* key : {"user_name", "user_email"})
            if (!claims.value(QLatin1String(key)).toString().isEmpty())
                return claims.value(QLatin1String(key)).toString();
        return QStringLiteral("Customer");
    }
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

void DemoChat::install(FakeBackend& backend) const
{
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
        if (!businessId.isEmpty()) {
            auto& c = d->open(user, State::nameOf(claims), businessId,
                              d->businessNames.value(businessId, QStringLiteral("Store")));
            return FakeResponse::json(json(QJsonObject{{"id", c.id}}));
        }
        const QString customer = body.value("user_id").toString();
        const QString business = claims.value("business_id").toString();
        if (customer.isEmpty() || business.isEmpty())
            return FakeResponse::json(400, R"({"status":"error","message":"business_id or user_id is required"})");
        auto& c = d->open(customer, QStringLiteral("Customer"), business, {});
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
        const QString content = QJsonDocument::fromJson(r.body).object().value("content").toString().trimmed();
        std::lock_guard lock(d->mutex);
        State::Conversation* c = d->find(idOf(r.path), claims);
        if (!c)
            return notFound;
        if (content.isEmpty())
            return FakeResponse::json(400, R"({"status":"error","message":"content is required"})");
        const bool asCustomer = c->userId == claims.value("sub").toString();
        const QJsonObject stored =
            d->add(*c, asCustomer ? "USER" : "BUSINESS", claims.value("sub").toString(), content, 0);
        // The other side answers at once (seen when the history is read).
        if (asCustomer)
            d->add(*c, "BUSINESS", QStringLiteral("demo-staff"), QStringLiteral("Thanks for your message! We'll get back to you shortly."), 0);
        return FakeResponse::json(201, json(stored));
    });
}
