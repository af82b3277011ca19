/*
 * Keeps the marketplace cart's lines in memory, mirrored to a versioned JSON file and to a grouped
 * list model. Edits made through the public methods go through commit(), which rebuilds the
 * business groups, writes the file and emits changed(). Changes to the pending order alone call
 * save() only. The constructor loads the file first, then compares its owner with the session, and
 * does so again on every session change. The stored owner, the pending order's owner and
 * m_wasSignedIn together decide whether lines survive. Prices and quantities from records and from
 * the file pass the Outside readers before a line is kept.
 */
#include "services/cart_service.h"

#include "api/api_types.h"
#include "core/log.h"
#include "helpers/json_depth.h"
#include "core/private_files.h"
#include "core/service_registry.h"
#include "core/currency_formatter.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "models/listing_record.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// The file's layout version; a file of another version is not read.
constexpr int kFileVersion = 1;

// Empty when the key is absent by ListingRecord::isPresent or its value is not id-like; callers
// treat empty as missing, so a present but unreadable value counts as absent.
QString presentText(const QVariantMap& map, const QString& key)
{
    if (!ListingRecord::isPresent(map, key))
        return {};
    return ListingRecord::idLike(map.value(key)).value_or(QString());
}
} // namespace

// --- one line -----------------------------------------------------------

std::optional<double> MarketplaceCartItem::priceCents() const
{
    // Only the first present key decides: a present "quoted_price" that is no amount ends the
    // search with nothing, even when "price" holds a valid number further down the list.
    for (const char* key : {"quoted_price", "selling_price", "base_price", "price"}) {
        const QString k = QLatin1String(key);
        if (!ListingRecord::isPresent(listing, k))
            continue;
        if (const auto n = ListingRecord::number(listing.value(k)))
            return Outside::amount(*n);
        // A price sent as text is read as a number when it is one.
        const QVariant value = listing.value(k);
        // A present value that is neither read as a number nor a string gives no amount rather
        // than falling through to the next key.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        const auto v = Outside::numberInText(value.toString());
        return v ? Outside::amount(*v) : std::nullopt;
    }
    // No price at all is no amount either: never a line at 0.00.
    return std::nullopt;
}

// Lines kept by addToCart and load() were both checked for an amount, so for them the 0 here is
// never reached.
double MarketplaceCartItem::rawPriceCents() const
{
    return priceCents().value_or(0.0);
}

// All four read through presentText, so an absent or non-id-like value comes back empty.
QString MarketplaceCartItem::listingId() const { return presentText(listing, u"id"_s); }
QString MarketplaceCartItem::quoteId() const { return presentText(listing, u"quote_id"_s); }
QString MarketplaceCartItem::packageName() const { return presentText(listing, u"selected_package_name"_s); }
QString MarketplaceCartItem::name() const { return presentText(listing, u"name"_s); }

QString MarketplaceCartItem::currency() const
{
    // The first non-empty value wins; an empty or unreadable "business_currency" falls through to
    // "currency", then "currency_code".
    for (const char* key : {"business_currency", "currency", "currency_code"}) {
        const QString value = presentText(listing, QLatin1String(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString MarketplaceCartItem::pictureUrl() const
{
    const QString image = presentText(listing, u"image_url"_s);
    if (!image.isEmpty())
        return image;
    // A list whose first element is not text gives an empty URL rather than trying later elements.
    const QVariant media = listing.value(u"media_urls"_s);
    if (media.typeId() == QMetaType::QVariantList || media.typeId() == QMetaType::QStringList) {
        const QVariantList list = media.toList();
        return list.isEmpty() ? QString() : ListingRecord::text(list.first()).value_or(QString());
    }
    if (const auto text = ListingRecord::text(media)) {
        // Any text that does not parse as a JSON array whose first element is a string gives an
        // empty URL.
        const QJsonDocument doc = parseQtJsonOrNull(text->toUtf8());
        if (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isString())
            return doc.array().first().toString();
    }
    return {};
}

QString MarketplaceCartItem::itemType() const
{
    const QString type = presentText(listing, u"item_type"_s);
    return type.isEmpty() ? u"PRODUCT"_s : type;
}

QVariantMap MarketplaceCartItem::toVariant(const QString& fallbackCurrency) const
{
    // unitPrice() divides the minor units by 100, so 1999 becomes 19.99; when priceCents() is
    // empty the page gets the literal "Price unavailable" instead of a formatted 0.00.
    const QString shownCurrency = currency().isEmpty() ? fallbackCurrency : currency();
    return {
        {u"key"_s, key},
        {u"listing"_s, listing},
        {u"listingId"_s, listingId()},
        {u"businessId"_s, businessId},
        {u"businessName"_s, businessName},
        {u"quantity"_s, quantity},
        {u"name"_s, name()},
        {u"itemType"_s, itemType()},
        {u"pictureUrl"_s, pictureUrl()},
        {u"packageName"_s, packageName()},
        {u"unitPrice"_s, unitPrice()},
        {u"priceText"_s, priceCents() ? CurrencyFormatter::formatPrice(shownCurrency, unitPrice()) : u"Price unavailable"_s},
    };
}

// The separator keeps the parts apart: id "ab" with package "c" and id "a" with package "bc" give
// different keys, and a listing with no quote and no package still ends in two separators.
QString MarketplaceCartItem::keyOf(const QVariantMap& listing)
{
    // Unit separators cannot occur in ids or package names typed by people.
    return presentText(listing, u"id"_s) + QChar(0x1F) + presentText(listing, u"quote_id"_s) + QChar(0x1F)
        + presentText(listing, u"selected_package_name"_s);
}

// --- the cart -------------------------------------------------------------

CartService::CartService(const QString& filePath, QObject* parent) : Controller(parent), m_filePath(filePath)
{
    // load() runs before any session comparison so the file's owner and pending order are known;
    // seeding m_wasSignedIn from the owner makes an owned file count as a signed-in session, so a
    // sign-out since the last run empties it at the first followSession().
    load();
    // The session's state before this cart knew it: the file's owner is
    // compared with who is signed in now.
    m_wasSignedIn = !m_owner.isEmpty();
    followSession();
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &CartService::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &CartService::followSession);
}

void CartService::followSession()
{
    // Nothing is known of the session before the preferences are read.
    if (!SessionManager::isLoaded())
        return;
    // The previous state is swapped out before any branch, so each later call compares against
    // this call's result.
    const bool signedIn = SessionManager::isLoggedIn();
    const bool wasSignedIn = m_wasSignedIn;
    m_wasSignedIn = signedIn;
    // Example: a file owned by "u1" read while nobody is signed in is emptied; a visitor's unowned
    // cart with no earlier sign-in is left alone.
    if (!signedIn) {
        // A signed-in session ended (sign-out, an expired session, account
        // deletion): its cart and its unpaid order go. A visitor's cart
        // stays (a visitor's request refused for want of a session ends
        // nothing).
        if (wasSignedIn || !m_owner.isEmpty())
            dropAll();
        return;
    }
    const QString user = SessionManager::getUserId();
    // Between a sign-in's clearing of the old identity and its new token
    // the user is not known yet.
    if (user.isEmpty())
        return;
    // Example: a visitor adds two lines and signs in as "u7": the lines stay, the owner becomes
    // "u7", and a pending order recorded for another owner is dropped.
    if (m_owner.isEmpty() && !wasSignedIn) {
        // The visitor's cart becomes the signed-in user's.
        m_owner = user;
        if (m_pending && m_pending->owner != user)
            m_pending.reset();
        save();
        return;
    }
    // Example: a file owned by "u1" while "u2" is signed in loses its lines and order, then is
    // saved as an empty cart of "u2".
    if (m_owner != user) {
        // Another user's cart and order are not this user's.
        dropAll();
        m_owner = user;
        save();
        return;
    }
    // Same owner, but an order recorded with another or an empty owner, such as one placed while
    // signed out, is dropped.
    if (m_pending && m_pending->owner != user) {
        m_pending.reset();
        save();
    }
}

void CartService::dropAll()
{
    const bool hadLines = !m_items.isEmpty();
    // Nothing to forget means no log, no model rebuild and no file write, so repeated session
    // signals cost nothing; changed() is emitted only when lines were actually removed.
    if (!hadLines && !m_pending && m_owner.isEmpty())
        return;
    debugLog(u"CartService: the session changed; the cart of the previous user was emptied"_s);
    m_items.clear();
    linesChanged();
    m_pending.reset();
    m_owner.clear();
    save();
    if (hadLines)
        emit changed();
}

CartService* CartService::instance()
{
    // Construction loads the file and follows the session at once, so the first caller triggers
    // the file read.
    return ServiceRegistry::instance().findOrPut<CartService>([] { return new CartService(defaultFilePath()); }, true);
}

QString CartService::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/cart.json"_s;
}

QString CartService::refusedText()
{
    return u"This item cannot be added to the cart."_s;
}

bool CartService::addToCart(const QVariantMap& listing)
{
    // Both ids are checked before anything else; the price is checked only for a new key, so
    // adding an existing line again raises its quantity without reading this copy's price.
    const QString id = presentText(listing, u"id"_s);
    const QString businessId = presentText(listing, u"business_id"_s);
    if (id.isEmpty() || businessId.isEmpty()) {
        debugLog(u"CartService: a record without a listing or business id was not added"_s);
        ToastHelper::showError(refusedText());
        return false;
    }
    const QString key = MarketplaceCartItem::keyOf(listing);
    const int at = indexOf(key);
    if (at < 0 && !MarketplaceCartItem{key, listing}.priceCents()) {
        debugLog(u"CartService: a record whose price is no amount was not added (listing %1)"_s.arg(id));
        ToastHelper::showError(refusedText());
        return false;
    }
    if (at >= 0) {
        // The line keeps its first copy: its price and business stay.
        ++m_items[at].quantity;
    } else {
        MarketplaceCartItem item;
        item.key = key;
        item.listing = listing;
        item.businessId = businessId;
        const QString name = presentText(listing, u"business_name"_s);
        // A missing business name becomes "Local Shop"; load() keeps whatever name the file saved,
        // including an empty one.
        item.businessName = name.isEmpty() ? u"Local Shop"_s : name;
        m_items.append(item);
    }
    commit();
    ToastHelper::show(MessageKind::Brand, u"Added to Cart"_s, presentText(listing, u"name"_s) + u" added to cart."_s,
                      {.durationMs = 2000, .opacity = 0.9f});
    return true;
}

void CartService::incrementQuantity(const QString& key)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    // No upper bound is kept here; load() clamps a count above a million at the next start.
    ++m_items[at].quantity;
    commit();
}

void CartService::decrementQuantity(const QString& key)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    if (m_items[at].quantity > 1)
        --m_items[at].quantity;
    else
        m_items.removeAt(at);
    commit();
}

void CartService::removeFromCart(const QString& key)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    m_items.removeAt(at);
    commit();
}

void CartService::clearCart()
{
    // Returns without saving or signalling when there is nothing to clear; unlike dropAll() the
    // owner is kept.
    if (m_items.isEmpty() && !m_pending)
        return;
    m_items.clear();
    m_pending.reset();
    commit();
}

void CartService::setPendingOrder(const Json& body, const Json& answer, bool unconfirmed)
{
    // The owner is taken at call time: an order placed while signed out gets an empty owner, which
    // pendingOrderOfCurrentUser() never matches; the lines do not change, so only save() runs and
    // changed() is not emitted.
    m_pending = PendingOrder{body, answer, SessionManager::isLoggedIn() ? SessionManager::getUserId() : QString(),
                             unconfirmed};
    save();
}

std::optional<CartService::PendingOrder> CartService::pendingOrderOfCurrentUser() const
{
    if (!m_pending || !SessionManager::isLoggedIn())
        return std::nullopt;
    const QString user = SessionManager::getUserId();
    // An order whose placer is not known is never handed to anyone.
    if (user.isEmpty() || m_pending->owner != user)
        return std::nullopt;
    return m_pending;
}

void CartService::clearPendingOrder()
{
    if (!m_pending)
        return;
    m_pending.reset();
    save();
}

QList<QPair<QString, QList<MarketplaceCartItem>>> CartService::itemsByBusiness() const
{
    QList<QPair<QString, QList<MarketplaceCartItem>>> groups;
    for (const MarketplaceCartItem& item : m_items) {
        // The linear search keeps the order in which each business first occurs: lines from B, A,
        // B give the groups B (two lines) and A (one line).
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == item.businessId; });
        if (it == groups.end())
            groups.append({item.businessId, {item}});
        else
            it->second.append(item);
    }
    return groups;
}

int CartService::count() const
{
    // Sums units, not lines: quantities 2 and 3 give 5 while lineCount() gives 2.
    int total = 0;
    for (const MarketplaceCartItem& item : m_items)
        total += item.quantity;
    return total;
}

QVariantList CartService::itemsVariant() const
{
    QVariantList list;
    // Always falls back to "USD"; only groupsWithCurrency lets a caller choose the fallback.
    for (const MarketplaceCartItem& item : m_items)
        list.append(item.toVariant(u"USD"_s));
    return list;
}

void CartService::linesChanged()
{
    // Runs on every change of the lines, including load() and dropAll(), so the model always
    // mirrors m_items with "USD" as fallback.
    m_groupEntries->setEntries(groupsWithCurrency(u"USD"_s));
}

QVariantList CartService::groupsWithCurrency(const QString& fallbackCurrency) const
{
    QVariantList groups;
    // Each group is created with one line, so lines.first() always exists.
    for (const auto& [businessId, lines] : itemsByBusiness()) {
        QVariantList items;
        for (const MarketplaceCartItem& item : lines)
            items.append(item.toVariant(fallbackCurrency));
        groups.append(QVariantMap{{u"id"_s, businessId},
                                  {u"businessId"_s, businessId},
                                  {u"businessName"_s, lines.first().businessName},
                                  {u"items"_s, items}});
    }
    return groups;
}

int CartService::indexOf(const QString& key) const
{
    // Keys are unique because addToCart and load() both consult indexOf before appending, so the
    // first match is the only one.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).key == key)
            return i;
    return -1;
}

void CartService::commit()
{
    // The model is rebuilt and the file written before changed() is emitted, so listeners reading
    // items or groups see the new state.
    linesChanged();
    save();
    emit changed();
}

void CartService::load()
{
    // An empty path keeps the cart in memory only; a missing file leaves an empty cart with no
    // owner.
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(u"CartService error: the cart file cannot be read"_s);
        return;
    }
    Json doc;
    try {
        // An unreadable file leaves the cart empty, and the next save() overwrites it.
        doc = parseJson(file.readAll());
    } catch (const std::exception&) {
        debugLog(u"CartService error: the cart file is not readable; the cart starts empty"_s);
        return;
    }
    // The document must be an object with "version" exactly kFileVersion and a "lines" array;
    // anything else, including a later version, starts the cart empty.
    if (!doc.is_object() || doc.value("version", Json()) != Json(kFileVersion) || !doc.contains("lines") || !doc["lines"].is_array()) {
        debugLog(u"CartService error: the cart file has an unknown layout; the cart starts empty"_s);
        return;
    }
    for (const Json& line : doc["lines"]) {
        if (!line.is_object() || !line.contains("listing") || !line["listing"].is_object())
            continue;
        MarketplaceCartItem item;
        item.listing = toVariant(line["listing"]).toMap();
        item.key = MarketplaceCartItem::keyOf(item.listing);
        item.businessId = jsonText(line, "business_id");
        item.businessName = jsonText(line, "business_name");
        const Json quantity = line.value("quantity", Json());
        // From 1 to a million (a count beyond it is held at it).
        const std::optional<double> count = quantity.is_number_integer() ? Outside::number(quantity) : std::nullopt;
        item.quantity = count ? int(std::clamp(*count, 1.0, 1000000.0)) : 1;
        // Lines without a listing id or business id, or with a key already read, are skipped
        // without logging; of duplicate keys the first wins.
        if (item.listingId().isEmpty() || item.businessId.isEmpty() || indexOf(item.key) >= 0)
            continue;
        // Numbers from the file pass the reader of outside numbers: a line
        // with a price that is no amount, or a quantity that is not a whole
        // number of 0 or more, is dropped (the file's words stay out of the log).
        // (Any count beyond the limit is held at it.)
        const bool wholeQuantity
            = quantity.is_null() || quantity.is_number_unsigned() || Outside::quantity(quantity).has_value();
        if (!item.priceCents() || !wholeQuantity) {
            debugLog(u"CartService: a line of the cart file with %1 was dropped (listing %2)"_s.arg(
                !item.priceCents() ? u"a price that is no amount"_s : u"a quantity that is not a whole number of 0 or more"_s,
                item.listingId()));
            continue;
        }
        m_items.append(item);
    }
    // The groups are rebuilt once after all lines are read, not per line.
    linesChanged();
    // A file written before carts had owners holds the cart of whoever is
    // signed in now (or a visitor's); its order names no placer and is
    // never resumed.
    m_owner = jsonText(doc, "owner");
    if (doc.contains("pending_order") && doc["pending_order"].is_object()) {
        const Json& pending = doc["pending_order"];
        // A pending order needs a "body" and an object "answer"; "unconfirmed" counts only as a
        // literal JSON true.
        if (pending.contains("body") && pending.contains("answer") && pending["answer"].is_object())
            m_pending = PendingOrder{pending["body"], pending["answer"], jsonText(pending, "owner"),
                                     pending.value("unconfirmed", Json()) == Json(true)};
    }
}

void CartService::save() const
{
    if (m_filePath.isEmpty())
        return;
    // The whole document is rebuilt from memory on each save, so the file matches m_items, m_owner
    // and m_pending; "owner" and "unconfirmed" are written only when set, matching what load()
    // reads as defaults.
    Json doc = Json::object();
    doc["version"] = kFileVersion;
    if (!m_owner.isEmpty())
        doc["owner"] = m_owner.toStdString();
    Json lines = Json::array();
    for (const MarketplaceCartItem& item : m_items) {
        Json line = Json::object();
        line["listing"] = fromVariant(item.listing);
        line["business_id"] = item.businessId.toStdString();
        line["business_name"] = item.businessName.toStdString();
        line["quantity"] = item.quantity;
        lines.push_back(std::move(line));
    }
    doc["lines"] = std::move(lines);
    if (m_pending) {
        Json pending = Json::object();
        pending["body"] = m_pending->body;
        pending["answer"] = m_pending->answer;
        pending["owner"] = m_pending->owner.toStdString();
        if (m_pending->unconfirmed)
            pending["unconfirmed"] = true;
        doc["pending_order"] = std::move(pending);
    }
    // The cart (and a pending order's answer) is the user's alone.
    PrivateFiles::makeFolder(QFileInfo(m_filePath).absolutePath());
    // A failed write is only logged; memory keeps the change and the next save() tries again.
    if (!PrivateFiles::write(m_filePath, toJsonText(doc)))
        debugLog(u"CartService error: the cart could not be saved"_s);
}
