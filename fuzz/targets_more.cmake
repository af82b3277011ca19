# The fuzz targets of the money helpers, the installation settings, the
# referral link, the payment page's callback, the backend record readers and
# the scanner's key bursts, the cart's file, the stored JSON, the records
# the customer and sales-rep screens read, the business settings', the
# inventory's and the geography look-ups' answers, the sync queue's stored
# payloads and owners, and the session's stored attributions (each with its
# seed corpus in corpus/<name>/).

# ICU formats the prices (found the way the application finds it).
if(VENDROVA_FUZZ AND NOT TARGET PkgConfig::ICU)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc icu-i18n)
endif()

vendrova_add_fuzz_target(money SOURCES targets/money.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES helpers/money.cpp helpers/outside_values.cpp core/currency_formatter.cpp)
vendrova_add_fuzz_target(installation_settings SOURCES targets/installation_settings.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES constants/installation_settings.cpp)
vendrova_add_fuzz_target(referral_link SOURCES targets/referral_link.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES helpers/referral_link.cpp helpers/json_depth.cpp)
vendrova_add_fuzz_target(payment_callback SOURCES targets/payment_callback.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES controllers/marketplace/payment_webview_controller.cpp
                controllers/marketplace/web_page_controller.cpp helpers/web_link.cpp
                constants/installation_settings.cpp core/lifecycle.h core/log.cpp)
vendrova_add_fuzz_target(listing_records SOURCES targets/listing_records.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES models/listing_record.cpp models/record_value.cpp models/sub_order_record.cpp models/wallet_record.cpp
                api/api_types.cpp core/currency_formatter.cpp core/iso_time.cpp core/clock.cpp helpers/money.cpp helpers/outside_values.cpp
                helpers/json_depth.cpp helpers/web_link.cpp)
vendrova_add_fuzz_target(scanner_bursts SOURCES targets/scanner_bursts.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES components/desktop_scanner_listener.cpp controllers/business/pos/desktop_scanner_controller.cpp
                core/service_registry.cpp)

# Stored files: the cart's file as it is found at start.
vendrova_add_fuzz_target(cart_file SOURCES targets/cart_file.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES services/cart_service.cpp api/api_types.cpp helpers/json_depth.cpp core/log.cpp
                core/service_registry.cpp core/snackbar.cpp core/toast_helper.cpp core/navigator.cpp
                core/currency_formatter.cpp core/lifecycle.h core/async.cpp core/clock.cpp core/iso_time.cpp
                models/listing_record.cpp helpers/money.cpp helpers/outside_values.cpp helpers/web_link.cpp
                storage/session_manager.cpp storage/token_store.cpp core/private_files.cpp)

# Stored JSON: the tables' JSON columns and the stored tokens.
vendrova_add_fuzz_target(stored_json SOURCES targets/stored_json.cpp LIBS vendrova_app_lib
    APP_SOURCES storage/database/local_queries.cpp storage/session_manager.cpp storage/token_store.cpp
                helpers/json_depth.cpp core/log.cpp core/async.cpp core/clock.cpp)

# The customer and sales-rep records the screens read from answers themselves.
vendrova_add_fuzz_target(answer_records SOURCES targets/answer_records.cpp LIBS vendrova_app_lib PkgConfig::ICU
    APP_SOURCES services/customer_service.cpp controllers/business/sales_reps/sales_reps_controller.cpp
                controllers/business/common/business_currency.cpp ${VENDROVA_FUZZ_API_SOURCES}
                storage/local_repository.cpp storage/task_guard.cpp core/single_instance.cpp
                storage/database/database_executor.cpp storage/database/schema.cpp
                storage/database/app_database.cpp storage/database/local_queries.cpp
                storage/database/sync_queue_owners.cpp
                core/service_registry.cpp core/snackbar.cpp core/toast_helper.cpp core/navigator.cpp
                core/currency_formatter.cpp core/lifecycle.h core/iso_time.cpp helpers/money.cpp helpers/outside_values.cpp)

# What the business settings page reads from answers itself: the settings,
# currencies, locations, KYC status and the staff's stored permissions.
vendrova_add_fuzz_target(business_settings_answers SOURCES targets/business_settings_answers.cpp LIBS vendrova_app_lib
    APP_SOURCES controllers/business/settings/business_settings_answers.cpp api/api_types.cpp helpers/json_depth.cpp)

# What the push reads back from the sync queue: the payloads and the owners.
vendrova_add_fuzz_target(queue_payloads SOURCES targets/queue_payloads.cpp LIBS vendrova_app_lib
    APP_SOURCES services/sync/queue_payload.cpp models/sync_failure_item.cpp api/api_types.cpp helpers/json_depth.cpp
                storage/database/database_executor.cpp storage/database/schema.cpp
                storage/database/local_queries.cpp storage/database/sync_queue_owners.cpp
                storage/session_manager.cpp storage/token_store.cpp core/single_instance.cpp
                core/log.cpp core/async.cpp core/clock.cpp core/iso_time.cpp)

# What the inventory page reads from answers itself: the marketplace's
# categories and a stock recalculation's answer.
vendrova_add_fuzz_target(inventory_answers SOURCES targets/inventory_answers.cpp LIBS vendrova_app_lib
    APP_SOURCES controllers/business/catalogue/inventory_answers.cpp storage/global_categories.cpp api/api_types.cpp
                helpers/json_depth.cpp)

# The session's preferences read back as JSON: the affiliate attributions.
vendrova_add_fuzz_target(session_preferences SOURCES targets/session_preferences.cpp LIBS vendrova_app_lib
    APP_SOURCES storage/session_manager.cpp storage/token_store.cpp helpers/json_depth.cpp core/log.cpp
                core/async.cpp core/clock.cpp)

# The geography look-ups the location forms pick from.
vendrova_add_fuzz_target(geo_picker_answers SOURCES targets/geo_picker_answers.cpp LIBS vendrova_app_lib
    APP_SOURCES controllers/common/geo_picker_items.cpp api/api_types.cpp helpers/json_depth.cpp)
