#pragma once
// The evidence pages of a dispute: "/dispute-initiation" (a customer opens a
// dispute on a sub-order, or either side adds evidence to an open one) and
// "/business-dispute-response" (a business answers a dispute). Both collect
// the same evidence items (typed explanations, pictures, videos and PDFs),
// upload every file not uploaded yet one after another, send the request
// and close their page with true once the backend accepted it.
//
// A picked file is copied into the program's media folder first: only
// those copies may be uploaded (the media upload's rule), and the local
// path never leaves the machine. The add and remove controls are held while
// a submission runs, so the list sent is the list shown. A submission, and
// a file dialog, belongs to its page and its session: when the page closes,
// the user signs out or the business changes during the dialog, an upload
// or the request, its result is dropped (nothing added, shown or closed).
//
// A request whose answer is lost after sending may have opened the dispute
// (or filed the evidence): the page says it could not be confirmed and
// closes with the result kUnconfirmed, so that the sub-order page reads the
// dispute's state again; the same submission is not offered again.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

// One piece of evidence, held in memory only.
struct DisputeEvidence {
    QString type;                  // "text", "image", "video" or "pdf"
    QString content;               // the text, or the local path of the copy
    std::optional<QString> url;    // the uploaded address, once uploaded
    int key = 0;                   // tells items apart across a submission
};

class DisputeEvidenceController : public Controller {
    Q_OBJECT
    // Each item as {"type", "content", "url" ("" until uploaded)}.
    Q_PROPERTY(QVariantList evidenceList READ evidenceList NOTIFY evidenceChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool isPicking READ isPicking NOTIFY isPickingChanged)
    // The explanation field.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    // The page's result when the request's answer was lost after sending.
    static inline const QString kUnconfirmed = QStringLiteral("unconfirmed");

    explicit DisputeEvidenceController(QObject* parent = nullptr);

    void onClose() override { m_tasks.close(); }

    QVariantList evidenceList() const;
    const QList<DisputeEvidence>& items() const { return m_items; }
    bool isSubmitting() const { return m_submitting; }
    bool isPicking() const { return m_picking; }
    QString text() const { return m_text; }
    void setText(const QString& text);

    // The typed text, trimmed, as a "text" item; the field is emptied. A
    // field of blanks adds nothing and keeps what it holds.
    Q_INVOKABLE void addTextEvidence();
    // One picture, or one video or PDF, from the desktop's file dialog.
    QCoro::Task<void> pickMedia();
    QCoro::Task<void> pickFile();
    Q_INVOKABLE void startPickMedia();
    Q_INVOKABLE void startPickFile();
    Q_INVOKABLE void removeEvidence(int index);
    // Adds the typed text as an item first (as "Add Text"), then uploads,
    // sends and reports; a second press while one runs does nothing.
    QCoro::Task<void> submit();
    Q_INVOKABLE void startSubmit();

    // Adds a file item for `path` (already inside the media folder): what
    // the pickers do after copying. Also the tests' way in.
    void addFile(const QString& type, const QString& path);
    // "pdf" for a name whose piece after its last "." is "pdf" in any
    // letter case, else "video".
    static QString fileKind(const QString& fileName);

    // The page's route entry, closed with true after a success.
    void setEntryId(int entryId) { m_entryId = entryId; }

signals:
    void evidenceChanged();
    void isSubmittingChanged();
    void isPickingChanged();
    void textChanged();

protected:
    // Nothing when the request may be sent; else the error to show (an id
    // the request needs is missing).
    virtual std::optional<QString> refusal() const { return std::nullopt; }
    virtual QCoro::Task<ResultMap> send(Json items) = 0;
    virtual QString successMessage() const = 0;
    virtual QString failureMessage() const = 0;
    // What is said when the request's answer was lost after sending.
    virtual QString unconfirmedMessage() const = 0;
    virtual QString logName() const = 0;

private:
    QCoro::Task<void> pick(bool media);

    QList<DisputeEvidence> m_items;
    QString m_text;
    int m_nextKey = 1;
    int m_entryId = -1;
    BusyFlag m_submitting{this, &DisputeEvidenceController::isSubmittingChanged};
    BusyFlag m_picking{this, &DisputeEvidenceController::isPickingChanged};
    TaskScope m_tasks;
};

// "/dispute-initiation": opens a dispute on "sub_order_id", or adds evidence
// to the dispute "dispute_id" when that argument is present and not empty.
class DisputeInitiationController : public DisputeEvidenceController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool evidenceMode READ evidenceMode CONSTANT)
    Q_PROPERTY(QString subOrderId READ subOrderId CONSTANT)
    Q_PROPERTY(QString disputeId READ disputeId CONSTANT)
public:
    // Reads the arguments of the route on top (the page being built).
    explicit DisputeInitiationController(QObject* parent = nullptr);
    DisputeInitiationController(const QVariantMap& arguments, QObject* parent = nullptr);

    bool evidenceMode() const { return !m_disputeId.isEmpty(); }
    QString subOrderId() const { return m_subOrderId; }
    QString disputeId() const { return m_disputeId; }

protected:
    std::optional<QString> refusal() const override;
    QCoro::Task<ResultMap> send(Json items) override;
    QString successMessage() const override;
    QString failureMessage() const override;
    QString unconfirmedMessage() const override;
    QString logName() const override;

private:
    QString m_subOrderId;
    QString m_disputeId;
};

// "/business-dispute-response": the business's evidence on "dispute_id".
class BusinessDisputeResponseController : public DisputeEvidenceController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString disputeId READ disputeId CONSTANT)
public:
    explicit BusinessDisputeResponseController(QObject* parent = nullptr);
    BusinessDisputeResponseController(const QVariantMap& arguments, QObject* parent = nullptr);

    QString disputeId() const { return m_disputeId; }

protected:
    std::optional<QString> refusal() const override;
    QCoro::Task<ResultMap> send(Json items) override;
    QString successMessage() const override;
    QString failureMessage() const override;
    QString unconfirmedMessage() const override;
    QString logName() const override;

private:
    QString m_disputeId;
};
