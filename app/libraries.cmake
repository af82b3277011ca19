# Extra libraries of the application.
target_link_libraries(vendrova_app_lib PUBLIC Qt6Keychain::Qt6Keychain)
# The local database: SQLite through its C API.
find_package(SQLite3 REQUIRED)
target_link_libraries(vendrova_app_lib PUBLIC SQLite::SQLite3)
