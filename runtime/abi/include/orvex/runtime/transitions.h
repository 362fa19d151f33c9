#ifndef ORVEX_RUNTIME_TRANSITIONS_H
#define ORVEX_RUNTIME_TRANSITIONS_H

/* Studio mode and the choice of the program and preview scenes.
 *
 * Every export takes the runtime handle first and returns a status. Argument records
 * are size-first and refused with code 1 unless their size is exact, before the
 * handle is resolved. A successful change is saved, brought into the running engine
 * and announced with event 3 (state changed). */

#include "orvex/runtime/types.h"

/* The transition kinds of saved transitions, studio transitions and trigger actions;
 * any other stored value plays as a fade. */
#define ORVEX_RUNTIME_TRANSITION_CUT 1
#define ORVEX_RUNTIME_TRANSITION_FADE 2
#define ORVEX_RUNTIME_TRANSITION_SWIPE 3
#define ORVEX_RUNTIME_TRANSITION_SLIDE 4
#define ORVEX_RUNTIME_TRANSITION_MOVE 5
#define ORVEX_RUNTIME_TRANSITION_STINGER 6
#define ORVEX_RUNTIME_TRANSITION_FADE_TO_COLOR 7
#define ORVEX_RUNTIME_TRANSITION_LUMA_WIPE 8
#define ORVEX_RUNTIME_TRANSITION_SHADER 9
#define ORVEX_RUNTIME_TRANSITION_BROWSER 10
typedef int32_t OrvexRuntimeTransitionKind;

/* One scene of the active collection. */
typedef struct OrvexRuntimeCoreSceneSelectArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId; /* required */
    uint64_t unused;                   /* not read */
} OrvexRuntimeCoreSceneSelectArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneSelectArgs) == 24, "OrvexRuntimeCoreSceneSelectArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSelectArgs, sceneId) == 8,
                            "OrvexRuntimeCoreSceneSelectArgs.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSelectArgs, unused) == 16,
                            "OrvexRuntimeCoreSceneSelectArgs.unused");

/* The four studio mode options; any non-zero value is on. */
typedef struct OrvexRuntimeStudioModeOptionsArgs
{
    uint32_t size; /* 24 */
    uint32_t autoTransition;
    uint32_t duplicateScene;
    uint32_t duplicateSources;
    uint32_t swapAfterTransition; /* swap preview and program after the transition */
    uint32_t reserved;            /* must be 0 */
} OrvexRuntimeStudioModeOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeStudioModeOptionsArgs) == 24, "OrvexRuntimeStudioModeOptionsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioModeOptionsArgs, autoTransition) == 4,
                            "OrvexRuntimeStudioModeOptionsArgs.autoTransition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioModeOptionsArgs, swapAfterTransition) == 16,
                            "OrvexRuntimeStudioModeOptionsArgs.swapAfterTransition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioModeOptionsArgs, reserved) == 20,
                            "OrvexRuntimeStudioModeOptionsArgs.reserved");

/* In studio mode the scene becomes the preview; without studio mode it is taken to
 * program with a cut (which answers code 8 while program transitions do not run). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_preview_scene(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreSceneSelectArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_program_scene(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreSceneSelectArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_studio_mode_enable(OrvexRuntimeHandle runtime);
/* Cancels a running transition first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_studio_mode_disable(OrvexRuntimeHandle runtime);
/* A change the engine cannot take in puts the previous options back. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_studio_mode_options_set(OrvexRuntimeHandle runtime, const OrvexRuntimeStudioModeOptionsArgs* args);

#endif
