#ifndef ORVEX_RUNTIME_SOURCE_DISCOVERY_H
#define ORVEX_RUNTIME_SOURCE_DISCOVERY_H

/* What the machine offers the source dialogs right now: the NDI and OMT senders on the
 * network, the displays and windows that can be captured with the capture dialogs'
 * choice lists, and a camera's own configuration pages. The views own their texts and
 * arrays until the host disposes them. */

#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(type, size_value)                                                  \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(type, field, offset_value)                                          \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* ---- NDI and OMT discovery ------------------------------------------------ */

typedef struct OrvexRuntimeNdiDiscoveryArgs
{
    uint32_t size;                /* 8 */
    uint32_t timeoutMilliseconds; /* 0 to 30000: 0 gives what the first look sees */
} OrvexRuntimeNdiDiscoveryArgs;

typedef struct OrvexRuntimeOmtDiscoveryArgs
{
    uint32_t size;                /* 8 */
    uint32_t timeoutMilliseconds; /* 1000 to 30000 */
} OrvexRuntimeOmtDiscoveryArgs;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeNdiDiscoveryArgs, 8);
ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeOmtDiscoveryArgs, 8);

typedef struct OrvexRuntimeNdiSourceView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView address; /* the sender's URL */
} OrvexRuntimeNdiSourceView;

typedef struct OrvexRuntimeOmtSourceView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView address;
} OrvexRuntimeOmtSourceView;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeNdiSourceView, 56);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeNdiSourceView, address, 32);
ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeOmtSourceView, 56);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeOmtSourceView, address, 32);

/* Filled by the runtime in discovery order; `sources` is null when `count` is 0, and
 * the record still has an owner to dispose. */
typedef struct OrvexRuntimeNdiSourceDiscoverySnapshot
{
    uint32_t size; /* 32, set by the caller */
    uint32_t reserved;
    const OrvexRuntimeNdiSourceView* sources;
    uint64_t count;
    void* owner;
} OrvexRuntimeNdiSourceDiscoverySnapshot;

typedef struct OrvexRuntimeOmtSourceDiscoverySnapshot
{
    uint32_t size; /* 32, set by the caller */
    uint32_t reserved;
    const OrvexRuntimeOmtSourceView* sources;
    uint64_t count;
    void* owner;
} OrvexRuntimeOmtSourceDiscoverySnapshot;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeNdiSourceDiscoverySnapshot, 32);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeNdiSourceDiscoverySnapshot, count, 16);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeNdiSourceDiscoverySnapshot, owner, 24);
ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeOmtSourceDiscoverySnapshot, 32);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeOmtSourceDiscoverySnapshot, owner, 24);

/* ---- The capture catalog -------------------------------------------------- */

typedef struct OrvexRuntimeCaptureDisplayView
{
    uint32_t size; /* 104 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;       /* "display:" and the display's id */
    OrvexRuntimeTextView nativeId; /* the display's id */
    OrvexRuntimeTextView name;     /* "Display " and its position, from 1 */
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    uint32_t isMain;
    uint32_t reserved1;
} OrvexRuntimeCaptureDisplayView;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeCaptureDisplayView, 104);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureDisplayView, name, 56);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureDisplayView, x, 80);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureDisplayView, isMain, 96);

typedef struct OrvexRuntimeCaptureWindowView
{
    uint32_t size; /* 192 */
    uint32_t reserved0;
    uint64_t windowNumber; /* the X window id */
    uint32_t processId;
    uint32_t reserved1;
    OrvexRuntimeTextView targetId;   /* the window as a capture target text */
    OrvexRuntimeTextView title;      /* may be empty */
    OrvexRuntimeTextView bundleId;   /* the class of the window's WM_CLASS; may be empty */
    OrvexRuntimeTextView executable; /* the owning program's file name */
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t capturable; /* 1: only capturable windows are listed */
    uint32_t reservedValue;
    OrvexRuntimeTextView reservedText1;
    OrvexRuntimeTextView reservedText2;
} OrvexRuntimeCaptureWindowView;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeCaptureWindowView, 192);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, targetId, 24);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, executable, 96);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, x, 120);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, capturable, 136);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, reservedText1, 144);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureWindowView, reservedText2, 168);

typedef struct OrvexRuntimeCaptureMethodOptionView
{
    uint32_t size;  /* 96 */
    uint32_t value; /* the option's number */
    OrvexRuntimeTextView id;    /* the text a source's settings store for this choice */
    OrvexRuntimeTextView label; /* the text shown to the user */
    uint32_t available;
    uint32_t reserved0;
    OrvexRuntimeTextView detail;
    uint32_t flags;
    uint32_t reserved1;
} OrvexRuntimeCaptureMethodOptionView;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeCaptureMethodOptionView, 96);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureMethodOptionView, label, 32);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureMethodOptionView, available, 56);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureMethodOptionView, detail, 64);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureMethodOptionView, flags, 88);

/* Each array is null when empty. */
typedef struct OrvexRuntimeCaptureCatalogSnapshot
{
    uint32_t size; /* 104, set by the caller */
    uint32_t reserved;
    const OrvexRuntimeCaptureDisplayView* displays;
    uint64_t displayCount;
    const OrvexRuntimeCaptureWindowView* windows;
    uint64_t windowCount;
    uint32_t displayCaptureAvailable;      /* 0 or 1 */
    uint32_t processAudioCaptureAvailable; /* 0 or 1 */
    const OrvexRuntimeCaptureMethodOptionView* displayCaptureMethods;
    uint64_t displayCaptureMethodCount;
    const OrvexRuntimeCaptureMethodOptionView* windowCaptureMethods;
    uint64_t windowCaptureMethodCount;
    const OrvexRuntimeCaptureMethodOptionView* windowMatchPriorities;
    uint64_t windowMatchPriorityCount;
    void* owner;
} OrvexRuntimeCaptureCatalogSnapshot;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeCaptureCatalogSnapshot, 104);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureCatalogSnapshot, displayCaptureAvailable, 40);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureCatalogSnapshot, displayCaptureMethods, 48);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureCatalogSnapshot, windowMatchPriorities, 80);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCaptureCatalogSnapshot, owner, 96);

/* ---- Camera configuration pages ------------------------------------------- */

typedef struct OrvexRuntimeCameraConfigPageArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* deviceId; /* required */
    int64_t parentWindow;               /* handed to the camera library unchanged */
    uint32_t reserved;                  /* 0 */
    uint32_t reserved1;
} OrvexRuntimeCameraConfigPageArgs;

ORVEX_RUNTIME_SOURCE_DISCOVERY_RECORD_CHECK(OrvexRuntimeCameraConfigPageArgs, 32);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCameraConfigPageArgs, parentWindow, 16);
ORVEX_RUNTIME_SOURCE_DISCOVERY_FIELD_CHECK(OrvexRuntimeCameraConfigPageArgs, reserved, 24);

/* Looks for NDI senders for the time-out, with an NDI runtime loaded for this call. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ndi_discover_sources(
    OrvexRuntimeHandle runtime, const OrvexRuntimeNdiDiscoveryArgs* args,
    OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_ndi_source_discovery_snapshot_dispose(OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot);

/* Looks for OMT senders for the time-out through the runtime's OMT discovery. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_omt_discover_sources(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOmtDiscoveryArgs* args,
    OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_omt_source_discovery_snapshot_dispose(OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot);

/* The displays and capturable windows and the capture dialogs' choice lists. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_capture_get_catalog(OrvexRuntimeHandle runtime,
                                                                      OrvexRuntimeCaptureCatalogSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_capture_catalog_snapshot_dispose(OrvexRuntimeCaptureCatalogSnapshot* snapshot);

/* Asks the camera library to open a camera's video or crossbar configuration page. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_camera_open_video_config(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCameraConfigPageArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_camera_open_crossbar_config(OrvexRuntimeHandle runtime, const OrvexRuntimeCameraConfigPageArgs* args);

#endif /* ORVEX_RUNTIME_SOURCE_DISCOVERY_H */
