#ifndef ORVEX_RUNTIME_CORE_EDITS_H
#define ORVEX_RUNTIME_CORE_EDITS_H

/* Editing the show: scenes, their notes, sources created in scenes and the flags of
 * scene items.
 *
 * Every export takes the runtime handle first and returns a status. Argument records
 * are size-first and refused with code 1 unless their size is exact; their texts are
 * zero-terminated UTF-16 pointers, and a text called required must not be null.
 * Record checks come before the handle is resolved, so a bad record is reported even
 * with a stale handle. A successful edit is saved, brought into the running engine and
 * announced with event 3 (state changed); the edit history steps back over it. */

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_settings.h"

/* The parent (for scenes: the collection) and the name of a new child. */
typedef struct OrvexRuntimeCoreChildNameArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* parentId; /* required */
    const OrvexRuntimeChar16* name;     /* required */
    uint32_t options;                   /* not read by the scene create */
    uint32_t reserved1;
} OrvexRuntimeCoreChildNameArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreChildNameArgs) == 32, "OrvexRuntimeCoreChildNameArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChildNameArgs, parentId) == 8,
                            "OrvexRuntimeCoreChildNameArgs.parentId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChildNameArgs, name) == 16, "OrvexRuntimeCoreChildNameArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChildNameArgs, options) == 24,
                            "OrvexRuntimeCoreChildNameArgs.options");

/* Move kinds: one place towards the start, one towards the end, to the start, to the end. */
#define ORVEX_RUNTIME_CORE_MOVE_EARLIER 1u
#define ORVEX_RUNTIME_CORE_MOVE_LATER 2u
#define ORVEX_RUNTIME_CORE_MOVE_FIRST 3u
#define ORVEX_RUNTIME_CORE_MOVE_LAST 4u

typedef struct OrvexRuntimeCoreMoveArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id; /* required */
    uint32_t moveKind;            /* 1 to 4 */
    uint32_t reserved1;
} OrvexRuntimeCoreMoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMoveArgs) == 24, "OrvexRuntimeCoreMoveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveArgs, id) == 8, "OrvexRuntimeCoreMoveArgs.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveArgs, moveKind) == 16, "OrvexRuntimeCoreMoveArgs.moveKind");

/* Bits of OrvexRuntimeCoreSceneCreateArgs.createOptions; bits 5, 30 and 31 must be 0. */
#define ORVEX_RUNTIME_SCENE_CREATE_EXCLUDE_FROM_OVERLAYS 0x1u
#define ORVEX_RUNTIME_SCENE_CREATE_EXCLUDE_FROM_UNDERLAYS 0x2u
#define ORVEX_RUNTIME_SCENE_CREATE_FLEXY 0x4u
#define ORVEX_RUNTIME_SCENE_CREATE_CENTER_AND_FIT 0x8u
#define ORVEX_RUNTIME_SCENE_CREATE_REFUSE_DROPS 0x10u
#define ORVEX_RUNTIME_SCENE_CREATE_RESERVED_MASK 0xC0000020u
#define ORVEX_RUNTIME_SCENE_CREATE_AUTO_ARRANGE_SHIFT 6u /* 2 bits: 0 off, 1 to 3 */
#define ORVEX_RUNTIME_SCENE_CREATE_MARGIN_SHIFT 8u       /* 11 bits */
#define ORVEX_RUNTIME_SCENE_CREATE_PADDING_SHIFT 19u     /* 11 bits */

typedef struct OrvexRuntimeCoreSceneCreateArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* name;         /* required */
    uint32_t sceneType;                     /* 0 to 3 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* transitionId; /* optional: null means none */
    uint32_t allowCardPreview;
    uint32_t allowHoverPreview;
    uint32_t allowSourceCardPreview;
    uint32_t allowSourceHoverPreview;
    uint32_t createOptions;
    uint32_t reserved2;
} OrvexRuntimeCoreSceneCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneCreateArgs) == 64, "OrvexRuntimeCoreSceneCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneCreateArgs, sceneType) == 24,
                            "OrvexRuntimeCoreSceneCreateArgs.sceneType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneCreateArgs, transitionId) == 32,
                            "OrvexRuntimeCoreSceneCreateArgs.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneCreateArgs, createOptions) == 56,
                            "OrvexRuntimeCoreSceneCreateArgs.createOptions");

typedef struct OrvexRuntimeCoreSceneBoolArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId; /* required */
    uint32_t value;                    /* non-zero means true */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneBoolArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneBoolArgs) == 24, "OrvexRuntimeCoreSceneBoolArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneBoolArgs, value) == 16,
                            "OrvexRuntimeCoreSceneBoolArgs.value");

typedef struct OrvexRuntimeCoreSceneListColorArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId; /* required, not empty */
    const OrvexRuntimeChar16* color;   /* optional: null or empty clears the colour */
    uint32_t reserved;                 /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneListColorArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneListColorArgs) == 32,
                            "OrvexRuntimeCoreSceneListColorArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneListColorArgs, reserved) == 24,
                            "OrvexRuntimeCoreSceneListColorArgs.reserved");

/* Owners of a note. */
#define ORVEX_RUNTIME_NOTE_OWNER_SCENE 1u
#define ORVEX_RUNTIME_NOTE_OWNER_SOURCE 2u
#define ORVEX_RUNTIME_NOTE_OWNER_DYNAMIC_CONTENT_ITEM 3u

typedef struct OrvexRuntimeCoreSceneSourceNoteArgs
{
    uint32_t size; /* 24 */
    uint32_t ownerKind;
    const OrvexRuntimeChar16* ownerId; /* required */
    uint32_t reserved;                 /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneSourceNoteArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneSourceNoteArgs) == 24,
                            "OrvexRuntimeCoreSceneSourceNoteArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSourceNoteArgs, ownerId) == 8,
                            "OrvexRuntimeCoreSceneSourceNoteArgs.ownerId");

typedef struct OrvexRuntimeCoreSceneSourceNoteMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t ownerKind;
    const OrvexRuntimeChar16* ownerId;           /* required */
    const OrvexRuntimeChar16* richTextRtfBase64; /* required, may be empty */
    const OrvexRuntimeChar16* plainText;         /* required, may be empty */
    uint32_t cursorPosition;
    uint32_t isLocked;           /* 0 or 1 */
    double verticalScrollOffset; /* finite, not below zero */
    uint32_t reserved0;          /* must be 0 */
    uint32_t reserved1;          /* must be 0 */
} OrvexRuntimeCoreSceneSourceNoteMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneSourceNoteMutationArgs) == 56,
                            "OrvexRuntimeCoreSceneSourceNoteMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSourceNoteMutationArgs, cursorPosition) == 32,
                            "OrvexRuntimeCoreSceneSourceNoteMutationArgs.cursorPosition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSourceNoteMutationArgs, verticalScrollOffset) == 40,
                            "OrvexRuntimeCoreSceneSourceNoteMutationArgs.verticalScrollOffset");

/* Filled by the read; the texts stay valid until the dispose. */
typedef struct OrvexRuntimeCoreSceneSourceNoteSnapshot
{
    uint32_t size; /* 64 */
    uint32_t ownerKind;
    const OrvexRuntimeChar16* ownerId;
    const OrvexRuntimeChar16* richTextRtfBase64;
    const OrvexRuntimeChar16* plainText;
    uint32_t cursorPosition;
    uint32_t isLocked;
    double verticalScrollOffset;
    uint64_t reserved;
    void* owner; /* the runtime's; never touch */
} OrvexRuntimeCoreSceneSourceNoteSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneSourceNoteSnapshot) == 64,
                            "OrvexRuntimeCoreSceneSourceNoteSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSourceNoteSnapshot, verticalScrollOffset) == 40,
                            "OrvexRuntimeCoreSceneSourceNoteSnapshot.verticalScrollOffset");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneSourceNoteSnapshot, owner) == 56,
                            "OrvexRuntimeCoreSceneSourceNoteSnapshot.owner");

/* A source outside any scene: its type name (exact, as the source type catalog spells
 * it) and its display name, both required. */
typedef struct OrvexRuntimeCoreSourceCreateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* typeName;
    const OrvexRuntimeChar16* name;
    uint64_t reserved1; /* not read */
} OrvexRuntimeCoreSourceCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceCreateArgs) == 32, "OrvexRuntimeCoreSourceCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceCreateArgs, name) == 16,
                            "OrvexRuntimeCoreSourceCreateArgs.name");

/* Setting value kinds. */
#define ORVEX_RUNTIME_CORE_SETTING_BOOLEAN 1u
#define ORVEX_RUNTIME_CORE_SETTING_INT64 2u
#define ORVEX_RUNTIME_CORE_SETTING_DOUBLE 3u
#define ORVEX_RUNTIME_CORE_SETTING_TEXT 4u
#define ORVEX_RUNTIME_CORE_SETTING_SECRET 5u /* textValue is the id of a protected secret */

/* One source setting; elements of an array lie 56 bytes apart. Every value member is
 * kept whatever the kind; a null textValue reads as the empty text. */
typedef struct OrvexRuntimeCoreSourceSettingArg
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* key; /* required; may be empty */
    uint32_t kind;
    uint32_t booleanValue;
    int64_t int64Value;
    double doubleValue;
    const OrvexRuntimeChar16* textValue;
    uint64_t reserved1; /* not read */
} OrvexRuntimeCoreSourceSettingArg;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingArg) == 56, "OrvexRuntimeCoreSourceSettingArg size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingArg, kind) == 16,
                            "OrvexRuntimeCoreSourceSettingArg.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingArg, textValue) == 40,
                            "OrvexRuntimeCoreSourceSettingArg.textValue");

/* A source outside any scene with its first settings; `settings` may be null only when
 * `settingCount` is 0. The array is checked before the handle. */
typedef struct OrvexRuntimeCoreSourceCreateSettingsArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* typeName; /* required */
    const OrvexRuntimeChar16* name;     /* required */
    uint32_t hiddenInMixer;             /* non-zero: starts hidden in the audio mixer */
    uint32_t reserved1;
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint64_t reserved2; /* not read */
} OrvexRuntimeCoreSourceCreateSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceCreateSettingsArgs) == 56,
                            "OrvexRuntimeCoreSourceCreateSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceCreateSettingsArgs, hiddenInMixer) == 24,
                            "OrvexRuntimeCoreSourceCreateSettingsArgs.hiddenInMixer");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceCreateSettingsArgs, settings) == 32,
                            "OrvexRuntimeCoreSourceCreateSettingsArgs.settings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceCreateSettingsArgs, settingCount) == 40,
                            "OrvexRuntimeCoreSourceCreateSettingsArgs.settingCount");

/* Settings update options: merge into the stored list (else replace it), and accept
 * only the text content of a Text source that does not read a file (needs merge). */
#define ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE 0x1u
#define ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_TEXT_CONTENT_ONLY 0x2u

typedef struct OrvexRuntimeCoreSourceSettingsArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId; /* required */
    const OrvexRuntimeCoreSourceSettingArg* settings; /* may be null only when settingCount is 0 */
    uint64_t settingCount;
    uint32_t options;
    uint32_t reserved1;
} OrvexRuntimeCoreSourceSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsArgs) == 40, "OrvexRuntimeCoreSourceSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingsArgs, settingCount) == 24,
                            "OrvexRuntimeCoreSourceSettingsArgs.settingCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingsArgs, options) == 32,
                            "OrvexRuntimeCoreSourceSettingsArgs.options");

/* A plain credential (an SRT passphrase, a RIST secret, a network input's
 * authentication secret) is sealed and the source keeps only the secret's id; the
 * runtime's copies of the plain value are wiped before the call returns. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_source_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_source(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreSourceCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_source_with_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceCreateSettingsArgs* args);
/* `id` the source, `name` its new name; `options` is not read. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_source(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeCoreEntityNameArgs* args);
/* A group, virtual set or multilayer source: `id`, its new `name`, `options` 0.
 * `singleActiveSource` 1 shows one child at a time, 0 any number; 2 or more is refused
 * before the record is read. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_source_group_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args, uint32_t singleActiveSource);

/* A new source of `sourceType` (also its provider key) placed in a scene. */
typedef struct OrvexRuntimeCoreSourceInSceneCreateArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;    /* required */
    const OrvexRuntimeChar16* layoutId;   /* required */
    const OrvexRuntimeChar16* sourceType; /* required */
    const OrvexRuntimeChar16* name;       /* required */
    uint32_t enabled;
    uint32_t reserved1;
} OrvexRuntimeCoreSourceInSceneCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceInSceneCreateArgs) == 48,
                            "OrvexRuntimeCoreSourceInSceneCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceInSceneCreateArgs, enabled) == 40,
                            "OrvexRuntimeCoreSourceInSceneCreateArgs.enabled");

/* One scene item, named by its scene and its id. */
typedef struct OrvexRuntimeCoreSceneItemArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* layoutId;    /* required where the export says */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t flags;                        /* bit 0: the item must be in the active collection */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemArgs) == 40, "OrvexRuntimeCoreSceneItemArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemArgs, flags) == 32,
                            "OrvexRuntimeCoreSceneItemArgs.flags");

typedef struct OrvexRuntimeCoreSceneItemBoolArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* layoutId;    /* required by enabled and locked; not read by hide in mixer */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t value;                        /* non-zero means true */
    uint32_t requireActiveCollection;      /* bit 0; not read by hide in mixer */
} OrvexRuntimeCoreSceneItemBoolArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemBoolArgs) == 40, "OrvexRuntimeCoreSceneItemBoolArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoolArgs, value) == 32,
                            "OrvexRuntimeCoreSceneItemBoolArgs.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoolArgs, requireActiveCollection) == 36,
                            "OrvexRuntimeCoreSceneItemBoolArgs.requireActiveCollection");

/* The geometry of a scene item in one layout. sizeX and sizeY are drawn sizes in
 * layout pixels when their magnitude is above 1; 1 or less stands for the natural size,
 * and a negative value mirrors. The get export writes the drawn size back. */
typedef struct OrvexRuntimeCoreSceneItemTransformArgs
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required: id or name */
    const OrvexRuntimeChar16* layoutId;    /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t transformSize;                /* 48 */
    uint32_t reserved1;
    double x;
    double y;
    double sizeX;
    double sizeY;
    double rotationDegrees;
    uint64_t unused;
} OrvexRuntimeCoreSceneItemTransformArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTransformArgs) == 88,
                            "OrvexRuntimeCoreSceneItemTransformArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformArgs, transformSize) == 32,
                            "OrvexRuntimeCoreSceneItemTransformArgs.transformSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformArgs, rotationDegrees) == 72,
                            "OrvexRuntimeCoreSceneItemTransformArgs.rotationDegrees");

/* Pixels cut from each edge of the natural picture, rounded to whole pixels. */
typedef struct OrvexRuntimeCoreSceneItemCropArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* layoutId;    /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t cropSize;                     /* 40 */
    uint32_t reserved1;
    double cropLeft;
    double cropTop;
    double cropRight;
    double cropBottom;
    uint64_t unused;
} OrvexRuntimeCoreSceneItemCropArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemCropArgs) == 80, "OrvexRuntimeCoreSceneItemCropArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropArgs, cropLeft) == 40,
                            "OrvexRuntimeCoreSceneItemCropArgs.cropLeft");

typedef struct OrvexRuntimeCoreSceneItemTransformCropArgs
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* layoutId;    /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t transformSize;                /* 48 */
    uint32_t reserved1;
    double x;
    double y;
    double sizeX;
    double sizeY;
    double rotationDegrees;
    uint32_t cropSize; /* 40 */
    uint32_t reserved2;
    double cropLeft;
    double cropTop;
    double cropRight;
    double cropBottom;
    uint64_t unused;
} OrvexRuntimeCoreSceneItemTransformCropArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTransformCropArgs) == 128,
                            "OrvexRuntimeCoreSceneItemTransformCropArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformCropArgs, cropSize) == 80,
                            "OrvexRuntimeCoreSceneItemTransformCropArgs.cropSize");

/* boundsType 0 no box, 1 stretch, 2 fit, 3 fill, 4 to width, 5 to height, 6 fit without
 * enlarging, 7 drawn as 1. */
typedef struct OrvexRuntimeCoreSceneItemBoundsArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* layoutId;    /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t alignment;
    uint32_t reserved1;
    uint32_t boundsSize; /* 32 */
    uint32_t boundsType; /* below 8 */
    uint32_t boundsAlignment;
    uint32_t reserved2;
    double boundsWidth;
    double boundsHeight;
    uint64_t unused;
} OrvexRuntimeCoreSceneItemBoundsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemBoundsArgs) == 80,
                            "OrvexRuntimeCoreSceneItemBoundsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsArgs, boundsSize) == 40,
                            "OrvexRuntimeCoreSceneItemBoundsArgs.boundsSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsArgs, boundsWidth) == 56,
                            "OrvexRuntimeCoreSceneItemBoundsArgs.boundsWidth");

/* Owners of a filter chain: 1 source, 2 scene item, 3 scene, 4 audio input, 5 audio
 * bus, 6 a scene item's independent visual effects. */
typedef struct OrvexRuntimeCoreFilterCreateArgs
{
    uint32_t size;                        /* 32 */
    uint32_t ownerKind;                   /* 1 to 6 */
    const OrvexRuntimeChar16* ownerId;    /* required */
    const OrvexRuntimeChar16* filterKind; /* required: a filter catalog id */
    uint64_t unused;
} OrvexRuntimeCoreFilterCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterCreateArgs) == 32, "OrvexRuntimeCoreFilterCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterCreateArgs, filterKind) == 16,
                            "OrvexRuntimeCoreFilterCreateArgs.filterKind");

typedef struct OrvexRuntimeCoreFilterMoveArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id; /* required: the node id */
    uint32_t moveKind;            /* 1 to 4 */
    uint32_t reserved1;
} OrvexRuntimeCoreFilterMoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterMoveArgs) == 24, "OrvexRuntimeCoreFilterMoveArgs size");

typedef struct OrvexRuntimeCoreFilterBoolArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id; /* required: the node id */
    uint32_t enabled;
    uint32_t reserved1;
} OrvexRuntimeCoreFilterBoolArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterBoolArgs) == 24, "OrvexRuntimeCoreFilterBoolArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterBoolArgs, enabled) == 16,
                            "OrvexRuntimeCoreFilterBoolArgs.enabled");

/* Scene item moves: 1 one place later, 2 one place earlier, 3 last, 4 first. */
typedef struct OrvexRuntimeCoreSceneItemMoveArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t moveKind;                     /* 1 to 4 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemMoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemMoveArgs) == 32, "OrvexRuntimeCoreSceneItemMoveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemMoveArgs, moveKind) == 24,
                            "OrvexRuntimeCoreSceneItemMoveArgs.moveKind");

typedef struct OrvexRuntimeCoreSceneItemsGroupArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;             /* required */
    const OrvexRuntimeChar16* groupName;           /* required */
    const OrvexRuntimeChar16* const* sceneItemIds; /* null only with a count of 0 */
    uint64_t sceneItemIdCount;
    uint64_t unused; /* not read */
} OrvexRuntimeCoreSceneItemsGroupArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemsGroupArgs) == 48,
                            "OrvexRuntimeCoreSceneItemsGroupArgs size");

typedef struct OrvexRuntimeCoreSceneItemsUngroupArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;             /* required */
    const OrvexRuntimeChar16* const* sceneItemIds; /* required: group item ids */
    uint64_t sceneItemIdCount;                     /* at least 1 */
    uint32_t reserved;                             /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemsUngroupArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemsUngroupArgs) == 40,
                            "OrvexRuntimeCoreSceneItemsUngroupArgs size");

#define ORVEX_RUNTIME_MAX_REMOVED_SCENE_ITEMS 4096u

typedef struct OrvexRuntimeCoreSceneItemsRemoveArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;             /* required, not empty */
    const OrvexRuntimeChar16* const* sceneItemIds; /* required; each element required and not empty */
    uint64_t sceneItemIdCount;                     /* 1 to 4096 */
    uint32_t reserved;                             /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemsRemoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemsRemoveArgs) == 40,
                            "OrvexRuntimeCoreSceneItemsRemoveArgs size");

typedef struct OrvexRuntimeCoreSceneItemsReorderArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;                    /* required */
    const OrvexRuntimeChar16* const* draggedSceneItemIds; /* required; elements may be empty, not null */
    uint64_t draggedSceneItemIdCount;                     /* at least 1 */
    const OrvexRuntimeChar16* targetSceneItemId;          /* required */
    uint32_t placeAfter;                                  /* non-zero: after the target */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemsReorderArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemsReorderArgs) == 48,
                            "OrvexRuntimeCoreSceneItemsReorderArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemsReorderArgs, placeAfter) == 40,
                            "OrvexRuntimeCoreSceneItemsReorderArgs.placeAfter");

/* Scenes. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_scene(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeCoreChildNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_scene_configured(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_scene(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_scene(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_duplicate_scene(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_clone_scene(OrvexRuntimeHandle runtime,
                                                                    const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_scene(OrvexRuntimeHandle runtime,
                                                                   const OrvexRuntimeCoreMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_hidden(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeCoreSceneBoolArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_normal_panel_visible(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneBoolArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_list_color(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneListColorArgs* args);

/* Scene groups of the scene panel; the create's parentId is the collection. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_scene_group(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreChildNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_scene_group(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_scene_group(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_group_expanded(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);

/* Notes of scenes, sources and dynamic content items. The snapshot is zeroed with size
 * 64 first; a filled one is freed with the dispose. A note write raises event 3 and
 * leaves the render state alone. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_read_scene_source_note(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSourceNoteArgs* args,
                                          OrvexRuntimeCoreSceneSourceNoteSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_core_scene_source_note_snapshot_dispose(OrvexRuntimeCoreSceneSourceNoteSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_source_note(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSourceNoteMutationArgs* args);

/* Sources placed in scenes. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateArgs* args);

/* Scene item flags. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_item_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_locked(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_hide_in_mixer(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args);

/* Scene item geometry. The get writes the transform into the record only on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_get_scene_item_transform(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSceneItemTransformArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_transform(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSceneItemTransformArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_crop(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemCropArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_transform_and_crop(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTransformCropArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_bounds(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoundsArgs* args);

/* Filter nodes. A new node goes to the end of its owner's chain with the catalog's
 * default values; when the engine cannot take the changed chain, the edit is undone. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_filter_node(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_filter_node(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_filter_node(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeCoreFilterMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_filter_node_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterBoolArgs* args);

/* Scene item structure. Id arrays are read before the handle, so a null element is
 * refused whatever the handle. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_group_scene_items(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemsGroupArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_ungroup_scene_items(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemsUngroupArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_toggle_scene_item_group_expanded(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_remove_scene_items(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemsRemoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_scene_item(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreSceneItemArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_duplicate_scene_item(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeCoreSceneItemArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_scene_item(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeCoreSceneItemMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_reorder_scene_items(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemsReorderArgs* args);

/* ---- Sources placed in scenes: with settings, a transform or an existing source ---- */

/* A new source placed in a scene with its first settings (the setting records of
 * orvex_runtime_core_set_source_settings; `settings` may be null only when
 * `settingCount` is 0). */
typedef struct OrvexRuntimeCoreSourceInSceneCreateSettingsArgs
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;    /* required */
    const OrvexRuntimeChar16* layoutId;   /* required */
    const OrvexRuntimeChar16* sourceType; /* required */
    const OrvexRuntimeChar16* name;       /* required */
    uint32_t enabled;
    uint32_t reserved1;
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint64_t unused; /* not read */
} OrvexRuntimeCoreSourceInSceneCreateSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceInSceneCreateSettingsArgs) == 72,
                            "OrvexRuntimeCoreSourceInSceneCreateSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceInSceneCreateSettingsArgs, settings) == 48,
                            "OrvexRuntimeCoreSourceInSceneCreateSettingsArgs.settings");

/* The same with the item's transform in the layout (sizes as in
 * OrvexRuntimeCoreSceneItemTransformArgs; five zeros leave the placement to the
 * workspace) and, optionally, the id of a running network preview the new source takes
 * over. */
typedef struct OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;    /* required */
    const OrvexRuntimeChar16* layoutId;   /* required */
    const OrvexRuntimeChar16* sourceType; /* required */
    const OrvexRuntimeChar16* name;       /* required */
    uint32_t enabled;
    uint32_t reserved1;
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint32_t transformSize; /* 48 */
    uint32_t reserved2;
    double x;
    double y;
    double sizeX;
    double sizeY;
    double rotationDegrees;
    uint64_t unused;
    const OrvexRuntimeChar16* previewIdentity; /* optional: null means none */
} OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs) == 128,
                            "OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs, transformSize) == 64,
                            "OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs.transformSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs, previewIdentity) ==
                                120,
                            "OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs.previewIdentity");

/* A source's new settings and the transform of one of its items, as one change. */
typedef struct OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs
{
    uint32_t size; /* 112 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;    /* required */
    const OrvexRuntimeChar16* layoutId;    /* required */
    const OrvexRuntimeChar16* sceneId;     /* required: id or name */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint32_t transformSize; /* 48 */
    uint32_t reserved1;
    double x;
    double y;
    double sizeX;
    double sizeY;
    double rotationDegrees;
    uint64_t unused;
} OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs) == 112,
                            "OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs, transformSize) == 56,
                            "OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs.transformSize");

/* An existing source placed in a scene once more. */
typedef struct OrvexRuntimeCoreSceneItemSourceArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;  /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* sourceId; /* required */
    uint64_t unused;                    /* not read */
} OrvexRuntimeCoreSceneItemSourceArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemSourceArgs) == 40,
                            "OrvexRuntimeCoreSceneItemSourceArgs size");

/* The same with the item's start state and transform; five zeros place the item at the
 * source's natural extent. */
typedef struct OrvexRuntimeCoreSceneItemSourceConfiguredArgs
{
    uint32_t size; /* 96 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;  /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* sourceId; /* required */
    uint32_t enabled;
    uint32_t reserved1;
    uint32_t transformSize; /* 48 */
    uint32_t reserved2;
    double x;
    double y;
    double sizeX;
    double sizeY;
    double rotationDegrees;
    uint64_t unused;
} OrvexRuntimeCoreSceneItemSourceConfiguredArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemSourceConfiguredArgs) == 96,
                            "OrvexRuntimeCoreSceneItemSourceConfiguredArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemSourceConfiguredArgs, transformSize) == 40,
                            "OrvexRuntimeCoreSceneItemSourceConfiguredArgs.transformSize");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateSettingsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings_and_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_source_settings_and_scene_item_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_add_source_to_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemSourceArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_add_source_to_scene_configured(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemSourceConfiguredArgs* args);

/* ---- Missing source files of the active collection ---- */

/* One file a source, a dynamic content item, a filter parameter or a motion template
 * reference names and that is missing. An entry is known by (ownerId, itemId,
 * settingKey, filterNodeId). */
typedef struct OrvexRuntimeMissingSourceFileView
{
    uint32_t size; /* 208 */
    uint32_t reserved0;
    OrvexRuntimeTextView ownerId;
    OrvexRuntimeTextView itemId; /* empty unless a dynamic content item */
    OrvexRuntimeTextView ownerName;
    uint32_t sourceType;
    uint32_t reserved1;
    OrvexRuntimeTextView settingKey;
    OrvexRuntimeTextView label;
    OrvexRuntimeTextView path;
    OrvexRuntimeTextView filterNodeId; /* empty unless a filter parameter */
    OrvexRuntimeTextView templateId;   /* empty unless a missing motion template */
} OrvexRuntimeMissingSourceFileView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileView) == 208, "OrvexRuntimeMissingSourceFileView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMissingSourceFileView, sourceType) == 80,
                            "OrvexRuntimeMissingSourceFileView.sourceType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMissingSourceFileView, templateId) == 184,
                            "OrvexRuntimeMissingSourceFileView.templateId");

/* Pass it with `size` set and `owner` null; the runtime fills it and keeps its texts
 * until orvex_runtime_missing_source_files_snapshot_dispose. */
typedef struct OrvexRuntimeMissingSourceFilesSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeMissingSourceFileView* entries;
    uint64_t entryCount;
    void* owner;
} OrvexRuntimeMissingSourceFilesSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFilesSnapshot) == 32,
                            "OrvexRuntimeMissingSourceFilesSnapshot size");

/* A folder to search for the missing files. */
typedef struct OrvexRuntimeMissingSourceFileMatchQuery
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* folder; /* required */
    uint32_t reserved;                /* 0 */
    uint32_t reserved1;
} OrvexRuntimeMissingSourceFileMatchQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileMatchQuery) == 24,
                            "OrvexRuntimeMissingSourceFileMatchQuery size");

/* A file found for one missing entry; an entry may have several. */
typedef struct OrvexRuntimeMissingSourceFileMatchView
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    OrvexRuntimeTextView ownerId;
    OrvexRuntimeTextView itemId;
    OrvexRuntimeTextView settingKey;
    OrvexRuntimeTextView path; /* the file found */
    OrvexRuntimeTextView filterNodeId;
} OrvexRuntimeMissingSourceFileMatchView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileMatchView) == 128,
                            "OrvexRuntimeMissingSourceFileMatchView size");

typedef struct OrvexRuntimeMissingSourceFileMatchSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeMissingSourceFileMatchView* matches;
    uint64_t matchCount;
    void* owner;
} OrvexRuntimeMissingSourceFileMatchSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileMatchSnapshot) == 32,
                            "OrvexRuntimeMissingSourceFileMatchSnapshot size");

/* The replacement of one missing entry: a file path, or for "templateId" and
 * "infoTemplate.id" an installed template's id. */
typedef struct OrvexRuntimeMissingSourceFileReplacementArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;   /* required */
    const OrvexRuntimeChar16* itemId;     /* optional */
    const OrvexRuntimeChar16* settingKey; /* required */
    const OrvexRuntimeChar16* path;       /* required; may be empty */
    uint32_t reserved;                    /* 0 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* filterNodeId; /* optional */
    const OrvexRuntimeChar16* templateId;   /* optional */
} OrvexRuntimeMissingSourceFileReplacementArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileReplacementArgs) == 64,
                            "OrvexRuntimeMissingSourceFileReplacementArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMissingSourceFileReplacementArgs, filterNodeId) == 48,
                            "OrvexRuntimeMissingSourceFileReplacementArgs.filterNodeId");

/* Listing and searching change nothing. A search that could not look everywhere
 * fails. A replacement is one saved change; `updated` is 1 when a setting changed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_get_missing_source_files(OrvexRuntimeHandle runtime, OrvexRuntimeMissingSourceFilesSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_missing_source_files_snapshot_dispose(OrvexRuntimeMissingSourceFilesSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_match_missing_source_files(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMissingSourceFileMatchQuery* query,
    OrvexRuntimeMissingSourceFileMatchSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_missing_source_file_match_snapshot_dispose(OrvexRuntimeMissingSourceFileMatchSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_apply_missing_source_file_replacement(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMissingSourceFileReplacementArgs* args, uint32_t* updated);

/* ---- The scene panel and dynamic source groups ---- */

/* Scenes (by id or name) put into a new scene group. */
typedef struct OrvexRuntimeCoreScenesGroupArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* groupName;        /* required */
    const OrvexRuntimeChar16* const* sceneIds;  /* required; sceneCount elements, none null */
    uint64_t sceneCount;                        /* at least 1 */
    uint64_t unused;                            /* not read */
} OrvexRuntimeCoreScenesGroupArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreScenesGroupArgs) == 40, "OrvexRuntimeCoreScenesGroupArgs size");

#define ORVEX_RUNTIME_SCENE_PANEL_DROP_BEFORE 1u
#define ORVEX_RUNTIME_SCENE_PANEL_DROP_AFTER 2u
#define ORVEX_RUNTIME_SCENE_PANEL_DROP_INTO 3u

/* Dragged scenes or scene groups dropped before, after or into the target entry. */
typedef struct OrvexRuntimeCoreScenePanelItemsReorderArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* const* draggedItemIds; /* required; draggedCount elements, none null */
    uint64_t draggedCount;                           /* at least 1 */
    const OrvexRuntimeChar16* targetItemId;          /* required */
    uint32_t placement;                              /* ORVEX_RUNTIME_SCENE_PANEL_DROP_* */
    uint32_t reserved1;
} OrvexRuntimeCoreScenePanelItemsReorderArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreScenePanelItemsReorderArgs) == 40,
                            "OrvexRuntimeCoreScenePanelItemsReorderArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreScenePanelItemsReorderArgs, placement) == 32,
                            "OrvexRuntimeCoreScenePanelItemsReorderArgs.placement");

/* Dynamic source groups: the options word (`options` of the create record, `flags` of
 * the rename and delete records) holds the behaviour 0 to 2 in every bit but bit 8, and
 * in bit 8 the guard that refuses an edit outside the active collection. */
#define ORVEX_RUNTIME_DYNAMIC_SOURCE_GROUP_ACTIVE_COLLECTION_ONLY 0x100u

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_group_scenes(OrvexRuntimeHandle runtime,
                                                                    const OrvexRuntimeCoreScenesGroupArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_reorder_scene_panel_items(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreScenePanelItemsReorderArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_dynamic_source_group(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChildNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_rename_dynamic_source_group(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_dynamic_source_group(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);

/* ---- Unused sources, motion template preset CSV files and guest info overrides ---- */

/* Settings handed out: pass it with `size` set and the rest zero; freed with
 * orvex_runtime_core_source_settings_snapshot_dispose. A stored kind outside 1 to 5 is
 * reported as text. */
typedef struct OrvexRuntimeCoreSourceSettingsSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeCoreSourceSettingView* items;
    uint64_t count;
    void* owner;
} OrvexRuntimeCoreSourceSettingsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsSnapshot) == 32,
                            "OrvexRuntimeCoreSourceSettingsSnapshot size");

/* The presets held in a motion template source's settings, written as a CSV file. */
typedef struct OrvexRuntimeCoreSourceSettingsCsvArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* path; /* required */
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint64_t unused; /* not read */
} OrvexRuntimeCoreSourceSettingsCsvArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsCsvArgs) == 40,
                            "OrvexRuntimeCoreSourceSettingsCsvArgs size");

typedef struct OrvexRuntimeCoreSourceSettingsCsvImportArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* path; /* required */
    uint64_t unused;                /* not read */
} OrvexRuntimeCoreSourceSettingsCsvImportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsCsvImportArgs) == 24,
                            "OrvexRuntimeCoreSourceSettingsCsvImportArgs size");

typedef struct OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint32_t reserved; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs) == 32,
                            "OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs size");

typedef struct OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* overridesText; /* required */
    uint32_t reserved;                       /* 0 */
    uint32_t reserved1;
} OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs) == 24,
                            "OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs size");

/* Sources of the active collection that no scene or assignment uses. A result is 0
 * until the call succeeds; `args` names the source by `id`. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources(OrvexRuntimeHandle runtime,
                                                                                     uint64_t* count);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources_by_type(
    OrvexRuntimeHandle runtime, uint32_t sourceType, uint64_t* count);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_is_existing_source_unused(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args, uint32_t* unused);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_unused_existing_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources(OrvexRuntimeHandle runtime,
                                                                                      uint64_t* deleted);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources_by_type(
    OrvexRuntimeHandle runtime, uint32_t sourceType, uint64_t* deleted);

/* Neither of these four changes the workspace. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_export_motion_template_source_presets_csv(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsCsvArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_import_motion_template_source_presets_csv(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsCsvImportArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* settings);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_encode_guest_info_template_overrides(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs* args,
    OrvexRuntimeOwnedString* overridesText);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_decode_guest_info_template_overrides(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* settings);
ORVEX_RUNTIME_API void orvex_runtime_core_source_settings_snapshot_dispose(OrvexRuntimeCoreSourceSettingsSnapshot* settings);

/* ---- Drawing tool presets ---- */

/* A new preset of the collection named `name`, holding the tool of the Draw source. */
typedef struct OrvexRuntimeCoreDrawToolPresetCreateArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    const OrvexRuntimeChar16* sourceId;     /* required */
    const OrvexRuntimeChar16* name;         /* required; at most 128 characters once trimmed */
    uint64_t unused;                        /* not read */
} OrvexRuntimeCoreDrawToolPresetCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDrawToolPresetCreateArgs) == 40,
                            "OrvexRuntimeCoreDrawToolPresetCreateArgs size");

/* A preset refreshed from a Draw source (update) or given to it (apply). */
typedef struct OrvexRuntimeCoreDrawToolPresetSourceArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* presetId; /* required */
    const OrvexRuntimeChar16* sourceId; /* required */
    uint64_t unused;                    /* not read */
} OrvexRuntimeCoreDrawToolPresetSourceArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDrawToolPresetSourceArgs) == 32,
                            "OrvexRuntimeCoreDrawToolPresetSourceArgs size");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetSourceArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_apply_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetSourceArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_draw_tool_preset(OrvexRuntimeHandle runtime,
                                                                               const OrvexRuntimeCoreEntityIdArgs* args);

#endif
