/*
 * Loads a quote list for derived pages. fetchList runs one request, counts overlapping fetches in
 * m_fetching for isLoading, and numbers each fetch so only the latest may apply its answer.
 * setLoadError emits only on a real change.
 */
#include "controllers/quotes/quote_list_controller.h"

#include <QPointer>

#include "core/log.h"

using namespace Qt::StringLiterals;

void QuoteListController::setLoadError(const QString& text)
{
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

QCoro::Task<void> QuoteListController::fetchList(std::function<QCoro::Task<QuotesApi::Answer>()> request, QString owner)
{
    if (m_closed)
        co_return;
    // The QPointer lets the resumed coroutine see that the controller was destroyed during the
    // await and touch nothing.
    QPointer<QuoteListController> self(this);
    const SessionScope scope;
    const quint64 generation = ++m_fetchGeneration;
    ++m_fetching;
    emit isLoadingChanged();

    std::optional<QuotesApi::Answer> answer;
    try {
        auto task = request();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(owner + u": the quotes could not be fetched: "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    --m_fetching;
    // A stale number, a closed controller or a changed session discards the answer, but the count
    // still drops and isLoading is announced again.
    if (generation == m_fetchGeneration && !m_closed && scope.current()) {
        if (const std::optional<QVariantList> list = answer ? answer->mapList() : std::nullopt) {
            m_quotes = *list;
            m_listSession = scope;
            emit quotesChanged();
            setLoadError({});
        } else {
            listFailed(answer);
        }
    }
    emit isLoadingChanged();
}
