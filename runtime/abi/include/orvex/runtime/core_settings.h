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

#endif
