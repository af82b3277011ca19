/*
 * Builds the sales rep's list of commission-paying listings from the InventoryController and keeps
 * it current. rebuild runs on every change to the listings, the search, the currency, the referral
 * code or the subdomain. It keeps only listings with a positive commission and turns each into a
 * map through listingView. Static helpers compute commissions, hosts, links, captions and media
 * lists from plain inputs. Each action looks its listing up again by id through listing() and acts
 * only when the product link is not empty, that is, once the referral code is known.
 */
#include "controllers/business/catalogue/sales_rep_catalog_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

#include "controllers/business/common/business_currency.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "helpers/json_depth.h"
#include "constants/installation_settings.h"
#include "core/async.h"
#include "core/clipboard.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/qr_code.h"
#include "core/toast_helper.h"
#include "services/media_upload_map.h"
#include "services/platform/url_launcher.h"

using namespace Qt::StringLiterals;

namespace {
// Pixels per module of the QR picture put on the clipboard.
constexpr int kQrScale = 8;
} // namespace

SalesRepCatalogController::SalesRepCatalogController(QObject* parent)
    : QObject(parent), m_home(BusinessHomeValues::registered())
{
    // Prices in every view are formatted in the business currency, so a currency change rebuilds
    // all of them.
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, &SalesRepCatalogController::rebuild);
    // The code and the subdomain arrive with the dashboard figures.
    if (m_home) {
        // Both values feed the links and captions, so a change to either notifies the link
        // properties and rebuilds every view.
        for (auto changed : {&BusinessHomeValues::affiliateCodeChanged, &BusinessHomeValues::businessSubdomainChanged})
            connect(m_home.data(), changed, this, [this] {
                emit linksChanged();
                rebuild();
            });
    }
}

double SalesRepCatalogController::commission(double sellingMinor, std::optional<double> affiliateMinor)
{
    // The negated comparisons also send a NaN to 0. For example, selling 5000 with affiliate 4000
    // gives (5000 - 4000) / 100 = 10.0, while an affiliate of 0, or of 5000 or more, gives 0.
    if (!affiliateMinor || !(*affiliateMinor > 0) || !(sellingMinor > *affiliateMinor))
        return 0;
    return (sellingMinor - *affiliateMinor) / 100.0;
}

QString SalesRepCatalogController::linkHost(const QString& subdomain, const QString& siteDomain)
{
    return subdomain.isEmpty() ? siteDomain : subdomain + u'.' + siteDomain;
}

QString SalesRepCatalogController::productLink(const QString& host, const QString& listingId, const QString& code)
{
    if (code.isEmpty())
        return {};
    // The listing id is percent-encoded with Qt's default set and the code as a URI component. An
    // empty code gives an empty link, which the copy and share actions check.
    return u"https://"_s + host + u"/p/"_s + QString::fromLatin1(QUrl::toPercentEncoding(listingId)) + u"?ref="_s
           + encodeUriComponent(code);
}

QString SalesRepCatalogController::storeLink(const QString& host, const QString& code)
{
    if (code.isEmpty())
        return {};
    return u"https://"_s + host + u"/?ref="_s + encodeUriComponent(code);
}

QStringList SalesRepCatalogController::mediaList(const QString& mediaUrls)
{
    // Text that is not a JSON array gives no media. Other values in the array are kept as text: 3
    // becomes "3", true becomes "true", and an object becomes compact JSON.
    const QJsonDocument doc = parseQtJsonOrNull(mediaUrls.toUtf8());
    if (!doc.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (v.isString())
            out << v.toString();
        else if (v.isDouble())
            out << QString::number(v.toDouble());
        else if (v.isBool())
            out << (v.toBool() ? u"true"_s : u"false"_s);
        else if (v.isNull())
            out << u"null"_s;
        else if (v.isArray())
            out << QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        else
            out << QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return out;
}

QString SalesRepCatalogController::cardCaption(const QString& name, const QString& price, const QString& link)
{
    return u"🔥 Special Deal: "_s + name + u"!\nPrice: "_s + price + u"\n\nOrder here: "_s + link;
}

QString SalesRepCatalogController::sheetCaption(const QString& name, const QString& price,
                                                const std::optional<QString>& description, const QString& link)
{
    return u"🔥 EXCLUSIVE DEAL: "_s + name + u"!\n\n💰 Price: "_s + price + u"\n\n"_s + description.value_or(QString())
           + u"\n\n👉 Buy directly using my official referral link:\n"_s + link;
}

QString SalesRepCatalogController::encodeUriComponent(const QString& text)
{
    // These characters stay as typed on top of Qt's unreserved set, so "a b!" becomes "a%20b!".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString SalesRepCatalogController::whatsAppLink(const QString& host, const QString& caption)
{
    return u"https://"_s + host + u"/?text="_s + encodeUriComponent(caption);
}

QString SalesRepCatalogController::brandLine(const std::optional<QString>& brand, const std::optional<QString>& model)
{
    if (!brand || brand->isEmpty())
        return {};
    // A model that is present but empty is shown empty; only an absent model shows N/A.
    return u"Brand: "_s + *brand + u" | Model: "_s + (model ? *model : u"N/A"_s);
}

QString SalesRepCatalogController::siteDomain()
{
    return InstallationSettings::value(u"site_host"_s);
}

QString SalesRepCatalogController::whatsAppHost()
{
    return InstallationSettings::value(u"whatsapp_host"_s);
}

QObject* SalesRepCatalogController::inventory() const
{
    return m_inventory.data();
}

void SalesRepCatalogController::setInventory(QObject* inventory)
{
    // An object that is not an InventoryController is taken as none, and setting the same
    // controller again does nothing.
    auto* typed = qobject_cast<InventoryController*>(inventory);
    if (typed == m_inventory)
        return;
    // The old controller's connections are dropped first, so its changes no longer rebuild this
    // catalogue.
    for (const auto& c : std::as_const(m_inventoryConnections))
        disconnect(c);
    m_inventoryConnections.clear();
    m_inventory = typed;
    if (typed) {
        m_inventoryConnections << connect(typed, &InventoryController::listingsChanged, this,
                                          &SalesRepCatalogController::rebuild)
                               << connect(typed, &InventoryController::searchQueryChanged, this,
                                          &SalesRepCatalogController::rebuild);
    }
    emit inventoryChanged();
    rebuild();
}

QString SalesRepCatalogController::referralCode() const
{
    // A code made only of spaces counts as unknown, and without the home's values there is no code
    // at all.
    return m_home ? m_home->affiliateCode().trimmed() : QString();
}

QString SalesRepCatalogController::storeLink() const
{
    const QString subdomain = m_home ? m_home->businessSubdomain() : QString();
    return storeLink(linkHost(subdomain, siteDomain()), referralCode());
}

QString SalesRepCatalogController::formatted(double major) const
{
    return CurrencyFormatter::formatPrice(BusinessCurrency::current(), major);
}

QVariantMap SalesRepCatalogController::listingView(const LocalListing& l) const
{
    const QString subdomain = m_home ? m_home->businessSubdomain() : QString();
    const QString link = productLink(linkHost(subdomain, siteDomain()), l.id, referralCode());
    const double earn = commission(l.sellingPrice, l.affiliatePrice);
    // Stored amounts are in minor units and are divided by 100 for display. The earnings rows
    // multiply the per-unit commission, so 10.0 per unit gives 100.0 for "10 Units".
    const QString price = formatted(l.sellingPrice / 100.0);
    const QStringList media = mediaList(l.mediaUrls);
    // The thumbnail and downloadMedia use the first entry only when it is a web address.
    const bool firstRemote = !media.isEmpty() && media.first().startsWith(u"http"_s);

    QVariantList earnings;
    for (int units : {1, 5, 10, 20})
        earnings.append(QVariantMap{{u"label"_s, units == 1 ? u"1 Unit"_s : u"%1 Units"_s.arg(units)},
                                    {u"amount"_s, formatted(earn * units)}});
    QVariantList gallery;
    for (const QString& entry : media) {
        if (entry.startsWith(u"http"_s)) {
            gallery.append(QVariantMap{{u"source"_s, entry}, {u"remote"_s, true}});
            continue;
        }
        // A local picture is shown only from the program's media folder;
        // any other path leaves its place empty.
        const std::optional<QString> path = MediaUploadMap::uploadablePath(entry);
        gallery.append(QVariantMap{{u"source"_s, path ? QUrl::fromLocalFile(*path).toString() : QString()},
                                   {u"remote"_s, false}});
    }
    return {
        {u"id"_s, l.id},
        {u"name"_s, l.name},
        {u"priceText"_s, price},
        {u"commission"_s, earn},
        {u"commissionText"_s, formatted(earn)},
        {u"earnings"_s, earnings},
        {u"thumbnail"_s, firstRemote ? media.first() : QString()},
        {u"gallery"_s, gallery},
        {u"firstMediaRemote"_s, firstRemote},
        {u"brandLine"_s, brandLine(l.brand, l.model)},
        {u"productLink"_s, link},
        {u"cardCaption"_s, cardCaption(l.name, price, link)},
        {u"sheetCaption"_s, sheetCaption(l.name, price, l.description, link)},
    };
}

void SalesRepCatalogController::rebuild()
{
    QVariantList views;
    if (m_inventory) {
        // filteredListings already applies the inventory's search, so a search change rebuilds
        // through the connection made in setInventory.
        for (const LocalListing& l : m_inventory->filteredListings()) {
            // Listings that pay no commission are left out of the list, but listing(id) can still
            // find them.
            if (commission(l.sellingPrice, l.affiliatePrice) > 0)
                views.append(listingView(l));
        }
    }
    m_views = views;
    emit listingsChanged();
}

std::optional<LocalListing> SalesRepCatalogController::find(const QString& id) const
{
    // Without an inventory no listing is found, so every action by id does nothing.
    return m_inventory ? m_inventory->listingById(id) : std::nullopt;
}

QVariantMap SalesRepCatalogController::listing(const QString& id) const
{
    const auto l = find(id);
    // The listing is looked up by id in the whole inventory and rebuilt with the current code and
    // subdomain. An unknown id gives an empty map.
    return l ? listingView(*l) : QVariantMap();
}

void SalesRepCatalogController::setSearchQuery(const QString& text)
{
    if (m_inventory)
        m_inventory->setSearchQuery(text);
}

void SalesRepCatalogController::copyCode()
{
    const QString code = referralCode();
    // Nothing is copied or shown until the code is known.
    if (code.isEmpty())
        return;
    Clipboard::setText(code);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Affiliate code copied: "_s + code);
}

void SalesRepCatalogController::copyStoreLink()
{
    const QString link = storeLink();
    if (link.isEmpty())
        return;
    Clipboard::setText(link);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Store referral link copied!"_s);
}

void SalesRepCatalogController::copyLink(const QString& id)
{
    // An unknown id and an unknown code both leave the link empty, and then nothing is copied.
    const QString link = listing(id).value(u"productLink"_s).toString();
    if (link.isEmpty())
        return;
    Clipboard::setText(link);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Referral link copied to clipboard!"_s);
}

void SalesRepCatalogController::copyCardCaption(const QString& id)
{
    const QVariantMap view = listing(id);
    // The caption is copied only when the listing has a product link, so a copied caption never
    // carries an empty link.
    if (view.value(u"productLink"_s).toString().isEmpty())
        return;
    Clipboard::setText(view.value(u"cardCaption"_s).toString());
    ToastHelper::show(MessageKind::Plain, u"Ad Copy Ready"_s, u"Promotional caption copied!"_s);
}

void SalesRepCatalogController::copySheetCaption(const QString& id)
{
    const QVariantMap view = listing(id);
    if (view.value(u"productLink"_s).toString().isEmpty())
        return;
    Clipboard::setText(view.value(u"sheetCaption"_s).toString());
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Ad caption copied to clipboard!"_s);
}

void SalesRepCatalogController::copySheetLink(const QString& id)
{
    const QString link = listing(id).value(u"productLink"_s).toString();
    if (link.isEmpty())
        return;
    Clipboard::setText(link);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Referral link copied!"_s);
}

void SalesRepCatalogController::copyQrLink(const QString& id)
{
    // This behaves exactly as copySheetLink, including its snackbar.
    copySheetLink(id);
}

void SalesRepCatalogController::downloadMedia(const QString& id)
{
    const QVariantMap view = listing(id);
    if (view.isEmpty())
        return;
    // When the first entry is local, or there is no entry, only the snackbar is shown and nothing
    // is opened.
    if (!view.value(u"firstMediaRemote"_s).toBool()) {
        ToastHelper::show(MessageKind::Plain, u"Media Ready"_s, u"Media is ready for promo use."_s);
        return;
    }
    const QString address = view.value(u"thumbnail"_s).toString();
    // The web address is opened in the background only when the launcher says it can be launched;
    // otherwise nothing is shown.
    startDetached([](QString address) -> QCoro::Task<void> {
        if (co_await UrlLauncher::canLaunch(address))
            co_await UrlLauncher::launch(address);
    }(address), u"SalesRepCatalogController"_s);
}

void SalesRepCatalogController::shareWhatsApp(const QString& id)
{
    const QVariantMap view = listing(id);
    if (view.value(u"productLink"_s).toString().isEmpty())
        return;
    const QString caption = view.value(u"sheetCaption"_s).toString();
    const QString link = whatsAppLink(whatsAppHost(), caption);
    // Without WhatsApp the caption is copied instead, while the catalogue
    // and the session it was shared from are still there.
    startDetached([](TaskGuard guard, QString link, QString caption) -> QCoro::Task<void> {
        const bool can = co_await UrlLauncher::canLaunch(link);
        // The guard comes from m_tasks and is checked after each await, so once it stops holding
        // nothing is copied or shown.
        if (!guard)
            co_return;
        // The caption is copied instead when the link cannot be launched or the launch reports
        // failure.
        if (can && co_await UrlLauncher::launch(link))
            co_return;
        if (!guard)
            co_return;
        Clipboard::setText(caption);
        ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"Ad caption copied for WhatsApp!"_s);
    }(m_tasks.start(), link, caption), u"SalesRepCatalogController"_s);
}

QImage SalesRepCatalogController::qrImage(const QString& id) const
{
    // The product link is encoded as it is, which is empty when the code is unknown; copyQrImage
    // skips a null picture.
    return QrCode::encode(listing(id).value(u"productLink"_s).toString()).toImage(kQrScale);
}

void SalesRepCatalogController::copyQrImage(const QString& id)
{
    const QImage image = qrImage(id);
    if (image.isNull())
        return;
    Clipboard::setImage(image);
    ToastHelper::show(MessageKind::Plain, u"Copied"_s, u"QR code copied to clipboard!"_s);
}
