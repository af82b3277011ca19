// The conversation page with a long history, in the application's shell
// against the fake backend on loopback.
//
// First figure: opening "/chat-detail" on a conversation of 5,000 messages
// until the newest message is on screen (the history request answered at
// once, decoded, put in the model, the list built at its end, the frame
// shown), over several openings, the conversation list (with the tile it is
// opened from) drawn before the first. The first opening in the process is
// printed on its own too: it is the first to draw the page's kinds of
// drawing. Target: 300 ms.
//
// Second figure: an incoming message (the realtime connection's handler
// called with the message object, as a "receive_message" event does) until
// the frame showing it at the end of the list is on screen. Target: 16 ms.
//
// The incoming figure is also split where its time goes: the program's
// own work (the message put in the model), the wait until the frame starts
// (Qt's X11 layer starts a requested frame after a 5 ms timer when the
// window system sends no frame callbacks), and the frame's drawing (Mesa's
// software rasteriser under Xvfb, one thread per core it may use).
//
// Printed: median, 95th percentile and the longest of each. The fake
// backend's loopback transfer of a large answer is slow on its own (a bare
// network manager takes as long); the opening is also printed without it.
// Needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY).
//   bench_chat [--messages 5000] [--openings 15] [--incoming 200]

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <atomic>
#include <vector>

#include "api/response_normaliser.h"
#include "controllers/chat/chat_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "figures.h"
#include "signed_in.h"
#include "loopback_hosts.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {
QJsonObject message(int n)
{
    const bool mine = n % 3 == 0;
    return {{"id", QStringLiteral("m-%1").arg(n)},
            {"conversation_id", "c1"},
            {"sender_type", mine ? "USER" : "BUSINESS"},
            {"sender_id", mine ? "u-1" : "b-1"},
            {"content", n % 7 == 0 ? QStringLiteral("Message %1: a longer one that wraps over more than one line on a "
                                                    "narrow window, as real conversations have now and then.")
                                         .arg(n)
                                   : QStringLiteral("Message %1").arg(n)},
            {"created_at", QDateTime(QDate(2025, 3, 5), QTime(8, 0), Qt::UTC).addSecs(n * 20).toString(Qt::ISODate)}};
}

// Waits for the next frame shown after now; false when none comes (a
// minute: under valgrind a first frame takes that long).
bool nextFrame(QQuickWindow* window)
{
    bool swapped = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->requestUpdate();
    const bool ok = QTest::qWaitFor([&] { return swapped; }, 60000);
    QObject::disconnect(c);
    return ok;
}

void print(const char* what, const Figures& f, double target)
{
    std::printf("%s: median %.1f ms, p95 %.1f ms, longest %.1f ms over %d (target %.0f ms: %s)\n", what, f.median, f.p95,
                f.worst, f.count, target, f.p95 <= target ? "met" : "MISSED");
}
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption messagesOption(QStringLiteral("messages"), QStringLiteral("Messages in the history."),
                                      QStringLiteral("n"), QStringLiteral("5000"));
    QCommandLineOption openingsOption(QStringLiteral("openings"), QStringLiteral("Openings."), QStringLiteral("n"),
                                      QStringLiteral("15"));
    QCommandLineOption incomingOption(QStringLiteral("incoming"), QStringLiteral("Incoming messages."),
                                      QStringLiteral("n"), QStringLiteral("200"));
    parser.addOptions({messagesOption, openingsOption, incomingOption});
    parser.process(app);
    const int count = std::max(1, parser.value(messagesOption).toInt());
    const int openings = std::max(1, parser.value(openingsOption).toInt());
    const int incoming = std::max(1, parser.value(incomingOption).toInt());

    FakeBackend backend;
    loopback::apply(backend.origin());
    QJsonArray history;
    for (int n = 1; n <= count; ++n)
        history.append(message(n));
    const QByteArray body = QJsonDocument(QJsonObject{{"status", "success"}, {"data", history}}).toJson(QJsonDocument::Compact);
    // Served uncompressed: the test server would otherwise brotli-compress
    // the history at its highest quality for each answer, which takes it
    // far longer than the program takes to show the messages.
    backend.on("GET", "/api/chat/conversations/c1/messages", [body](const RecordedRequest&) {
        FakeResponse r{200, body};
        r.contentType = QStringLiteral("application/octet-stream");
        return r;
    });
    std::vector<double> fetchMs;
    {
        // Where an opening's time goes: decoding the answer alone.
        ApiResponse response;
        response.statusCode = 200;
        response.body = body;
        QElapsedTimer clock;
        clock.start();
        const ResultMap decoded = ResponseNormaliser::plainDecode(response);
        std::printf("decoding the %lld-byte answer: %.1f ms\n", qint64(body.size()), double(clock.nsecsElapsed()) / 1e6);
        // ... and fetching it over loopback with a bare network manager.
        QNetworkAccessManager nam;
        for (int i = 0; i < 5; ++i) {
            clock.restart();
            QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(backend.apiUrl() + "/chat/conversations/c1/messages")));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            fetchMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            reply->deleteLater();
        }
    }
    // The list the user opens the conversation from.
    backend.on("GET", "/api/chat/user/conversations", 200,
               R"({"status":"success","data":[{"id":"c1","business_name":"Mama Put","last_message":"Message 1",)"
               R"("updated_at":"2025-03-05T08:00:00Z"}]})");
    PageHarness::useBackend(backend);
    signInForBench({{"sub", "u-1"}});

    auto shell = PageHarness::open({450, 800}, QStringLiteral("/chat-list"), {}, QStringLiteral("chatListActivity"));
    if (!shell) {
        std::printf("bench_chat: the shell did not open\n");
        return 1;
    }
    QQuickWindow* window = shell->window();
    // The user has the list on screen, with the conversation's tile, before
    // opening it: the list's first frames (the first of the process, which
    // have Mesa compile the shaders of every basic kind of drawing, and the
    // first clipped list) are not the conversation's.
    if (!shell->waitIdle() || !QTest::qWaitFor([&] { return shell->findItem(QStringLiteral("conversation_0")); }, 60000)
        || !nextFrame(window) || !nextFrame(window)) {
        std::printf("bench_chat: the conversation list was not drawn\n");
        return 1;
    }
    const QVariantMap arguments{{"conversation_id", "c1"}, {"title", "Mama Put"}, {"is_business", false}};
    const QString last = QStringLiteral("message_m-%1").arg(count);

    std::vector<double> openMs;
    for (int i = 0; i < openings; ++i) {
        shell->waitIdle();
        QElapsedTimer clock;
        clock.start();
        Navigator::instance()->open(QStringLiteral("/chat-detail"), arguments);
        // The newest message laid out in the list, then the frame with it.
        const bool shown = QTest::qWaitFor([&] {
            auto* c = ServiceRegistry::instance().find<ChatDetailController>(QStringLiteral("c1"));
            if (!c || c->loading())
                return false;
            QQuickItem* item = shell->findItem(last);
            return item && item->isVisible();
        }, 60000);
        if (!shown || !nextFrame(window)) {
            std::printf("bench_chat: the conversation did not show its newest message\n");
            return 1;
        }
        openMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (i + 1 < openings) {
            Navigator::instance()->back();
            if (!QTest::qWaitFor([] { return Navigator::instance()->currentRoute() == QStringLiteral("/chat-list"); }, 10000)) {
                std::printf("bench_chat: the conversation list did not come back\n");
                return 1;
            }
        }
    }
    std::printf("conversation of %d messages\n", count);
    // The first opening in the process draws the page's kinds of drawing
    // for the first time: printed on its own as well as in the figures.
    std::printf("first opening in this process: %.1f ms (target 300 ms: %s)\n", openMs.front(),
                openMs.front() <= 300 ? "met" : "MISSED");
    if (openMs.size() > 1)
        print("later openings", figures(std::vector<double>(openMs.begin() + 1, openMs.end())), 300);
    print("open until the newest message is on screen", figures(openMs), 300);
    // The fake backend's loopback transfer of the answer is not the
    // program's work (a bare network manager takes as long): without it.
    const Figures fetch = figures(fetchMs);
    std::printf("of which the loopback transfer (bare network manager): median %.1f ms\n", fetch.median);
    std::vector<double> ownMs;
    for (double ms : openMs)
        ownMs.push_back(std::max(0.0, ms - fetch.median));
    print("open without the transfer", figures(ownMs), 300);

    auto* c = ServiceRegistry::instance().find<ChatDetailController>(QStringLiteral("c1"));
    shell->waitIdle();
    QTest::qWait(400);   // the opening's scroll has ended
    std::vector<double> appendMs;
    std::vector<double> ownMsIncoming, untilSyncMs, drawingMs;
    for (int i = 0; i < incoming; ++i) {
        QJsonObject m = message(count + 1 + i);
        m.insert("sender_type", "BUSINESS");
        m.insert("sender_id", "b-1");
        const QString name = QStringLiteral("message_m-%1").arg(count + 1 + i);
        // Stopped by the first frame on screen that shows it (an event loop
        // woken by the frame, so no polling interval adds to the figure).
        QEventLoop loop;
        bool shown = false;
        const auto conn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            QQuickItem* item = shell->findItem(name);
            if (item && item->isVisible()) {
                shown = true;
                loop.quit();
            }
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        // Stamped on the render thread as they happen.
        std::atomic<qint64> syncAt{-1}, renderedAt{-1}, swappedAt{-1};
        const auto stamp = [&clock](std::atomic<qint64>& at) {
            qint64 none = -1;
            at.compare_exchange_strong(none, clock.nsecsElapsed());
        };
        const QMetaObject::Connection stamps[] = {
            QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] { stamp(syncAt); }, Qt::DirectConnection),
            QObject::connect(window, &QQuickWindow::afterRendering, window, [&] { stamp(renderedAt); }, Qt::DirectConnection),
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { stamp(swappedAt); }, Qt::DirectConnection)};
        clock.start();
        c->onMessageReceived(m.toVariantMap());
        const qint64 appendedAt = clock.nsecsElapsed();
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(conn);
        for (const auto& s : stamps)
            QObject::disconnect(s);
        if (syncAt >= 0 && renderedAt >= syncAt && swappedAt >= renderedAt) {
            ownMsIncoming.push_back(double(appendedAt) / 1e6);
            untilSyncMs.push_back(double(syncAt - appendedAt) / 1e6);
            drawingMs.push_back(double(swappedAt - syncAt) / 1e6);
        }
        if (!shown) {
            std::printf("bench_chat: an incoming message was not shown\n");
            return 1;
        }
        appendMs.push_back(ms);
        QTest::qWait(20);
    }
    print("incoming message until it is on screen", figures(appendMs), 16);
    if (!drawingMs.empty()) {
        const Figures own = figures(ownMsIncoming), wait = figures(untilSyncMs), drawing = figures(drawingMs);
        std::printf("  of which (medians over %d frames): put in the model %.1f ms, until the frame starts %.1f ms, "
                    "the frame drawn and shown %.1f ms\n",
                    drawing.count, own.median, wait.median, drawing.median);
    }
    return 0;
}
