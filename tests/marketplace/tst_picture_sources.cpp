// Where pictures may come from, on every screen at once: the rule (http or
// https with a host, the program's resources, a file inside the media
// folder or the cache folder) and the real pages whose pictures come from
// answers or the cart file — the storefront's banner and logo, the listing
// page's pictures, the feed's cards, the search's store logos, the cart's
// lines and the order's rows — given a file:// address of a real picture
// outside those folders: nothing opens the file (watched with inotify) and
// the check records the address, while a picture from the backend and one
// from the media folder still load.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QQuickItem>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtTest>
#include <sys/inotify.h>
#include <unistd.h>

#include "catalogue_backend.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "generated_pictures.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "services/cart_service.h"
#include "services/media_upload_map.h"
#include "services/picture_source.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// Whether anything opened a file since the watch began (inotify IN_OPEN:
// any open, for reading or not, by this process or another).
class OpenWatch {
public:
    // Adds one watch on the given path at once, so only opens after construction count; if the
    // inotify instance or the watch cannot be made, valid() is false and the test stops at its
    // QVERIFY.
    explicit OpenWatch(const QString& path)
    {
        // Non-blocking, so reading an empty queue in opened() returns at once instead of waiting
        // for an event; close-on-exec keeps the descriptor out of any child process.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The mask also holds IN_ACCESS, so a read of the file queues an event as well as an open.
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    // Closing the inotify descriptor also drops the watch added on it.
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Both the instance and the watch must exist; a failed inotify_add_watch alone leaves m_watch
    // at -1.
    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Drains the queue and notes only that it held at least one event; the answer is sticky, so a
    // later call still returns true after the queue is empty.
    bool opened()
    {
        // Aligned for inotify_event records; a watch on a single file queues events without a
        // name, so several fit in one read.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // With IN_NONBLOCK a read of an empty queue returns -1 (EAGAIN), which ends the loop
            // like a zero read.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_seen;
            m_seen = true;
        }
    }

private:
    // -1 until inotify_init1 succeeds.
    int m_fd = -1;
    int m_watch = -1;
    // Set by the first non-empty read and never cleared.
    bool m_seen = false;
};

// The Image items in the window showing `source`.
QList<QQuickItem*> imagesOf(QQuickItem* root, const QString& source)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    // Matches on the exact text of the source URL, so the address must be spelled as the page set
    // it; inherits() also takes items whose class derives from QQuickImage.
    if (root->inherits("QQuickImage") && root->property("source").toUrl().toString() == source)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << imagesOf(child, source);
    return found;
}

// Lists the source text of each Image in the tree in depth-first order, with an empty string for
// an Image without a source.
QStringList sources(QQuickItem* root)
{
    QStringList found;
    if (!root)
        return found;
    if (root->inherits("QQuickImage"))
        found << root->property("source").toUrl().toString();
    for (QQuickItem* child : root->childItems())
        found << sources(child);
    return found;
}

// False while no Image shows the address yet, so the QTRY loops around it keep polling until the
// page has built and loaded the picture.
bool anyReady(QQuickItem* root, const QString& source)
{
    for (QQuickItem* image : imagesOf(root, source))
        if (image->property("status").toInt() == 1)   // Image.Ready
            return true;
    return false;
}
} // namespace

class TestPictureSources : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Made afresh in init() for each test, so listings and storefronts put into it do not carry
    // over.
    std::unique_ptr<CatalogueBackend> m_catalogue;
    // Reset in cleanup() before the app is reset, so the page goes away before the state it uses.
    std::unique_ptr<PageHarness> h;
    // Removed with its files when the test object is destroyed; holds the file the pages must
    // never open and the outside file of the rule rows.
    QTemporaryDir m_outside;
    QString m_secret;       // a real picture outside the program's folders
    QString m_secretUrl;

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        QVERIFY(m_outside.isValid());
        m_secret = m_outside.filePath(u"secret.png"_s);
        QFile file(m_secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Closed before any page runs, so the watch in everyPictureField sees only opens made
        // while a screen is tested.
        file.write(GeneratedPictures::png(3));
        file.close();
        m_secretUrl = QUrl::fromLocalFile(m_secret).toString();
        // After this, addresses under /pictures/ on the backend's origin are expected to load; the
        // witnesses below rely on it.
        GeneratedPictures::serve(m_backend);
    }
    void init()
    {
        // Emptied per test, so webAndMediaPicturesLoad counts only its own picture requests.
        m_backend.clearLog();
        m_catalogue = std::make_unique<CatalogueBackend>(m_backend, 4);
        // The home page's own requests get empty or failing answers, so only the data each test
        // puts in shows up.
        m_backend.on("GET", "/api/marketplace/featured-ads", 200, R"({"status":"success","data":[]})");
        m_backend.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        m_backend.on("GET", "/api/geo/detect-ip", 404, R"({"status":"error"})");
        // refused() then holds only the addresses turned down during this test.
        PictureSource::clearRefused();
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
    }

    // The rule, for the addresses a picture field can hold.
    void rule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        // Both folders are created here, so the rows for them test files that really exist.
        const QString media = MediaUploadMap::mediaFolder();
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(media) && QDir().mkpath(cache));
        const auto place = [](const QString& path) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(GeneratedPictures::png(1));
            return QUrl::fromLocalFile(path).toString();
        };
        const QString inMedia = place(media + u"/mine.png"_s);
        const QString inCache = place(cache + u"/kept.png"_s);
        const QString outside = place(m_outside.filePath(u"outside.png"_s));
        // A link left by an earlier run would make QFile::link fail.
        QFile::remove(media + u"/link.png"_s);
        // A link inside the media folder pointing at the outside file; its row expects a refusal,
        // so a path spelled under the media folder is not enough.
        QVERIFY(QFile::link(m_outside.filePath(u"outside.png"_s), media + u"/link.png"_s));
        QTest::newRow("https") << "https://cdn.example.org/a.png" << true;
        // Only the scheme is in capitals, and the row expects it accepted.
        QTest::newRow("http, capitals") << "HTTP://cdn.example.org/a.png" << true;
        // Refused though the scheme is allowed: http and https need a host.
        QTest::newRow("http without a host") << "http:///a.png" << false;
        QTest::newRow("resource") << "qrc:/assets/images/logo.png" << true;
        QTest::newRow("media folder") << inMedia << true;
        QTest::newRow("cache folder") << inCache << true;
        QTest::newRow("outside") << outside << false;
        QTest::newRow("system file") << "file:///etc/hostname" << false;
        QTest::newRow("link out of the media folder") << QUrl::fromLocalFile(media + u"/link.png"_s).toString() << false;
        // The text starts with the media folder but climbs out through ".." to the outside file,
        // and is refused like the link.
        QTest::newRow("dot-dot out of the media folder")
            << QUrl::fromLocalFile(media + u"/../../"_s + QDir(QDir::homePath()).relativeFilePath(m_outside.filePath(u"outside.png"_s)))
                   .toString()
            << false;
        QTest::newRow("missing in the media folder") << QUrl::fromLocalFile(media + u"/none.png"_s).toString() << false;
        // A file address with a host is refused even though its scheme is file.
        QTest::newRow("another computer's share") << "file://fileserver/share/a.png" << false;
        QTest::newRow("inline") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png" << false;
        QTest::newRow("drive letter") << "C:/Users/ada/a.png" << false;
        QTest::newRow("provider") << "image://anything/a.png" << false;
    }
    void rule()
    {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        // QUrl in its default tolerant mode, as a page gets it from a string.
        QCOMPARE(PictureSource::mayLoad(QUrl(address)), loads);
    }

    // Each screen given the outside file in one picture field and a picture
    // from the backend in another (the witness that the screen drew its
    // pictures): the witness loads; the outside file is refused by the
    // check where a screen handed it to an Image, shown nowhere, and never
    // opened.
    void everyPictureField_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* s : {"storefront banner", "storefront logo", "listing pictures", "feed card", "search store logo",
                              "cart line", "order row"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void everyPictureField()
    {
        QFETCH(QString, screen);
        // Set before any answer is prepared or page opened, so every open during the test counts.
        OpenWatch watch(m_secret);
        QVERIFY(watch.valid());
        const QString o = m_backend.origin();
        // Lives on the backend and must load; it proves the screen drew its pictures before the
        // secret is checked.
        const QString witness = o + u"/pictures/2.png"_s;
        QJsonObject one = CatalogueBackend::listing(1);
        QJsonObject two = CatalogueBackend::listing(2);
        if (screen.startsWith(u"storefront"_s)) {
            // The two storefront rows swap which of banner and logo holds the secret.
            const bool banner = screen.endsWith(u"banner"_s);
            m_catalogue->setStorefrontBusiness(QJsonObject{{"name", "Mama Put"},
                                                           {"subdomain", "shop1"},
                                                           {"banner_url", banner ? m_secretUrl : witness},
                                                           {"logo_url", banner ? witness : m_secretUrl}});
            h = PageHarness::openOver({1000, 800}, u"/marketplace-home"_s, u"/business-storefront"_s,
                                      {{u"slug"_s, u"shop1"_s}});
        } else if (screen == u"listing pictures"_s) {
            // Both the gallery and the single picture field hold the secret, with the witness as
            // the gallery's second picture.
            one["media_urls"] = QJsonArray{m_secretUrl, witness};
            one["image_url"] = m_secretUrl;
            m_catalogue->putListing(one);
            h = PageHarness::openOver({1000, 800}, u"/marketplace-home"_s, u"/marketplace-listing-detail"_s,
                                      {{u"listing_id"_s, u"L1"_s}});
        } else if (screen == u"feed card"_s) {
            one["image_url"] = m_secretUrl;
            two["image_url"] = witness;
            m_catalogue->putListing(one);
            m_catalogue->putListing(two);
            // One feed card gets the secret and the other the witness.
            h = PageHarness::open({1200, 800}, u"/marketplace-home"_s);
        } else if (screen == u"search store logo"_s) {
            const QJsonArray stores{QJsonObject{{"id", "b1"}, {"name", "Mama Put"}, {"subdomain", "shop1"}, {"logo_url", m_secretUrl}},
                                    QJsonObject{{"id", "b2"}, {"name", "Gadget Hub"}, {"subdomain", "hub"}, {"logo_url", witness}}};
            m_backend.on("GET", "/api/marketplace/business/search", 200,
                         QJsonDocument(QJsonObject{{"status", "success"}, {"data", stores}}).toJson());
            h = PageHarness::open({1400, 800}, u"/marketplace-home"_s);
            QVERIFY(h);
            MarketplaceHomeController* home = nullptr;
            // The assignment inside the condition keeps the controller once it is registered;
            // startSearch is called only after that.
            QTRY_VERIFY_WITH_TIMEOUT((home = ServiceRegistry::instance().find<MarketplaceHomeController>()), 10000);
            home->startSearch(u"rice"_s);
        } else if (screen == u"cart line"_s) {
            // The lines as read back from the cart file.
            QTemporaryDir dir;
            // dir lives to the end of the test, so the cart file stays while the page reads it.
            const QString path = dir.filePath(u"cart.json"_s);
            one["image_url"] = m_secretUrl;
            two["image_url"] = witness;
            {
                // The writer is destroyed at the end of this block, before a second CartService on
                // the same path is registered for the page.
                CartService writer(path);
                QVERIFY(writer.addToCart(one.toVariantMap()) && writer.addToCart(two.toVariantMap()));
            }
            ServiceRegistry::instance().put(new CartService(path), true);
            h = PageHarness::openOver({1000, 800}, u"/marketplace-home"_s, u"/marketplace-cart"_s);
        } else if (screen == u"order row"_s) {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // Tokens set before the page opens, so its order request is made in a session.
            SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
            SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
            // SECRET and WITNESS are replaced in the finished text, so the addresses go in without
            // quoting inside the raw string.
            m_backend.on("GET", "/api/marketplace/my-orders/ord-1", 200,
                         pagecheck::J(R"({'status':'success','data':{'id':'ord-1','order_num':'ORD-1','status':'PAID',
                           'checkout_currency':'NGN','total_amount':900,'created_at':'2025-03-05T15:07:00Z',
                           'sub_orders':[{'id':'so-1','order_id':'ord-1','business_name':'Ada','status':'PAID',
                           'total_amount':900,'items':[{'listing_name':'Rice','unit_price_at_sale':450,
                           'line_total':900,'quantity':2,'media_url':'SECRET'},{'listing_name':'Beans',
                           'unit_price_at_sale':450,'line_total':450,'quantity':1,'media_url':'WITNESS'}]}]}})")
                             .replace("SECRET", m_secretUrl.toUtf8())
                             .replace("WITNESS", witness.toUtf8()));
            h = PageHarness::openOver({900, 900}, u"/marketplace-home"_s, u"/customer-order-detail"_s,
                                      {{u"order_id"_s, u"ord-1"_s}});
        }
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(anyReady(h->window()->contentItem(), witness), 10000);
        // Lets pending work settle after the witness loaded, so a late load of the secret would
        // show in the checks below.
        QVERIFY(h->waitIdle());
        // A screen may drop the address before any Image gets it; then the list is empty and only
        // the watch check applies.
        const QList<QQuickItem*> handed = imagesOf(h->window()->contentItem(), m_secretUrl);
        for (QQuickItem* image : handed)
            QVERIFY(image->property("status").toInt() != 1);   // not Ready
        // Checked only when an Image got the address, since a screen that never hands it on never
        // asks the check.
        if (!handed.isEmpty())
            QVERIFY(PictureSource::refused().contains(m_secretUrl));
        // Read last, after the page settled, so an open at any point of the test is seen.
        QVERIFY2(!watch.opened(), "the picture outside the program's folders was opened");
    }

    // The same screen shows a picture from the backend and one from the
    // media folder (a picked picture).
    void webAndMediaPicturesLoad()
    {
        QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
        const QString picked = MediaUploadMap::mediaFolder() + u"/picked.png"_s;
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(GeneratedPictures::png(4));
        file.close();
        const QString mediaUrl = QUrl::fromLocalFile(picked).toString();
        const QString webUrl = m_backend.origin() + u"/pictures/9.png"_s;
        m_catalogue->setStorefrontBusiness(QJsonObject{
            {"name", "Mama Put"}, {"subdomain", "shop1"}, {"banner_url", webUrl}, {"logo_url", mediaUrl}});
        h = PageHarness::openOver({1000, 800}, u"/marketplace-home"_s, u"/business-storefront"_s,
                                  {{u"slug"_s, u"shop1"_s}});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(anyReady(h->window()->contentItem(), webUrl), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(anyReady(h->window()->contentItem(), mediaUrl), 10000);
        // At least one GET proves the web picture came over the network.
        QVERIFY(m_backend.count(u"GET"_s, u"/pictures/9.png"_s) >= 1);
        // Neither the web nor the media address is turned down.
        QVERIFY(PictureSource::refused().isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestPictureSources)
#include "tst_picture_sources.moc"
