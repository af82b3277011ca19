// The dispute evidence pages ("/dispute-initiation" in both modes and
// "/business-dispute-response") in the real QML against the fake backend on
// loopback: texts typed and added, files picked through the file dialog's
// channel (copied into the media folder; only the copies are uploaded),
// the uploads one after another, the request of each mode, the result the
// opener receives, the messages, addresses kept after a failed upload, and
// what happens when the page closes or the session ends during an await.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "controllers/common/dispute_evidence_controller.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "spoilt_answers.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "services/media_upload_map.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using pagecheck::J;

namespace {
// Tests drive the dispute pages through a page harness whose file dialog channel is answered from
// a queue of picked paths, while the fake backend records every request and answers uploads with
// an address built from the uploaded bytes. Each test opens its route through a detached coroutine
// that waits on the navigator's push, so the result the page hands back lands in a shared outcome
// the test can poll. `init` resets handlers, logs, counters, the upload map and the tokens before
// each test, and `cleanup` closes the harness, resets the app and deletes the media folder, so no
// copies or session leak into the next test.
const QString kUpload = u"/api/business/media/upload"_s;
const QString kInitiate = u"/api/disputes/initiate"_s;
constexpr QRgb kDefaultGrey = 0xFF303030;

// Filled by `awaitRoute`; `done` stays false until the pushed page returns, so an unfinished
// outcome means the page is still open.
struct RouteOutcome {
    bool done = false;
    QVariant result;
};

// Runs detached, so the test keeps control while the page is open; `outcome` points into the
// test's `m_outcome`, which is replaced on each `openRoute`.
QCoro::Task<void> awaitRoute(QString route, QVariantMap arguments, RouteOutcome* outcome)
{
    auto push = Navigator::instance()->push(route, arguments);
    // An invalid QVariant here means the page closed without a value, as the back-arrow tests
    // expect; `true` and "unconfirmed" are the other results checked.
    outcome->result = co_await std::move(push);
    outcome->done = true;
}

// A body without an `evidence` key yields an empty array, so comparisons against an expected list
// fail rather than crash.
QJsonArray evidenceOf(const RecordedRequest& r)
{
    return pagecheck::bodyOf(r).value(u"evidence"_s).toArray();
}
} // namespace

// Each test opens one page, and helpers read the live controller straight from the service
// registry, so page state and backend log can be checked side by side.
class TestDisputeEvidence : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Created anew by every `openRoute` and released first in `cleanup`, before the app is reset.
    std::unique_ptr<PageHarness> h;
    QTemporaryDir m_downloads;   // where the user's own files lie
    // Consumed front first; when empty the dialog answers with a null QVariant, which the page
    // treats as a cancelled dialog.
    QStringList m_picks;         // what the file dialog answers, in turn
    QList<QVariantMap> m_dialogs;   // what the file dialog was asked
    // The counter starts at 1 on the first upload, so the default of -1 never matches and every
    // upload succeeds.
    int m_uploadFailsAt = -1;    // the n-th upload (from 1) is refused
    // Reset only in `init`, so within one test it keeps counting across repeated submit presses.
    int m_uploads = 0;
    std::shared_ptr<RouteOutcome> m_outcome;

    // The body "CONTENT OF " plus the name lets upload checks tell files apart, and lets the
    // upload handler recover the name.
    QString userFile(const QString& name)
    {
        const QString path = m_downloads.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("CONTENT OF " + name.toUtf8());
        return path;
    }
    // Registered by `init` for every test; `pageClosedDuringUpload` registers it again with a
    // delay so an upload can be held in flight.
    void answerUploads(std::chrono::milliseconds delay = {})
    {
        m_backend.on("POST", kUpload, [this, delay](const RecordedRequest& r) {
            // Incremented before the check, so with `m_uploadFailsAt` 2 the first upload succeeds,
            // the second gets 500, and later ones (3, 4…) succeed again.
            const int n = ++m_uploads;
            if (n == m_uploadFailsAt)
                return FakeResponse::json(500, "{\"status\":\"error\",\"message\":\"disk full\"}");
            FakeResponse ok = FakeResponse::json(
                QByteArray("{\"status\":\"success\",\"url\":\"https://cdn.test/") + r.parts.value(0).content.mid(11) + "\"}");
            ok.delay = delay;
            return ok;
        });
    }
    // The harness starts on the marketplace home route so the dispute page is pushed on top of it
    // and has somewhere to return to.
    void openRoute(const QString& route, const QVariantMap& arguments)
    {
        h = PageHarness::open({900, 800}, u"/marketplace-home"_s);
        QVERIFY(h);
        // Every dialog request is logged with its arguments, which lets the tests check the
        // filters each button asks for.
        h->context()->messenger->setHandler(
            u"file_selector"_s, [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
                m_dialogs.append(call.arguments.toMap());
                r->success(m_picks.isEmpty() ? QVariant() : QVariant(m_picks.takeFirst()));
            });
        m_outcome = std::make_shared<RouteOutcome>();
        startDetached(awaitRoute(route, arguments, m_outcome.get()), u"test"_s);
        // Waiting for both the route and an idle harness ensures the page's items exist before the
        // test looks them up.
        QVERIFY(PageHarness::waitFor([&] { return Navigator::instance()->currentRoute() == route && h->waitIdle(); }));
    }
    // Initiation is looked up first; whichever page is open has registered its controller, and
    // both are used through the shared evidence-controller interface.
    DisputeEvidenceController* controller()
    {
        if (auto* c = ServiceRegistry::instance().find<DisputeInitiationController>())
            return c;
        return ServiceRegistry::instance().find<BusinessDisputeResponseController>();
    }
    // Returns false for a missing or disabled item, so `QVERIFY(press(...))` also asserts that the
    // control is enabled.
    bool press(const QString& name)
    {
        QQuickItem* item = h->findItem(name);
        return item && item->isEnabled() && h->clickInView(item);
    }
    void addText(const QString& text)
    {
        QVERIFY(h->typeText(h->findItem(u"evidenceTextField"_s), text));
        QVERIFY(press(u"addTextButton"_s));
    }
    // The pick is queued before the press because the channel handler takes it during the dialog
    // call; the new item can appear after the click returns, hence the wait for the list to grow
    // by one.
    void pick(const QString& button, const QString& path)
    {
        const int before = controller()->items().size();
        m_picks << path;
        QVERIFY(press(button));
        QTRY_COMPARE_WITH_TIMEOUT(controller()->items().size(), before + 1, 10000);
    }
    // Counts everything that would leave the page: dispute calls plus uploads, so a zero means
    // neither step started.
    int sentRequests() const { return disputeRequests() + m_backend.count("POST", kUpload); }
    // Matches any path under the disputes prefix, which covers both the initiate call and the
    // per-dispute evidence call.
    int disputeRequests() const
    {
        int n = 0;
        for (const auto& r : m_backend.requests())
            n += r.path.startsWith(u"/api/disputes/"_s) ? 1 : 0;
        return n;
    }

private slots:
    // Runs once for the class: the backend and session set up here serve every test, and the
    // marketplace home route is registered so `openRoute` can start from it.
    void initTestCase()
    {
        QVERIFY(m_downloads.isValid());
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/marketplace-home"_s});
    }
    void init()
    {
        // Clearing handlers drops per-test routes as well as the upload handler, which is why
        // `answerUploads` is called again at the end.
        m_backend.clearHandlers();
        m_backend.clearLog();
        m_picks.clear();
        m_dialogs.clear();
        m_uploads = 0;
        m_uploadFailsAt = -1;
        MediaUploadMap::instance()->clear();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A fresh access token for user "u-1" valid for an hour, and a refresh token for a day, so
        // no test hits an expired session unless it clears it.
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
        // Dismissed so `snackbarShows` and `isShowing` only see messages raised by the current
        // test.
        Snackbar::instance()->dismiss();
        answerUploads();
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
        // Removing the media folder deletes the copies made by picks, so the folder check in the
        // next test only sees its own files.
        QDir(MediaUploadMap::mediaFolder()).removeRecursively();
    }

    // Each mode's title, button, request path and body; the files are
    // copies inside the media folder, uploaded in list order; the opener
    // receives true and the page says so.
    void submitsInEachMode_data()
    {
        // `sendsSubOrder` marks the one mode whose body carries `sub_order_id` next to `evidence`;
        // the other modes put the dispute id in the path instead.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sendsSubOrder");
        QTest::addColumn<QString>("success");
        const QString initiation = u"/dispute-initiation"_s;
        QTest::newRow("open a dispute")
            << initiation << QVariantMap{{"sub_order_id", "so-1"}, {"default_currency", "NGN"}} << "Open a Dispute"
            << "Submit Dispute" << kInitiate << true << "Evidence submitted successfully.";
        // An empty `dispute_id` is treated like an absent one, so the page still opens a new
        // dispute through the initiate path.
        QTest::newRow("empty dispute id opens one")
            << initiation << QVariantMap{{"sub_order_id", "so-1"}, {"dispute_id", ""}} << "Open a Dispute"
            << "Submit Dispute" << kInitiate << true << "Evidence submitted successfully.";
        QTest::newRow("evidence on an open dispute")
            << initiation << QVariantMap{{"sub_order_id", "so-1"}, {"dispute_id", "d-7"}} << "Submit Evidence"
            << "Submit Evidence" << u"/api/disputes/d-7/evidence"_s << false << "Evidence submitted successfully.";
        QTest::newRow("business response")
            << u"/business-dispute-response"_s << QVariantMap{{"dispute_id", "d-9"}} << "Respond to Dispute"
            << "Submit Response" << u"/api/disputes/d-9/evidence"_s << false << "Dispute response submitted successfully.";
    }
    // One scenario per row: text plus three files, then a check of the dialogs, the copies, the
    // uploads and the final request.
    void submitsInEachMode()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(bool, sendsSubOrder);
        QFETCH(QString, success);
        m_backend.on("POST", path, 200, J("{'status':'success'}"));
        openRoute(route, arguments);
        QCOMPARE(h->text(u"pageTitle"_s), title);
        QCOMPARE(h->text(u"submitEvidenceLabel"_s), button);
        QVERIFY(h->shown(u"evidenceEmpty"_s));

        // The surrounding blanks are added on purpose; the first item's title and the sent content
        // both expect the trimmed text.
        addText(u"  The box arrived crushed.  "_s);
        const QString picture = userFile(u"box.jpg"_s);
        pick(u"addPhotoButton"_s, picture);
        pick(u"addFileButton"_s, userFile(u"receipt.final.PDF"_s));
        pick(u"addFileButton"_s, userFile(u"unboxing.mov"_s));
        QVERIFY(!h->shown(u"evidenceEmpty"_s));
        // Index 0 is the text item, and the file items that follow take titles from their kind:
        // image, document, video.
        QCOMPARE(h->text(u"evidenceTitle_0"_s), u"The box arrived crushed."_s);
        QCOMPARE(h->text(u"evidenceTitle_1"_s), u"Image selected"_s);
        QCOMPARE(h->text(u"evidenceTitle_2"_s), u"Document selected"_s);
        QCOMPARE(h->text(u"evidenceTitle_3"_s), u"Video selected"_s);
        // The dialogs' filters.
        QCOMPARE(m_dialogs.size(), 3);
        // Only the first accepted type group of each dialog call is read.
        const auto groupOf = [](const QVariantMap& call) {
            return call.value(u"acceptedTypeGroups"_s).toList().value(0).toMap();
        };
        // `m_dialogs[0]` is the photo dialog; it only needs to include "tiff" among its
        // extensions, while the file dialog must match its list exactly.
        QVERIFY(groupOf(m_dialogs[0]).value(u"extensions"_s).toStringList().contains(u"tiff"_s));
        QCOMPARE(groupOf(m_dialogs[1]).value(u"label"_s).toString(), u"documents & videos"_s);
        QCOMPARE(groupOf(m_dialogs[1]).value(u"extensions"_s).toStringList(), (QStringList{"pdf", "mp4", "mov"}));
        // The picked files were copied into the media folder.
        const QString media = QFileInfo(MediaUploadMap::mediaFolder()).canonicalFilePath();
        // Starts at 1 because item 0 is text, whose content is not a path.
        for (int i = 1; i < 4; ++i) {
            const QString copy = QFileInfo(controller()->items()[i].content).canonicalFilePath();
            QVERIFY2(copy.startsWith(media + u'/'), qPrintable(copy));
        }
        // The user's original stays in place after the copy is made.
        QVERIFY(QFile::exists(picture));

        QVERIFY(press(u"submitEvidenceButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QCOMPARE(m_outcome->result, QVariant(true));
        QVERIFY(pagecheck::snackbarShows(u"Success"_s, success, pagecheck::kGreen));

        // Uploads one after another in list order, of the copies only.
        const auto uploads = m_backend.requestsTo("POST", kUpload);
        // One upload per file item, none for text, and in list order: photo, then PDF, then video.
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(uploads[0].parts.value(0).content, QByteArray("CONTENT OF box.jpg"));
        QCOMPARE(uploads[1].parts.value(0).content, QByteArray("CONTENT OF receipt.final.PDF"));
        QCOMPARE(uploads[2].parts.value(0).content, QByteArray("CONTENT OF unboxing.mov"));
        const auto sent = m_backend.requestsTo("POST", path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(disputeRequests(), 1);
        const QJsonObject body = pagecheck::bodyOf(sent[0]);
        QCOMPARE(body.contains(u"sub_order_id"_s), sendsSubOrder);
        if (sendsSubOrder)
            QCOMPARE(body.value(u"sub_order_id"_s).toString(), u"so-1"_s);
        // The body has no keys beyond `evidence` and, in initiation only, `sub_order_id`, so 2 or
        // 1 keys.
        QCOMPARE(body.keys().size(), sendsSubOrder ? 2 : 1);
        // Types follow `fileKind`: "receipt.final.PDF" becomes "pdf" despite the capitals and the
        // extra dot, and each address ends in the uploaded file name.
        const QJsonArray expected = QJsonDocument::fromJson(J(
            "[{'type':'text','content':'The box arrived crushed.'},"
            "{'type':'image','url':'https://cdn.test/box.jpg'},"
            "{'type':'pdf','url':'https://cdn.test/receipt.final.PDF'},"
            "{'type':'video','url':'https://cdn.test/unboxing.mov'}]")).array();
        QCOMPARE(evidenceOf(sent[0]), expected);
        // The user's download folder path must not appear anywhere in the sent body; only uploaded
        // addresses are sent.
        QVERIFY(!sent[0].body.contains(m_downloads.path().toUtf8()));
    }

    // Only the last extension counts, case-insensitively: "scan.pdf.mov" gives "video" and
    // "clip.mov.pdf" gives "pdf".
    void fileKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf") << "a.pdf" << "pdf";
        QTest::newRow("PDF in capitals") << "STATEMENT.PDF" << "pdf";
        QTest::newRow("mp4") << "clip.mp4" << "video";
        QTest::newRow("mov") << "clip.MOV" << "video";
        QTest::newRow("several dots, last decides") << "scan.pdf.mov" << "video";
        QTest::newRow("several dots ending in pdf") << "clip.mov.pdf" << "pdf";
        // A name with no dot is read whole, so the bare name "pdf" still counts as a PDF.
        QTest::newRow("no dot") << "pdf" << "pdf";
    }
    void fileKinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // A static call, so no page needs to be open for these rows.
        QCOMPARE(DisputeEvidenceController::fileKind(name), kind);
    }

    // Blanks add nothing and stay; text is trimmed and the field emptied;
    // removing the only item brings the empty notice back; a cancelled
    // dialog adds nothing.
    void composing()
    {
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        QQuickItem* field = h->findItem(u"evidenceTextField"_s);
        // A field of blanks is refused silently; the field keeps its blanks instead of being
        // emptied.
        QVERIFY(h->typeText(field, u"   "_s));
        QVERIFY(press(u"addTextButton"_s));
        QCOMPARE(controller()->items().size(), 0);
        QCOMPARE(field->property("text").toString(), u"   "_s);
        QVERIFY(h->typeText(field, u" late parcel "_s));
        QVERIFY(press(u"addTextButton"_s));
        QTRY_COMPARE(controller()->items().size(), 1);
        QCOMPARE(controller()->items()[0].content, u"late parcel"_s);
        QTRY_COMPARE(field->property("text").toString(), QString());

        // `m_picks` is empty, so the dialog answers null, which counts as a cancel.
        QVERIFY(press(u"addPhotoButton"_s));   // cancelled
        QTRY_COMPARE(m_dialogs.size(), 1);
        // The photo button is disabled while the dialog is open and must be enabled again once it
        // is cancelled.
        QTRY_VERIFY(h->findItem(u"addPhotoButton"_s)->isEnabled());
        QCOMPARE(controller()->items().size(), 1);

        // Remove buttons are named by list index, so "removeEvidence_0" removes the only item.
        QVERIFY(press(u"removeEvidence_0"_s));
        QTRY_VERIFY(h->shown(u"evidenceEmpty"_s));
        QCOMPARE(controller()->items().size(), 0);
    }

    // A picked file that cannot be read is not added, and the user is told.
    void unreadablePick()
    {
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        // The path is never written, so the picked file does not exist when the page tries to copy
        // it.
        m_picks << m_downloads.filePath(u"vanished.png"_s);
        QVERIFY(press(u"addPhotoButton"_s));
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, u"The file could not be added."_s, pagecheck::kRed));
        QCOMPARE(controller()->items().size(), 0);
        // The button comes back after a failed copy, just as after a cancel.
        QTRY_VERIFY(h->findItem(u"addPhotoButton"_s)->isEnabled());
    }

    // Text typed but not added with "Add Text" is evidence too: it joins
    // the list (after what was added) and is sent; a field of blanks with
    // nothing added is refused and nothing leaves.
    void typedTextCounts_data()
    {
        // `added` goes through "Add Text"; `typed` is left in the field; `sent` is the text list
        // the request must carry, in that order.
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("only typed") << "" << "  typed, never added  " << QStringList{"typed, never added"};
        QTest::newRow("added, then more typed")
            << "first note" << "second note" << QStringList{"first note", "second note"};
        // Blanks left in the field after an added note are dropped, so only the added note is
        // sent.
        QTest::newRow("added, blanks left") << "first note" << "   " << QStringList{"first note"};
        QTest::newRow("nothing but blanks") << "" << "   " << QStringList{};
        QTest::newRow("nothing") << "" << "" << QStringList{};
    }
    void typedTextCounts()
    {
        QFETCH(QString, added);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        m_backend.on("POST", kInitiate, 200, J("{'status':'success'}"));
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        if (!added.isEmpty())
            addText(added);
        QQuickItem* field = h->findItem(u"evidenceTextField"_s);
        if (!typed.isEmpty())
            QVERIFY(h->typeText(field, typed));
        QVERIFY(press(u"submitEvidenceButton"_s));
        if (sent.isEmpty()) {
            // This refusal is checked against `kDefaultGrey`, not the red used by the other
            // errors.
            QVERIFY(pagecheck::snackbarShows(u"Error"_s, u"Please provide at least one piece of evidence."_s, kDefaultGrey));
            QCOMPARE(sentRequests(), 0);
            QVERIFY(!m_outcome->done);
            // After a refusal the field keeps exactly what was typed, blanks included.
            QCOMPARE(field->property("text").toString(), typed);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QCOMPARE(m_outcome->result, QVariant(true));
        const auto requests = m_backend.requestsTo("POST", kInitiate);
        QCOMPARE(requests.size(), 1);
        QJsonArray expected;
        // Each text becomes a `{type:'text', content}` object, so the order of `sent` is checked
        // too.
        for (const QString& text : sent)
            expected.append(QJsonObject{{"type", "text"}, {"content", text}});
        QCOMPARE(evidenceOf(requests[0]), expected);
    }

    // A request that would lack its id is refused before anything leaves.
    void missingIdIsRefused_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("message");
        // With no `dispute_id` the business page refuses even though a `sub_order_id` is given.
        QTest::newRow("response without dispute") << u"/business-dispute-response"_s << QVariantMap{{"sub_order_id", "so-1"}}
                                                  << "Dispute information not available.";
        QTest::newRow("initiation without sub-order") << u"/dispute-initiation"_s << QVariantMap{}
                                                      << "Sub-order information not available.";
    }
    void missingIdIsRefused()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, message);
        openRoute(route, arguments);
        // A file is picked so a refused submit would otherwise start with an upload;
        // `sentRequests` being 0 shows the id check comes before any upload.
        pick(u"addPhotoButton"_s, userFile(u"p.png"_s));
        QVERIFY(press(u"submitEvidenceButton"_s));
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, message, pagecheck::kRed));
        QCOMPARE(sentRequests(), 0);
        // The refusal must not leave the page stuck in its submitting state.
        QVERIFY(!controller()->isSubmitting());
    }

    // The backend's refusals keep the page open with its list.
    void refusals_data()
    {
        // Each row pairs a backend answer with the message the page must show: the backend's own
        // `message` when given, else the mode's fallback.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        const QString initiation = u"/dispute-initiation"_s;
        const QString response = u"/business-dispute-response"_s;
        const QString evidence = u"/api/disputes/d-1/evidence"_s;
        QTest::newRow("message") << initiation << kInitiate << 409 << J("{'status':'error','message':'Already disputed'}")
                                 << "Already disputed";
        QTest::newRow("no message") << initiation << kInitiate << 400 << J("{'status':'error'}") << "Failed to submit evidence.";
        // A success under a 4xx is no success.
        QTest::newRow("success without a 2xx") << initiation << kInitiate << 400 << J("{'status':'success','message':'ok'}")
                                               << "Failed to submit evidence.";
        // The response page has its own fallback text, different from the initiation one.
        QTest::newRow("response, no message") << response << evidence << 400 << J("{'status':'fail'}")
                                              << "Failed to submit response.";
        QTest::newRow("response, message") << response << evidence << 403 << J("{'message':'Too late'}") << "Too late";
    }
    void refusals()
    {
        QFETCH(QString, route);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        m_backend.on("POST", path, status, answer);
        // The business page needs a `dispute_id`, the others a `sub_order_id`; "d-1" matches the
        // evidence path in the rows.
        openRoute(route, route.contains(u"business"_s) ? QVariantMap{{"dispute_id", "d-1"}}
                                                      : QVariantMap{{"sub_order_id", "so-1"}});
        addText(u"reason"_s);
        QVERIFY(press(u"submitEvidenceButton"_s));
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, message, pagecheck::kRed));
        // Polled because the error can show before the submit state ends.
        QTRY_VERIFY(!controller()->isSubmitting());
        QCOMPARE(Navigator::instance()->currentRoute(), route);
        // The text item is still there after the refusal, ready to be sent again.
        QCOMPARE(controller()->items().size(), 1);
        QVERIFY(!m_outcome->done);
    }

    // The second of three uploads is refused: the first keeps its address,
    // nothing is sent, the generic error shows; the next press uploads only
    // the second and third files.
    void failedUploadKeepsEarlierAddresses()
    {
        m_backend.on("POST", kInitiate, 200, J("{'status':'success'}"));
        // Makes the second upload fail; the third is never tried, since the counter stops at 2.
        m_uploadFailsAt = 2;
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        pick(u"addPhotoButton"_s, userFile(u"one.png"_s));
        pick(u"addPhotoButton"_s, userFile(u"two.png"_s));
        pick(u"addFileButton"_s, userFile(u"three.mp4"_s));
        QVERIFY(press(u"submitEvidenceButton"_s));
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, u"An error occurred while submitting. Try again later."_s,
                                         pagecheck::kRed));
        QTRY_VERIFY(!controller()->isSubmitting());
        QCOMPARE(m_uploads, 2);
        QCOMPARE(disputeRequests(), 0);
        // The address of the upload that succeeded is kept on its item, while the failed item's
        // address is still empty.
        QCOMPARE(controller()->items()[0].url.value_or(QString()), u"https://cdn.test/one.png"_s);
        QVERIFY(!controller()->items()[1].url);

        Snackbar::instance()->dismiss();
        // Only the request log is cleared; `m_uploads` keeps counting, so the second round's
        // uploads are numbers 3 and 4 and both succeed.
        m_backend.clearLog();
        QVERIFY(press(u"submitEvidenceButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QCOMPARE(m_outcome->result, QVariant(true));
        const auto uploads = m_backend.requestsTo("POST", kUpload);
        // Items that already have an address are not uploaded again, so only two uploads go out.
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads[0].parts.value(0).content, QByteArray("CONTENT OF two.png"));
        QCOMPARE(uploads[1].parts.value(0).content, QByteArray("CONTENT OF three.mp4"));
        const QJsonArray sent = evidenceOf(m_backend.requestsTo("POST", kInitiate).value(0));
        QCOMPARE(sent.size(), 3);
        // The first item keeps the address from the first round.
        QCOMPARE(sent[0].toObject().value(u"url"_s).toString(), u"https://cdn.test/one.png"_s);
    }

    // A second press while the first submission runs sends nothing more;
    // the add and remove controls are held meanwhile.
    void secondPressSendsOnce()
    {
        // The 800 ms answer keeps the submission running long enough to check the busy state and
        // to call the controller directly.
        FakeResponse slow = FakeResponse::json(J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(800);
        m_backend.on("POST", kInitiate, [slow](const RecordedRequest&) { return slow; });
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        addText(u"reason"_s);
        QQuickItem* submit = h->findItem(u"submitEvidenceButton"_s);
        QVERIFY(h->click(submit));
        QTRY_VERIFY(controller()->isSubmitting());
        QVERIFY(!submit->isEnabled());
        QVERIFY(h->shown(u"submitEvidenceBusy"_s));
        QVERIFY(!h->findItem(u"removeEvidence_0"_s)->isEnabled());
        QVERIFY(!h->findItem(u"addPhotoButton"_s)->isEnabled());
        // Calling the controller directly gets past the disabled controls; neither a second submit
        // nor a removal may change what is sent.
        controller()->startSubmit();
        controller()->removeEvidence(0);
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QCOMPARE(m_backend.count("POST", kInitiate), 1);
        // The single request still carries the one item, despite the removal attempt.
        QCOMPARE(evidenceOf(m_backend.requestsTo("POST", kInitiate)[0]).size(), 1);
    }

    // The back arrow gives the opener no result.
    void backGivesNoResult()
    {
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        addText(u"reason"_s);
        // Added text is not sent when the page is left this way.
        QVERIFY(press(u"backButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QVERIFY(!m_outcome->result.isValid());
        QCOMPARE(sentRequests(), 0);
    }

    // The page closed during an upload: no dispute is sent, nothing shown.
    void pageClosedDuringUpload()
    {
        // Each upload answer is held for 600 ms, so the page can be closed while the first is in
        // flight.
        answerUploads(std::chrono::milliseconds(600));
        m_backend.on("POST", kInitiate, 200, J("{'status':'success'}"));
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        pick(u"addPhotoButton"_s, userFile(u"a.png"_s));
        pick(u"addPhotoButton"_s, userFile(u"b.png"_s));
        QVERIFY(press(u"submitEvidenceButton"_s));
        // Waits for the first upload to reach the backend before closing the page.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kUpload), 1, 5000);
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 10000);
        QVERIFY(!m_outcome->result.isValid());
        // The one second covers the 600 ms delay, so a second upload or dispute call would already
        // have arrived by now.
        QTest::qWait(1000);   // past the held upload's answer
        QCOMPARE(m_backend.count("POST", kUpload), 1);
        QCOMPARE(disputeRequests(), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // The backend records the dispute (or the evidence), and its answer
    // cannot be read: the connection closes before it, a gateway answers 504
    // with its page, or 200 comes with an HTML page or JSON nested 300 deep
    // (a 5xx or an unreadable body was once taken as a refusal, and the
    // same dispute offered again). It may have been taken: the page says it
    // could not be confirmed (no parser's words) and closes with
    // "unconfirmed" (the sub-order page then reads the dispute again); the
    // request went once and nothing is sent again.
    void lostAnswer_data()
    {
        // Three rows per spoilt-answer style from `spoiltAnswers`, one for each mode, each with
        // its own "could not confirm" text.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Spoilt>("how");
        for (const auto& [name, how] : spoiltAnswers()) {
            QTest::newRow(qPrintable(u"new dispute, "_s + QLatin1String(name)))
                << u"/dispute-initiation"_s << QVariantMap{{"sub_order_id", "so-1"}} << kInitiate
                << "Could not confirm the dispute. Check the order before trying again." << how;
            QTest::newRow(qPrintable(u"evidence, "_s + QLatin1String(name)))
                << u"/dispute-initiation"_s << QVariantMap{{"sub_order_id", "so-1"}, {"dispute_id", "d-1"}}
                << u"/api/disputes/d-1/evidence"_s
                << "Could not confirm the evidence. Check the dispute before trying again." << how;
            QTest::newRow(qPrintable(u"business response, "_s + QLatin1String(name)))
                << u"/business-dispute-response"_s << QVariantMap{{"dispute_id", "d-1"}} << u"/api/disputes/d-1/evidence"_s
                << "Could not confirm the response. Check the dispute before trying again." << how;
        }
    }
    void lostAnswer()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(Spoilt, how);
        // `actsThenSpoils` lets the request be recorded as handled before the answer the page
        // receives is spoilt in the row's way.
        m_backend.on("POST", path, actsThenSpoils([](const RecordedRequest&) {
            return FakeResponse::json(J("{'status':'success'}"));
        }, how));
        openRoute(route, arguments);
        addText(u"reason"_s);
        QVERIFY(press(u"submitEvidenceButton"_s));
        // The long timeout leaves room for answers that are slow to fail.
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome->done, 40000);
        QCOMPARE(m_outcome->result, QVariant(u"unconfirmed"_s));
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, message, pagecheck::kRed));
        // Parser error text must not reach the user's message.
        QVERIFY(!hasParserWords(Snackbar::instance()->message()));
        QTRY_VERIFY(Navigator::instance()->currentRoute() != route);
        // No request beyond the ones logged so far may arrive within 500 ms, so nothing is
        // retried.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 500));
        QCOMPARE(m_backend.count("POST", path), 1);
        QCOMPARE(disputeRequests(), 1);
    }

    // The file dialog is open when the user signs out and another signs in:
    // the file picked afterwards is not added to the page (it belongs to the
    // session the dialog was opened in).
    void pickAfterSessionChange()
    {
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        // Shared so the lambda can store the dialog's result handle and the test can answer it
        // later, keeping the dialog open meanwhile.
        std::shared_ptr<std::unique_ptr<engine::MethodResult>> held
            = std::make_shared<std::unique_ptr<engine::MethodResult>>();
        h->context()->messenger->setHandler(
            u"file_selector"_s, [held](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
                *held = std::move(r);
            });
        QVERIFY(press(u"addPhotoButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(*held != nullptr, 10000);
        // The controller reports a pick in progress while the dialog's answer is held.
        QVERIFY(controller()->isPicking());
        // Signs out and signs in as "u-2" before the dialog answers, so the pick comes back under
        // a different session.
        SessionManager::clearSession();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-2"}}));
        (*held)->success(QVariant(userFile(u"other.png"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isPicking(), 10000);
        // Gives a late add time to happen before the lists are checked.
        QTest::qWait(100);
        QCOMPARE(controller()->items().size(), 0);
        // Both the item list and the list exposed as `evidenceList` must stay empty.
        QCOMPARE(controller()->evidenceList().size(), 0);
        QCOMPARE(sentRequests(), 0);
    }

    // Signed out while the request runs: the answer is dropped (no message,
    // the page is not closed by it).
    void signOutDuringRequest()
    {
        FakeResponse slow = FakeResponse::json(J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(600);
        // The 600 ms answer leaves time to sign out while the request is in flight.
        m_backend.on("POST", kInitiate, [slow](const RecordedRequest&) { return slow; });
        openRoute(u"/dispute-initiation"_s, {{"sub_order_id", "so-1"}});
        addText(u"reason"_s);
        QVERIFY(press(u"submitEvidenceButton"_s));
        // Signs out only after the request has reached the backend.
        QTRY_COMPARE_WITH_TIMEOUT(disputeRequests(), 1, 5000);
        SessionManager::clearSession();
        // Submitting ends even though the answer is dropped, while the outcome, route and snackbar
        // stay untouched.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isSubmitting(), 10000);
        QVERIFY(!m_outcome->done);
        QCOMPARE(Navigator::instance()->currentRoute(), u"/dispute-initiation"_s);
        QVERIFY(!Snackbar::instance()->isShowing());
    }
};

VENDROVA_TEST_MAIN(TestDisputeEvidence)
#include "tst_dispute_evidence.moc"
