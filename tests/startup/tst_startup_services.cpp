// The real start-up sequence registers the permanent services in their
// fixed order, with the realtime socket connecting at once while signed out.

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include "constants/installation_settings.h"
#include "core/log.h"
#include "engine/method_channel.h"
#include "services/platform/platform_channels.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "my_app.h"
#include "services/socket_service.h"
#include "page_harness.h"
#include "socketio_peer.h"
#include "startup.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// The permanent services, in the order start-up registers them; the cart
// comes with the shell.
const QStringList kOrder = {
    u"AppDatabase"_s,      u"PowerSyncService"_s,   u"CustomerService"_s, u"VoucherService"_s,
    u"MediaSyncService"_s, u"SyncManagerService"_s, u"SocketService"_s,   u"DeepLinkService"_s,
    u"CartService"_s,
};
} // namespace

class TestStartupServices : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

private slots:
    void permanentServicesRegisteredInOrder()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        qputenv("VENDROVA_SOCKET_URL", peer.url().toUtf8());
        InstallationSettings::reload();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        ServiceRegistry::instance().reset();

        PageHarness harness;
        QCOMPARE(startApplication(harness.context()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(MyApp::root() != nullptr, 20000);

        QCOMPARE(ServiceRegistry::instance().permanentRegistrations(), kOrder);

        // The socket's init ran during start-up: it connects at once,
        // signed out, with the empty token.
        SocketService* socket = SocketService::to();
        QVERIFY(socket);
        QTRY_VERIFY_WITH_TIMEOUT(socket->isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.find("connection").has_value(), 5000);
        QCOMPARE(peer.find("connection")->value("auth").toObject(), QJsonObject({{"token", ""}}));
    }

    // The engine stops (the program is closed at once) while start-up waits
    // for a platform call: start-up ends there, and no service is started
    // for a program that is going away, even when the plugin answers late.
    void engineStopsDuringStartup()
    {
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        InstallationSettings::reload();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        ServiceRegistry::instance().reset();
        QStringList lines;
        const int sink = addLogSink([&lines](const QString& line) { lines << line; });

        QQmlEngine qmlEngine;
        QQuickWindow window;
        auto messenger = std::make_unique<engine::BinaryMessenger>();
        std::unique_ptr<engine::MethodResult> firebase;
        messenger->setHandler(u"firebase_core"_s,
                              [&firebase](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                                  firebase = std::move(result);   // held: no answer yet
                              });
        engine::AppContext context;
        context.messenger = messenger.get();
        context.qmlEngine = &qmlEngine;
        context.view = &window;
        QCOMPARE(startApplication(&context), 0);
        QTRY_VERIFY_WITH_TIMEOUT(firebase != nullptr, 20000);

        messenger.reset();
        QTRY_VERIFY_WITH_TIMEOUT(lines.contains(u"Start-up: the engine has stopped, start-up ends here"_s), 10000);
        firebase.reset();   // the plugin's late answer
        QCoreApplication::processEvents();
        QCOMPARE(ServiceRegistry::instance().permanentRegistrations(), QStringList());
        QVERIFY(MyApp::root() == nullptr);

        removeLogSink(sink);
        PlatformChannels::setMessenger(nullptr);
    }
};

VENDROVA_TEST_MAIN(TestStartupServices)
#include "tst_startup_services.moc"
