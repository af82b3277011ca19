#include "controllers/business/quotes/quotes_controller.h"

#include <QDateTime>
#include <QLocale>

#include "api/quotes_api.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/iso_time.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {

// The answer's "message" when it is a text; nothing when it is absent; an
// answer whose "message" is something else counts as an error.
struct Message {
    bool malformed = false;
    QString text;
};
Message messageOf(const Json& value)
{
    if (!value.is_object() || !value.contains("message") || value["message"].is_null())
        return {};
    if (!value["message"].is_string())
        return {true, {}};
    return {false, QString::fromStdString(value["message"].get<std::string>())};
}

// A reply or rejection's answer as the one reading takes it: the answer
// itself when it succeeded; otherwise a refusal that carries the answer's
// "message" only when the body was JSON and did not claim success.
QCoro::Task<Json> readableAnswer(QCoro::Task<QuotesApi::Answer> request)
{
    const QuotesApi::Answer answer = co_await std::move(request);
    if (answer.succeeded())
        co_return answer.value;
    Json refusal = Json::object();
    refusal["status"] = "error";
    if (answer.readable && answer.value.is_object() && answer.value.contains("message")
        && jsonText(answer.value, "status") != u"success"_s)
        refusal["message"] = answer.value["message"];
    co_return refusal;
}

// A refusal's text: its own words, "An error occurred" for a "message" that
// is not a text, else the action's own.
QString refusalText(const Json& answer, const QString& fallback)
{
    const Message message = messageOf(answer);
    if (message.malformed)
        return u"An error occurred"_s;
    return message.text.isEmpty() ? fallback : message.text;
}

QString firstText(const QVariantMap& record, std::initializer_list<const char*> keys, const QString& fallback)
{
    for (const char* key : keys) {
        const QVariant v = record.value(QLatin1String(key));
        if (v.isValid() && !v.isNull())
            return v.toString();
    }
    return fallback;
}

// An integer of minor units; a number with a fraction is rounded, never 0.
qint64 minorOf(const QVariant& v)
{
    const auto d = Outside::numberOrText(v);
    return d ? Outside::wholeAmount(*d).value_or(0) : 0;
}

// "yMMMd" of the request's date, in local time; empty when it is no date.
QString dateText(const QString& iso)
{
    const QString trimmed = iso.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A bare date is a day of the calendar, the same in every zone; a time
    // is an instant, shown on its local day.
    // (QDate's reader would also take the date part of a longer text.)
    QDate date = trimmed.size() == 10 ? QDate::fromString(trimmed, Qt::ISODate) : QDate();
    if (!date.isValid()) {
        if (const auto when = parseIsoTime(trimmed))
            date = when->toLocalTime().date();
    }
    return date.isValid() ? QLocale::c().toString(date, u"MMM d, yyyy"_s) : QString();
}

} // namespace

QuotesController::QuotesController(QObject* parent) : QuoteListController(parent) {}

void QuotesController::onInit()
{
    startDetached(fetchQuotes(), u"QuotesController"_s);
}

QCoro::Task<void> QuotesController::fetchQuotes()
{
    return fetchList([] { return QuotesApi::businessQuotes(); }, u"QuotesController"_s);
}

void QuotesController::listFailed(const std::optional<QuotesApi::Answer>& answer)
{
    const Message message = answer && answer->readable ? messageOf(answer->value) : Message{};
    const QString error = message.text.isEmpty() ? u"Failed to load quotes"_s : message.text;
    // The list stays as it was.
    ToastHelper::showError(error);
    setLoadError(error);
}

QCoro::Task<bool> QuotesController::replyToQuote(QString quoteId, qint64 quotedPrice, QString replyText)
{
    return answerQuote(Action::Reply, std::move(quoteId), quotedPrice, std::move(replyText));
}

QCoro::Task<bool> QuotesController::rejectQuote(QString quoteId)
{
    return answerQuote(Action::Reject, std::move(quoteId), 0, {});
}

QCoro::Task<bool> QuotesController::answerQuote(Action action, QString quoteId, qint64 quotedPrice, QString replyText)
{
    TaskGuard guard = m_tasks.start();
    if (!guard || quoteId.isEmpty() || m_busy.contains(quoteId))
        co_return false;
    m_busy.insert(quoteId);
    emit submittingChanged();
    const std::function<bool(bool)> finish = [this, &guard, quoteId](bool result) {
        if (guard.ownerAlive()) {
            m_busy.remove(quoteId);
            emit submittingChanged();
        }
        return result;
    };
    const bool reply = action == Action::Reply;
    auto request = reply ? QuotesApi::sendReply(quoteId, quotedPrice, replyText) : QuotesApi::sendRejection(quoteId);
    auto reading = readableAnswer(std::move(request));
    auto acting = runAction(guard, std::move(reading));
    const ActionOutcome done = co_await std::move(acting);
    if (done.dropped())
        co_return finish(false);
    tell(done,
         reply ? ActionTexts{u"Reply sent successfully"_s, u"Failed to send reply"_s, u"An error occurred"_s,
                             u"Could not confirm that the reply was sent. Check the quote before trying again."_s}
               : ActionTexts{u"Quote rejected"_s, u"Failed to reject quote"_s, u"An error occurred"_s,
                             u"Could not confirm that the quote was rejected. Check the quote before trying again."_s},
         ToastHelper::showOutcome, refusalText);
    // Sent, or perhaps carried out: the requests as the backend holds them
    // now are shown (a request answered no longer offers its buttons).
    if (done.mayHaveActed()) {
        auto reread = fetchQuotes();
        co_await std::move(reread);
    }
    co_return finish(done.accepted());
}

void QuotesController::refresh()
{
    startDetached(fetchQuotes(), u"QuotesController"_s);
}

std::optional<qint64> QuotesController::priceToMinor(const QString& text)
{
    const std::optional<qint64> minor = Money::parseMajor(text.trimmed());
    if (!minor || *minor <= 0)
        return std::nullopt;
    return minor;
}

bool QuotesController::submitPrice(const QString& quoteId, const QString& priceText, const QString& replyText)
{
    const std::optional<qint64> price = priceToMinor(priceText);
    if (!price) {
        ToastHelper::showError(u"Enter a valid price"_s);
        return false;
    }
    startDetached(replyToQuote(quoteId, *price, replyText.trimmed()), u"QuotesController"_s);
    return true;
}

void QuotesController::startReject(const QString& quoteId)
{
    startDetached(rejectQuote(quoteId), u"QuotesController"_s);
}

QVariantMap QuotesController::card(const QVariantMap& record)
{
    const QString status = firstText(record, {"status"}, u"UNKNOWN"_s);
    QString currency = firstText(record, {"currency"}, u"NGN"_s).trimmed();
    if (currency.isEmpty())
        currency = u"NGN"_s;
    QVariant price = record.value(u"quoted_price"_s);
    if (!price.isValid() || price.isNull())
        price = record.value(u"quoted_price_cents"_s);
    const qint64 quoted = minorOf(price);
    return {
        {u"id"_s, record.value(u"id"_s).toString()},
        {u"status"_s, status},
        {u"title"_s, firstText(record, {"listing_name"}, u"Custom Request"_s)},
        {u"customer"_s, firstText(record, {"customer_name"}, u"Customer"_s)},
        {u"requirement"_s, firstText(record, {"customer_notes", "request_message", "notes"}, {})},
        {u"date"_s, dateText(firstText(record, {"created_at"}, {}))},
        {u"quotedPrice"_s, quoted},
        {u"priceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(quoted))},
        {u"reply"_s, firstText(record, {"seller_reply", "reply_message"}, {})},
        {u"currency"_s, currency},
        {u"pending"_s, status == u"PENDING"_s},
        {u"priced"_s, status == u"REPLIED"_s || status == u"PRICE_QUOTED"_s || status == u"ACCEPTED"_s},
    };
}
