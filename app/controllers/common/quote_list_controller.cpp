/*
 * Fetches the quote list for subclasses, which supply the request and say why a failed fetch
 * failed. fetchList takes a latest-wins guard and counts itself in m_fetching for as long as it
 * runs. It applies a list only while the guard still holds, recording the session the list came
 * from.
 */
#include "controllers/common/quote_list_controller.h"

#include "core/log.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

void QuoteListController::setLoadError(const QString& text)
{
    // Setting the same text again emits nothing.
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

QCoro::Task<void> QuoteListController::fetchList(std::function<QCoro::Task<QuotesApi::Answer>()> request, QString owner)
{
    // Only the latest fetch is applied; the list shows loading while any
    // fetch is under way, and every way out counts this one off.
    TaskGuard guard = m_tasks.latest(m_fetches);
    // A guard that does not hold at once, for example after close, returns before anything is
    // counted.
    if (!guard)
        co_return;
    ++m_fetching;
    emit isLoadingChanged();
    // Counts this fetch off on every way out, including drops. When the owner is gone, the counter
    // and signal are skipped.
    const auto counted = qScopeGuard(std::function<void()>([this, &guard] {
        if (!guard.ownerAlive())
            return;
        --m_fetching;
        emit isLoadingChanged();
    }));

    std::optional<QuotesApi::Answer> answer;
    // A thrown request leaves the answer empty, so listFailed receives none.
    try {
        auto task = request();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(owner + u": the quotes could not be fetched: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    // An answer without a map list goes to listFailed, and the current list stays as it was.
    if (const std::optional<QVariantList> list = answer ? answer->mapList() : std::nullopt) {
        m_quotes = *list;
        m_listSession = guard.session();
        emit quotesChanged();
        setLoadError({});
    } else {
        listFailed(answer);
    }
}
