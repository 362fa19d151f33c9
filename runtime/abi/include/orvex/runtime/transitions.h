#ifndef ORVEX_RUNTIME_TRANSITIONS_H
#define ORVEX_RUNTIME_TRANSITIONS_H

/* Studio mode and the choice of the program and preview scenes.
 *
 * Every export takes the runtime handle first and returns a status. Argument records
 * are size-first and refused with code 1 unless their size is exact, before the
 * handle is resolved. A successful change is saved, brought into the running engine
 * and announced with event 3 (state changed). */

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_settings.h"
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

/* ---- Saved transitions and the transition board ---------------------------------------- */

/* The active-collection restriction of a saved transition edit. */
#define ORVEX_RUNTIME_SAVED_TRANSITION_FLAG_ACTIVE_COLLECTION 2u

/* One saved transition. transitionKind 1 to 10, easing and direction 1 to 4,
 * stingerPointType 1 or 2, stingerMatteLayout 0, 1, 2 or 4, stingerAudioMonitoring 0 to
 * 2, flags below 4; the doubles finite; the nested settings as their records say. An
 * update needs transitionId; collectionId and name are required. The core caps the
 * duration (60,000 ms, 30,000 for a browser page, 0 for a cut) and keeps the switch
 * point within 0.01 to 0.99; the default and quick marks are never taken from here. */
typedef struct OrvexRuntimeCoreSavedSceneTransitionMutationArgs
{
    uint32_t size; /* 528 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* transitionId;
    const OrvexRuntimeChar16* collectionId;
    const OrvexRuntimeChar16* name;
    uint32_t transitionKind;
    uint32_t durationMs;
    uint32_t easing;
    uint32_t direction;
    uint32_t swipeIn;
    uint32_t reserved1;
    const OrvexRuntimeChar16* color;
    double switchPoint;
    const OrvexRuntimeChar16* lumaWipeName;
    const OrvexRuntimeChar16* lumaCustomImagePath;
    uint32_t lumaInvert;
    uint32_t reserved2;
    double lumaSoftness;
    OrvexRuntimeCoreShaderTransitionSettings shader;
    OrvexRuntimeCoreBrowserTransitionSettings browser;
    const OrvexRuntimeChar16* stingerPath;
    uint32_t stingerDetectedDurationMs;
    uint32_t stingerPointType;
    uint32_t stingerPointMs;
    uint32_t stingerPointFrame;
    uint32_t stingerTrackMatteEnabled;
    uint32_t stingerMatteLayout;
    uint32_t stingerInvertMatteColors;
    uint32_t stingerAudioMonitoring;
    uint32_t stingerFadeAudio;
    uint32_t reserved3;
    OrvexRuntimeCoreMoveTransitionSettings move;
    uint32_t isActive;
    uint32_t flags;
} OrvexRuntimeCoreSavedSceneTransitionMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs) == 528,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, transitionKind) == 32,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.transitionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, color) == 56,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.color");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, lumaSoftness) == 96,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.lumaSoftness");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, shader) == 104,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.shader");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, browser) == 200,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.browser");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, stingerPath) == 304,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.stingerPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, stingerFadeAudio) == 344,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.stingerFadeAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, move) == 352,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.move");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, isActive) == 520,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.isActive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionMutationArgs, flags) == 524,
                            "OrvexRuntimeCoreSavedSceneTransitionMutationArgs.flags");

typedef struct OrvexRuntimeCoreSavedSceneTransitionQuickArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* transitionId; /* required */
    uint32_t quickEnabled;
    uint32_t quickDurationMs;
    uint32_t reserved; /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSavedSceneTransitionQuickArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSavedSceneTransitionQuickArgs) == 32,
                            "OrvexRuntimeCoreSavedSceneTransitionQuickArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionQuickArgs, reserved) == 24,
                            "OrvexRuntimeCoreSavedSceneTransitionQuickArgs.reserved");

/* Operations of the control record. */
#define ORVEX_RUNTIME_SAVED_TRANSITION_SET_DEFAULT 1u
#define ORVEX_RUNTIME_SAVED_TRANSITION_DELETE 2u
#define ORVEX_RUNTIME_SAVED_TRANSITION_SET_QUICK 3u

/* Both texts required and non-empty; the quick words must be 0 unless operation is 3,
 * where quickEnabled is 0 or 1. */
typedef struct OrvexRuntimeCoreSavedSceneTransitionControlArgs
{
    uint32_t size; /* 32 */
    uint32_t operation;
    const OrvexRuntimeChar16* transitionId;
    const OrvexRuntimeChar16* collectionId;
    uint32_t quickEnabled;
    uint32_t quickDurationMs;
} OrvexRuntimeCoreSavedSceneTransitionControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSavedSceneTransitionControlArgs) == 32,
                            "OrvexRuntimeCoreSavedSceneTransitionControlArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionControlArgs, quickEnabled) == 24,
                            "OrvexRuntimeCoreSavedSceneTransitionControlArgs.quickEnabled");

typedef struct OrvexRuntimeCoreTransitionBoardEnabledArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    uint32_t enabled;
    uint32_t reserved; /* must be 0 */
} OrvexRuntimeCoreTransitionBoardEnabledArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardEnabledArgs) == 24,
                            "OrvexRuntimeCoreTransitionBoardEnabledArgs size");

/* An empty rule id updates the rule of the same scene pair or makes a new one; an
 * empty scene id stands for any scene. The core wants 50 to 20,000 ms except for a cut. */
typedef struct OrvexRuntimeCoreTransitionBoardRuleMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* ruleId;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* fromSceneId;
    const OrvexRuntimeChar16* toSceneId;
    const OrvexRuntimeChar16* transitionId; /* required */
    uint32_t durationMs;
    uint32_t reserved; /* must be 0 */
} OrvexRuntimeCoreTransitionBoardRuleMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardRuleMutationArgs) == 56,
                            "OrvexRuntimeCoreTransitionBoardRuleMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleMutationArgs, durationMs) == 48,
                            "OrvexRuntimeCoreTransitionBoardRuleMutationArgs.durationMs");

/* ruleIds holds ruleIdCount non-null ids when the count is above 0. */
typedef struct OrvexRuntimeCoreTransitionBoardRuleListArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* const* ruleIds;
    uint64_t ruleIdCount;
    uint32_t reserved; /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreTransitionBoardRuleListArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardRuleListArgs) == 40,
                            "OrvexRuntimeCoreTransitionBoardRuleListArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleListArgs, reserved) == 32,
                            "OrvexRuntimeCoreTransitionBoardRuleListArgs.reserved");

typedef struct OrvexRuntimeCoreTransitionBoardExportArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* filePath;     /* required */
    const OrvexRuntimeChar16* const* ruleIds;
    uint64_t ruleIdCount; /* 0: every rule */
    uint32_t reserved;    /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreTransitionBoardExportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardExportArgs) == 48,
                            "OrvexRuntimeCoreTransitionBoardExportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardExportArgs, reserved) == 40,
                            "OrvexRuntimeCoreTransitionBoardExportArgs.reserved");

typedef struct OrvexRuntimeCoreTransitionBoardImportArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* filePath;     /* required */
    uint32_t reserved;                      /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreTransitionBoardImportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardImportArgs) == 32,
                            "OrvexRuntimeCoreTransitionBoardImportArgs size");

/* archiveJson: its own size 24, data non-null, 1 to 2,097,152 code units. */
typedef struct OrvexRuntimeCoreTransitionBoardArchiveArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required; the active collection */
    OrvexRuntimeTextView archiveJson;
} OrvexRuntimeCoreTransitionBoardArchiveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardArchiveArgs) == 40,
                            "OrvexRuntimeCoreTransitionBoardArchiveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardArchiveArgs, archiveJson) == 16,
                            "OrvexRuntimeCoreTransitionBoardArchiveArgs.archiveJson");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_saved_scene_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSavedSceneTransitionMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_saved_scene_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSavedSceneTransitionMutationArgs* args);
/* The flags word of the id record must be 0. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_saved_scene_transition_default(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_saved_scene_transition_quick(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSavedSceneTransitionQuickArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_saved_scene_transition(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_control_saved_scene_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSavedSceneTransitionControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_transition_board_enabled(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardEnabledArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_upsert_transition_board_rule(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardRuleMutationArgs* args);
/* At least one id. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_transition_board_rules(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardRuleListArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_export_transition_board(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardExportArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_import_transition_board(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardImportArgs* args);
/* The board of the active collection as JSON text (0 ids: every rule; at most 10,000).
 * The owned string is required and emptied first; free it with
 * orvex_runtime_owned_string_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_read_transition_board_archive(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardRuleListArgs* args,
    OrvexRuntimeOwnedString* archive);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_apply_transition_board_archive(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardArchiveArgs* args);


/* ---- A scene's own transitions, its settings page, the Auto Switchers and the
 * transition sounds ---------------------------------------------------------------- */

/* Bits of OrvexRuntimeCoreSceneTransitionArgs.flags: which durations are given. */
#define ORVEX_RUNTIME_SCENE_TRANSITION_DURATION 1u
#define ORVEX_RUNTIME_SCENE_TRANSITION_SPOTLIGHT_DURATION 2u
#define ORVEX_RUNTIME_SCENE_TRANSITION_CONTENT_DURATION 4u

/* A null transition text leaves that choice as stored, an empty one clears it. When
 * all three texts are null and neither the spotlight nor the content duration is given,
 * the scene's own transition is cleared. */
typedef struct OrvexRuntimeCoreSceneTransitionArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId; /* id or name, required */
    const OrvexRuntimeChar16* transitionId;
    uint32_t flags; /* below 8 */
    uint32_t transitionDurationMs;
    const OrvexRuntimeChar16* contentTransitionId;
    const OrvexRuntimeChar16* spotlightTransitionId;
    uint32_t spotlightDurationMs;
    uint32_t contentTransitionDurationMs;
} OrvexRuntimeCoreSceneTransitionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneTransitionArgs) == 56,
                            "OrvexRuntimeCoreSceneTransitionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTransitionArgs, flags) == 24,
                            "OrvexRuntimeCoreSceneTransitionArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTransitionArgs, contentTransitionId) == 32,
                            "OrvexRuntimeCoreSceneTransitionArgs.contentTransitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTransitionArgs, contentTransitionDurationMs) == 52,
                            "OrvexRuntimeCoreSceneTransitionArgs.contentTransitionDurationMs");

/* The settings word of OrvexRuntimeCoreSceneSettingsArgs. */
#define ORVEX_RUNTIME_SCENE_SETTINGS_EXCLUDE_OVERLAYS 1u
#define ORVEX_RUNTIME_SCENE_SETTINGS_EXCLUDE_UNDERLAYS 2u
#define ORVEX_RUNTIME_SCENE_SETTINGS_FLEXY 4u
#define ORVEX_RUNTIME_SCENE_SETTINGS_CENTER_AND_FIT 8u
#define ORVEX_RUNTIME_SCENE_SETTINGS_REFUSE_DROPS 16u
#define ORVEX_RUNTIME_SCENE_SETTINGS_TRANSFORM_SYNC 32u
#define ORVEX_RUNTIME_SCENE_SETTINGS_ARRANGEMENT_SHIFT 6u   /* 2 bits: mode 0 to 3 */
#define ORVEX_RUNTIME_SCENE_SETTINGS_MARGIN_SHIFT 8u        /* 11 bits: 0 to 2047 */
#define ORVEX_RUNTIME_SCENE_SETTINGS_PADDING_SHIFT 19u      /* 11 bits: 0 to 2047 */
#define ORVEX_RUNTIME_SCENE_SETTINGS_DURATION (1u << 30)
#define ORVEX_RUNTIME_SCENE_SETTINGS_SPOTLIGHT_DURATION (1u << 31)

/* The whole settings page of one scene; the scene transition is always applied (null
 * or empty clears it), the content and spotlight transitions only when given. */
typedef struct OrvexRuntimeCoreSceneSettingsArgs
{
    uint32_t size; /* 104 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId; /* required */
    const OrvexRuntimeChar16* name;    /* required */
    uint32_t sceneType;                /* at most 3 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* transitionId;
    uint32_t allowCardPreview;
    uint32_t allowHoverPreview;
    uint32_t allowSourceCardPreview;
    uint32_t allowSourceHoverPreview;
    const OrvexRuntimeChar16* sceneItemId;
    uint32_t flags;
    uint32_t transitionDurationMs;
    const OrvexRuntimeChar16* contentTransitionId;
    const OrvexRuntimeChar16* spotlightTransitionId;
    uint32_t spotlightDurationMs;
    uint32_t contentTransitionDurationMs;
    uint32_t hasContentTransitionDuration; /* 0 or 1 */
    uint32_t reserved2;
} OrvexRuntimeCoreSceneSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneSettingsArgs) == 104,
                            "OrvexRuntimeCoreSceneSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSettingsArgs, transitionId) == 32,
                            "OrvexRuntimeCoreSceneSettingsArgs.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSettingsArgs, sceneItemId) == 56,
                            "OrvexRuntimeCoreSceneSettingsArgs.sceneItemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSettingsArgs, contentTransitionId) == 72,
                            "OrvexRuntimeCoreSceneSettingsArgs.contentTransitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSettingsArgs, hasContentTransitionDuration) == 96,
                            "OrvexRuntimeCoreSceneSettingsArgs.hasContentTransitionDuration");

ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_transition(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneTransitionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_settings(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSettingsArgs* args);

/* Run triggers of an Auto Switcher. */
#define ORVEX_RUNTIME_AUTO_SWITCHER_MANUAL 0u
#define ORVEX_RUNTIME_AUTO_SWITCHER_WITH_OUTPUT_START 1u
#define ORVEX_RUNTIME_AUTO_SWITCHER_BEFORE_OUTPUT_END 2u

/* One step of an Auto Switcher. The transition record is checked as a saved
 * transition's, except that its collectionId must be set, its name may be null, its
 * isActive must be 0 and its transitionId and flags are not read. displayType 1
 * Normal, 2 Preview, 3 Overlay, 4 Underlay. */
typedef struct OrvexRuntimeCoreAutoSwitcherItemMutationArgs
{
    uint32_t size; /* 592 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* itemId; /* null or empty for a new item */
    const OrvexRuntimeChar16* sceneId; /* required */
    int64_t displayOrder;
    uint32_t isEnabled;
    uint32_t startingPositionEnabled;
    uint32_t startingPositionMs;
    uint32_t durationMs; /* 100 to 3,600,000 */
    uint32_t transitionDurationMs;
    uint32_t reserved1;
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs transition;
    uint32_t displayType;
    uint32_t reserved; /* must be 0 */
} OrvexRuntimeCoreAutoSwitcherItemMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherItemMutationArgs) == 592,
                            "OrvexRuntimeCoreAutoSwitcherItemMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemMutationArgs, transitionDurationMs) == 48,
                            "OrvexRuntimeCoreAutoSwitcherItemMutationArgs.transitionDurationMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemMutationArgs, transition) == 56,
                            "OrvexRuntimeCoreAutoSwitcherItemMutationArgs.transition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemMutationArgs, displayType) == 584,
                            "OrvexRuntimeCoreAutoSwitcherItemMutationArgs.displayType");

/* Bits 0 to 1 of OrvexRuntimeCoreAutoSwitcherMutationArgs.flags: the update scope (0
 * everything, 1 the settings, 2 the items); bit 2 keeps the edit to the active
 * collection and then needs scope 2 and both ids. A create takes flags 0. */
#define ORVEX_RUNTIME_AUTO_SWITCHER_SCOPE_MASK 3u
#define ORVEX_RUNTIME_AUTO_SWITCHER_FLAG_ACTIVE_COLLECTION 4u

typedef struct OrvexRuntimeCoreAutoSwitcherMutationArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* autoSwitcherId; /* required on update */
    const OrvexRuntimeChar16* collectionId;   /* required */
    const OrvexRuntimeChar16* name;           /* required unless flag bit 2 */
    uint32_t loop;                            /* needs the Manual run trigger */
    uint32_t startFromSelected;
    uint32_t clearOverlay;
    uint32_t clearUnderlay;
    uint32_t runTrigger; /* 0 to 2 */
    uint32_t reserved1;
    const OrvexRuntimeCoreAutoSwitcherItemMutationArgs* items;
    uint64_t itemCount;
    uint32_t flags;
    uint32_t reserved2;
} OrvexRuntimeCoreAutoSwitcherMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherMutationArgs) == 80,
                            "OrvexRuntimeCoreAutoSwitcherMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherMutationArgs, runTrigger) == 48,
                            "OrvexRuntimeCoreAutoSwitcherMutationArgs.runTrigger");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherMutationArgs, items) == 56,
                            "OrvexRuntimeCoreAutoSwitcherMutationArgs.items");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherMutationArgs, flags) == 72,
                            "OrvexRuntimeCoreAutoSwitcherMutationArgs.flags");

/* Editor operations of the settings and item records. */
#define ORVEX_RUNTIME_AUTO_SWITCHER_CREATE 1u
#define ORVEX_RUNTIME_AUTO_SWITCHER_UPDATE 2u
#define ORVEX_RUNTIME_AUTO_SWITCHER_DELETE 3u
#define ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_ADD 1u
#define ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_UPDATE 2u
#define ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_REMOVE 3u
#define ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_MOVE 4u

/* settingsFlags: bit 0 name, 1 loop, 2 startFromSelected, 3 clearOverlay, 4
 * clearUnderlay, 5 runTrigger given. A create needs bit 0 and no switcher id; an update
 * a switcher id and some bit; a delete a switcher id and no bit. */
typedef struct OrvexRuntimeCoreAutoSwitcherSettingsArgs
{
    uint32_t size; /* 56 */
    uint32_t operation;
    const OrvexRuntimeChar16* collectionId; /* non-empty */
    const OrvexRuntimeChar16* autoSwitcherId;
    const OrvexRuntimeChar16* name; /* non-empty exactly with bit 0 */
    uint32_t settingsFlags;         /* below 64 */
    uint32_t loop;                  /* 0 or 1 */
    uint32_t startFromSelected;     /* 0 or 1 */
    uint32_t clearOverlay;          /* 0 or 1 */
    uint32_t clearUnderlay;         /* 0 or 1 */
    uint32_t runTrigger;            /* 0 to 2 */
} OrvexRuntimeCoreAutoSwitcherSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherSettingsArgs) == 56,
                            "OrvexRuntimeCoreAutoSwitcherSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherSettingsArgs, settingsFlags) == 32,
                            "OrvexRuntimeCoreAutoSwitcherSettingsArgs.settingsFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherSettingsArgs, runTrigger) == 52,
                            "OrvexRuntimeCoreAutoSwitcherSettingsArgs.runTrigger");

/* itemFlags: bit 0 scene, 1 transition, 2 enabled, 3 starting position enabled, 4
 * starting position, 5 duration, 6 transition duration, 7 display type given. An add
 * needs bit 0 and no item id; an update an item id and some bit; a remove or a move an
 * item id and no bit. An empty transitionId (with bit 1) makes the item cut. */
typedef struct OrvexRuntimeCoreAutoSwitcherItemEditArgs
{
    uint32_t size; /* 80 */
    uint32_t operation;
    const OrvexRuntimeChar16* collectionId;   /* non-empty */
    const OrvexRuntimeChar16* autoSwitcherId; /* non-empty */
    const OrvexRuntimeChar16* itemId;
    const OrvexRuntimeChar16* sceneId;      /* non-empty exactly with bit 0 */
    const OrvexRuntimeChar16* transitionId; /* non-null exactly with bit 1 */
    uint32_t itemFlags;                     /* at most 255 */
    uint32_t isEnabled;                     /* 0 or 1 */
    uint32_t startingPositionEnabled;       /* 0 or 1 */
    uint32_t startingPositionMs;
    uint32_t durationMs;
    uint32_t transitionDurationMs;
    uint32_t displayType; /* 1 to 4 with bit 7 */
    uint32_t position;    /* a move's new index; 0 otherwise */
} OrvexRuntimeCoreAutoSwitcherItemEditArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherItemEditArgs) == 80,
                            "OrvexRuntimeCoreAutoSwitcherItemEditArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemEditArgs, itemFlags) == 48,
                            "OrvexRuntimeCoreAutoSwitcherItemEditArgs.itemFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemEditArgs, position) == 76,
                            "OrvexRuntimeCoreAutoSwitcherItemEditArgs.position");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_auto_switcher(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherMutationArgs* args);
/* The running switcher cannot be updated or have its items edited. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_auto_switcher(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherMutationArgs* args);
/* The running switcher is stopped first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_auto_switcher(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
/* The owned string is required and emptied first; a create fills it with the new id. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherSettingsArgs* args, OrvexRuntimeOwnedString* created);
/* The owned string is required and emptied first; an add fills it with the new id. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherItemEditArgs* args, OrvexRuntimeOwnedString* created);

/* The transition families whose sounds are chosen: program, guest and replay. */
#define ORVEX_RUNTIME_TRANSITION_SOUND_PROGRAM 0u
#define ORVEX_RUNTIME_TRANSITION_SOUND_GUEST 1u
#define ORVEX_RUNTIME_TRANSITION_SOUND_REPLAY 2u
typedef uint32_t OrvexRuntimeTransitionSoundFamily;

/* Sound effects commands of the transition sounds: 17 lists the targets, 18 reads the
 * sound of one target, 19 assigns one (an empty sound clears it). */
#define ORVEX_RUNTIME_TRANSITION_SOUND_LIST 17u
#define ORVEX_RUNTIME_TRANSITION_SOUND_READ 18u
#define ORVEX_RUNTIME_TRANSITION_SOUND_ASSIGN 19u

/* One sound effects command. */
typedef struct OrvexRuntimeSoundEffectArgs
{
    uint32_t size; /* 184 */
    uint32_t command;
    OrvexRuntimeTextView collectionId; /* 1 to 512 units for a transition sound */
    OrvexRuntimeTextView targetId;     /* at most 512 units */
    OrvexRuntimeTextView soundId;      /* at most 160 units */
    OrvexRuntimeTextView folderId;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView sourcePath;
    uint32_t flag;
    uint32_t reserved;
    OrvexRuntimeTextView idsJson;
} OrvexRuntimeSoundEffectArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSoundEffectArgs) == 184, "OrvexRuntimeSoundEffectArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSoundEffectArgs, targetId) == 32,
                            "OrvexRuntimeSoundEffectArgs.targetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSoundEffectArgs, soundId) == 56,
                            "OrvexRuntimeSoundEffectArgs.soundId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSoundEffectArgs, flag) == 152, "OrvexRuntimeSoundEffectArgs.flag");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSoundEffectArgs, idsJson) == 160,
                            "OrvexRuntimeSoundEffectArgs.idsJson");

/* Lists, reads or assigns the sounds of one family's targets. The owned string is
 * required and emptied first; it gets the command's JSON text when there is one. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_transition_sound(OrvexRuntimeHandle runtime,
                                                                         OrvexRuntimeTransitionSoundFamily family,
                                                                         const OrvexRuntimeSoundEffectArgs* args,
                                                                         OrvexRuntimeOwnedString* text);

/* ---- Program transitions, the T-bar, scene activation, the transition preview and
 * the automatic switcher.
 *
 * A transition request never interrupts a transition that is visibly in progress (its
 * renderer progress strictly between 0 and 1): it answers success and changes nothing.
 * A cut completes at once; an automatic transition completes when the renderer reaches
 * its last frame and raises event 3 then. */

/* Scene activation kinds: 1 a single choice, 2 a double choice, 3 with its own
 * transition, 4 straight to program. */
typedef int32_t OrvexRuntimeSceneActivationKind;

typedef struct OrvexRuntimeCoreSceneActivationArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;        /* id or name, required */
    OrvexRuntimeSceneActivationKind activationKind; /* 1..4 */
    OrvexRuntimeTransitionKind transitionKind;      /* 1..10 */
    uint32_t durationMs;                    /* ignored for a cut */
    uint32_t reserved1;
    const OrvexRuntimeChar16* transitionId; /* optional */
    uint64_t reserved;                      /* must be 0 */
} OrvexRuntimeCoreSceneActivationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneActivationArgs) == 48, "OrvexRuntimeCoreSceneActivationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneActivationArgs, activationKind) == 16,
                            "OrvexRuntimeCoreSceneActivationArgs.activationKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneActivationArgs, transitionId) == 32,
                            "OrvexRuntimeCoreSceneActivationArgs.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneActivationArgs, reserved) == 40,
                            "OrvexRuntimeCoreSceneActivationArgs.reserved");

/* A cut, fade or T-bar request. The cut reads neither kind nor duration; the T-bar
 * release and cancel read only the size. */
typedef struct OrvexRuntimeTransitionCommandArgs
{
    uint32_t size; /* 40 */
    OrvexRuntimeTransitionKind transitionKind;
    uint32_t durationMs;
    uint32_t reserved0;
    double position;                        /* T-bar position 0..1 */
    const OrvexRuntimeChar16* transitionId; /* optional saved transition */
    uint64_t unused;                        /* not read */
} OrvexRuntimeTransitionCommandArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTransitionCommandArgs) == 40, "OrvexRuntimeTransitionCommandArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionCommandArgs, position) == 16,
                            "OrvexRuntimeTransitionCommandArgs.position");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionCommandArgs, transitionId) == 24,
                            "OrvexRuntimeTransitionCommandArgs.transitionId");

/* A trigger rule's cut (given to the cut export) or fade action (given to the fade
 * export); the first 32 bytes are laid out as OrvexRuntimeTransitionCommandArgs. */
typedef struct OrvexRuntimeTriggerTransitionArgs
{
    uint32_t size; /* 64 */
    OrvexRuntimeTransitionKind transitionKind; /* 1..10; 1 for the cut export */
    uint32_t durationMs;
    uint32_t reserved0;
    double position; /* finite, 0..1; not used further */
    const OrvexRuntimeChar16* transitionId; /* optional */
    uint64_t reserved;                      /* must be 0 */
    const OrvexRuntimeChar16* collectionId; /* required, not empty */
    const OrvexRuntimeChar16* actionId;     /* required, not empty */
    const OrvexRuntimeChar16* contentCueId; /* optional sound effect cue */
} OrvexRuntimeTriggerTransitionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTriggerTransitionArgs) == 64, "OrvexRuntimeTriggerTransitionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTriggerTransitionArgs, reserved) == 32,
                            "OrvexRuntimeTriggerTransitionArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTriggerTransitionArgs, contentCueId) == 56,
                            "OrvexRuntimeTriggerTransitionArgs.contentCueId");

/* A transition to a scene of the active layout, through preview. */
typedef struct OrvexRuntimeSceneTransitionCommandArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene; /* id or name, required */
    OrvexRuntimeTransitionKind transitionKind; /* 1..10 */
    uint32_t durationMs;                       /* ignored for a cut */
    const OrvexRuntimeChar16* transitionId;    /* optional */
    uint64_t unused;                           /* not read */
} OrvexRuntimeSceneTransitionCommandArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneTransitionCommandArgs) == 40,
                            "OrvexRuntimeSceneTransitionCommandArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneTransitionCommandArgs, transitionId) == 24,
                            "OrvexRuntimeSceneTransitionCommandArgs.transitionId");

/* A saved transition as the editor holds it, played on the transition preview:
 * transitionKind 1..10, easing and direction 1..4, the doubles finite,
 * stingerPointType 1..2, stingerMatteLayout 0, 1, 2 or 4, stingerAudioMonitoring 0..2,
 * the nested settings valid, previewFlags 0 (or 1 with a browser page). */
typedef struct OrvexRuntimeTransitionPreviewArgs
{
    uint32_t size; /* 496 */
    OrvexRuntimeTransitionKind transitionKind;
    uint32_t durationMs;
    uint32_t easing;
    uint32_t direction;
    uint32_t swipeIn;
    const OrvexRuntimeChar16* color;
    double switchPoint;
    const OrvexRuntimeChar16* lumaWipeName;
    const OrvexRuntimeChar16* lumaCustomImagePath;
    uint32_t lumaInvert;
    uint32_t reserved1;
    double lumaSoftness;
    OrvexRuntimeCoreShaderTransitionSettings shader;
    OrvexRuntimeCoreBrowserTransitionSettings browser;
    const OrvexRuntimeChar16* stingerPath;
    uint32_t stingerDetectedDurationMs;
    uint32_t stingerPointType;
    uint32_t stingerPointMs;
    uint32_t stingerPointFrame;
    uint32_t stingerTrackMatteEnabled;
    uint32_t stingerMatteLayout;
    uint32_t stingerInvertMatteColors;
    uint32_t stingerAudioMonitoring;
    uint32_t stingerFadeAudio;
    uint32_t reserved2;
    OrvexRuntimeCoreMoveTransitionSettings move;
    uint32_t previewFlags; /* bit 0: reload the page */
    uint32_t reserved3;
} OrvexRuntimeTransitionPreviewArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTransitionPreviewArgs) == 496, "OrvexRuntimeTransitionPreviewArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, shader) == 72,
                            "OrvexRuntimeTransitionPreviewArgs.shader");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, browser) == 168,
                            "OrvexRuntimeTransitionPreviewArgs.browser");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, stingerPath) == 272,
                            "OrvexRuntimeTransitionPreviewArgs.stingerPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, stingerFadeAudio) == 312,
                            "OrvexRuntimeTransitionPreviewArgs.stingerFadeAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, move) == 320,
                            "OrvexRuntimeTransitionPreviewArgs.move");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTransitionPreviewArgs, previewFlags) == 488,
                            "OrvexRuntimeTransitionPreviewArgs.previewFlags");

/* The automatic switcher to start; only the size is checked. */
typedef struct OrvexRuntimeAutoSwitcherStartArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* autoSwitcherId; /* empty: the first of the active collection */
    const OrvexRuntimeChar16* startItemId;    /* empty: the first item */
    uint64_t unused;                          /* not read */
    const OrvexRuntimeChar16* collectionId;   /* when given, the active collection's id */
} OrvexRuntimeAutoSwitcherStartArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAutoSwitcherStartArgs) == 40, "OrvexRuntimeAutoSwitcherStartArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAutoSwitcherStartArgs, collectionId) == 32,
                            "OrvexRuntimeAutoSwitcherStartArgs.collectionId");

/* A record of 40 bytes (OrvexRuntimeTransitionCommandArgs) or of 64 bytes
 * (OrvexRuntimeTriggerTransitionArgs); `args` points to either. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_transition_cut(OrvexRuntimeHandle runtime, const void* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_transition_fade(OrvexRuntimeHandle runtime, const void* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_transition_tbar_set(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeTransitionCommandArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_transition_tbar_release(OrvexRuntimeHandle runtime, const OrvexRuntimeTransitionCommandArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_transition_tbar_cancel(OrvexRuntimeHandle runtime, const OrvexRuntimeTransitionCommandArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_transition_preview_play(OrvexRuntimeHandle runtime, const OrvexRuntimeTransitionPreviewArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_transition_to_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneTransitionCommandArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_activate_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneActivationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_auto_switcher_start(OrvexRuntimeHandle runtime, const OrvexRuntimeAutoSwitcherStartArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_auto_switcher_stop(OrvexRuntimeHandle runtime);
/* The run state as JSON: "state", "running", "autoSwitcherId", "collectionId",
 * "currentItemId", "statusText", "itemIndex", "itemCount", "durationMilliseconds",
 * "elapsedMilliseconds". The owned string is required and emptied first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_auto_switcher_status_get(OrvexRuntimeHandle runtime,
                                                                           OrvexRuntimeOwnedString* status);

#endif
