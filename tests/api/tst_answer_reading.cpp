// How the client reads what the backend sends: a large answer is read on a
// worker while the window keeps turning, and a page keeps no more items than
// it asked for, whatever the backend sent.

#include <QGuiApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "api/business_orders_api.h"
#include "api/marketplace_api.h"
#include "api/response_normaliser.h"
#include "api/sales_api.h"
#include "api_test_base.h"
#include "await_task.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// {"status":"success","data":{"k0":0,"k1":1,...}}: `keys` members.
QByteArray manyKeys(int keys)
{
    QByteArray body = R"({"status":"success","data":{)";
    body.reserve(keys * 16 + 64);
    for (int i = 0; i < keys; ++i) {
        if (i)
            body += ',';
        body += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    body += "}}";
    return body;
}

// {"status":"success","data":{"k":"xx..."}} of exactly `bytes` bytes.
QByteArray sized(qint64 bytes)
{
    const QByteArray head = R"({"status":"success","data":{"k":")";
    const QByteArray tail = "\"}}";
    return head + QByteArray(qsizetype(bytes) - head.size() - tail.size(), 'x') + tail;
}

// `count` items {"id":"i<n>"} as a JSON list.
QByteArray items(int count)
{
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            list += ',';
        list += "{\"id\":\"i" + QByteArray::number(i) + "\",\"name\":\"Item " + QByteArray::number(i) + "\"}";
    }
    return list + "]";
}

// Counts the readings done on a worker, and the thread of the last one.
struct WorkerReads {
    std::atomic<int> count{0};
    std::atomic<QThread*> lastThread{nullptr};
    void install()
    {
        ApiClient::setWorkerReadProbeForTests([this] {
            lastThread = QThread::currentThread();
            ++count;
        });
    }
};

} // namespace

class TestAnswerReading : public QObject {
    Q_OBJECT
    ApiTestBase t;

private slots:
    void init() { t.setUp(); }
    void cleanup() { t.tearDown(); }

    // Which answers are read on a worker, and what their reader gets.
    void largeAnswersAreReadOnAWorker_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("bytesOnly");   // getBytes: the caller reads the body itself
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<int>("kind");         // AnswerRead::Kind the normaliser gives; -1: raised
        QTest::addColumn<int>("members");      // of "data", for an object
        QTest::newRow("100,000 keys") << QByteArray("GET") << false << manyKeys(100000) << true
                                      << int(AnswerRead::Object) << 100000;
        QTest::newRow("at the threshold") << QByteArray("GET") << false << sized(ApiClient::kReadOnWorkerFrom) << true
                                          << int(AnswerRead::Object) << 1;
        QTest::newRow("a byte under it") << QByteArray("GET") << false << sized(ApiClient::kReadOnWorkerFrom - 1)
                                         << false << int(AnswerRead::Object) << 1;
        QTest::newRow("small answer") << QByteArray("GET") << false << manyKeys(10) << false
                                      << int(AnswerRead::Object) << 10;
        QTest::newRow("body for the pull") << QByteArray("GET") << true << manyKeys(100000) << false
                                           << int(AnswerRead::Object) << 100000;
        // A text that is not UTF-8 in a large answer: read with a
        // replacement mark on the worker, the records beside it kept.
        QByteArray spoilt = manyKeys(30000);
        spoilt.replace("\"k7\"", "\"k\xff\"");
        QTest::newRow("large, one bad text") << QByteArray("GET") << false << spoilt << true
                                             << int(AnswerRead::Object) << 30000;
        QTest::newRow("large HTML") << QByteArray("GET") << false << ("<html>" + QByteArray(300 * 1024, 'x'))
                                    << true << int(AnswerRead::Unparsable) << 0;
        // A change whose 2xx answer cannot be read: the backend may have
        // acted; read on the worker, still an unknown outcome.
        QTest::newRow("change, large HTML") << QByteArray("POST") << false
                                            << ("<html>" + QByteArray(300 * 1024, 'x')) << true << -1 << 0;
        QTest::newRow("change, 100,000 keys") << QByteArray("POST") << false << manyKeys(100000) << true
                                              << int(AnswerRead::Object) << 100000;
    }
    void largeAnswersAreReadOnAWorker()
    {
        QFETCH(QByteArray, verb);
        QFETCH(bool, bytesOnly);
        QFETCH(QByteArray, body);
        QFETCH(bool, onWorker);
        QFETCH(int, kind);
        QFETCH(int, members);
        t.signIn();
        WorkerReads reads;
        reads.install();
        t.backend->on(QString::fromLatin1(verb), u"/api/answer"_s,
                      [body](const RecordedRequest&) { return FakeResponse::json(body); });
        auto request = bytesOnly ? ApiClient::getBytes(t.url(u"answer"_s))
                       : verb == "GET" ? ApiClient::get(t.url(u"answer"_s))
                                       : ApiClient::post(t.url(u"answer"_s), true, Json::object());
        QString error;
        const std::optional<ApiResponse> response = settle(std::move(request), &error);
        QCOMPARE(reads.count.load(), onWorker ? 1 : 0);
        if (onWorker)
            QVERIFY(reads.lastThread.load() != QThread::currentThread());
        if (kind < 0) {
            QVERIFY(!response);
            QCOMPARE(raisedKind(ApiClient::post(t.url(u"answer"_s), true, Json::object())), int(ApiError::ParseError));
            return;
        }
        QVERIFY2(response, qPrintable(error));
        QCOMPARE(bool(response->read), onWorker);
        QCOMPARE(response->body, body);
        const ResponseNormaliser::Parsed parsed = ResponseNormaliser::parse(*response);
        QCOMPARE(int(parsed.kind), kind);
        if (kind == int(AnswerRead::Object))
            QCOMPARE(int(parsed.value.at("data").size()), members);
        // A second reader of the same answer reads the body again, and
        // gets the same.
        const ResponseNormaliser::Parsed again = ResponseNormaliser::parse(*response);
        QCOMPARE(int(again.kind), kind);
        QCOMPARE(again.value, parsed.value);
    }

    // The window keeps turning while a large answer is read: the reading
    // is held on its worker until a timer of the window's thread has run,
    // which it could not if the reading held that thread.
    void windowTurnsWhileAnAnswerIsRead()
    {
        t.signIn();
        const QByteArray body = manyKeys(100000);
        t.backend->on(u"GET"_s, u"/api/answer"_s, [body](const RecordedRequest&) { return FakeResponse::json(body); });
        QSemaphore reading;
        QSemaphore letGo;
        std::atomic<QThread*> readOn{nullptr};
        ApiClient::setWorkerReadProbeForTests([&] {
            readOn = QThread::currentThread();
            reading.release();
            // Given up after a while only so that a failing client (one
            // reading on the window's thread) fails instead of hanging.
            letGo.tryAcquire(1, 10000);
        });
        bool turned = false;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (reading.tryAcquire()) {
                turned = readOn.load() != QThread::currentThread();
                letGo.release();
                poll.stop();
            }
        });
        poll.start();
        QString error;
        const std::optional<ApiResponse> response = settle(ApiClient::get(t.url(u"answer"_s)), &error);
        ApiClient::setWorkerReadProbeForTests({});
        QVERIFY2(response, qPrintable(error));
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());
        QVERIFY(turned);
        QCOMPARE(int(parseJson(*response).at("data").size()), 100000);
    }

    // A page keeps at most the items it asked for, wherever its list stands
    // in the answer; the rest is dropped with one log line.
    void pagesKeepWhatTheyAskedFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("asked");
        const auto dataList = [](int n) { return R"({"status":"success","pages":3,"data":)" + items(n) + "}"; };
        const auto dataItems = [](int n) {
            return R"({"status":"success","data":{"total":100000,"items":)" + items(n) + "}}";
        };
        QTest::newRow("feed, 5,000 for 12") << u"/api/marketplace/feed"_s << dataList(5000) << 5000 << 12;
        QTest::newRow("feed, exactly 12") << u"/api/marketplace/feed"_s << dataList(12) << 12 << 12;
        QTest::newRow("feed, fewer") << u"/api/marketplace/feed"_s << dataList(3) << 3 << 12;
        QTest::newRow("storefront")
            << u"/api/marketplace/business/shop"_s
            << (R"({"status":"success","business":{"name":"Shop"},"listings":)" + items(900) + "}") << 900
            << MarketplaceApi::kStorefrontPageSize;
        QTest::newRow("sub-orders") << u"/api/marketplace/my-sub-orders"_s << dataItems(700) << 700
                                    << MarketplaceApi::kSubOrdersPageSize;
        QTest::newRow("business orders") << u"/api/business-orders"_s << dataItems(700) << 700
                                         << BusinessOrdersApi::kPageSize;
        QTest::newRow("sales page") << u"/api/business-orders/sales"_s << dataItems(700) << 700 << 25;
    }
    void pagesKeepWhatTheyAskedFor()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(int, sent);
        QFETCH(int, asked);
        t.signIn();
        t.backend->on(u"GET"_s, path, [answer](const RecordedRequest&) { return FakeResponse::json(answer); });
        QCoro::Task<ResultMap> read = [&]() -> QCoro::Task<ResultMap> {
            if (path.endsWith(u"/feed")) {
                MarketplaceApi::FeedQuery query;
                query.page = 1;
                query.limit = asked;
                return MarketplaceApi::getGlobalFeed(query);
            }
            if (path.endsWith(u"/shop"))
                return MarketplaceApi::getStorefrontDetails(u"shop"_s, 1);
            if (path.endsWith(u"my-sub-orders"))
                return MarketplaceApi::getMySubOrders(1, u"ALL"_s);
            if (path.endsWith(u"/sales"))
                return SalesApi::fetchSalesPage(u"2026-01-01"_s, u"2026-02-01"_s, 1, asked);
            return BusinessOrdersApi::getOrders(QString(), 1);
        }();
        const ResultMap result = awaitTask(std::move(read));
        // The limit the request asked for is the one kept.
        const QList<RecordedRequest> sentRequests = t.backend->requestsTo(u"GET"_s, path);
        QCOMPARE(sentRequests.size(), 1);
        QCOMPARE(sentRequests.first().query.value(u"limit"_s), QString::number(asked));
        const Json* list = nullptr;
        if (result.contains("listings"))
            list = &result.at("listings");
        else if (result.at("data").is_array())
            list = &result.at("data");
        else
            list = &result.at("data").at("items");
        const int kept = std::min(sent, asked);
        QCOMPARE(int(list->size()), kept);
        // The first items, in the order they came.
        QCOMPARE(list->front().at("id").get<std::string>(), std::string("i0"));
        QCOMPARE(list->back().at("id").get<std::string>(), "i" + std::to_string(kept - 1));
        const QStringList dropped = t.log.filter(u"more items than the page"_s);
        QCOMPARE(dropped.size(), sent > asked ? 1 : 0);
        if (sent > asked)
            QVERIFY2(dropped.first().contains(QString::number(sent - asked)), qPrintable(dropped.first()));
        // What else the answer says is kept.
        if (path.endsWith(u"/feed"))
            QCOMPARE(result.at("pages").get<int>(), 3);
    }
};

VENDROVA_TEST_MAIN(TestAnswerReading)
#include "tst_answer_reading.moc"
