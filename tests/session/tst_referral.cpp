// Affiliate attributions in the session store and the referral recovery
// from the system clipboard at the first start of an installation.
#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QtTest>

#include "await_task.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/navigator.h"
#include "helpers/referral_link.h"
#include "my_app.h"
#include "services/deferred_attribution_service.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
// The fixed clock time in milliseconds; all expiry arithmetic below is relative to it.
const qint64 kNowMs = 1'800'000'000'000;
// One day in milliseconds; attributions last 30 of these.
const qint64 kDayMs = 86'400'000;
// The preferences key under which all attributions are stored together as one JSON text.
const QString kStoredKey = QStringLiteral("affiliate_attributions");
// The preferences flag that marks the clipboard as already checked for this installation.
const QString kCheckedKey = QStringLiteral("deferred_attribution_checked");
// The route the recovery opens for a listing; init registers it so that navigation can succeed.
const QString kListingRoute = QStringLiteral("/marketplace-listing-detail");

// "vendrova://ref?data=" + base64url of the JSON text, padding dropped.
QString referralLink(const QByteArray& json, bool keepPadding = false)
{
    // Base64url without padding by default; with keepPadding the trailing '=' signs are kept and
    // then percent-encoded as %3D, so the parser must accept that form too.
    QByteArray data = json.toBase64(QByteArray::Base64UrlEncoding
                                    | (keepPadding ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
    if (keepPadding)
        data.replace("=", "%3D");
    return QStringLiteral("vendrova://ref?data=") + QString::fromLatin1(data);
}

// The raw stored JSON text, compared byte for byte, so member order and escaping matter.
QString storedText()
{
    return SessionManager::preferences()->value(kStoredKey).toString();
}
} // namespace

// Drives SessionManager's attribution map and DeferredAttributionService's clipboard recovery with
// a movable clock, a captured log and a navigator reset around each test.
class TestReferral : public QObject {
    Q_OBJECT
    qint64 m_nowMs = kNowMs;
    // Every log line since init, checked both for expected messages and for leaked link content.
    QStringList m_log;
    int m_sink = 0;

    // Loads the session store over a memory credential store; used at start and, after
    // unloadForTests, to stand for a restart that keeps the preferences.
    void load()
    {
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        QVERIFY(SessionManager::isLoaded());
    }

    void recover()
    {
        bool done = false;
        // The flag's address is passed as a parameter rather than captured: parameters are copied
        // into the coroutine frame, while a capture would live in the lambda object destroyed at
        // the end of this statement.
        [](bool* d) -> QCoro::Task<void> {
            co_await DeferredAttributionService::checkDeferredAttribution();
            *d = true;
        }(&done);
        // QTRY_VERIFY processes events while polling, which lets the coroutine resume and finish.
        QTRY_VERIFY(done);
    }

private slots:
    void initTestCase()
    {
        // The override reads m_nowMs on each call, so changing the member moves the clock without
        // reinstalling it.
        Clock::setOverride([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs, Qt::UTC); });
        m_sink = addLogSink([this](const QString& line) { m_log << line; });
        MyApp::followServiceRequests();
    }
    void cleanupTestCase()
    {
        removeLogSink(m_sink);
        Clock::setOverride(nullptr);
    }
    void init()
    {
        // Each test starts from the same instant, an empty log, a freshly loaded store, one known
        // route and an empty clipboard, so recovery sees only what the test puts there.
        m_nowMs = kNowMs;
        m_log.clear();
        SessionManager::resetForTests();
        load();
        Navigator::instance()->resetForTests();
        Navigator::instance()->setRoutes({{kListingRoute, {QUrl(QStringLiteral("qrc:/none.qml")), Navigator::Slide, {}}}});
        QGuiApplication::clipboard()->setText(QString());
    }
    void cleanup()
    {
        Navigator::instance()->resetForTests();
        SessionManager::resetForTests();
    }

    // --- the attribution map -------------------------------------------

    void savedCodeIsTrimmedUpperCasedAndHeld30Days()
    {
        // Blanks around the code are trimmed and it is upper-cased before storing.
        SessionManager::saveAffiliateAttribution("biz-1", "  rep_7x ");
        // expires_at is the save time plus 30 days: 1'800'000'000'000 + 2'592'000'000 =
        // 1'802'592'000'000 ms.
        QCOMPARE(storedText(), QStringLiteral("{\"biz-1\":{\"code\":\"REP_7X\",\"expires_at\":%1,\"timestamp\":%2}}")
                                   .arg(kNowMs + 30 * kDayMs)
                                   .arg(kNowMs));
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-1"), std::optional<QString>("REP_7X"));
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-2"), std::nullopt);
        // One millisecond before expires_at the entry is still active.
        m_nowMs = kNowMs + 30 * kDayMs - 1;
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-1"), std::optional<QString>("REP_7X"));
        // Sign-out keeps attributions.
        SessionManager::clearSession();
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-1"), std::optional<QString>("REP_7X"));
        // At exactly expires_at it counts as expired, and the lookup also removes it, leaving an
        // empty object stored.
        m_nowMs = kNowMs + 30 * kDayMs;
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-1"), std::nullopt);
        QCOMPARE(storedText(), QStringLiteral("{}"));
    }

    // Saves at the given days after the start, then the exact stored text.
    void storedTextIsExact_data()
    {
        // Each save names a day offset, a business, a raw code and a listing id.
        QTest::addColumn<QStringList>("saves");   // "day|business|code|listing" ("-" = no listing)
        QTest::addColumn<QString>("expected");     // %1 = now, %2 = now + 30 days, %3 = now + 1 day, %4 = + 31 days
        QTest::newRow("listing id kept")
            << QStringList{"0|b1|abc|lst-1"}
            << QStringLiteral("{\"b1\":{\"code\":\"ABC\",\"expires_at\":%2,\"timestamp\":%1,\"listing_id\":\"lst-1\"}}");
        QTest::newRow("quotes, backslashes and control characters escaped")
            << QStringList{"0|b\"1|a\\b\"c|l\\\"\t\n"}
            << QStringLiteral("{\"b\\\"1\":{\"code\":\"A\\\\B\\\"C\",\"expires_at\":%2,\"timestamp\":%1,"
                              "\"listing_id\":\"l\\\\\\\"\\t\\n\"}}");
        QTest::newRow("non-ASCII texts as they are")
            << QStringList{"0|b1|é1|ø/2"}
            << QStringLiteral("{\"b1\":{\"code\":\"É1\",\"expires_at\":%2,\"timestamp\":%1,\"listing_id\":\"ø/2\"}}");
        QTest::newRow("businesses in saving order")
            << QStringList{"0|b2|x|-", "0|b1|y|-"}
            << QStringLiteral("{\"b2\":{\"code\":\"X\",\"expires_at\":%2,\"timestamp\":%1},"
                              "\"b1\":{\"code\":\"Y\",\"expires_at\":%2,\"timestamp\":%1}}");
        // The second b1 save, on day 1, keeps b1 in first place with timestamp now + 1 day and
        // expiry now + 31 days, while b2 keeps its day-0 values.
        QTest::newRow("a second save replaces in place and restarts the 30 days")
            << QStringList{"0|b1|x|l1", "0|b2|y|-", "1|b1|z|-"}
            << QStringLiteral("{\"b1\":{\"code\":\"Z\",\"expires_at\":%4,\"timestamp\":%3},"
                              "\"b2\":{\"code\":\"Y\",\"expires_at\":%2,\"timestamp\":%1}}");
        QTest::newRow("a code of blanks is saved empty") << QStringList{"0|b1|   |-"}
            << QStringLiteral("{\"b1\":{\"code\":\"\",\"expires_at\":%2,\"timestamp\":%1}}");
        // Neither save is stored, so the key stays absent and storedText reads as an empty string.
        QTest::newRow("empty business or code saves nothing") << QStringList{"0||x|-", "0|b1||-"} << QString();
    }
    void storedTextIsExact()
    {
        QFETCH(QStringList, saves);
        QFETCH(QString, expected);
        for (const QString& save : saves) {
            const QStringList f = save.split(QLatin1Char('|'));
            // Sets the clock to the save's day, so "1|..." saves at kNowMs + 86'400'000.
            m_nowMs = kNowMs + f[0].toInt() * kDayMs;
            SessionManager::saveAffiliateAttribution(f[1], f[2], f[3] == "-" ? std::nullopt : std::optional<QString>(f[3]));
        }
        // Fills the placeholders in order: %1 now, %2 now + 30 days, %3 now + 1 day, %4 now + 31
        // days.
        if (!expected.isEmpty())
            expected = expected.arg(kNowMs).arg(kNowMs + 30 * kDayMs).arg(kNowMs + kDayMs).arg(kNowMs + 31 * kDayMs);
        QCOMPARE(storedText(), expected);
        // Read back unchanged (through a restart of the store).
        if (!expected.isEmpty()) {
            // Only the last save's business is read back, with its code normalized the way the
            // store normalizes it.
            const QString business = saves.last().split(QLatin1Char('|'))[1];
            const QString code = saves.last().split(QLatin1Char('|'))[2].trimmed().toUpper();
            // Unloading and loading again forces the map to be parsed from the stored text rather
            // than taken from memory.
            SessionManager::unloadForTests();
            load();
            QCOMPARE(SessionManager::getActiveAffiliateForBusiness(business), std::optional<QString>(code));
        }
    }

    void unreadableStoredTextReadsAsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("afterSave");   // %1 = the new entry's text
        // A truncated object and a top-level list both read as an empty map, so the save
        // afterwards stores only the new b9 entry.
        QTest::newRow("not JSON") << "{\"b1\":" << "{\"b9\":%1}";
        QTest::newRow("a list") << "[{\"code\":\"X\"}]" << "{\"b9\":%1}";
        // The valid b2 member survives in place, with the new b9 entry appended after it, while
        // the numeric b1 is dropped.
        QTest::newRow("members that are not objects are skipped")
            << "{\"b1\":5,\"b2\":{\"code\":\"Q\",\"expires_at\":1}}" << "{\"b2\":{\"code\":\"Q\",\"expires_at\":1},\"b9\":%1}";
        // Copying the entry would recurse once per level.
        QTest::newRow("nested a hundred thousand levels deep")
            << "{\"b1\":{\"code\":\"X\",\"expires_at\":9999999999999,\"x\":" + QString(100000, u'[')
                   + QString(100000, u']') + "}}"
            << "{\"b9\":%1}";
    }
    void unreadableStoredTextReadsAsEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(QString, afterSave);
        // Writes the stored text directly, bypassing the save path, to simulate unreadable data.
        SessionManager::preferences()->setValue(kStoredKey, stored);
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::nullopt);
        // Saving afterwards rebuilds the map from whatever could be read instead of failing on the
        // bad text.
        SessionManager::saveAffiliateAttribution("b9", "n");
        QCOMPARE(storedText(), afterSave.arg(QStringLiteral("{\"code\":\"N\",\"expires_at\":%1,\"timestamp\":%2}")
                                                 .arg(kNowMs + 30 * kDayMs)
                                                 .arg(kNowMs)));
    }

    void entryWithoutExpiryIsExpiredAndRemoved()
    {
        // b1 has no expires_at and so counts as expired.
        SessionManager::preferences()->setValue(kStoredKey, "{\"b1\":{\"code\":\"A\"},\"b2\":{\"code\":\"B\",\"expires_at\":9999999999999}}");
        // The lookup prunes the expired b1 and rewrites the text with only b2.
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::nullopt);
        QCOMPARE(storedText(), QStringLiteral("{\"b2\":{\"code\":\"B\",\"expires_at\":9999999999999}}"));
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b2"), std::optional<QString>("B"));
        // Expiries written as fractions or beyond any clock still read.
        SessionManager::preferences()->setValue(
            kStoredKey, "{\"b3\":{\"code\":\"C\",\"expires_at\":1e30},\"b4\":{\"code\":\"D\",\"expires_at\":18446744073709551615},"
                        "\"b5\":{\"code\":\"E\",\"expires_at\":1800000000000.5},\"b6\":{\"code\":\"F\",\"expires_at\":\"9999999999999\"}}");
        // Expiries too large for any clock, written as an exponent or as the largest unsigned
        // 64-bit value, still count as future.
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b3"), std::optional<QString>("C"));
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b4"), std::optional<QString>("D"));
        // An expiry only half a millisecond past now reads as expired, just as one exactly at now
        // does.
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b5"), std::nullopt);   // now == 1800000000000
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b6"), std::nullopt);   // not a number: 0
    }

    // Saves, lookups and recovery all do nothing while the store is unloaded; loading afterwards
    // shows only what was saved while loaded.
    void nothingBeforeTheStoreIsLoaded()
    {
        // Saved while loaded, so it is kept through the unload and the load.
        SessionManager::saveAffiliateAttribution("b1", "x");
        SessionManager::unloadForTests();
        SessionManager::saveAffiliateAttribution("b2", "y");
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::nullopt);
        QGuiApplication::clipboard()->setText(referralLink("{\"ref\":\"r1\",\"biz\":\"b3\"}"));
        // Recovery while unloaded neither stores b3 nor sets the checked flag, so a later start
        // can still look at the clipboard.
        recover();
        load();
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::optional<QString>("X"));
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b2"), std::nullopt);
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b3"), std::nullopt);
        QVERIFY(!SessionManager::preferences()->contains(kCheckedKey));
    }

    // --- the referral link ---------------------------------------------

    void linkForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("id");
        // The rows set the limits: a code passes up to 32 characters and an id up to 64, so the
        // 36-character uuid is an id but not a code; blanks, slashes, markup and non-ASCII letters
        // fail both.
        QTest::newRow("plain") << "Rep_7-a" << true << true;
        QTest::newRow("uuid") << "3f2b8c1e-8f4a-4c1e-9a0b-2d4e6f8a0b1c" << false << true;
        QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << true << true;
        QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << false << true;
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("blank") << " a" << false << false;
        QTest::newRow("path") << "../x" << false << false;
        QTest::newRow("markup") << "<b>x</b>" << false << false;
        // A trailing newline is refused, so the check covers the whole text and not just a leading
        // match.
        QTest::newRow("new line at the end") << "abc\n" << false << false;
        QTest::newRow("non-ASCII letter") << "abé" << false << false;
    }
    void linkForms()
    {
        QFETCH(QString, value);
        QFETCH(bool, code);
        QFETCH(bool, id);
        QCOMPARE(ReferralLink::isValidCode(value), code);
        QCOMPARE(ReferralLink::isValidId(value), id);
    }

    // --- the recovery --------------------------------------------------

    void recovery_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("business");   // empty: nothing stored
        QTest::addColumn<QString>("stored");      // the stored entry's expected text
        QTest::addColumn<QString>("listing");     // empty: nothing opened
        QTest::addColumn<QString>("ref");

        // The expected stored entry; %4 is either empty or a listing_id member, so that member
        // appears only when a listing was given.
        const QString entry = QStringLiteral("{\"code\":\"%1\",\"expires_at\":%2,\"timestamp\":%3%4}");
        const auto stored = [&](const QString& code, const QString& listing = {}) {
            return entry.arg(code).arg(kNowMs + 30 * kDayMs).arg(kNowMs)
                .arg(listing.isEmpty() ? QString() : QStringLiteral(",\"listing_id\":\"%1\"").arg(listing));
        };
        // A valid link: the ref is saved upper-cased, the clipboard is emptied, and the listing
        // opens with the ref exactly as written in the link.
        QTest::newRow("link with a listing")
            << referralLink("{\"ref\":\"rep_7\",\"biz\":\"biz-1\",\"listing\":\"lst-9\"}") << true << "biz-1"
            << stored("REP_7", "lst-9") << "lst-9" << "rep_7";
        QTest::newRow("link without a listing, padding percent-encoded")
            << referralLink("{\"biz\":\"b2\",\"ref\":\"Ab\"}", true) << true << "b2" << stored("AB") << "" << "";
        // An empty listing still stores the attribution but opens no page.
        QTest::newRow("empty listing opens nothing")
            << referralLink("{\"ref\":\"x1\",\"biz\":\"b3\",\"listing\":\"\"}") << true << "b3" << stored("X1") << "" << "";
        QTest::newRow("UTF-8 payload with other members")
            << referralLink("{\"ref\":\"x1\",\"biz\":\"b3\",\"note\":\"café\"}") << true << "b3" << stored("X1") << "" << "";
        // Links that are not valid referral links of ours stay on the clipboard.
        QTest::newRow("payload without biz") << referralLink("{\"ref\":\"r1\"}") << false << "" << "" << "" << "";
        QTest::newRow("empty ref") << referralLink("{\"ref\":\"\",\"biz\":\"b1\"}") << false << "" << "" << "" << "";
        QTest::newRow("ref of another form") << referralLink("{\"ref\":\"r 1\",\"biz\":\"b1\"}") << false << "" << "" << "" << "";
        QTest::newRow("ref too long") << referralLink("{\"ref\":\"" + QByteArray(33, 'r') + "\",\"biz\":\"b1\"}") << false
                                      << "" << "" << "" << "";
        QTest::newRow("biz not an id") << referralLink("{\"ref\":\"r1\",\"biz\":\"../admin\"}") << false << "" << "" << "" << "";
        QTest::newRow("listing not an id") << referralLink("{\"ref\":\"r1\",\"biz\":\"b1\",\"listing\":\"a/b\"}") << false
                                           << "" << "" << "" << "";
        QTest::newRow("listing not a text") << referralLink("{\"ref\":\"r1\",\"biz\":\"b1\",\"listing\":7}") << false
                                            << "" << "" << "" << "";
        QTest::newRow("ref not a text") << referralLink("{\"ref\":12,\"biz\":\"b1\"}") << false << "" << "" << "" << "";
        // '*' is outside the base64url alphabet, so decoding fails.
        QTest::newRow("not base64url") << "vendrova://ref?data=***" << false << "" << "" << "" << "";
        QTest::newRow("not JSON") << referralLink("ref=r1") << false << "" << "" << "" << "";
        QTest::newRow("a JSON list") << referralLink("[\"r1\",\"b1\"]") << false << "" << "" << "" << "";
        // A byte that is not valid UTF-8 inside the JSON makes the payload invalid.
        QTest::newRow("not UTF-8") << referralLink("{\"ref\":\"r1\",\"biz\":\"\xff\"}") << false << "" << "" << "" << "";
        // The link must be the whole clipboard text; a link inside other text is ignored.
        QTest::newRow("ordinary text") << "see vendrova://ref?data=x" << false << "" << "" << "" << "";
        QTest::newRow("empty clipboard") << "" << false << "" << "" << "" << "";
    }
    void recovery()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, cleared);
        QFETCH(QString, business);
        QFETCH(QString, stored);
        QFETCH(QString, listing);
        QFETCH(QString, ref);
        QGuiApplication::clipboard()->setText(clipboard);
        // The depth before recovery, to check that the listing is pushed on top of what is shown.
        const int depth = Navigator::instance()->depth();
        QElapsedTimer timer;
        timer.start();
        recover();

        // Only a valid link is removed from the clipboard; anything else is left as it was.
        QCOMPARE(QGuiApplication::clipboard()->text(), cleared ? QString() : clipboard);
        // Read once per installation, whatever it held.
        QCOMPARE(SessionManager::preferences()->value(kCheckedKey).toBool(), true);
        // Invalid input stores nothing at all, not even an empty map.
        if (business.isEmpty()) {
            QVERIFY(!SessionManager::preferences()->contains(kStoredKey));
        } else {
            QCOMPARE(storedText(), QStringLiteral("{\"%1\":%2}").arg(business, stored));
        }
        // Nothing of an ignored link's content reaches the log.
        for (const QString& line : std::as_const(m_log)) {
            // For a link built by referralLink, mid(20, 6) skips the 20-character prefix and takes
            // the first six characters of the encoded payload, which no log line may contain.
            if (!cleared && !clipboard.isEmpty())
                QVERIFY2(!line.contains(clipboard.mid(20, 6)), qPrintable(line));
        }

        if (listing.isEmpty()) {
            // Waits past the delay with a 300 ms margin to show that no page opens late.
            QTest::qWait(DeferredAttributionService::kListingDelayMs + 300);
            QCOMPARE(Navigator::instance()->depth(), depth);
            return;
        }
        // The listing opens 600 ms later, on top of what is shown.
        QCOMPARE(Navigator::instance()->depth(), depth);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), kListingRoute);
        // The timer started before recovery, so the elapsed time bounds the delay from below.
        QVERIFY(timer.elapsed() >= DeferredAttributionService::kListingDelayMs);
        QCOMPARE(Navigator::instance()->depth(), depth + 1);
        // The page gets the listing id and the ref as written in the link, not the upper-cased
        // code.
        QCOMPARE(Navigator::instance()->currentArguments(),
                 (QVariantMap{{QStringLiteral("listing_id"), listing}, {QStringLiteral("ref"), ref}}));
    }

    void runsOncePerInstallation()
    {
        const QString first = QStringLiteral("just some text");
        QGuiApplication::clipboard()->setText(first);
        // The first run reads the clipboard even though it holds no link, which sets the checked
        // flag.
        recover();
        QCOMPARE(QGuiApplication::clipboard()->text(), first);
        // A later start leaves even a valid link alone.
        const QString link = referralLink("{\"ref\":\"r1\",\"biz\":\"b1\",\"listing\":\"l1\"}");
        QGuiApplication::clipboard()->setText(link);
        // The restart keeps the preferences file, and with it the checked flag.
        SessionManager::unloadForTests();
        load();
        recover();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::nullopt);
        QTest::qWait(DeferredAttributionService::kListingDelayMs + 300);
        // No page was pushed; depth 0 is the state init leaves.
        QCOMPARE(Navigator::instance()->depth(), 0);
    }

    void successIsLoggedWithCodeAndBusiness()
    {
        QGuiApplication::clipboard()->setText(referralLink("{\"ref\":\"r1\",\"biz\":\"b1\"}"));
        recover();
        QVERIFY(m_log.contains(QStringLiteral(
            "DeferredAttributionService: Successfully recovered referral attribution: r1 for business: b1")));
    }

    // The listing page is not built yet: its route is missing from the
    // table, and opening it logs one line and changes nothing.
    void missingListingRouteLogsOneLine()
    {
        // An empty route table, so the listing route is unknown to the navigator.
        Navigator::instance()->setRoutes({});
        QGuiApplication::clipboard()->setText(referralLink("{\"ref\":\"r1\",\"biz\":\"b1\",\"listing\":\"l1\"}"));
        recover();
        QTRY_VERIFY(m_log.contains(QStringLiteral("Navigator: route /marketplace-listing-detail is not available")));
        QCOMPARE(Navigator::instance()->depth(), 0);
        // The attribution is still stored although the page could not open.
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("b1"), std::optional<QString>("R1"));
    }
};

VENDROVA_TEST_MAIN(TestReferral)
#include "tst_referral.moc"
