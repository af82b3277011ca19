# Extra libraries of the application.
target_link_libraries(vendrova_app_lib PUBLIC Qt6Keychain::Qt6Keychain)
# The local database: SQLite through its C API.
find_package(SQLite3 REQUIRED)
target_link_libraries(vendrova_app_lib PUBLIC SQLite::SQLite3)
# ICU: currency and number formatting.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ICU)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc icu-i18n)
endif()
target_link_libraries(vendrova_app_lib PUBLIC PkgConfig::ICU)
