#ifndef ORVEX_RUNTIME_WINDOW_STATE_H
#define ORVEX_RUNTIME_WINDOW_STATE_H

/* Window state the engine keeps for the host between runs: the projector policy and the
 * dock arrangements of each collection. The engine stores the host's text as given and never reads it.
 *
 * Every export takes the runtime handle first and returns a status. Records are
 * size-first and refused with code 1 unless their size is exact and their flags 0;
 * record checks come before the handle is resolved. */

#include "orvex/runtime/types.h"

/* The projector settings, each 0 or 1. */
typedef struct OrvexRuntimeProjectorPolicySnapshot
{
    uint32_t size; /* 24 */
    uint32_t hideCursor;
    uint32_t alwaysOnTop;
    uint32_t saveOnExit;
    uint32_t limitOneFullscreenPerScreen;
    uint32_t reserved; /* 0 on entry */
} OrvexRuntimeProjectorPolicySnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeProjectorPolicySnapshot) == 24, "OrvexRuntimeProjectorPolicySnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorPolicySnapshot, hideCursor) == 4,
                            "OrvexRuntimeProjectorPolicySnapshot.hideCursor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorPolicySnapshot, alwaysOnTop) == 8,
                            "OrvexRuntimeProjectorPolicySnapshot.alwaysOnTop");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorPolicySnapshot, saveOnExit) == 12,
                            "OrvexRuntimeProjectorPolicySnapshot.saveOnExit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorPolicySnapshot, limitOneFullscreenPerScreen) == 16,
                            "OrvexRuntimeProjectorPolicySnapshot.limitOneFullscreenPerScreen");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorPolicySnapshot, reserved) == 20,
                            "OrvexRuntimeProjectorPolicySnapshot.reserved");

typedef struct OrvexRuntimeWorkspaceDockLayoutArgs
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView dockLayoutId; /* empty: the collection's default arrangement */
    OrvexRuntimeTextView layoutState;  /* at most 4 MiB as UTF-8 */
    uint32_t flags;                    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeWorkspaceDockLayoutArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceDockLayoutArgs) == 88,
                            "OrvexRuntimeWorkspaceDockLayoutArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutArgs, collectionId) == 8,
                            "OrvexRuntimeWorkspaceDockLayoutArgs.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutArgs, dockLayoutId) == 32,
                            "OrvexRuntimeWorkspaceDockLayoutArgs.dockLayoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutArgs, layoutState) == 56,
                            "OrvexRuntimeWorkspaceDockLayoutArgs.layoutState");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutArgs, flags) == 80,
                            "OrvexRuntimeWorkspaceDockLayoutArgs.flags");

typedef struct OrvexRuntimeWorkspaceDockLayoutKeyArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView dockLayoutId; /* empty: the default arrangement; a reset takes only that */
    uint32_t flags;                    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeWorkspaceDockLayoutKeyArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceDockLayoutKeyArgs) == 64,
                            "OrvexRuntimeWorkspaceDockLayoutKeyArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutKeyArgs, collectionId) == 8,
                            "OrvexRuntimeWorkspaceDockLayoutKeyArgs.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutKeyArgs, dockLayoutId) == 32,
                            "OrvexRuntimeWorkspaceDockLayoutKeyArgs.dockLayoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceDockLayoutKeyArgs, flags) == 56,
                            "OrvexRuntimeWorkspaceDockLayoutKeyArgs.flags");

/* Code 1 for a record of another size or a reserved field not 0. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_projector_get_policy(OrvexRuntimeHandle runtime,
                                                                        OrvexRuntimeProjectorPolicySnapshot* policy);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_save_workspace_dock_layout(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutArgs* args);
/* The output is emptied (size 32) before anything else; on success it holds the text,
 * free it with orvex_runtime_owned_string_dispose. Code 4 when nothing was saved. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_load_workspace_dock_layout(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutKeyArgs* args,
    OrvexRuntimeOwnedString* layoutState);
/* Removes the default and every named arrangement of the collection's current level and
 * floating choice; other files stay. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_reset_workspace_dock_layout(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutKeyArgs* args);

#endif
