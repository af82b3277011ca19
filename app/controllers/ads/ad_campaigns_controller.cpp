/*
 * Backs the ad-campaigns page: it loads the campaign list, the business's published listings from
 * the local database and the ad credit balance, funds the credit by an e-mailed code or a payment
 * gateway, and launches campaigns. Each load bumps its own generation counter and drops its answer
 * when a newer load has started, the session has changed or the page has closed. Every action goes
 * through send(), which takes the single busy flag with begin(), and the caller releases it with
 * end() once its follow-up (a toast, a balance or campaign reload) is done. The submit methods
 * check input and start the run coroutines detached, and those emit their signals only on success
 * in the same session on an open page. card() turns one campaign map into display texts.
 */
#include "controllers/ads/ad_campaigns_controller.h"

#include <QColor>
#include <QLocale>
#include <cmath>

#include "activities/marketplace/web_pages.h"
#include "api/ad_campaigns_api.h"
#include "api/api_answers.h"
#include "constants/app_config.h"
#include "controllers/business/business_currency.h"
#include "controllers/business/business_settings_controller.h"
#include "storage/session_scope.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/iso_time.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "helpers/web_link.h"
#include "storage/database/app_database.h"
#include "storage/database/local_queries.h"

using namespace Qt::StringLiterals;

namespace {

// Prefixes the log lines and tags every detached task started here.
const QString kOwner = u"AdCampaignsController"_s;
// Funding method names, also sent with fundingAccepted; submitFunding maps any method text other
// than the gateway one to the wallet.
const QString kWallet = u"wallet"_s;
const QString kGateway = u"gateway"_s;
// Handed to the payment page together with the link and the title.
const QString kCallbackPath = u"/business/ad-campaigns/verify"_s;
const QString kPaymentTitle = u"Complete Payment"_s;

using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;
// The answers' "data" is read whatever it holds (the campaigns are a list).
using ApiAnswers::dataMember;

// A number of the campaign map as an integer text ("0" when missing).
QString countText(const QVariant& value)
{
    // A missing or null count shows as zero rather than as an empty text.
    if (!value.isValid() || value.isNull())
        return u"0"_s;
    // A text is passed through as it stands, without being parsed.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that does not convert to a number shows its own text.
    if (!ok)
        return value.toString();
    // Whole values drop the decimal part, so 1234.0 gives "1234" while 12.5 stays "12.5". The 9e15
    // bound keeps the qint64 cast within the range where a double still holds every whole number
    // exactly.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e15)
        return QString::number(qint64(number));
    return QString::number(number);
}

// Used for arithmetic in card(): missing, non-numeric, NaN or infinite values all count as 0.
double numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

} // namespace

AdCampaignsController::AdCampaignsController(QObject* parent, AppDatabase* database)
    : Controller(parent), m_db(database)
{
    // Passes the currency change on, so that anything bound to the currency, its symbol or
    // formatted money refreshes.
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this,
            &AdCampaignsController::currencyChanged);
}

void AdCampaignsController::onInit()
{
    // Settings go first, so the business currency has a source before the page starts loading.
    ensureSettings();
    startDetached(fetchData(), kOwner);
}

void AdCampaignsController::onClose()
{
    // Never reset: once set, begin() refuses every action and each coroutine drops its late
    // answers.
    m_closed = true;
}

AppDatabase* AdCampaignsController::database() const
{
    // Prefers the database given at construction and falls back to the registered one; it can
    // still be null, which fetchPublishedListings handles.
    return m_db ? m_db.data() : ServiceRegistry::instance().find<AppDatabase>();
}

void AdCampaignsController::ensureSettings() const
{
    // The business's default currency comes from the settings controller;
    // one is made (and starts loading) when none is registered.
    auto& registry = ServiceRegistry::instance();
    // Registers the settings controller only once; later calls find the existing one.
    if (!registry.find<BusinessSettingsController>())
        registry.put(new BusinessSettingsController(nullptr, database()));
}

QString AdCampaignsController::currency() const
{
    return BusinessCurrency::current();
}

QString AdCampaignsController::currencySymbol() const
{
    const QString code = currency();
    // An unknown currency gives an empty symbol instead of a lookup with an empty code.
    return code.isEmpty() ? QString() : AppConfig::getCurrencySymbolFromCode(code);
}

void AdCampaignsController::setLoadError(const QString& text)
{
    // An unchanged text emits nothing.
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

bool AdCampaignsController::begin()
{
    // False when an action is already running or the page is closed; send() reports that as
    // Refused.
    if (m_processing || m_closed)
        return false;
    m_processing = true;
    emit isProcessingChanged();
    return true;
}

void AdCampaignsController::end()
{
    // Safe to call more than once: only the first call after begin() emits.
    if (!m_processing)
        return;
    m_processing = false;
    emit isProcessingChanged();
}

// ---- loading ---------------------------------------------------------------

QCoro::Task<void> AdCampaignsController::fetchData()
{
    // A closed page starts no load, so the loading count is never raised without being lowered.
    if (m_closed)
        co_return;
    QPointer<AdCampaignsController> self(this);
    // A counter rather than a flag, so overlapping refreshes keep the page loading until the last
    // one finishes.
    ++m_loading;
    emit isLoadingChanged();
    // All three tasks are created before any is awaited, so the requests run at the same time.
    auto campaigns = fetchCampaigns();
    auto listings = fetchPublishedListings();
    auto balance = fetchAdCreditBalance();
    co_await std::move(campaigns);
    co_await std::move(listings);
    co_await std::move(balance);
    // After destruction the counter is left as it is, because nothing is left to read it.
    if (!self)
        co_return;
    --m_loading;
    emit isLoadingChanged();
}

QCoro::Task<void> AdCampaignsController::fetchAdCreditBalance()
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    // If refresh runs twice, the first answer comes back with generation 1 while the counter is 2,
    // and it is dropped.
    const quint64 generation = ++m_balanceGeneration;
    std::optional<ResultMap> answer;
    try {
        auto task = AdCampaignsApi::getAdCreditBalance();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(kOwner + u": the ad credit balance could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    // A transport failure or an unsuccessful answer keeps the old balance and shows nothing.
    if (!self || m_closed || !scope.current() || generation != m_balanceGeneration || !answer || !isSuccess(*answer))
        co_return;
    const Json* data = dataMember(*answer);
    qint64 balance = 0;
    // A successful answer without balance_cents resets the balance to 0.
    if (data && data->is_object() && data->contains("balance_cents")) {
        const Json& value = (*data)["balance_cents"];
        // Only a whole number is a balance; anything else keeps the old one.
        if (!value.is_number_integer())
            co_return;
        balance = value.get<qint64>();
    }
    if (balance != m_balance) {
        m_balance = balance;
        emit adCreditBalanceChanged();
    }
}

QCoro::Task<void> AdCampaignsController::fetchCampaigns()
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    const quint64 generation = ++m_campaignsGeneration;
    std::optional<ResultMap> answer;
    QString error;
    try {
        auto task = AdCampaignsApi::getCampaigns();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(kOwner + u": the campaigns could not be loaded: "_s + QString::fromUtf8(e.what()));
        error = u"Could not reach the server. Check your connection and try again."_s;
    }
    // A stale or foreign answer neither changes the list nor sets an error.
    if (!self || m_closed || !scope.current() || generation != m_campaignsGeneration)
        co_return;
    if (answer) {
        const Json* data = isSuccess(*answer) ? dataMember(*answer) : nullptr;
        if (data && data->is_array()) {
            QVariantList list;
            // Entries that are not objects are skipped, not turned into empty cards.
            for (const Json& entry : *data)
                if (entry.is_object())
                    list.append(toVariant(entry));
            m_campaigns = list;
            emit campaignsChanged();
            setLoadError({});
            co_return;
        }
        // A success whose data is not a list gets the generic text; a failure gets the server's
        // message, falling back to the same text. A thrown call arrives here with no answer and
        // keeps the connection text.
        error = isSuccess(*answer) ? u"Failed to load campaigns"_s : messageOr(*answer, u"Failed to load campaigns"_s);
    }
    // The list keeps what it had.
    setLoadError(error);
}

QCoro::Task<void> AdCampaignsController::fetchPublishedListings()
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    const quint64 generation = ++m_listingsGeneration;
    std::optional<QVariantList> listings;
    try {
        AppDatabase* db = database();
        // Throwing routes a missing database into the same log-and-keep-old-list path as a failed
        // query.
        if (!db)
            throw std::runtime_error("no local database");
        // The business of the session captured at the start, so the query matches the session that
        // the later check compares against.
        const QString businessId = scope.businessId;
        auto select = db->select(db->listings(), LocalQueries::publicListings(db->listings(), businessId));
        const auto rows = co_await std::move(select);
        QVariantList list;
        for (const auto& row : rows)
            list.append(QVariantMap{{u"id"_s, row.id}, {u"name"_s, row.name}});
        listings = list;
    } catch (const std::exception& e) {
        debugLog(u"Error fetching published listings: "_s + QString::fromUtf8(e.what()));
    }
    // A failed read keeps the previous listings and shows no error.
    if (!self || m_closed || !scope.current() || generation != m_listingsGeneration || !listings)
        co_return;
    m_publishedListings = *listings;
    emit publishedListingsChanged();
}

// ---- funding and launching -------------------------------------------------

QCoro::Task<AdCampaignsController::Outcome> AdCampaignsController::send(std::function<QCoro::Task<ResultMap>()> call,
                                                                     QString what)
{
    Outcome outcome;
    // Refused without taking the flag, so callers can return without calling end().
    if (!begin()) {
        outcome.kind = Outcome::Refused;
        co_return outcome;
    }
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    try {
        auto task = call();
        outcome.answer = co_await std::move(task);
        outcome.kind = Outcome::Answered;
    } catch (const std::exception& e) {
        debugLog(kOwner + u": "_s + what + u": "_s + QString::fromUtf8(e.what()));
        outcome.kind = Outcome::Failed;
    }
    // The controller is gone, so there is no flag left to release.
    if (!self) {
        outcome.kind = Outcome::Dropped;
        co_return outcome;
    }
    // The flag is released here because callers return at once on a dropped outcome. For Answered
    // and Failed the flag stays held, and the caller must release it.
    if (m_closed || !scope.current()) {
        // Another session's (or a closed page's) answer: nothing shown.
        end();
        outcome.kind = Outcome::Dropped;
    }
    co_return outcome;
}

bool AdCampaignsController::succeeded(const Outcome& outcome, const QString& failureText, const QString& fallback)
{
    // Both failure paths release the flag and show a toast. On success the flag stays held, so the
    // caller's follow-up runs while the page is still busy.
    if (outcome.kind == Outcome::Failed) {
        end();
        ToastHelper::showError(failureText);
        return false;
    }
    if (!isSuccess(outcome.answer)) {
        end();
        ToastHelper::showError(messageOr(outcome.answer, fallback));
        return false;
    }
    return true;
}

QCoro::Task<bool> AdCampaignsController::requestFundingOtp(qint64 amountCents)
{
    // Tasks are made before they are awaited: GCC 12 mishandles temporaries
    // inside a co_await expression.
    auto task = send([amountCents] { return AdCampaignsApi::requestFundingOtp(amountCents); },
                     u"the funding code could not be requested"_s);
    const Outcome outcome = co_await std::move(task);
    if (!outcome.current() || !succeeded(outcome, u"An error occurred"_s, u"Failed to send OTP"_s))
        co_return false;
    // Released before the toast, because there is nothing to reload after sending the code.
    end();
    ToastHelper::showSuccess(messageOr(outcome.answer, u"OTP sent to your email"_s));
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::verifyFundingOtp(QString code)
{
    // The code goes into this request and nowhere else.
    auto task = send([code] { return AdCampaignsApi::verifyFundingOtp(code); },
                     u"the funding code could not be verified"_s);
    const Outcome outcome = co_await std::move(task);
    if (!outcome.current() || !succeeded(outcome, u"An error occurred"_s, u"Failed to verify OTP"_s))
        co_return false;
    ToastHelper::showSuccess(u"Ad Credits funded successfully!"_s);
    QPointer<AdCampaignsController> self(this);
    // The balance reload is awaited while the page is still busy, so no second funding can start
    // before the new balance is shown.
    co_await fetchAdCreditBalance();
    // The controller may have been destroyed during the reload.
    if (self)
        end();
    co_return true;
}

QCoro::Task<std::optional<QString>> AdCampaignsController::fundViaGateway(qint64 amountCents)
{
    auto task = send([amountCents] { return AdCampaignsApi::initializeGatewayFunding(amountCents); },
                     u"the gateway funding could not be started"_s);
    const Outcome outcome = co_await std::move(task);
    if (!outcome.current() || !succeeded(outcome, u"An error occurred"_s, u"Failed to initialize payment"_s))
        co_return std::nullopt;
    // Released before the link checks, so the error paths below need no end() of their own.
    end();
    const Json* data = dataMember(outcome.answer);
    const QString link = data && data->is_object() ? jsonText(*data, "payment_link").trimmed() : QString();
    // A success without a usable link cannot be paid: say so rather than
    // leave the sheet waiting without a word.
    if (link.isEmpty()) {
        ToastHelper::showError(u"Failed to initialize payment"_s);
        co_return std::nullopt;
    }
    if (!WebLink::isWebLink(link)) {
        ToastHelper::showError(u"Invalid URL: "_s + link);
        co_return std::nullopt;
    }
    co_return link;
}

QCoro::Task<bool> AdCampaignsController::verifyGatewayPayment(QString transactionId)
{
    // A blank id is rejected before the busy flag is taken, and no toast is shown.
    if (transactionId.trimmed().isEmpty())
        co_return false;
    auto task = send([transactionId] { return AdCampaignsApi::verifyGatewayFunding(transactionId); },
                     u"the gateway payment could not be verified"_s);
    const Outcome outcome = co_await std::move(task);
    if (!outcome.current()
        || !succeeded(outcome, u"An error occurred during verification"_s, u"Payment verification failed"_s))
        co_return false;
    ToastHelper::showSuccess(messageOr(outcome.answer, u"Ad Credits funded successfully!"_s));
    QPointer<AdCampaignsController> self(this);
    co_await fetchAdCreditBalance();
    if (self)
        end();
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::launchCampaign(QString listingId, qint64 dailyBudget, qint64 bidAmount,
                                                        bool isFeatured)
{
    auto task = send([=] { return AdCampaignsApi::launchCampaign(listingId, dailyBudget, bidAmount, isFeatured); },
                     u"the campaign could not be launched"_s);
    const Outcome outcome = co_await std::move(task);
    // A transport failure is shown like every other failure.
    if (!outcome.current() || !succeeded(outcome, u"An error occurred"_s, u"Failed to launch"_s))
        co_return false;
    ToastHelper::showSuccess(u"Campaign launched"_s);
    QPointer<AdCampaignsController> self(this);
    // Reloads the list under the busy flag, so the new campaign is in it before another launch can
    // be submitted.
    co_await fetchCampaigns();
    if (self)
        end();
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::fundThroughGateway(qint64 amountCents)
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    // No link covers a refused, dropped or failed start, and those cases have already shown their
    // toasts where needed.
    const std::optional<QString> link = co_await fundViaGateway(amountCents);
    if (!self || !link || m_closed || !scope.current())
        co_return false;
    // Emitted before the payment page opens, since that page stays open until the payment is
    // finished or abandoned.
    emit fundingAccepted(kGateway);
    // The payment page is its own page over this one; the busy flag stays
    // free while it shows, and is taken again for the verification.
    auto page = PaymentWebviewActivity::push(*link, kPaymentTitle, kCallbackPath);
    const std::optional<QString> transactionId = co_await std::move(page);
    // A payment made for another session (or a page that went away) is not
    // verified here: nothing would show what happened to it.
    if (!self || m_closed || !scope.current())
        co_return false;
    // No id means the payment page closed without a completed payment.
    if (!transactionId) {
        ToastHelper::showError(u"Payment was cancelled or failed."_s);
        co_return false;
    }
    auto verification = verifyGatewayPayment(*transactionId);
    co_return co_await std::move(verification);
}

// ---- the page --------------------------------------------------------------

void AdCampaignsController::refresh()
{
    startDetached(fetchData(), kOwner);
}

std::optional<qint64> AdCampaignsController::typedToMinor(const QString& text)
{
    return Money::truncatedMinor(text);
}

void AdCampaignsController::submitFunding(const QString& method, const QString& amountText)
{
    // Checked here as well as in begin(), so a busy or closed page neither parses input nor shows
    // validation toasts.
    if (m_processing || m_closed)
        return;
    const std::optional<qint64> amount = typedToMinor(amountText);
    // Zero and negative amounts are rejected along with text that does not parse.
    if (!amount || *amount <= 0) {
        ToastHelper::showError(u"Invalid amount"_s);
        return;
    }
    startDetached(runFunding(method == kGateway ? kGateway : kWallet, *amount), kOwner);
}

QCoro::Task<void> AdCampaignsController::runFunding(QString method, qint64 amountCents)
{
    QPointer<AdCampaignsController> self(this);
    // The gateway path emits fundingAccepted itself, inside fundThroughGateway.
    if (method == kGateway) {
        co_await fundThroughGateway(amountCents);
        co_return;
    }
    const SessionScope scope;
    const bool sent = co_await requestFundingOtp(amountCents);
    // The wallet path is accepted only once the code has actually been sent.
    if (self && sent && !m_closed && scope.current())
        emit fundingAccepted(kWallet);
}

void AdCampaignsController::submitCode(const QString& code)
{
    if (m_processing || m_closed)
        return;
    const QString trimmed = code.trimmed();
    // Only the trimmed length is checked, so " 123456 " passes and "12345" gets the toast; the
    // characters themselves are not checked.
    if (trimmed.size() != 6) {
        ToastHelper::showError(u"Invalid OTP format"_s);
        return;
    }
    startDetached(runCode(trimmed), kOwner);
}

QCoro::Task<void> AdCampaignsController::runCode(QString code)
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    auto verification = verifyFundingOtp(std::move(code));
    const bool verified = co_await std::move(verification);
    if (self && verified && !m_closed && scope.current())
        emit codeVerified();
}

void AdCampaignsController::submitLaunch(const QString& listingId, const QString& dailyBudgetText,
                                         const QString& bidText, bool isFeatured)
{
    if (m_processing || m_closed)
        return;
    const std::optional<qint64> budget = typedToMinor(dailyBudgetText);
    const std::optional<qint64> bid = typedToMinor(bidText);
    // The amounts are checked before the listing, so a form with both wrong shows only the amount
    // message.
    if (!budget || !bid || *budget <= 0 || *bid <= 0) {
        ToastHelper::showError(u"Enter valid amounts"_s);
        return;
    }
    if (listingId.isEmpty()) {
        ToastHelper::showError(u"Select a listing"_s);
        return;
    }
    startDetached(runLaunch(listingId, *budget, *bid, isFeatured), kOwner);
}

QCoro::Task<void> AdCampaignsController::runLaunch(QString listingId, qint64 dailyBudget, qint64 bidAmount,
                                                   bool isFeatured)
{
    QPointer<AdCampaignsController> self(this);
    const SessionScope scope;
    auto launch = launchCampaign(std::move(listingId), dailyBudget, bidAmount, isFeatured);
    const bool launched = co_await std::move(launch);
    if (self && launched && !m_closed && scope.current())
        emit campaignLaunched();
}

QString AdCampaignsController::formatMinor(double minor) const
{
    const QString code = currency();
    // Minor units become major units, so 2550 is formatted as 25.50 of the current currency, and
    // an unknown currency shows a dash.
    return code.isEmpty() ? u"—"_s : CurrencyFormatter::formatPrice(code, minor / 100.0);
}

QVariantMap AdCampaignsController::card(const QVariantMap& campaign) const
{
    return card(campaign, currency());
}

// Static, so it can format a campaign for any currency; the one-argument overload passes the
// current one.
QVariantMap AdCampaignsController::card(const QVariantMap& campaign, const QString& currency)
{
    // A null value counts as missing, the same as an absent key.
    const auto present = [&campaign](const char* key) {
        const QVariant v = campaign.value(QLatin1String(key));
        return v.isValid() && !v.isNull();
    };
    const auto money = [&currency](double minor) {
        return currency.isEmpty() ? u"—"_s : CurrencyFormatter::formatPrice(currency, minor / 100.0);
    };
    const QString name = present("listing_name") ? campaign.value(u"listing_name"_s).toString() : u"Unknown Listing"_s;
    const QString status = present("status") ? campaign.value(u"status"_s).toString() : u"UNKNOWN"_s;
    // Any status other than the three listed keeps this grey.
    QString color = u"#727986"_s;
    if (status == u"ACTIVE"_s)
        color = u"#69C87D"_s;
    else if (status == u"PAUSED"_s)
        color = u"#FBBC52"_s;
    else if (status == u"COMPLETED"_s)
        color = u"#2F65F6"_s;

    QString launched;
    // The date is shown in local time and fixed US English form (abbreviated month, day, year)
    // whatever the device language is.
    if (present("created_at")) {
        // A date that cannot be read is left out rather than guessed.
        if (const auto when = parseIsoTime(campaign.value(u"created_at"_s).toString()))
            launched = QLocale(QLocale::English, QLocale::UnitedStates)
                           .toString(when->toLocalTime().date(), u"MMM d, yyyy"_s);
    }
    const double clicks = numberOf(campaign.value(u"clicks"_s));
    // Without spend_cents, spend is estimated from clicks times bid: 40 clicks at a bid of 25
    // gives 1000 minor units, formatted as 10.00.
    const double spend = present("spend_cents") ? numberOf(campaign.value(u"spend_cents"_s))
                                                : clicks * numberOf(campaign.value(u"bid_amount"_s));
    // The counts keep their whole-number text, while spend and the daily budget (suffixed "/d") go
    // through the currency format.
    return {
        {u"name"_s, name},
        {u"status"_s, status},
        {u"statusColor"_s, color},
        {u"launched"_s, launched},
        {u"impressions"_s, countText(campaign.value(u"impressions"_s))},
        {u"clicks"_s, countText(campaign.value(u"clicks"_s))},
        {u"spend"_s, money(spend)},
        {u"budget"_s, money(numberOf(campaign.value(u"daily_budget"_s))) + u"/d"_s},
    };
}
