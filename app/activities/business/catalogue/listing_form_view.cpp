/*
 * Opens the listing form page and supplies the controller the page asks for while it builds. push
 * stores the inventory controller and optional listing in one static pending binding, then pushes
 * the page. The registry's factory calls makeController, which takes and clears that binding,
 * falls back to the registry's inventory controller, and hands the controller a close action tied
 * to the navigator entry being built. The JSON overload first turns a record into a LocalListing
 * through the listings table's column descriptions. install registers that factory and the
 * inventory page's opener, which ignores a second open and listings no longer found.
 */
#include "activities/business/catalogue/listing_form_view.h"
#include "vendrova/json.h"

#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_controller.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// What the next form page's controller is made with: set by push, taken by
// the factory while the page builds.
struct Binding {
    QPointer<InventoryController> inventory;
    std::optional<LocalListing> listing;
};
std::optional<Binding>& pendingBinding()
{
    // One slot shared by every push and factory call, so a second push before the first page
    // builds replaces the first binding.
    static std::optional<Binding> binding;
    return binding;
}

QObject* makeController()
{
    // With nothing pending, an empty binding is used: no inventory controller and no listing, so
    // the form starts as a new listing.
    Binding binding = pendingBinding().value_or(Binding{});
    // Cleared at once so that a later page cannot be built with this binding.
    pendingBinding().reset();
    // Null both when push passed none and when the QPointer's controller has since been destroyed.
    if (!binding.inventory)
        binding.inventory = ServiceRegistry::instance().find<InventoryController>();
    auto* controller = new ListingFormController(binding.inventory, std::move(binding.listing));
    // The route being built is the form's own: a successful save closes it.
    const int entry = Navigator::instance()->currentEntryId();
    controller->setClosePage([entry] { Navigator::instance()->closeEntry(entry); });
    return controller;
}

// Turns one JSON value into what the row mapper reads for that column type, and yields an invalid
// QVariant for null or a mismatched type. For example, Text with 5 gives "5", Integer 3.9 gives 3,
// Boolean 0.0 gives 0, and DateTime 90500 gives 90 seconds.
QVariant jsonToSql(const Json& v, ColumnType type)
{
    if (v.is_null())
        return {};
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Reason:
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    case ColumnType::Integer:
        return v.is_number() ? QVariant(qint64(v.get<double>())) : QVariant();
    case ColumnType::Real:
        return v.is_number() ? QVariant(v.get<double>()) : QVariant();
    case ColumnType::Boolean:
        return v.is_boolean() ? QVariant(qint64(v.get<bool>() ? 1 : 0))
                              : (v.is_number() ? QVariant(qint64(v.get<double>() != 0)) : QVariant());
    case ColumnType::DateTime:
        // Milliseconds since the epoch, as the record's JSON form writes them.
        return v.is_number() ? QVariant(qint64(v.get<double>() / 1000)) : QVariant();
    }
    // Reached only for a type value outside the enum's cases.
    return {};
}
} // namespace

QUrl ListingFormView::page()
{
    return QUrl(u"qrc:/activities/business/catalogue/ListingFormView.qml"_s);
}

// Builds one row in column order, with a name-to-position index for ResultRow. Each column is
// looked up by field name first, then by column name, and an absent key becomes an invalid
// QVariant.
LocalListing ListingFormView::listingFromJson(const Json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("a listing must be a JSON object");
    const ListingsTable table;
    const auto& infos = table.columnInfos();
    QHash<QString, int> index;
    QVariantList values;
    for (int i = 0; i < int(infos.size()); ++i) {
        index.insert(infos[i].name, i);
        const std::string field = infos[i].fieldName.toStdString();
        const std::string column = infos[i].name.toStdString();
        auto it = json.find(field);
        if (it == json.end())
            it = json.find(column);
        values.append(it == json.end() ? QVariant() : jsonToSql(*it, infos[i].type));
    }
    try {
        return table.map(ResultRow(&index, values));
    } catch (const std::exception& e) {
        throw std::invalid_argument(e.what());
    }
}

QCoro::Task<void> ListingFormView::push(InventoryController* inventory, std::optional<LocalListing> existingListing)
{
    // Must be set before pushPage, because the page asks the factory for its controller during
    // that call.
    pendingBinding() = Binding{inventory, std::move(existingListing)};
    auto task = Navigator::instance()->pushPage(page(), {}, Navigator::Slide);
    // A page that never asked for its controller leaves nothing behind.
    pendingBinding().reset();
    co_await std::move(task);
}

QCoro::Task<void> ListingFormView::push(InventoryController* inventory, std::optional<Json> existingListing)
{
    std::optional<LocalListing> listing;
    // A malformed record throws here, out of this coroutine, before any page is pushed.
    if (existingListing)
        listing = listingFromJson(*existingListing);
    auto task = push(inventory, std::move(listing));
    co_await std::move(task);
}

void ListingFormView::install()
{
    auto& registry = ServiceRegistry::instance();
    registry.registerFactory(
        u"ListingFormController"_s, [] { return makeController(); },
        [](const QString& tag) { return static_cast<QObject*>(ServiceRegistry::instance().find<ListingFormController>(tag)); },
        [](QObject* o, const QString& tag) {
            return static_cast<QObject*>(
                ServiceRegistry::instance().put<ListingFormController>(static_cast<ListingFormController*>(o), false, tag));
        });
    // An empty id opens a new listing. A non-empty id that a null inventory or the inventory
    // itself cannot resolve opens nothing.
    InventoryController::setListingFormOpener([](InventoryController* inventory, const QString& listingId) {
        // One form at a time: a second press while one is open does nothing.
        if (ServiceRegistry::instance().find<ListingFormController>())
            return;
        std::optional<LocalListing> listing;
        if (!listingId.isEmpty()) {
            listing = inventory ? inventory->listingById(listingId) : std::nullopt;
            if (!listing)
                return;   // gone meanwhile (a pull deleted it)
        }
        // Started without waiting, so the opener returns at once; the tag names the task.
        startDetached(push(inventory, std::move(listing)), u"ListingFormView"_s);
    });
}
