// The program's files are its user's alone: the services started in a test
// HOME (with the usual umask 022, so nothing comes from the process's
// default) make their files 0600 and their folders 0700 — the database and
// its journal, the profile's lock, the preferences, the cart, the network
// cache, the price list's picture cache, the media copies and a saved price
// list; files an earlier version left readable are made private when opened.
#include <QFileInfo>
#include <QDirIterator>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QSettings>
#include <QtTest>
#include <qcoro/qcoronetworkreply.h>
#include <sys/stat.h>

#include "await_task.h"
#include "catalogue_backend.h"
#include "api/engine_network.h"
#include "core/private_files.h"
#include "core/service_registry.h"
#include "core/single_instance.h"
#include "fake_backend.h"
#include "generated_pictures.h"
#include "services/cart_service.h"
#include "services/media_upload_map.h"
#include "services/wholesale_pdf_service.h"
#include "services/wholesale_picture_cache.h"
#include "storage/database/app_database.h"
#include "storage/database/database_executor.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
QString home()
{
    return QDir::homePath();
}

// The mode bits of `path` (lstat: a link is not followed), or -1.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode)
{
    return mode < 0 ? u"missing"_s : u"0"_s + QString::number(mode, 8);
}
} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    SingleInstance* m_instance = nullptr;
    QString m_savedPdf;
    int m_journalMode = -1;

private slots:
    void initTestCase()
    {
        // What a desktop session usually gives: without the explicit modes
        // every file would be 0644 and every folder 0755.
        ::umask(022);
        QVERIFY(home().startsWith(QDir::tempPath()) || home().contains(u"tmp"_s));
        startEveryService();
    }

    // Each file and folder the services made, by its path below HOME.
    void madePrivate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mode");
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const auto row = [](const QString& path, int mode) {
            QTest::newRow(qPrintable(QDir(home()).relativeFilePath(path))) << path << mode;
        };
        row(documents + u"/vendrova.db"_s, 0600);
        row(documents + u"/vendrova.lock"_s, 0600);
        row(MediaUploadMap::mediaFolder(), 0700);
        row(config + u"/Vendrova"_s, 0700);
        row(config + u"/Vendrova/preferences.ini"_s, 0600);
        row(data, 0700);
        row(data + u"/cart.json"_s, 0600);
        row(cache, 0700);
        row(AppNetworkAccessManager::cacheDirectory(), 0700);
        row(WholesalePictureCache::directory(), 0700);
        row(m_savedPdf, 0600);
    }
    void madePrivate()
    {
        QFETCH(QString, path);
        QFETCH(int, mode);
        QCOMPARE(octal(modeOf(path)), octal(mode));
    }

    // The journal, which exists only while a write is under way.
    void journalPrivate() { QCOMPARE(octal(m_journalMode), u"0600"_s); }

    // Every other file the services made below HOME: the media copy, the
    // cache entries, a journal left open. None can be reached by another
    // user: it is private itself, or lies in a folder of the program's
    // that is (the disk cache's own inner folders, made by Qt).
    void nothingElseReadable()
    {
        QStringList open;
        int files = 0;
        QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // The user's documents folder (the test's HOME has one) keeps
            // its mode: the database and the lock in it are private.
            if (path == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                continue;
            if (info.isFile())
                ++files;
            const int mode = modeOf(path);
            const bool privateItself = (mode & 077) == 0;
            bool behindPrivateFolder = false;
            for (QDir up = info.dir(); up.absolutePath().startsWith(home() + u'/'); up.cdUp()) {
                if ((modeOf(up.absolutePath()) & 077) == 0 && up.absolutePath() != home()) {
                    behindPrivateFolder = true;
                    break;
                }
            }
            if (!privateItself && !behindPrivateFolder)
                open << QDir(home()).relativeFilePath(path) + u" "_s + octal(mode);
            if (info.isFile() && !privateItself && !path.startsWith(AppNetworkAccessManager::cacheDirectory()))
                open << QDir(home()).relativeFilePath(path) + u" (a file not 0600) "_s + octal(mode);
        }
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u'\n')));
        // The cart, database, lock, preferences, media copy, two cache
        // entries and the price list at least.
        QVERIFY2(files >= 8, qPrintable(QString::number(files)));
    }

    // The files an earlier version made 0644 (and its folders 0755) are the
    // user's alone once the program opens them again.
    void earlierFilesMadePrivate()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(u"old"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString db = folder + u"/vendrova.db"_s;
        {
            AppDatabase first(db);
            QCOMPARE(journalDuringWrite(first, db), 0600);
        }
        QVERIFY(QFile::setPermissions(db, QFileDevice::Permissions(0x6644)));   // 0644
        QCOMPARE(modeOf(db), 0644);
        AppDatabase again(db);
        // Its journal takes the database's mode: 0600 once it is opened.
        QCOMPARE(octal(journalDuringWrite(again, db)), u"0600"_s);
        QCOMPARE(octal(modeOf(db)), u"0600"_s);

        // A folder of the program's own is made 0700 again; one that is
        // not (the documents folder) keeps its mode.
        const QString own = dir.filePath(u"own"_s);
        const QString users = dir.filePath(u"users"_s);
        QVERIFY(QDir().mkpath(own) && QDir().mkpath(users));
        QVERIFY(PrivateFiles::makeFolder(own));
        QVERIFY(PrivateFiles::makeFolder(users, false));
        QCOMPARE(octal(modeOf(own)), u"0700"_s);
        QCOMPARE(octal(modeOf(users)), u"0755"_s);
        // Every folder it makes is 0700, the ones above too.
        QVERIFY(PrivateFiles::makeFolder(users + u"/a/b"_s, false));
        QCOMPARE(octal(modeOf(users + u"/a"_s)), u"0700"_s);
        QCOMPARE(octal(modeOf(users + u"/a/b"_s)), u"0700"_s);

        // A file written over one that was 0644 is 0600 afterwards.
        const QString cart = dir.filePath(u"cart.json"_s);
        QFile old(cart);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{}");
        old.close();
        QCOMPARE(modeOf(cart), 0644);
        QVERIFY(PrivateFiles::write(cart, "{\"lines\":[]}"));
        QCOMPARE(octal(modeOf(cart)), u"0600"_s);
    }

    void cleanupTestCase()
    {
        delete m_instance;
        ServiceRegistry::instance().reset();
    }

private:
    // The mode of the database's journal while a write is under way (the
    // journal exists only then).
    static int journalDuringWrite(AppDatabase& db, const QString& path)
    {
        return awaitTask(db.transaction([path](DatabaseExecutor& e) {
            e.execute(u"CREATE TABLE IF NOT EXISTS probe (x INTEGER)"_s);
            e.execute(u"INSERT INTO probe VALUES (1)"_s);
            return modeOf(path + u"-journal"_s);
        }));
    }

    void startEveryService()
    {
        // The profile's lock and the database beside it, with a write.
        m_instance = new SingleInstance(SingleInstance::profileFolder());
        QVERIFY(m_instance->acquire());
        auto* db = new AppDatabase(DatabaseExecutor::defaultPath());
        ServiceRegistry::instance().put<AppDatabase>(db, true);
        m_journalMode = journalDuringWrite(*db, DatabaseExecutor::defaultPath());

        // The preferences.
        QSettings* prefs = SessionManager::preferences();
        QVERIFY(prefs);
        prefs->setValue(u"email"_s, u"ada@example.org"_s);
        prefs->sync();
        QCOMPARE(prefs->status(), QSettings::NoError);

        // The cart.
        CartService cart(CartService::defaultFilePath());
        QVERIFY(cart.addToCart(CatalogueBackend::listing(1).toVariantMap()));
        QTRY_VERIFY(QFile::exists(CartService::defaultFilePath()));

        // The network cache, with a picture the backend lets it keep.
        const QByteArray png = GeneratedPictures::png(1);
        m_backend.on("GET", "/kept.png", [png](const RecordedRequest&) {
            FakeResponse r{200, png, u"image/png"_s};
            r.headers = {{"Cache-Control", "max-age=3600"}};
            return r;
        });
        {
            AppNetworkAccessManager network;
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(m_backend.origin() + u"/kept.png"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->readAll(), png);
            delete reply;
        }
        QDirIterator entries(AppNetworkAccessManager::cacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(entries.hasNext(), "the network cache kept nothing");

        // The price list's picture cache and a saved price list.
        QVERIFY(WholesalePictureCache::store(u"http://127.0.0.1/p.png"_s, u"1"_s, png).has_value());
        m_savedPdf = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/price-list.pdf"_s;
        WholesalePdfService::setSavePrompt([this](QString) -> QCoro::Task<QString> { co_return QString(m_savedPdf); });
        QVERIFY(awaitTask(WholesalePdfService::sharePdf(u"acme"_s, QByteArray("%PDF-1.4 prices"))));

        // A picture the user picked, copied into the media folder.
        QTemporaryDir elsewhere;
        const QString picked = elsewhere.filePath(u"picked.png"_s);
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        const QString copy = MediaUploadMap::copyIntoMediaFolder(picked);
        QVERIFY(QFile::exists(copy));
        QCOMPARE(octal(modeOf(copy)), u"0600"_s);
    }
};

VENDROVA_TEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
