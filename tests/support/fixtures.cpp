/*
 * Loads fixture JSON files from a folder and turns a named set in handlers.json into routes on a
 * FakeBackend. install groups the set's entries by method and path, keeping the order in which
 * each route first appears. It installs one handler per route that answers with the first entry
 * whose query members all match, or a 404 error envelope when none does. A catch-all answers every
 * other request with the same envelope. load throws when a file cannot be opened, so a missing set
 * or a missing referenced fixture throws before any handler is installed.
 */
#include "fixtures.h"

#include "fake_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <stdexcept>

namespace {

struct Entry {
    QMap<QString, QString> query;
    int status = 200;
    QByteArray body;
};

// An entry without a query matches every request. A key the request lacks reads as an empty
// string, so {"page":"2"} rejects a request that has no page.
bool queryMatches(const Entry& e, const RecordedRequest& r)
{
    for (auto it = e.query.constBegin(); it != e.query.constEnd(); ++it) {
        if (r.query.value(it.key()) != it.value())
            return false;
    }
    return true;
}

} // namespace

QString Fixtures::dir()
{
    // The environment variable wins only when it names a tree that really holds the fixtures
    // folder; otherwise the folder beside this source file as compiled is used.
    const QString source = qEnvironmentVariable("VENDROVA_SOURCE_DIR");
    if (!source.isEmpty() && QFileInfo::exists(source + QStringLiteral("/tests/support/fixtures")))
        return source + QStringLiteral("/tests/support/fixtures");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures");
}

QByteArray Fixtures::load(const QString& name)
{
    QFile file(QDir(dir()).filePath(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no fixture named " + name.toStdString());
    return file.readAll();
}

QStringList Fixtures::names()
{
    QStringList out;
    // handlers.json is the route table, not an answer, so it is left out; chopped(5) drops
    // ".json", so "feed_page_1.json" gives "feed_page_1".
    for (const QString& f : QDir(dir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (f != QStringLiteral("handlers.json"))
            out << f.chopped(5);
    }
    return out;
}

int Fixtures::install(FakeBackend& backend, const QString& set)
{
    // Bytes that are not valid JSON give a null document with an empty object, so they end in the
    // same "no set" error.
    const QJsonDocument doc = QJsonDocument::fromJson(load(QStringLiteral("handlers")));
    const QJsonValue entries = doc.object().value(set);
    if (!entries.isArray())
        throw std::runtime_error("no fixture handler set named " + set.toStdString());

    QMap<QString, QList<Entry>> routes;   // "METHOD path" in the order of first appearance
    // QMap sorts its keys, so this list keeps the file's order for installing the routes.
    QStringList order;
    for (const QJsonValue& v : entries.toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        // An entry without a numeric status answers 200.
        e.status = o.value(QStringLiteral("status")).toInt(200);
        e.body = load(o.value(QStringLiteral("fixture")).toString());
        const QJsonObject q = o.value(QStringLiteral("query")).toObject();
        for (auto it = q.constBegin(); it != q.constEnd(); ++it)
            e.query.insert(it.key(), it.value().toString());
        // Method "get" and path "business/memberships" give "GET /api/business/memberships"; the
        // line below splits this back at the first space.
        const QString key = o.value(QStringLiteral("method")).toString().toUpper() + QLatin1Char(' ')
            + QStringLiteral("/api/") + o.value(QStringLiteral("path")).toString();
        if (!routes.contains(key))
            order << key;
        routes[key].append(e);
    }
    for (const QString& key : order) {
        // The handler captures its own copy of the entries, in file order, so the first matching
        // entry wins.
        const QList<Entry> list = routes.value(key);
        backend.on(key.section(QLatin1Char(' '), 0, 0), key.section(QLatin1Char(' '), 1),
                   [list](const RecordedRequest& r) {
                       for (const Entry& e : list) {
                           if (queryMatches(e, r))
                               return FakeResponse{e.status, e.body};
                       }
                       return FakeResponse{404, R"({"status":"error","message":"Not found"})"};
                   });
    }
    backend.onAnything([](const RecordedRequest&) {
        return FakeResponse{404, R"({"status":"error","message":"Not found"})"};
    });
    // Counts distinct method and path pairs, not entries.
    return int(order.size());
}
