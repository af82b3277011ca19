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
# files in Debian), with protobuf and abseil behind it. Only the phone
# regions module links it; the application loads that module beside itself
# the first time a page needs the country tables, so none of these libraries
# is loaded at start-up.
find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
add_library(vendrova_phone_regions MODULE ${CMAKE_CURRENT_SOURCE_DIR}/modules/phone_regions.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/modules/phone_regions.h)
set_target_properties(vendrova_phone_regions PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VENDROVA_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden)
target_include_directories(vendrova_phone_regions PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PHONENUMBER_INCLUDE_DIR})
target_link_libraries(vendrova_phone_regions PRIVATE ${PHONENUMBER_LIBRARY})
# Built with the application, so that every program linking it finds it.
add_dependencies(vendrova_app_lib vendrova_phone_regions)
# QR codes, drawn locally: libqrencode (Debian libqrencode-dev).
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)
target_link_libraries(vendrova_app_lib PUBLIC PkgConfig::QRENCODE)
