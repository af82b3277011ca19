# The installed version, defined once: the update check, the crash reports
# and the Windows version resource all read it from here.
set(VENDROVA_VERSION "1.0.2+5")
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" VENDROVA_VERSION_NUMBER "${VENDROVA_VERSION}")
string(REGEX MATCH "[0-9]+$" VENDROVA_BUILD_NUMBER "${VENDROVA_VERSION}")
