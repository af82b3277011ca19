/*
 * Holds a dispute page's evidence list and explanation field, and turns them into one request.
 * Pickers copy the chosen file into the media folder and append it under a fresh key. A submission
 * works on a snapshot of the list, uploads each file lacking an address one at a time, and writes
 * every address back to the live item with the same key. It then hands the built array to the
 * subclass's send and closes the route when the backend may have acted. The two subclasses supply
 * only the ids, the request and the texts.
 */
#include "controllers/common/dispute_evidence_controller.h"

#include "api/disputes_api.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "services/media_upload_map.h"
#include "services/platform/file_selector.h"

#include <QFileInfo>
#include <QVariantMap>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Shown when an upload gives no address, and passed as the generic text of every outcome.
const QString kGenericError = u"An error occurred while submitting. Try again later."_s;

// The filter of the media picker; everything picked through it is recorded as "image".
FileTypeGroup pictureGroup()
{
    return {u"Images"_s,
            {u"jpg"_s, u"jpeg"_s, u"png"_s, u"bmp"_s, u"webp"_s, u"gif"_s, u"tif"_s, u"tiff"_s, u"apng"_s},
            {u"image/jpeg"_s, u"image/png"_s, u"image/bmp"_s, u"image/webp"_s, u"image/gif"_s, u"image/tiff"_s,
             u"image/apng"_s}};
}

// The filter of the file picker; fileKind later records anything not ending in "pdf" as "video".
FileTypeGroup documentsAndVideosGroup()
{
    return {u"documents & videos"_s,
            {u"pdf"_s, u"mp4"_s, u"mov"_s},
            {u"application/pdf"_s, u"video/mp4"_s, u"video/quicktime"_s}};
}

// A missing or null argument gives an empty id, which refusal() and evidenceMode() treat as
// absent.
QString idArgument(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// The entry on top while the page is built is kept, so that the close after a submission reaches
// this page even if other routes were pushed meanwhile.
DisputeEvidenceController::DisputeEvidenceController(QObject* parent)
    : Controller(parent), m_entryId(Navigator::instance()->currentEntryId())
{
}

// An item not uploaded yet shows an empty "url".
QVariantList DisputeEvidenceController::evidenceList() const
{
    QVariantList list;
    for (const DisputeEvidence& item : m_items) {
        list.append(QVariantMap{{u"type"_s, item.type},
                                {u"content"_s, item.content},
                                {u"url"_s, item.url.value_or(QString())}});
    }
    return list;
}

void DisputeEvidenceController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void DisputeEvidenceController::addTextEvidence()
{
    // Held while a submission runs, so the list sent stays the list shown.
    if (m_submitting)
        return;
    const QString trimmed = m_text.trimmed();
    if (trimmed.isEmpty())
        return;
    // Keys start at 1 and only grow, so a key never names two items, even after removals.
    m_items.append({u"text"_s, trimmed, std::nullopt, m_nextKey++});
    emit evidenceChanged();
    setText(QString());
}

void DisputeEvidenceController::addFile(const QString& type, const QString& path)
{
    // No busy check here: pick() checks m_submitting itself before calling.
    m_items.append({type, path, std::nullopt, m_nextKey++});
    emit evidenceChanged();
}

QString DisputeEvidenceController::fileKind(const QString& fileName)
{
    // "report.PDF" gives "pdf", "clip.mov" gives "video", and a name with no "." is compared
    // whole.
    return fileName.split(u'.').last().toLower() == u"pdf"_s ? u"pdf"_s : u"video"_s;
}

void DisputeEvidenceController::removeEvidence(int index)
{
    // An index out of range, or a removal during a submission, is ignored.
    if (m_submitting || index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit evidenceChanged();
}

QCoro::Task<void> DisputeEvidenceController::pickMedia()
{
    auto task = pick(true);
    co_await std::move(task);
}

QCoro::Task<void> DisputeEvidenceController::pickFile()
{
    auto task = pick(false);
    co_await std::move(task);
}

QCoro::Task<void> DisputeEvidenceController::pick(bool media)
{
    // A picker already open or a submission running makes a second press do nothing.
    if (m_submitting || m_picking)
        co_return;
    TaskGuard guard = m_tasks.start(m_picking);
    if (!guard)
        co_return;
    // Kept outside the try, so that the item is added only after the dialog and the copy have both
    // finished.
    std::optional<QString> copy;
    QString kind;
    try {
        QList<FileTypeGroup> groups{media ? pictureGroup() : documentsAndVideosGroup()};
        auto dialog = FileSelector::openFile(std::move(groups));
        const std::optional<QString> picked = co_await std::move(dialog);
        // The page closed, or another user (or business) came in while the
        // dialog was open: the file is not theirs to add.
        if (!guard)
            co_return;
        if (picked) {
            // The kind comes from the picked file's name, before the copy is made.
            kind = media ? u"image"_s : fileKind(QFileInfo(*picked).fileName());
            // Only the copy inside the media folder may be uploaded.
            copy = MediaUploadMap::copyIntoMediaFolder(*picked);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(logName() + u" error picking a file: "_s + QString::fromUtf8(e.what()));
        // The dialog or the copy failed: nothing is added, and the page stays usable.
        ToastHelper::showError(u"The file could not be added."_s);
    }
    // The guard is let go first, and m_submitting is read again: a submission may have started
    // while the dialog was open, and its list must not change.
    guard.release();
    if (copy && !m_submitting)
        addFile(kind, *copy);
}

void DisputeEvidenceController::startPickMedia()
{
    startDetached(pickMedia(), logName());
}

void DisputeEvidenceController::startPickFile()
{
    startDetached(pickFile(), logName());
}

QCoro::Task<void> DisputeEvidenceController::submit()
{
    if (m_submitting)
        co_return;
    // Text typed but not yet added with "Add Text" is evidence the user
    // meant to give: it joins the list (and the field empties) first.
    addTextEvidence();
    // Checked after the typed text was added, so a page holding only typed text still submits.
    if (m_items.isEmpty()) {
        ToastHelper::show(MessageKind::Plain, u"Error"_s, u"Please provide at least one piece of evidence."_s);
        co_return;
    }
    // Refused before the guard is taken, so isSubmitting never turns on for a request that cannot
    // be sent.
    if (const std::optional<QString> refused = refusal()) {
        ToastHelper::showError(*refused);
        co_return;
    }

    TaskGuard guard = m_tasks.start(m_submitting);
    if (!guard)
        co_return;
    // The controls that change the list are held meanwhile, so this is the
    // list shown; addresses go back to the live items by their key.
    const QList<DisputeEvidence> snapshot = m_items;
    Json items = Json::array();
    for (const DisputeEvidence& item : snapshot) {
        if (item.type == u"text"_s) {
            items.push_back(DisputesApi::textEvidence(item.content));
            continue;
        }
        // A file uploaded during an earlier submission that failed keeps its address and is not
        // uploaded again.
        std::optional<QString> url = item.url;
        if (!url) {
            // The upload's own failures (a file that cannot be read, a
            // refused or lost upload) give no address; nothing of the
            // dispute has been sent yet.
            auto upload = MediaUploadMap::instance()->uploadedUrl(item.content);
            url = co_await std::move(upload);
            if (!guard)
                co_return;
            // Addresses already written back stay on their items, so a second press uploads only
            // the files still lacking one.
            if (!url) {
                debugLog(logName() + u": a file could not be uploaded"_s);
                ToastHelper::showError(kGenericError);
                co_return;
            }
            // The snapshot is a copy: the address is stored on the live item with the same key, so
            // it survives this submission.
            for (DisputeEvidence& live : m_items) {
                if (live.key == item.key)
                    live.url = url;
            }
            emit evidenceChanged();
        }
        items.push_back(DisputesApi::fileEvidence(item.type, *url));
    }
    auto request = send(std::move(items));
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    // Dropped: the page closed or the session changed while the request ran; nothing is shown.
    if (outcome.dropped())
        co_return;
    // In order: success, failure, generic and unconfirmed texts, the first, second and fourth
    // chosen by the subclass.
    const ActionTexts texts{successMessage(), failureMessage(), kGenericError, unconfirmedMessage()};
    if (outcome.mayHaveActed()) {
        // Accepted: the page closes with true. Perhaps taken (the answer was
        // lost or could not be read): the page closes with kUnconfirmed, and
        // the sub-order page reads the dispute again; the same submission is
        // not offered again.
        guard.release();
        const QString message = outcomeText(outcome, texts);
        // The route goes, and this controller with it.
        Navigator::instance()->closeEntry(m_entryId, outcome.accepted() ? QVariant(true) : QVariant(kUnconfirmed));
        // The route is already gone, so the one chosen text is passed as both the success and the
        // unconfirmed text.
        tell(outcome, {message, {}, {}, message});
        co_return;
    }
    // Refused or failed before sending: the page stays with its list, and any addresses gained are
    // kept for another try.
    tell(outcome, texts);
}

void DisputeEvidenceController::startSubmit()
{
    startDetached(submit(), logName());
}

// ---------------------------------------------------------------- initiation

DisputeInitiationController::DisputeInitiationController(QObject* parent)
    : DisputeInitiationController(Navigator::instance()->currentArguments(), parent)
{
}

// An empty or missing "dispute_id" means the page opens a new dispute on "sub_order_id".
DisputeInitiationController::DisputeInitiationController(const QVariantMap& arguments, QObject* parent)
    : DisputeEvidenceController(parent),
      m_subOrderId(idArgument(arguments, u"sub_order_id"_s)),
      m_disputeId(idArgument(arguments, u"dispute_id"_s))
{
}

std::optional<QString> DisputeInitiationController::refusal() const
{
    // In evidence mode the dispute id is known not to be empty, so only a new dispute can be
    // refused.
    if (!evidenceMode() && m_subOrderId.isEmpty())
        return u"Sub-order information not available."_s;
    return std::nullopt;
}

QCoro::Task<ResultMap> DisputeInitiationController::send(Json items)
{
    // The mode decides the request: evidence on the dispute, or a new dispute carrying the
    // evidence.
    if (evidenceMode())
        return DisputesApi::submitEvidence(m_disputeId, std::move(items));
    return DisputesApi::initiateDispute(m_subOrderId, std::move(items));
}

QString DisputeInitiationController::successMessage() const
{
    // The same text in both modes; only the unconfirmed text depends on the mode.
    return u"Evidence submitted successfully."_s;
}

QString DisputeInitiationController::failureMessage() const
{
    return u"Failed to submit evidence."_s;
}

QString DisputeInitiationController::unconfirmedMessage() const
{
    return evidenceMode() ? u"Could not confirm the evidence. Check the dispute before trying again."_s
                          : u"Could not confirm the dispute. Check the order before trying again."_s;
}

QString DisputeInitiationController::logName() const
{
    return u"DisputeInitiationController"_s;
}

// ---------------------------------------------------------------- business response

BusinessDisputeResponseController::BusinessDisputeResponseController(QObject* parent)
    : BusinessDisputeResponseController(Navigator::instance()->currentArguments(), parent)
{
}

BusinessDisputeResponseController::BusinessDisputeResponseController(const QVariantMap& arguments, QObject* parent)
    : DisputeEvidenceController(parent), m_disputeId(idArgument(arguments, u"dispute_id"_s))
{
}

std::optional<QString> BusinessDisputeResponseController::refusal() const
{
    // Without a dispute id there is nothing to answer, so the request is never sent.
    if (m_disputeId.isEmpty())
        return u"Dispute information not available."_s;
    return std::nullopt;
}

QCoro::Task<ResultMap> BusinessDisputeResponseController::send(Json items)
{
    // The response is sent as evidence on the dispute.
    return DisputesApi::submitEvidence(m_disputeId, std::move(items));
}

QString BusinessDisputeResponseController::successMessage() const
{
    return u"Dispute response submitted successfully."_s;
}

QString BusinessDisputeResponseController::failureMessage() const
{
    return u"Failed to submit response."_s;
}

QString BusinessDisputeResponseController::unconfirmedMessage() const
{
    return u"Could not confirm the response. Check the dispute before trying again."_s;
}

QString BusinessDisputeResponseController::logName() const
{
    return u"BusinessDisputeResponseController"_s;
}
