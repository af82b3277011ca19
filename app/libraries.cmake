# Extra libraries of the application.
target_link_libraries(vendrova_app_lib PUBLIC Qt6Keychain::Qt6Keychain)
# The system theme is read from the XDG desktop portal over D-Bus.
target_link_libraries(vendrova_app_lib PUBLIC Qt6::DBus)
include(${CMAKE_CURRENT_SOURCE_DIR}/fonts.cmake)
# The local database: SQLite through its C API.
find_package(SQLite3 REQUIRED)
target_link_libraries(vendrova_app_lib PUBLIC SQLite::SQLite3)
# ICU: currency and number formatting.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ICU)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc icu-i18n)
endif()
target_link_libraries(vendrova_app_lib PUBLIC PkgConfig::ICU)
# Dialling codes of the countries: libphonenumber (no CMake or pkg-config
# files in Debian).
find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
target_include_directories(vendrova_app_lib PRIVATE ${PHONENUMBER_INCLUDE_DIR})
target_link_libraries(vendrova_app_lib PUBLIC ${PHONENUMBER_LIBRARY})
