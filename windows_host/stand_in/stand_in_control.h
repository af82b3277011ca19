#pragma once
// What the tests may ask of the stand-in engine beyond the embedding API.
// Everything the engine does is also written to a journal file, one event a
// line, when the environment names one in VENDROVA_ENGINE_JOURNAL.

#include <stdbool.h>
#include <stdint.h>

#if defined(ENGINE_BUILDING)
#  define STAND_IN_CONTROL_EXPORT __declspec(dllexport)
#else
#  define STAND_IN_CONTROL_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The engine takes this top-level message (0: none) and answers it with
// the result.
STAND_IN_CONTROL_EXPORT void StandInEngineConsumeMessage(unsigned message, intptr_t result);
// How often the engine was offered a top-level message.
STAND_IN_CONTROL_EXPORT unsigned StandInEngineMessagesSeen(unsigned message);
STAND_IN_CONTROL_EXPORT unsigned StandInEngineFontReloads(void);
// View controllers alive.
STAND_IN_CONTROL_EXPORT int StandInEngineLiveControllers(void);
// Makes the creation of the next views fail.
STAND_IN_CONTROL_EXPORT void StandInEngineFailViewCreation(bool fail);

#ifdef __cplusplus
}
#endif
