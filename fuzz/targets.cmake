# The fuzz targets of the socket decoder, the backend client's answers, the
# pull and the time parser. (More targets: targets_more.cmake.)

vendrova_add_fuzz_target(iso_time SOURCES targets/iso_time.cpp LIBS vendrova_app_lib
    APP_SOURCES core/iso_time.cpp)

vendrova_add_fuzz_target(socketio_packet SOURCES targets/socketio_packet.cpp LIBS vendrova_socketio)
