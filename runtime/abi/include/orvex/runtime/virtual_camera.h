#ifndef ORVEX_RUNTIME_VIRTUAL_CAMERA_H
#define ORVEX_RUNTIME_VIRTUAL_CAMERA_H

/* The eight virtual camera slots: their saved settings (what each slot publishes),
 * starting and stopping a slot on a layout, and the slots with their live state. The
 * cameras are PipeWire camera nodes served by the camera extension daemon. */

#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_VIRTUAL_CAMERA_RECORD_CHECK(type, size_value)                                                    \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(type, field, offset_value)                                            \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* Output types: 1 Program, 2 Preview, 3 Scene, 4 Source, 5 replay channel A, 6 replay
 * channel B. */
typedef struct OrvexRuntimeVirtualCameraSettingsArgs
{
    uint32_t size;       /* 32 */
    uint32_t slot;       /* normalized: 0 is 1, above 8 is 8 */
    uint32_t outputType; /* 1..6 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* targetId; /* the scene or source of types 3 and 4; null is empty */
    uint32_t requireStopConfirmation;   /* non-zero is true */
    uint32_t reserved;                  /* 0 */
} OrvexRuntimeVirtualCameraSettingsArgs;

ORVEX_RUNTIME_VIRTUAL_CAMERA_RECORD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, 32);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, slot, 4);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, outputType, 8);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, targetId, 16);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, requireStopConfirmation, 24);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSettingsArgs, reserved, 28);

/* Start and stop of a slot. */
typedef struct OrvexRuntimeVirtualCameraControlArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layoutId; /* start: not empty; stop: null stops on any layout */
    uint32_t slot;                      /* 1..8 */
    uint32_t stopTimeoutMilliseconds;   /* 0..30000; 0 is 5000 */
    uint32_t flags;                     /* start: bit 0 toggles; stop: 0 */
    uint32_t reserved;
} OrvexRuntimeVirtualCameraControlArgs;

ORVEX_RUNTIME_VIRTUAL_CAMERA_RECORD_CHECK(OrvexRuntimeVirtualCameraControlArgs, 32);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraControlArgs, layoutId, 8);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraControlArgs, slot, 16);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraControlArgs, stopTimeoutMilliseconds, 20);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraControlArgs, flags, 24);

/* One slot: its settings and its publisher's live state (state 0 Stopped or idle,
 * 1 Starting, 2 Publishing, 3 Stopping, 4 Failed). */
typedef struct OrvexRuntimeVirtualCameraSlotView
{
    uint32_t size; /* 200 */
    uint32_t slot;
    OrvexRuntimeTextView name;
    uint32_t outputType;
    uint32_t reserved0;
    OrvexRuntimeTextView targetId;
    uint32_t requireStopConfirmation;
    uint32_t state;
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView layoutName;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
    uint32_t frameRate;
    uint64_t framesPublished;
    uint64_t bytesPublished;
    OrvexRuntimeTextView stateText;
    OrvexRuntimeTextView errorText;
} OrvexRuntimeVirtualCameraSlotView;

ORVEX_RUNTIME_VIRTUAL_CAMERA_RECORD_CHECK(OrvexRuntimeVirtualCameraSlotView, 200);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, name, 8);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, outputType, 32);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, targetId, 40);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, requireStopConfirmation, 64);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, state, 68);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, layoutId, 72);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, layoutName, 96);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, width, 120);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, framesPublished, 136);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, bytesPublished, 144);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, stateText, 152);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSlotView, errorText, 176);

typedef struct OrvexRuntimeVirtualCameraSnapshot
{
    uint32_t size; /* 32, set by the caller */
    uint32_t reserved0;
    const OrvexRuntimeVirtualCameraSlotView* slots; /* null when count is 0 */
    uint64_t count;                                 /* 8 when filled */
    void* owner;                                    /* null on entry; freed by the dispose call */
} OrvexRuntimeVirtualCameraSnapshot;

ORVEX_RUNTIME_VIRTUAL_CAMERA_RECORD_CHECK(OrvexRuntimeVirtualCameraSnapshot, 32);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSnapshot, slots, 8);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSnapshot, count, 16);
ORVEX_RUNTIME_VIRTUAL_CAMERA_FIELD_CHECK(OrvexRuntimeVirtualCameraSnapshot, owner, 24);

/* Code 1 for a record out of contract (left as it was); the eight slots otherwise. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_virtual_camera_get_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeVirtualCameraSnapshot* snapshot);
/* Null and a record without owner are accepted; the record is zeroed with size 32. */
ORVEX_RUNTIME_API void orvex_runtime_virtual_camera_snapshot_dispose(OrvexRuntimeVirtualCameraSnapshot* snapshot);
/* Stores one slot's settings; they take effect at the slot's next start. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_virtual_camera_set_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraSettingsArgs* args);
/* No setup action is available on this system: 1 is written to *result and the answer
 * is code 9 (code 1 for a null result or an action of 2 or more). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_virtual_camera_prepare_setup(OrvexRuntimeHandle runtime,
                                                                                uint32_t action, uint32_t* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_virtual_camera_start(OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_virtual_camera_stop(OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraControlArgs* args);

#endif
