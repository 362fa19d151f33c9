/*
 * Declares the C interface by which a host shows, feeds and measures the graphics session. The
 * host fills a record that begins with its own byte size and passes it with the runtime handle to
 * an export, which answers with a status. Attach registers a surface id with a generation, and
 * resize and detach act only when they name that same pair. One feed record is shared by attach,
 * screenshot and display snapshot. Designer canvases are published first, then shown or exported
 * by id. Static asserts fix the layouts, and a topology snapshot is given back through its
 * dispose.
 */
#ifndef ORVEX_RUNTIME_DISPLAYS_H
#define ORVEX_RUNTIME_DISPLAYS_H

/* The host's surfaces lent to the graphics session: attach one with a display kind and
 * a feed, resize it, detach it. Native surface kind 4 is a headless view (its handle
 * is the view), kind 5 an X11 window of the process's display (its handle is the
 * window id, the extra value 0). Any host thread may call these exports. */

#include "orvex/runtime/types.h"

/* A fixed 32-bit integer rather than an enum, since the width of a C enum is the compiler's choice
   and would move the fields behind it. Numbering starts at 1, so a zeroed record names no display
   kind. The kind also limits the feeds a display can show; attach answers code 1 for a pair that
   does not fit. */
typedef uint32_t OrvexRuntimeDisplayKind;
#define ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW 1u
#define ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM 2u
#define ORVEX_RUNTIME_DISPLAY_KIND_MULTIVIEW 3u
#define ORVEX_RUNTIME_DISPLAY_KIND_PROJECTOR 4u
#define ORVEX_RUNTIME_DISPLAY_KIND_THUMBNAIL 5u
#define ORVEX_RUNTIME_DISPLAY_KIND_SCOPE_MONITOR 6u
#define ORVEX_RUNTIME_DISPLAY_KIND_REPLAY 7u
#define ORVEX_RUNTIME_DISPLAY_KIND_SOURCE_PREVIEW 8u
#define ORVEX_RUNTIME_DISPLAY_KIND_DESIGNER 9u
#define ORVEX_RUNTIME_DISPLAY_KIND_TRANSITION_PREVIEW 10u
#define ORVEX_RUNTIME_DISPLAY_KIND_BROWSER 11u

/* Numbered separately from the display kinds, so a value must not be carried from one to the
   other: Program is 2 in both, but Multiview is 3 as a display kind and 5 as a feed, and Replay is
   7 as a display kind and 6 as a feed. A zeroed descriptor asks for the default feed. */
typedef uint32_t OrvexRuntimeDisplayFeedKind;
#define ORVEX_RUNTIME_DISPLAY_FEED_DEFAULT 0u
#define ORVEX_RUNTIME_DISPLAY_FEED_PREVIEW 1u
#define ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM 2u
#define ORVEX_RUNTIME_DISPLAY_FEED_SCENE 3u
#define ORVEX_RUNTIME_DISPLAY_FEED_SOURCE 4u
#define ORVEX_RUNTIME_DISPLAY_FEED_MULTIVIEW 5u
#define ORVEX_RUNTIME_DISPLAY_FEED_REPLAY 6u
#define ORVEX_RUNTIME_DISPLAY_FEED_SCOPE_MONITOR 7u
#define ORVEX_RUNTIME_DISPLAY_FEED_PROVIDER_PREVIEW 8u
#define ORVEX_RUNTIME_DISPLAY_FEED_OVERLAY_CHANNEL_LAYER 9u
#define ORVEX_RUNTIME_DISPLAY_FEED_UNDERLAY_CHANNEL_LAYER 10u
#define ORVEX_RUNTIME_DISPLAY_FEED_TRANSITION_PREVIEW 11u
/* Such a feed names a designer id, and shows the canvas last published under that id by
   orvex_runtime_graphics_update_designer_render_state. */
#define ORVEX_RUNTIME_DISPLAY_FEED_DESIGNER_DOCUMENT 12u
#define ORVEX_RUNTIME_DISPLAY_FEED_BROWSER_FRAME 13u

/* These go into nativeSurfaceKind and decide how the 64-bit nativeSurfaceHandle is read, so kind
   and handle have to be set together: the same field carries a view for 4 and a widened X11 window
   id for 5. */
#define ORVEX_RUNTIME_NATIVE_SURFACE_HEADLESS_VIEW 4u
#define ORVEX_RUNTIME_NATIVE_SURFACE_X11_WINDOW 5u

/* What a display shows. A text view with a null data or length 0 is empty. */
typedef struct OrvexRuntimeDisplayFeedDescriptor
{
    /* An attach may leave this 0, but a screenshot asks for 136 in the same field, so setting 136
       suits both uses. */
    uint32_t size; /* 136, or 0 */
    /* Together with size this fills the first 8 bytes, which puts the first text view on an 8-byte
       boundary without hidden padding. */
    OrvexRuntimeDisplayFeedKind kind;
    /* The first of five text views of 24 bytes each, at offsets 8, 32, 56, 80 and 104. Attach
       tells two id mistakes apart: an id that names no row gives code 4, while rows that exist but
       do not belong together give code 1. */
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView sceneId;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView multiviewId;
    OrvexRuntimeTextView layerId;
    /* Follows the five views at 8 + 5 * 24 = 128. It is a plain number, so 0 cannot be told from a
       field that was never set. */
    uint32_t sceneRow; /* Multiview feeds only */
    uint32_t flags;
} OrvexRuntimeDisplayFeedDescriptor;

/* 4 + 4 + 5 * 24 + 4 + 4 = 136. The record is embedded by value in the attach arguments (72 to
   208), the display snapshot (40 to 176) and the screenshot arguments (8 to 144), so a change of
   its size moves what follows it in all three. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDisplayFeedDescriptor) == 136, "OrvexRuntimeDisplayFeedDescriptor size");
/* Offsets are checked as well as the size because two fields of equal width can trade places
   without changing the size, and a host built against the old order would then pass one value as
   the other. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, kind) == 4,
                            "OrvexRuntimeDisplayFeedDescriptor.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, layoutId) == 8,
                            "OrvexRuntimeDisplayFeedDescriptor.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, sceneId) == 32,
                            "OrvexRuntimeDisplayFeedDescriptor.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, sourceId) == 56,
                            "OrvexRuntimeDisplayFeedDescriptor.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, multiviewId) == 80,
                            "OrvexRuntimeDisplayFeedDescriptor.multiviewId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, layerId) == 104,
                            "OrvexRuntimeDisplayFeedDescriptor.layerId");
/* 8 + 5 * 24 = 128, so this also confirms that a text view takes 24 bytes. A text view of another
   size would shift most records in this header. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, sceneRow) == 128,
                            "OrvexRuntimeDisplayFeedDescriptor.sceneRow");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayFeedDescriptor, flags) == 132,
                            "OrvexRuntimeDisplayFeedDescriptor.flags");

/* Holds a native surface description at 8 to 40, then the surface's name, what it shows, its size
   and its generation. The record is checked before the runtime handle, so a malformed record gives
   code 1 whatever the handle is. Fields are at fixed offsets; a new one can only take over
   reserved space or change the size the runtime expects. */
typedef struct OrvexRuntimeDisplayAttachArgs
{
    uint32_t size; /* 264 */
    uint32_t reserved0;
    /* Counts only the nested surface description, from this field through reserved1: 4 + 4 + 8 + 8
       + 4 + 4 = 32. It is not the size of the whole record, which stands in the first field. */
    uint32_t nativeSurfaceSize; /* 32 */
    uint32_t nativeSurfaceKind; /* 4 or 5 */
    uint64_t nativeSurfaceHandle;
    uint64_t nativeSurfaceExtra;
    /* Part of the nested description and expected to be 0, so do not use it to carry host data. */
    uint32_t nativeSurfaceReserved; /* 0 */
    uint32_t reserved1;
    /* The key for everything that follows: resize, detach and pointer events find the registration
       by this id, so the host must use the same text in each of them. */
    OrvexRuntimeTextView surfaceId; /* the host's name for the surface, required */
    /* Must suit feed.kind below. The two fields use different numberings, so check the pair
       against both lists when changing either. */
    OrvexRuntimeDisplayKind displayKind;
    uint32_t reserved2;
    OrvexRuntimeDisplayFeedDescriptor feed;
    uint32_t pixelWidth;
    uint32_t pixelHeight;
    /* For example 0.0 or -2.0 is replaced by 1.0, while 1.5 is used as given. A host that does not
       know its scale can therefore leave this 0. */
    double contentsScale;  /* 1.0 is used when not above 0 */
    double secondScale;    /* kept and reported back */
    /* A fraction with 0 excluded and 1.0 allowed. A zeroed record is therefore refused with code 1
       until the host sets this, unlike contentsScale, which has a fallback. */
    double canvasCoverage; /* above 0, at most 1 */
    /* An invisible display is still registered. It can be resized and detached, and it accepts
       pointer events, but it forwards none of them. */
    uint32_t visible;
    uint32_t reserved3;
    /* Orders attaches that arrive late or from several threads. With 7 registered, an attach
       carrying 6 is ignored with success, while 7 or 8 is not stale. Resize and detach are
       stricter: with 7 registered, both 6 and 8 are ignored. Because 0 is not valid, a forgotten
       generation is refused. */
    uint64_t generation; /* chosen by the host, non-zero, never decreasing for a surface */
    uint32_t flags;      /* 0 */
    uint32_t reserved4;
} OrvexRuntimeDisplayAttachArgs;

/* The feed ends at 72 + 136 = 208; two pixel sizes (8), three doubles (24), visible and its
   reserved word (8), the generation (8) and the last two words (8) add 56, giving 264. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDisplayAttachArgs) == 264, "OrvexRuntimeDisplayAttachArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, nativeSurfaceSize) == 8,
                            "OrvexRuntimeDisplayAttachArgs.nativeSurfaceSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, nativeSurfaceKind) == 12,
                            "OrvexRuntimeDisplayAttachArgs.nativeSurfaceKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, nativeSurfaceHandle) == 16,
                            "OrvexRuntimeDisplayAttachArgs.nativeSurfaceHandle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, nativeSurfaceExtra) == 24,
                            "OrvexRuntimeDisplayAttachArgs.nativeSurfaceExtra");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, nativeSurfaceReserved) == 32,
                            "OrvexRuntimeDisplayAttachArgs.nativeSurfaceReserved");
/* 8 + 32 = 40: the name starts where the nested surface description ends, so this check also holds
   nativeSurfaceSize to its value of 32. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, surfaceId) == 40,
                            "OrvexRuntimeDisplayAttachArgs.surfaceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, displayKind) == 64,
                            "OrvexRuntimeDisplayAttachArgs.displayKind");
/* surfaceId ends at 64, and displayKind with reserved2 fills the 8 bytes up to 72. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, feed) == 72, "OrvexRuntimeDisplayAttachArgs.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, pixelWidth) == 208,
                            "OrvexRuntimeDisplayAttachArgs.pixelWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, pixelHeight) == 212,
                            "OrvexRuntimeDisplayAttachArgs.pixelHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, contentsScale) == 216,
                            "OrvexRuntimeDisplayAttachArgs.contentsScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, secondScale) == 224,
                            "OrvexRuntimeDisplayAttachArgs.secondScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, canvasCoverage) == 232,
                            "OrvexRuntimeDisplayAttachArgs.canvasCoverage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, visible) == 240,
                            "OrvexRuntimeDisplayAttachArgs.visible");
/* visible sits at 240 and reserved3 at 244, so the 64-bit generation is aligned at 248. The
   reserved word names bytes that would otherwise be unnamed padding, which an initialiser need not
   clear. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, generation) == 248,
                            "OrvexRuntimeDisplayAttachArgs.generation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayAttachArgs, flags) == 256,
                            "OrvexRuntimeDisplayAttachArgs.flags");

/* Changes size, scales and visibility of a registered surface. It has no field for the native
   surface, display kind, feed or canvas coverage, so those cannot be changed this way. */
typedef struct OrvexRuntimeDisplayResizeArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    /* Must name a registered surface: an unknown id gives code 4 here, whereas detach ignores it
       with success. */
    OrvexRuntimeTextView surfaceId;
    /* There is no value for "unchanged", so the host sends the complete new state: width, height,
       both scales and visibility, even when only one of them differs. */
    uint32_t pixelWidth;
    uint32_t pixelHeight;
    double contentsScale;
    double secondScale;
    uint32_t visible;
    uint32_t reserved1;
    /* Keeps a late resize from touching a newer attach. If the surface was attached again with 6,
       a resize still carrying 5 does nothing and yet returns success, so the status does not prove
       that the size was taken. */
    uint64_t generation; /* the registered one; any other is ignored */
    uint32_t flags;      /* 0 */
    uint32_t reserved2;
} OrvexRuntimeDisplayResizeArgs;

/* 8 + 24 for the name, 8 for the pixel sizes, 16 for the scales, 8 for visible and its reserved
   word, 8 for the generation and 8 for the last two words: 80. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDisplayResizeArgs) == 80, "OrvexRuntimeDisplayResizeArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, surfaceId) == 8,
                            "OrvexRuntimeDisplayResizeArgs.surfaceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, pixelWidth) == 32,
                            "OrvexRuntimeDisplayResizeArgs.pixelWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, pixelHeight) == 36,
                            "OrvexRuntimeDisplayResizeArgs.pixelHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, contentsScale) == 40,
                            "OrvexRuntimeDisplayResizeArgs.contentsScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, secondScale) == 48,
                            "OrvexRuntimeDisplayResizeArgs.secondScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, visible) == 56,
                            "OrvexRuntimeDisplayResizeArgs.visible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, generation) == 64,
                            "OrvexRuntimeDisplayResizeArgs.generation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayResizeArgs, flags) == 72,
                            "OrvexRuntimeDisplayResizeArgs.flags");

/* Ends a registration by name and generation. A detach meant for an older attach cannot take down
   a newer one under the same id, and detaching twice or in an uncertain state does no harm, since
   an unknown id also returns success. */
typedef struct OrvexRuntimeDisplayDetachArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    OrvexRuntimeTextView surfaceId;
    uint64_t generation; /* the registered one; any other is ignored */
    uint32_t flags;      /* 0 */
    uint32_t reserved1;
} OrvexRuntimeDisplayDetachArgs;

/* 8 + 24 + 8 + 4 + 4 = 48. The three display argument records have different sizes (264, 80 and
   48), so a size taken from the wrong one does not match. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDisplayDetachArgs) == 48, "OrvexRuntimeDisplayDetachArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayDetachArgs, surfaceId) == 8,
                            "OrvexRuntimeDisplayDetachArgs.surfaceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayDetachArgs, generation) == 32,
                            "OrvexRuntimeDisplayDetachArgs.generation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayDetachArgs, flags) == 40,
                            "OrvexRuntimeDisplayDetachArgs.flags");

/* A pointer event over an attached surface, in its pixels. */
typedef struct OrvexRuntimeDisplayInputEvent
{
    uint32_t size; /* 104 */
    uint32_t reserved0;
    /* Events are matched by id alone. There is no generation here, so an event queued before a new
       attach of the same id goes to the newer registration. */
    OrvexRuntimeTextView surfaceId;
    /* On a visible display 0 and 10 are refused with code 1, while 5 to 7 are in range and succeed
       without effect. A zeroed event is therefore refused, and a host may pass on the ignored
       kinds without filtering them. */
    uint32_t kind; /* 1 moved, 2 pressed, 3 released, 4 wheel, 5-7 ignored, 8 left, 9 cancelled */
    /* Signed, so a position left of or above the surface, such as -3, can be expressed. These are
       pixels of the surface, not the 0 to 1 canvas positions that the scene zoom command takes. */
    int32_t x;
    int32_t y;
    int32_t wheelSteps; /* kind 4 */
    /* Covers 48 to 60 and keeps modifiers at its fixed place. Shortening it would shift both
       modifiers and pressure. */
    uint8_t reserved1[12];
    /* Three bits allow the values 0 to 7; 8 has bit 3 set and is refused with code 1, so the host
       must mask off its other modifier keys first. */
    uint32_t modifiers; /* bits 0 to 2 */
    /* Covers 64 to 96, which leaves pressure at 96, aligned for a double. */
    uint8_t reserved2[32];
    /* Refused, not clamped, when out of range: 1.01 gives code 1 for the whole event. A host whose
       pen driver can overshoot has to limit the value itself. */
    double pressure; /* 0 to 1 */
} OrvexRuntimeDisplayInputEvent;

/* The last field ends at 96 + 8 = 104. The two reserved arrays account for 12 + 32 = 44 of these
   bytes. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDisplayInputEvent) == 104, "OrvexRuntimeDisplayInputEvent size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, surfaceId) == 8,
                            "OrvexRuntimeDisplayInputEvent.surfaceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, kind) == 32, "OrvexRuntimeDisplayInputEvent.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, x) == 36, "OrvexRuntimeDisplayInputEvent.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, y) == 40, "OrvexRuntimeDisplayInputEvent.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, wheelSteps) == 44,
                            "OrvexRuntimeDisplayInputEvent.wheelSteps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, modifiers) == 60,
                            "OrvexRuntimeDisplayInputEvent.modifiers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDisplayInputEvent, pressure) == 96,
                            "OrvexRuntimeDisplayInputEvent.pressure");

/* A Draw source's toolbar command. */
typedef struct OrvexRuntimeDrawSourceCommandArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    /* An empty id gives code 1, an id that names no Draw source gives code 4. The search is not
       limited to the active collection, which differs from the scene zoom command. */
    OrvexRuntimeTextView sourceId; /* a Draw source of any collection */
    /* Values outside 1 to 4 give code 1, so a zeroed command is refused and cannot clear a drawing
       by accident. The command is posted without waiting, so success does not mean it has already
       been carried out. */
    uint32_t command;              /* 1 clear, 2 undo, 3 redo, 4 end the stroke */
    /* Checked: a set bit here gives code 1, so clear the record before filling it. */
    uint32_t reserved;             /* 0 */
} OrvexRuntimeDrawSourceCommandArgs;

/* 8 + 24 + 4 + 4 = 40; the two closing words fill the last 8 bytes, so no hidden padding follows
   them. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDrawSourceCommandArgs) == 40, "OrvexRuntimeDrawSourceCommandArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDrawSourceCommandArgs, sourceId) == 8,
                            "OrvexRuntimeDrawSourceCommandArgs.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDrawSourceCommandArgs, command) == 32,
                            "OrvexRuntimeDrawSourceCommandArgs.command");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDrawSourceCommandArgs, reserved) == 36,
                            "OrvexRuntimeDrawSourceCommandArgs.reserved");

/* A Scene Zoom source's command. */
typedef struct OrvexRuntimeSceneZoomCommandArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    /* A source that exists but belongs to another collection gives code 4, as does a source of
       another type. */
    OrvexRuntimeTextView sourceId; /* a Scene Zoom source of the active collection */
    uint32_t kind;                 /* 1 toggle following, 2 zoom, 3 place the cursor, 4 pulse the marker */
    uint32_t reserved;             /* 0 */
    /* The sign carries the direction: 2.0 zooms in two steps and -1.0 zooms out one. */
    double value;                  /* zoom steps for kind 2: in when positive, out when negative */
    /* A fraction of the canvas, so it does not depend on the resolution: 0.25 is pixel 480 on a
       canvas 1920 wide. 1.2 is taken as 1 and -0.1 as 0 instead of being refused. */
    double x;                      /* canvas position, 0 to 1 (clamped) */
    double y;
} OrvexRuntimeSceneZoomCommandArgs;

/* 8 + 24 + 4 + 4 + 3 * 8 = 64. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSceneZoomCommandArgs) == 64, "OrvexRuntimeSceneZoomCommandArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, sourceId) == 8,
                            "OrvexRuntimeSceneZoomCommandArgs.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, kind) == 32,
                            "OrvexRuntimeSceneZoomCommandArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, reserved) == 36,
                            "OrvexRuntimeSceneZoomCommandArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, value) == 40,
                            "OrvexRuntimeSceneZoomCommandArgs.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, x) == 48, "OrvexRuntimeSceneZoomCommandArgs.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSceneZoomCommandArgs, y) == 56, "OrvexRuntimeSceneZoomCommandArgs.y");

/* ---- The designer canvas a client describes element by element ---------------- */

/* Components are clamped to 0..1; each must be finite. */
typedef struct OrvexRuntimeDesignerColor
{
    /* Finite values outside the range are limited, so 1.7 counts as 1 and -0.2 as 0, but a NaN or
       an infinity is refused. The record has no size field because it is embedded by value in
       others, whose own sizes cover it. */
    double red;
    double green;
    double blue;
    double alpha;
} OrvexRuntimeDesignerColor;

/* An element points to an array of these, so 144 is also the distance from one effect to the next.
   A different size would make every effect after the first be read from the wrong place. */
typedef struct OrvexRuntimeDesignerImageEffectView
{
    uint32_t size;         /* 144 */
    /* 0 lies outside the range, so an effect left zeroed is refused, and with it the whole canvas
       update. */
    uint32_t kind;         /* 1 to 12 */
    /* The array has a fixed length for all kinds, and the finite rule covers each entry, so fill
       slots a kind has no use for with a plain value such as 0 instead of leaving them
       uninitialised. */
    double parameters[16]; /* each finite */
    int32_t index;
    uint32_t reserved; /* 0 */
} OrvexRuntimeDesignerImageEffectView;

/* Element kinds: 1 rectangle, 2 ellipse, 3 triangle, 4 text, 5 image, 6 empty. */
typedef struct OrvexRuntimeDesignerElementView
{
    /* Elements are passed as an array, so besides marking the layout this is the distance between
       neighbours: the third element starts 560 bytes after the first. */
    uint32_t size; /* 280 */
    uint32_t reserved0;
    OrvexRuntimeTextView elementId;
    /* Image (5) is the kind that may carry image effects, and then only with an image path.
       Effects on another kind break the contract. */
    uint32_t kind;
    /* A full 32-bit word holding 0 or 1 rather than a C bool, whose width is not fixed across
       compilers and languages. */
    uint32_t visible; /* 0 or 1 */
    uint32_t flag2;   /* 0 or 1 */
    uint32_t flag3;   /* 0 or 1 */
    double x;
    double y;
    /* Zero is refused here, while strokeWidth and fontSize below accept it. An element that should
       not be seen is hidden through visible or opacity, not by a zero size. */
    double width;  /* above 0 */
    double height; /* above 0 */
    double rotation;
    /* 1.5 becomes 1 and -0.5 becomes 0, the same treatment as colour components get. */
    double opacity; /* clamped to 0..1 */
    OrvexRuntimeDesignerColor fillColor;
    OrvexRuntimeDesignerColor strokeColor;
    double strokeWidth; /* 0 or more */
    OrvexRuntimeTextView text;
    OrvexRuntimeTextView fontFamily;
    double fontSize;     /* 0 or more */
    uint32_t fontWeight; /* 100 to 900 */
    /* A bit set with three bits in use: 1 is italic alone, 5 is italic with bit 2, and 8 is
       refused because it needs a fourth bit. */
    uint32_t fontStyle;  /* at most 7: bit 0 italic, bits 1 and 2 further text flags */
    /* A text view with its own length, unlike the outputPath of the export records, which is a
       bare pointer to 16-bit characters. */
    OrvexRuntimeTextView imagePath;
    uint32_t strokeStyle; /* 0 solid, 1 dashed */
    /* Fills 260 to 264 so that the pointer below starts on an 8-byte boundary. */
    uint32_t reserved1;
    /* The host owns this array and must keep it readable for the length of the update call.
       imageEffectCount says how many entries follow, so the two have to be set together. */
    const OrvexRuntimeDesignerImageEffectView* imageEffects; /* only on image elements with a path */
    /* This limit holds for each element on its own; the canvas has a further limit over the
       effects of all its elements together. */
    uint64_t imageEffectCount;                               /* at most 64 */
} OrvexRuntimeDesignerElementView;

/* Update is 0, so a zeroed operation publishes a canvas; a removal has to be asked for explicitly. */
#define ORVEX_RUNTIME_DESIGNER_UPDATE 0u
#define ORVEX_RUNTIME_DESIGNER_REMOVE 1u

/* One whole canvas (update) or its removal (remove: size, elements and count all 0). */
typedef struct OrvexRuntimeDesignerRenderStateUpdateArgs
{
    uint32_t size; /* 144 */
    uint32_t reserved0;
    /* The id under which the canvas is published. A display finds it through a Designer document
       feed, and the image export through documentId. */
    OrvexRuntimeTextView designerId; /* not empty */
    uint64_t revision;
    /* The upper bound applies to each side separately, so 16384 by 1 and 16384 by 16384 are both
       within it. For an update 0 is out of range; a removal is the case where the canvas size is
       left 0. */
    uint32_t width;     /* 1 to 16384 */
    uint32_t height;    /* 1 to 16384 */
    /* 0.5 becomes 1 and 400 becomes 256, but an infinity is refused rather than limited, because
       the finite check covers it. */
    double checkerSize; /* finite; clamped to 1..256 */
    OrvexRuntimeDesignerColor checkerColorA;
    OrvexRuntimeDesignerColor checkerColorB;
    /* Each update carries the whole canvas and replaces the one before, so an element left out of
       the array is no longer shown. If one element or effect is refused, the earlier canvas stays
       published. */
    const OrvexRuntimeDesignerElementView* elements;
    /* Both limits have to hold. 4096 elements with the full 64 effects each already reach 4096 *
       64 = 262144 effects, although the element count is then far below its own limit. */
    uint64_t elementCount; /* at most 262144, with at most 262144 image effects in all */
    uint32_t operation;
    uint32_t reserved1;
} OrvexRuntimeDesignerRenderStateUpdateArgs;

/* Exports a canvas that an update has published before under the same id; the elements themselves
   are not passed again. The output size belongs to this request and need not equal the canvas
   size. */
typedef struct OrvexRuntimeDesignerImageExportArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    OrvexRuntimeTextView documentId;      /* a published designer canvas */
    /* A bare pointer with no length beside it, unlike the text views elsewhere. Here a path is
       demanded, whereas a screenshot can have its name generated when the path is null or empty. */
    const OrvexRuntimeChar16* outputPath; /* the PNG file; required */
    /* 0 is out of range here. The screenshot record takes 0 as "use the layout's size", so do not
       carry that habit over. */
    uint32_t width;                       /* 1 to 16384 */
    uint32_t height;                      /* 1 to 16384 */
    uint32_t reserved;                    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeDesignerImageExportArgs;

/* Four doubles of 8 bytes. Two colours stand next to each other in the element (96 to 160) and in
   the canvas update (56 to 120), so a fifth component would shift the fields behind them in both. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDesignerColor) == 32, "OrvexRuntimeDesignerColor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerColor, red) == 0, "OrvexRuntimeDesignerColor.red");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerColor, green) == 8, "OrvexRuntimeDesignerColor.green");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerColor, blue) == 16, "OrvexRuntimeDesignerColor.blue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerColor, alpha) == 24, "OrvexRuntimeDesignerColor.alpha");

/* 4 + 4 + 16 * 8 + 4 + 4 = 144; the parameters take 128 of these bytes. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDesignerImageEffectView) == 144,
                            "OrvexRuntimeDesignerImageEffectView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageEffectView, kind) == 4,
                            "OrvexRuntimeDesignerImageEffectView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageEffectView, parameters) == 8,
                            "OrvexRuntimeDesignerImageEffectView.parameters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageEffectView, index) == 136,
                            "OrvexRuntimeDesignerImageEffectView.index");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageEffectView, reserved) == 140,
                            "OrvexRuntimeDesignerImageEffectView.reserved");

/* 272 + 8 = 280. As elements are read as an array, a wrong size would misplace every element after
   the first, not just the last fields of one. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDesignerElementView) == 280, "OrvexRuntimeDesignerElementView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, elementId) == 8,
                            "OrvexRuntimeDesignerElementView.elementId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, kind) == 32,
                            "OrvexRuntimeDesignerElementView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, visible) == 36,
                            "OrvexRuntimeDesignerElementView.visible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, flag2) == 40,
                            "OrvexRuntimeDesignerElementView.flag2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, flag3) == 44,
                            "OrvexRuntimeDesignerElementView.flag3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, x) == 48, "OrvexRuntimeDesignerElementView.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, y) == 56, "OrvexRuntimeDesignerElementView.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, width) == 64,
                            "OrvexRuntimeDesignerElementView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, height) == 72,
                            "OrvexRuntimeDesignerElementView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, rotation) == 80,
                            "OrvexRuntimeDesignerElementView.rotation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, opacity) == 88,
                            "OrvexRuntimeDesignerElementView.opacity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, fillColor) == 96,
                            "OrvexRuntimeDesignerElementView.fillColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, strokeColor) == 128,
                            "OrvexRuntimeDesignerElementView.strokeColor");
/* 96 + 2 * 32 = 160: the stroke width follows directly after the two colours, so this check also
   guards the size of a colour. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, strokeWidth) == 160,
                            "OrvexRuntimeDesignerElementView.strokeWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, text) == 168,
                            "OrvexRuntimeDesignerElementView.text");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, fontFamily) == 192,
                            "OrvexRuntimeDesignerElementView.fontFamily");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, fontSize) == 216,
                            "OrvexRuntimeDesignerElementView.fontSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, fontWeight) == 224,
                            "OrvexRuntimeDesignerElementView.fontWeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, fontStyle) == 228,
                            "OrvexRuntimeDesignerElementView.fontStyle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, imagePath) == 232,
                            "OrvexRuntimeDesignerElementView.imagePath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, strokeStyle) == 256,
                            "OrvexRuntimeDesignerElementView.strokeStyle");
/* imagePath ends at 232 + 24 = 256, and strokeStyle with reserved1 brings the pointer to 264. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, imageEffects) == 264,
                            "OrvexRuntimeDesignerElementView.imageEffects");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerElementView, imageEffectCount) == 272,
                            "OrvexRuntimeDesignerElementView.imageEffectCount");

/* 8 + 24 + 8 + 8 + 8 + 2 * 32 + 8 + 8 + 8 = 144. The effect view has the same size, so a matching
   size alone does not tell the two records apart. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDesignerRenderStateUpdateArgs) == 144,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, designerId) == 8,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.designerId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, revision) == 32,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, width) == 40,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, height) == 44,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, checkerSize) == 48,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.checkerSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, checkerColorA) == 56,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.checkerColorA");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, checkerColorB) == 88,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.checkerColorB");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, elements) == 120,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.elements");
/* The count is at 120 + 8 = 128, directly after the array pointer, which leaves room for a 64-bit
   pointer. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, elementCount) == 128,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.elementCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerRenderStateUpdateArgs, operation) == 136,
                            "OrvexRuntimeDesignerRenderStateUpdateArgs.operation");

/* 8 + 24 + 8 + 4 * 4 = 56. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDesignerImageExportArgs) == 56,
                            "OrvexRuntimeDesignerImageExportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageExportArgs, documentId) == 8,
                            "OrvexRuntimeDesignerImageExportArgs.documentId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageExportArgs, outputPath) == 32,
                            "OrvexRuntimeDesignerImageExportArgs.outputPath");
/* outputPath starts at 32 and width at 40, so the pointer must take 8 bytes. With 4-byte pointers
   width would land at 36 and the build would stop here. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageExportArgs, width) == 40,
                            "OrvexRuntimeDesignerImageExportArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageExportArgs, height) == 44,
                            "OrvexRuntimeDesignerImageExportArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDesignerImageExportArgs, reserved) == 48,
                            "OrvexRuntimeDesignerImageExportArgs.reserved");
/* ---- What the graphics session is doing -------------------------------------- */

/* Display states: 1 attached, 2 rendered, 3 presented, 4 skipped, 5 recovering, 6
 * failed; 0 for anything else. */
typedef struct OrvexRuntimeGraphicsDisplaySnapshot
{
    /* Written by the runtime. The topology snapshot points to an array of these, so 520 is also
       the distance from one display to the next. */
    uint32_t size; /* 520 */
    uint32_t reserved0;
    OrvexRuntimeTextView surfaceId;
    /* This field, the feed, the pixel size, the scales and visible report what the host
       registered, so a host can compare them with what it last sent. */
    OrvexRuntimeDisplayKind displayKind;
    uint32_t reserved1;
    OrvexRuntimeDisplayFeedDescriptor feed;
    uint32_t pixelWidth;
    uint32_t pixelHeight;
    double contentsScale;
    double secondScale;
    uint32_t visible;
    uint32_t attached;
    uint64_t presentedFrames;
    uint64_t renderStateValues[2];            /* 0 here */
    OrvexRuntimeTextView renderStateTexts[5]; /* empty here */
    uint32_t renderStateWords[2];             /* 0 here */
    /* Follows the render state block: 232 + 5 * 24 + 2 * 4 = 360. Treat 0 as "none of the listed
       states", not as an attached display. */
    uint32_t displayState;
    uint32_t failed; /* the display failed its last present */
    uint32_t displayWords[2];
    uint64_t renderStateValue;
    /* Present (count, total), (last, longest); render (count, total), (last, longest);
     * composition (total, last), (longest, overlay total); overlay (last, longest); device
     * revision and resizes: stored as pairs 3 to 7, then 1 and 2, then 8. */
    uint64_t counters[16];
    uint64_t reserved;
} OrvexRuntimeGraphicsDisplaySnapshot;

/* Three parts in one record: a device block at 8 to 80, a clock block at 80 to 152, then the
   displays and the render thread's figures. The host supplies the record and the runtime fills it.
   The display array and the texts must not be read after the dispose, so copy what has to outlive
   it. */
typedef struct OrvexRuntimeGraphicsTopologySnapshot
{
    /* Set by the host before the call, not only reported back: the runtime refuses to fill a
       record whose size is not 528. */
    uint32_t size; /* 528 */
    uint32_t reserved0;
    /* Covers the device block from this field through reserved2: 4 + 4 + 24 + 4 + 4 + 3 * 8 + 4 +
       4 = 72. */
    uint32_t deviceSize; /* 72 */
    uint32_t reserved1;
    OrvexRuntimeTextView deviceName;
    uint32_t deviceBackend; /* 2: Vulkan */
    uint32_t deviceCapabilityLevel;
    uint64_t deviceIdentity;
    uint64_t deviceRegistryId;
    uint64_t deviceIdentity2;
    uint32_t deviceAvailable;
    uint32_t reserved2;
    /* Covers the clock block from this field through deviceRecoveries: 4 * 4 + 8 + 2 * 4 + 5 * 8 =
       72. */
    uint32_t clockSize;     /* 72 */
    uint32_t clockVersion;  /* 1 */
    uint32_t clockContract; /* 32 */
    uint32_t reserved3;
    uint64_t renderedFrames;
    /* The rate is a fraction so that rates which are not whole stay exact: 60000 over 1001 is
       about 59.94 frames a second. Divide as floating point, or the fraction is lost. */
    uint32_t frameRateNumerator;
    uint32_t frameRateDenominator;
    uint64_t renderStateRevision;
    uint64_t clockMonotonicNanoseconds;
    /* With this value one tick is one nanosecond, so two readings 16666667 apart lie about a
       sixtieth of a second from each other. */
    uint64_t clockTicksPerSecond; /* 1000000000 */
    uint64_t gpuDeviceRevision;
    uint64_t deviceRecoveries;
    /* Valid for displayCount entries. Loop by the count instead of testing the first entry,
       because the pointer is null when there is no display. */
    const OrvexRuntimeGraphicsDisplaySnapshot* displays; /* null without displays */
    uint64_t displayCount;
    /* Needs both the thread and a device, so a running thread alone does not set it; the thread is
       reported by itself in the next field. */
    uint32_t available; /* the render thread runs on a device */
    uint32_t renderThreadAvailable;
    uint64_t threadRenderedFrames;
    /* Numbered from 1, so compare with 2 for a running thread instead of testing for non-zero,
       which would also accept stopped and failed. */
    uint32_t renderThreadState; /* 1 stopped, 2 running, 3 failed device */
    uint32_t reserved4;
    uint64_t renderThreadValues[3]; /* display failures, live resources, live textures */
    uint64_t renderQueueDepth;
    uint64_t coalescedRenderWork;
    uint64_t postedRenderWork;
    uint64_t executedRenderWork;
    uint64_t failedRenderWork;
    uint64_t peakRenderQueueDepth;
    uint64_t refusedRenderWork;
    uint64_t timedOutRenderWaits;
    uint64_t droppedRenderWork;
    uint32_t lastRenderFailureKind; /* 1 to 4, else 0 */
    uint32_t reserved5;
    OrvexRuntimeTextView lastRenderFailureText;
    uint64_t lateFrames;
    uint64_t skippedFrames;
    /* Frame render (total, last), (longest, count of the displays' renders), display
     * render (total, last), (longest, composition total), (composition last, longest). */
    uint64_t renderStatistics[10];
    /* With the total below this gives the average: 120 presents taking 240000000 nanoseconds come
       to 2 ms each. Test for 0 before dividing, since nothing may have been presented yet. */
    uint64_t presentCount;
    uint64_t presentTotalNanoseconds;
    uint64_t presentLastNanoseconds;
    uint64_t presentMaxNanoseconds;
    /* Scene edit drag updates (count, total, last, longest), then hit tests. */
    uint64_t sceneEditTimings[8];
    uint64_t reserved;
    /* Ties the record to what the dispose has to free. Start from a zeroed record with size set,
       since the get refuses one that already owns something: dispose before reusing it, and do not
       copy the record and dispose both copies. */
    void* owner;
} OrvexRuntimeGraphicsTopologySnapshot;

/* counters ends at 384 + 16 * 8 = 512, and the reserved word completes 520. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGraphicsDisplaySnapshot) == 520,
                            "OrvexRuntimeGraphicsDisplaySnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, surfaceId) == 8,
                            "OrvexRuntimeGraphicsDisplaySnapshot.surfaceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, displayKind) == 32,
                            "OrvexRuntimeGraphicsDisplaySnapshot.displayKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, feed) == 40,
                            "OrvexRuntimeGraphicsDisplaySnapshot.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, pixelWidth) == 176,
                            "OrvexRuntimeGraphicsDisplaySnapshot.pixelWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, pixelHeight) == 180,
                            "OrvexRuntimeGraphicsDisplaySnapshot.pixelHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, contentsScale) == 184,
                            "OrvexRuntimeGraphicsDisplaySnapshot.contentsScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, secondScale) == 192,
                            "OrvexRuntimeGraphicsDisplaySnapshot.secondScale");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, visible) == 200,
                            "OrvexRuntimeGraphicsDisplaySnapshot.visible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, attached) == 204,
                            "OrvexRuntimeGraphicsDisplaySnapshot.attached");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, presentedFrames) == 208,
                            "OrvexRuntimeGraphicsDisplaySnapshot.presentedFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, renderStateValues) == 216,
                            "OrvexRuntimeGraphicsDisplaySnapshot.renderStateValues");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, renderStateTexts) == 232,
                            "OrvexRuntimeGraphicsDisplaySnapshot.renderStateTexts");
/* 232 + 5 * 24 + 2 * 4 = 360. renderStateWords has no check of its own, so this one guards its
   size and place. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, displayState) == 360,
                            "OrvexRuntimeGraphicsDisplaySnapshot.displayState");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, failed) == 364,
                            "OrvexRuntimeGraphicsDisplaySnapshot.failed");
/* With the pairs in their stored order, 0 to 3 are render count, total, last and longest; 4 to 6
   composition total, last and longest; 7 to 9 overlay total, last and longest; 10 to 13 present
   count, total, last and longest; 14 the device revision and 15 the resizes. The described order
   starts with present, so do not index by it. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, counters) == 384,
                            "OrvexRuntimeGraphicsDisplaySnapshot.counters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsDisplaySnapshot, reserved) == 512,
                            "OrvexRuntimeGraphicsDisplaySnapshot.reserved");

/* The owner pointer at 520 is the last field and takes the remaining 8 bytes. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGraphicsTopologySnapshot) == 528,
                            "OrvexRuntimeGraphicsTopologySnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceSize) == 8,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceName) == 16,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceBackend) == 40,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceBackend");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceCapabilityLevel) == 44,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceCapabilityLevel");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceIdentity) == 48,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceIdentity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceRegistryId) == 56,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceRegistryId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceIdentity2) == 64,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceIdentity2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceAvailable) == 72,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceAvailable");
/* 8 + 72 = 80: the clock block begins where the device block ends, so growing the device block
   would break this check first. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, clockSize) == 80,
                            "OrvexRuntimeGraphicsTopologySnapshot.clockSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, clockVersion) == 84,
                            "OrvexRuntimeGraphicsTopologySnapshot.clockVersion");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, clockContract) == 88,
                            "OrvexRuntimeGraphicsTopologySnapshot.clockContract");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderedFrames) == 96,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderedFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, frameRateNumerator) == 104,
                            "OrvexRuntimeGraphicsTopologySnapshot.frameRateNumerator");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, frameRateDenominator) == 108,
                            "OrvexRuntimeGraphicsTopologySnapshot.frameRateDenominator");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderStateRevision) == 112,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderStateRevision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, clockMonotonicNanoseconds) == 120,
                            "OrvexRuntimeGraphicsTopologySnapshot.clockMonotonicNanoseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, clockTicksPerSecond) == 128,
                            "OrvexRuntimeGraphicsTopologySnapshot.clockTicksPerSecond");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, gpuDeviceRevision) == 136,
                            "OrvexRuntimeGraphicsTopologySnapshot.gpuDeviceRevision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, deviceRecoveries) == 144,
                            "OrvexRuntimeGraphicsTopologySnapshot.deviceRecoveries");
/* 80 + 72 = 152: the end of the clock block, which keeps clockSize true to the layout. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, displays) == 152,
                            "OrvexRuntimeGraphicsTopologySnapshot.displays");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, displayCount) == 160,
                            "OrvexRuntimeGraphicsTopologySnapshot.displayCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, available) == 168,
                            "OrvexRuntimeGraphicsTopologySnapshot.available");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderThreadAvailable) == 172,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderThreadAvailable");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, threadRenderedFrames) == 176,
                            "OrvexRuntimeGraphicsTopologySnapshot.threadRenderedFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderThreadState) == 184,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderThreadState");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderThreadValues) == 192,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderThreadValues");
/* 192 + 3 * 8 = 216, which also confirms the three entries of renderThreadValues. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderQueueDepth) == 216,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderQueueDepth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, coalescedRenderWork) == 224,
                            "OrvexRuntimeGraphicsTopologySnapshot.coalescedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, postedRenderWork) == 232,
                            "OrvexRuntimeGraphicsTopologySnapshot.postedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, executedRenderWork) == 240,
                            "OrvexRuntimeGraphicsTopologySnapshot.executedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, failedRenderWork) == 248,
                            "OrvexRuntimeGraphicsTopologySnapshot.failedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, peakRenderQueueDepth) == 256,
                            "OrvexRuntimeGraphicsTopologySnapshot.peakRenderQueueDepth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, refusedRenderWork) == 264,
                            "OrvexRuntimeGraphicsTopologySnapshot.refusedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, timedOutRenderWaits) == 272,
                            "OrvexRuntimeGraphicsTopologySnapshot.timedOutRenderWaits");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, droppedRenderWork) == 280,
                            "OrvexRuntimeGraphicsTopologySnapshot.droppedRenderWork");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, lastRenderFailureKind) == 288,
                            "OrvexRuntimeGraphicsTopologySnapshot.lastRenderFailureKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, lastRenderFailureText) == 296,
                            "OrvexRuntimeGraphicsTopologySnapshot.lastRenderFailureText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, lateFrames) == 320,
                            "OrvexRuntimeGraphicsTopologySnapshot.lateFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, skippedFrames) == 328,
                            "OrvexRuntimeGraphicsTopologySnapshot.skippedFrames");
/* Ten words from 336 to 416: 0 to 2 are frame render total, last and longest; 3 the count of
   display renders; 4 to 6 display render total, last and longest; 7 to 9 composition total, last
   and longest. Divide entry 4 by entry 3 for the average display render, after testing entry 3 for
   0. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, renderStatistics) == 336,
                            "OrvexRuntimeGraphicsTopologySnapshot.renderStatistics");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, presentCount) == 416,
                            "OrvexRuntimeGraphicsTopologySnapshot.presentCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, presentTotalNanoseconds) == 424,
                            "OrvexRuntimeGraphicsTopologySnapshot.presentTotalNanoseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, presentLastNanoseconds) == 432,
                            "OrvexRuntimeGraphicsTopologySnapshot.presentLastNanoseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, presentMaxNanoseconds) == 440,
                            "OrvexRuntimeGraphicsTopologySnapshot.presentMaxNanoseconds");
/* Eight words from 448 to 512: 0 to 3 are count, total, last and longest of the drag updates, and
   4 to 7 the same four for hit tests. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, sceneEditTimings) == 448,
                            "OrvexRuntimeGraphicsTopologySnapshot.sceneEditTimings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, reserved) == 512,
                            "OrvexRuntimeGraphicsTopologySnapshot.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsTopologySnapshot, owner) == 520,
                            "OrvexRuntimeGraphicsTopologySnapshot.owner");
/* Code 1 for a record out of contract (checked before the handle), a surface, size,
 * coverage or generation the contract refuses, or a feed the display kind cannot show
 * or that names rows which do not belong together; code 4 for a feed naming rows that
 * do not exist; code 8 without graphics. An attach with a smaller generation than the
 * registered one for the same surface is ignored with success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_attach_display(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeDisplayAttachArgs* args);
/* Code 4 for a surface id without a registration; another generation than the
 * registered one is ignored with success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_resize_display(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeDisplayResizeArgs* args);
/* An unknown surface id or another generation is ignored with success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_detach_display(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeDisplayDetachArgs* args);

/* Hands the event to the scene zoom and draw sources without waiting for a frame.
 * Code 4 for a surface id without a registration; an invisible display accepts any
 * event and forwards nothing; code 1 for modifiers above bit 2, a pressure outside 0
 * to 1 and a kind outside 1 to 9. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_graphics_handle_display_input(OrvexRuntimeHandle runtime, const OrvexRuntimeDisplayInputEvent* event);
/* Posted to the render thread without waiting. Code 4 for a source id that names no
 * Draw source; code 1 for reserved bits, an empty id or a command outside 1 to 4. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_execute_draw_source_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDrawSourceCommandArgs* args);
/* Waits for the render thread. Code 4 for a source that is no Scene Zoom source of the
 * active collection; code 1 when the active preview cannot apply the command. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_execute_scene_zoom_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneZoomCommandArgs* args);

/* Image formats of a screenshot. */
typedef uint32_t OrvexRuntimeScreenshotFormat;
/* Numbered from 0, so a screenshot record with a zeroed format asks for PNG. */
#define ORVEX_RUNTIME_SCREENSHOT_FORMAT_PNG 0u
#define ORVEX_RUNTIME_SCREENSHOT_FORMAT_JPEG 1u
#define ORVEX_RUNTIME_SCREENSHOT_FORMAT_BMP 2u
#define ORVEX_RUNTIME_SCREENSHOT_FORMAT_TIFF 3u
#define ORVEX_RUNTIME_SCREENSHOT_FORMAT_WEBP 4u

/* One frame of a Preview, Program, Scene, Source, Multiview or Provider Preview feed of
 * a layout, saved as an image file. */
typedef struct OrvexRuntimeGraphicsScreenshotExportArgs
{
    uint32_t size;                          /* 168 */
    /* The record has no surface id, so no attached display is named; the kind serves only to
       decide whether the feed is allowed, by the rules an attach uses. */
    OrvexRuntimeDisplayKind displayKind;    /* the feed is checked as this display kind shows it; not 0 */
    /* The feeds a screenshot takes have the numbers 1 to 5 and 8. The default feed, 0, is not
       among them, so a zeroed feed is not enough even with its size and layout id set. */
    OrvexRuntimeDisplayFeedDescriptor feed; /* its size 136; the layout id is required */
    /* The image file; null or empty: a generated "<layout>_<date>_<time>_<ms>" name in the
     * folder of "general.screenshotDestination" (the Pictures folder when empty). */
    const OrvexRuntimeChar16* outputPath;
    /* With 0 in both fields a layout of 1920 by 1080 gives an image of 1920 by 1080. The designer
       image export has no such fallback. */
    uint32_t width;                  /* 0: the layout's */
    uint32_t height;                 /* 0: the layout's */
    /* With 1 the frame is drawn from the render state as it stands, so a change made just before
       may be missing from the image. With 0 the refresh runs first, on the same calling thread. */
    uint32_t skipRenderStateRefresh; /* 0 or 1 */
    OrvexRuntimeScreenshotFormat format;
} OrvexRuntimeGraphicsScreenshotExportArgs;

/* 4 + 4 + 136 + 8 + 4 * 4 = 168. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGraphicsScreenshotExportArgs) == 168,
                            "OrvexRuntimeGraphicsScreenshotExportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, displayKind) == 4,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.displayKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, feed) == 8,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.feed");
/* 8 + 136 = 144: the path pointer follows the embedded feed directly, so a change to the feed's
   size shows up here. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, outputPath) == 144,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.outputPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, width) == 152,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, height) == 156,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, skipRenderStateRefresh) == 160,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.skipRenderStateRefresh");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGraphicsScreenshotExportArgs, format) == 164,
                            "OrvexRuntimeGraphicsScreenshotExportArgs.format");

/* Publishes the whole canvas of a designer id (latest wins on the render thread) or
 * removes it; a display with a Designer document feed naming the id shows it. All or
 * nothing: the first refused element or effect leaves the published canvas as it was. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_update_designer_render_state(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDesignerRenderStateUpdateArgs* args);
/* Renders the published canvas at the size given and writes it as a PNG file,
 * replacing the file atomically. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_export_designer_image(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDesignerImageExportArgs* args);

/* The record's size must be 528 and it must own nothing; free it with the dispose. The
 * render state is refreshed first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_get_topology_snapshot(
    OrvexRuntimeHandle runtime, OrvexRuntimeGraphicsTopologySnapshot* snapshot);
/* Takes only the record, not the runtime handle, and reports no status. Call it for each snapshot
   that was filled, after the last use of its display array and texts. */
ORVEX_RUNTIME_API void orvex_runtime_graphics_topology_snapshot_dispose(OrvexRuntimeGraphicsTopologySnapshot* snapshot);
/* Renders one frame of the feed on the calling thread (the render state refreshed
 * first unless skipped), encodes it and saves it through a temporary file beside the
 * destination; an existing file at an exact path is replaced, a generated name never
 * replaces one. Only the status tells the outcome. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_graphics_export_screenshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGraphicsScreenshotExportArgs* args);

#endif
