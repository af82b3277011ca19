// Chat, disputes, the business-customer transport and the geography
// look-ups against the fake backend.

#include "endpoint_harness.h"
#include "test_env.h"

#include "api/chat_api.h"
#include "api/customer_api.h"
#include "api/disputes_api.h"
#include "api/geo_api.h"

#include <QElapsedTimer>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// Conversation id that the chat rows pass to the API and also splice into their expected paths, so
// the target must carry it unchanged as one path segment.
const QString kConversation = u"cv-1e2f3a4b-5c6d-4e7f-8a9b-0c1d2e3f4a51"_s;
const QString kDispute = u"dp-5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c81"_s;
// A body that is not JSON. The answer rows use it to show how each endpoint reads an unreadable
// answer under different statuses.
const QByteArray kHtml = "<html><body><h1>Bad Gateway</h1></body></html>";
// Error-kind column value meaning the call must return normally. It is set apart from the ApiError
// kinds and is what raisedKind yields when nothing is thrown.
constexpr int kNoError = -1;

// Builds the error envelope the backend and the endpoints use. For example, fixed("Conversation
// not found") gives {"status":"error","message":"Conversation not found"}. The text is pasted in
// without escaping, so it must hold no quote or backslash.
QByteArray fixed(const char* text)
{
    return "{\"status\":\"error\",\"message\":\"" + QByteArray(text) + "\"}";
}

// Two evidence entries, a text and an image file. kEvidenceText below is their exact
// serialisation, with each entry's members in the order type then content or url, and the request
// rows compare bodies byte for byte.
Json evidence()
{
    return Json::array({DisputesApi::textEvidence(u"The dress arrived torn at the seam."_s),
                        DisputesApi::fileEvidence(u"image"_s, u"https://cdn.vendrova.com/media/u/torn-seam.jpg"_s)});
}
const QByteArray kEvidenceText =
    R"([{"type":"text","content":"The dress arrived torn at the seam."},{"type":"image","url":"https://cdn.vendrova.com/media/u/torn-seam.jpg"}])";

// The raw answer of CustomerApi as JSON, for the shared checks.
Json raw(const ApiResponse& r)
{
    // Wraps a CustomerApi answer, which is not interpreted, into an object of status and body.
    // This lets its rows share the JSON comparison of the other endpoints. The body stays a
    // string, so an HTML page compares as text.
    Json out = Json::object();
    out["statusCode"] = r.statusCode;
    out["body"] = r.body.toStdString();
    return out;
}
// Turns a task yielding ApiResponse into a Call yielding Json by awaiting op and passing the
// answer through raw(). op is captured by value, so the Call holds its own copy.
Call customer(std::function<QCoro::Task<ApiResponse>()> op)
{
    return {[op]() -> QCoro::Task<Json> { co_return raw(co_await op()); }};
}
// detectLocationByIp gives an optional. An empty one becomes JSON null, so the rows can expect the
// text "null" for any failed guess.
Call detect()
{
    return {[]() -> QCoro::Task<Json> {
        const std::optional<Json> guess = co_await GeoApi::detectLocationByIp();
        co_return guess ? *guess : Json(nullptr);
    }};
}
} // namespace

// initTestCase builds one harness for the whole class. init signs in again before every test
// function and every data row, so a row that signs out does not carry that over.
class TestChatGeoEndpoints : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;

private slots:
    void initTestCase() { h = std::make_unique<EndpointHarness>(); }
    void init() { h->signIn(); }

    // Each row gives the call, the expected method, target and body, the credential kind, and the
    // fixture the fake backend answers with. It also gives the value the call must produce.
    void requests_data()
    {
        EndpointHarness::addRequestColumns();

        // When no expected value is passed, the call must return the fixture bytes unchanged,
        // which is what the chat and dispute rows rely on.
        const auto row = [](const char* name, Call call, const char* method, const QString& target, const QByteArray& body,
                            Auth auth, const char* fixture, QByteArray expected = {}) {
            const QByteArray answer = Fixtures::load(QString::fromLatin1(fixture));
            QTest::newRow(name) << call << QString::fromLatin1(method) << target << body << auth << answer
                                << (expected.isNull() ? answer : expected);
        };
        // Parses a fixture and re-serialises only its "data" member. The geography look-ups return
        // the payload itself rather than the envelope.
        const auto data = [](const char* fixture) { return jsonBytes(parsed(Fixtures::load(QString::fromLatin1(fixture)))["data"]); };
        // Expected result of a CustomerApi row: status 200 and the fixture text as a string body,
        // the same shape raw() produces.
        const auto rawOk = [](const char* fixture) {
            Json out = Json::object();
            out["statusCode"] = 200;
            out["body"] = Fixtures::load(QString::fromLatin1(fixture)).toStdString();
            return jsonBytes(out);
        };

        // With both ids, business_id comes before user_id. The next three rows show that each id
        // left out is left out of the body, and that with neither the body is "{}".
        row("chat: business first", {[] { return ChatApi::initiateConversation(u"b-1"_s, u"u-1"_s); }}, "POST",
            u"/api/chat/initiate"_s, R"({"business_id":"b-1","user_id":"u-1"})", Auth::Bearer, "conversation_initiated");
        row("chat: with a business", {[] { return ChatApi::initiateConversation(u"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"_s); }},
            "POST", u"/api/chat/initiate"_s, R"({"business_id":"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"})", Auth::Bearer,
            "conversation_initiated");
        row("chat: with a customer", {[] { return ChatApi::initiateConversation(std::nullopt, u"u-9"_s); }}, "POST",
            u"/api/chat/initiate"_s, R"({"user_id":"u-9"})", Auth::Bearer, "conversation_initiated");
        row("chat: neither", {[] { return ChatApi::initiateConversation(); }}, "POST", u"/api/chat/initiate"_s, "{}",
            Auth::Bearer, "conversation_initiated");
        row("chat: user list", {[] { return ChatApi::getUserConversations(); }}, "GET", u"/api/chat/user/conversations"_s, "",
            Auth::Bearer, "user_conversations");
        row("chat: business list", {[] { return ChatApi::getBusinessConversations(); }}, "GET",
            u"/api/chat/business/conversations"_s, "", Auth::Bearer, "business_conversations");
        row("chat: history", {[] { return ChatApi::getConversationMessages(kConversation); }}, "GET",
            u"/api/chat/conversations/"_s + kConversation + u"/messages"_s, "", Auth::Bearer, "conversation_messages");
        row("chat: send", {[] { return ChatApi::sendMessage(kConversation, u"Thank you! 🙏"_s); }}, "POST",
            u"/api/chat/conversations/"_s + kConversation + u"/messages"_s, "{\"content\":\"Thank you! \xF0\x9F\x99\x8F\"}",
            Auth::Bearer, "message_sent");

        // The evidence array is embedded as is after sub_order_id, in the order the entries were
        // built.
        row("dispute: open", {[] { return DisputesApi::initiateDispute(u"so-3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e73"_s, evidence()); }},
            "POST", u"/api/disputes/initiate"_s,
            R"({"sub_order_id":"so-3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e73","evidence":)" + kEvidenceText + "}", Auth::Bearer,
            "dispute_opened");
        row("dispute: evidence", {[] { return DisputesApi::submitEvidence(kDispute, evidence()); }}, "POST",
            u"/api/disputes/"_s + kDispute + u"/evidence"_s, R"({"evidence":)" + kEvidenceText + "}", Auth::Bearer,
            "evidence_submitted");
        row("dispute: escalate", {[] { return DisputesApi::escalateDispute(kDispute); }}, "POST",
            u"/api/disputes/"_s + kDispute + u"/escalate"_s, "{}", Auth::Bearer, "dispute_escalated");

        // The sync map is sent as given. Its members keep the order they were set in
        // (last_synced_at before customers), and the expected text depends on that order.
        row("customers: sync map unchanged", customer([] {
                Json sync = Json::object();
                sync["last_synced_at"] = "2026-12-14T09:00:00";
                sync["customers"] = Json::array({Json::object({{"id", "bc-1"}, {"name", "Chinedu Obi"}, {"phone", "+2348025556677"}})});
                return CustomerApi().syncCustomers(sync);
            }),
            "POST", u"/api/business-customers/sync"_s,
            R"({"last_synced_at":"2026-12-14T09:00:00","customers":[{"id":"bc-1","name":"Chinedu Obi","phone":"+2348025556677"}]})",
            Auth::Bearer, "customers_synced", rawOk("customers_synced"));
        row("customers: add registered", customer([] { return CustomerApi().addRegisteredUser(u"9d8c7b6a"_s); }), "POST",
            u"/api/business-customers/add_registered"_s, R"({"user_id":"9d8c7b6a"})", Auth::Bearer, "customer_added",
            rawOk("customer_added"));
        // Leading and trailing spaces and the newline are trimmed. The inner space is
        // percent-encoded as %20, unlike the geography query below, which uses +.
        row("customers: search trimmed and encoded", customer([] { return CustomerApi().searchUsers(u"  chinedu obi \n"_s); }),
            "GET", u"/api/business-customers/search?query=chinedu%20obi"_s, "", Auth::Bearer, "customer_search",
            rawOk("customer_search"));

        // Geography look-ups carry no credentials and, when the answer is good, return only the
        // fixture's data member.
        row("geo: countries", {[] { return GeoApi::getCountries(); }}, "GET", u"/api/geo/countries"_s, "", Auth::None,
            "geo_countries", data("geo_countries"));
        row("geo: states of a country", {[] { return GeoApi::getStates(u"161"_s); }}, "GET", u"/api/geo/states?country_id=161"_s,
            "", Auth::None, "geo_states", data("geo_states"));
        // An empty id and a missing id both leave the query off entirely rather than sending
        // "state_id=".
        row("geo: states, empty id", {[] { return GeoApi::getStates(u""_s); }}, "GET", u"/api/geo/states"_s, "", Auth::None,
            "geo_states", data("geo_states"));
        row("geo: states, no id", {[] { return GeoApi::getStates(); }}, "GET", u"/api/geo/states"_s, "", Auth::None, "geo_states",
            data("geo_states"));
        // Form encoding: the space becomes + and & becomes %26, so "30 6&x" goes out as
        // state_id=30+6%26x.
        row("geo: cities form-encoded", {[] { return GeoApi::getCities(u"30 6&x"_s); }}, "GET",
            u"/api/geo/cities?state_id=30+6%26x"_s, "", Auth::None, "geo_cities", data("geo_cities"));
        row("geo: cities, no id", {[] { return GeoApi::getCities(); }}, "GET", u"/api/geo/cities"_s, "", Auth::None, "geo_cities",
            data("geo_cities"));
        row("geo: location guess", detect(), "GET", u"/api/geo/detect-ip"_s, "", Auth::None, "geo_detect_ip",
            data("geo_detect_ip"));
    }
    // The helper's failed checks return only from the helper. Without this return, first() would
    // be called on the request log even when no request was recorded.
    void requests()
    {
        h->checkRequestRow();
        if (QTest::currentTestFailed())
            return;
        QFETCH(QString, target);
        if (target.startsWith(u"/api/geo/"_s))   // plain requests: not even the JSON content type
            QVERIFY(!h->backend.requests().first().hasHeader(u"Content-Type"_s));
    }

    // Columns: the call, the status and body the backend answers with, the value the call must
    // return, and the ApiError kind it must raise, or kNoError.
    void answers_data()
    {
        EndpointHarness::addAnswerColumns();

        const Call conversations{[] { return ChatApi::getUserConversations(); }};
        const Call initiate{[] { return ChatApi::initiateConversation(u"b"_s); }};
        const Call send{[] { return ChatApi::sendMessage(kConversation, u"hi"_s); }};
        const Call open{[] { return DisputesApi::initiateDispute(u"so"_s, Json::array()); }};
        const Call escalate{[] { return DisputesApi::escalateDispute(kDispute); }};
        const Call search = customer([] { return CustomerApi().searchUsers(u"x"_s); });
        const Call countries{[] { return GeoApi::getCountries(); }};
        const Call states{[] { return GeoApi::getStates(u"1"_s); }};
        const QByteArray envelope = fixed("Conversation not found");
        // What raw() yields for a 502 HTML answer. The customer transport neither raises nor
        // rewrites it.
        Json rawHtml = Json::object();
        rawHtml["statusCode"] = 502;
        rawHtml["body"] = kHtml.toStdString();

        // Chat reads raise ParseError for HTML even under 502, whereas dispute changes raise
        // ServerError for a 5xx HTML page.
        QTest::newRow("chat: HTML page fails") << conversations << 502 << kHtml << QByteArray() << int(ApiError::ParseError);
        // A 2xx that says nothing: the conversation or the message may exist.
        QTest::newRow("chat: empty body is unconfirmed") << initiate << 200 << QByteArray() << QByteArray()
                                                         << int(ApiError::Unconfirmed);
        QTest::newRow("chat: {} is unconfirmed") << send << 200 << QByteArray("{}") << QByteArray()
                                                 << int(ApiError::Unconfirmed);
        // A JSON list where an object is needed raises TypeError, while an error envelope at 404
        // is returned as the result.
        QTest::newRow("chat: list fails") << send << 200 << QByteArray("[]") << QByteArray() << int(ApiError::TypeError);
        QTest::newRow("chat: envelope kept") << send << 404 << envelope << envelope << kNoError;
        // Disputes turn an unusable 2xx body or a 4xx HTML page into the "Invalid response format"
        // envelope. Only the 5xx HTML page raises.
        QTest::newRow("dispute: list") << escalate << 200 << QByteArray("[1]") << fixed("Invalid response format") << kNoError;
        QTest::newRow("dispute: HTML") << open << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("dispute: 4xx HTML") << open << 400 << kHtml << fixed("Invalid response format") << kNoError;
        QTest::newRow("dispute: envelope kept") << open << 409 << fixed("Dispute already open") << fixed("Dispute already open") << kNoError;
        QTest::newRow("customers: raw whatever it is") << search << 502 << kHtml << jsonBytes(rawHtml) << kNoError;
        // Every geography failure reads as an empty list: a 5xx even with a valid body, a 401, a
        // first entry that is a text, the error status word, data that is an object or missing,
        // HTML, and a bare list without the envelope.
        QTest::newRow("geo: status 500") << countries << 500 << Fixtures::load(u"geo_countries"_s) << QByteArray("[]") << kNoError;
        QTest::newRow("geo: 401 signs nobody out") << countries << 401 << envelope << QByteArray("[]") << kNoError;
        QTest::newRow("geo: first entry a text") << countries << 200 << QByteArray(R"({"status":"success","data":["Nigeria",{"id":1}]})") << QByteArray("[]") << kNoError;
        QTest::newRow("geo: error word") << states << 200 << QByteArray(R"({"status":"error","data":[{"id":1}]})") << QByteArray("[]") << kNoError;
        QTest::newRow("geo: data an object") << states << 200 << QByteArray(R"({"status":"success","data":{"id":1}})") << QByteArray("[]") << kNoError;
        QTest::newRow("geo: no data") << states << 200 << QByteArray(R"({"status":"success"})") << QByteArray("[]") << kNoError;
        QTest::newRow("geo: HTML") << states << 200 << kHtml << QByteArray("[]") << kNoError;
        QTest::newRow("geo: bare list") << countries << 200 << QByteArray(R"([{"id":1}])") << QByteArray("[]") << kNoError;
        // The location guess yields null for data that is null or a list, for a 404, for the error
        // word, and for HTML.
        QTest::newRow("guess: data null") << detect() << 200 << QByteArray(R"({"status":"success","data":null})") << QByteArray("null") << kNoError;
        QTest::newRow("guess: data a list") << detect() << 200 << QByteArray(R"({"status":"success","data":[]})") << QByteArray("null") << kNoError;
        QTest::newRow("guess: status 404") << detect() << 404 << Fixtures::load(u"geo_detect_ip"_s) << QByteArray("null") << kNoError;
        QTest::newRow("guess: error word") << detect() << 200 << QByteArray(R"({"status":"error","data":{}})") << QByteArray("null") << kNoError;
        QTest::newRow("guess: HTML") << detect() << 200 << kHtml << QByteArray("null") << kNoError;
    }
    // A 401 may end the session, and no other status may. Geography rows must keep the user signed
    // in even at 401, as the row "geo: 401 signs nobody out" checks.
    void answers()
    {
        h->checkAnswerRow();
        if (QTest::currentTestFailed())
            return;
        QFETCH(int, status);
        QVERIFY(SessionManager::isLoggedIn() || status == 401);
        if (QByteArray(QTest::currentDataTag()).startsWith("geo"))
            QVERIFY2(SessionManager::isLoggedIn(), "a geography look-up signed the user out");
    }

    // A backend is started only to get a free address, then stopped, so that address refuses
    // connections. Both the API and geography URLs point there, and the settings are reloaded so
    // the change takes effect.
    void transportFailures()
    {
        FakeBackend closed;
        const QString url = closed.apiUrl();
        closed.stop();
        qputenv("VENDROVA_API_URL", url.toUtf8());
        qputenv("VENDROVA_GEO_API_URL", url.toUtf8());
        InstallationSettings::reload();
        // Runs on every return, including one from a failed QCOMPARE. It restores both URLs to the
        // harness backend so later tests reach it.
        const auto restore = qScopeGuard([this] {
            qputenv("VENDROVA_API_URL", h->backend.apiUrl().toUtf8());
            qputenv("VENDROVA_GEO_API_URL", h->backend.apiUrl().toUtf8());
            InstallationSettings::reload();
        });
        // Chat, disputes and the customer transport raise Transport, while the geography calls
        // give an empty list or an empty optional.
        QCOMPARE(raisedKind([] { awaitTask(ChatApi::getUserConversations()); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(DisputesApi::escalateDispute(kDispute)); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(CustomerApi().searchUsers(u"x"_s)); }), int(ApiError::Transport));
        // The geography look-ups never fail.
        QCOMPARE(awaitTask(GeoApi::getCountries()), Json::array());
        QCOMPARE(awaitTask(GeoApi::getCities(u"1"_s)), Json::array());
        QVERIFY(!awaitTask(GeoApi::detectLocationByIp()).has_value());
    }

    void geographyHostIsASetting()
    {
        // With its own host set, the look-ups go there and not to the API.
        FakeBackend geo;
        // A second backend holding the only countries route. Only the geography URL is moved to
        // it.
        geo.on(u"GET"_s, u"/api/geo/countries"_s, 200, Fixtures::load(u"geo_countries"_s));
        qputenv("VENDROVA_GEO_API_URL", geo.apiUrl().toUtf8());
        InstallationSettings::reload();
        const auto restore = qScopeGuard([this] {
            qputenv("VENDROVA_GEO_API_URL", h->backend.apiUrl().toUtf8());
            InstallationSettings::reload();
        });
        // The harness log is cleared first, so the zero count below proves the look-up sent
        // nothing to the API host.
        h->backend.clearLog();
        // The countries fixture holds three entries, which come through from the second backend.
        QCOMPARE(awaitTask(GeoApi::getCountries()).size(), size_t(3));
        QCOMPARE(geo.count(u"GET"_s, u"/api/geo/countries"_s), 1);
        QCOMPARE(h->backend.requests().size(), 0);
        // Drops pooled connections, among them the one to the backend that is destroyed on return.
        ApiClient::network()->clearConnectionCache();
    }

    void locationGuessWithinItsTimeLimit()
    {
        // Only the delayed detect route answers. Its 1500 ms delay is well under the limit tested
        // next, so the guess must still arrive.
        h->backend.clearHandlers();
        h->backend.on(u"GET"_s, u"/api/geo/detect-ip"_s, [](const RecordedRequest&) {
            FakeResponse r{200, Fixtures::load(u"geo_detect_ip"_s)};
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        const auto guess = awaitTask(GeoApi::detectLocationByIp());
        QVERIFY(guess.has_value());
        // Values taken from the geo_detect_ip fixture.
        QCOMPARE(jsonText(*guess, "city"), u"Lagos"_s);
        QCOMPARE((*guess)["latitude"].get<double>(), 6.4541);
    }

    void locationGuessGivesUpAfterFiveSeconds()
    {
        // A separate slow backend answering after 9000 ms, which is longer than the client waits.
        FakeBackend slow;
        slow.on(u"GET"_s, u"/api/geo/detect-ip"_s, [](const RecordedRequest&) {
            FakeResponse r{200, Fixtures::load(u"geo_detect_ip"_s)};
            r.delay = std::chrono::milliseconds(9000);
            return r;
        });
        qputenv("VENDROVA_GEO_API_URL", slow.apiUrl().toUtf8());
        InstallationSettings::reload();
        const auto restore = qScopeGuard([this] {
            qputenv("VENDROVA_GEO_API_URL", h->backend.apiUrl().toUtf8());
            InstallationSettings::reload();
        });
        QElapsedTimer clock;
        clock.start();
        const auto guess = awaitTask(GeoApi::detectLocationByIp());
        const qint64 took = clock.elapsed();
        QVERIFY(!guess.has_value());
        // The window 4500 to 8500 ms allows for timer slack around the five-second limit named by
        // the test while staying below the 9000 ms answer.
        QVERIFY2(took >= 4500, qPrintable(QString::number(took)));   // not given up early
        QVERIFY2(took < 8500, qPrintable(QString::number(took)));    // and not waited for the answer
        // Exactly one request means the client did not retry after giving up.
        QCOMPARE(slow.requests().size(), 1);
    }

    // The geography answers are limited and read as every other answer: one
    // over the limit is given up as soon as that is known and reads as a
    // failure (no entries); a large one within it is read off the window's
    // thread and its entries come through.
    void geographyAnswersAreLimited_data()
    {
        // Row columns: the number of entries, the answer limit to set, whether the body stalls,
        // and whether the entries must come through.
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("limit");   // 0: the client's own
        QTest::addColumn<bool>("stall");     // the body never comes after its first bytes
        QTest::addColumn<bool>("given");
        // Each generated entry is about 56 bytes, so 6000 entries make roughly 336,000 bytes. That
        // is far over the 64 KiB limit of the third and fourth rows, and within the client's own
        // limit in the second.
        QTest::newRow("small, within") << 3 << qint64(64 * 1024) << false << true;
        QTest::newRow("large, within: read on a worker") << 6000 << qint64(0) << false << true;
        QTest::newRow("over the limit") << 6000 << qint64(64 * 1024) << false << false;
        QTest::newRow("announced over, then stalled") << 6000 << qint64(64 * 1024) << true << false;
    }
    void geographyAnswersAreLimited()
    {
        QFETCH(int, entries);
        QFETCH(qint64, limit);
        QFETCH(bool, stall);
        QFETCH(bool, given);
        // Entries are numbered from 1. Each name and iso2 differs, so the body size grows with the
        // count.
        Json list = Json::array();
        for (int i = 0; i < entries; ++i)
            list.push_back(Json{{"id", i + 1}, {"name", "Country number " + std::to_string(i + 1)}, {"iso2", "C" + std::to_string(i)}});
        const QByteArray body = jsonBytes(Json{{"status", "success"}, {"data", list}});
        FakeResponse response = FakeResponse::json(body);
        if (stall) {
            // Were the body awaited, nothing would come for 20 seconds.
            response.cutAfter = 16;
            response.stallFor = std::chrono::seconds(20);
        }
        // Replaces every route, so the countries request meets only this response.
        h->backend.clearHandlers();
        h->backend.on(u"GET"_s, u"/api/geo/countries"_s, [response](const RecordedRequest&) { return response; });
        // A limit of 0 leaves the client's own limit in place.
        if (limit > 0)
            ApiClient::setAnswerLimitForTests(limit);
        // Counts reads done off the window's thread. The probe may run on a worker, so the counter
        // is atomic.
        std::atomic<int> workerReads{0};
        ApiClient::setWorkerReadProbeForTests([&] { ++workerReads; });
        // The probe captures workerReads by reference, so it must be cleared before the counter
        // goes out of scope. Pooled connections, including a stalled one, are dropped too.
        const auto restore = qScopeGuard([] {
            ApiClient::setAnswerLimitForTests(std::nullopt);
            ApiClient::setWorkerReadProbeForTests({});
            ApiClient::network()->clearConnectionCache();
        });
        QElapsedTimer clock;
        clock.start();
        const Json got = awaitTask(GeoApi::getCountries());
        // A body over the limit yields no entries at all rather than a partial list.
        QCOMPARE(int(got.size()), given ? entries : 0);
        // Exactly one worker read when the entries come through and the body reaches
        // kReadOnWorkerFrom. The three-entry row expects none.
        QCOMPARE(workerReads.load(), given && body.size() >= ApiClient::kReadOnWorkerFrom ? 1 : 0);
        if (stall)   // given up on the announced length, not after the silence
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

VENDROVA_TEST_MAIN(TestChatGeoEndpoints)
#include "tst_chat_geo_endpoints.moc"
