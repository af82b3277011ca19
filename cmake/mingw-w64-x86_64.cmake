# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread
# model: its libstdc++ has std::thread and std::mutex, the win32 one has not).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VENDROVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${VENDROVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VENDROVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${VENDROVA_MINGW_PREFIX}-windres)
set(CMAKE_AR           /usr/bin/${VENDROVA_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${VENDROVA_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VENDROVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC, libstdc++ and winpthread runtimes go inside each .exe and .dll, so
# nothing but our own libraries has to sit beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# CTest runs the cross-built programs through wine.
find_program(WINE_EXECUTABLE wine)
if(WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})
endif()
