// The fixture set: every answer is well-formed JSON in the backend's
// envelope, and a fake backend with the set installed answers each route
// with its fixture, picking variants by query.

#include "endpoint_harness.h"
#include "test_env.h"

#include "api/business_api.h"
#include "api/marketplace_api.h"
#include "api/payments_api.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::StringLiterals;

// Checks the fixture files themselves and the routes the installed set serves, independent of the
// endpoint classes.
class TestFixtures : public QObject {
    Q_OBJECT

private slots:
    // One row per fixture name. The count of at least 80 guards against the set loading empty.
    void everyFixtureIsAnEnvelope_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = Fixtures::names();
        QVERIFY(names.size() >= 80);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    // Names ending in _bare hold a top-level array. Every other fixture must be an object whose
    // status is success or error, and an error needs a non-empty message.
    void everyFixtureIsAnEnvelope()
    {
        QFETCH(QString, name);
        const Json value = parsed(Fixtures::load(name));
        if (name.endsWith(u"_bare"_s)) {
            QVERIFY(value.is_array());
            return;
        }
        QVERIFY(value.is_object());
        const QString status = jsonText(value, "status");
        QVERIFY2(status == u"success"_s || status == u"error"_s, qPrintable(status));
        if (status == u"error"_s)
            QVERIFY(!jsonText(value, "message").isEmpty());
    }

    // Both an unknown fixture and an unknown set are reported by throwing std::runtime_error.
    void missingFixtureRaises()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Fixtures::load(u"no_such_answer"_s));
        FakeBackend backend;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Fixtures::install(backend, u"no_such_set"_s));
    }

    // The "default" entries of the handlers fixture each give a method, a path, an optional query
    // and the fixture to answer with. The query is rebuilt so that variants picked by query are
    // reached.
    void installedSetAnswersEveryRoute()
    {
        const QJsonArray entries = QJsonDocument::fromJson(Fixtures::load(u"handlers"_s)).object().value(u"default"_s).toArray();
        FakeBackend backend;
        // install returns how many routes it added, which must be more than 60.
        const int routes = Fixtures::install(backend);
        QVERIFY(routes > 60);
        QNetworkAccessManager* nam = ApiClient::network();
        int asked = 0;
        for (const QJsonValue& v : entries) {
            const QJsonObject e = v.toObject();
            QUrl url(backend.apiUrl() + u"/"_s + e.value(u"path"_s).toString());
            QUrlQuery query;
            const QJsonObject q = e.value(u"query"_s).toObject();
            for (auto it = q.begin(); it != q.end(); ++it)
                query.addQueryItem(it.key(), it.value().toString());
            url.setQuery(query);
            QNetworkRequest request(url);
            // Sent straight through the app's network manager rather than an endpoint class. A GET
            // carries no body and any other method carries "{}".
            QNetworkReply* reply = nam->sendCustomRequest(request, e.value(u"method"_s).toString().toLatin1(),
                                                          e.value(u"method"_s).toString() == u"GET"_s ? QByteArray() : QByteArray("{}"));
            // The finished signal is waited for at most ten seconds. The isFinished check skips
            // waiting when the reply has already finished and the signal would not come again.
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            const QString what = e.value(u"method"_s).toString() + u' ' + url.toString();
            // On a timeout there is no status, so this fails. The message names the method and URL
            // that failed.
            QVERIFY2(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200, qPrintable(what));
            // The body must match the fixture byte for byte.
            QVERIFY2(reply->readAll() == Fixtures::load(e.value(u"fixture"_s).toString()), qPrintable(what));
            reply->deleteLater();
            ++asked;
        }
        QCOMPARE(asked, int(entries.size()));
        // Drops the pooled connection to the backend destroyed on return.
        nam->clearConnectionCache();
    }

    void endpointsReadTheInstalledSet()
    {
        // The way screen tests use the set: point the app at it and call.
        EndpointHarness h;
        h.signIn();
        Fixtures::install(h.backend);
        // With limit 12, the installed set answers page 1 with twelve records and page 2 with two,
        // so it picks the feed variant by query.
        MarketplaceApi::FeedQuery first;
        first.page = 1;
        first.limit = 12;
        MarketplaceApi::FeedQuery second = first;
        second.page = 2;
        QCOMPARE(awaitTask(MarketplaceApi::getGlobalFeed(first))["data"].size(), size_t(12));
        QCOMPARE(awaitTask(MarketplaceApi::getGlobalFeed(second))["data"].size(), size_t(2));
        // The wallet fixture is chosen by owner type, and the two calls get different owners back.
        QCOMPARE(awaitTask(PaymentsApi::getWalletList(u"business"_s, u"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"_s))["data"][0]["owner_type"],
                 "business");
        QCOMPARE(awaitTask(PaymentsApi::getWalletList(u"user"_s))["data"][0]["owner_type"], "user");
        const Json memberships = awaitTask(BusinessApi::getMemberships());
        QCOMPARE(memberships["data"].size(), size_t(3));
        // A listing the set does not know is answered with an error envelope rather than a
        // transport failure.
        QCOMPARE(awaitTask(MarketplaceApi::getListingDetails(u"unknown-listing"_s))["status"], "error");
    }
};

VENDROVA_TEST_MAIN(TestFixtures)
#include "tst_fixtures.moc"
