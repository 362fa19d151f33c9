#ifndef ORVEX_RUNTIME_SOURCE_VIEWS_H
#define ORVEX_RUNTIME_SOURCE_VIEWS_H

/* One running source seen and driven from the outside: the lifecycle and health of its
 * provider session, the transport state of a playable source, and the commands a host
 * sends it (browser interaction, media transport, slide show and image sequence
 * stepping, game capture hot keys, PTZ camera control). Sources are named by their
 * source id or by a preview id (media previews and source provider previews). */

#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_SOURCE_VIEW_RECORD_CHECK(type, size_value)                                                       \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(type, field, offset_value)                                               \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* Filled by the runtime; size 168 and a null owner on input. */
typedef struct OrvexRuntimeSourceProviderSessionSnapshot
{
    uint32_t size; /* 168 */
    uint32_t reserved0;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView providerKey;
    uint32_t sourceType;
    uint32_t sessionState; /* 0 created, 1 showing, 2 active, 3 destroying, 4 destroyed */
    /* 1 ready, 2 showing, 3 active, 4 degraded, 5 missing-provider, 6 failed,
     * 7 destroyed, 0 unknown */
    uint32_t health;
    uint32_t reserved1;
    OrvexRuntimeTextView status; /* localized */
    OrvexRuntimeTextView detail; /* always empty */
    uint32_t nativeError;        /* always 0 */
    uint32_t showRefs;           /* views that show the source */
    uint32_t activeRefs;         /* of those, the live (program) views */
    uint32_t callbacks;          /* provider callbacks in flight */
    uint64_t sequence;           /* how often the session was activated */
    uint32_t capabilities;       /* bit 0 video, bit 1 audio */
    uint32_t providerWordA;
    uint32_t providerWordB;
    uint32_t reserved2;
    void* owner;
} OrvexRuntimeSourceProviderSessionSnapshot;

ORVEX_RUNTIME_SOURCE_VIEW_RECORD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, 168);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, sourceId, 8);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, providerKey, 32);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, sourceType, 56);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, health, 64);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, status, 72);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, detail, 96);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, nativeError, 120);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, sequence, 136);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, capabilities, 144);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, providerWordB, 152);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderSessionSnapshot, owner, 160);

/* Filled by the runtime; size 192 and a null owner on input. */
typedef struct OrvexRuntimeSourceProviderPlaybackSnapshot
{
    uint32_t size; /* 192 */
    uint32_t reserved0;
    OrvexRuntimeTextView sourceId;    /* the id asked for */
    OrvexRuntimeTextView providerKey; /* empty when no session was found */
    /* 1 ready, 2 playing, 3 paused, 4 stopped, 5 ended, 6 failed, 0 unavailable */
    uint32_t state;
    uint32_t available; /* the source reports playback at all */
    uint32_t seekable;
    uint32_t canPlayPause;
    uint32_t canStop;
    uint32_t canRestart;
    uint32_t canStep;
    uint32_t reverse;
    uint32_t loop;
    uint32_t videoWidth;  /* of the last frame, 0 when unknown */
    uint32_t videoHeight; /* of the last frame, 0 when unknown */
    uint32_t reserved1;
    int64_t durationNs;
    int64_t positionNs;
    int64_t itemIndex; /* slide, frame or playlist entry; -1 when none */
    int64_t itemCount;
    OrvexRuntimeTextView status; /* localized */
    OrvexRuntimeTextView detail;
    void* owner;
} OrvexRuntimeSourceProviderPlaybackSnapshot;

ORVEX_RUNTIME_SOURCE_VIEW_RECORD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, 192);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, providerKey, 32);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, state, 56);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, loop, 88);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, videoHeight, 96);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, durationNs, 104);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, itemCount, 128);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, status, 136);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, detail, 160);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPlaybackSnapshot, owner, 184);

typedef uint32_t OrvexRuntimeSourceProviderCommandKind;
enum
{
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_REFRESH = 1,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_NAVIGATE = 2,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_POINTER_MOVE = 3,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_POINTER_DOWN = 4,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_POINTER_UP = 5,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_POINTER_WHEEL = 6,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_KEY_DOWN = 7,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_KEY_UP = 8,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_TEXT = 9,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_FOCUS = 10,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_BACK = 12,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_FORWARD = 13,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_STOP_LOADING = 14,
    ORVEX_RUNTIME_SOURCE_COMMAND_BROWSER_ZOOM = 15,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_PLAY_PAUSE = 100,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_RESTART = 101,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_STOP = 102,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_CURSOR_SET = 103,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_CURSOR_OFFSET = 104,
    ORVEX_RUNTIME_SOURCE_COMMAND_MEDIA_TOGGLE_LOOP = 105,
    ORVEX_RUNTIME_SOURCE_COMMAND_SLIDE_SHOW_PLAY = 120,
    ORVEX_RUNTIME_SOURCE_COMMAND_SLIDE_SHOW_PAUSE = 121,
    ORVEX_RUNTIME_SOURCE_COMMAND_SLIDE_SHOW_NEXT = 122,
    ORVEX_RUNTIME_SOURCE_COMMAND_SLIDE_SHOW_PREVIOUS = 123,
    ORVEX_RUNTIME_SOURCE_COMMAND_SLIDE_SHOW_SET_INDEX = 124,
    ORVEX_RUNTIME_SOURCE_COMMAND_IMAGE_SEQUENCE_PLAY = 130,
    ORVEX_RUNTIME_SOURCE_COMMAND_IMAGE_SEQUENCE_PAUSE = 131,
    ORVEX_RUNTIME_SOURCE_COMMAND_IMAGE_SEQUENCE_NEXT = 132,
    ORVEX_RUNTIME_SOURCE_COMMAND_IMAGE_SEQUENCE_PREVIOUS = 133,
    ORVEX_RUNTIME_SOURCE_COMMAND_IMAGE_SEQUENCE_SET_INDEX = 134,
    ORVEX_RUNTIME_SOURCE_COMMAND_GAME_CAPTURE_HOTKEY_START = 140,
    ORVEX_RUNTIME_SOURCE_COMMAND_GAME_CAPTURE_HOTKEY_STOP = 141,
    ORVEX_RUNTIME_SOURCE_COMMAND_PTZ_MOVE = 200,
    ORVEX_RUNTIME_SOURCE_COMMAND_PTZ_STOP = 201,
    ORVEX_RUNTIME_SOURCE_COMMAND_PTZ_ZOOM = 202,
    ORVEX_RUNTIME_SOURCE_COMMAND_PTZ_TEST = 203
};

/* Flag bits of the browser kinds. */
enum
{
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_IGNORE_CACHE = 0x1,    /* refresh */
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_LEFT_BUTTON = 0x100,   /* pointer */
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_RIGHT_BUTTON = 0x200,  /* pointer */
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_MIDDLE_BUTTON = 0x400, /* pointer */
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_DOUBLE_CLICK = 0x800,  /* pointer down and up */
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_POINTER_LEAVE = 0x1000,
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_REMOVE_FOCUS = 0x2000,
    ORVEX_RUNTIME_SOURCE_COMMAND_FLAG_HORIZONTAL_WHEEL = 0x4000
};

/* Filled by the caller. */
typedef struct OrvexRuntimeSourceProviderCommandArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId; /* required */
    OrvexRuntimeSourceProviderCommandKind kind;
    uint32_t flags;
    const OrvexRuntimeChar16* text; /* URL, typed text or PTZ direction; may be null */
    int32_t x;                      /* pointer x; zoom percent; PTZ speed */
    int32_t y;
    int32_t wheelDelta;
    uint32_t virtualKey;
    uint32_t nativeKeyCode; /* 0: derived from the virtual key */
    uint32_t character;
    uint32_t modifiers;
    uint32_t reserved1;
    int64_t timeNs; /* cursor set target, cursor offset */
    int64_t index;  /* set-index target */
} OrvexRuntimeSourceProviderCommandArgs;

ORVEX_RUNTIME_SOURCE_VIEW_RECORD_CHECK(OrvexRuntimeSourceProviderCommandArgs, 80);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, sourceId, 8);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, kind, 16);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, text, 24);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, x, 32);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, virtualKey, 44);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, modifiers, 56);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, timeNs, 64);
ORVEX_RUNTIME_SOURCE_VIEW_FIELD_CHECK(OrvexRuntimeSourceProviderCommandArgs, index, 72);

/* Code 1 for a record out of contract, 4 when the source has no provider session, 8
 * without the provider services. Free with the dispose below. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_source_provider_get_session_snapshot(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sourceId,
                                                   OrvexRuntimeSourceProviderSessionSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_source_provider_session_snapshot_dispose(OrvexRuntimeSourceProviderSessionSnapshot* snapshot);

/* Code 1 for a record out of contract, 4 for a source that is gone or not ready yet,
 * 8 without the provider services. A poster frame that failed reads as state 6 with
 * its message as status. Free with the dispose below. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_source_provider_get_playback_snapshot(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sourceId,
                                                    OrvexRuntimeSourceProviderPlaybackSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_source_provider_playback_snapshot_dispose(OrvexRuntimeSourceProviderPlaybackSnapshot* snapshot);

/* Code 1 for a record, kind, flag or field out of contract; otherwise the source's
 * own answer. A command to the preview id of a capture property edit reaches the
 * edited source. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_source_provider_execute_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderCommandArgs* args);

#endif
