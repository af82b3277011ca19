#include "controllers/business/catalogue/wholesale_portal_controller.h"

#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <cmath>
#include <utility>
#include <qcoro/qcorofuture.h>

#include "api/api_client.h"
#include "api/business_api.h"
#include "constants/installation_settings.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/clipboard.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "services/wholesale_picture_cache.h"
#include "storage/database/app_database.h"
#include "storage/database/local_queries.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {
bool isSuccess(const Json& answer)
{
    const auto it = answer.find("status");
    return it != answer.end() && it->is_string() && it->get<std::string>() == "success";
}

QString messageOf(const Json& answer, const QString& fallback)
{
    const auto it = answer.find("message");
    if (it != answer.end() && it->is_string() && !it->get<std::string>().empty())
        return QString::fromStdString(it->get<std::string>());
    return fallback;
}

std::optional<QString> textOf(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An action's result as the sheet tells it: a green "Success" or a red
// "Error" snackbar.
// The first element of a media_urls text when it is a non-empty JSON array.
std::optional<QString> firstPicture(const QString& mediaUrls)
{
    const QStringList media = decodeTextList(mediaUrls);
    if (media.isEmpty() || media.first().isEmpty())
        return std::nullopt;
    return media.first();
}

// Only web addresses are fetched or looked up: a local path is neither read
// nor fetched.
bool isWebAddress(const QString& address)
{
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s);
}

// What a listing's picture is stored under besides its address: the
// listing's updated time, which a new picture changes.
QString pictureVersion(const LocalListing& listing)
{
    return QString::number(listing.updatedAt.toMSecsSinceEpoch());
}

// The pictures' own workers: the document is drawn on the global pool and
// waits there for pictures, which must never wait for it in turn. Two cores
// are left to the drawing and the UI thread (with all of them busy the
// window stalled for up to 60 ms under load).
QThreadPool* pictureWorkers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 2));
        return p;
    }();
    return pool;
}

// `work` on a picture worker; its result when it is done.
template<typename F>
auto onWorker(F work) -> QFuture<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pictureWorkers()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}
} // namespace

WholesalePortalController::WholesalePortalController(QObject* parent) : WholesalePortalController(nullptr, parent) {}

WholesalePortalController::WholesalePortalController(AppDatabase* database, QObject* parent)
    : QObject(parent), m_database(database ? database : ServiceRegistry::instance().find<AppDatabase>())
{
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, &WholesalePortalController::portalChanged);
    fillScopes();
}

WholesalePortalController::~WholesalePortalController() = default;

QString WholesalePortalController::wholesaleLink() const
{
    if (!m_portal)
        return {};
    const QString subdomain = textOf(*m_portal, "subdomain").value_or(QString());
    const QString token = textOf(*m_portal, "wholesale_token").value_or(QString());
    return u"https://"_s + InstallationSettings::value(u"site_host"_s) + u"/store/"_s
           + QString::fromLatin1(QUrl::toPercentEncoding(subdomain)) + u"/wholesale?key="_s
           + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

QString WholesalePortalController::minOrderLabel() const
{
    QString currency = m_portal ? textOf(*m_portal, "default_currency").value_or(QString()) : QString();
    if (currency.isEmpty())
        currency = BusinessCurrency::current();
    return currency.isEmpty() ? u"Minimum Order Amount"_s : u"Minimum Order Amount ("_s + currency + u')';
}

void WholesalePortalController::setWholesaleEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit fieldsChanged();
}

void WholesalePortalController::setTerms(const QString& text)
{
    if (text == m_terms)
        return;
    m_terms = text;
    emit fieldsChanged();
}

void WholesalePortalController::setMinOrder(const QString& text)
{
    if (text == m_minOrder)
        return;
    m_minOrder = text;
    emit fieldsChanged();
}

std::optional<qint64> WholesalePortalController::minOrderMinor(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return Money::parseMajor(text.trimmed());
}

QString WholesalePortalController::minOrderText(double minor)
{
    if (!(minor > 0))
        return {};
    return Money::displayMajor(minor);
}

QString WholesalePortalController::minOrderError() const
{
    return minOrderMinor(m_minOrder) ? QString() : u"Enter an amount such as 50000.00"_s;
}

void WholesalePortalController::fillScopes()
{
    QVariantList categories{QVariantMap{{u"id"_s, QString()}, {u"name"_s, u"All Categories (Entire Catalog)"_s}}};
    for (const LocalCategory& c : m_categories)
        categories.append(QVariantMap{{u"id"_s, c.id}, {u"name"_s, c.name}});
    m_categoryScopes->setEntries(categories);
    QVariantList subcategories;
    if (!m_categoryId.isEmpty())
        for (const LocalSubcategory& s : m_subcategories)
            if (s.categoryId == m_categoryId)
                subcategories.append(QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}});
    if (!subcategories.isEmpty())
        subcategories.prepend(QVariantMap{{u"id"_s, QString()}, {u"name"_s, u"All Subcategories in Category"_s}});
    m_subcategoryScopes->setEntries(subcategories);
}

void WholesalePortalController::setSelectedCategoryId(const QString& id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    m_subcategoryId.clear();
    fillScopes();
    emit scopeChanged();
}

void WholesalePortalController::setSelectedSubcategoryId(const QString& id)
{
    if (id == m_subcategoryId)
        return;
    m_subcategoryId = id;
    emit scopeChanged();
}

QCoro::Task<void> WholesalePortalController::loadScopes()
{
    TaskGuard guard = m_tasks.start();
    const QString businessId = guard.session().businessId;
    if (!m_database || businessId.isEmpty())
        co_return;
    AppDatabase* db = m_database.data();
    try {
        auto categories = co_await db->select(db->categories(), LocalQueries::activeCategories(db->categories(),
                                                                                                businessId, true));
        if (!guard)
            co_return;
        db = m_database.data();
        if (!db)
            co_return;
        auto subcategories = co_await db->select(
            db->subcategories(), LocalQueries::activeSubcategories(db->subcategories(), businessId, true));
        if (!guard)
            co_return;
        m_categories = std::move(categories);
        m_subcategories = std::move(subcategories);
        fillScopes();
        emit scopeChanged();
    } catch (const std::exception& e) {
        // The scopes stay as they were.
        debugLog(u"Wholesale sheet: scopes not read: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> WholesalePortalController::load()
{
    // A later load started meanwhile: its answer counts, and it owns the
    // loading flag.
    TaskGuard guard = m_tasks.latest(m_loads, m_loading);
    bool reachedBackend = false;
    try {
        const Json answer = co_await BusinessApi::getWholesalePortal();
        if (!guard)
            co_return;
        reachedBackend = true;
        const auto data = answer.find("data");
        if (isSuccess(answer) && data != answer.end() && data->is_object()) {
            m_portal = *data;
            const auto enabled = data->find("wholesale_enabled");
            m_enabled = enabled == data->end() || !enabled->is_boolean() || enabled->get<bool>();
            m_terms = textOf(*data, "wholesale_terms").value_or(QString());
            const auto amount = data->find("wholesale_min_order_amount");
            const auto minOrder = amount != data->end() ? Outside::amount(*amount) : std::nullopt;
            m_minOrder = minOrder ? minOrderText(*minOrder) : QString();
            emit portalChanged();
            emit fieldsChanged();
        } else {
            ToastHelper::showError(messageOf(answer, u"Failed to load wholesale settings"_s));
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Wholesale sheet: portal not loaded: "_s + QString::fromUtf8(e.what()));
        ToastHelper::showError(u"Failed to connect to server"_s);
    }
    if (reachedBackend)
        co_await loadScopes();
}

void WholesalePortalController::copyLink()
{
    const QString link = wholesaleLink();
    if (link.isEmpty())
        return;
    // The link holds the portal key.
    Clipboard::setSecretText(link);
    ToastHelper::show(MessageKind::Brand, u"Copied"_s, u"Wholesale link copied to clipboard!"_s, {.durationMs = 2000});
}

QCoro::Task<void> WholesalePortalController::save()
{
    if (m_saving || !loaded())
        co_return;
    const std::optional<qint64> minimum = minOrderMinor(m_minOrder);
    if (!minimum) {
        ToastHelper::showError(u"Enter a valid minimum order amount"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_saving);
    if (!guard)
        co_return;
    Json body = Json::object();
    body["wholesale_enabled"] = m_enabled;
    body["wholesale_terms"] = m_terms.trimmed().toStdString();
    body["wholesale_min_order_amount"] = *minimum;
    // Saving the same settings twice does no harm: a lost answer says only
    // that they were not saved.
    auto acting = runAction<Json>(guard, BusinessApi::updateWholesaleSettings(std::move(body)), isSuccess);
    const ActionOutcome done = co_await std::move(acting);
    tell(done,
         {u"Wholesale settings updated"_s, u"Failed to update settings"_s, u"Failed to save settings"_s,
          u"Could not confirm that the settings were saved"_s},
         ToastHelper::showOutcome, messageOf);
}

QCoro::Task<void> WholesalePortalController::regenerate()
{
    TaskGuard guard = m_tasks.start(m_regenerating);
    if (!guard)
        co_return;
    auto acting = runAction<Json>(guard, BusinessApi::regenerateWholesalePortal(), isSuccess);
    const ActionOutcome done = co_await std::move(acting);
    tell(done,
         {u"New wholesale link generated!"_s, u"Failed to regenerate link"_s, u"Failed to regenerate wholesale link"_s,
          u"Could not confirm whether a new wholesale link was made"_s},
         ToastHelper::showOutcome, messageOf);
    // An answer lost after sending may hide a new link (the old one then no
    // longer works): the portal is read again rather than asked twice.
    if (!done.mayHaveActed())
        co_return;
    guard.release();
    startLoad();
}

QCoro::Task<std::optional<QByteArray>> WholesalePortalController::fetchPicture(QString address)
{
    if (!isWebAddress(address))
        co_return std::nullopt;
    // Through the client, with its picture limit (kMaxPictureBytes) and a
    // deadline on the whole download, not only a silence: a host sending a
    // byte now and then would otherwise hold a slot of the price list.
    co_return co_await ApiClient::getPicture(address,
                                             std::chrono::milliseconds(kPictureTimeoutMs));
}

QCoro::Task<QList<std::optional<QByteArray>>> WholesalePortalController::fetchPictures(
    QList<std::optional<QString>> addresses, QStringList versions, const TaskGuard* guard,
    std::shared_ptr<WholesalePictureFeed> feed)
{
    // Shared by the slots (held by value: a coroutine's parameters are not
    // captured by reference).
    struct Work {
        QList<std::optional<QString>> addresses;
        QStringList versions;
        const TaskGuard* guard = nullptr;
        std::shared_ptr<WholesalePictureFeed> feed;
        QList<std::optional<QByteArray>> results;
        int next = 0;
        bool stored = false;
    };
    auto work = std::make_shared<Work>();
    work->results.resize(addresses.size());
    work->addresses = std::move(addresses);
    work->versions = std::move(versions);
    work->guard = guard;
    work->feed = feed;
    // Each slot takes the next address: the cache first (read and checked
    // on a worker thread), else the backend, the picture then made small
    // and stored on a worker thread. Only the small pictures are kept.
    const auto slot = [](std::shared_ptr<Work> w) -> QCoro::Task<void> {
        // A picture known is handed to the drawing at once; with a feed it
        // is not kept here as well.
        const auto done = [w](int i) {
            if (w->feed)
                w->feed->put(i, std::exchange(w->results[i], std::nullopt));
        };
        while (w->next < w->addresses.size() && !(w->guard && !*w->guard) && !(w->feed && w->feed->closed())) {
            const int i = w->next++;
            if (!w->addresses[i] || !isWebAddress(*w->addresses[i])) {
                done(i);
                continue;
            }
            const QString address = *w->addresses[i];
            const QString version = w->versions.value(i);
            // The futures are named: a temporary in a co_await expression
            // may be destroyed twice by this compiler.
            QFuture<std::optional<QByteArray>> lookup =
                onWorker([address, version] { return WholesalePictureCache::read(address, version); });
            std::optional<QByteArray> cached = co_await lookup;
            if (cached) {
                w->results[i] = std::move(cached);
                done(i);
                continue;
            }
            const std::optional<QByteArray> body = co_await fetchPicture(address);
            if (!body) {
                done(i);
                continue;
            }
            QFuture<std::optional<QByteArray>> made =
                onWorker([address, version, body] { return WholesalePictureCache::store(address, version, *body); });
            w->results[i] = co_await made;
            w->stored = w->stored || w->results[i].has_value();
            done(i);
        }
    };
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < kMaxParallelPictures; ++i)
        running.push_back(slot(work));
    for (auto& s : running)
        co_await std::move(s);
    if (work->feed)
        work->feed->close();
    if (work->stored)
        pictureWorkers()->start([] { WholesalePictureCache::trim(); });
    co_return work->results;
}

QCoro::Task<void> WholesalePortalController::generatePdf()
{
    if (!m_portal || m_generatingPdf)
        co_return;
    TaskGuard guard = m_tasks.start(m_generatingPdf);
    if (!guard)
        co_return;
    const QString businessId = guard.session().businessId;
    const Json portal = *m_portal;
    const QString categoryId = m_categoryId;
    const QString subcategoryId = m_subcategoryId;
    const QString terms = m_terms.trimmed();
    std::optional<QString> categoryName, subcategoryName;
    for (const LocalCategory& c : m_categories)
        if (!categoryId.isEmpty() && c.id == categoryId)
            categoryName = c.name;
    for (const LocalSubcategory& s : m_subcategories)
        if (!subcategoryId.isEmpty() && s.id == subcategoryId)
            subcategoryName = s.name;
    try {
        if (!m_database)
            throw std::runtime_error("the local database is not available");
        AppDatabase* db = m_database.data();
        QList<LocalListing> rows = co_await db->select(
            db->listings(), LocalQueries::wholesaleListings(db->listings(), businessId));
        if (!guard)
            co_return;
        QList<LocalListing> chosen;
        for (const LocalListing& l : rows) {
            if (!l.wholesalePrice || !(*l.wholesalePrice > 0))
                continue;
            if (!categoryId.isEmpty() && l.categoryId.value_or(QString()) != categoryId)
                continue;
            if (!subcategoryId.isEmpty() && l.subcategoryId.value_or(QString()) != subcategoryId)
                continue;
            chosen.append(l);
        }
        if (chosen.isEmpty()) {
            ToastHelper::show(MessageKind::Warning, u"No Wholesale Items"_s,
                              u"No wholesale listings match the selected category/subcategory filter."_s,
                              {.durationMs = 4000});
            co_return;
        }
        QList<std::optional<QString>> addresses;
        QStringList versions;
        for (const LocalListing& l : chosen) {
            addresses.append(firstPicture(l.mediaUrls));
            versions.append(pictureVersion(l));
        }

        WholesalePdfArgs args;
        args.portalToken = textOf(portal, "wholesale_token").value_or(QString());
        args.businessName = textOf(portal, "business_name").value_or(u"Vendrova Store"_s);
        args.categoryName = categoryName;
        args.subcategoryName = subcategoryName;
        args.defaultCurrency = textOf(portal, "default_currency").value_or(BusinessCurrency::current());
        // The portal's own symbol; else the currency's, through the formatter.
        args.currencySymbol = textOf(portal, "currency_symbol").value_or(args.defaultCurrency);
        args.subdomain = textOf(portal, "subdomain").value_or(u"store"_s);
        if (!terms.isEmpty())
            args.terms = terms;
        for (const LocalListing& l : chosen)
            args.items.append(WholesalePdfItem{l.name, l.brand, l.model, l.barcode, *l.wholesalePrice, std::nullopt});
        const QString subdomain = args.subdomain;
        // The document is drawn while the pictures come: each row waits for
        // its own, in order, and the fetching stops with the document.
        auto feed = std::make_shared<WholesalePictureFeed>(int(chosen.size()));
        args.pictures = feed;
        QCoro::Task<QList<std::optional<QByteArray>>> fetching = fetchPictures(addresses, versions, &guard, feed);
        QByteArray pdf;
        std::exception_ptr failed;
        try {
            pdf = co_await WholesalePdfService::generateWholesalePdfBytes(std::move(args));
        } catch (...) {
            failed = std::current_exception();
        }
        feed->close();
        co_await std::move(fetching);
        if (failed)
            std::rethrow_exception(failed);
        if (!guard)
            co_return;
        co_await WholesalePdfService::sharePdf(subdomain, pdf);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        ToastHelper::showFailure(u"PDF Generation Error"_s,
                                 u"Failed to generate wholesale PDF: "_s + QString::fromUtf8(e.what()));
    }
}

void WholesalePortalController::startLoad()
{
    startDetached(load(), u"WholesalePortalController"_s);
}

void WholesalePortalController::startSave()
{
    startDetached(save(), u"WholesalePortalController"_s);
}

void WholesalePortalController::startRegenerate()
{
    startDetached(regenerate(), u"WholesalePortalController"_s);
}

void WholesalePortalController::startGeneratePdf()
{
    startDetached(generatePdf(), u"WholesalePortalController"_s);
}
