/*
 * Exports engine symbols when building it on Windows, imports them otherwise; elsewhere, default
 * visibility.
 */
#pragma once
#if defined(_WIN32)
#  if defined(ENGINE_BUILDING)
#    define ENGINE_EXPORT __declspec(dllexport)
#  else
#    define ENGINE_EXPORT __declspec(dllimport)
#  endif
#else
#  define ENGINE_EXPORT __attribute__((visibility("default")))
#endif
