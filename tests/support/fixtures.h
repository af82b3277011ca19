#pragma once
// Realistic backend answers for tests and the gallery, kept as JSON files in
// tests/support/fixtures/. `load("feed_page_1")` gives one answer's bytes;
// `install(backend)` answers every route of a named set (handlers.json) on a
// FakeBackend, so a screen test can start from a populated backend and then
// override the one route it is about.

#include <QByteArray>
#include <QString>
#include <QStringList>

class FakeBackend;

class Fixtures {
public:
    Fixtures() = delete;

    // The folder holding the fixture files.
    static QString dir();
    // The bytes of <name>.json; throws std::runtime_error when it is missing.
    static QByteArray load(const QString& name);
    // Every fixture name (without ".json"), sorted.
    static QStringList names();
    // Installs the handlers of `set` from handlers.json. Paths there are
    // relative to the API base ("business/memberships" answers
    // "/api/business/memberships"); an entry with "query" answers only
    // requests whose query holds those members, and the first matching
    // entry of a route wins; anything else is answered 404 with an error
    // envelope. Returns the number of routes installed.
    static int install(FakeBackend& backend, const QString& set = QStringLiteral("default"));
};
