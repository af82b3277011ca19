// The delta entities the pull asks for, in pull order, each with its table
// and its row mapper; and the business customers' mapper.

#include "services/sync/pull_values.h"

namespace PullValues {

// Builds the mapper list afresh on each call, with every field's info still null; entities() calls
// it once and resolves the columns. The order here is the pull order that pullEntities() hands
// out. Each entry gives path, table and fields. hasUpdatedAt stays true except for
// inventory/ledger, whose trailing false makes prepareRow leave its remote time empty. The
// settings entry reads its times as TimeOrNull, so a settings row without created_at or updated_at
// still maps.
std::vector<PullEntity> entityList()
{
    return {
        {u"categories"_s, &kCategories,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"name", "name", C::Text},
          {"slug", "slug", C::Text}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"subcategories"_s, &kSubcategories,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"category_id", "category_id", C::Text},
          {"name", "name", C::Text}, {"slug", "slug", C::Text}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"listings"_s, &kListings,
         {{"id", "id", C::Text},
          {"business_id", "business_id", C::Text},
          {"category_id", "category_id", C::TextOrNull},
          {"subcategory_id", "subcategory_id", C::TextOrNull},
          {"global_category_id", "global_category_id", C::TextOrNull},
          {"global_subcategory_id", "global_subcategory_id", C::TextOrNull},
          {"item_type", "item_type", C::Text},
          {"pricing_model", "pricing_model", C::Text},
          {"packages", "packages", C::JsonTextOrNull},
          {"name", "name", C::Text},
          {"model", "model", C::TextOrNull},
          {"brand", "brand", C::TextOrNull},
          {"description", "description", C::TextOrNull},
          {"barcode", "barcode", C::TextOrNull},
          {"cost_price", "cost_price", C::AmountOrNull},
          {"selling_price", "selling_price", C::Amount},
          {"wholesale_price", "wholesale_price", C::AmountOrNull},
          {"affiliate_price", "affiliate_price", C::AmountOrNull},
          {"duration_minutes", "duration_minutes", C::IntegerOrNull},
          {"service_location", "service_location", C::TextOrNull},
          {"total_quantity_bought", "total_quantity_bought", C::StockTotal0},
          {"total_sold_so_far", "total_sold_so_far", C::Quantity0},
          {"is_public", "is_public", C::BoolTrue},
          {"approval_status", "approval_status", C::TextOrPending},
          {"rejection_reason", "rejection_reason", C::TextOrNull},
          {"media_urls", "media_urls", C::JsonTextOrList},
          {"store_stocks", "store_stocks", C::JsonTextOrNull},
          {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time},
          {"updated_at", "updated_at", C::Time}}},
        {u"locations"_s, &kLocations,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"name", "name", C::Text},
          {"address", "address", C::TextOrNull}, {"phone", "phone", C::TextOrNull},
          {"deleted_at", "deleted_at", C::TimeOrNull}, {"created_at", "created_at", C::Time},
          {"updated_at", "updated_at", C::Time}}},
        {u"staff"_s, &kStaff,
         {{"id", "id", C::Text}, {"user_id", "user_id", C::Text}, {"business_id", "business_id", C::Text},
          {"role", "role", C::Text}, {"permissions", "permissions", C::JsonTextOrList},
          {"user_name", "user_name", C::TextOrNull}, {"user_email", "user_email", C::TextOrNull},
          {"user_phone", "user_phone", C::TextOrNull}, {"invite_status", "invite_status", C::TextOrPending},
          {"is_active", "is_active", C::BoolTrue}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"suppliers"_s, &kSuppliers,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text},
          {"supplier_business_id", "supplier_business_id", C::TextOrNull}, {"name", "name", C::Text},
          {"email", "email", C::TextOrNull}, {"phone", "phone", C::TextOrNull},
          {"address", "address", C::TextOrNull}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        // reason_code is not pulled: an entry keeps the reason stored for it.
        {u"inventory/ledger"_s, &kLedger,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"listing_id", "listing_id", C::Text},
          {"supplier_id", "supplier_id", C::TextOrNull}, {"staff_id", "staff_id", C::TextOrNull},
          {"quantity_delta", "quantity_delta", C::Integer}, {"unit_cost_price", "unit_cost_price", C::AmountOrNull},
          {"type", "type", C::Text}, {"notes", "notes", C::TextOrNull},
          {"idempotency_key", "idempotency_key", C::TextOrNull}, {"created_at", "created_at", C::Time}},
         false},
        // The voucher columns are not pulled and keep their stored values.
        {u"business/settings/sync"_s, &kSettings,
         {{"id", "id", C::Text}, {"name", "name", C::Text}, {"subdomain", "subdomain", C::Text},
          {"vat_percentage", "vat_percentage", C::PercentOrNull}, {"fee_bearer", "fee_bearer", C::TextOrNull},
          {"description", "description", C::TextOrNull}, {"logo_url", "logo_url", C::TextOrNull},
          {"banner_url", "banner_url", C::TextOrNull}, {"default_currency", "default_currency", C::TextOrNull},
          {"label_width_mm", "label_width_mm", C::RealOrNull}, {"label_height_mm", "label_height_mm", C::RealOrNull},
          {"label_show_price", "label_show_price", C::BoolOrNull},
          {"label_show_name", "label_show_name", C::BoolOrNull},
          {"label_print_type", "label_print_type", C::TextOrNull}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::TimeOrNull}, {"updated_at", "updated_at", C::TimeOrNull}}},
    };
}

// The column descriptions of a mapper's fields, found once.
template <class List> List resolved(List list, const TableBase& table)
{
    // Looks up each field's column on the table once, so mapFields need not do it for every row. A
    // column the table lacks throws std::logic_error carrying that column's name; it surfaces at
    // the first call of entities() or customerFields(), not as a failed row.
    for (PullField& f : list) {
        f.info = table.columnInfo(QLatin1String(f.column));
        if (!f.info)
            throw std::logic_error(f.column);
    }
    return list;
}

const std::vector<PullEntity>& entities()
{
    // Built on the first call only; C++ makes that initialisation thread-safe, and if it throws,
    // the next call tries again. The vector then lives for the whole program, so the pointers
    // pullEntity returns stay valid.
    static const std::vector<PullEntity> list = [] {
        std::vector<PullEntity> out = entityList();
        for (PullEntity& e : out)
            e.fields = resolved(std::move(e.fields), *e.table);
        return out;
    }();
    return list;
}

const std::vector<PullField>& customerFields()
{
    // The customers' mapper, resolved once against kCustomers in the same way. It is the one
    // mapper whose member and column differ: the member phone_number is written to the column
    // phone. total_spent is read as Amount0, but voucher_balance as Money0, with a fraction
    // rounded to whole minor units.
    static const std::vector<PullField> list = resolved(std::vector<PullField>{
        {"id", "id", C::Text},
        {"business_id", "business_id", C::Text},
        {"user_id", "user_id", C::TextOrEmpty},
        {"name", "name", C::Text},
        {"email", "email", C::TextOrNull},
        {"phone_number", "phone", C::TextOrNull},
        {"address", "address", C::TextOrNull},
        {"total_spent", "total_spent", C::Amount0},
        {"voucher_code", "voucher_code", C::TextOrNull},
        {"voucher_balance", "voucher_balance", C::Money0},
        {"last_purchase_date", "last_purchase_date", C::TimeOrNull},
        {"created_at", "created_at", C::Time},
        {"updated_at", "updated_at", C::Time},
    }, kCustomers);
    return list;
}

} // namespace PullValues

using namespace PullValues;

// The first call resolves the columns, so a mapper naming a missing column throws here.
const std::vector<PullEntity>& pullEntities() { return entities(); }

// A linear search over the eight entries, comparing paths exactly; an unknown path, or one that
// differs only in case, gives nullptr. The result points into the static list.
const PullEntity* pullEntity(const QString& path)
{
    for (const PullEntity& e : entities()) {
        if (e.path == path)
            return &e;
    }
    return nullptr;
}
