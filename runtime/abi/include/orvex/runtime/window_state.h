#ifndef ORVEX_RUNTIME_WINDOW_STATE_H
#define ORVEX_RUNTIME_WINDOW_STATE_H

/* Window state the engine keeps for the host between runs (the projector policy and the
 * dock arrangements of each collection, whose text the engine stores as given and never
 * reads), and the platform's services for the host's own windows and the screen.
 *
 * Every export returns a status; those that need the engine take the runtime handle
 * first. Records are size-first and refused with code 1 unless their size is exact and
 * their flags 0; record checks come before the handle is resolved. */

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

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeProjectorPolicySnapshot) == 24,
                            "OrvexRuntimeProjectorPolicySnapshot size");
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

/* One projector window, in both directions. Texts are the host's; left, top, width and
 * height are the window frame. */
typedef struct OrvexRuntimeProjectorWindowView
{
    uint32_t size; /* 240 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView kind; /* "Preview", "Program", "Scene" or "Source" */
    OrvexRuntimeTextView mode; /* "Windowed" or "Fullscreen" */
    OrvexRuntimeTextView screenKey;
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView sceneId;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView title;
    double left;
    double top;
    double width;
    double height;
    uint32_t isMaximized; /* 0 or 1 */
    uint32_t reserved;    /* 0 */
} OrvexRuntimeProjectorWindowView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeProjectorWindowView) == 240, "OrvexRuntimeProjectorWindowView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, id) == 8, "OrvexRuntimeProjectorWindowView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, kind) == 32,
                            "OrvexRuntimeProjectorWindowView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, mode) == 56,
                            "OrvexRuntimeProjectorWindowView.mode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, screenKey) == 80,
                            "OrvexRuntimeProjectorWindowView.screenKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, layoutId) == 104,
                            "OrvexRuntimeProjectorWindowView.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, sceneId) == 128,
                            "OrvexRuntimeProjectorWindowView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, sourceId) == 152,
                            "OrvexRuntimeProjectorWindowView.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, title) == 176,
                            "OrvexRuntimeProjectorWindowView.title");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, left) == 200,
                            "OrvexRuntimeProjectorWindowView.left");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, top) == 208,
                            "OrvexRuntimeProjectorWindowView.top");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, width) == 216,
                            "OrvexRuntimeProjectorWindowView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, height) == 224,
                            "OrvexRuntimeProjectorWindowView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, isMaximized) == 232,
                            "OrvexRuntimeProjectorWindowView.isMaximized");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorWindowView, reserved) == 236,
                            "OrvexRuntimeProjectorWindowView.reserved");

/* The saved projector windows; the views point into the owner until the dispose. */
typedef struct OrvexRuntimeProjectorStateSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeProjectorWindowView* windows; /* null when there are none */
    uint64_t windowCount;
    uint64_t reserved1;
    void* owner;
} OrvexRuntimeProjectorStateSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeProjectorStateSnapshot) == 40,
                            "OrvexRuntimeProjectorStateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateSnapshot, windows) == 8,
                            "OrvexRuntimeProjectorStateSnapshot.windows");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateSnapshot, windowCount) == 16,
                            "OrvexRuntimeProjectorStateSnapshot.windowCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateSnapshot, owner) == 32,
                            "OrvexRuntimeProjectorStateSnapshot.owner");

typedef struct OrvexRuntimeProjectorStateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeProjectorWindowView* windows;
    uint64_t windowCount; /* at most 64 */
    uint32_t flags;       /* 0 */
    uint32_t reserved1;
} OrvexRuntimeProjectorStateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeProjectorStateArgs) == 32, "OrvexRuntimeProjectorStateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateArgs, windows) == 8,
                            "OrvexRuntimeProjectorStateArgs.windows");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateArgs, windowCount) == 16,
                            "OrvexRuntimeProjectorStateArgs.windowCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeProjectorStateArgs, flags) == 24,
                            "OrvexRuntimeProjectorStateArgs.flags");

/* One external panel window of a layout, in both directions. */
typedef struct OrvexRuntimeExternalPanelWindowStateView
{
    uint32_t size; /* 104 */
    uint32_t reserved0;
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView panelKey; /* 1 to 128 ASCII letters, digits, "-", ":" or "_" */
    double left;
    double top;
    double width;
    double height;
    uint32_t isOpen;      /* 0 or 1 */
    uint32_t isMaximized; /* 0 or 1 */
    uint64_t reserved;    /* 0 in views handed out; a set needs its low 32 bits 0 */
} OrvexRuntimeExternalPanelWindowStateView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalPanelWindowStateView) == 104,
                            "OrvexRuntimeExternalPanelWindowStateView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, layoutId) == 8,
                            "OrvexRuntimeExternalPanelWindowStateView.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, panelKey) == 32,
                            "OrvexRuntimeExternalPanelWindowStateView.panelKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, left) == 56,
                            "OrvexRuntimeExternalPanelWindowStateView.left");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, top) == 64,
                            "OrvexRuntimeExternalPanelWindowStateView.top");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, width) == 72,
                            "OrvexRuntimeExternalPanelWindowStateView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, height) == 80,
                            "OrvexRuntimeExternalPanelWindowStateView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, isOpen) == 88,
                            "OrvexRuntimeExternalPanelWindowStateView.isOpen");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, isMaximized) == 92,
                            "OrvexRuntimeExternalPanelWindowStateView.isMaximized");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateView, reserved) == 96,
                            "OrvexRuntimeExternalPanelWindowStateView.reserved");

typedef struct OrvexRuntimeExternalPanelWindowStateKeyArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    OrvexRuntimeTextView layoutId;
    uint32_t flags; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeExternalPanelWindowStateKeyArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalPanelWindowStateKeyArgs) == 40,
                            "OrvexRuntimeExternalPanelWindowStateKeyArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateKeyArgs, layoutId) == 8,
                            "OrvexRuntimeExternalPanelWindowStateKeyArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateKeyArgs, flags) == 32,
                            "OrvexRuntimeExternalPanelWindowStateKeyArgs.flags");

/* The panel windows of one layout; the views point into the owner until the dispose. */
typedef struct OrvexRuntimeExternalPanelWindowStateSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeExternalPanelWindowStateView* windows; /* null when there are none */
    uint64_t windowCount;
    uint64_t reserved1;
    void* owner;
} OrvexRuntimeExternalPanelWindowStateSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalPanelWindowStateSnapshot) == 40,
                            "OrvexRuntimeExternalPanelWindowStateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateSnapshot, windows) == 8,
                            "OrvexRuntimeExternalPanelWindowStateSnapshot.windows");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateSnapshot, windowCount) == 16,
                            "OrvexRuntimeExternalPanelWindowStateSnapshot.windowCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalPanelWindowStateSnapshot, owner) == 32,
                            "OrvexRuntimeExternalPanelWindowStateSnapshot.owner");

/* One browser dock, in both directions. */
typedef struct OrvexRuntimeCustomBrowserDockView
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    OrvexRuntimeTextView id; /* empty in a replace: a generated "dock_" id */
    OrvexRuntimeTextView title;
    OrvexRuntimeTextView url;
    uint32_t liveChat; /* 1 for a derived live chat dock; 0 in a replace */
    uint32_t reserved; /* 0 */
} OrvexRuntimeCustomBrowserDockView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCustomBrowserDockView) == 88, "OrvexRuntimeCustomBrowserDockView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockView, id) == 8,
                            "OrvexRuntimeCustomBrowserDockView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockView, title) == 32,
                            "OrvexRuntimeCustomBrowserDockView.title");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockView, url) == 56,
                            "OrvexRuntimeCustomBrowserDockView.url");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockView, liveChat) == 80,
                            "OrvexRuntimeCustomBrowserDockView.liveChat");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockView, reserved) == 84,
                            "OrvexRuntimeCustomBrowserDockView.reserved");

typedef struct OrvexRuntimeCustomBrowserDockCollectionArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    uint32_t flags; /* bit 0: append the live chat docks */
    uint32_t reserved1;
} OrvexRuntimeCustomBrowserDockCollectionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCustomBrowserDockCollectionArgs) == 40,
                            "OrvexRuntimeCustomBrowserDockCollectionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockCollectionArgs, collectionId) == 8,
                            "OrvexRuntimeCustomBrowserDockCollectionArgs.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockCollectionArgs, flags) == 32,
                            "OrvexRuntimeCustomBrowserDockCollectionArgs.flags");

typedef struct OrvexRuntimeCustomBrowserDockSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeCustomBrowserDockView* docks; /* null when there are none */
    uint64_t dockCount;
    uint64_t reserved1;
    void* owner;
} OrvexRuntimeCustomBrowserDockSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCustomBrowserDockSnapshot) == 40,
                            "OrvexRuntimeCustomBrowserDockSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockSnapshot, docks) == 8,
                            "OrvexRuntimeCustomBrowserDockSnapshot.docks");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockSnapshot, dockCount) == 16,
                            "OrvexRuntimeCustomBrowserDockSnapshot.dockCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockSnapshot, owner) == 32,
                            "OrvexRuntimeCustomBrowserDockSnapshot.owner");

typedef struct OrvexRuntimeCustomBrowserDockReplaceArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    const OrvexRuntimeCustomBrowserDockView* docks;
    uint64_t dockCount; /* at most 64 */
    uint32_t flags;     /* 0 */
    uint32_t reserved1;
} OrvexRuntimeCustomBrowserDockReplaceArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCustomBrowserDockReplaceArgs) == 56,
                            "OrvexRuntimeCustomBrowserDockReplaceArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockReplaceArgs, collectionId) == 8,
                            "OrvexRuntimeCustomBrowserDockReplaceArgs.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockReplaceArgs, docks) == 32,
                            "OrvexRuntimeCustomBrowserDockReplaceArgs.docks");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockReplaceArgs, dockCount) == 40,
                            "OrvexRuntimeCustomBrowserDockReplaceArgs.dockCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCustomBrowserDockReplaceArgs, flags) == 48,
                            "OrvexRuntimeCustomBrowserDockReplaceArgs.flags");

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

/* ---- The host's own windows and the screen ------------------------------------
 * Windows are X11 window ids of the process's display with the handle kind "X11Window";
 * without a display the platform answers "not supported" (code 8). */

typedef struct OrvexRuntimeUiSurfaceClipArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    uint64_t nativeView; /* not 0 */
    OrvexRuntimeTextView handleKind;
    int32_t x; /* pixels from the window's top left, 0 or more */
    int32_t y;
    int32_t width; /* 0 or more; x + width at most 2147483647 */
    int32_t height;
    uint32_t clipEnabled;      /* not 0: clip to the rectangle; 0: remove the clip */
    uint32_t inputTransparent; /* 0 or 1 */
} OrvexRuntimeUiSurfaceClipArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeUiSurfaceClipArgs) == 64, "OrvexRuntimeUiSurfaceClipArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, nativeView) == 8,
                            "OrvexRuntimeUiSurfaceClipArgs.nativeView");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, handleKind) == 16,
                            "OrvexRuntimeUiSurfaceClipArgs.handleKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, x) == 40, "OrvexRuntimeUiSurfaceClipArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, y) == 44, "OrvexRuntimeUiSurfaceClipArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, width) == 48,
                            "OrvexRuntimeUiSurfaceClipArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, height) == 52,
                            "OrvexRuntimeUiSurfaceClipArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, clipEnabled) == 56,
                            "OrvexRuntimeUiSurfaceClipArgs.clipEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiSurfaceClipArgs, inputTransparent) == 60,
                            "OrvexRuntimeUiSurfaceClipArgs.inputTransparent");

typedef struct OrvexRuntimeUiWindowCaptureExclusionArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    uint64_t nativeView; /* not 0 */
    OrvexRuntimeTextView handleKind;
    uint32_t exclude;
    uint32_t reserved; /* 0 */
} OrvexRuntimeUiWindowCaptureExclusionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeUiWindowCaptureExclusionArgs) == 48,
                            "OrvexRuntimeUiWindowCaptureExclusionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiWindowCaptureExclusionArgs, nativeView) == 8,
                            "OrvexRuntimeUiWindowCaptureExclusionArgs.nativeView");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiWindowCaptureExclusionArgs, handleKind) == 16,
                            "OrvexRuntimeUiWindowCaptureExclusionArgs.handleKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiWindowCaptureExclusionArgs, exclude) == 40,
                            "OrvexRuntimeUiWindowCaptureExclusionArgs.exclude");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiWindowCaptureExclusionArgs, reserved) == 44,
                            "OrvexRuntimeUiWindowCaptureExclusionArgs.reserved");

typedef struct OrvexRuntimeUiToolWindowArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    uint64_t nativeView; /* not 0 */
    OrvexRuntimeTextView handleKind;
    uint32_t kind;     /* 1 to 10 */
    uint32_t taskbar;  /* 0 or 1 */
    uint32_t reserved; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeUiToolWindowArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeUiToolWindowArgs) == 56, "OrvexRuntimeUiToolWindowArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiToolWindowArgs, nativeView) == 8,
                            "OrvexRuntimeUiToolWindowArgs.nativeView");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiToolWindowArgs, handleKind) == 16,
                            "OrvexRuntimeUiToolWindowArgs.handleKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiToolWindowArgs, kind) == 40, "OrvexRuntimeUiToolWindowArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiToolWindowArgs, taskbar) == 44,
                            "OrvexRuntimeUiToolWindowArgs.taskbar");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeUiToolWindowArgs, reserved) == 48,
                            "OrvexRuntimeUiToolWindowArgs.reserved");

typedef struct OrvexRuntimeScreenColorSampleArgs
{
    uint32_t size; /* 16 */
    int32_t x;     /* root window coordinates */
    int32_t y;
    uint32_t reserved; /* 0 */
} OrvexRuntimeScreenColorSampleArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeScreenColorSampleArgs) == 16, "OrvexRuntimeScreenColorSampleArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeScreenColorSampleArgs, x) == 4, "OrvexRuntimeScreenColorSampleArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeScreenColorSampleArgs, y) == 8, "OrvexRuntimeScreenColorSampleArgs.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeScreenColorSampleArgs, reserved) == 12,
                            "OrvexRuntimeScreenColorSampleArgs.reserved");

/* Bit 31 of flags: a sample was attempted. */
typedef struct OrvexRuntimeScreenColorSample
{
    uint32_t size; /* 12 */
    uint32_t argb;
    uint32_t flags;
} OrvexRuntimeScreenColorSample;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeScreenColorSample) == 12, "OrvexRuntimeScreenColorSample size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeScreenColorSample, argb) == 4, "OrvexRuntimeScreenColorSample.argb");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeScreenColorSample, flags) == 8, "OrvexRuntimeScreenColorSample.flags");

/* The layout whose Follow Me is read or changed. Bits 1 and 2 of a mask are the
 * layout's two feeds; which is which is the host's choice. */
typedef struct OrvexRuntimeFollowMeArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    OrvexRuntimeTextView layoutId; /* its size 24, data not null, 1 to 512 code units */
    uint32_t mask;                 /* a command's feed, 1 or 2; 0 for a read */
    uint32_t command;              /* 0 disable, 1 enable, 2 dismiss; 0 for a read */
} OrvexRuntimeFollowMeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFollowMeArgs) == 40, "OrvexRuntimeFollowMeArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeArgs, layoutId) == 8, "OrvexRuntimeFollowMeArgs.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeArgs, mask) == 32, "OrvexRuntimeFollowMeArgs.mask");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeArgs, command) == 36, "OrvexRuntimeFollowMeArgs.command");

typedef struct OrvexRuntimeFollowMeSnapshot
{
    uint32_t size;        /* 16 on entry */
    uint32_t enabledMask; /* the layout's stored feeds */
    uint32_t visibleMask; /* the feeds whose windows should show now */
    uint32_t available;   /* 1 when this desktop supports Follow Me windows */
} OrvexRuntimeFollowMeSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFollowMeSnapshot) == 16, "OrvexRuntimeFollowMeSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeSnapshot, enabledMask) == 4,
                            "OrvexRuntimeFollowMeSnapshot.enabledMask");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeSnapshot, visibleMask) == 8,
                            "OrvexRuntimeFollowMeSnapshot.visibleMask");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFollowMeSnapshot, available) == 12,
                            "OrvexRuntimeFollowMeSnapshot.available");

/* Platform failures are code 8. Tool windows are not supported here: a valid request
 * always fails with "toolWindow.taskbar.applyFailed", as does a capture exclusion. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_set_surface_clip(const OrvexRuntimeUiSurfaceClipArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ui_set_window_capture_exclusion(const OrvexRuntimeUiWindowCaptureExclusionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_configure_tool_window(const OrvexRuntimeUiToolWindowArgs* args);
/* The output is set to size 12, colour and flags 0 before anything else. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_sample_screen_color(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeScreenColorSampleArgs* args,
                                                                          OrvexRuntimeScreenColorSample* sample);
/* Code 1 for a record of another size or a reserved field not 0. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_projector_get_policy(OrvexRuntimeHandle runtime,
                                                                        OrvexRuntimeProjectorPolicySnapshot* policy);
/* The saved windows still current in the workspace, none unless projectors are saved on
 * exit. The snapshot is written only on success; free it with the dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_projector_get_restore_state(OrvexRuntimeHandle runtime, OrvexRuntimeProjectorStateSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_projector_state_snapshot_dispose(OrvexRuntimeProjectorStateSnapshot* snapshot);
/* Stores the current ones of the windows, in order; windows that no longer make sense
 * are dropped silently. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_projector_save_state(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeProjectorStateArgs* args);
/* The output is emptied (size 40) before the query is checked; on success it holds the
 * layout's panel windows sorted by panel key. Free it with the dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_external_panel_windows_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalPanelWindowStateKeyArgs* args,
    OrvexRuntimeExternalPanelWindowStateSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_ui_external_panel_window_state_snapshot_dispose(OrvexRuntimeExternalPanelWindowStateSnapshot* snapshot);
/* Adds or replaces one panel window of a layout. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_external_panel_window_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalPanelWindowStateView* state);
/* The output is emptied (size 40) before the query is checked; on success it holds the
 * collection's saved docks, then with flag bit 0 its live chat docks. Free it with the
 * dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_custom_browser_docks_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCustomBrowserDockCollectionArgs* args,
    OrvexRuntimeCustomBrowserDockSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_ui_custom_browser_dock_snapshot_dispose(OrvexRuntimeCustomBrowserDockSnapshot* snapshot);
/* Replaces the collection's saved docks; an empty list removes them. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ui_custom_browser_docks_replace(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCustomBrowserDockReplaceArgs* args);
/* A refused record is code 1 "followMe.error.load", checked with the snapshot before
 * either is touched; the three values are then zeroed and filled. Poll it: the visible
 * feeds change as other applications come to the front. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_follow_me_read(OrvexRuntimeHandle runtime,
                                                                  const OrvexRuntimeFollowMeArgs* args,
                                                                  OrvexRuntimeFollowMeSnapshot* snapshot);
/* A refused record is code 1 "followMe.error.save"; an enable or disable is stored at
 * once, a dismissal lasts until this application is frontmost again. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_follow_me_command(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeFollowMeArgs* args);
/* Keeps a Follow Me window above the others on every desktop; exclude and reserved must
 * be 0. A platform refusal is code 8. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_follow_me_configure_window(const OrvexRuntimeUiWindowCaptureExclusionArgs* args);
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
