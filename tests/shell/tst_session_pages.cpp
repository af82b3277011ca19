// Pages belong to the session they were built in: every page the two homes
// lead to, tabs built later inside the home included, is loaded for the user
// (and business) signed in now. Each case loads one user's data, signs out
// (or switches business), signs in as the next and opens the page again:
// the first user's data never shows, the controllers of the first session
// are gone, and the next session's request goes out with its own token and
// its answer shows. A session that changes under a shown tab rebuilds the
// tab for the new one.
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

#include "backend_answers.h"
#include "components/page_scope.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/marketplace/favorites_controller.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/lifecycle.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "jwt.h"
#include "page_harness.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// The claim of a bearer token ("sub", "business_id"), read as the backend
// reads it; empty without one.
QString claimOf(const RecordedRequest& r, const QString& claim)
{
    const QString auth = r.header(u"Authorization"_s);
    if (!auth.startsWith(u"Bearer "_s))
        return {};
    const QStringList parts = auth.mid(7).split(u'.');
    if (parts.size() != 3)
        return {};
    const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(payload).object().value(claim).toString();
}

// A token as a sign-in or a business switch stores it.
QString tokenFor(const QString& user, const QString& business = {})
{
    QJsonObject claims{{"sub", user}, {"user_name", user + u" Tester"_s},
                       {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
    if (!business.isEmpty()) {
        claims.insert("business_id", business);
        claims.insert("business_name", business + u" Shop"_s);
        claims.insert("role", "ADMIN");
    }
    return makeJwt(claims);
}

// Signs in as a sign-in does: the previous identity cleared, the new tokens
// stored.
void signIn(const QString& user, const QString& business = {})
{
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(tokenFor(user, business));
    SessionManager::setRefreshToken(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", user}}));
}

// Whether a visible item below `item` shows a text holding `marker`.
bool shows(QQuickItem* item, const QString& marker)
{
    if (!item || !item->isVisible())
        return false;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && text.toString().contains(marker))
        return true;
    for (QQuickItem* child : item->childItems()) {
        if (shows(child, marker))
            return true;
    }
    return false;
}

// The controllers a page holds in its properties (its own and the ones the
// host gave it).
QList<QPointer<QObject>> controllersOf(QObject* page)
{
    QList<QPointer<QObject>> out;
    if (!page)
        return out;
    const QMetaObject* meta = page->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(page);
        QObject* object = value.value<QObject*>();
        if (object && dynamic_cast<Lifecycle*>(object) && !out.contains(object))
            out.append(object);
    }
    return out;
}

// A controller that tells whether it was closed.
class Probe : public Controller {
    Q_OBJECT
public:
    using Controller::Controller;
    void onClose() override { closed = true; }
    bool closed = false;
};

// Per user, the data one page loads: `marker` is in what it shows.
struct PageData {
    QString path;
    QString body;   // "%1": the user's marker
};

} // namespace

class TestSessionPages : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<PageHarness> h;

    // The answers of `data` to each user, by the token's "sub" claim (the
    // marker is the user's own); anything else gets an empty list.
    void serve(const PageData& data, const QString& claim = u"sub"_s)
    {
        m_backend.onAnything(
            [](const RecordedRequest&) { return FakeResponse::json(200, R"({"status":"success","data":[]})"); });
        answerBusinessHome(m_backend);
        // One wallet, whose history is the wallet tab's data.
        m_backend.on("GET", "/api/payments/wallet/list", 200,
                     R"({"status":"success","data":[{"id":"w-1","currency":"NGN","balance_cents":100}]})");
        m_backend.on("GET", data.path, [data, claim](const RecordedRequest& r) {
            FakeResponse answer = FakeResponse::json(200, data.body.arg(markerOf(claimOf(r, claim))).toUtf8());
            // Slow enough that a page showing what it held before its
            // answer would be seen doing so.
            answer.delay = std::chrono::milliseconds(300);
            return answer;
        });
    }
    static QString markerOf(const QString& who) { return who.isEmpty() ? u"Nobody"_s : u"Marker "_s + who; }

    // The requests to `path` since the log was cleared, and whether each
    // carried the token of `who` (by `claim`).
    bool allFrom(const QString& path, const QString& who, const QString& claim = u"sub"_s) const
    {
        const auto requests = m_backend.requestsTo("GET", path);
        if (requests.isEmpty())
            return false;
        for (const auto& r : requests) {
            if (claimOf(r, claim) != who || r.header(u"Authorization"_s) != u"Bearer "_s + SessionManager::getAuth())
                return false;
        }
        return true;
    }

    QQuickItem* root() const { return h ? h->window()->contentItem() : nullptr; }

    // Waits until `marker` shows; `never` must not show meanwhile.
    bool waitShows(const QString& marker, const QString& never, bool* sawNever)
    {
        return PageHarness::waitFor([&] {
            if (!never.isEmpty() && shows(root(), never))
                *sawNever = true;
            return shows(root(), marker);
        }, 15000);
    }

    bool pressEntry(const QString& label)
    {
        QQuickItem* entry = nullptr;
        if (!PageHarness::waitFor([&] {
                entry = h->findItem(u"menuEntry_"_s + label);
                return entry && entry->isVisible() && h->waitIdle();
            }))
            return false;
        return h->click(entry);
    }

    bool showBusinessTab(const QString& key)
    {
        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        if (!home || !h->waitIdle())
            return false;
        home->navigateToTabKey(key);
        return PageHarness::waitFor([&] {
            QQuickItem* body = h->findItem(u"tabBody"_s);
            return body && body->property("item").value<QObject*>() && h->waitIdle();
        });
    }
    QObject* businessTabPage() const
    {
        QQuickItem* body = h->findItem(u"tabBody"_s);
        return body ? body->property("item").value<QObject*>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        // The local database the workspace's tabs read.
        ServiceRegistry::instance().put(new AppDatabase(m_dir.filePath(u"vendrova.db"_s)), true);
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
    }

    // A scope made under a route's goes with it or on its own; nothing
    // registers in a scope that has gone.
    void childScopes()
    {
        auto& registry = ServiceRegistry::instance();
        const int route = 900001;
        registry.openScope(route);
        QPointer<Probe> ofRoute = registry.put(new Probe(), false, u"route"_s);
        registry.closeCurrentScope();
        const int first = registry.makeChildScope(route);
        const int second = registry.makeChildScope(route);
        QVERIFY(first < 0 && second < 0 && first != second);
        registry.openScope(first);
        QPointer<Probe> inFirst = registry.put(new Probe(), false, u"first"_s);
        registry.closeCurrentScope();
        registry.openScope(second);
        QPointer<Probe> inSecond = registry.put(new Probe(), false, u"second"_s);
        registry.closeCurrentScope();

        // One child alone.
        registry.disposeScope(first);
        QVERIFY(inFirst && inFirst->closed);
        QVERIFY(!inSecond->closed && !ofRoute->closed);
        QCOMPARE(registry.find<Probe>(u"first"_s), nullptr);
        QTRY_VERIFY(inFirst.isNull());
        QVERIFY(registry.isDisposed(first) && !registry.isDisposed(route));

        // The route, with what is left under it.
        registry.disposeScope(route);
        QVERIFY(inSecond->closed && ofRoute->closed);
        QVERIFY(registry.isDisposed(second));
        // A scope made under it now, and the route itself, take nothing.
        const int late = registry.makeChildScope(route);
        QVERIFY(registry.isDisposed(late));
        for (int scope : {late, route}) {
            registry.openScope(scope);
            QPointer<Probe> refused = new Probe();
            QCOMPARE(registry.put(refused.data(), false, u"late"_s), nullptr);
            registry.closeCurrentScope();
            QVERIFY(refused.isNull());
            QCOMPARE(registry.find<Probe>(u"late"_s), nullptr);
        }
        QTRY_VERIFY(inSecond.isNull() && ofRoute.isNull());
    }

    // A page's scope goes when its session does (not on a token refresh),
    // and asks once for the page again while its route is there.
    void pageScopeFollowsSession()
    {
        auto& registry = ServiceRegistry::instance();
        const int route = 900101;
        signIn(u"alice"_s);
        PageScope scope;
        scope.setRouteEntryId(route);
        QSignalSpy expired(&scope, &PageScope::expired);
        QSignalSpy rebuild(&scope, &PageScope::rebuild);
        QVERIFY(scope.begin());
        const int firstScope = scope.scopeId();
        QPointer<Probe> alices = registry.put(new Probe(), false, u"tab"_s);
        scope.end();
        QCOMPARE(registry.currentScope(), 0);

        // A token refresh keeps the session.
        SessionManager::setAuth(tokenFor(u"alice"_s));
        QCoreApplication::sendPostedEvents(&scope, QEvent::MetaCall);
        QCOMPARE(expired.count(), 0);
        QVERIFY(!alices->closed);

        // Another user: the page's controllers close at once; the page is
        // asked for once the session has settled (one request for the two
        // steps of a sign-in).
        signIn(u"bob"_s);
        QCOMPARE(expired.count(), 1);
        QVERIFY(alices->closed);
        QCOMPARE(registry.find<Probe>(u"tab"_s), nullptr);
        QCOMPARE(rebuild.count(), 0);
        QCoreApplication::sendPostedEvents(&scope, QEvent::MetaCall);
        QCOMPARE(rebuild.count(), 1);
        QVERIFY(scope.begin());
        QVERIFY(scope.scopeId() != firstScope);
        QPointer<Probe> bobs = registry.put(new Probe(), false, u"tab"_s);
        scope.end();
        QVERIFY(bobs && bobs != alices);

        // The route has gone: the page goes with it, and is never built
        // again, whatever the session does.
        registry.disposeScope(route);
        QVERIFY(bobs->closed);
        SessionManager::clearSession();
        QCoreApplication::sendPostedEvents(&scope, QEvent::MetaCall);
        QCOMPARE(rebuild.count(), 1);
        QVERIFY(!scope.begin());
        QCOMPARE(registry.currentScope(), 0);
    }

    // The favourites asked for by one user and answered after another signed
    // in are dropped.
    void favouritesOfAnEndedSession()
    {
        const QString path = u"/api/marketplace/favorites"_s;
        serve({path, uR"({"status":"success","data":[{"id":"l-1","name":"%1","selling_price":1000}]})"_s});
        signIn(u"alice"_s);
        auto* c = ServiceRegistry::instance().put(new FavoritesController());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", path), 1, 10000);
        QVERIFY(c->isLoading());
        signIn(u"bob"_s);
        // The load ends once its answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->favorites().size(), 0);
        // Loaded again, they are the new user's.
        c->startFetch();
        QTRY_COMPARE_WITH_TIMEOUT(c->favorites().size(), 1, 10000);
        QCOMPARE(c->favorites().first().toMap().value("name").toString(), markerOf(u"bob"_s));
    }

private:
    // The columns of a shopper page's table and the rows of the home's
    // tabs: the menu entry, the path of its first read, and an answer whose
    // "%1" names the user it was made for.
    static void addTabRows()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("orders") << u"Orders"_s << u"/api/marketplace/my-sub-orders"_s
                                << uR"({"status":"success","data":{"items":[{"id":"so-1","order_id":"o-1",
                                       "order_num":"SO-1","status":"PAID","business_name":"%1",
                                       "business_currency":"NGN","total_amount":1000,"items":[]}],
                                       "status_counts":{"ALL":1}}})"_s;
        QTest::newRow("inbox") << u"Inbox"_s << u"/api/chat/user/conversations"_s
                               << uR"({"status":"success","data":[{"id":"c-1","business_name":"%1",
                                      "last_message":"Hello"}]})"_s;
        QTest::newRow("wallets") << u"Wallets"_s << u"/api/payments/wallet/transactions"_s
                                 << uR"({"status":"success","data":[{"id":"t-1","type":"CREDIT","currency":"NGN",
                                        "amount_cents":100,"description":"%1"}]})"_s;
    }

private slots:
    // Every page of the shopper's home: its tabs (built inside the home)
    // and the pages its menu opens.
    void shopperPages_data()
    {
        addTabRows();
        QTest::newRow("quotes") << u"Quotes"_s << u"/api/quotes/my"_s
                                << uR"({"status":"success","data":[{"id":"q-1","status":"PENDING",
                                       "listing_name":"%1","business_name":"Store"}]})"_s;
        QTest::newRow("vouchers") << u"Voucher"_s << u"/api/vouchers/wallets"_s
                                  << uR"({"success":true,"wallets":[{"business_name":"%1","voucher_code":"VC-1234",
                                         "balance":100,"currency":"NGN"}]})"_s;
        QTest::newRow("favourites") << u"Favorites"_s << u"/api/marketplace/favorites"_s
                                    << uR"({"status":"success","data":[{"id":"l-1","name":"%1",
                                           "selling_price":1000,"currency":"NGN","item_type":"PRODUCT"}]})"_s;
        QTest::newRow("profile") << u"Profile"_s << u"/api/auth/profile"_s
                                 << uR"({"status":"success","data":{"first_name":"%1","last_name":"Tester",
                                        "email":"someone@example.com","kyc_status":"UNVERIFIED"}})"_s;
    }
    void shopperPages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(QString, body);
        serve({path, body});
        const QString alice = markerOf(u"alice"_s);
        const QString bob = markerOf(u"bob"_s);

        signIn(u"alice"_s);
        h = PageHarness::open({1200, 800}, u"/marketplace-home"_s);
        QVERIFY(h);
        QVERIFY(pressEntry(entry));
        bool sawAlice = false;
        QVERIFY2(waitShows(alice, {}, &sawAlice), "the first user's data never showed");
        QVERIFY(allFrom(path, u"alice"_s));

        // Signed out from the home's menu, then in as another user, who
        // lands on the home as a sign-in leaves it.
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(home);
        home->startLogout();
        QTRY_VERIFY_WITH_TIMEOUT(!SessionManager::isLoggedIn(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s}, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(!shows(root(), alice));
        signIn(u"bob"_s);
        m_backend.clearLog();
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());

        QVERIFY(pressEntry(entry));
        QVERIFY2(waitShows(bob, alice, &sawAlice), "the next user's data never showed");
        QVERIFY2(!sawAlice, "the first user's data showed to the next");
        QVERIFY2(allFrom(path, u"bob"_s), "the page did not load for the next user with their token");
    }

    // The home's tabs, shown while the session changes under them (a
    // sign-in over the home, which stays): the tab goes at once and is built
    // again for the new user.
    void tabFollowsSession_data()
    {
        addTabRows();
    }
    void tabFollowsSession()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(QString, body);
        serve({path, body});
        const QString alice = markerOf(u"alice"_s);
        const QString bob = markerOf(u"bob"_s);

        signIn(u"alice"_s);
        h = PageHarness::open({1200, 800}, u"/marketplace-home"_s);
        QVERIFY(h);
        QVERIFY(pressEntry(entry));
        bool sawAlice = false;
        QVERIFY(waitShows(alice, {}, &sawAlice));
        QQuickItem* tab = h->findItem(u"accountTabPage"_s);
        QVERIFY(tab);
        const QList<QPointer<QObject>> first = controllersOf(tab->property("item").value<QObject*>());
        QVERIFY(!first.isEmpty());
        const int route = Navigator::instance()->currentEntryId();

        m_backend.clearLog();
        signIn(u"bob"_s);
        // Nothing of the first user stays, at once.
        QVERIFY(!shows(root(), alice));
        QVERIFY2(waitShows(bob, alice, &sawAlice), "the tab was not loaded again for the new user");
        QVERIFY(!sawAlice);
        QVERIFY(allFrom(path, u"bob"_s));
        QCOMPARE(Navigator::instance()->currentEntryId(), route);
        // The first session's controllers are gone.
        QTRY_VERIFY(std::all_of(first.begin(), first.end(), [](const QPointer<QObject>& o) { return o.isNull(); }));
    }

    // Every tab of the business home, across a sign-out and another user's
    // sign-in, and across a business switch: the first session's
    // controllers are gone and the tab is built for the next one; the tabs
    // that show the backend's data show the next session's.
    void businessTabs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("switchBusiness");   // else sign out and in as another user
        QTest::addColumn<QString>("path");          // empty: no remote marker checked
        QTest::addColumn<QString>("body");
        const QString inbox = uR"({"status":"success","data":[{"id":"c-1","customer_name":"%1",
                                  "last_message":"Hello"}]})"_s;
        const QString orders = uR"({"status":"success","data":{"items":[{"id":"so-1","order_num":"SO-1",
                                   "status":"PAID","customer_name":"%1","business_currency":"NGN",
                                   "total_amount":1000}]}})"_s;
        const QStringList keys{u"dashboard"_s, u"inbox"_s,    u"pos"_s,       u"inventory"_s, u"suppliers"_s,
                               u"sales"_s,     u"salesrep"_s, u"quotes"_s,    u"customers"_s, u"campaigns"_s,
                               u"orders"_s,    u"billing"_s,  u"settings"_s};
        for (bool switching : {false, true}) {
            for (const QString& key : keys) {
                const QString path = key == u"inbox"_s    ? u"/api/chat/business/conversations"_s
                                     : key == u"orders"_s ? u"/api/business-orders"_s
                                                          : QString();
                const QString body = key == u"inbox"_s ? inbox : key == u"orders"_s ? orders : QString();
                QTest::newRow(qPrintable((switching ? u"switch, "_s : u"other user, "_s) + key))
                    << key << switching << path << body;
            }
        }
    }
    void businessTabs()
    {
        QFETCH(QString, key);
        QFETCH(bool, switchBusiness);
        QFETCH(QString, path);
        QFETCH(QString, body);
        // By business on a switch, by user otherwise.
        const QString claim = switchBusiness ? u"business_id"_s : u"sub"_s;
        serve({path.isEmpty() ? u"/nothing"_s : path, body}, claim);
        const QString first = switchBusiness ? u"b-alpha"_s : u"alice"_s;
        const QString next = switchBusiness ? u"b-bravo"_s : u"bob"_s;
        m_backend.on("POST", "/api/business/switch", [](const RecordedRequest& r) {
            const QString target = QJsonDocument::fromJson(r.body).object().value("business_id").toString();
            const QJsonObject answer{{"status", "success"}, {"access_token", tokenFor(u"alice"_s, target)}};
            return FakeResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        });

        signIn(u"alice"_s, u"b-alpha"_s);
        h = PageHarness::open({1200, 800}, u"/business-home"_s);
        QVERIFY(h);
        QVERIFY(showBusinessTab(key));
        bool sawFirst = false;
        if (!path.isEmpty())
            QVERIFY(waitShows(markerOf(first), {}, &sawFirst));
        const QList<QPointer<QObject>> controllers = controllersOf(businessTabPage());
        QVERIFY2(!controllers.isEmpty(), "the tab's page holds no controller");

        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        QVERIFY(home);
        if (switchBusiness) {
            home->startSwitchBusiness(u"b-bravo"_s);
            QTRY_COMPARE_WITH_TIMEOUT(SessionManager::getBusinessId(), u"b-bravo"_s, 10000);
            m_backend.clearLog();
        } else {
            home->startLogout();
            QTRY_VERIFY_WITH_TIMEOUT(!SessionManager::isLoggedIn(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s}, 10000);
            QVERIFY(h->waitIdle());
            signIn(u"bob"_s, u"b-alpha"_s);
            m_backend.clearLog();
            Navigator::instance()->replaceAll(u"/business-home"_s);
        }
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/business-home"_s}, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(showBusinessTab(key));
        // The first session's controllers are gone, the tab has its own.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(controllers.begin(), controllers.end(), [](const QPointer<QObject>& o) { return o.isNull(); }),
            10000);
        const QList<QPointer<QObject>> now = controllersOf(businessTabPage());
        QVERIFY(!now.isEmpty());
        if (path.isEmpty())
            return;
        QVERIFY2(waitShows(markerOf(next), markerOf(first), &sawFirst), "the tab did not load for the next session");
        QVERIFY2(!sawFirst, "the first session's data showed in the next");
        QVERIFY(allFrom(path, next, claim));
    }
};

VENDROVA_TEST_MAIN(TestSessionPages)
#include "tst_session_pages.moc"
