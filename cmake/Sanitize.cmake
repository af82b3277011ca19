# VENDROVA_SANITIZE=ON (scripts/test --sanitize, in build-sanitize/) builds
# everything of ours, the program, the engine, the plugins, the application,
# the tests and the benchmarks, with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour aborts (no recovery), so a
# test that runs into it fails. Line tables only (-g1): the stack traces
# carry file and line at a fraction of the full debug information's size.
# The normal build is unchanged.
option(VENDROVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VENDROVA_SANITIZE)
  if(VENDROVA_PRECOMPILED_HEADERS)
    message(FATAL_ERROR "VENDROVA_SANITIZE wants VENDROVA_PRECOMPILED_HEADERS=OFF")
  endif()
  foreach(config RELWITHDEBINFO DEBUG RELEASE MINSIZEREL)
    string(REGEX REPLACE "(^| )-[gO][0-9s]*( |$)" " " CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    string(REGEX REPLACE "(^| )-[gO][0-9s]*( |$)" " " CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    string(APPEND CMAKE_CXX_FLAGS_${config} " -O1 -g1")
  endforeach()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Tests run two to four times slower under the sanitizers.
  set(VENDROVA_TEST_TIMEOUT_FACTOR 4)
else()
  set(VENDROVA_TEST_TIMEOUT_FACTOR 1)
endif()
