/*
 * Declares the column list of every local table and instantiates each one with a single VDB_TABLE
 * line. Each X entry gives the C++ field name, SQL column, value kind, shape and default literal.
 * Req makes the column a parameter of Companion::insert, Def and OptDef carry an SQL default
 * literal, and Auto marks a generated key. The order of the entries matters: it fixes the insert
 * parameter order and the column index that the generated types share.
 */
#pragma once
// The 15 tables of the local database, in registration order. Each column
// list is X(field, "sql_name", type, shape, "default literal"); the records,
// partial-row values and table classes are derived from it (table_macros.h).

#include "storage/database/table_macros.h"

// There are nine Req columns, so ListingsCompanion::insert takes id, businessId, itemType,
// pricingModel, name, sellingPrice, mediaUrls, createdAt and updatedAt in that order. store_stocks
// holds the text of a JSON list whose entries the repository edits by location_id. Prices here are
// Real.
#define VDB_LISTINGS(X)                                           \
    X(id, "id", Text, Req, "")                                    \
    X(businessId, "business_id", Text, Req, "")                   \
    X(categoryId, "category_id", Text, Opt, "")                   \
    X(subcategoryId, "subcategory_id", Text, Opt, "")             \
    X(globalCategoryId, "global_category_id", Text, Opt, "")      \
    X(globalSubcategoryId, "global_subcategory_id", Text, Opt, "") \
    X(itemType, "item_type", Text, Req, "")                       \
    X(pricingModel, "pricing_model", Text, Req, "")               \
    X(packages, "packages", Text, Opt, "")                        \
    X(name, "name", Text, Req, "")                                \
    X(model, "model", Text, Opt, "")                              \
    X(brand, "brand", Text, Opt, "")                              \
    X(description, "description", Text, Opt, "")                  \
    X(barcode, "barcode", Text, Opt, "")                          \
    X(costPrice, "cost_price", Real, Opt, "")                     \
    X(sellingPrice, "selling_price", Real, Req, "")               \
    X(wholesalePrice, "wholesale_price", Real, Opt, "")           \
    X(affiliatePrice, "affiliate_price", Real, Opt, "")           \
    X(durationMinutes, "duration_minutes", Integer, Opt, "")      \
    X(serviceLocation, "service_location", Text, Opt, "")         \
    X(totalQuantityBought, "total_quantity_bought", Integer, Def, "0") \
    X(totalSoldSoFar, "total_sold_so_far", Integer, Def, "0")     \
    X(isPublic, "is_public", Boolean, Def, "1")                   \
    X(approvalStatus, "approval_status", Text, OptDef, "'PENDING'") \
    X(rejectionReason, "rejection_reason", Text, Opt, "")         \
    X(mediaUrls, "media_urls", Text, Req, "")                     \
    X(storeStocks, "store_stocks", Text, Opt, "")                 \
    X(deletedAt, "deleted_at", DateTime, Opt, "")                 \
    X(createdAt, "created_at", DateTime, Req, "")                 \
    X(updatedAt, "updated_at", DateTime, Req, "")

// Deleting a category sets deleted_at through softDelete rather than removing the row. created_at
// and updated_at are Req, and createRow stamps both.
#define VDB_CATEGORIES(X)                         \
    X(id, "id", Text, Req, "")                    \
    X(businessId, "business_id", Text, Req, "")   \
    X(name, "name", Text, Req, "")                \
    X(slug, "slug", Text, Req, "")                \
    X(deletedAt, "deleted_at", DateTime, Opt, "") \
    X(createdAt, "created_at", DateTime, Req, "") \
    X(updatedAt, "updated_at", DateTime, Req, "")

// category_id is Req, so a subcategory always has a parent. updateSubcategory sends category_id
// whenever the holder is present.
#define VDB_SUBCATEGORIES(X)                      \
    X(id, "id", Text, Req, "")                    \
    X(businessId, "business_id", Text, Req, "")   \
    X(categoryId, "category_id", Text, Req, "")   \
    X(name, "name", Text, Req, "")                \
    X(slug, "slug", Text, Req, "")                \
    X(deletedAt, "deleted_at", DateTime, Opt, "") \
    X(createdAt, "created_at", DateTime, Req, "") \
    X(updatedAt, "updated_at", DateTime, Req, "")

// The ledger has no updated_at, so ledgerRow stamps only id and created_at. quantity_delta goes
// into the queued payload under the key "quantity". reason_code has kind Reason and is sent
// through reasonCodeName. When idempotency_key is null, the payload uses the row id in its place.
#define VDB_INVENTORY_LEDGER(X)                             \
    X(id, "id", Text, Req, "")                              \
    X(businessId, "business_id", Text, Req, "")             \
    X(listingId, "listing_id", Text, Req, "")               \
    X(supplierId, "supplier_id", Text, Opt, "")             \
    X(staffId, "staff_id", Text, Opt, "")                   \
    X(quantityDelta, "quantity_delta", Integer, Req, "")    \
    X(unitCostPrice, "unit_cost_price", Real, Opt, "")      \
    X(type, "type", Text, Req, "")                          \
    X(reasonCode, "reason_code", Reason, Opt, "")           \
    X(notes, "notes", Text, Opt, "")                        \
    X(idempotencyKey, "idempotency_key", Text, Opt, "")     \
    X(createdAt, "created_at", DateTime, Req, "")

// Country, state, city and coordinates are not columns. They travel only in the queued payload,
// taken from LocationExtras.
#define VDB_LOCATIONS(X)                          \
    X(id, "id", Text, Req, "")                    \
    X(businessId, "business_id", Text, Req, "")   \
    X(name, "name", Text, Req, "")                \
    X(address, "address", Text, Opt, "")          \
    X(phone, "phone", Text, Opt, "")              \
    X(deletedAt, "deleted_at", DateTime, Opt, "") \
    X(createdAt, "created_at", DateTime, Req, "") \
    X(updatedAt, "updated_at", DateTime, Req, "")

// invite_status has a quoted SQL string as its default and is_active defaults to 1. Seven columns
// are Req, so insert needs id, userId, businessId, role, permissions, createdAt and updatedAt.
#define VDB_STAFF(X)                                          \
    X(id, "id", Text, Req, "")                                \
    X(userId, "user_id", Text, Req, "")                       \
    X(businessId, "business_id", Text, Req, "")               \
    X(role, "role", Text, Req, "")                            \
    X(permissions, "permissions", Text, Req, "")              \
    X(userName, "user_name", Text, Opt, "")                   \
    X(userEmail, "user_email", Text, Opt, "")                 \
    X(userPhone, "user_phone", Text, Opt, "")                 \
    X(inviteStatus, "invite_status", Text, Def, "'PENDING'")  \
    X(isActive, "is_active", Boolean, Def, "1")               \
    X(deletedAt, "deleted_at", DateTime, Opt, "")             \
    X(createdAt, "created_at", DateTime, Req, "")             \
    X(updatedAt, "updated_at", DateTime, Req, "")

// supplier_business_id is optional and is written to an insert payload as null when absent.
#define VDB_SUPPLIERS(X)                                          \
    X(id, "id", Text, Req, "")                                    \
    X(businessId, "business_id", Text, Req, "")                   \
    X(supplierBusinessId, "supplier_business_id", Text, Opt, "")  \
    X(name, "name", Text, Req, "")                                \
    X(email, "email", Text, Opt, "")                              \
    X(phone, "phone", Text, Opt, "")                              \
    X(address, "address", Text, Opt, "")                          \
    X(deletedAt, "deleted_at", DateTime, Opt, "")                 \
    X(createdAt, "created_at", DateTime, Req, "")                 \
    X(updatedAt, "updated_at", DateTime, Req, "")

// id is Integer Auto, so insert skips it. This table is the only one passing AUTOKEY true, and it
// is also NoRowid and NoCopy. SyncQueueOwners::append stores the rows built in writeAndQueue.
#define VDB_SYNC_QUEUE(X)                             \
    X(id, "id", Integer, Auto, "")                    \
    X(targetTable, "target_table", Text, Req, "")     \
    X(action, "action", Text, Req, "")                \
    X(recordId, "record_id", Text, Req, "")           \
    X(payload, "payload", Text, Req, "")              \
    X(createdAt, "created_at", DateTime, Req, "")

// There are no timestamps or deleted_at here: syncGlobalCategories deletes every row and inserts
// the answer afresh. All four columns are insert parameters.
#define VDB_GLOBAL_CATEGORIES(X)   \
    X(id, "id", Text, Req, "")     \
    X(name, "name", Text, Req, "") \
    X(slug, "slug", Text, Req, "") \
    X(type, "type", Text, Req, "")

// insert takes id, globalCategoryId, name and slug. The repository fills the parent id from the
// enclosing category, not from the subcategory entry.
#define VDB_GLOBAL_SUBCATEGORIES(X)                           \
    X(id, "id", Text, Req, "")                                \
    X(globalCategoryId, "global_category_id", Text, Req, "")  \
    X(name, "name", Text, Req, "")                            \
    X(slug, "slug", Text, Req, "")

// voucher_balance is an Integer defaulting to 0, and storeMergedBusinessCustomer lowers it by the
// discounts of queued sales. total_spent is Real with default 0.0.
#define VDB_BUSINESS_CUSTOMERS(X)                                 \
    X(id, "id", Text, Req, "")                                    \
    X(businessId, "business_id", Text, Req, "")                   \
    X(userId, "user_id", Text, Req, "")                           \
    X(name, "name", Text, Req, "")                                \
    X(phone, "phone", Text, Opt, "")                              \
    X(email, "email", Text, Opt, "")                              \
    X(address, "address", Text, Opt, "")                          \
    X(totalSpent, "total_spent", Real, Def, "0.0")                \
    X(voucherCode, "voucher_code", Text, Opt, "")                 \
    X(voucherBalance, "voucher_balance", Integer, Def, "0")       \
    X(lastPurchaseDate, "last_purchase_date", DateTime, Opt, "")  \
    X(createdAt, "created_at", DateTime, Req, "")                 \
    X(updatedAt, "updated_at", DateTime, Req, "")

// total_amount is Integer while listing prices are Real. user_id is optional, and there is no
// updated_at, so updatedAtOf gives nullopt for orders.
#define VDB_ORDERS(X)                                         \
    X(id, "id", Text, Req, "")                                \
    X(userId, "user_id", Text, Opt, "")                       \
    X(orderNum, "order_num", Text, Req, "")                   \
    X(totalAmount, "total_amount", Integer, Req, "")          \
    X(status, "status", Text, Req, "")                        \
    X(paymentMethod, "payment_method", Text, Opt, "")         \
    X(paymentStatus, "payment_status", Text, Opt, "")         \
    X(checkoutCurrency, "checkout_currency", Text, Opt, "")   \
    X(createdAt, "created_at", DateTime, Req, "")

// Each sub-order repeats order_num alongside order_id. location_id, business_customer_id and the
// voucher and affiliate codes are optional.
#define VDB_SUB_ORDERS(X)                                             \
    X(id, "id", Text, Req, "")                                        \
    X(orderId, "order_id", Text, Req, "")                             \
    X(businessId, "business_id", Text, Req, "")                       \
    X(orderNum, "order_num", Text, Req, "")                           \
    X(status, "status", Text, Req, "")                                \
    X(subtotal, "subtotal", Integer, Req, "")                         \
    X(pricingMode, "pricing_mode", Text, Opt, "")                     \
    X(businessCustomerId, "business_customer_id", Text, Opt, "")      \
    X(locationId, "location_id", Text, Opt, "")                       \
    X(appliedVoucher, "applied_voucher", Text, Opt, "")               \
    X(affiliateCode, "affiliate_code", Text, Opt, "")                 \
    X(createdAt, "created_at", DateTime, Req, "")

// All nine columns are Req, so OrderItemsCompanion::insert takes every one of them, with price and
// quantity as Integer.
#define VDB_ORDER_ITEMS(X)                            \
    X(id, "id", Text, Req, "")                        \
    X(orderId, "order_id", Text, Req, "")             \
    X(subOrderId, "sub_order_id", Text, Req, "")      \
    X(listingId, "listing_id", Text, Req, "")         \
    X(businessId, "business_id", Text, Req, "")       \
    X(name, "name", Text, Req, "")                    \
    X(price, "price", Integer, Req, "")               \
    X(quantity, "quantity", Integer, Req, "")         \
    X(createdAt, "created_at", DateTime, Req, "")

// Only id, name and subdomain are Req. Even created_at and updated_at are optional, so updatedAtOf
// yields an optional that can be empty for a settings row.
#define VDB_BUSINESS_SETTINGS(X)                                                  \
    X(id, "id", Text, Req, "")                                                    \
    X(name, "name", Text, Req, "")                                                \
    X(subdomain, "subdomain", Text, Req, "")                                      \
    X(vatPercentage, "vat_percentage", Real, Opt, "")                             \
    X(feeBearer, "fee_bearer", Text, Opt, "")                                     \
    X(description, "description", Text, Opt, "")                                  \
    X(logoUrl, "logo_url", Text, Opt, "")                                         \
    X(bannerUrl, "banner_url", Text, Opt, "")                                     \
    X(defaultCurrency, "default_currency", Text, Opt, "")                         \
    X(labelWidthMm, "label_width_mm", Real, Opt, "")                              \
    X(labelHeightMm, "label_height_mm", Real, Opt, "")                            \
    X(labelShowPrice, "label_show_price", Boolean, Opt, "")                       \
    X(labelShowName, "label_show_name", Boolean, Opt, "")                         \
    X(labelPrintType, "label_print_type", Text, Opt, "")                          \
    X(enableVouchers, "enable_vouchers", Boolean, Opt, "")                        \
    X(voucherProfitSpendAmount, "voucher_profit_spend_amount", Real, Opt, "")     \
    X(voucherRewardAmount, "voucher_reward_amount", Real, Opt, "")                \
    X(voucherMaxUsagePercentage, "voucher_max_usage_percentage", Real, Opt, "")   \
    X(createdAt, "created_at", DateTime, Opt, "")                                 \
    X(updatedAt, "updated_at", DateTime, Opt, "")                                 \
    X(deletedAt, "deleted_at", DateTime, Opt, "")

// The arguments are the table class, row record, companion, SQL name, column list, Copy or NoCopy,
// WithRowid or NoRowid, and whether the key auto-increments. The seven Copy tables are the ones
// the repository stamps through copyWith.
VDB_TABLE(ListingsTable, LocalListing, ListingsCompanion, "listings", VDB_LISTINGS, Copy, WithRowid, false)
VDB_TABLE(CategoriesTable, LocalCategory, CategoriesCompanion, "categories", VDB_CATEGORIES, Copy, WithRowid, false)
VDB_TABLE(SubcategoriesTable, LocalSubcategory, SubcategoriesCompanion, "subcategories", VDB_SUBCATEGORIES, Copy, WithRowid, false)
VDB_TABLE(InventoryLedgerTable, LocalInventoryLedger, InventoryLedgerCompanion, "inventory_ledger", VDB_INVENTORY_LEDGER, Copy, WithRowid, false)
VDB_TABLE(LocationsTable, LocalLocation, LocationsCompanion, "locations", VDB_LOCATIONS, Copy, WithRowid, false)
VDB_TABLE(StaffTable, LocalStaff, StaffCompanion, "staff", VDB_STAFF, Copy, WithRowid, false)
VDB_TABLE(SuppliersTable, LocalSupplier, SuppliersCompanion, "suppliers", VDB_SUPPLIERS, Copy, WithRowid, false)
VDB_TABLE(SyncQueueTable, LocalSyncQueueItem, SyncQueueCompanion, "sync_queue", VDB_SYNC_QUEUE, NoCopy, NoRowid, true)
VDB_TABLE(GlobalCategoriesTable, LocalGlobalCategory, GlobalCategoriesCompanion, "global_categories", VDB_GLOBAL_CATEGORIES, NoCopy, WithRowid, false)
VDB_TABLE(GlobalSubcategoriesTable, LocalGlobalSubcategory, GlobalSubcategoriesCompanion, "global_subcategories", VDB_GLOBAL_SUBCATEGORIES, NoCopy, WithRowid, false)
VDB_TABLE(BusinessCustomersTable, LocalBusinessCustomer, BusinessCustomersCompanion, "business_customers", VDB_BUSINESS_CUSTOMERS, NoCopy, WithRowid, false)
VDB_TABLE(OrdersTable, LocalOrder, OrdersCompanion, "orders", VDB_ORDERS, NoCopy, WithRowid, false)
VDB_TABLE(SubOrdersTable, LocalSubOrder, SubOrdersCompanion, "sub_orders", VDB_SUB_ORDERS, NoCopy, WithRowid, false)
VDB_TABLE(OrderItemsTable, LocalOrderItem, OrderItemsCompanion, "order_items", VDB_ORDER_ITEMS, NoCopy, WithRowid, false)
VDB_TABLE(BusinessSettingsTable, LocalBusinessSetting, BusinessSettingsCompanion, "business_settings", VDB_BUSINESS_SETTINGS, NoCopy, WithRowid, false)
