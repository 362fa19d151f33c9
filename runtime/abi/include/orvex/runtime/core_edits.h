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
    const OrvexRuntimeChar16* sourceId;               /* required */
    const OrvexRuntimeCoreSourceSettingArg* settings; /* may be null only when settingCount is 0 */
    uint64_t settingCount;
    uint32_t options;
    uint32_t reserved1;
} OrvexRuntimeCoreSourceSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingsArgs) == 40,
                            "OrvexRuntimeCoreSourceSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingsArgs, settingCount) == 24,
                            "OrvexRuntimeCoreSourceSettingsArgs.settingCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingsArgs, options) == 32,
                            "OrvexRuntimeCoreSourceSettingsArgs.options");

/* A plain credential (an SRT passphrase, a RIST secret, a network input's
 * authentication secret) is sealed and the source keeps only the secret's id; the
 * runtime's copies of the plain value are wiped before the call returns. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_source_settings(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsArgs* args);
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

/* ---- Scene item options, multiviews, channels, panels and filter chains ---- */

/* Changes one geometry property of a scene item in a layout: `property` 1 x, 2 y,
 * 3 width, 4 height, 5 rotation, 6 to 9 crop left, top, right, bottom, 10 alignment,
 * 11 bounds type, 12 bounds alignment, 13 bounds width, 14 bounds height; `mode` 0 sets
 * the value, 1 adds it, 2 multiplies by it (properties 10 to 12 only set). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_patch_scene_item_geometry(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sceneId, const OrvexRuntimeChar16* layoutId,
    const OrvexRuntimeChar16* sceneItemId, uint32_t property, uint32_t mode, double value);

/* Transition directions of a scene item. */
#define ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_SHOW 1u
#define ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_HIDE 2u

typedef struct OrvexRuntimeCoreSceneItemTransitionArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;      /* required */
    const OrvexRuntimeChar16* sceneItemId;  /* required */
    uint32_t direction;                     /* 1 show, 2 hide */
    uint32_t enabled;                       /* non-zero switches the transition on */
    const OrvexRuntimeChar16* transitionId; /* a saved transition; required and non-empty when enabled */
    uint32_t durationMilliseconds;          /* 0 keeps the item's duration */
    uint32_t requireActiveCollection;       /* 0 or 1 */
} OrvexRuntimeCoreSceneItemTransitionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTransitionArgs) == 48,
                            "OrvexRuntimeCoreSceneItemTransitionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionArgs, transitionId) == 32,
                            "OrvexRuntimeCoreSceneItemTransitionArgs.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionArgs, requireActiveCollection) == 44,
                            "OrvexRuntimeCoreSceneItemTransitionArgs.requireActiveCollection");

/* Hides one source from the audio mixer or shows it again; a null source with `hidden`
 * 0 shows every hidden source of the collection again. */
typedef struct OrvexRuntimeCoreMixerVisibilityArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required, non-empty: the active collection */
    const OrvexRuntimeChar16* sourceId;     /* non-empty, or null with hidden 0 */
    uint32_t hidden;                        /* 0 or 1 */
    uint32_t reserved1;
} OrvexRuntimeCoreMixerVisibilityArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMixerVisibilityArgs) == 32,
                            "OrvexRuntimeCoreMixerVisibilityArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMixerVisibilityArgs, hidden) == 24,
                            "OrvexRuntimeCoreMixerVisibilityArgs.hidden");

/* A text of one scene item: its list colour, "#RRGGBB", "#AARRGGBB" or empty. */
typedef struct OrvexRuntimeCoreSceneItemTextArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    const OrvexRuntimeChar16* text;        /* required; empty clears */
    uint64_t unused;
} OrvexRuntimeCoreSceneItemTextArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTextArgs) == 40, "OrvexRuntimeCoreSceneItemTextArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTextArgs, text) == 24,
                            "OrvexRuntimeCoreSceneItemTextArgs.text");

/* One render option of a scene item. Values: scale filtering 0 to 5 (disable, point,
 * bilinear, bicubic, lanczos, area), blending mode 0 to 6 (normal, additive, subtract,
 * screen, multiply, lighten, darken), blending method 0 to 1 (default, sRGB off),
 * deinterlacing mode 0 to 8 (disable, discard, retro, blend, blend 2x, linear,
 * linear 2x, yadif, yadif 2x), field order 0 to 1 (top first, bottom first). */
typedef struct OrvexRuntimeCoreSceneItemRenderOptionArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sceneId;     /* required */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    uint32_t option;
    uint32_t reserved1;
} OrvexRuntimeCoreSceneItemRenderOptionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemRenderOptionArgs) == 32,
                            "OrvexRuntimeCoreSceneItemRenderOptionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemRenderOptionArgs, option) == 24,
                            "OrvexRuntimeCoreSceneItemRenderOptionArgs.option");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTransitionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_control_mixer_visibility(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMixerVisibilityArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_list_color(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTextArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_scale_filtering(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_blending_mode(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_blending_method(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_deinterlacing_mode(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_scene_item_deinterlacing_field_order(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args);

/* Multiviews. Scene selection: 1 all scenes, 2 visible scenes, 3 a custom list; grid
 * modes 1 to 6. At least one of the three show flags must be set. */
typedef struct OrvexRuntimeCoreMultiviewMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* multiviewId;  /* update: required; create: not read */
    const OrvexRuntimeChar16* collectionId; /* create: required; update: not read */
    const OrvexRuntimeChar16* name;         /* required */
    uint32_t showPreview;
    uint32_t showProgram;
    uint32_t showScenes;
    uint32_t sceneSelectionMode; /* 1 to 3 */
    uint32_t gridMode;           /* 1 to 6 */
    uint32_t reserved1;
} OrvexRuntimeCoreMultiviewMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewMutationArgs) == 56,
                            "OrvexRuntimeCoreMultiviewMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewMutationArgs, showPreview) == 32,
                            "OrvexRuntimeCoreMultiviewMutationArgs.showPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewMutationArgs, gridMode) == 48,
                            "OrvexRuntimeCoreMultiviewMutationArgs.gridMode");

/* Scene list edits: 0 replace (any number of ids), then with exactly one id 1 add,
 * 2 remove, 3 one place up, 4 one place down, 5 to the top, 6 to the bottom. */
typedef struct OrvexRuntimeCoreMultiviewScenesArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* multiviewId;     /* required */
    const OrvexRuntimeChar16* const* sceneIds; /* no null entries */
    uint64_t sceneIdCount;
    uint32_t edit; /* 0 to 6 */
    uint32_t reserved1;
} OrvexRuntimeCoreMultiviewScenesArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewScenesArgs) == 40,
                            "OrvexRuntimeCoreMultiviewScenesArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewScenesArgs, edit) == 32,
                            "OrvexRuntimeCoreMultiviewScenesArgs.edit");

typedef struct OrvexRuntimeCoreMultiviewSourceArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* multiviewId; /* required */
    const OrvexRuntimeChar16* sourceId;    /* required */
    uint64_t unused;
} OrvexRuntimeCoreMultiviewSourceArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewSourceArgs) == 32,
                            "OrvexRuntimeCoreMultiviewSourceArgs size");

ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_multiview(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_update_multiview(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_delete_multiview(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_multiview_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewScenesArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_add_multiview_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewSourceArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_remove_multiview_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewSourceArgs* args);

/* Overlay and underlay channels: a name and a one-character key (A to Z, 0 to 9). The
 * overlay type is 2 for picture in picture and 1 or 3 for full screen; the underlay
 * record carries its will-own-overlay flag in the same place. */
typedef struct OrvexRuntimeCoreOverlayChannelMutationArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* channelEntityId; /* update: required; create: not read */
    const OrvexRuntimeChar16* collectionId;    /* create: required; update: not read */
    const OrvexRuntimeChar16* name;            /* required */
    const OrvexRuntimeChar16* channelKey;      /* required */
    uint32_t overlayType;                      /* 1 to 3 */
    uint32_t reserved1;
} OrvexRuntimeCoreOverlayChannelMutationArgs;

typedef struct OrvexRuntimeCoreUnderlayChannelMutationArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* channelEntityId; /* update: required; create: not read */
    const OrvexRuntimeChar16* collectionId;    /* create: required; update: not read */
    const OrvexRuntimeChar16* name;            /* required */
    const OrvexRuntimeChar16* channelKey;      /* required */
    uint32_t willOwnOverlay;                   /* non-zero means true */
    uint32_t reserved1;
} OrvexRuntimeCoreUnderlayChannelMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOverlayChannelMutationArgs) == 48,
                            "OrvexRuntimeCoreOverlayChannelMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelMutationArgs, overlayType) == 40,
                            "OrvexRuntimeCoreOverlayChannelMutationArgs.overlayType");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreUnderlayChannelMutationArgs) == 48,
                            "OrvexRuntimeCoreUnderlayChannelMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelMutationArgs, willOwnOverlay) == 40,
                            "OrvexRuntimeCoreUnderlayChannelMutationArgs.willOwnOverlay");

/* The rectangle of a channel layer: finite values, width and height at least 1. */
typedef struct OrvexRuntimeCoreChannelLayerBoundsArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layerId; /* required */
    double x;
    double y;
    double width;
    double height;
    double rotation;   /* degrees */
    uint32_t reserved; /* must be 0 */
    uint32_t reserved1;
} OrvexRuntimeCoreChannelLayerBoundsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreChannelLayerBoundsArgs) == 64,
                            "OrvexRuntimeCoreChannelLayerBoundsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerBoundsArgs, reserved) == 56,
                            "OrvexRuntimeCoreChannelLayerBoundsArgs.reserved");

/* Time units 1 or 2; alpha 0 to 255. */
typedef struct OrvexRuntimeCoreChannelLayerSettingsArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layerId; /* required */
    const OrvexRuntimeChar16* effect;  /* required */
    uint32_t effectDuration;
    uint32_t duration;
    uint32_t durationUnit; /* 1 or 2 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* stingerInput; /* required */
    uint32_t stingerCutPoint;
    uint32_t stingerCutPointUnit; /* 1 or 2 */
    uint32_t alpha;               /* below 256 */
    uint32_t reserved2;
    const OrvexRuntimeChar16* transitionId; /* optional */
    uint32_t reserved;                      /* must be 0 */
    uint32_t reserved3;
} OrvexRuntimeCoreChannelLayerSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreChannelLayerSettingsArgs) == 80,
                            "OrvexRuntimeCoreChannelLayerSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerSettingsArgs, stingerInput) == 40,
                            "OrvexRuntimeCoreChannelLayerSettingsArgs.stingerInput");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerSettingsArgs, alpha) == 56,
                            "OrvexRuntimeCoreChannelLayerSettingsArgs.alpha");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerSettingsArgs, transitionId) == 64,
                            "OrvexRuntimeCoreChannelLayerSettingsArgs.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerSettingsArgs, reserved) == 72,
                            "OrvexRuntimeCoreChannelLayerSettingsArgs.reserved");

typedef struct OrvexRuntimeCoreChannelLayerTransitionArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required, non-empty: the active collection */
    const OrvexRuntimeChar16* layerId;      /* required, non-empty */
    const OrvexRuntimeChar16* transitionId; /* optional; empty clears */
    uint32_t underlay;                      /* 0 overlay layer, 1 underlay layer */
    uint32_t durationMilliseconds;          /* 0 keeps the duration */
} OrvexRuntimeCoreChannelLayerTransitionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreChannelLayerTransitionArgs) == 40,
                            "OrvexRuntimeCoreChannelLayerTransitionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreChannelLayerTransitionArgs, underlay) == 32,
                            "OrvexRuntimeCoreChannelLayerTransitionArgs.underlay");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_overlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlayChannelMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_overlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlayChannelMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_overlay_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_overlay_channel(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeCoreMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_overlay_channel_layer_bounds(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerBoundsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_overlay_channel_layer_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerSettingsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_underlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreUnderlayChannelMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_update_underlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreUnderlayChannelMutationArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_underlay_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_underlay_channel(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeCoreMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_underlay_channel_layer_bounds(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerBoundsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_underlay_channel_layer_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerSettingsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_channel_layer_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerTransitionArgs* args);

/* The overlay and underlay panels of the layout's collection. */
typedef struct OrvexRuntimeCoreSceneChannelSceneArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* sceneId;  /* required */
    uint32_t activeCollectionOnly;      /* exclusions: bit 0, the layout must be in the active collection */
    uint32_t reserved1;
    const OrvexRuntimeChar16* itemSceneId; /* exclusions: optional panel scene */
} OrvexRuntimeCoreSceneChannelSceneArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelSceneArgs) == 40,
                            "OrvexRuntimeCoreSceneChannelSceneArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelSceneArgs, itemSceneId) == 32,
                            "OrvexRuntimeCoreSceneChannelSceneArgs.itemSceneId");

typedef struct OrvexRuntimeCoreSceneChannelMoveArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* sceneId;  /* required */
    uint32_t moveKind;                  /* 1 to 4 */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneChannelMoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelMoveArgs) == 32,
                            "OrvexRuntimeCoreSceneChannelMoveArgs size");

typedef struct OrvexRuntimeCoreSceneChannelAssignmentArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;   /* required */
    const OrvexRuntimeChar16* sceneId;    /* required: a panel scene */
    const OrvexRuntimeChar16* channelKey; /* required */
    uint64_t unused;
} OrvexRuntimeCoreSceneChannelAssignmentArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelAssignmentArgs) == 40,
                            "OrvexRuntimeCoreSceneChannelAssignmentArgs size");

typedef struct OrvexRuntimeCoreSceneChannelTransitionsArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;        /* required */
    const OrvexRuntimeChar16* sceneId;         /* required */
    const OrvexRuntimeChar16* inTransitionId;  /* optional; empty clears */
    const OrvexRuntimeChar16* outTransitionId; /* optional; empty clears */
    uint32_t unused;
    uint32_t inDurationMilliseconds;  /* 0 keeps */
    uint32_t outDurationMilliseconds; /* 0 keeps */
    uint32_t reserved1;
} OrvexRuntimeCoreSceneChannelTransitionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelTransitionsArgs) == 56,
                            "OrvexRuntimeCoreSceneChannelTransitionsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelTransitionsArgs, inDurationMilliseconds) == 44,
                            "OrvexRuntimeCoreSceneChannelTransitionsArgs.inDurationMilliseconds");

typedef struct OrvexRuntimeCoreSceneChannelPanelSettingsArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    uint32_t alsoAddSourceToMultiview;
    uint32_t confirmAddSourceToMultiview;
    uint64_t unused;
} OrvexRuntimeCoreSceneChannelPanelSettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelPanelSettingsArgs) == 32,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsArgs size");

/* A new scene that shows the source of one item of another scene, put on the overlay
 * panel and, when named, on a multiview. */
typedef struct OrvexRuntimeCoreOverlaySourceSceneArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId;    /* required: the target layout */
    const OrvexRuntimeChar16* sourceScene; /* required: id or name */
    const OrvexRuntimeChar16* sceneItemId; /* required */
    const OrvexRuntimeChar16* multiviewId; /* optional */
    uint64_t unused;
} OrvexRuntimeCoreOverlaySourceSceneArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOverlaySourceSceneArgs) == 48,
                            "OrvexRuntimeCoreOverlaySourceSceneArgs size");

/* A scene on several overlay channels: the overlay assignment toggles. A scene on at
 * most one underlay channel: the underlay assignment replaces. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_add_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_clear_overlay_panel_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_add_overlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_overlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_toggle_overlay_scene_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelAssignmentArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_overlay_scene_transitions(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelTransitionsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_overlay_panel_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelPanelSettingsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_add_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_move_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelMoveArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_clear_underlay_panel_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_add_underlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_underlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_assign_underlay_scene_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelAssignmentArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_underlay_scene_transitions(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelTransitionsArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_set_underlay_panel_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelPanelSettingsArgs* args);

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_overlay_source_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlaySourceSceneArgs* args);

/* The value kinds of a filter parameter value. */
#define ORVEX_RUNTIME_FILTER_PARAMETER_BOOLEAN 1u
#define ORVEX_RUNTIME_FILTER_PARAMETER_REAL 2u
#define ORVEX_RUNTIME_FILTER_PARAMETER_TEXT 3u

/* A filter parameter: kind 1 Boolean, 2 a finite number, 3 text. With `preview` 1 the
 * value is shown live and not stored; committing a value ends its preview. */
typedef struct OrvexRuntimeCoreFilterParameterSetArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* nodeId;      /* required */
    const OrvexRuntimeChar16* parameterId; /* required */
    uint32_t valueKind;                    /* 1 to 3 */
    uint32_t booleanValue;
    double numberValue;
    const OrvexRuntimeChar16* textValue; /* kind 3: required */
    uint32_t preview;                    /* 0 commit, 1 preview */
    uint32_t reserved1;
} OrvexRuntimeCoreFilterParameterSetArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterParameterSetArgs) == 56,
                            "OrvexRuntimeCoreFilterParameterSetArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterSetArgs, numberValue) == 32,
                            "OrvexRuntimeCoreFilterParameterSetArgs.numberValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterSetArgs, preview) == 48,
                            "OrvexRuntimeCoreFilterParameterSetArgs.preview");

/* One processing domain (1 visual, 2 audio) of an owner's chain. */
typedef struct OrvexRuntimeCoreFilterChainArgs
{
    uint32_t size;                     /* 24 */
    uint32_t ownerKind;                /* 1 to 6 */
    const OrvexRuntimeChar16* ownerId; /* required */
    uint32_t processingDomain;         /* 1 or 2 */
    uint32_t reserved0;
} OrvexRuntimeCoreFilterChainArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterChainArgs) == 24, "OrvexRuntimeCoreFilterChainArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterChainArgs, processingDomain) == 16,
                            "OrvexRuntimeCoreFilterChainArgs.processingDomain");

typedef struct OrvexRuntimeCoreFilterPresetCreateArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* const* nodeIds; /* required; a null entry reads as an empty id */
    uint64_t nodeIdCount;                     /* 1 to 1024 */
    const OrvexRuntimeChar16* presetName;     /* required */
    uint64_t unused;
} OrvexRuntimeCoreFilterPresetCreateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterPresetCreateArgs) == 40,
                            "OrvexRuntimeCoreFilterPresetCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetCreateArgs, presetName) == 24,
                            "OrvexRuntimeCoreFilterPresetCreateArgs.presetName");

typedef struct OrvexRuntimeCoreFilterPresetInstantiateArgs
{
    uint32_t size;                      /* 32 */
    uint32_t ownerKind;                 /* 1 to 6 */
    const OrvexRuntimeChar16* ownerId;  /* required */
    const OrvexRuntimeChar16* presetId; /* required */
    uint64_t unused;
} OrvexRuntimeCoreFilterPresetInstantiateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterPresetInstantiateArgs) == 32,
                            "OrvexRuntimeCoreFilterPresetInstantiateArgs size");

ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_set_filter_parameter(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterParameterSetArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_copy_filter_chain(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeCoreFilterChainArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_paste_filter_chain(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreFilterChainArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_filter_preset_from_nodes(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterPresetCreateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_create_filter_node_from_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterPresetInstantiateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_remove_filter_preset(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeCoreEntityIdArgs* args);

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
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs, previewIdentity) == 120,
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
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_missing_source_files(
    OrvexRuntimeHandle runtime, OrvexRuntimeMissingSourceFilesSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_missing_source_files_snapshot_dispose(OrvexRuntimeMissingSourceFilesSnapshot* snapshot);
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
    const OrvexRuntimeChar16* groupName;       /* required */
    const OrvexRuntimeChar16* const* sceneIds; /* required; sceneCount elements, none null */
    uint64_t sceneCount;                       /* at least 1 */
    uint64_t unused;                           /* not read */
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
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_create_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChildNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_rename_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_delete_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);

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
ORVEX_RUNTIME_API void
orvex_runtime_core_source_settings_snapshot_dispose(OrvexRuntimeCoreSourceSettingsSnapshot* settings);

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
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_core_remove_draw_tool_preset(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);

#endif
