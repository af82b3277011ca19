/*
 * Runs the business campaigns page. It loads the campaign list and ad credit balance from the
 * backend and the business's published listings from the local database. It also runs wallet and
 * gateway funding and campaign launches. The page's Q_INVOKABLE submit methods check the typed
 * input, then start a detached run task; that task awaits a request coroutine and emits the signal
 * that closes a sheet only while its guard still holds. Request coroutines take
 * m_tasks.start(m_processing), fetches take m_tasks.latest with one LatestOf per kind, and an
 * Unknown outcome re-reads the balance (and campaigns) and emits unconfirmed.
 */
#include "controllers/business/campaigns/ad_campaigns_controller.h"

#include <QColor>
#include <QLocale>
#include <cmath>

#include "controllers/common/web_pages.h"
#include "api/ad_campaigns_api.h"
#include "api/api_answers.h"
#include "constants/app_color.h"
#include "constants/app_config.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/business/common/business_settings_values.h"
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
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {

// Tag passed to startDetached and put before this controller's debug log lines.
const QString kOwner = u"AdCampaignsController"_s;
// Method texts compared against the funding sheet's choice; the same texts are emitted with
// fundingAccepted.
const QString kWallet = u"wallet"_s;
const QString kGateway = u"gateway"_s;
// Path handed to the payment page as its callback; the page returns a transaction id from it.
const QString kCallbackPath = u"/business/ad-campaigns/verify"_s;
const QString kPaymentTitle = u"Complete Payment"_s;

using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;
// The answers' "data" is read whatever it holds (the campaigns are a list).
using ApiAnswers::dataMember;

// A number of the campaign map as an integer text ("0" when missing).
QString countText(const QVariant& value)
{
    // Missing or null counts show as "0". A text value passes through unchanged, a whole quantity
    // is tried before a general number, and anything else falls back to its own text.
    if (!value.isValid() || value.isNull())
        return u"0"_s;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (const auto count = Outside::quantity(value))
        return QString::number(*count);
    if (const auto number = Outside::number(value))
        return QString::number(*number);
    return value.toString();
}

// Missing, null or unreadable values give 0, so the card's spend and budget arithmetic always has
// a number.
double numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    return Outside::numberOrText(value).value_or(0.0);
}

} // namespace

// Currency changes of the shared BusinessCurrency are forwarded as currencyChanged, which notifies
// both the currency and currencySymbol properties.
AdCampaignsController::AdCampaignsController(QObject* parent, AppDatabase* database)
    : Controller(parent), m_db(database)
{
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this,
            &AdCampaignsController::currencyChanged);
}

void AdCampaignsController::onInit()
{
    // Settings are ensured before the first load so that the currency used by formatMinor and card
    // can become known.
    ensureSettings();
    startDetached(fetchData(), kOwner);
}

void AdCampaignsController::onClose()
{
    // After closing, the submit methods start nothing, since each checks m_tasks.isClosed().
    m_tasks.close();
}

AppDatabase* AdCampaignsController::database() const
{
    // An injected database is used while it exists; the QPointer turns null when it is destroyed,
    // and then the registry lookup is used, which fetchPublishedListings treats as an error when
    // it also gives null.
    return m_db ? m_db.data() : ServiceRegistry::instance().find<AppDatabase>();
}

void AdCampaignsController::ensureSettings() const
{
    // The business's default currency comes from the business settings;
    // they are made (and start loading) when none are registered.
    BusinessSettingsValues::registeredOrMade(database());
}

QString AdCampaignsController::currency() const
{
    return BusinessCurrency::current();
}

QString AdCampaignsController::currencySymbol() const
{
    const QString code = currency();
    // An unknown code gives an empty symbol rather than a lookup with an empty code.
    return code.isEmpty() ? QString() : AppConfig::getCurrencySymbolFromCode(code);
}

void AdCampaignsController::setLoadError(const QString& text)
{
    // Repeating the same error text emits nothing, so bindings are not re-evaluated on each
    // repeated failure.
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

// ---- loading ---------------------------------------------------------------

QCoro::Task<void> AdCampaignsController::fetchData()
{
    // A later refresh takes the flag over; it goes off when the latest ends.
    TaskGuard guard = m_tasks.latest(m_dataLoads, m_loading);
    if (!guard)
        co_return;
    // All three tasks are created before any is awaited, so the three loads are in flight
    // together; the awaits only decide when fetchData ends.
    auto campaigns = fetchCampaigns();
    auto listings = fetchPublishedListings();
    auto balance = fetchAdCreditBalance();
    co_await std::move(campaigns);
    co_await std::move(listings);
    co_await std::move(balance);
}

QCoro::Task<void> AdCampaignsController::fetchAdCreditBalance()
{
    TaskGuard guard = m_tasks.latest(m_balanceLoads);
    if (!guard)
        co_return;
    std::optional<ResultMap> answer;
    try {
        auto task = AdCampaignsApi::getAdCreditBalance();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(kOwner + u": the ad credit balance could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    // A thrown request, a non-success answer or a guard lost during the wait leaves the balance as
    // it was.
    if (!guard || !answer || !isSuccess(*answer))
        co_return;
    const Json* data = dataMember(*answer);
    // A success whose data is not an object or lacks "balance_cents" sets the balance to 0.
    qint64 balance = 0;
    if (data && data->is_object() && data->contains("balance_cents")) {
        const Json& value = (*data)["balance_cents"];
        // Only a whole number that is an amount is a balance; anything
        // else keeps the old one.
        const auto read = value.is_number_integer() ? Outside::wholeAmount(value) : std::nullopt;
        // For example 1500.5 or the text "1500" returns here, keeping the previous balance rather
        // than zeroing it.
        if (!read)
            co_return;
        balance = *read;
    }
    // The signal fires only on a real change.
    if (balance != m_balance) {
        m_balance = balance;
        emit adCreditBalanceChanged();
    }
}

QCoro::Task<void> AdCampaignsController::fetchCampaigns()
{
    TaskGuard guard = m_tasks.latest(m_campaignLoads);
    if (!guard)
        co_return;
    std::optional<ResultMap> answer;
    QString error;
    try {
        auto task = AdCampaignsApi::getCampaigns();
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(kOwner + u": the campaigns could not be loaded: "_s + QString::fromUtf8(e.what()));
        // This user-facing text is what loadError shows for a transport failure, unlike the logged
        // exception text.
        error = u"Could not reach the server. Check your connection and try again."_s;
    }
    // A result for a session or controller the guard no longer holds is dropped without touching
    // the list or the error.
    if (!guard)
        co_return;
    if (answer) {
        const Json* data = isSuccess(*answer) ? dataMember(*answer) : nullptr;
        // Non-object entries are skipped; the whole list is replaced and any earlier error
        // cleared.
        if (data && data->is_array()) {
            QVariantList list;
            for (const Json& entry : *data)
                if (entry.is_object())
                    list.append(toVariant(entry));
            m_campaigns = list;
            emit campaignsChanged();
            setLoadError({});
            co_return;
        }
        // A success whose data is not a list gets the generic text; a refusal shows the backend's
        // message when it has one.
        error = isSuccess(*answer) ? u"Failed to load campaigns"_s : messageOr(*answer, u"Failed to load campaigns"_s);
    }
    // The list keeps what it had.
    setLoadError(error);
}

QCoro::Task<void> AdCampaignsController::fetchPublishedListings()
{
    TaskGuard guard = m_tasks.latest(m_listingLoads);
    if (!guard)
        co_return;
    std::optional<QVariantList> listings;
    try {
        AppDatabase* db = database();
        // Throwing here sends a missing database down the same logged path as a failed query,
        // leaving the listings unchanged.
        if (!db)
            throw std::runtime_error("no local database");
        // The business id comes from the guard's session, so the query reads the listings of the
        // business the task started in.
        const QString businessId = guard.session().businessId;
        auto select = db->select(db->listings(), LocalQueries::publicListings(db->listings(), businessId));
        const auto rows = co_await std::move(select);
        QVariantList list;
        for (const auto& row : rows)
            list.append(QVariantMap{{u"id"_s, row.id}, {u"name"_s, row.name}});
        listings = list;
    } catch (const std::exception& e) {
        debugLog(u"Error fetching published listings: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard || !listings)
        co_return;
    m_publishedListings = *listings;
    emit publishedListingsChanged();
}

// ---- funding and launching -------------------------------------------------

QCoro::Task<bool> AdCampaignsController::requestFundingOtp(qint64 amountCents)
{
    // m_processing is held for the whole request; the submit methods see it set and refuse a
    // second press.
    TaskGuard guard = m_tasks.start(m_processing);
    if (!guard)
        co_return false;
    // Tasks are made before they are awaited: GCC 12 mishandles temporaries
    // inside a co_await expression.
    auto request = AdCampaignsApi::requestFundingOtp(amountCents);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    // Asking for a code again does no harm: an answer that could not be
    // read is an error like any other.
    tell(done, {QString(), u"Failed to send OTP"_s, u"An error occurred"_s, u"An error occurred"_s});
    if (!done.accepted())
        co_return false;
    ToastHelper::showSuccess(messageOr(done.answer, u"OTP sent to your email"_s));
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::verifyFundingOtp(QString code)
{
    TaskGuard guard = m_tasks.start(m_processing);
    if (!guard)
        co_return false;
    // The code goes into this request and nowhere else.
    auto request = AdCampaignsApi::verifyFundingOtp(code);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    tell(done, {u"Ad Credits funded successfully!"_s, u"Failed to verify OTP"_s, u"An error occurred"_s,
                u"Could not confirm the funding. Check your ad credit before trying again."_s});
    if (done.kind == ActionOutcome::Unknown) {
        // The credit may have been funded: the balance as the backend holds
        // it now is shown, and the code is not sent again.
        emit unconfirmed();
        co_await fetchAdCreditBalance();
        co_return false;
    }
    if (!done.accepted())
        co_return false;
    // The balance is re-read only after a confirmed funding; a plain refusal leaves it untouched.
    co_await fetchAdCreditBalance();
    co_return true;
}

QCoro::Task<std::optional<QString>> AdCampaignsController::fundViaGateway(qint64 amountCents)
{
    TaskGuard guard = m_tasks.start(m_processing);
    if (!guard)
        co_return std::nullopt;
    auto request = AdCampaignsApi::initializeGatewayFunding(amountCents);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    tell(done, {QString(), u"Failed to initialize payment"_s, u"An error occurred"_s,
                u"Could not confirm the payment was started. Check your ad credit before trying again."_s});
    if (!done.accepted())
        co_return std::nullopt;
    const Json* data = dataMember(done.answer);
    // Data that is not an object gives an empty link, handled just below; the link is trimmed
    // before any check.
    const QString link = data && data->is_object() ? jsonText(*data, "payment_link").trimmed() : QString();
    // A success without a usable link cannot be paid: say so rather than
    // leave the sheet waiting without a word.
    if (link.isEmpty()) {
        ToastHelper::showError(u"Failed to initialize payment"_s);
        co_return std::nullopt;
    }
    // A link that WebLink does not accept is shown in the error and not returned, so the payment
    // page never opens it.
    if (!WebLink::isWebLink(link)) {
        ToastHelper::showError(u"Invalid URL: "_s + link);
        co_return std::nullopt;
    }
    co_return link;
}

QCoro::Task<bool> AdCampaignsController::verifyGatewayPayment(QString transactionId)
{
    // A blank id returns before the busy flag is taken, so nothing is sent and nothing is shown.
    if (transactionId.trimmed().isEmpty())
        co_return false;
    TaskGuard guard = m_tasks.start(m_processing);
    if (!guard)
        co_return false;
    auto request = AdCampaignsApi::verifyGatewayFunding(transactionId);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    // A dropped outcome returns before tell, so no toast is shown for it.
    if (done.dropped())
        co_return false;
    // A success shows the answer's own message when it has one.
    tell(done, {messageOr(done.answer, u"Ad Credits funded successfully!"_s), u"Payment verification failed"_s,
                u"An error occurred during verification"_s,
                u"Could not confirm the funding. Check your ad credit before trying again."_s});
    if (done.kind == ActionOutcome::Unknown) {
        emit unconfirmed();
        co_await fetchAdCreditBalance();
        co_return false;
    }
    if (!done.accepted())
        co_return false;
    co_await fetchAdCreditBalance();
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::launchCampaign(QString listingId, qint64 dailyBudget, qint64 bidAmount,
                                                        bool isFeatured)
{
    TaskGuard guard = m_tasks.start(m_processing);
    if (!guard)
        co_return false;
    auto request = AdCampaignsApi::launchCampaign(listingId, dailyBudget, bidAmount, isFeatured);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    tell(done, {u"Campaign launched"_s, u"Failed to launch"_s, u"An error occurred"_s,
                u"Could not confirm the campaign launch. Check your campaigns before trying again."_s});
    if (done.kind == ActionOutcome::Unknown) {
        // The campaign may exist (and spend): the list and the credit as
        // the backend holds them now are shown, and it is not sent again.
        emit unconfirmed();
        // Both tasks are created before either is awaited, so the two reads run together.
        auto campaigns = fetchCampaigns();
        auto balance = fetchAdCreditBalance();
        co_await std::move(campaigns);
        co_await std::move(balance);
        co_return false;
    }
    if (!done.accepted())
        co_return false;
    // A confirmed launch re-reads only the campaigns, not the balance.
    co_await fetchCampaigns();
    co_return true;
}

QCoro::Task<bool> AdCampaignsController::fundThroughGateway(qint64 amountCents)
{
    // No busy flag is taken here: fundViaGateway and verifyGatewayPayment each take m_processing
    // for their own request.
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return false;
    auto start = fundViaGateway(amountCents);
    const std::optional<QString> link = co_await std::move(start);
    // No link means fundViaGateway has already shown an error.
    if (!guard || !link)
        co_return false;
    emit fundingAccepted(kGateway);
    // The payment page is its own page over this one; the busy flag stays
    // free while it shows, and is taken again for the verification.
    auto page = PaymentWebviewActivity::push(*link, kPaymentTitle, kCallbackPath);
    const std::optional<QString> transactionId = co_await std::move(page);
    // A payment made for another session (or a page that went away) is not
    // verified here: nothing would show what happened to it.
    if (!guard)
        co_return false;
    // The page gives no transaction id when the payment was cancelled or failed.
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
    // For example "12.349" gives 1234 and "0.004" gives 0.
    return Money::truncatedMinor(text);
}

void AdCampaignsController::submitFunding(const QString& method, const QString& amountText)
{
    if (m_processing || m_tasks.isClosed())
        return;
    const std::optional<qint64> amount = typedToMinor(amountText);
    // Zero or negative amounts are refused; "0.004" truncates to 0 and is reported as an invalid
    // amount.
    if (!amount || *amount <= 0) {
        ToastHelper::showError(u"Invalid amount"_s);
        return;
    }
    // Any method text other than "gateway" is run as a wallet funding.
    startDetached(runFunding(method == kGateway ? kGateway : kWallet, *amount), kOwner);
}

QCoro::Task<void> AdCampaignsController::runFunding(QString method, qint64 amountCents)
{
    if (method == kGateway) {
        co_await fundThroughGateway(amountCents);
        co_return;
    }
    // The guard is checked after the await, so fundingAccepted is not emitted once it no longer
    // holds; for the gateway that signal is emitted inside fundThroughGateway.
    TaskGuard guard = m_tasks.start();
    auto request = requestFundingOtp(amountCents);
    const bool sent = co_await std::move(request);
    if (guard && sent)
        emit fundingAccepted(kWallet);
}

void AdCampaignsController::submitCode(const QString& code)
{
    if (m_processing || m_tasks.isClosed())
        return;
    const QString trimmed = code.trimmed();
    // Only the length after trimming is checked here: "abcdef" or "12 345" passes and is sent as
    // typed.
    if (trimmed.size() != 6) {
        ToastHelper::showError(u"Invalid OTP format"_s);
        return;
    }
    startDetached(runCode(trimmed), kOwner);
}

QCoro::Task<void> AdCampaignsController::runCode(QString code)
{
    TaskGuard guard = m_tasks.start();
    auto verification = verifyFundingOtp(std::move(code));
    const bool verified = co_await std::move(verification);
    if (guard && verified)
        emit codeVerified();
}

void AdCampaignsController::submitLaunch(const QString& listingId, const QString& dailyBudgetText,
                                         const QString& bidText, bool isFeatured)
{
    if (m_processing || m_tasks.isClosed())
        return;
    const std::optional<qint64> budget = typedToMinor(dailyBudgetText);
    const std::optional<qint64> bid = typedToMinor(bidText);
    if (!budget || !bid || *budget <= 0 || *bid <= 0) {
        ToastHelper::showError(u"Enter valid amounts"_s);
        return;
    }
    // Amounts are checked first, so a form with bad amounts and no listing reports the amounts.
    if (listingId.isEmpty()) {
        ToastHelper::showError(u"Select a listing"_s);
        return;
    }
    startDetached(runLaunch(listingId, *budget, *bid, isFeatured), kOwner);
}

QCoro::Task<void> AdCampaignsController::runLaunch(QString listingId, qint64 dailyBudget, qint64 bidAmount,
                                                   bool isFeatured)
{
    TaskGuard guard = m_tasks.start();
    auto launch = launchCampaign(std::move(listingId), dailyBudget, bidAmount, isFeatured);
    const bool launched = co_await std::move(launch);
    if (guard && launched)
        emit campaignLaunched();
}

QString AdCampaignsController::formatMinor(double minor) const
{
    const QString code = currency();
    // For example 150000 minor units are formatted as 1500.0 in the currency; with no code the
    // text is "—".
    return code.isEmpty() ? u"—"_s : CurrencyFormatter::formatPrice(code, minor / 100.0);
}

QVariantMap AdCampaignsController::card(const QVariantMap& campaign) const
{
    return card(campaign, currency());
}

QVariantMap AdCampaignsController::card(const QVariantMap& campaign, const QString& currency)
{
    const auto present = [&campaign](const char* key) {
        const QVariant v = campaign.value(QLatin1String(key));
        return v.isValid() && !v.isNull();
    };
    const auto money = [&currency](double minor) {
        return currency.isEmpty() ? u"—"_s : CurrencyFormatter::formatPrice(currency, minor / 100.0);
    };
    // present treats null the same as missing, so a null name or status falls back to the
    // placeholder.
    const QString name = present("listing_name") ? campaign.value(u"listing_name"_s).toString() : u"Unknown Listing"_s;
    const QString status = present("status") ? campaign.value(u"status"_s).toString() : u"UNKNOWN"_s;
    // Any other status, such as an unknown one, keeps this grey.
    QString color = u"#727986"_s;
    if (status == u"ACTIVE"_s)
        color = AppColor::successFill().name(QColor::HexRgb).toUpper();
    else if (status == u"PAUSED"_s)
        color = u"#FBBC52"_s;
    else if (status == u"COMPLETED"_s)
        color = u"#2F65F6"_s;

    QString launched;
    if (present("created_at")) {
        // A date that cannot be read is left out rather than guessed.
        if (const auto when = parseIsoTime(campaign.value(u"created_at"_s).toString()))
            launched = QLocale(QLocale::English, QLocale::UnitedStates)
                           .toString(when->toLocalTime().date(), u"MMM d, yyyy"_s);
    }
    const double clicks = numberOf(campaign.value(u"clicks"_s));
    // Without "spend_cents", spend is clicks times bid_amount: for example 40 clicks at a bid of
    // 25 give 1000 minor units, formatted from 10.0.
    const double spend = present("spend_cents") ? numberOf(campaign.value(u"spend_cents"_s))
                                                : clicks * numberOf(campaign.value(u"bid_amount"_s));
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
