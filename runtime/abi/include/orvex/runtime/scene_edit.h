#ifndef ORVEX_RUNTIME_SCENE_EDIT_H
#define ORVEX_RUNTIME_SCENE_EDIT_H

/* Arranging a scene on the preview: what lies under the pointer, the selection, moves
 * and transform drags (begin, any number of updates, then commit or cancel), one-shot
 * transform actions and the transform and source clipboards; and which scene or source
 * cell of a multiview display lies under the pointer.
 *
 * Every export takes the runtime handle first and returns a status. Records are
 * size-first and refused with code 1 unless their size is exact; the scene edit
 * records' texts are zero-terminated UTF-16 pointers, the multiview record's are text
 * views. Record checks come before the handle is resolved. A move or drag update that
 * reaches the engine only redraws the edit overlay; a commit, an action or a paste is
 * saved and announced like any other edit. */

#include "orvex/runtime/types.h"

/* Which cell of a multiview display lies under a point. */
typedef struct OrvexRuntimeMultiviewHitTestArgs
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    OrvexRuntimeTextView multiviewId; /* may be empty */
    OrvexRuntimeTextView sceneId;     /* the scene whose canvas shapes the cells; may be empty */
    double x;                         /* display pixels, finite */
    double y;
    uint32_t width; /* display pixels, not 0 */
    uint32_t height;
    uint32_t page;
    uint32_t target; /* 0 scene cells, 1 source cells */
} OrvexRuntimeMultiviewHitTestArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMultiviewHitTestArgs) == 88, "OrvexRuntimeMultiviewHitTestArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, multiviewId) == 8,
                            "OrvexRuntimeMultiviewHitTestArgs.multiviewId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, sceneId) == 32,
                            "OrvexRuntimeMultiviewHitTestArgs.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, x) == 56, "OrvexRuntimeMultiviewHitTestArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, y) == 64, "OrvexRuntimeMultiviewHitTestArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, width) == 72,
                            "OrvexRuntimeMultiviewHitTestArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, height) == 76,
                            "OrvexRuntimeMultiviewHitTestArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, page) == 80,
                            "OrvexRuntimeMultiviewHitTestArgs.page");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestArgs, target) == 84,
                            "OrvexRuntimeMultiviewHitTestArgs.target");

/* Written by the export; free both texts with orvex_runtime_owned_string_dispose. */
typedef struct OrvexRuntimeMultiviewHitTestResult
{
    uint32_t size; /* 80 */
    uint32_t hit;  /* 1 when either id is not empty */
    OrvexRuntimeOwnedString hitSceneId;
    OrvexRuntimeOwnedString hitSourceId;
    uint64_t reserved;
} OrvexRuntimeMultiviewHitTestResult;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMultiviewHitTestResult) == 80,
                            "OrvexRuntimeMultiviewHitTestResult size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestResult, hit) == 4,
                            "OrvexRuntimeMultiviewHitTestResult.hit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestResult, hitSceneId) == 8,
                            "OrvexRuntimeMultiviewHitTestResult.hitSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestResult, hitSourceId) == 40,
                            "OrvexRuntimeMultiviewHitTestResult.hitSourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMultiviewHitTestResult, reserved) == 72,
                            "OrvexRuntimeMultiviewHitTestResult.reserved");

/* Hit test flags. */
#define ORVEX_RUNTIME_SCENE_EDIT_HIT_SKIP_LOCKED 1u
#define ORVEX_RUNTIME_SCENE_EDIT_HIT_SELECT_BELOW_TARGET 2u
#define ORVEX_RUNTIME_SCENE_EDIT_HIT_TARGET_HANDLES_FIRST 4u
#define ORVEX_RUNTIME_SCENE_EDIT_HIT_DROP_TARGET 8u

typedef struct OrvexRuntimeSceneEditHitTestArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;    /* id or name; required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* itemId;   /* the item with the focus; may be null */
    double x;                           /* canvas units, finite */
    double y;
    double canvasWidth; /* finite, above 0 */
    double canvasHeight;
    double viewScale; /* display pixels per canvas unit */
    uint32_t flags;   /* below 16 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditHitTestArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditHitTestArgs) == 80, "OrvexRuntimeSceneEditHitTestArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, scene) == 8,
                            "OrvexRuntimeSceneEditHitTestArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditHitTestArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, itemId) == 24,
                            "OrvexRuntimeSceneEditHitTestArgs.itemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, x) == 32, "OrvexRuntimeSceneEditHitTestArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, y) == 40, "OrvexRuntimeSceneEditHitTestArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, canvasWidth) == 48,
                            "OrvexRuntimeSceneEditHitTestArgs.canvasWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, canvasHeight) == 56,
                            "OrvexRuntimeSceneEditHitTestArgs.canvasHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, viewScale) == 64,
                            "OrvexRuntimeSceneEditHitTestArgs.viewScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestArgs, flags) == 72,
                            "OrvexRuntimeSceneEditHitTestArgs.flags");

/* Set size to 224 before the call; release with
 * orvex_runtime_scene_edit_hit_test_result_dispose. Flags are 0 or 1. */
typedef struct OrvexRuntimeSceneEditHitTestResult
{
    uint32_t size; /* 224 */
    uint32_t hit;
    uint32_t itemFlagA; /* the item can be transformed (0 when locked) */
    uint32_t itemFlagB; /* the item is enabled */
    uint32_t locked;
    uint32_t reserved0;
    uint64_t itemValue; /* the item's stacking order */
    uint64_t candidateCount;
    OrvexRuntimeOwnedString hitItemId;
    OrvexRuntimeOwnedString hitSourceId;
    double itemX; /* the unrotated box, canvas units */
    double itemY;
    double itemWidth;
    double itemHeight;
    double itemRotation;
    double snapX; /* the move that snaps the item on that axis */
    double snapY;
    uint32_t snappedX;
    uint32_t snappedY;
    uint32_t dragRole; /* 2 to 10 a handle (as the drag roles), 1 the body */
    uint32_t reserved1;
    OrvexRuntimeOwnedString targetSceneId; /* drop mode: the scene receiving dropped media */
    uint32_t scopeFlag;                    /* on-screen selection was allowed */
    uint32_t sourceSizeEditable;
    uint32_t sourceSizeEditing;
    uint32_t reserved2;
} OrvexRuntimeSceneEditHitTestResult;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditHitTestResult) == 224,
                            "OrvexRuntimeSceneEditHitTestResult size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, hit) == 4,
                            "OrvexRuntimeSceneEditHitTestResult.hit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemFlagA) == 8,
                            "OrvexRuntimeSceneEditHitTestResult.itemFlagA");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemFlagB) == 12,
                            "OrvexRuntimeSceneEditHitTestResult.itemFlagB");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, locked) == 16,
                            "OrvexRuntimeSceneEditHitTestResult.locked");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemValue) == 24,
                            "OrvexRuntimeSceneEditHitTestResult.itemValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, candidateCount) == 32,
                            "OrvexRuntimeSceneEditHitTestResult.candidateCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, hitItemId) == 40,
                            "OrvexRuntimeSceneEditHitTestResult.hitItemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, hitSourceId) == 72,
                            "OrvexRuntimeSceneEditHitTestResult.hitSourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemX) == 104,
                            "OrvexRuntimeSceneEditHitTestResult.itemX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemY) == 112,
                            "OrvexRuntimeSceneEditHitTestResult.itemY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemWidth) == 120,
                            "OrvexRuntimeSceneEditHitTestResult.itemWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemHeight) == 128,
                            "OrvexRuntimeSceneEditHitTestResult.itemHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, itemRotation) == 136,
                            "OrvexRuntimeSceneEditHitTestResult.itemRotation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, snapX) == 144,
                            "OrvexRuntimeSceneEditHitTestResult.snapX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, snapY) == 152,
                            "OrvexRuntimeSceneEditHitTestResult.snapY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, snappedX) == 160,
                            "OrvexRuntimeSceneEditHitTestResult.snappedX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, snappedY) == 164,
                            "OrvexRuntimeSceneEditHitTestResult.snappedY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, dragRole) == 168,
                            "OrvexRuntimeSceneEditHitTestResult.dragRole");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, targetSceneId) == 176,
                            "OrvexRuntimeSceneEditHitTestResult.targetSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, scopeFlag) == 208,
                            "OrvexRuntimeSceneEditHitTestResult.scopeFlag");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, sourceSizeEditable) == 212,
                            "OrvexRuntimeSceneEditHitTestResult.sourceSizeEditable");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditHitTestResult, sourceSizeEditing) == 216,
                            "OrvexRuntimeSceneEditHitTestResult.sourceSizeEditing");

/* Selection modes: 1 replace, 2 add, 3 toggle, 4 clear; 5 to 9 the workspace edit
 * modes (5 begin an asset edit, 6 discard it, 7 finish it, 8 enter and 9 leave normal
 * scene editing). Only 4, 8 and 9 need no items. */
typedef struct OrvexRuntimeSceneEditSelectionArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;    /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* const* itemIds;
    uint64_t itemCount;
    uint32_t mode;     /* 1 to 9 */
    uint32_t reserved; /* 0 */
} OrvexRuntimeSceneEditSelectionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditSelectionArgs) == 48,
                            "OrvexRuntimeSceneEditSelectionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, scene) == 8,
                            "OrvexRuntimeSceneEditSelectionArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditSelectionArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, itemIds) == 24,
                            "OrvexRuntimeSceneEditSelectionArgs.itemIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, itemCount) == 32,
                            "OrvexRuntimeSceneEditSelectionArgs.itemCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, mode) == 40,
                            "OrvexRuntimeSceneEditSelectionArgs.mode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSelectionArgs, reserved) == 44,
                            "OrvexRuntimeSceneEditSelectionArgs.reserved");

typedef struct OrvexRuntimeSceneEditMoveBeginArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;    /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* const* itemIds;
    uint64_t itemCount; /* at least 1 */
    double x;           /* where the move starts, canvas units, finite */
    double y;
    uint32_t reserved; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditMoveBeginArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditMoveBeginArgs) == 64,
                            "OrvexRuntimeSceneEditMoveBeginArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, scene) == 8,
                            "OrvexRuntimeSceneEditMoveBeginArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditMoveBeginArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, itemIds) == 24,
                            "OrvexRuntimeSceneEditMoveBeginArgs.itemIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, itemCount) == 32,
                            "OrvexRuntimeSceneEditMoveBeginArgs.itemCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, x) == 40,
                            "OrvexRuntimeSceneEditMoveBeginArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, y) == 48,
                            "OrvexRuntimeSceneEditMoveBeginArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveBeginArgs, reserved) == 56,
                            "OrvexRuntimeSceneEditMoveBeginArgs.reserved");

/* Move update flag: no snapping for this update. */
#define ORVEX_RUNTIME_SCENE_EDIT_MOVE_NO_SNAP 4u

typedef struct OrvexRuntimeSceneEditMoveUpdateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    double x; /* the offset from the start point, finite */
    double y;
    uint32_t flags; /* 0 or 4 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditMoveUpdateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditMoveUpdateArgs) == 32,
                            "OrvexRuntimeSceneEditMoveUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveUpdateArgs, x) == 8,
                            "OrvexRuntimeSceneEditMoveUpdateArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveUpdateArgs, y) == 16,
                            "OrvexRuntimeSceneEditMoveUpdateArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditMoveUpdateArgs, flags) == 24,
                            "OrvexRuntimeSceneEditMoveUpdateArgs.flags");

/* Transform drag roles: the dragged handle; a resize keeps the opposite edge or corner. */
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_ROTATE 2u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_TOP_LEFT 3u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_TOP 4u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_TOP_RIGHT 5u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_LEFT 6u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_RIGHT 7u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_BOTTOM_LEFT 8u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_BOTTOM 9u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_BOTTOM_RIGHT 10u

typedef struct OrvexRuntimeSceneEditTransformDragBeginArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;    /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* itemId;   /* required */
    uint32_t role;                      /* 2 to 10 */
    uint32_t reserved1;
    double x; /* canvas units, finite */
    double y;
    uint32_t reserved; /* 0 */
    uint32_t reserved2;
} OrvexRuntimeSceneEditTransformDragBeginArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditTransformDragBeginArgs) == 64,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, scene) == 8,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, itemId) == 24,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.itemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, role) == 32,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.role");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, x) == 40,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, y) == 48,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragBeginArgs, reserved) == 56,
                            "OrvexRuntimeSceneEditTransformDragBeginArgs.reserved");

/* Transform drag update flags: 1 crop instead of resize; 2 the other aspect rule of a
 * resize, 15-degree steps of a rotation; 4 no snapping; 8 (only with 1) crop both
 * opposite sides alike. */
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_CROP 1u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_ALTERNATE 2u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_NO_SNAP 4u
#define ORVEX_RUNTIME_SCENE_EDIT_DRAG_SYMMETRIC_CROP 8u

typedef struct OrvexRuntimeSceneEditTransformDragUpdateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    double x; /* the pointer, canvas units, finite */
    double y;
    uint32_t flags; /* at most 15 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditTransformDragUpdateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditTransformDragUpdateArgs) == 32,
                            "OrvexRuntimeSceneEditTransformDragUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragUpdateArgs, x) == 8,
                            "OrvexRuntimeSceneEditTransformDragUpdateArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragUpdateArgs, y) == 16,
                            "OrvexRuntimeSceneEditTransformDragUpdateArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformDragUpdateArgs, flags) == 24,
                            "OrvexRuntimeSceneEditTransformDragUpdateArgs.flags");

/* Transform actions: 1 reset; 2 and 14, 3 and 16, 12 and 15 size to the canvas with
 * bounds type 2, 1 and 3; 4 centre, 5 centre vertically, 6 centre horizontally; 7, 8
 * and 9 rotate by 90, -90 and 180 degrees; 10 and 11 mirror horizontally and
 * vertically; 13 place by the bounds; 17 to 25 move to the nine canvas positions and
 * 26 to 34 set the bounds alignment to them (top-left, top, top-right, left, centre,
 * right, bottom-left, bottom, bottom-right). */
typedef uint32_t OrvexRuntimeSceneEditTransformAction;

typedef struct OrvexRuntimeSceneEditTransformActionArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;             /* required */
    const OrvexRuntimeChar16* layoutId;          /* required */
    const OrvexRuntimeChar16* itemId;            /* required */
    OrvexRuntimeSceneEditTransformAction action; /* 1 to 34 */
    uint32_t reserved;                           /* 0 */
} OrvexRuntimeSceneEditTransformActionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditTransformActionArgs) == 40,
                            "OrvexRuntimeSceneEditTransformActionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformActionArgs, scene) == 8,
                            "OrvexRuntimeSceneEditTransformActionArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformActionArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditTransformActionArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformActionArgs, itemId) == 24,
                            "OrvexRuntimeSceneEditTransformActionArgs.itemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformActionArgs, action) == 32,
                            "OrvexRuntimeSceneEditTransformActionArgs.action");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformActionArgs, reserved) == 36,
                            "OrvexRuntimeSceneEditTransformActionArgs.reserved");

typedef struct OrvexRuntimeSceneEditTransformClipboardArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;    /* required */
    const OrvexRuntimeChar16* layoutId; /* required */
    const OrvexRuntimeChar16* itemId;   /* required */
    uint32_t reserved;                  /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditTransformClipboardArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditTransformClipboardArgs) == 40,
                            "OrvexRuntimeSceneEditTransformClipboardArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformClipboardArgs, scene) == 8,
                            "OrvexRuntimeSceneEditTransformClipboardArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformClipboardArgs, layoutId) == 16,
                            "OrvexRuntimeSceneEditTransformClipboardArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformClipboardArgs, itemId) == 24,
                            "OrvexRuntimeSceneEditTransformClipboardArgs.itemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditTransformClipboardArgs, reserved) == 32,
                            "OrvexRuntimeSceneEditTransformClipboardArgs.reserved");

typedef struct OrvexRuntimeSceneEditSourceCopyArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene;  /* required */
    const OrvexRuntimeChar16* itemId; /* required */
    uint32_t reserved;                /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditSourceCopyArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditSourceCopyArgs) == 32,
                            "OrvexRuntimeSceneEditSourceCopyArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourceCopyArgs, scene) == 8,
                            "OrvexRuntimeSceneEditSourceCopyArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourceCopyArgs, itemId) == 16,
                            "OrvexRuntimeSceneEditSourceCopyArgs.itemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourceCopyArgs, reserved) == 24,
                            "OrvexRuntimeSceneEditSourceCopyArgs.reserved");

/* The scene that receives the pasted source. */
typedef struct OrvexRuntimeSceneEditSourcePasteReferenceArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene; /* required */
    uint32_t reserved;               /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditSourcePasteReferenceArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditSourcePasteReferenceArgs) == 24,
                            "OrvexRuntimeSceneEditSourcePasteReferenceArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourcePasteReferenceArgs, scene) == 8,
                            "OrvexRuntimeSceneEditSourcePasteReferenceArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourcePasteReferenceArgs, reserved) == 16,
                            "OrvexRuntimeSceneEditSourcePasteReferenceArgs.reserved");

typedef struct OrvexRuntimeSceneEditSourcePasteDuplicateArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* scene; /* required */
    uint32_t reserved;               /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSceneEditSourcePasteDuplicateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneEditSourcePasteDuplicateArgs) == 24,
                            "OrvexRuntimeSceneEditSourcePasteDuplicateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourcePasteDuplicateArgs, scene) == 8,
                            "OrvexRuntimeSceneEditSourcePasteDuplicateArgs.scene");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneEditSourcePasteDuplicateArgs, reserved) == 16,
                            "OrvexRuntimeSceneEditSourcePasteDuplicateArgs.reserved");

/* Code 1 for a null result, then the result is cleared with size 80; code 1 for bad
 * arguments. With target 0 nothing is tested while
 * "workspace.multiview.clickToSwitchBetweenScenes" is off. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_multiview_hit_test(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeMultiviewHitTestArgs* args,
                                                                      OrvexRuntimeMultiviewHitTestResult* result);
/* Success with hit 0 over nothing; a failure leaves the result as it was. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_hit_test(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeSceneEditHitTestArgs* args,
                                                                       OrvexRuntimeSceneEditHitTestResult* result);
/* Frees the three texts, clears the record and sets its size back to 224. */
ORVEX_RUNTIME_API void orvex_runtime_scene_edit_hit_test_result_dispose(OrvexRuntimeSceneEditHitTestResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_select(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeSceneEditSelectionArgs* args);
/* A move or drag is one transaction of the engine at a time: begin, updates, then
 * commit (saved) or cancel (the start geometry back). */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_scene_edit_move_begin(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditMoveBeginArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_scene_edit_move_update(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditMoveUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_move_commit(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_move_cancel(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_begin(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformDragBeginArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformDragUpdateArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_commit(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_cancel(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_apply_transform_action(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformActionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_copy_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformClipboardArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_paste_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformClipboardArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_scene_edit_copy_source(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourceCopyArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_paste_source_reference(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourcePasteReferenceArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_scene_edit_paste_source_duplicate(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourcePasteDuplicateArgs* args);

#endif
