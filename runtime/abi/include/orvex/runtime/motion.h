#ifndef ORVEX_RUNTIME_MOTION_H
#define ORVEX_RUNTIME_MOTION_H

/* Motion control: the template catalog, designer document commands and the designer
 * canvas (hit tests, drags, nudges), and the values of custom events. Every record
 * starts with its size, which must equal the size given here. */

#include "orvex/runtime/types.h"

/* A designer document command. kind 1 to 70 or 72 to 82; width and height both set
 * or both 0 (kind 3 needs both; kinds 55 and 56 carry a property key in width);
 * flags only 0, or 1 for kinds 52 and 73; duration only for kind 42. A non-empty
 * expected document id (at most 128 characters) applies the command only to that
 * open document. */
typedef struct OrvexRuntimeMotionTemplateDocumentCommandArgs
{
    uint32_t size; /* 56 */
    uint32_t kind;
    const OrvexRuntimeChar16* target_id;
    const OrvexRuntimeChar16* secondary_id;
    const OrvexRuntimeChar16* text_value;
    uint32_t width;
    uint32_t height;
    uint32_t flags;
    uint32_t duration;
    const OrvexRuntimeChar16* expected_document_id;
} OrvexRuntimeMotionTemplateDocumentCommandArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentCommandArgs) == 56,
                            "OrvexRuntimeMotionTemplateDocumentCommandArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentCommandArgs, width) == 32,
                            "OrvexRuntimeMotionTemplateDocumentCommandArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentCommandArgs, expected_document_id) == 48,
                            "OrvexRuntimeMotionTemplateDocumentCommandArgs.expected_document_id");

/* x, y and tolerance finite; request_value is the host's and only compared. */
typedef struct OrvexRuntimeMotionTemplateDesignerHitTestArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    double x;
    double y;
    double handle_tolerance;
    uint32_t request_value;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDesignerHitTestArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDesignerHitTestArgs) == 40,
                            "OrvexRuntimeMotionTemplateDesignerHitTestArgs size");

/* Filled by the runtime. The host frees node_id with orvex_runtime_owned_string_dispose;
 * a record passed again has its earlier node id freed first. */
typedef struct OrvexRuntimeMotionTemplateDesignerHitTestResult
{
    uint32_t size; /* 64 */
    uint32_t hit;
    uint32_t editable;
    uint32_t visible;
    uint32_t locked;
    uint32_t reserved;
    OrvexRuntimeOwnedString node_id;
    uint32_t hit_role; /* 1 to 10, 0 none */
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDesignerHitTestResult;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDesignerHitTestResult) == 64,
                            "OrvexRuntimeMotionTemplateDesignerHitTestResult size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDesignerHitTestResult, node_id) == 24,
                            "OrvexRuntimeMotionTemplateDesignerHitTestResult.node_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDesignerHitTestResult, hit_role) == 56,
                            "OrvexRuntimeMotionTemplateDesignerHitTestResult.hit_role");

typedef struct OrvexRuntimeMotionTemplateDesignerDragBeginArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved;
    const OrvexRuntimeChar16* node_id; /* not empty */
    uint32_t drag_role;                /* 1 to 10 */
    uint32_t reserved2;
    double x;
    double y;
    uint32_t value; /* handed on unchanged */
    uint32_t reserved3;
} OrvexRuntimeMotionTemplateDesignerDragBeginArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDesignerDragBeginArgs) == 48,
                            "OrvexRuntimeMotionTemplateDesignerDragBeginArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDesignerDragBeginArgs, x) == 24,
                            "OrvexRuntimeMotionTemplateDesignerDragBeginArgs.x");

/* modifier_flags: 1 corner handles free of the aspect ratio, 4 no snapping. */
typedef struct OrvexRuntimeMotionTemplateDesignerDragUpdateArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    double x;
    double y;
    uint32_t modifier_flags;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDesignerDragUpdateArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDesignerDragUpdateArgs) == 32,
                            "OrvexRuntimeMotionTemplateDesignerDragUpdateArgs size");

/* x and y give the direction per axis; flags 2 steps 0.25, else 1 steps 10, else 1. */
typedef struct OrvexRuntimeMotionTemplateDesignerNudgeArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    double x;
    double y;
    uint32_t flags;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDesignerNudgeArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDesignerNudgeArgs) == 32,
                            "OrvexRuntimeMotionTemplateDesignerNudgeArgs size");

/* source_id and event_id not empty; the last 8 bytes are not read. */
typedef struct OrvexRuntimeMotionTemplateCustomEventArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexRuntimeChar16* source_id;
    const OrvexRuntimeChar16* event_id;
    uint64_t reserved2;
} OrvexRuntimeMotionTemplateCustomEventArgs;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateCustomEventArgs) == 32,
                            "OrvexRuntimeMotionTemplateCustomEventArgs size");

/* outcome 1 triggered, 2 custom animations are off for the source, 3 the one-time
 * animation already ran; revision is the source's trigger revision after the call. */
typedef struct OrvexRuntimeMotionTemplateCustomEventResult
{
    uint32_t size; /* 16 */
    uint32_t outcome;
    int64_t revision;
} OrvexRuntimeMotionTemplateCustomEventResult;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateCustomEventResult) == 16,
                            "OrvexRuntimeMotionTemplateCustomEventResult size");

/* Refreshes the template catalog from the template folders. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_refresh_template_catalog(OrvexRuntimeHandle runtime);
/* Code 1 with the record's contract text for a record that breaks the rules above. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_execute_document_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDocumentCommandArgs* args);
/* Hover probes within 2 canvas units and 12 ms of the last answer are answered again
 * without asking the document. A failure leaves the result as it was. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_designer_hit_test(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerHitTestArgs* args,
    OrvexRuntimeMotionTemplateDesignerHitTestResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_designer_drag_begin(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerDragBeginArgs* args);
/* Never waits: the newest position is applied on the render thread. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_designer_drag_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerDragUpdateArgs* args);
/* Applies the last pending position, then ends the drag. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_designer_drag_end(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_designer_nudge_selection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerNudgeArgs* args);
/* data_type 0 text (at most 4096 characters), 1 whole number, 2 decimal number; any
 * other type or a null value is 0. Needs no runtime. */
ORVEX_RUNTIME_API uint32_t orvex_runtime_motion_custom_event_value_valid(uint32_t data_type,
                                                                        const OrvexRuntimeChar16* value);
/* warning 1 when the motion source of the active collection skips rules whose values
 * do not match their data type, else 0. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_custom_event_get_input_warning(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* source_id, const OrvexRuntimeChar16* collection_id,
    uint32_t* warning);
/* Runs a custom event on a motion source that is shown somewhere. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_execute_source_custom_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateCustomEventArgs* args,
    OrvexRuntimeMotionTemplateCustomEventResult* result);

#endif
