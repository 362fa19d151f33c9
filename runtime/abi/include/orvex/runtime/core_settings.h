#ifndef ORVEX_RUNTIME_CORE_SETTINGS_H
#define ORVEX_RUNTIME_CORE_SETTINGS_H

/* Collections, the whole-workspace archive, collection packages, the edit history and
 * protected secrets.
 *
 * Every export takes the runtime handle first and returns a status. Argument records
 * are size-first and refused with code 1 unless their size is exact; their texts are
 * zero-terminated UTF-16 pointers, and a text called required must not be null.
 * Record checks come before the handle is resolved, so a bad record is reported even
 * with a stale handle. Outputs are written only on success, beyond the clearing each
 * export names. */

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/types.h"

typedef struct OrvexRuntimeCorePathArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* path; /* required */
    uint64_t unused;                /* not read; write 0 */
} OrvexRuntimeCorePathArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCorePathArgs) == 24, "OrvexRuntimeCorePathArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCorePathArgs, path) == 8, "OrvexRuntimeCorePathArgs.path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCorePathArgs, unused) == 16, "OrvexRuntimeCorePathArgs.unused");

typedef struct OrvexRuntimeCoreEntityPathArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;   /* required */
    const OrvexRuntimeChar16* path; /* required */
    uint64_t unused;
} OrvexRuntimeCoreEntityPathArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreEntityPathArgs) == 32, "OrvexRuntimeCoreEntityPathArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityPathArgs, id) == 8, "OrvexRuntimeCoreEntityPathArgs.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityPathArgs, path) == 16,
                            "OrvexRuntimeCoreEntityPathArgs.path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityPathArgs, unused) == 24,
                            "OrvexRuntimeCoreEntityPathArgs.unused");

/* flags: each export reads them as it says (monitoring default, activation). */
typedef struct OrvexRuntimeCoreEntityIdArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id; /* required */
    uint32_t flags;
    uint32_t reserved1;
} OrvexRuntimeCoreEntityIdArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreEntityIdArgs) == 24, "OrvexRuntimeCoreEntityIdArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityIdArgs, id) == 8, "OrvexRuntimeCoreEntityIdArgs.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityIdArgs, flags) == 16, "OrvexRuntimeCoreEntityIdArgs.flags");

/* Flag bits of OrvexRuntimeCoreEntityIdArgs. */
#define ORVEX_RUNTIME_COLLECTION_MONITOR_NEW_INPUTS 0x10u
#define ORVEX_RUNTIME_COLLECTION_RESTART 0x40000u

typedef struct OrvexRuntimeCoreEntityNameArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;   /* required */
    const OrvexRuntimeChar16* name; /* required */
    uint32_t flags;                 /* not read */
    uint32_t reserved1;
} OrvexRuntimeCoreEntityNameArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreEntityNameArgs) == 32, "OrvexRuntimeCoreEntityNameArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityNameArgs, id) == 8, "OrvexRuntimeCoreEntityNameArgs.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityNameArgs, name) == 16,
                            "OrvexRuntimeCoreEntityNameArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreEntityNameArgs, flags) == 24,
                            "OrvexRuntimeCoreEntityNameArgs.flags");

typedef struct OrvexRuntimeCoreSecretRevealArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* secretId; /* required */
    const OrvexRuntimeChar16* purpose;  /* required: the purpose the secret was stored under */
    uint32_t reserved;                  /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSecretRevealArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSecretRevealArgs) == 32, "OrvexRuntimeCoreSecretRevealArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSecretRevealArgs, secretId) == 8,
                            "OrvexRuntimeCoreSecretRevealArgs.secretId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSecretRevealArgs, purpose) == 16,
                            "OrvexRuntimeCoreSecretRevealArgs.purpose");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSecretRevealArgs, reserved) == 24,
                            "OrvexRuntimeCoreSecretRevealArgs.reserved");

/* Filled by the runtime; size must be 16 on entry. */
typedef struct OrvexRuntimeCoreFilterClipboardState
{
    uint32_t size;            /* 16 */
    uint32_t hasDomain1Chain; /* 1: a visual filter chain can be pasted */
    uint32_t hasDomain2Chain; /* 1: an audio filter chain can be pasted */
    uint32_t reserved;
} OrvexRuntimeCoreFilterClipboardState;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterClipboardState) == 16,
                            "OrvexRuntimeCoreFilterClipboardState size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterClipboardState, hasDomain1Chain) == 4,
                            "OrvexRuntimeCoreFilterClipboardState.hasDomain1Chain");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterClipboardState, hasDomain2Chain) == 8,
                            "OrvexRuntimeCoreFilterClipboardState.hasDomain2Chain");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterClipboardState, reserved) == 12,
                            "OrvexRuntimeCoreFilterClipboardState.reserved");

/* The collection flag word of the create and update records. Bits 21 to 31 are not
 * read; update reads none of INITIAL_SETUP, GENERATE_PRECONFIGURED_SCENES and RESTART. */
#define ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP 0x1u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SIMPLIFIED_SCENE_PREVIEW 0x2u
#define ORVEX_RUNTIME_COLLECTION_FLAG_MONITORING_GIVEN 0x4u
#define ORVEX_RUNTIME_COLLECTION_FLAG_AUTO_ASSIGN_MONITORING_CHANNEL 0x8u
#define ORVEX_RUNTIME_COLLECTION_FLAG_MONITOR_NEW_INPUTS 0x10u
#define ORVEX_RUNTIME_COLLECTION_FLAG_CARDS_GIVEN 0x20u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SCENE_PREVIEW_CARD_ONLY 0x40u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SOURCE_PREVIEW_CARD_ONLY 0x80u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SCENE_PREVIEW 0x100u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SOURCE_PREVIEW 0x200u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SCENE_HOVER_PREVIEW 0x400u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SOURCE_HOVER_PREVIEW 0x800u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_OVERLAY_PREVIEW 0x1000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_UNDERLAY_PREVIEW 0x2000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_OVERLAY_HOVER_PREVIEW 0x4000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_UNDERLAY_HOVER_PREVIEW 0x8000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_PREVIEWS_GIVEN 0x10000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_GENERATE_PRECONFIGURED_SCENES 0x20000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_RESTART 0x40000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_USE_FLOATING_UI 0x80000u
#define ORVEX_RUNTIME_COLLECTION_FLAG_USE_GLASS_BLUR 0x100000u

/* The name and the four brand colours are required; a null brandFont gives "Arial",
 * a null hostName "Host", any other null text the empty text. functionalityLevel: 0
 * Normal, 2 Pro. */
typedef struct OrvexRuntimeCoreCollectionCreateArgs
{
    uint32_t size; /* 144 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* brandPrimaryColor;
    const OrvexRuntimeChar16* brandSecondaryColor;
    const OrvexRuntimeChar16* brandPrimaryTextColor;
    const OrvexRuntimeChar16* brandSecondaryTextColor;
    const OrvexRuntimeChar16* brandFont;
    const OrvexRuntimeChar16* defaultCameraId;
    const OrvexRuntimeChar16* defaultAudioInputId;
    const OrvexRuntimeChar16* hostName;
    const OrvexRuntimeChar16* hostHeadline;
    uint32_t flags;
    uint32_t initialLayoutWidth;
    uint32_t initialLayoutHeight;
    uint32_t reserved1;
    const OrvexRuntimeChar16* initialUiLanguage;
    uint32_t functionalityLevel;
    uint32_t reserved2;
    const OrvexRuntimeChar16* initialLayoutVideoPresetId;
    const OrvexRuntimeChar16* assetsDirectory;      /* null or empty: the user's Downloads folder */
    uint32_t defaultTransitionDurationMilliseconds; /* 0: not given */
    uint32_t reserved3;
} OrvexRuntimeCoreCollectionCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreCollectionCreateArgs) == 144,
                            "OrvexRuntimeCoreCollectionCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, name) == 8,
                            "OrvexRuntimeCoreCollectionCreateArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, brandSecondaryTextColor) == 40,
                            "OrvexRuntimeCoreCollectionCreateArgs.brandSecondaryTextColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, brandFont) == 48,
                            "OrvexRuntimeCoreCollectionCreateArgs.brandFont");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, hostHeadline) == 80,
                            "OrvexRuntimeCoreCollectionCreateArgs.hostHeadline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, flags) == 88,
                            "OrvexRuntimeCoreCollectionCreateArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, initialLayoutWidth) == 92,
                            "OrvexRuntimeCoreCollectionCreateArgs.initialLayoutWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, initialLayoutHeight) == 96,
                            "OrvexRuntimeCoreCollectionCreateArgs.initialLayoutHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, initialUiLanguage) == 104,
                            "OrvexRuntimeCoreCollectionCreateArgs.initialUiLanguage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, functionalityLevel) == 112,
                            "OrvexRuntimeCoreCollectionCreateArgs.functionalityLevel");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, initialLayoutVideoPresetId) == 120,
                            "OrvexRuntimeCoreCollectionCreateArgs.initialLayoutVideoPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, assetsDirectory) == 128,
                            "OrvexRuntimeCoreCollectionCreateArgs.assetsDirectory");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionCreateArgs, defaultTransitionDurationMilliseconds) ==
                                136,
                            "OrvexRuntimeCoreCollectionCreateArgs.defaultTransitionDurationMilliseconds");

/* The id, the name and the four brand colours are required; a null assetsDirectory
 * keeps the collection's assets folder, an empty one clears it. */
typedef struct OrvexRuntimeCoreCollectionUpdateArgs
{
    uint32_t size; /* 120 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* brandPrimaryColor;
    const OrvexRuntimeChar16* brandSecondaryColor;
    const OrvexRuntimeChar16* brandPrimaryTextColor;
    const OrvexRuntimeChar16* brandSecondaryTextColor;
    const OrvexRuntimeChar16* brandFont;
    const OrvexRuntimeChar16* defaultCameraId;
    const OrvexRuntimeChar16* defaultAudioInputId;
    const OrvexRuntimeChar16* hostName;
    const OrvexRuntimeChar16* hostHeadline;
    uint32_t flags;
    uint32_t functionalityLevel;
    const OrvexRuntimeChar16* assetsDirectory;
    uint32_t defaultTransitionDurationMilliseconds;
    uint32_t reserved1;
} OrvexRuntimeCoreCollectionUpdateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreCollectionUpdateArgs) == 120,
                            "OrvexRuntimeCoreCollectionUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, id) == 8,
                            "OrvexRuntimeCoreCollectionUpdateArgs.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, brandFont) == 56,
                            "OrvexRuntimeCoreCollectionUpdateArgs.brandFont");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, hostHeadline) == 88,
                            "OrvexRuntimeCoreCollectionUpdateArgs.hostHeadline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, flags) == 96,
                            "OrvexRuntimeCoreCollectionUpdateArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, functionalityLevel) == 100,
                            "OrvexRuntimeCoreCollectionUpdateArgs.functionalityLevel");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, assetsDirectory) == 104,
                            "OrvexRuntimeCoreCollectionUpdateArgs.assetsDirectory");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionUpdateArgs, defaultTransitionDurationMilliseconds) ==
                                112,
                            "OrvexRuntimeCoreCollectionUpdateArgs.defaultTransitionDurationMilliseconds");

/* The flag words a client starts from for a functionality level; no handle. */
ORVEX_RUNTIME_API uint32_t orvex_runtime_core_collection_panel_defaults(uint32_t functionalityLevel);
ORVEX_RUNTIME_API uint32_t orvex_runtime_core_collection_monitoring_defaults(uint32_t functionalityLevel);

/* With INITIAL_SETUP this completes the first-run setup, which is refused once done;
 * without it a collection is added (refused while the setup is pending) and becomes
 * the active one. Either way its first layout "Main" takes the width and height given,
 * or those of initialLayoutVideoPresetId when one is named. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_collection(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreCollectionCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_update_collection(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreCollectionUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_collection(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_collection(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreEntityIdArgs* args);
/* With ORVEX_RUNTIME_COLLECTION_RESTART only the workspace's active collection changes:
 * the caller restarts the application afterwards. Other flag bits are not read. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_active_collection(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeCoreEntityIdArgs* args);
/* The copy gets new ids and becomes the active collection. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_duplicate_collection(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeCoreEntityIdArgs* args);
/* flags: ORVEX_RUNTIME_COLLECTION_MONITOR_NEW_INPUTS or 0; any other bit is refused. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_collection_monitoring_default(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);

/* Both outputs are cleared first; layoutId may be null. Without an active collection
 * both come back empty with a success status. The two must not be the same record. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_active_workspace_ids(OrvexRuntimeHandle runtime,
                                                                                 OrvexRuntimeOwnedString* collectionId,
                                                                                 OrvexRuntimeOwnedString* layoutId);

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_export_domain(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCorePathArgs* args);
/* Replaces the whole workspace; undo steps back to the workspace before. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_import_domain(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCorePathArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_export_collection_package(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args);
/* The output is zeroed first; on success it holds the new collection's id, which
 * differs from the one in the package. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_import_collection_package(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCorePathArgs* args, OrvexRuntimeOwnedString* collectionId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_undo_domain(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_redo_domain(OrvexRuntimeHandle runtime);
/* A failed call leaves the record untouched. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_get_filter_clipboard_state(OrvexRuntimeHandle runtime, OrvexRuntimeCoreFilterClipboardState* state);
/* The output is zeroed with size 32 first; on success it holds the clear text. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_reveal_secret(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreSecretRevealArgs* args,
                                                                      OrvexRuntimeOwnedString* secret);

/* ---- Application settings ------------------------------------------------------------ */

/* One setting with its typed value. `kind` is 1 boolean, 2 64-bit integer, 3 double,
 * 4 text, 5 secret reference (textValue is then the protected secret's id, never the
 * secret); a stored kind outside 1 to 5 is handed out as 4. All four value fields are
 * copied whatever the kind. */
typedef struct OrvexRuntimeCoreSettingView
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    OrvexRuntimeTextView key;
    uint32_t kind;
    uint32_t booleanValue;
    int64_t int64Value;
    double doubleValue;
    OrvexRuntimeTextView textValue;
    uint32_t equalsDefault;   /* 1 when the value equals the default in force */
    uint32_t requiresRestart; /* 1 when a change takes effect after a restart */
} OrvexRuntimeCoreSettingView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSettingView) == 88, "OrvexRuntimeCoreSettingView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, key) == 8, "OrvexRuntimeCoreSettingView.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, kind) == 32, "OrvexRuntimeCoreSettingView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, int64Value) == 40,
                            "OrvexRuntimeCoreSettingView.int64Value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, textValue) == 56,
                            "OrvexRuntimeCoreSettingView.textValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, equalsDefault) == 80,
                            "OrvexRuntimeCoreSettingView.equalsDefault");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingView, requiresRestart) == 84,
                            "OrvexRuntimeCoreSettingView.requiresRestart");

/* Every setting in ascending key order (code unit by code unit). The record must come
 * in with size 32 and a null owner; orvex_runtime_core_settings_snapshot_dispose frees
 * it. */
typedef struct OrvexRuntimeCoreSettingsSnapshot
{
    uint32_t size;              /* 32 */
    uint32_t hasPendingRestart; /* a restart-bound setting differs from its start-up value */
    const OrvexRuntimeCoreSettingView* settings;
    uint64_t settingCount;
    void* owner;
} OrvexRuntimeCoreSettingsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSettingsSnapshot) == 32, "OrvexRuntimeCoreSettingsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingsSnapshot, settings) == 8,
                            "OrvexRuntimeCoreSettingsSnapshot.settings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingsSnapshot, owner) == 24,
                            "OrvexRuntimeCoreSettingsSnapshot.owner");

/* One setting to write: `kind` 1 to 5 as in the view selects which value counts. */
typedef struct OrvexRuntimeCoreSettingMutationArg
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* key; /* required */
    uint32_t kind;
    uint32_t booleanValue; /* nonzero is true */
    int64_t int64Value;
    double doubleValue;
    const OrvexRuntimeChar16* textValue; /* optional: null is empty */
} OrvexRuntimeCoreSettingMutationArg;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSettingMutationArg) == 48,
                            "OrvexRuntimeCoreSettingMutationArg size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingMutationArg, key) == 8,
                            "OrvexRuntimeCoreSettingMutationArg.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingMutationArg, kind) == 16,
                            "OrvexRuntimeCoreSettingMutationArg.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingMutationArg, int64Value) == 24,
                            "OrvexRuntimeCoreSettingMutationArg.int64Value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingMutationArg, textValue) == 40,
                            "OrvexRuntimeCoreSettingMutationArg.textValue");

typedef struct OrvexRuntimeCoreSettingsMutationArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeCoreSettingMutationArg* settings; /* required when settingCount > 0 */
    uint64_t settingCount;
    uint64_t reserved1; /* 0 */
} OrvexRuntimeCoreSettingsMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSettingsMutationArgs) == 32,
                            "OrvexRuntimeCoreSettingsMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingsMutationArgs, settings) == 8,
                            "OrvexRuntimeCoreSettingsMutationArgs.settings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSettingsMutationArgs, reserved1) == 24,
                            "OrvexRuntimeCoreSettingsMutationArgs.reserved1");

/* What a save applies: changed settings that take effect at once, and the
 * restart-bound ones as the action says. */
typedef uint32_t OrvexRuntimeSettingsSaveAction;
#define ORVEX_RUNTIME_SETTINGS_SAVE_NOW 0u             /* restart-bound ones only while an output runs */
#define ORVEX_RUNTIME_SETTINGS_SAVE_AND_RESTART 1u     /* only restart-bound ones, then the restart */
#define ORVEX_RUNTIME_SETTINGS_SAVE_WITHOUT_RESTART 2u /* everything, no restart */

typedef uint32_t OrvexRuntimeSettingsSaveDisposition;
#define ORVEX_RUNTIME_SETTINGS_SAVED 0u                 /* nothing waits */
#define ORVEX_RUNTIME_SETTINGS_RESTART_REQUIRED 1u      /* restart-bound changes held back, not written */
#define ORVEX_RUNTIME_SETTINGS_RESTART_PREPARED 2u      /* stored, and the application restart is prepared */
#define ORVEX_RUNTIME_SETTINGS_SAVED_RESTART_PENDING 3u /* stored; in effect after the next start */

/* One secret for one setting of kind 5, with ordinary settings written in the same
 * change. The secret goes only to the protected secret store; the runtime wipes its
 * copy of the value when the call ends. */
typedef struct OrvexRuntimeCoreProtectedSettingMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* key;     /* required */
    const OrvexRuntimeChar16* purpose; /* required */
    const OrvexRuntimeChar16* value;   /* required; empty clears the setting */
    uint32_t reserved1;                /* 0 */
    uint32_t reserved2;
    const OrvexRuntimeCoreSettingMutationArg* settings;
    uint64_t settingCount;
} OrvexRuntimeCoreProtectedSettingMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreProtectedSettingMutationArgs) == 56,
                            "OrvexRuntimeCoreProtectedSettingMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreProtectedSettingMutationArgs, value) == 24,
                            "OrvexRuntimeCoreProtectedSettingMutationArgs.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreProtectedSettingMutationArgs, reserved1) == 32,
                            "OrvexRuntimeCoreProtectedSettingMutationArgs.reserved1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreProtectedSettingMutationArgs, settings) == 40,
                            "OrvexRuntimeCoreProtectedSettingMutationArgs.settings");

/* A null key leaves it unchanged; an empty one clears it. */
typedef struct OrvexRuntimeApiKeySettingsArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* giphyKey;
    const OrvexRuntimeChar16* youtubeKey;
    uint32_t reserved1; /* 0 */
    uint32_t reserved2;
} OrvexRuntimeApiKeySettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeApiKeySettingsArgs) == 32, "OrvexRuntimeApiKeySettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeApiKeySettingsArgs, reserved1) == 24,
                            "OrvexRuntimeApiKeySettingsArgs.reserved1");

ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_get_settings_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSettingsSnapshot* snapshot);
/* Frees the owner, zeroes the record and writes its size back; null is ignored. */
ORVEX_RUNTIME_API void orvex_runtime_core_settings_snapshot_dispose(OrvexRuntimeCoreSettingsSnapshot* snapshot);
/* Commits the batch at once; a changed restart-bound setting is refused with code 6
 * (save it with orvex_runtime_core_save_settings). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_settings(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeCoreSettingsMutationArgs* args);
/* The disposition is set to 0 first and written on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_save_settings(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreSettingsMutationArgs* args,
                                                                      OrvexRuntimeSettingsSaveAction action,
                                                                      OrvexRuntimeSettingsSaveDisposition* disposition);
/* One JSON page of at most 16 public settings matching `query` (null is empty; a
 * leading "=" asks for the exact key), skipping `offset` matches (at most 1,000,000):
 * {"settings":[...],"total":N,"nextOffset":M}. `page` must own nothing; it is cleared
 * once the checks pass. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_describe_public_settings(OrvexRuntimeHandle runtime,
                                                                                 const OrvexRuntimeChar16* query,
                                                                                 uint32_t offset,
                                                                                 OrvexRuntimeOwnedString* page);
/* The secret id output is cleared with size 32 first and holds the new secret's id on
 * success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_protected_setting(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreProtectedSettingMutationArgs* args,
    OrvexRuntimeOwnedString* secretId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_api_keys(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeApiKeySettingsArgs* args);

/* ---- Shortcut bindings ------------------------------------------------------------- */

typedef struct OrvexRuntimeShortcutMatchArgs
{
    uint32_t size;                     /* 32 */
    uint32_t deviceKind;               /* 1 to 6; 1 is the keyboard */
    uint32_t triggerKind;              /* 1 to 4 */
    uint32_t reserved0;                /* 0 */
    const OrvexRuntimeChar16* control; /* required; 1 to 8,192 characters */
    const OrvexRuntimeChar16* scope;   /* optional; null or empty is "Global"; at most 8,192 */
} OrvexRuntimeShortcutMatchArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeShortcutMatchArgs) == 32, "OrvexRuntimeShortcutMatchArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeShortcutMatchArgs, control) == 16,
                            "OrvexRuntimeShortcutMatchArgs.control");

/* result: 0 no binding matches, 1 one matches, 2 several match equally well (no
 * binding is handed out). Without a match the arguments read "{}". Must come in with a
 * null owner; orvex_runtime_shortcut_match_snapshot_dispose frees it. */
typedef struct OrvexRuntimeShortcutMatchSnapshot
{
    uint32_t size; /* 120 */
    uint32_t result;
    uint64_t revision;
    OrvexRuntimeTextView bindingId;
    OrvexRuntimeTextView commandId;
    OrvexRuntimeTextView argumentsJson;
    OrvexRuntimeTextView collectionId;
    void* owner;
} OrvexRuntimeShortcutMatchSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeShortcutMatchSnapshot) == 120, "OrvexRuntimeShortcutMatchSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeShortcutMatchSnapshot, bindingId) == 16,
                            "OrvexRuntimeShortcutMatchSnapshot.bindingId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeShortcutMatchSnapshot, collectionId) == 88,
                            "OrvexRuntimeShortcutMatchSnapshot.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeShortcutMatchSnapshot, owner) == 112,
                            "OrvexRuntimeShortcutMatchSnapshot.owner");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_match_shortcut(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeShortcutMatchArgs* args,
                                                                       OrvexRuntimeShortcutMatchSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_shortcut_match_snapshot_dispose(OrvexRuntimeShortcutMatchSnapshot* snapshot);
/* 0 while no core is open; set to 0 first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_shortcut_revision(OrvexRuntimeHandle runtime,
                                                                              uint64_t* revision);
/* The bindings document, the collection it was published for and the revision; all
 * three outputs are cleared first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_shortcut_bindings(OrvexRuntimeHandle runtime,
                                                                              OrvexRuntimeOwnedString* document,
                                                                              OrvexRuntimeOwnedString* collectionId,
                                                                              uint64_t* revision);
/* Refused when the stored bindings no longer serialize to `baseDocument` (the text the
 * edit started from) or a non-empty `collectionId` is no longer active. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_shortcut_bindings(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeChar16* document,
                                                                              const OrvexRuntimeChar16* baseDocument,
                                                                              const OrvexRuntimeChar16* collectionId);

/* ---- Preview guides ------------------------------------------------------------------ */

/* One guide of the preview overlays: "action-safe", "title-safe", "smpte-ebu",
 * "smpte-ebu-4-3", "ninety-eighty", "ninety-eighty-4-3", "horizontal-center",
 * "vertical-center", "square-1-1", "vertical-9-16", "grid-10", "grid-3", "grid-4",
 * "grid-16", "grid-32", "grid-64". The colour is "#RRGGBB" or "#AARRGGBB". */
typedef struct OrvexRuntimePreviewGuideSettingArg
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* guideId; /* required; at most 256 units */
    uint32_t enabled;                  /* 0 or 1 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* color; /* required; at most 256 units */
    uint32_t reserved2;              /* 0 */
    uint32_t reserved3;
} OrvexRuntimePreviewGuideSettingArg;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePreviewGuideSettingArg) == 40,
                            "OrvexRuntimePreviewGuideSettingArg size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingArg, enabled) == 16,
                            "OrvexRuntimePreviewGuideSettingArg.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingArg, color) == 24,
                            "OrvexRuntimePreviewGuideSettingArg.color");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingArg, reserved2) == 32,
                            "OrvexRuntimePreviewGuideSettingArg.reserved2");

/* All sixteen guides, each named once, in any order. */
typedef struct OrvexRuntimePreviewGuideSettingsArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimePreviewGuideSettingArg* guides; /* required */
    uint64_t guideCount;                              /* 1 to 64 */
    uint32_t reserved1;                               /* 0 */
    uint32_t reserved2;
} OrvexRuntimePreviewGuideSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePreviewGuideSettingsArgs) == 32,
                            "OrvexRuntimePreviewGuideSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingsArgs, reserved1) == 24,
                            "OrvexRuntimePreviewGuideSettingsArgs.reserved1");

typedef struct OrvexRuntimePreviewGuideSettingView
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    OrvexRuntimeTextView guideId;
    uint32_t enabled;
    uint32_t reserved1;
    OrvexRuntimeTextView color;
} OrvexRuntimePreviewGuideSettingView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePreviewGuideSettingView) == 64,
                            "OrvexRuntimePreviewGuideSettingView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingView, enabled) == 32,
                            "OrvexRuntimePreviewGuideSettingView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePreviewGuideSettingView, color) == 40,
                            "OrvexRuntimePreviewGuideSettingView.color");

/* The sixteen guides in the order above. Must come in with size 32 and a null owner. */
typedef struct OrvexRuntimePreviewGuideSettingsSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimePreviewGuideSettingView* items;
    uint64_t count;
    void* owner;
} OrvexRuntimePreviewGuideSettingsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePreviewGuideSettingsSnapshot) == 32,
                            "OrvexRuntimePreviewGuideSettingsSnapshot size");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_preview_guide_settings(
    OrvexRuntimeHandle runtime, OrvexRuntimePreviewGuideSettingsSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_preview_guide_settings_snapshot_dispose(OrvexRuntimePreviewGuideSettingsSnapshot* snapshot);
/* Replaces all sixteen guides in one change, or none. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_preview_guide_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimePreviewGuideSettingsArgs* args);

/* ---- Layouts ------------------------------------------------------------------------- */

/* OrvexRuntimeDirectRenderSettingsArgs and OrvexRuntimeCoreLayoutMutationArgs are the
 * records of core_domain.h. The layout record's id is required by update, its
 * collection id by create; its name and five preset ids are required and its size and
 * frame rate nonzero. With the video section (1) among the direct render settings, the
 * layout's size and frame rate come from them and its type follows from the size. */

/* The layout's whole list of output profiles, in display order. */
typedef struct OrvexRuntimeCoreLayoutDestinationsMutationArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;                /* required */
    const OrvexRuntimeChar16* const* outputProfileIds; /* required when the count is nonzero; no null entry */
    uint64_t outputProfileCount;
} OrvexRuntimeCoreLayoutDestinationsMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutDestinationsMutationArgs) == 32,
                            "OrvexRuntimeCoreLayoutDestinationsMutationArgs size");

/* One output profile added to or taken from a layout of the collection the caller
 * believes active. */
typedef struct OrvexRuntimeCoreLayoutOutputProfileSelectionArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId;    /* 1 to 512 units */
    const OrvexRuntimeChar16* layoutId;        /* 1 to 512 units */
    const OrvexRuntimeChar16* outputProfileId; /* 1 to 512 units */
    uint32_t selected;                         /* 0 or 1 */
    uint32_t reserved1;
} OrvexRuntimeCoreLayoutOutputProfileSelectionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutOutputProfileSelectionArgs) == 40,
                            "OrvexRuntimeCoreLayoutOutputProfileSelectionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutOutputProfileSelectionArgs, selected) == 32,
                            "OrvexRuntimeCoreLayoutOutputProfileSelectionArgs.selected");

/* OrvexRuntimeCoreChildNameArgs (core_edits.h), read here for its parentId (the
 * collection) and name: a layout of 1920 by 1080 at 30 frames per second. */
struct OrvexRuntimeCoreChildNameArgs;
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_layout(OrvexRuntimeHandle runtime,
                                                                      const struct OrvexRuntimeCoreChildNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_layout_configured(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutMutationArgs* args);
/* The output is cleared with size 32 first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_suggest_duplicate_layout_name(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args, OrvexRuntimeOwnedString* name);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_duplicate_layout(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_export_layout_package(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args);
/* id: the collection that receives the layout. The output is zeroed before the checks
 * and holds the new layout's id on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_import_layout_package(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args, OrvexRuntimeOwnedString* layoutId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_layout(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_layout(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreLayoutMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_layout(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_active_layout(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_layout_output_destinations(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutDestinationsMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_layout_output_profile_selected(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutOutputProfileSelectionArgs* args);

/* ---- Broadcast accounts -------------------------------------------------------------- */

/* Asked while the sign-in waits for the browser: nonzero means the host cancelled it. */
typedef int32_t (*OrvexRuntimeBroadcastSignInCancelledCallback)(void);

typedef struct OrvexRuntimeCoreBroadcastAccountConnectArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* provider;           /* required: the account subtype to sign in with */
    const OrvexRuntimeChar16* accountToReconnect; /* required: empty for a new account */
    uint32_t reserved1;                           /* 0 */
    uint32_t reserved2;
    OrvexRuntimeBroadcastSignInCancelledCallback cancelled; /* optional */
} OrvexRuntimeCoreBroadcastAccountConnectArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBroadcastAccountConnectArgs) == 40,
                            "OrvexRuntimeCoreBroadcastAccountConnectArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountConnectArgs, provider) == 8,
                            "OrvexRuntimeCoreBroadcastAccountConnectArgs.provider");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountConnectArgs, accountToReconnect) == 16,
                            "OrvexRuntimeCoreBroadcastAccountConnectArgs.accountToReconnect");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountConnectArgs, reserved1) == 24,
                            "OrvexRuntimeCoreBroadcastAccountConnectArgs.reserved1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountConnectArgs, cancelled) == 32,
                            "OrvexRuntimeCoreBroadcastAccountConnectArgs.cancelled");

/* Each output is cleared with size 32 before the checks and holds the account id on
 * success; a null output is refused. Connecting blocks the calling thread for the whole
 * browser sign-in. The single-account exports read only the id of the entity record. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_connect_broadcast_account(OrvexRuntimeHandle runtime,
                                             const OrvexRuntimeCoreBroadcastAccountConnectArgs* args,
                                             OrvexRuntimeOwnedString* accountId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_refresh_broadcast_account(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args, OrvexRuntimeOwnedString* accountId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_validate_broadcast_account(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args, OrvexRuntimeOwnedString* accountId);
/* Signs the account out, deletes its tokens and removes it; refused while an output
 * profile uses it. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_disconnect_broadcast_account(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
/* Removes the account from the workspace only; refused while an output profile uses it. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_broadcast_account(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
/* "Broadcast Output <n>" for the first n from one more than the active collection's
 * broadcast output profiles that no output profile of it uses. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_suggest_broadcast_output_profile_name(
    OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* name);

/* ---- Broadcast render settings ------------------------------------------------------- */

/* The fields of a streaming output profile under edit that decide its render settings:
 * mode 0 the layout's (an empty layoutId is the active layout), 1 a render profile's,
 * 2 the direct settings of this record. Null texts are empty. */
typedef struct OrvexRuntimeBroadcastRenderQueryArgs
{
    uint32_t size; /* 120 */
    uint32_t renderSettingsMode;
    const OrvexRuntimeChar16* broadcastProviderSubtype;
    const OrvexRuntimeChar16* layoutId;
    const OrvexRuntimeChar16* renderProfileId;
    const OrvexRuntimeChar16* videoPresetId;
    const OrvexRuntimeChar16* audioPresetId;
    const OrvexRuntimeChar16* codecProfileId;
    const OrvexRuntimeChar16* videoColorProfileId;
    OrvexRuntimeDirectRenderSettingsArgs directRenderSettings;
} OrvexRuntimeBroadcastRenderQueryArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastRenderQueryArgs) == 120,
                            "OrvexRuntimeBroadcastRenderQueryArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastRenderQueryArgs, directRenderSettings) == 64,
                            "OrvexRuntimeBroadcastRenderQueryArgs.directRenderSettings");

/* No assessment could be made. */
#define ORVEX_RUNTIME_BROADCAST_RENDER_NOT_ASSESSED 0x40000000u

/* How far the selected render settings are from those recommended for the platform:
 * bit 1 resolution, 2 frame rate, 0x4 video bitrate, 0x8 keyframe interval, 0x10 rate
 * control, 0x20 audio sample rate, 0x40 channels, 0x80 audio bitrate, 0x100 video
 * codec, 0x200 audio codec, 0x400 encoder profile, 0x800 tune, 0x1000 pixel format,
 * 0x2000 colour space, 0x4000 range, 0x8000 HDR; 0 when all match. The assessment is
 * set to ORVEX_RUNTIME_BROADCAST_RENDER_NOT_ASSESSED once the record is accepted. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_assess_broadcast_render_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeBroadcastRenderQueryArgs* query, uint32_t* assessment);

/* ---- Output profiles ----------------------------------------------------------------- */

/* One audio track of an output profile: assignment kind 1 the master mix, 2 and 3
 * what the assignment id names. */
typedef struct OrvexRuntimeCoreOutputAudioTrackArg
{
    uint32_t size; /* 48 */
    uint32_t trackNumber;
    const OrvexRuntimeChar16* name; /* required */
    uint32_t assignmentKind;
    uint32_t reserved0;
    const OrvexRuntimeChar16* assignmentId;          /* required */
    const OrvexRuntimeChar16* assignmentDisplayName; /* required */
    uint32_t delayMs;
    uint32_t reserved1;
} OrvexRuntimeCoreOutputAudioTrackArg;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputAudioTrackArg) == 48,
                            "OrvexRuntimeCoreOutputAudioTrackArg size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputAudioTrackArg, assignmentId) == 24,
                            "OrvexRuntimeCoreOutputAudioTrackArg.assignmentId");

/* A whole output profile to create (empty id) or replace. Texts are null for empty,
 * except those the runtime requires: collectionId, name, the six render ids,
 * recordingFormat, outputFolder, isoOutputMode, customMuxerSettings, fileNameTemplate,
 * audioOutputDeviceId, alphaChannelMode, ndiGroups, networkBindIpAddress, ristHost and
 * networkHost. Flags are nonzero for true. Out-of-range enumerations are stored as
 * their first value (an output kind of 7 or above 12 as 1); renderSettingsMode is at
 * most 2 and there are at most 64 audio tracks. A non-null streamKey (an empty one
 * included) replaces the profile's protected secret; it is never stored in the
 * record. */
typedef struct OrvexRuntimeCoreOutputProfileMutationArgs
{
    uint32_t size;
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* collectionId;
    const OrvexRuntimeChar16* name;
    uint32_t kind;
    uint32_t feedKind;
    const OrvexRuntimeChar16* feedTargetId;
    uint32_t renderSettingsMode;
    uint32_t reserved1;
    const OrvexRuntimeChar16* renderProfileId;
    const OrvexRuntimeChar16* videoPresetId;
    const OrvexRuntimeChar16* audioPresetId;
    const OrvexRuntimeChar16* codecProfileId;
    const OrvexRuntimeChar16* videoColorProfileId;
    const OrvexRuntimeChar16* resizePolicyId;
    const OrvexRuntimeChar16* broadcastProviderSubtype;
    const OrvexRuntimeChar16* broadcastAccountId;
    uint32_t streamingProtocol;
    uint32_t reserved2;
    const OrvexRuntimeChar16* destinationName;
    const OrvexRuntimeChar16* targetUrl;
    const OrvexRuntimeChar16* targetPath;
    const OrvexRuntimeChar16* secretId;
    const OrvexRuntimeChar16* recordingFormat;
    const OrvexRuntimeChar16* outputFolder;
    uint32_t recordVideo;
    uint32_t recordAudio;
    uint32_t isoRecording;
    uint32_t reserved3;
    const OrvexRuntimeChar16* isoOutputMode;
    const OrvexRuntimeChar16* customMuxerSettings;
    const OrvexRuntimeChar16* fileNameTemplate;
    uint32_t fileNameWithoutSpaces;
    uint32_t overwriteExistingFile;
    uint32_t remuxToMp4;
    uint32_t segmentationMode;
    uint32_t chunkDurationMinutes;
    uint32_t srtMode;
    const OrvexRuntimeChar16* srtHost;
    uint32_t srtPort;
    uint32_t reserved4;
    const OrvexRuntimeChar16* srtStreamId;
    uint32_t srtEncryptionKeyLength;
    uint32_t srtLatencyMs;
    uint32_t srtPeerLatencyMs;
    uint32_t reserved5;
    const OrvexRuntimeChar16* srtExtraArguments;
    const OrvexRuntimeChar16* monitorId;
    uint32_t fullscreen;
    uint32_t reserved6;
    const OrvexRuntimeChar16* deckLinkDeviceName;
    const OrvexRuntimeChar16* deckLinkFormatCode;
    const OrvexRuntimeChar16* deckLinkDuplexMode;
    const OrvexRuntimeChar16* deckLinkSdiLinkMode;
    const OrvexRuntimeChar16* deckLinkSquareDivisionMode;
    const OrvexRuntimeChar16* deckLinkLevelAMode;
    uint32_t deckLinkHasTimingOffset;
    int32_t deckLinkTimingOffsetPixels;
    const OrvexRuntimeChar16* deckLinkExtraArguments;
    int64_t priority;
    uint32_t includeAudio;
    uint32_t reserved7;
    const OrvexRuntimeChar16* audioOutputDeviceId;
    const OrvexRuntimeChar16* alphaChannelMode;
    const OrvexRuntimeCoreOutputAudioTrackArg* audioTracks;
    uint64_t audioTrackCount;
    uint32_t streamDelay;
    uint32_t streamDelayMs;
    uint32_t preserveStreamDelayOnReconnect;
    uint32_t broadcastBackupRecording;
    const OrvexRuntimeChar16* broadcastBackupRecordingFolder;
    const OrvexRuntimeChar16* broadcastBackupRecordingFormat;
    uint32_t broadcastBackupAutomaticFileName;
    uint32_t reserved8;
    const OrvexRuntimeChar16* broadcastBackupFileNameTemplate;
    uint32_t broadcastBackupSegmentationMode;
    uint32_t broadcastBackupChunkDurationMinutes;
    const OrvexRuntimeChar16* broadcastEventId;
    const OrvexRuntimeChar16* broadcastEventTitle;
    const OrvexRuntimeChar16* broadcastEventDescription;
    const OrvexRuntimeChar16* broadcastEventScheduledStartUtc;
    const OrvexRuntimeChar16* broadcastEventStatus;
    const OrvexRuntimeChar16* broadcastEventPrivacyStatus;
    const OrvexRuntimeChar16* broadcastEventCategoryId;
    const OrvexRuntimeChar16* broadcastEventThumbnailUrl;
    const OrvexRuntimeChar16* broadcastEventSelectedAtUtc;
    const OrvexRuntimeChar16* streamKey;
    const OrvexRuntimeChar16* ndiGroups;
    uint32_t networkIpFamily;
    uint32_t reserved9;
    const OrvexRuntimeChar16* networkBindIpAddress;
    uint32_t networkTcpNoDelay;
    uint32_t reserved10;
    const OrvexRuntimeChar16* ristHost;
    uint32_t ristPort;
    uint32_t ristProfile;
    uint32_t ristBufferMs;
    uint32_t ristFifoSize;
    uint32_t ristPacketSize;
    uint32_t ristEncryptionKeyLength;
    uint32_t networkMode;
    uint32_t reserved11;
    const OrvexRuntimeChar16* networkHost;
    uint32_t networkPort;
    uint32_t networkLocalPort;
    uint32_t networkRtcpPort;
    uint32_t networkLocalRtcpPort;
    uint32_t networkPacketSize;
    uint32_t networkBufferSizeBytes;
    uint32_t networkTtl;
    uint32_t networkDscp;
    uint32_t networkConnectTimeoutMs;
    uint32_t networkListenTimeoutMs;
    uint32_t networkTcpKeepAlive;
    uint32_t reserved12;
    const OrvexRuntimeChar16* liveLanBindAddress;
    uint32_t liveLanPort;
    uint32_t liveLanSegmentDurationSeconds;
    uint32_t liveLanPlaylistSegmentCount;
    uint32_t liveLanMaximumClients;
    uint32_t manualMarking;
    uint32_t automaticMarking;
    uint32_t markOnMotionTemplate;
    uint32_t markOnPlatformChat;
    uint32_t markOnZoom;
    uint32_t markOnDrawing;
    uint32_t markOnDynamicImage;
    uint32_t markOnDynamicVideo;
    uint32_t markingLeadInMs;
    uint32_t markingLeadOutMs;
    uint32_t unused0;
    uint32_t recordingSpaceReclaim;
    OrvexRuntimeDirectRenderSettingsArgs directRenderSettings;
} OrvexRuntimeCoreOutputProfileMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileMutationArgs) == 808,
                            "OrvexRuntimeCoreOutputProfileMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, kind) == 32,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, renderSettingsMode) == 48,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.renderSettingsMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, renderProfileId) == 56,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.renderProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, streamingProtocol) == 120,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.streamingProtocol");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, recordVideo) == 176,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.recordVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, isoOutputMode) == 192,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.isoOutputMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, segmentationMode) == 228,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.segmentationMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, srtHost) == 240,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.srtHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, srtStreamId) == 256,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.srtStreamId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, srtExtraArguments) == 280,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.srtExtraArguments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, deckLinkDeviceName) == 304,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.deckLinkDeviceName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, deckLinkHasTimingOffset) == 352,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.deckLinkHasTimingOffset");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, priority) == 368,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.priority");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, audioOutputDeviceId) == 384,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.audioOutputDeviceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, audioTracks) == 400,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.audioTracks");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, streamDelay) == 416,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.streamDelay");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, broadcastBackupRecordingFolder) == 432,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.broadcastBackupRecordingFolder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, broadcastBackupFileNameTemplate) == 456,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.broadcastBackupFileNameTemplate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, broadcastEventId) == 472,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.broadcastEventId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, streamKey) == 544,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.streamKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, ndiGroups) == 552,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.ndiGroups");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, networkBindIpAddress) == 568,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.networkBindIpAddress");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, ristHost) == 584,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.ristHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, networkMode) == 616,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.networkMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, networkHost) == 624,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.networkHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, liveLanBindAddress) == 680,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.liveLanBindAddress");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, manualMarking) == 704,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.manualMarking");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, recordingSpaceReclaim) == 748,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.recordingSpaceReclaim");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileMutationArgs, directRenderSettings) == 752,
                            "OrvexRuntimeCoreOutputProfileMutationArgs.directRenderSettings");

/* The output is cleared with size 32 first and holds the profile's id on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_upsert_output_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileMutationArgs* args,
    OrvexRuntimeOwnedString* profileId);

/* ---- Output profile editing ------------------------------------------------------------ */

/* A new output profile of one kind in a collection. Texts not used by the kind are
 * ignored; kind 7 is refused. The Live LAN numbers (0 keeps the default) are for a
 * broadcast without an account only. */
typedef struct OrvexRuntimeCoreOutputProfileCreateArgs
{
    uint32_t size; /* 152 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required, 1 to 512 units */
    const OrvexRuntimeChar16* name;         /* required, 1 to 512 units */
    uint32_t kind;                          /* 1 to 12 but not 7 */
    uint32_t feedKind;                      /* 1 to 7 but not 5 */
    const OrvexRuntimeChar16* feedTargetId; /* null means empty */
    uint32_t priority;                      /* 0 to 100 */
    uint32_t includeAudio;                  /* 0 or 1 */
    uint32_t recordVideo;                   /* 0 or 1 */
    uint32_t fullscreen;                    /* 0 or 1 */
    const OrvexRuntimeChar16* recordingFormat;
    const OrvexRuntimeChar16* host; /* at most 4096 units */
    uint32_t port;                  /* at most 65535 */
    uint32_t srtMode;               /* 1 caller, 2 listener, 3 rendezvous */
    uint32_t networkMode;           /* 1 caller, 2 listener */
    uint32_t reserved1;
    const OrvexRuntimeChar16* monitorId; /* null or empty means "primary" */
    const OrvexRuntimeChar16* deckLinkDeviceName;
    const OrvexRuntimeChar16* deckLinkFormatCode;
    const OrvexRuntimeChar16* ndiGroups;
    const OrvexRuntimeChar16* alphaChannelMode;
    const OrvexRuntimeChar16* broadcastAccountId; /* at most 512 units */
    uint32_t liveLanSegmentDurationSeconds;
    uint32_t liveLanPlaylistSegmentCount;
    uint32_t liveLanMaximumClients;
    uint32_t reserved2;
} OrvexRuntimeCoreOutputProfileCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileCreateArgs) == 152,
                            "OrvexRuntimeCoreOutputProfileCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileCreateArgs, priority) == 40,
                            "OrvexRuntimeCoreOutputProfileCreateArgs.priority");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileCreateArgs, monitorId) == 88,
                            "OrvexRuntimeCoreOutputProfileCreateArgs.monitorId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileCreateArgs, liveLanSegmentDurationSeconds) == 136,
                            "OrvexRuntimeCoreOutputProfileCreateArgs.liveLanSegmentDurationSeconds");

/* Recording options of an edit. Flag bits: 0 record video, 1 record audio, 2 isolated
 * recording, 3 file names without spaces, 4 overwrite an existing file, 5 remux to MP4,
 * 6 reclaim the oldest recording when space runs low. */
typedef struct OrvexRuntimeCoreRecordingProfileOptionsArgs
{
    uint32_t flagMask;                          /* at most 127 */
    uint32_t flagValues;                        /* a subset of the mask */
    uint32_t segmentation;                      /* 0 unchanged, 1 continuous, 2 chunked */
    uint32_t chunkDurationMinutes;              /* 0 unchanged, at most 30 */
    const OrvexRuntimeChar16* recordingFormat;  /* null unchanged, else 1 to 32 units */
    const OrvexRuntimeChar16* isoOutputMode;    /* "SeparateFiles" or "BusMixAndSeparateFiles" */
    const OrvexRuntimeChar16* fileNameTemplate; /* 1 to 512 units, no control characters */
    const OrvexRuntimeChar16* alphaChannelMode; /* 1 to 32 units */
} OrvexRuntimeCoreRecordingProfileOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreRecordingProfileOptionsArgs) == 48,
                            "OrvexRuntimeCoreRecordingProfileOptionsArgs size");

/* One audio track change: operation 0 none, 1 add, 2 update, 3 remove. */
typedef struct OrvexRuntimeCoreOutputAudioTrackEditArgs
{
    uint32_t operation;
    uint32_t trackNumber;           /* 0 for add, 1 to 64 otherwise */
    const OrvexRuntimeChar16* name; /* null unchanged */
    uint32_t assignmentKind;        /* 0 unchanged, 1 master, 2 bus, 3 input */
    uint32_t reserved0;
    const OrvexRuntimeChar16* assignmentId; /* for a bus or an input only; a bus is "A" to "H" */
    int32_t delayMs;                        /* -1 unchanged, else 0 to 5000 */
    uint32_t reserved1;
} OrvexRuntimeCoreOutputAudioTrackEditArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputAudioTrackEditArgs) == 40,
                            "OrvexRuntimeCoreOutputAudioTrackEditArgs size");

/* Broadcast options of an edit. Flag bits: 0 stream delay, 1 keep the delay on
 * reconnect, 2 backup recording, 3 automatic backup file name, 4 low-space reclaim. */
typedef struct OrvexRuntimeCoreBroadcastProfileOptionsArgs
{
    uint32_t flagMask;           /* at most 31 */
    uint32_t flagValues;         /* a subset of the mask */
    uint32_t streamDelayMs;      /* 0 unchanged, else 1000 to 300000 */
    uint32_t backupSegmentation; /* 0 unchanged, 1 continuous, 2 chunked */
    uint32_t backupChunkMinutes; /* 0 unchanged, at most 30 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* backupRecordingFormat;  /* null unchanged, else 1 to 32 units */
    const OrvexRuntimeChar16* backupFileNameTemplate; /* null unchanged; empty clears it */
} OrvexRuntimeCoreBroadcastProfileOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBroadcastProfileOptionsArgs) == 40,
                            "OrvexRuntimeCoreBroadcastProfileOptionsArgs size");

/* Monitor (kind 3) or NDI (kind 5) options; kind 0 carries none. */
typedef struct OrvexRuntimeCoreExternalOutputOptionsArgs
{
    uint32_t kind;
    uint32_t reserved0;
    const OrvexRuntimeChar16* monitorId;
    const OrvexRuntimeChar16* audioOutputDeviceId;
    uint32_t fullscreen; /* 0 unchanged, 1 off, 2 on */
    uint32_t reserved1;
    const OrvexRuntimeChar16* ndiGroups; /* at most 255 units; empty clears the groups */
    const OrvexRuntimeChar16* alphaChannelMode;
} OrvexRuntimeCoreExternalOutputOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreExternalOutputOptionsArgs) == 48,
                            "OrvexRuntimeCoreExternalOutputOptionsArgs size");

/* DeckLink options of an edit; every text is null unchanged, else at most 512 units
 * without control characters. */
typedef struct OrvexRuntimeCoreDeckLinkOutputOptionsArgs
{
    const OrvexRuntimeChar16* deviceName;
    const OrvexRuntimeChar16* formatCode;
    const OrvexRuntimeChar16* duplexMode;
    const OrvexRuntimeChar16* sdiLinkMode;
    const OrvexRuntimeChar16* squareDivisionMode;
    const OrvexRuntimeChar16* levelAMode;
    uint32_t timingOffsetEnabled; /* 0 unchanged, 1 off, 2 on */
    uint32_t timingOffsetGiven;   /* 1 when timingOffsetPixels is given */
    int32_t timingOffsetPixels;
    uint32_t reserved0;
} OrvexRuntimeCoreDeckLinkOutputOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDeckLinkOutputOptionsArgs) == 64,
                            "OrvexRuntimeCoreDeckLinkOutputOptionsArgs size");

/* Transport options: kind 0 none, 1 MPEG-TS network (16 entries at most), 2 SRT (6),
 * 3 RIST (7), 4 RTMP (3). Entries are Boolean, Int64 or Text setting records. */
typedef struct OrvexRuntimeCoreOutputTransportOptionsArgs
{
    uint32_t kind;
    uint32_t reserved0;
    const struct OrvexRuntimeCoreSourceSettingArg* entries;
    uint64_t entryCount;
} OrvexRuntimeCoreOutputTransportOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputTransportOptionsArgs) == 24,
                            "OrvexRuntimeCoreOutputTransportOptionsArgs size");

/* A sparse change of one output profile: null texts, zero numbers and clear masks leave
 * their fields unchanged (priority uses -1); at least one thing must change. */
typedef struct OrvexRuntimeCoreOutputProfileEditArgs
{
    uint32_t size; /* 344 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* profileId;    /* required */
    const OrvexRuntimeChar16* name;         /* null unchanged, else 1 to 512 units */
    int64_t priority;                       /* -1 unchanged, else 0 to 100 */
    uint32_t feedKind;                      /* 0 unchanged, else 1 to 7 but not 5 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* feedTargetId;       /* non-empty exactly for feed kinds 3 and 4 */
    const OrvexRuntimeChar16* liveLanBindAddress; /* null unchanged, else 1 to 64 units */
    uint32_t liveLanPort;
    uint32_t liveLanSegmentDurationSeconds;
    uint32_t liveLanPlaylistSegmentCount;
    uint32_t liveLanMaximumClients;
    OrvexRuntimeCoreRecordingProfileOptionsArgs recording;
    OrvexRuntimeCoreOutputAudioTrackEditArgs audioTrack;
    OrvexRuntimeCoreBroadcastProfileOptionsArgs broadcast;
    OrvexRuntimeCoreExternalOutputOptionsArgs external;
    OrvexRuntimeCoreDeckLinkOutputOptionsArgs deckLink;
    OrvexRuntimeCoreOutputTransportOptionsArgs transport;
} OrvexRuntimeCoreOutputProfileEditArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileEditArgs) == 344,
                            "OrvexRuntimeCoreOutputProfileEditArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, recording) == 80,
                            "OrvexRuntimeCoreOutputProfileEditArgs.recording");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, audioTrack) == 128,
                            "OrvexRuntimeCoreOutputProfileEditArgs.audioTrack");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, broadcast) == 168,
                            "OrvexRuntimeCoreOutputProfileEditArgs.broadcast");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, external) == 208,
                            "OrvexRuntimeCoreOutputProfileEditArgs.external");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, deckLink) == 256,
                            "OrvexRuntimeCoreOutputProfileEditArgs.deckLink");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileEditArgs, transport) == 320,
                            "OrvexRuntimeCoreOutputProfileEditArgs.transport");

/* Marking flags and buffers. Mask bits 0 to 7: manual marking, automatic marking, and
 * marks on a motion template, platform chat, zoom, drawing, dynamic image and dynamic
 * video; bit 8 the beginning buffer given, bit 9 the end buffer given. */
typedef struct OrvexRuntimeCoreOutputProfileMarkingArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId;
    const OrvexRuntimeChar16* profileId;
    uint32_t presenceMask;      /* 1 to 1023 */
    uint32_t flagValues;        /* bits 0 to 7, only where masked */
    uint32_t beginningBufferMs; /* at most 600000 */
    uint32_t endBufferMs;       /* at most 600000 */
} OrvexRuntimeCoreOutputProfileMarkingArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileMarkingArgs) == 40,
                            "OrvexRuntimeCoreOutputProfileMarkingArgs size");

/* Where an output takes its render settings: mode 0 the layout's, 1 a saved render
 * profile, 2 custom presets and direct settings. */
typedef struct OrvexRuntimeCoreOutputProfileRenderArgs
{
    uint32_t size; /* 136 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId;
    const OrvexRuntimeChar16* profileId;
    uint32_t renderSettingsMode;
    uint32_t reserved1;
    const OrvexRuntimeChar16* renderProfileId; /* non-empty exactly in mode 1 */
    const OrvexRuntimeChar16* videoPresetId;
    const OrvexRuntimeChar16* audioPresetId;
    const OrvexRuntimeChar16* codecProfileId;
    const OrvexRuntimeChar16* videoColorProfileId;
    const OrvexRuntimeChar16* resizePolicyId;
    OrvexRuntimeDirectRenderSettingsArgs directRenderSettings;
} OrvexRuntimeCoreOutputProfileRenderArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileRenderArgs) == 136,
                            "OrvexRuntimeCoreOutputProfileRenderArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileRenderArgs, directRenderSettings) == 80,
                            "OrvexRuntimeCoreOutputProfileRenderArgs.directRenderSettings");

/* The output is cleared with size 32 first and holds the new profile's id on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_output_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileCreateArgs* args,
    OrvexRuntimeOwnedString* profileId);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_edit_output_profile(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileEditArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_output_profile_marking(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileMarkingArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_output_profile_render(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileRenderArgs* args);
/* Deletes the profile wherever it is; the id is looked up trimmed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_output_profile(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeCoreEntityIdArgs* args);
/* Deletes the profile of the given (active) collection; both ids 1 to 512 units. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_output_profile_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* collectionId, const OrvexRuntimeChar16* profileId);

/* ---- Render profiles and layout presets ---------------------------------------------- */

/* mode 0: a complete profile (the name and the five preset ids required); mode 1: a
 * change of the given fields of the profile `id` (or of a new one). A null or empty id
 * creates a profile. Texts are at most 512 units. */
typedef struct OrvexRuntimeCoreRenderProfileMutationArgs
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* videoPresetId;
    const OrvexRuntimeChar16* audioPresetId;
    const OrvexRuntimeChar16* codecProfileId;
    const OrvexRuntimeChar16* videoColorProfileId;
    const OrvexRuntimeChar16* resizePolicyId;
    uint32_t mode;
    uint32_t reserved1;
    OrvexRuntimeDirectRenderSettingsArgs directRenderSettings;
} OrvexRuntimeCoreRenderProfileMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreRenderProfileMutationArgs) == 128,
                            "OrvexRuntimeCoreRenderProfileMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileMutationArgs, mode) == 64,
                            "OrvexRuntimeCoreRenderProfileMutationArgs.mode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileMutationArgs, directRenderSettings) == 72,
                            "OrvexRuntimeCoreRenderProfileMutationArgs.directRenderSettings");

/* A custom preset: kind 1 layout type, 2 video, 3 audio, 4 codec, 5 colour, 6 resize
 * (any other kind is 2). mode 0: complete (name and details required); mode 1: a
 * change. */
typedef struct OrvexRuntimeCoreLayoutPresetMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t kind;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* details;
    int32_t layoutType;
    uint32_t width;
    uint32_t height;
    uint32_t frameRate;
    uint32_t mode;
    uint32_t reserved0;
} OrvexRuntimeCoreLayoutPresetMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutPresetMutationArgs) == 56,
                            "OrvexRuntimeCoreLayoutPresetMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetMutationArgs, layoutType) == 32,
                            "OrvexRuntimeCoreLayoutPresetMutationArgs.layoutType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetMutationArgs, mode) == 48,
                            "OrvexRuntimeCoreLayoutPresetMutationArgs.mode");

typedef struct OrvexRuntimeCoreLayoutPresetDeleteArgs
{
    uint32_t size; /* 24 */
    uint32_t kind;
    const OrvexRuntimeChar16* id; /* required */
    uint64_t reserved0;
} OrvexRuntimeCoreLayoutPresetDeleteArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutPresetDeleteArgs) == 24,
                            "OrvexRuntimeCoreLayoutPresetDeleteArgs size");

/* The outputs are cleared with size 32 first and filled on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_upsert_render_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreRenderProfileMutationArgs* args,
    OrvexRuntimeOwnedString* profileId);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_render_profile(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_refresh_default_render_profiles(OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* message);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_upsert_layout_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutPresetMutationArgs* args,
    OrvexRuntimeOwnedString* presetId);
/* A video to resize preset that a designer setting still selects is refused. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_layout_preset(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutPresetDeleteArgs* args);

/* A proposed track list for an output kind (1 to 12 except 7) and recording format. */
typedef struct OrvexRuntimeCoreOutputAudioPlanQueryArgs
{
    uint32_t size; /* 40 */
    uint32_t outputKind;
    const OrvexRuntimeChar16* recordingFormat;         /* required */
    const OrvexRuntimeCoreOutputAudioTrackArg* tracks; /* required */
    uint64_t trackCount;
    uint64_t reserved0; /* not read */ /* 1 to 64 */
} OrvexRuntimeCoreOutputAudioPlanQueryArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputAudioPlanQueryArgs) == 40,
                            "OrvexRuntimeCoreOutputAudioPlanQueryArgs size");

/* How the tracks would be delivered: mode 1 master mix only, 2 separate tracks, 3
 * interleaved; the capacity of the destination; the counts of requested, distinct,
 * separate, interleaved and duplicate tracks; whether the plan fell back to the master
 * mix and whether a mix is among several tracks. */
typedef struct OrvexRuntimeCoreOutputAudioPlanView
{
    uint32_t size; /* 52 */
    uint32_t mode;
    uint32_t variant;
    uint32_t maximumTrackCount; /* 64 */
    uint32_t trackCapacity;
    uint32_t requestedTrackCount;
    uint32_t distinctTrackCount;
    uint32_t streamCount;
    uint32_t interleavedTrackCount;
    uint32_t duplicateTrackCount;
    uint32_t fellBackToMasterMix;
    uint32_t mixAmongSeveral;
    uint32_t reserved0;
} OrvexRuntimeCoreOutputAudioPlanView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputAudioPlanView) == 52,
                            "OrvexRuntimeCoreOutputAudioPlanView size");

/* The view is cleared with size 52 first; nothing is stored. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_resolve_output_audio_plan(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputAudioPlanQueryArgs* query,
    OrvexRuntimeCoreOutputAudioPlanView* view);

/* ---- Dynamic content ------------------------------------------------------------------ */

/* Content kinds: 1 text, 2 image, 3 video, 4 a file the kind of which its extension
 * decides. Reserved fields must be 0. */
typedef struct OrvexRuntimeDynamicContentSnapshotArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicContentSnapshotArgs;

typedef struct OrvexRuntimeDynamicContentAddArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    uint32_t contentKind; /* 1 to 4 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* contentPath; /* required and non-empty unless the kind is 1 */
    const OrvexRuntimeChar16* textContent; /* required and non-empty for kind 1 */
    uint32_t reserved2;
    uint32_t reserved3;
} OrvexRuntimeDynamicContentAddArgs;

typedef struct OrvexRuntimeDynamicContentUpdateArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* itemId;
    uint32_t contentKind; /* 1 or 2 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* contentPath; /* required and non-empty for kind 2 */
    const OrvexRuntimeChar16* textContent; /* required and non-empty for kind 1 */
    uint32_t reserved2;
    uint32_t reserved3;
} OrvexRuntimeDynamicContentUpdateArgs;

typedef struct OrvexRuntimeDynamicContentAddBatchArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    uint32_t contentKind; /* 2, 3 or 4 */
    uint32_t reserved1;
    const OrvexRuntimeTextView* paths; /* required; each view of size 24, none empty */
    uint64_t pathCount;                /* 1 to 4096 */
    uint32_t reserved2;
    uint32_t reserved3;
} OrvexRuntimeDynamicContentAddBatchArgs;

typedef struct OrvexRuntimeDynamicContentAddBatchResult
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    uint64_t itemsAdded;
    uint64_t filesSkipped; /* already present or repeated in the batch */
} OrvexRuntimeDynamicContentAddBatchResult;

/* Both points at least 0; both 0 is the whole clip, else out must exceed in. */
typedef struct OrvexRuntimeDynamicVideoRangeUpdateArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* itemId;
    int64_t inPointNanoseconds;
    int64_t outPointNanoseconds;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicVideoRangeUpdateArgs;

typedef struct OrvexRuntimeDynamicContentDeleteArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* itemId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicContentDeleteArgs;

/* Mode 0 activates itemId; bit 0 steps forward, bit 1 backward (not both), bit 2 wraps
 * around at the ends. A step takes an empty item id. */
typedef struct OrvexRuntimeDynamicContentSetActiveArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* itemId; /* required, may be empty */
    uint32_t mode;
    uint32_t reserved1;
} OrvexRuntimeDynamicContentSetActiveArgs;

typedef struct OrvexRuntimeDynamicContentReorderArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* itemId;
    const OrvexRuntimeChar16* targetItemId;
    uint32_t placement; /* 1 before the target, 2 after it */
    uint32_t reserved1;
} OrvexRuntimeDynamicContentReorderArgs;

/* Operation 1 creates a group named groupName, 2 renames groupId, 3 deletes it keeping its
 * items, 4 moves the listed items (1 to 256 units each) into it. */
typedef struct OrvexRuntimeDynamicContentGroupArgs
{
    uint32_t size; /* 48 */
    uint32_t operation;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* groupId;
    const OrvexRuntimeChar16* groupName;
    const OrvexRuntimeTextView* itemIds;
    uint64_t itemIdCount; /* 0 to 10000 */
} OrvexRuntimeDynamicContentGroupArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentSnapshotArgs) == 24,
                            "OrvexRuntimeDynamicContentSnapshotArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentAddArgs) == 48, "OrvexRuntimeDynamicContentAddArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentUpdateArgs) == 48,
                            "OrvexRuntimeDynamicContentUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentAddBatchArgs) == 48,
                            "OrvexRuntimeDynamicContentAddBatchArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentAddBatchResult) == 24,
                            "OrvexRuntimeDynamicContentAddBatchResult size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicVideoRangeUpdateArgs) == 40,
                            "OrvexRuntimeDynamicVideoRangeUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentDeleteArgs) == 24,
                            "OrvexRuntimeDynamicContentDeleteArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentSetActiveArgs) == 32,
                            "OrvexRuntimeDynamicContentSetActiveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentReorderArgs) == 40,
                            "OrvexRuntimeDynamicContentReorderArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentGroupArgs) == 48,
                            "OrvexRuntimeDynamicContentGroupArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupArgs, itemIds) == 32,
                            "OrvexRuntimeDynamicContentGroupArgs.itemIds");

/* The snapshot's size is checked; whatever it held before is overwritten. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_content_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentSnapshotArgs* args,
    OrvexRuntimeDynamicContentSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_dynamic_content_snapshot_dispose(OrvexRuntimeDynamicContentSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dynamic_content_add_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentAddArgs* args);
/* The result is filled on success only. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dynamic_content_add_items(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentAddBatchArgs* args,
                                        OrvexRuntimeDynamicContentAddBatchResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dynamic_content_update_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_video_update_range(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicVideoRangeUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dynamic_content_delete_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentDeleteArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_content_set_active_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentSetActiveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_content_reorder_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentReorderArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dynamic_content_mutate_group(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentGroupArgs* args);

/* ---- Dynamic media templates ------------------------------------------------------------ */

/* One motion template assigned to a dynamic image or video source ("dmt" ids). */
typedef struct OrvexRuntimeDynamicMediaTemplateView
{
    uint32_t size; /* 160 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView templateId;
    OrvexRuntimeTextView name;
    int64_t displayOrder;
    OrvexRuntimeTextView createdUtc;
    OrvexRuntimeTextView updatedUtc;
} OrvexRuntimeDynamicMediaTemplateView;

typedef struct OrvexRuntimeDynamicMediaTemplateFieldValueView
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    OrvexRuntimeTextView contentItemId;
    OrvexRuntimeTextView assignmentId;
    OrvexRuntimeTextView fieldKey;
    OrvexRuntimeTextView fieldValue;
    OrvexRuntimeTextView updatedUtc;
} OrvexRuntimeDynamicMediaTemplateFieldValueView;

typedef struct OrvexRuntimeDynamicMediaTemplateLayoutStateView
{
    uint32_t size; /* 152 */
    uint32_t reserved0;
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView assignmentId;
    double x;
    double y;
    double scaleX;
    double scaleY;
    double rotationDegrees;
    uint32_t visible;
    uint32_t reserved1;
    OrvexRuntimeTextView updatedUtc;
} OrvexRuntimeDynamicMediaTemplateLayoutStateView;

typedef struct OrvexRuntimeDynamicMediaTemplateSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeDynamicMediaTemplateView* items;
    uint64_t itemCount;
    void* owner;
} OrvexRuntimeDynamicMediaTemplateSnapshot;

typedef struct OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeDynamicMediaTemplateFieldValueView* items;
    uint64_t itemCount;
    void* owner;
} OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot;

typedef struct OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeDynamicMediaTemplateLayoutStateView* items;
    uint64_t itemCount;
    void* owner;
} OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot;

/* Every text below is required and non-empty unless noted; reserved fields must be 0. */
typedef struct OrvexRuntimeDynamicMediaTemplateSnapshotArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateSnapshotArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateAddArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* templateId;
    const OrvexRuntimeChar16* name;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateAddArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateUpdateArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* assignmentId;
    const OrvexRuntimeChar16* templateId;
    const OrvexRuntimeChar16* name;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateUpdateArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateDeleteArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* assignmentId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateDeleteArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* contentItemId;
    const OrvexRuntimeChar16* assignmentId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateFieldValueArg
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* key;   /* non-empty */
    const OrvexRuntimeChar16* value; /* null is empty */
} OrvexRuntimeDynamicMediaTemplateFieldValueArg;

typedef struct OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* contentItemId;
    const OrvexRuntimeChar16* assignmentId;
    const OrvexRuntimeDynamicMediaTemplateFieldValueArg* values;
    uint64_t valueCount; /* 0 to 4096; a nonzero count needs the array */
    uint32_t visible;    /* 0 or 1 */
    uint32_t reserved1;
} OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateContentStateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* contentItemId;
    const OrvexRuntimeChar16* assignmentId;
    uint32_t visible; /* 0 or 1; checked but not read by the get export */
    uint32_t reserved1;
} OrvexRuntimeDynamicMediaTemplateContentStateArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateContentState
{
    uint32_t size; /* 8 */
    uint32_t visible;
} OrvexRuntimeDynamicMediaTemplateContentState;

typedef struct OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;
    const OrvexRuntimeChar16* sourceId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs;

/* The five reals must be finite. */
typedef struct OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* assignmentId;
    double x;
    double y;
    double scaleX;
    double scaleY;
    double rotationDegrees;
    uint32_t visible; /* 0 or 1 */
    uint32_t reserved1;
} OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs;

typedef struct OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* assignmentId;
    uint32_t reserved1;
    uint32_t reserved2;
} OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateView) == 160,
                            "OrvexRuntimeDynamicMediaTemplateView size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateFieldValueView) == 128,
                            "OrvexRuntimeDynamicMediaTemplateFieldValueView size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateLayoutStateView) == 152,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicMediaTemplateLayoutStateView, visible) == 120,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateView.visible");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateSnapshot) == 32,
                            "OrvexRuntimeDynamicMediaTemplateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot) == 32,
                            "OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot) == 32,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateSnapshotArgs) == 24,
                            "OrvexRuntimeDynamicMediaTemplateSnapshotArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateAddArgs) == 40,
                            "OrvexRuntimeDynamicMediaTemplateAddArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateUpdateArgs) == 40,
                            "OrvexRuntimeDynamicMediaTemplateUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateDeleteArgs) == 24,
                            "OrvexRuntimeDynamicMediaTemplateDeleteArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs) == 32,
                            "OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateFieldValueArg) == 24,
                            "OrvexRuntimeDynamicMediaTemplateFieldValueArg size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs) == 48,
                            "OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateContentStateArgs) == 32,
                            "OrvexRuntimeDynamicMediaTemplateContentStateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateContentState) == 8,
                            "OrvexRuntimeDynamicMediaTemplateContentState size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs) == 32,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs) == 80,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs, visible) == 72,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs.visible");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs) == 40,
                            "OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs size");

/* Snapshots are checked for their size only; whatever they held before is overwritten. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_dynamic_media_template_snapshot_dispose(OrvexRuntimeDynamicMediaTemplateSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_add(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateAddArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_delete(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateDeleteArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_dynamic_media_template_field_value_snapshot_dispose(
    OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args,
    OrvexRuntimeDynamicMediaTemplateContentState* state);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_states_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_dynamic_media_template_layout_state_snapshot_dispose(
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_upsert(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_delete(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs* args);

#endif
