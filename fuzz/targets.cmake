# The fuzz targets of the socket decoder, the backend client's answers, the
# pull (its rows and its whole answers) and the time parser. (More targets: targets_more.cmake.)

vendrova_add_fuzz_target(iso_time SOURCES targets/iso_time.cpp LIBS vendrova_app_lib)

vendrova_add_fuzz_target(socketio_packet SOURCES targets/socketio_packet.cpp LIBS vendrova_socketio)

# The backend client: the endpoint classes and what they are built on.
vendrova_add_fuzz_target(api_answers SOURCES targets/api_answers.cpp LIBS vendrova_app_lib)

vendrova_add_fuzz_target(pull_rows SOURCES targets/pull_rows.cpp LIBS vendrova_app_lib)

vendrova_add_fuzz_target(pull_row_scanner SOURCES targets/pull_row_scanner.cpp LIBS vendrova_app_lib)

# The pull's whole answers, written into a database in memory.
vendrova_add_fuzz_target(pull_answers SOURCES targets/pull_answers.cpp LIBS vendrova_app_lib)
