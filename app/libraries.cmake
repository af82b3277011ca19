# Extra libraries of the application.
target_link_libraries(vendrova_app_lib PUBLIC Qt6Keychain::Qt6Keychain)
