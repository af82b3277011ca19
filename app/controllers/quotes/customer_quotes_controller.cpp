/*
 * Drives the customer's quote page. onInit and refresh run fetchMyQuotes, which hands
 * QuotesApi::myQuotes to the inherited fetchList, and a failed fetch becomes a loadError text
 * through listFailed. A rejection takes the m_processing slot through m_tasks and runs under
 * runAction; its outcome is shown as a toast, and the list is fetched again when the backend may
 * have acted. Acceptance makes no backend call: cartLine turns the quote into a line priced by
 * priceOf, and CartService takes it. card builds the map that one card shows, using the same text,
 * currency and price helpers.
 */
#include "controllers/quotes/customer_quotes_controller.h"

#include "api/quotes_api.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "models/listing_record.h"
#include "services/cart_service.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {

// The answer's "message" when it is a non-empty text.
QString messageOf(const QuotesApi::Answer& answer)
{
    // An unreadable answer or a body that is not an object has no message, so callers fall back to
    // their own text.
    if (!answer.readable || !answer.value.is_object())
        return {};
    return jsonText(answer.value, "message").trimmed();
}

// A text value of the quote; `fallback` when absent, null or empty.
QString textOf(const QVariantMap& quote, const QString& key, const QString& fallback = {})
{
    if (!ListingRecord::isPresent(quote, key))
        return fallback;
    const QString text = quote.value(key).toString();
    // Whitespace-only text counts as empty, but a non-empty value comes back untrimmed: " x " is
    // returned as " x ", which is why callers trim ids themselves.
    return text.trimmed().isEmpty() ? fallback : text;
}

QString currencyOf(const QVariantMap& quote)
{
    // "currency" wins over "business_currency"; a blank "currency" falls through to the second
    // key.
    for (const QString& key : {u"currency"_s, u"business_currency"_s})
        if (const QString c = textOf(quote, key).trimmed(); !c.isEmpty())
            return c;
    return {};
}

QString statusOf(const QVariantMap& quote)
{
    const QString status = textOf(quote, u"status"_s).trimmed().toUpper();
    // Upper-casing lets "quoted" and "QUOTED" compare equal in card; a missing or blank status
    // reads as PENDING.
    return status.isEmpty() ? u"PENDING"_s : status;
}

// The rejection's answer: its body when it is a success (a 2xx whose
// "status" is "success"), else a refusal with the answer's own message.
QCoro::Task<Json> rejection(QString quoteId)
{
    auto answerTask = QuotesApi::sendRejection(std::move(quoteId));
    const QuotesApi::Answer answer = co_await std::move(answerTask);
    // On success the backend body is passed on as it is; otherwise the result is a body whose
    // status is "error", plus the answer's message when it had one.
    if (answer.succeeded())
        co_return answer.value;
    Json refused = Json::object();
    refused["status"] = "error";
    if (const QString message = messageOf(answer); !message.isEmpty())
        refused["message"] = message.toStdString();
    co_return refused;
}

} // namespace

CustomerQuotesController::CustomerQuotesController(QObject* parent) : QuoteListController(parent) {}

void CustomerQuotesController::onInit()
{
    // Detached: the result lands through fetchList and the list signals, not through this call.
    startDetached(fetchMyQuotes(), u"CustomerQuotesController"_s);
}

QCoro::Task<void> CustomerQuotesController::fetchMyQuotes()
{
    // The lambda defers the request, so fetchList can check m_closed and number the fetch before
    // any request is made.
    return fetchList([] { return QuotesApi::myQuotes(); }, u"CustomerQuotesController"_s);
}

void CustomerQuotesController::listFailed(const std::optional<QuotesApi::Answer>& answer)
{
    // The list stays as it was; the page says why beside it.
    const QString message = answer ? messageOf(*answer) : QString();
    // Three cases: the backend's own message; an answer without one; and no answer at all (the
    // request threw), which points to the connection.
    setLoadError(!message.isEmpty() ? message
                 : answer         ? u"Your quotes could not be loaded."_s
                                  : u"Your quotes could not be loaded. Check your connection."_s);
}

QCoro::Task<bool> CustomerQuotesController::rejectQuote(QString quoteId)
{
    // Blank ids are refused before the processing slot is taken, so they never flip isProcessing.
    if (quoteId.trimmed().isEmpty())
        co_return false;
    // One answer at a time; the page closed or the session changed
    // meanwhile: nothing shown.
    TaskGuard guard = m_tasks.start(m_processing);
    // An empty guard means the slot could not be taken; the call ends with false and shows
    // nothing.
    if (!guard)
        co_return false;

    auto request = rejection(quoteId);
    auto outcomeTask = runAction(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    // A dropped outcome gets no toast and no refetch.
    if (outcome.dropped())
        co_return false;
    // The texts go in this order: success, refusal, error, and the unsure case in which the
    // backend may have acted.
    tell(outcome, {u"Quote rejected."_s, u"Failed to reject quote."_s, u"An error occurred."_s,
                   u"Could not confirm the rejection. Check your quotes before trying again."_s});
    // Rejected, or perhaps: the list shows the quote as the backend holds it.
    if (outcome.mayHaveActed())
        co_await fetchMyQuotes();
    co_return outcome.accepted();
}

std::optional<qint64> CustomerQuotesController::priceOf(const QVariantMap& quote)
{
    if (!ListingRecord::isPresent(quote, u"quoted_price"_s))
        return std::nullopt;
    // A numeric value is read directly; otherwise the value's text is parsed with numberInText.
    std::optional<double> number = ListingRecord::number(quote.value(u"quoted_price"_s));
    if (!number)
        number = Outside::numberInText(quote.value(u"quoted_price"_s).toString());
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // wholeAmount gives minor units. Zero or below is refused, so a quote priced 0 never gets a
    // price and can never be accepted.
    const auto minor = Outside::wholeAmount(*number);
    if (!minor || *minor <= 0)
        return std::nullopt;
    return minor;
}

QVariantMap CustomerQuotesController::cartLine(const QVariantMap& quote)
{
    const QString id = textOf(quote, u"id"_s).trimmed();
    const std::optional<qint64> price = priceOf(quote);
    // An empty map here is what acceptQuote reads as "no price yet".
    if (id.isEmpty() || !price)
        return {};
    // selling_price and quoted_price carry the same minor-unit price as a double. Quantity is
    // fixed at 1, and quote_id ties the line back to the quote.
    QVariantMap line{
        {u"id"_s, textOf(quote, u"listing_id"_s)},
        {u"name"_s, textOf(quote, u"listing_name"_s, u"Custom Service Quote"_s)},
        {u"selling_price"_s, double(*price)},
        {u"quoted_price"_s, double(*price)},
        {u"quantity"_s, 1},
        {u"item_type"_s, u"SERVICE"_s},
        {u"quote_id"_s, id},
    };
    // Business fields are copied only when present, so absent keys stay off the line.
    if (ListingRecord::isPresent(quote, u"business_id"_s))
        line.insert(u"business_id"_s, quote.value(u"business_id"_s));
    if (ListingRecord::isPresent(quote, u"business_name"_s))
        line.insert(u"business_name"_s, quote.value(u"business_name"_s));
    if (const QString currency = currencyOf(quote); !currency.isEmpty())
        line.insert(u"currency"_s, currency);
    return line;
}

bool CustomerQuotesController::acceptQuote(const QVariantMap& quote)
{
    if (textOf(quote, u"id"_s).trimmed().isEmpty())
        return false;
    // A list fetched for another session is not the signed-in user's.
    if (m_tasks.isClosed() || !m_listSession.current())
        return false;
    const QVariantMap line = cartLine(quote);
    if (line.isEmpty()) {
        ToastHelper::showError(u"This quote has no price yet, so it cannot be accepted."_s);
        return false;
    }
    CartService* cart = CartService::instance();
    // Duplicates are found by the cart key of the line that would be added, scanning every item in
    // the cart.
    const QString key = MarketplaceCartItem::keyOf(line);
    bool present = false;
    for (const MarketplaceCartItem& item : cart->items())
        present = present || item.key == key;
    if (present) {
        // One quoted service is one line of quantity 1.
        ToastHelper::showSuccess(u"This quote is already in your cart."_s);
    } else {
        if (!cart->addToCart(line))
            return false;
        ToastHelper::showSuccess(u"Quoted item added to your cart."_s);
    }
    // Both the newly added case and the already present case end on the cart page.
    Navigator::instance()->open(u"/marketplace-cart"_s);
    return true;
}

void CustomerQuotesController::refresh()
{
    startDetached(fetchMyQuotes(), u"CustomerQuotesController"_s);
}

void CustomerQuotesController::startReject(const QString& quoteId)
{
    startDetached(rejectQuote(quoteId), u"CustomerQuotesController"_s);
}

QVariantMap CustomerQuotesController::card(const QVariantMap& quote)
{
    const QString status = statusOf(quote);
    // Three backend spellings count as priced. REPLIED and QUOTED also make the card answerable;
    // PRICE_QUOTED only gets the badge.
    const bool quoted = status == u"REPLIED"_s || status == u"QUOTED"_s || status == u"PRICE_QUOTED"_s;
    const QString badgeKind = quoted                        ? u"quoted"_s
                              : status == u"ACCEPTED"_s     ? u"accepted"_s
                              : status == u"REJECTED"_s     ? u"rejected"_s
                                                            : u"pending"_s;
    // Example: "ACCEPTED" gives kind accepted and text ACCEPTED; an unknown "DRAFT" gives kind
    // pending and text PENDING.
    const QString badgeText = quoted ? u"PRICE QUOTED"_s : badgeKind == u"pending"_s ? u"PENDING"_s : status;
    const bool answerable = status == u"REPLIED"_s || status == u"QUOTED"_s;
    const std::optional<qint64> price = priceOf(quote);
    // A price that is present is shown even when it cannot be accepted (0).
    QString priceText;
    // A numeric zero fails priceOf but is still shown as a formatted 0. A negative or unreadable
    // price shows no text, and hasPrice is false.
    if (price)
        priceText = CurrencyFormatter::formatPrice(currencyOf(quote), Money::toMajor(*price));
    else if (ListingRecord::isPresent(quote, u"quoted_price"_s))
        if (const auto n = ListingRecord::number(quote.value(u"quoted_price"_s)); n && *n == 0)
            priceText = CurrencyFormatter::formatPrice(currencyOf(quote), 0.0);
    return {
        {u"id"_s, textOf(quote, u"id"_s)},
        {u"status"_s, status},
        {u"badgeText"_s, badgeText},
        {u"badgeKind"_s, badgeKind},
        {u"title"_s, textOf(quote, u"listing_name"_s, u"Custom Service"_s)},
        {u"provider"_s, textOf(quote, u"business_name"_s, u"Merchant"_s)},
        {u"notes"_s, textOf(quote, u"customer_notes"_s, u"No requirements provided."_s)},
        {u"hasPrice"_s, !priceText.isEmpty()},
        {u"priceText"_s, priceText},
        {u"reply"_s, textOf(quote, u"seller_reply"_s)},
        {u"answerable"_s, answerable},
        {u"acceptable"_s, answerable && price.has_value() && !textOf(quote, u"id"_s).trimmed().isEmpty()},
    };
}
