# The fuzz targets of the money helpers, the installation settings, the
# referral link, the payment page's callback, the backend record readers and
# the scanner's key bursts, the cart's file, the stored JSON, the records
# the customer and sales-rep screens read, the business settings', the
# inventory's and the geography look-ups' answers, the sync queue's stored
# payloads and owners, and the session's stored attributions (each with its
# seed corpus in corpus/<name>/).

vendrova_add_fuzz_target(money SOURCES targets/money.cpp LIBS vendrova_app_lib)
vendrova_add_fuzz_target(installation_settings SOURCES targets/installation_settings.cpp LIBS vendrova_app_lib)
vendrova_add_fuzz_target(referral_link SOURCES targets/referral_link.cpp LIBS vendrova_app_lib)
vendrova_add_fuzz_target(payment_callback SOURCES targets/payment_callback.cpp LIBS vendrova_app_lib)
vendrova_add_fuzz_target(listing_records SOURCES targets/listing_records.cpp LIBS vendrova_app_lib)
vendrova_add_fuzz_target(scanner_bursts SOURCES targets/scanner_bursts.cpp LIBS vendrova_app_lib)

# Stored files: the cart's file as it is found at start.
vendrova_add_fuzz_target(cart_file SOURCES targets/cart_file.cpp LIBS vendrova_app_lib)

# Stored JSON: the tables' JSON columns and the stored tokens.
vendrova_add_fuzz_target(stored_json SOURCES targets/stored_json.cpp LIBS vendrova_app_lib)

# The customer and sales-rep records the screens read from answers themselves.
vendrova_add_fuzz_target(answer_records SOURCES targets/answer_records.cpp LIBS vendrova_app_lib)

# What the business settings page reads from answers itself: the settings,
# currencies, locations, KYC status and the staff's stored permissions.
vendrova_add_fuzz_target(business_settings_answers SOURCES targets/business_settings_answers.cpp LIBS vendrova_app_lib)

# What the push reads back from the sync queue: the payloads and the owners.
vendrova_add_fuzz_target(queue_payloads SOURCES targets/queue_payloads.cpp LIBS vendrova_app_lib)

# What the inventory page reads from answers itself: the marketplace's
# categories and a stock recalculation's answer.
vendrova_add_fuzz_target(inventory_answers SOURCES targets/inventory_answers.cpp LIBS vendrova_app_lib)

# The session's preferences read back as JSON: the affiliate attributions.
vendrova_add_fuzz_target(session_preferences SOURCES targets/session_preferences.cpp LIBS vendrova_app_lib)

# The geography look-ups the location forms pick from.
vendrova_add_fuzz_target(geo_picker_answers SOURCES targets/geo_picker_answers.cpp LIBS vendrova_app_lib)
