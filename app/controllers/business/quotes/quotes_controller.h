#pragma once
// The business's quote requests (the "quotes" tab of the business home):
// the list as the backend gives it, the business's price with an optional
// reply, and rejections. The page (activities/business/quotes/QuotesView.qml)
// reads each request through card(), which applies the keys' fallbacks.
//
// Every task belongs to the session (user and business) it started in and
// to this controller: an answer that arrives after a sign-out, a business
// switch or the page's end is dropped without a word. Only the latest
// fetch's answer is applied, and a failed fetch keeps the list as it was.
// A request that has a reply or rejection under way takes no second one.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/common/quote_list_controller.h"
#include "storage/task_guard.h"

// The list, its loading flag and `loadError` come from QuoteListController.
class QuotesController : public QuoteListController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY submittingChanged)
    // The ids of the requests whose reply or rejection is under way.
    Q_PROPERTY(QStringList busyQuoteIds READ busyQuoteIds NOTIFY submittingChanged)
public:
    explicit QuotesController(QObject* parent = nullptr);

    void onInit() override;

    bool isSubmitting() const { return !m_busy.isEmpty(); }
    QStringList busyQuoteIds() const { return QStringList(m_busy.cbegin(), m_busy.cend()); }

    QCoro::Task<void> fetchQuotes();
    // True when the backend took the reply; false on any other outcome, or
    // when the request already has an action under way. The list is fetched
    // again before it returns when the backend took it or may have (its
    // answer lost): a reply whose outcome is unknown is not sent again.
    QCoro::Task<bool> replyToQuote(QString quoteId, qint64 quotedPrice, QString replyText);
    QCoro::Task<bool> rejectQuote(QString quoteId);

    // QML: the refresh action.
    Q_INVOKABLE void refresh();
    // The price sheet's "Send Quote": false (with the message "Enter a valid
    // price") when the typed price is not a price above 0; else the reply
    // is started with the price in minor units and the trimmed reply text.
    Q_INVOKABLE bool submitPrice(const QString& quoteId, const QString& priceText, const QString& replyText);
    Q_INVOKABLE void startReject(const QString& quoteId);

    // A typed total price in minor units: nothing for text that is not a
    // decimal number above 0 (after rounding to minor units).
    static std::optional<qint64> priceToMinor(const QString& text);
    // What a card shows of one request: id, status, title, customer,
    // requirement, date (text), quotedPrice (minor units), reply, currency,
    // priceText, pending and priced (the price is shown).
    Q_INVOKABLE static QVariantMap card(const QVariantMap& record);

signals:
    void submittingChanged();

protected:
    void listFailed(const std::optional<QuotesApi::Answer>& answer) override;

private:
    enum class Action { Reply, Reject };
    QCoro::Task<bool> answerQuote(Action action, QString quoteId, qint64 quotedPrice, QString replyText);

    QSet<QString> m_busy;
};
