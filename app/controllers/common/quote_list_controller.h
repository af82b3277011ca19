#pragma once
// What the customer's and the business's quote pages share: the list of
// quote requests as the backend gives it, its loading flag, and why the
// last fetch failed.
//
// A fetch belongs to the session (user and business) it started in and to
// this controller: its answer is applied only when it is the latest fetch,
// the controller is still open and the session is the same; otherwise it is
// dropped without a word. A fetch that brings no list keeps the list as it
// was and hands the answer (nothing after a transport failure) to
// listFailed, which says why.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/quotes_api.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class QuoteListController : public Controller {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList quotes READ quotes NOTIFY quotesChanged)
    // Why the last fetch failed; empty after a success.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
public:
    using Controller::Controller;

    void onClose() override { m_tasks.close(); }

    bool isLoading() const { return m_fetching > 0; }
    QVariantList quotes() const { return m_quotes; }
    QString loadError() const { return m_loadError; }

signals:
    void isLoadingChanged();
    void quotesChanged();
    void loadErrorChanged();

protected:
    // One fetch through `request`; `owner` names the controller in the log.
    QCoro::Task<void> fetchList(std::function<QCoro::Task<QuotesApi::Answer>()> request, QString owner);
    // A fetch that brought no list; `answer` is nothing after a transport
    // failure. The list stays; the controller says why (setLoadError).
    virtual void listFailed(const std::optional<QuotesApi::Answer>& answer) = 0;
    void setLoadError(const QString& text);

    QVariantList m_quotes;
    // The session the list was fetched in.
    SessionScope m_listSession;
    // The list's fetches and the page's own actions.
    TaskScope m_tasks;

private:
    QString m_loadError;
    LatestOf m_fetches;
    int m_fetching = 0;   // fetches under way, each counted while its guard lives
};
