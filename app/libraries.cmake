# Extra libraries of the application.
target_link_libraries(vendrova_app_lib PUBLIC Qt6Keychain::Qt6Keychain)
# ICU: currency and number formatting.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ICU)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc icu-i18n)
endif()
target_link_libraries(vendrova_app_lib PUBLIC PkgConfig::ICU)
