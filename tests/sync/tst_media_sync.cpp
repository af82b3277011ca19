// The media upload against the fake backend with a real database file and
// real files: what is uploaded (only files inside the media folder), how the
// URLs are written back, that a file is uploaded once even when the push
// meets it too, and when a run starts or does nothing.

#include "sync_fixture.h"

#include "core/async.h"
#include "engine/method_channel.h"
#include "services/sync/media_sync_service.h"
#include "services/media_upload_map.h"
#include "services/platform/connectivity.h"
#include "services/platform/platform_channels.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

const QString kUpload = QStringLiteral("/api/business/media/upload");
const QDateTime kStamp(QDate(2026, 2, 1), QTime(8, 0, 0));

QString jsonList(const QStringList& entries)
{
    Json list = Json::array();
    for (const QString& e : entries)
        list.push_back(e.toStdString());
    return QString::fromStdString(list.dump());
}

} // namespace

class TestMediaSync : public QObject {
    Q_OBJECT
    SyncFixture f;
    engine::BinaryMessenger* messenger = nullptr;
    QStringList connectivity{QStringLiteral("wifi")};
    bool connectivityFails = false;
    MediaSyncService* media = nullptr;
    std::unique_ptr<QTemporaryDir> outside;

    QString mediaPath(const QString& name) const { return QDir(MediaUploadMap::mediaFolder()).filePath(name); }
    QString writeFile(const QString& path, const QByteArray& content)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        out.write(content);
        return path;
    }
    QString writeMedia(const QString& name, const QByteArray& content = "DATA")
    {
        return writeFile(mediaPath(name), content);
    }
    void insertListing(const QString& id, const QString& mediaUrls, const QString& business = QStringLiteral("b1"))
    {
        awaitTask(f.db->insert(f.db->listings(),
                               ListingsCompanion::insert(id, business, QStringLiteral("PRODUCT"),
                                                         QStringLiteral("FIXED"), QStringLiteral("Rice"), 100.0,
                                                         mediaUrls, kStamp, kStamp)));
    }
    LocalListing listing(const QString& id)
    {
        Query q;
        q.where = f.db->listings().id.equals(id);
        return *awaitTask(f.db->selectSingle(f.db->listings(), q));
    }
    // Uploads answer with a URL made from the file's name, after `delay`.
    void answerUploads(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        f.backend->on(QStringLiteral("POST"), kUpload, [delay](const RecordedRequest& r) {
            Json body = Json::object();
            body["status"] = "success";
            body["url"] = "https://cdn/" + (r.parts.isEmpty() ? std::string() : r.parts[0].fileName.toStdString());
            FakeResponse out{200, QByteArray::fromStdString(body.dump())};
            out.delay = delay;
            return out;
        });
    }
    int uploads() const { return f.backend->count(QStringLiteral("POST"), kUpload); }
    void run() { awaitTask(media->_syncMedia()); }

private slots:
    void init()
    {
        f.setUp(false);
        // A member of the business whose listings the tests store.
        SyncFixture::signInAs(QStringLiteral("u1/b1"));
        messenger = new engine::BinaryMessenger();
        messenger->setHandler(QStringLiteral("connectivity"),
                              [this](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
                                  if (connectivityFails)
                                      r->error(QStringLiteral("unavailable"), QStringLiteral("no monitor"));
                                  else
                                      r->success(connectivity);
                              });
        PlatformChannels::setMessenger(messenger);
        Connectivity::instance()->listen();
        connectivity = {QStringLiteral("wifi")};
        connectivityFails = false;
        MediaUploadMap::instance()->clear();
        QDir(MediaUploadMap::mediaFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
        outside = std::make_unique<QTemporaryDir>();
        media = new MediaSyncService(f.db, std::chrono::milliseconds(50));
        answerUploads();
    }
    void cleanup()
    {
        delete media;
        media = nullptr;
        PlatformChannels::setMessenger(nullptr);
        delete messenger;
        messenger = nullptr;
        outside.reset();
        f.tearDown();
    }

    void uploadsLocalEntries();
    void onlyFilesInsideTheMediaFolder_data();
    void onlyFilesInsideTheMediaFolder();
    void failedUploadKeepsThePath();
    void writeKeepsChangesMadeDuringTheRun();
    void pushAndMediaUploadAFileOnce();
    void aFileThePushUploadedIsNotUploadedAgain();
    void signedOutDoesNothing();
    void offlineRunMakesNoRequest();
    void nothingToUpload();
    void secondTriggerIsDropped();
    void signOutDuringARunEndsIt();
    void onlyTheSessionsBusiness();
    void connectivityFailureEndsTheRun();
    void triggers();
};

// Local entries become URLs in their place; web URLs, lists that are not
// JSON and empty lists are left alone; updated_at stays and nothing is
// queued.
void TestMediaSync::uploadsLocalEntries()
{
    const QString a = writeMedia(QStringLiteral("a.png"), "AAAA");
    const QString b = writeMedia(QStringLiteral("b.png"), "BBBB");
    insertListing(QStringLiteral("L1"), jsonList({QStringLiteral("https://cdn/old.png"), a, QStringLiteral("http://x/y.png"), b}));
    insertListing(QStringLiteral("L2"), QStringLiteral("not json"));
    insertListing(QStringLiteral("L3"), QStringLiteral("[]"));
    insertListing(QStringLiteral("L4"), jsonList({QStringLiteral("https://cdn/only.png")}));
    QStringList seen;
    connect(media, &MediaSyncService::syncMessageChanged, this, [&] { seen << media->syncMessage(); });

    run();

    QCOMPARE(uploads(), 2);
    const auto requests = f.backend->requestsTo(QStringLiteral("POST"), kUpload);
    QCOMPARE(requests[0].parts.size(), 1);
    QCOMPARE(requests[0].parts[0].name, QStringLiteral("file"));
    QCOMPARE(requests[0].parts[0].content, QByteArray("AAAA"));
    QVERIFY(requests[0].header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")));
    const LocalListing l1 = listing(QStringLiteral("L1"));
    QCOMPARE(l1.mediaUrls, jsonList({QStringLiteral("https://cdn/old.png"), QStringLiteral("https://cdn/a.png"),
                                     QStringLiteral("http://x/y.png"), QStringLiteral("https://cdn/b.png")}));
    QCOMPARE(l1.updatedAt, kStamp);
    QCOMPARE(listing(QStringLiteral("L2")).mediaUrls, QStringLiteral("not json"));
    QCOMPARE(listing(QStringLiteral("L4")).mediaUrls, jsonList({QStringLiteral("https://cdn/only.png")}));
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService updated listing L1 media URLs.")), 1);
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService updated listing")), 1);
    QCOMPARE(seen, (QStringList{QStringLiteral("Preparing media sync..."), QStringLiteral("Uploading media..."), QString()}));
    QVERIFY(!media->isSyncing());
    QCOMPARE(media->syncProgress(), 1.0);
}

void TestMediaSync::onlyFilesInsideTheMediaFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("uploaded");
    QTest::newRow("inside") << "inside" << true;
    QTest::newRow("inside, through a relative step") << "dotted-inside" << true;
    QTest::newRow("link inside pointing inside") << "link-inside" << true;
    QTest::newRow("outside") << "outside" << false;
    QTest::newRow("escape with ..") << "escape" << false;
    QTest::newRow("link inside pointing outside") << "link-outside" << false;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("the media folder itself") << "folder" << false;
    QTest::newRow("upper-case HTTP is a path") << "HTTP" << false;
}

// Only a file whose canonical path lies inside the media folder is read and
// uploaded; any other entry stays as it is, and the listing is not written.
void TestMediaSync::onlyFilesInsideTheMediaFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, uploaded);
    const QString secret = writeFile(outside->filePath(QStringLiteral("secret.png")), "SECRET");
    const QString inside = writeMedia(QStringLiteral("in.png"), "INSIDE");
    QString entry;
    if (kind == "inside") {
        entry = inside;
    } else if (kind == "dotted-inside") {
        QVERIFY(QDir().mkpath(mediaPath(QStringLiteral("sub"))));
        entry = mediaPath(QStringLiteral("sub/../in.png"));
    } else if (kind == "link-inside") {
        entry = mediaPath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(inside, entry));
    } else if (kind == "outside") {
        entry = secret;
    } else if (kind == "escape") {
        const QString copy = writeFile(QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("../escaped.png")), "SECRET");
        entry = mediaPath(QStringLiteral("../escaped.png"));
        QVERIFY(QFile::exists(copy));
    } else if (kind == "link-outside") {
        entry = mediaPath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(secret, entry));
    } else if (kind == "missing") {
        entry = mediaPath(QStringLiteral("gone.png"));
    } else if (kind == "folder") {
        entry = MediaUploadMap::mediaFolder();
    } else {
        entry = QStringLiteral("HTTP://cdn/x.png");
    }
    const QString stored = jsonList({entry});
    insertListing(QStringLiteral("L1"), stored);

    run();

    QCOMPARE(uploads(), uploaded ? 1 : 0);
    for (const auto& r : f.backend->requests())
        QVERIFY(!r.parts.isEmpty() && r.parts[0].content != "SECRET");
    const LocalListing row = listing(QStringLiteral("L1"));
    QCOMPARE(row.mediaUrls, uploaded ? jsonList({QStringLiteral("https://cdn/in.png")}) : stored);
    QCOMPARE(row.updatedAt, kStamp);
    if (!uploaded)
        QCOMPARE(f.logCount(QStringLiteral("MediaSyncService upload failed for ") + entry + QStringLiteral(": ")), 1);
    // With nothing it may upload, the run shows no upload.
    QCOMPARE(media->syncMessage(), QString());
}

// A refused upload keeps the path in place (to be tried at the next run);
// the uploaded neighbour is replaced; a row whose only upload failed is not
// written at all.
void TestMediaSync::failedUploadKeepsThePath()
{
    const QString good = writeMedia(QStringLiteral("good.png"));
    const QString bad = writeMedia(QStringLiteral("bad.png"));
    f.backend->on(QStringLiteral("POST"), kUpload, [](const RecordedRequest& r) {
        if (r.parts.value(0).fileName == QLatin1String("bad.png"))
            return FakeResponse{200, R"({"status":"error","message":"too big"})"};
        return FakeResponse{200, R"({"status":"success","url":"https://cdn/good.png"})"};
    });
    insertListing(QStringLiteral("L1"), jsonList({good, bad}));
    insertListing(QStringLiteral("L2"), jsonList({bad}));
    run();
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({QStringLiteral("https://cdn/good.png"), bad}));
    QCOMPARE(listing(QStringLiteral("L2")).mediaUrls, jsonList({bad}));
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService updated listing")), 1);
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService upload failed for ") + bad + QStringLiteral(": ")), 2);
    // The next run tries the failed file again (for both listings), not the
    // uploaded one.
    f.backend->clearLog();
    run();
    QCOMPARE(uploads(), 2);
    for (const auto& r : f.backend->requests())
        QCOMPARE(r.parts[0].fileName, QStringLiteral("bad.png"));
}

// The write reads the row again: an entry added while the files went up is
// kept, and only the uploaded entry is replaced.
void TestMediaSync::writeKeepsChangesMadeDuringTheRun()
{
    const QString a = writeMedia(QStringLiteral("a.png"));
    insertListing(QStringLiteral("L1"), jsonList({a}));
    answerUploads(std::chrono::milliseconds(1500));
    bool done = false;
    connect(media, &MediaSyncService::runFinished, this, [&] { done = true; });
    startDetached(media->_syncMedia(), QStringLiteral("test"));
    QVERIFY(f.backend->waitForRequests(1, 10000));
    ListingsCompanion edit;
    edit.mediaUrls = jsonList({QStringLiteral("https://cdn/new-first.png"), a, QStringLiteral("https://cdn/added.png")});
    awaitTask(f.db->update(f.db->listings(), f.db->listings().id.equals(QStringLiteral("L1")), edit));
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    const LocalListing row = listing(QStringLiteral("L1"));
    QCOMPARE(row.mediaUrls, jsonList({QStringLiteral("https://cdn/new-first.png"), QStringLiteral("https://cdn/a.png"),
                                      QStringLiteral("https://cdn/added.png")}));
    QCOMPARE(row.updatedAt, kStamp);
}

// The push's media step and the media run meet the same file at the same
// time (a connectivity change starts both): it is uploaded once, and both
// use its URL.
void TestMediaSync::pushAndMediaUploadAFileOnce()
{
    const QString a = writeMedia(QStringLiteral("a.png"));
    insertListing(QStringLiteral("L1"), jsonList({a}));
    Json payload = Json::object();
    payload["media_urls"] = jsonList({a}).toStdString();
    f.enqueue(QStringLiteral("listings"), QStringLiteral("UPDATE"), QStringLiteral("L1"),
              QByteArray::fromStdString(payload.dump()));
    answerUploads(std::chrono::milliseconds(600));
    f.backend->on(QStringLiteral("PUT"), QStringLiteral("/api/listings/L1"), 200, R"({"status":"success"})");
    bool mediaDone = false;
    connect(media, &MediaSyncService::runFinished, this, [&] { mediaDone = true; });
    startDetached(media->_syncMedia(), QStringLiteral("test"));
    QVERIFY(f.push());
    QTRY_VERIFY_WITH_TIMEOUT(mediaDone, 10000);
    QCOMPARE(uploads(), 1);
    const auto puts = f.backend->requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/listings/L1"));
    QCOMPARE(puts.size(), 1);
    const QByteArray sent = R"({"media_urls":"[\"https://cdn/a.png\"]"})";
    QCOMPARE(puts[0].body, sent);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({QStringLiteral("https://cdn/a.png")}));
    QCOMPARE(f.queue().size(), 0);
}

// A file the push uploaded for one listing is not uploaded again by the
// media run for another listing that holds the same file.
void TestMediaSync::aFileThePushUploadedIsNotUploadedAgain()
{
    const QString a = writeMedia(QStringLiteral("a.png"));
    insertListing(QStringLiteral("L2"), jsonList({a}));
    Json payload = Json::object();
    payload["name"] = "Rice";
    payload["media_urls"] = jsonList({a}).toStdString();
    f.enqueue(QStringLiteral("listings"), QStringLiteral("INSERT"), QStringLiteral("L1"),
              QByteArray::fromStdString(payload.dump()));
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/listings"), 200, R"({"status":"success"})");
    QVERIFY(f.push());
    QCOMPARE(uploads(), 1);
    run();
    QCOMPARE(uploads(), 1);
    QCOMPARE(listing(QStringLiteral("L2")).mediaUrls, jsonList({QStringLiteral("https://cdn/a.png")}));
    // And the other way round: what the media run uploaded, the push reuses.
    const QString b = writeMedia(QStringLiteral("b.png"));
    insertListing(QStringLiteral("L3"), jsonList({b}));
    run();
    QCOMPARE(uploads(), 2);
    payload["media_urls"] = jsonList({b}).toStdString();
    f.enqueue(QStringLiteral("listings"), QStringLiteral("INSERT"), QStringLiteral("L4"),
              QByteArray::fromStdString(payload.dump()));
    QVERIFY(f.push());
    QCOMPARE(uploads(), 2);
    const auto posts = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/listings"));
    QCOMPARE(Json::parse(posts.last().body.toStdString())["media_urls"].get<std::string>(),
             jsonList({QStringLiteral("https://cdn/b.png")}).toStdString());
}

// Signed out, a run does nothing at all: no request, no busy state.
void TestMediaSync::signedOutDoesNothing()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("a.png"))}));
    SessionManager::clearSession();
    QVERIFY(!SessionManager::isLoggedIn());
    QSignalSpy busy(media, &MediaSyncService::isSyncingChanged);
    run();
    QCOMPARE(busy.count(), 0);
    QCOMPARE(f.backend->requests().size(), 0);
    QCOMPARE(media->syncProgress(), 0.0);
    QCOMPARE(f.logCount(QStringLiteral("Skipping media sync: User is not logged in.")), 1);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({mediaPath(QStringLiteral("a.png"))}));
}

void TestMediaSync::offlineRunMakesNoRequest()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("a.png"))}));
    connectivity = {QStringLiteral("none")};
    QSignalSpy busy(media, &MediaSyncService::isSyncingChanged);
    run();
    QCOMPARE(busy.count(), 2);
    QCOMPARE(f.backend->requests().size(), 0);
    QVERIFY(!media->isSyncing());
    QCOMPARE(media->syncProgress(), 1.0);
    QCOMPARE(media->syncMessage(), QString());
}

void TestMediaSync::nothingToUpload()
{
    insertListing(QStringLiteral("L1"), jsonList({QStringLiteral("https://cdn/a.png")}));
    run();
    QCOMPARE(f.backend->requests().size(), 0);
    QCOMPARE(media->syncMessage(), QString());
    QCOMPARE(media->syncProgress(), 1.0);
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService")), 0);
}

// A trigger during a run is dropped, not remembered.
void TestMediaSync::secondTriggerIsDropped()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("a.png"))}));
    answerUploads(std::chrono::milliseconds(500));
    int finished = 0;
    connect(media, &MediaSyncService::runFinished, this, [&] { ++finished; });
    startDetached(media->_syncMedia(), QStringLiteral("test"));
    QVERIFY(media->isSyncing());
    QCOMPARE(media->syncProgress(), 0.0);
    run();   // returns at once
    QCOMPARE(finished, 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
    QTest::qWait(200);
    QCOMPARE(finished, 1);
    QCOMPARE(uploads(), 1);
}

// A run belongs to the session it started in: a sign-out while a file goes
// up ends it at once (the indicator is free), the answer that comes later
// writes nothing, no further file goes with the next user's token, and the
// next user's run starts.
void TestMediaSync::signOutDuringARunEndsIt()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("a.png")), writeMedia(QStringLiteral("b.png"))}));
    answerUploads(std::chrono::milliseconds(500));
    int finished = 0;
    connect(media, &MediaSyncService::runFinished, this, [&] { ++finished; });
    bool done = false;
    [](MediaSyncService* m, bool* d) -> QCoro::Task<void> {
        co_await m->_syncMedia();
        *d = true;
    }(media, &done);
    QTRY_COMPARE_WITH_TIMEOUT(uploads(), 1, 10000);
    SessionManager::clearSession();
    QVERIFY(!media->isSyncing());
    QCOMPARE(finished, 1);
    QCOMPARE(media->syncMessage(), QString());
    SyncFixture::signInAs(QStringLiteral("u2/b1"));   // the next member
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QTest::qWait(200);
    // The first file's answer was dropped and the second file never sent.
    QCOMPARE(uploads(), 1);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls,
             jsonList({mediaPath(QStringLiteral("a.png")), mediaPath(QStringLiteral("b.png"))}));
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService updated listing")), 0);
    // The next user's run is not held up by the ended one. (The file that
    // went up is known by its URL and is not sent again.)
    answerUploads();
    run();
    QCOMPARE(uploads(), 2);
    QCOMPARE(finished, 2);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls,
             jsonList({QStringLiteral("https://cdn/a.png"), QStringLiteral("https://cdn/b.png")}));
}

// A run uploads only the pictures of the business signed in, with its
// member's token: the admin of one business leaves a listing whose picture
// has not gone up and signs out; a cashier of another business who only
// signs in uploads their own business's picture, never the first one's
// (which would be stored under the wrong business); a session without a
// business uploads nothing; the first business's next member uploads it.
void TestMediaSync::onlyTheSessionsBusiness()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("first.png"))}), QStringLiteral("b1"));
    insertListing(QStringLiteral("L2"), jsonList({writeMedia(QStringLiteral("second.png"))}), QStringLiteral("b2"));
    const auto uploaded = [this] {
        QStringList out;
        for (const RecordedRequest& r : f.backend->requestsTo(QStringLiteral("POST"), kUpload))
            out << (r.parts.isEmpty() ? QString() : r.parts[0].fileName) + QStringLiteral(" as ")
                       + r.header(QStringLiteral("authorization"));
        return out;
    };
    SessionManager::clearSession();
    SyncFixture::signInAs(QStringLiteral("u3/b2"));
    const QString cashier = SessionManager::getAuth();
    run();
    QCOMPARE(uploaded(), QStringList{QStringLiteral("second.png as Bearer ") + cashier});
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({mediaPath(QStringLiteral("first.png"))}));
    QCOMPARE(listing(QStringLiteral("L2")).mediaUrls, jsonList({QStringLiteral("https://cdn/second.png")}));

    // A shopper (no business) uploads nothing.
    SessionManager::clearSession();
    SyncFixture::signInAs(QStringLiteral("u4"));
    run();
    QCOMPARE(uploads(), 1);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({mediaPath(QStringLiteral("first.png"))}));

    SessionManager::clearSession();
    SyncFixture::signInAs(QStringLiteral("u5/b1"));
    const QString member = SessionManager::getAuth();
    run();
    QCOMPARE(uploaded().size(), 2);
    QCOMPARE(uploaded().last(), QStringLiteral("first.png as Bearer ") + member);
    QCOMPARE(listing(QStringLiteral("L1")).mediaUrls, jsonList({QStringLiteral("https://cdn/first.png")}));
}

// An error of the run itself ends it with "Media sync failed", which stays
// until the next run begins.
void TestMediaSync::connectivityFailureEndsTheRun()
{
    insertListing(QStringLiteral("L1"), jsonList({writeMedia(QStringLiteral("a.png"))}));
    connectivityFails = true;
    run();
    QCOMPARE(f.backend->requests().size(), 0);
    QVERIFY(!media->isSyncing());
    QCOMPARE(media->syncProgress(), 1.0);
    QCOMPARE(media->syncMessage(), QStringLiteral("Media sync failed"));
    QCOMPARE(f.logCount(QStringLiteral("MediaSyncService error: ")), 1);
    connectivityFails = false;
    run();
    QCOMPARE(media->syncMessage(), QString());
    QCOMPARE(uploads(), 1);
}

// A first run follows onInit after the given delay; later runs follow the
// connectivity reports that say online.
void TestMediaSync::triggers()
{
    const QString a = writeMedia(QStringLiteral("a.png"));
    insertListing(QStringLiteral("L1"), jsonList({a}));
    int finished = 0;
    connect(media, &MediaSyncService::runFinished, this, [&] { ++finished; });
    media->onInit();
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
    QCOMPARE(uploads(), 1);

    insertListing(QStringLiteral("L2"), jsonList({writeMedia(QStringLiteral("b.png"))}));
    auto report = [&](const QStringList& kinds) {
        messenger->send(QStringLiteral("connectivity/status"), engine::MethodCall{QStringLiteral("changed"), kinds},
                        [](bool, QVariant, QString, QString) {});
    };
    report({QStringLiteral("none")});
    QTest::qWait(300);
    QCOMPARE(finished, 1);
    report({QStringLiteral("ethernet")});
    QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 10000);
    QCOMPARE(uploads(), 2);
    QCOMPARE(listing(QStringLiteral("L2")).mediaUrls, jsonList({QStringLiteral("https://cdn/b.png")}));
}

VENDROVA_TEST_MAIN(TestMediaSync)
#include "tst_media_sync.moc"
