/*
 * Holds the state and actions of one marketplace listing page. onInit takes the listing id and
 * referral code from the route, unless the constructor was given them, and starts a single
 * detached load. The load fills m_listing and the price from the base price or the first package,
 * then stores the referral. The cart, favourite, quote, chat, store and share actions read that
 * state. The quote and chat actions run under guards from m_tasks, so their results are dropped
 * after onClose or a session change. Favourite changes made elsewhere arrive through the
 * FavoritesSyncManager subscription and are filtered by this page's listing id.
 */
#include "controllers/marketplace/marketplace_listing_detail_controller.h"

#include "controllers/guarded_action.h"

#include "api/chat_api.h"
#include "api/marketplace_api.h"
#include "api/quotes_api.h"
#include "constants/installation_settings.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/iso_time.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "core/navigator.h"
#include "core/currency_formatter.h"
#include "helpers/web_link.h"
#include "models/listing_record.h"
#include "services/cart_service.h"
#include "services/favorites_sync_manager.h"
#include "storage/session_manager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

namespace {
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A number of the record, or nothing.
std::optional<double> numberOf(const QVariantMap& record, const QString& key)
{
    return ListingRecord::number(record.value(key));
}

// Returns an empty string whenever ListingRecord::text gives nothing, so callers see a missing key
// and an empty value the same way.
QString textOf(const QVariantMap& record, const QString& key)
{
    return ListingRecord::text(record.value(key)).value_or(QString());
}
} // namespace

MarketplaceListingDetailController::MarketplaceListingDetailController(QObject* parent)
    : Controller(parent)
{
    // m_listingId is compared when the callback fires, not when it is set up, so an id read later
    // in onInit still matches. Syncs for other listings are ignored.
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) {
        if (id == m_listingId)
            applyFavorite(favorite);
    });
}

// Sets m_argumentsGiven, which makes onInit keep these values instead of reading the route.
MarketplaceListingDetailController::MarketplaceListingDetailController(QString listingId, std::optional<QString> ref,
                                                                       QObject* parent)
    : Controller(parent), m_listingId(std::move(listingId)), m_ref(std::move(ref)), m_argumentsGiven(true)
{
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) {
        if (id == m_listingId)
            applyFavorite(favorite);
    });
}

void MarketplaceListingDetailController::onInit()
{
    if (!m_argumentsGiven) {
        const QVariantMap arguments = Navigator::instance()->currentArguments();
        // A missing or unreadable "listing_id" leaves an empty id. A route without "ref" keeps any
        // earlier m_ref.
        m_listingId = ListingRecord::idLike(arguments.value(u"listing_id"_s)).value_or(QString());
        if (const auto ref = ListingRecord::text(arguments.value(u"ref"_s)))
            m_ref = *ref;
    }
    // A repeated onInit still re-reads the route above, but it never starts a second load.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    startDetached(fetchListingDetails(), u"MarketplaceListingDetailController"_s);
}

QString MarketplaceListingDetailController::priceText() const
{
    // m_currentPrice is in minor units, so 250000 becomes 2500 in "business_currency", or NGN when
    // there is no listing or no currency text.
    return CurrencyFormatter::formatPrice(
        m_listing ? ListingRecord::text(m_listing->value(u"business_currency"_s)).value_or(u"NGN"_s) : u"NGN"_s,
        m_currentPrice / 100.0);
}

QString MarketplaceListingDetailController::formatMinor(const QVariant& amount) const
{
    const QString currency =
        m_listing ? ListingRecord::text(m_listing->value(u"business_currency"_s)).value_or(u"NGN"_s) : u"NGN"_s;
    // Uses the same currency fallback as priceText. An amount that does not read as a number
    // formats as 0.
    return CurrencyFormatter::formatPrice(currency, ListingRecord::number(amount).value_or(0) / 100.0);
}

bool MarketplaceListingDetailController::isValidReferralCode(const QString& code)
{
    // Compiled once and matched after trimming: " ab-1 " passes, while "ab.1" or 33 valid
    // characters fail.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,32}$"_s);
    return pattern.match(code.trimmed()).hasMatch();
}

void MarketplaceListingDetailController::onClose()
{
    // The guards checked after each await come from this scope, so work that finishes after the
    // page closes stops there.
    m_tasks.close();
}

QCoro::Task<void> MarketplaceListingDetailController::fetchListingDetails()
{
    // The listing is the same for anyone; a sign-in from this page (to
    // message the seller) comes back to it as it is.
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    m_isLoading = true;
    emit stateChanged();
    try {
        const ResultMap answer = co_await MarketplaceApi::getListingDetails(m_listingId);
        // The page may have closed while the request was in flight; if so, no state is touched,
        // not even isLoading.
        if (!guard)
            co_return;
        if (isSuccessWithData(answer)) {
            const QVariant data = toVariant(answer.at("data"));
            // An answer that fails or has non-map data leaves any earlier listing as it was and
            // only clears isLoading below.
            if (data.typeId() == QMetaType::QVariantMap) {
                const QVariantMap record = data.toMap();
                m_listing = record;
                // Starts from the base price, then the first package overrides it. For example,
                // base 5000 with a first package {name "Basic", price 3000} gives "Basic" at 3000.
                // A first package without a price keeps 5000 but is still named.
                m_currentPrice = numberOf(record, u"base_price"_s).value_or(0);
                m_selectedPackageName.clear();
                const QVariantList packages = record.value(u"packages"_s).toList();
                if (record.value(u"packages"_s).typeId() == QMetaType::QVariantList && !packages.isEmpty()) {
                    const QVariantMap first = packages.first().toMap();
                    m_selectedPackageName = textOf(first, u"name"_s);
                    if (const auto price = numberOf(first, u"price"_s))
                        m_currentPrice = *price;
                }
                // Runs only after m_listing is set, because the attribution needs the record's
                // business_id.
                storeReferral();
                emit listingChanged();
                emit selectionChanged();
            }
        }
    } catch (const std::exception& e) {
        // Errors after the page closed are dropped silently; otherwise they are logged, and
        // loading still ends below.
        if (!guard)
            co_return;
        debugLog(u"Error fetching listing details: "_s + errorText(e));
    }
    m_isLoading = false;
    emit stateChanged();
}

void MarketplaceListingDetailController::storeReferral()
{
    // Does nothing without both a route code and a loaded listing, so it can only run from a
    // successful load.
    if (!m_ref || !m_listing)
        return;
    const QString code = m_ref->trimmed();
    const QString businessId = ListingRecord::idLike(m_listing->value(u"business_id"_s)).value_or(QString());
    if (code.isEmpty() || businessId.isEmpty())
        return;
    if (!isValidReferralCode(code)) {
        // The log line does not include the rejected code.
        debugLog(u"Referral code ignored: not a valid code"_s);
        return;
    }
    // The attribution is keyed by business, with this listing's id alongside.
    SessionManager::saveAffiliateAttribution(businessId, code, m_listingId);
}

void MarketplaceListingDetailController::selectPackage(const QVariantMap& package)
{
    m_selectedPackageName = textOf(package, u"name"_s);
    // A package without a price sets 0 here, whereas the load keeps the base price in that case.
    m_currentPrice = numberOf(package, u"price"_s).value_or(0);
    emit selectionChanged();
}

QVariantMap MarketplaceListingDetailController::cartLine() const
{
    // An empty map when no listing is loaded, so the line then carries only the three fields added
    // below.
    QVariantMap line = m_listing.value_or(QVariantMap());
    // Halves away from zero.
    line.insert(u"selling_price"_s, qint64(std::round(m_currentPrice)));
    line.insert(u"quantity"_s, m_quantity);
    line.insert(u"selected_package_name"_s, m_selectedPackageName);
    return line;
}

void MarketplaceListingDetailController::addToCart()
{
    if (!m_listing)
        return;
    const QVariantMap line = cartLine();
    // A line the cart refuses (it names no business) shows the cart's error.
    if (!handToCart(line))
        return;
    // The signal and the toast follow only a line the cart accepted.
    emit addedToCart(line);
    ToastHelper::show(MessageKind::Plain, u"Added to Cart"_s,
                      textOf(*m_listing, u"name"_s) + u" has been added to your cart."_s);
}

bool MarketplaceListingDetailController::handToCart(const QVariantMap& line)
{
    return CartService::instance()->addToCart(line);
}

QCoro::Task<void> MarketplaceListingDetailController::toggleFavorite()
{
    // Nothing happens before a load, because the current flag is read from the record.
    if (!m_listing)
        co_return;
    if (!SessionManager::isLoggedIn()) {
        ToastHelper::show(MessageKind::Plain, u"Authentication Required"_s,
                          u"Please login to save items to your favorites."_s);
        co_return;
    }
    // The id and the current flag are captured before awaiting. The helper receives the old value,
    // and this page's own flag changes only through applyFavorite.
    const QString id = m_listingId;
    const bool old = ListingRecord::isFavorite(*m_listing);
    auto toggle = MarketplaceAnswers::toggleFavoriteEverywhere(id, old, u"MarketplaceListingDetailController error: "_s);
    co_await std::move(toggle);
}

void MarketplaceListingDetailController::applyFavorite(bool isFavorite)
{
    // Skips unchanged values, so a sync repeating the current state emits no listingChanged.
    if (!m_listing || ListingRecord::isFavorite(*m_listing) == isFavorite)
        return;
    m_listing->insert(u"is_favorite"_s, isFavorite);
    emit listingChanged();
}

QCoro::Task<bool> MarketplaceListingDetailController::submitQuoteRequest(QString text)
{
    // Sign-in and empty-text checks run before any guard is taken, so they never touch the busy
    // flag.
    if (!SessionManager::isLoggedIn()) {
        ToastHelper::show(MessageKind::Plain, u"Authentication Required"_s, u"Please login to request a quote."_s);
        co_return false;
    }
    // Notes are trimmed before the duplicate check, so "  fix sink " and "fix sink" count as the
    // same request.
    const QString notes = text.trimmed();
    if (notes.isEmpty()) {
        ToastHelper::show(MessageKind::Plain, u"Required"_s, u"Please enter a description of the service required."_s);
        co_return false;
    }
    const ActionTexts texts{u"Your quote request has been sent to the merchant."_s,
                            u"Failed to submit quote request."_s, u"Failed to submit quote request."_s,
                            u"Could not confirm the quote request. Check your quotes before sending it again."_s};
    // Success shows the titled toast; every other message goes to the error toast.
    const auto notice = [](bool ok, const QString& message) {
        if (ok)
            ToastHelper::show(MessageKind::Plain, u"Quote Submitted"_s, message);
        else
            ToastHelper::showError(message);
    };
    // The same request whose answer was lost is not sent again: the
    // merchant may have it already.
    if (!m_unconfirmedQuote.isEmpty() && m_unconfirmedQuote == notes) {
        notice(false, texts.unknown);
        co_return false;
    }
    // Unlike the load's SessionBound::Any, this guard uses the default binding, so the header
    // documents that a session change drops the result.
    TaskGuard guard = m_tasks.start();
    auto request = QuotesApi::submitQuote(m_listingId, notes);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    // Closed, signed out or another user: nothing of it is shown.
    if (outcome.dropped())
        co_return false;
    tell(outcome, texts, notice);
    // Only an unknown outcome remembers the notes. A later request with different text is sent
    // normally, while identical text is stopped above.
    if (outcome.kind == ActionOutcome::Unknown) {
        m_unconfirmedQuote = notes;
        emit quoteRequestUnconfirmed();
    }
    // True only for an accepted answer; every early exit and dropped outcome gives false.
    co_return outcome.accepted();
}

void MarketplaceListingDetailController::startToggleFavorite()
{
    startDetached(toggleFavorite(), u"MarketplaceListingDetailController"_s);
}

void MarketplaceListingDetailController::startQuoteRequest(const QString& text)
{
    // This busy check avoids starting a coroutine at all; runQuoteRequest still checks the flag
    // again through its guard.
    if (m_isSubmittingQuote)
        return;
    startDetached(runQuoteRequest(text), u"MarketplaceListingDetailController"_s);
}

QCoro::Task<void> MarketplaceListingDetailController::runQuoteRequest(QString text)
{
    // The guard is taken against m_isSubmittingQuote; a false guard here means no request is
    // started.
    TaskGuard guard = m_tasks.start(m_isSubmittingQuote);
    if (!guard)
        co_return;
    const bool accepted = co_await submitQuoteRequest(text);
    if (!guard)
        co_return;
    // The guard is released before quoteRequestFinished is emitted, so the signal goes out after
    // it.
    guard.release();
    emit quoteRequestFinished(accepted);
}

void MarketplaceListingDetailController::startMessage()
{
    if (!m_listing)
        return;
    // A listing without a business id gives nothing to message, so the tap does nothing.
    const QString businessId = ListingRecord::idLike(m_listing->value(u"business_id"_s)).value_or(QString());
    if (businessId.isEmpty())
        return;
    if (!SessionManager::isLoggedIn()) {
        // Signing in brings the visitor back to this page.
        Navigator::instance()->open(u"/login"_s, {{u"return_after_sign_in"_s, true}});
        return;
    }
    if (m_isStartingChat)
        return;
    startDetached(runMessage(businessId), u"MarketplaceListingDetailController"_s);
}

QCoro::Task<void> MarketplaceListingDetailController::runMessage(QString businessId)
{
    // The guard is taken against m_isStartingChat; a false guard here means no conversation is
    // requested.
    TaskGuard guard = m_tasks.start(m_isStartingChat);
    if (!guard)
        co_return;
    auto request = ChatApi::initiateConversation(businessId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    // The conversation is the user's who asked: after a sign-out (or with
    // another user signed in) nothing opens and nothing is said.
    if (outcome.dropped())
        co_return;
    guard.release();
    if (!outcome.accepted()) {
        // Asking again is safe: the backend answers the conversation the
        // two already have.
        ToastHelper::showError(u"Failed to start chat"_s);
        co_return;
    }
    // Opens the chat page even when "data" is missing or not an object; the conversation id is
    // then empty.
    const Json* answer = &outcome.answer;
    // The conversation exists now: the chat page opens it.
    QString conversationId;
    const auto data = answer->find("data");
    if (data != answer->end() && data->is_object())
        conversationId = jsonText(*data, "id");
    // Without a "business_name" text, the chat title is "Storefront".
    const QString title = ListingRecord::text(m_listing->value(u"business_name"_s)).value_or(u"Storefront"_s);
    Navigator::instance()->open(u"/chat-detail"_s, {{u"conversation_id"_s, conversationId},
                                                    {u"title"_s, title},
                                                    {u"is_business"_s, false}});
}

void MarketplaceListingDetailController::visitStore()
{
    // The subdomain serves as the storefront's slug; a missing or empty one shows the error
    // instead of navigating.
    const QString subdomain = m_listing ? textOf(*m_listing, u"business_subdomain"_s) : QString();
    if (subdomain.isEmpty()) {
        ToastHelper::showError(u"This business does not have a public storefront."_s);
        return;
    }
    Navigator::instance()->open(u"/business-storefront"_s, {{u"slug"_s, subdomain}});
}

QString MarketplaceListingDetailController::shareLink() const
{
    const QString site = InstallationSettings::value(u"site_host"_s).trimmed();
    const QString subdomain = m_listing ? textOf(*m_listing, u"business_subdomain"_s) : QString();
    static const QRegularExpression label(u"^[A-Za-z0-9-]{1,63}$"_s);
    const QString host = label.match(subdomain).hasMatch() ? subdomain + u'.' + site : site;
    // The id is percent-encoded, so "a/b" becomes "a%2Fb" and stays one path segment.
    return u"https://"_s + host + u"/p/"_s + QString::fromUtf8(QUrl::toPercentEncoding(m_listingId));
}

void MarketplaceListingDetailController::copyShareLink()
{
    // The clipboard is written only under a QGuiApplication, but the toast below shows either way.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(shareLink());
    ToastHelper::show(MessageKind::Plain, u"Share Link Copied"_s, u"Listing URL copied to clipboard."_s);
}

QString MarketplaceListingDetailController::sellerAddress() const
{
    const QString subdomain = m_listing ? textOf(*m_listing, u"business_subdomain"_s) : QString();
    if (subdomain.isEmpty())
        return u"Verified Merchant"_s;
    // Unlike shareLink, the subdomain is not checked against the host-label pattern here.
    return subdomain + u'.' + InstallationSettings::value(u"site_host"_s).trimmed();
}

QStringList MarketplaceListingDetailController::mediaUrls() const
{
    QStringList urls;
    if (!m_listing)
        return urls;
    const QVariant media = m_listing->value(u"media_urls"_s);
    // "media_urls" may be a list, where empty or unreadable entries are skipped, or a single text.
    if (media.typeId() == QMetaType::QVariantList) {
        for (const auto& entry : media.toList()) {
            if (const auto url = ListingRecord::text(entry); url && !url->isEmpty())
                urls << *url;
        }
    } else if (const auto one = ListingRecord::text(media); one && !one->isEmpty()) {
        urls << *one;
    }
    // The fallback is chosen before the web filter, so media holding only non-web entries gives an
    // empty result even when "image_url" is a web address.
    if (urls.isEmpty()) {
        if (const auto image = ListingRecord::text(m_listing->value(u"image_url"_s)); image && !image->isEmpty())
            urls << *image;
    }
    // Pictures are fetched from the web only.
    QStringList web;
    for (const QString& url : urls) {
        if (WebLink::isWebLink(url))
            web << url;
    }
    return web;
}

QString MarketplaceListingDetailController::reviewDate(const QVariant& createdAt) const
{
    const auto text = ListingRecord::text(createdAt);
    if (!text)
        return {};
    // A time is an instant (UTC when it names no zone), shown on the local
    // calendar; a bare date is that calendar day wherever the user is.
    const auto when = parseIsoTime(*text);
    if (!when)
        return {};
    // A trimmed length of 10 marks the bare YYYY-MM-DD form. Its date is used as parsed, while a
    // timestamp is converted to local time first, which can move it to another calendar day.
    const bool dateOnly = text->trimmed().size() == 10;
    return QLocale().toString(dateOnly ? when->date() : when->toLocalTime().date(), u"MMM d, yyyy"_s);
}

QString MarketplaceListingDetailController::listedOn() const
{
    if (!m_listing)
        return {};
    const QString date = reviewDate(m_listing->value(u"created_at"_s));
    return date.isEmpty() ? QString() : u"Listed on "_s + date;
}
