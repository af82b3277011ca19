# The fuzz targets of the socket decoder, the backend client's answers, the
# pull (its rows and its whole answers) and the time parser. (More targets: targets_more.cmake.)

vendrova_add_fuzz_target(iso_time SOURCES targets/iso_time.cpp LIBS vendrova_app_lib
    APP_SOURCES core/iso_time.cpp)

vendrova_add_fuzz_target(socketio_packet SOURCES targets/socketio_packet.cpp LIBS vendrova_socketio)

# The backend client: the endpoint classes and what they are built on.
file(GLOB VENDROVA_FUZZ_API_SOURCES RELATIVE ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/app/api/*.cpp)
list(APPEND VENDROVA_FUZZ_API_SOURCES constants/app_config.cpp constants/installation_settings.cpp
     core/async.cpp core/clock.cpp core/log.cpp core/private_files.cpp helpers/json_depth.cpp storage/session_manager.cpp
     storage/token_store.cpp)
vendrova_add_fuzz_target(api_answers SOURCES targets/api_answers.cpp LIBS vendrova_app_lib
    APP_SOURCES ${VENDROVA_FUZZ_API_SOURCES})

vendrova_add_fuzz_target(pull_rows SOURCES targets/pull_rows.cpp LIBS vendrova_app_lib
    APP_SOURCES services/sync/pull_entities.cpp services/sync/pull_readers.cpp services/sync/pull_writers.cpp services/sync/pull_row_scanner.cpp core/iso_time.cpp api/api_types.cpp
                helpers/money.cpp helpers/outside_values.cpp models/record_value.cpp
                helpers/json_depth.cpp core/log.cpp
                storage/database/database_executor.cpp storage/database/schema.cpp
                storage/database/app_database.cpp storage/database/local_queries.cpp
                storage/database/sync_queue_owners.cpp storage/session_manager.cpp storage/token_store.cpp
                storage/task_guard.cpp core/single_instance.cpp core/async.cpp core/clock.cpp)

vendrova_add_fuzz_target(pull_row_scanner SOURCES targets/pull_row_scanner.cpp LIBS vendrova_app_lib
    APP_SOURCES services/sync/pull_row_scanner.cpp api/api_types.cpp helpers/json_depth.cpp core/log.cpp core/iso_time.cpp)

# The pull's whole answers, written into a database in memory.
vendrova_add_fuzz_target(pull_answers SOURCES targets/pull_answers.cpp LIBS vendrova_app_lib
    APP_SOURCES services/sync/pull_entities.cpp services/sync/pull_readers.cpp services/sync/pull_writers.cpp services/sync/pull_row_scanner.cpp core/iso_time.cpp api/api_types.cpp
                helpers/json_depth.cpp core/log.cpp
                storage/database/database_executor.cpp storage/database/schema.cpp
                storage/database/app_database.cpp storage/database/local_queries.cpp
                storage/database/sync_queue_owners.cpp storage/session_manager.cpp storage/token_store.cpp
                storage/task_guard.cpp core/single_instance.cpp core/async.cpp core/clock.cpp)
