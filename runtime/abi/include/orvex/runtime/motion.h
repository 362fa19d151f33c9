#ifndef ORVEX_RUNTIME_MOTION_H
#define ORVEX_RUNTIME_MOTION_H

/* Motion control: the template catalog, designer document commands, the open document
 * and its changes, motion source descriptors, the designer canvas (hit tests, drags,
 * nudges), and custom events. Every record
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

/* ---- Views the runtime fills: the open designer document, its changes, the settings
 * description of a motion source kind, and one template of the catalog. Records come in
 * empty (size set, owner null) and are given back through their dispose export, which
 * frees everything the views point into. Flags are 0 or 1; an empty array has a null
 * pointer and count 0; an empty text has null data and length 0. */

typedef struct OrvexRuntimeMotionTemplateDocumentNodeView
{
    uint32_t size; /* 184 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView parentId; /* empty for a top-level node */
    OrvexRuntimeTextView name;
    uint32_t kind; /* 1 layer, 2 element, 3 group */
    int32_t zIndex;
    uint32_t visible;
    uint32_t locked;
    double x;
    double y;
    double width;
    double height;
    double rotationDegrees;
    OrvexRuntimeTextView elementKind;
    OrvexRuntimeTextView dataFieldId; /* empty when unbound */
} OrvexRuntimeMotionTemplateDocumentNodeView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentNodeView) == 184,
                            "OrvexRuntimeMotionTemplateDocumentNodeView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentNodeView, kind) == 80,
                            "OrvexRuntimeMotionTemplateDocumentNodeView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentNodeView, x) == 96,
                            "OrvexRuntimeMotionTemplateDocumentNodeView.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentNodeView, elementKind) == 136,
                            "OrvexRuntimeMotionTemplateDocumentNodeView.elementKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentNodeView, dataFieldId) == 160,
                            "OrvexRuntimeMotionTemplateDocumentNodeView.dataFieldId");

/* All three values are copied whatever valueKind says. */
typedef struct OrvexRuntimeMotionTemplateElementPropertyView
{
    uint32_t size; /* 80 */
    uint32_t reserved;
    OrvexRuntimeTextView nodeId;
    uint32_t key; /* 1 to 85 */
    uint32_t valueKind;
    OrvexRuntimeTextView text;
    double number;
    uint32_t boolean;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateElementPropertyView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateElementPropertyView) == 80,
                            "OrvexRuntimeMotionTemplateElementPropertyView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateElementPropertyView, key) == 32,
                            "OrvexRuntimeMotionTemplateElementPropertyView.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateElementPropertyView, number) == 64,
                            "OrvexRuntimeMotionTemplateElementPropertyView.number");

typedef struct OrvexRuntimeMotionTemplateDocumentEffectView
{
    uint32_t size; /* 112 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView nodeId;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView kind;
    uint32_t order;
    uint32_t enabled;
} OrvexRuntimeMotionTemplateDocumentEffectView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentEffectView) == 112,
                            "OrvexRuntimeMotionTemplateDocumentEffectView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentEffectView, order) == 104,
                            "OrvexRuntimeMotionTemplateDocumentEffectView.order");

typedef struct OrvexRuntimeMotionTemplateEffectPropertyView
{
    uint32_t size; /* 64 */
    uint32_t reserved;
    OrvexRuntimeTextView effectId;
    uint32_t key;
    uint32_t reserved2;
    OrvexRuntimeTextView text;
} OrvexRuntimeMotionTemplateEffectPropertyView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateEffectPropertyView) == 64,
                            "OrvexRuntimeMotionTemplateEffectPropertyView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateEffectPropertyView, text) == 40,
                            "OrvexRuntimeMotionTemplateEffectPropertyView.text");

typedef struct OrvexRuntimeMotionTemplateDocumentDataFieldView
{
    uint32_t size; /* 168 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView key;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView kind;
    OrvexRuntimeTextView defaultValue;
    OrvexRuntimeTextView sourceName;
    uint32_t order;
    uint32_t runtimeVisible;
    uint32_t exposed;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDocumentDataFieldView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentDataFieldView) == 168,
                            "OrvexRuntimeMotionTemplateDocumentDataFieldView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDataFieldView, order) == 152,
                            "OrvexRuntimeMotionTemplateDocumentDataFieldView.order");

/* One parameter of the animation's preset, in the preset's order; value is the
 * preset's default when hasValue is 0. valueKind 0 takes any number in range, the
 * other kinds whole numbers only. */
typedef struct OrvexRuntimeMotionAnimationParameterView
{
    uint32_t size; /* 88 */
    uint32_t reserved;
    OrvexRuntimeTextView key;
    OrvexRuntimeTextView labelKey; /* a localization key, not resolved */
    double minimum;
    double maximum;
    double value;
    uint32_t valueKind;
    uint32_t hasValue;
} OrvexRuntimeMotionAnimationParameterView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionAnimationParameterView) == 88,
                            "OrvexRuntimeMotionAnimationParameterView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionAnimationParameterView, valueKind) == 80,
                            "OrvexRuntimeMotionAnimationParameterView.valueKind");

typedef struct OrvexRuntimeMotionTemplateDocumentAnimationView
{
    uint32_t size; /* 240 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView targetNodeId;
    OrvexRuntimeTextView storyboard;
    OrvexRuntimeTextView presetId;
    OrvexRuntimeTextView displayName;
    OrvexRuntimeTextView direction;
    OrvexRuntimeTextView easing;
    uint32_t order;
    uint32_t reserved2;
    double delaySeconds;
    double durationSeconds;
    double speed;
    uint32_t enabled;
    uint32_t reverse;
    uint32_t hasStartKeyframe;
    uint32_t hasEndKeyframe;
    const OrvexRuntimeMotionAnimationParameterView* parameters;
    uint64_t parameterCount;
} OrvexRuntimeMotionTemplateDocumentAnimationView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentAnimationView) == 240,
                            "OrvexRuntimeMotionTemplateDocumentAnimationView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentAnimationView, delaySeconds) == 184,
                            "OrvexRuntimeMotionTemplateDocumentAnimationView.delaySeconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentAnimationView, parameters) == 224,
                            "OrvexRuntimeMotionTemplateDocumentAnimationView.parameters");

/* storyboardMask: 2 for "Continuous", 1 for the others. */
typedef struct OrvexRuntimeMotionTemplateAnimationStoryboardView
{
    uint32_t size; /* 64 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView displayName;
    uint32_t storyboardMask;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateAnimationStoryboardView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateAnimationStoryboardView) == 64,
                            "OrvexRuntimeMotionTemplateAnimationStoryboardView size");

/* A preset fits a storyboard when the two masks share a bit; an animation property is
 * editable when its bits lie inside propertyMask. */
typedef struct OrvexRuntimeMotionTemplateAnimationPresetView
{
    uint32_t size; /* 176 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView displayName;
    OrvexRuntimeTextView category;
    OrvexRuntimeTextView targetElementKind; /* empty: every node */
    OrvexRuntimeTextView defaultDirection;
    OrvexRuntimeTextView defaultEasing;
    uint32_t storyboardMask;
    uint32_t reserved2;
    double defaultDurationSeconds;
    uint32_t catalogFlag;
    uint32_t propertyMask;
} OrvexRuntimeMotionTemplateAnimationPresetView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateAnimationPresetView) == 176,
                            "OrvexRuntimeMotionTemplateAnimationPresetView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateAnimationPresetView, storyboardMask) == 152,
                            "OrvexRuntimeMotionTemplateAnimationPresetView.storyboardMask");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateAnimationPresetView, propertyMask) == 172,
                            "OrvexRuntimeMotionTemplateAnimationPresetView.propertyMask");

typedef struct OrvexRuntimeMotionTemplateAnimationOptionView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView displayName;
} OrvexRuntimeMotionTemplateAnimationOptionView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateAnimationOptionView) == 56,
                            "OrvexRuntimeMotionTemplateAnimationOptionView size");

/* The open designer document with the animation catalogs the editor offers.
 * previewState: 0 stopped, 1 playing, 2 paused, 3 the preview clock is paused. */
typedef struct OrvexRuntimeMotionTemplateDocumentSnapshot
{
    uint32_t size; /* 384 */
    uint32_t reserved;
    OrvexRuntimeTextView documentId;
    OrvexRuntimeTextView title;
    OrvexRuntimeTextView sourceTemplateId;
    OrvexRuntimeTextView packagePath;
    OrvexRuntimeTextView selectedNodeId;
    const OrvexRuntimeTextView* selectedNodeIds;
    uint64_t selectedNodeIdCount;
    uint32_t width;
    uint32_t height;
    uint32_t dirty;
    uint32_t widgetTemplate;
    uint64_t revision;
    uint32_t previewState;
    uint32_t reserved2;
    OrvexRuntimeTextView previewTargetId;
    double previewTimeSeconds;
    double previewDurationSeconds;
    const OrvexRuntimeMotionTemplateDocumentNodeView* nodes;
    uint64_t nodeCount;
    const OrvexRuntimeMotionTemplateDocumentEffectView* effects;
    uint64_t effectCount;
    const OrvexRuntimeMotionTemplateDocumentDataFieldView* dataFields;
    uint64_t dataFieldCount;
    const OrvexRuntimeMotionTemplateDocumentAnimationView* animations;
    uint64_t animationCount;
    const OrvexRuntimeMotionTemplateAnimationStoryboardView* storyboards;
    uint64_t storyboardCount;
    const OrvexRuntimeMotionTemplateAnimationPresetView* presets;
    uint64_t presetCount;
    const OrvexRuntimeMotionTemplateAnimationOptionView* directionOptions;
    uint64_t directionOptionCount;
    const OrvexRuntimeMotionTemplateAnimationOptionView* easingOptions;
    uint64_t easingOptionCount;
    /* The properties of all nodes (and of all effects), each carrying its owner's id. */
    const OrvexRuntimeMotionTemplateElementPropertyView* elementProperties;
    uint64_t elementPropertyCount;
    const OrvexRuntimeMotionTemplateEffectPropertyView* effectProperties;
    uint64_t effectPropertyCount;
    void* owner;
} OrvexRuntimeMotionTemplateDocumentSnapshot;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentSnapshot) == 384,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, selectedNodeIds) == 128,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.selectedNodeIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, width) == 144,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, revision) == 160,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, previewTargetId) == 176,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.previewTargetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, nodes) == 216,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.nodes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, elementProperties) == 344,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.elementProperties");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentSnapshot, owner) == 376,
                            "OrvexRuntimeMotionTemplateDocumentSnapshot.owner");

/* The changes collected since the previous delta; reading one starts the next, so two
 * readers see disjoint changes. The arrays hold the added or changed records, the id
 * lists the removed ones; the property arrays belong to the nodes and effects listed. */
typedef struct OrvexRuntimeMotionTemplateDocumentDelta
{
    uint32_t size; /* 376 */
    uint32_t reserved;
    OrvexRuntimeTextView documentId;
    OrvexRuntimeTextView title;
    OrvexRuntimeTextView packagePath;
    OrvexRuntimeTextView selectedNodeId;
    const OrvexRuntimeTextView* selectedNodeIds;
    uint64_t selectedNodeIdCount;
    uint32_t width;
    uint32_t height;
    uint32_t dirty;
    uint32_t reserved2;
    uint64_t revision;
    uint32_t previewState;
    uint32_t reserved3;
    OrvexRuntimeTextView previewTargetId;
    double previewTimeSeconds;
    double previewDurationSeconds;
    uint32_t documentChanged;
    uint32_t selectionChanged;
    uint32_t canvasChanged;
    uint32_t previewChanged;
    const OrvexRuntimeMotionTemplateDocumentNodeView* nodes;
    uint64_t nodeCount;
    const OrvexRuntimeTextView* removedNodeIds;
    uint64_t removedNodeIdCount;
    const OrvexRuntimeMotionTemplateDocumentEffectView* effects;
    uint64_t effectCount;
    const OrvexRuntimeTextView* removedEffectIds;
    uint64_t removedEffectIdCount;
    const OrvexRuntimeMotionTemplateDocumentDataFieldView* dataFields;
    uint64_t dataFieldCount;
    const OrvexRuntimeTextView* removedDataFieldIds;
    uint64_t removedDataFieldIdCount;
    const OrvexRuntimeMotionTemplateDocumentAnimationView* animations;
    uint64_t animationCount;
    const OrvexRuntimeTextView* removedAnimationIds;
    uint64_t removedAnimationIdCount;
    const OrvexRuntimeMotionTemplateElementPropertyView* elementProperties;
    uint64_t elementPropertyCount;
    const OrvexRuntimeMotionTemplateEffectPropertyView* effectProperties;
    uint64_t effectPropertyCount;
    void* owner;
} OrvexRuntimeMotionTemplateDocumentDelta;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDocumentDelta) == 376,
                            "OrvexRuntimeMotionTemplateDocumentDelta size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, width) == 120,
                            "OrvexRuntimeMotionTemplateDocumentDelta.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, revision) == 136,
                            "OrvexRuntimeMotionTemplateDocumentDelta.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, previewTargetId) == 152,
                            "OrvexRuntimeMotionTemplateDocumentDelta.previewTargetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, documentChanged) == 192,
                            "OrvexRuntimeMotionTemplateDocumentDelta.documentChanged");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, nodes) == 208,
                            "OrvexRuntimeMotionTemplateDocumentDelta.nodes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, elementProperties) == 336,
                            "OrvexRuntimeMotionTemplateDocumentDelta.elementProperties");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDocumentDelta, owner) == 368,
                            "OrvexRuntimeMotionTemplateDocumentDelta.owner");

typedef struct OrvexRuntimeMotionSourceOptionView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView value; /* template id, binding key, model, bus or language id */
    OrvexRuntimeTextView label;
} OrvexRuntimeMotionSourceOptionView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionSourceOptionView) == 56, "OrvexRuntimeMotionSourceOptionView size");

typedef struct OrvexRuntimeMotionSourceFieldView
{
    uint32_t size; /* 112 */
    uint32_t reserved;
    OrvexRuntimeTextView key;
    OrvexRuntimeTextView label;
    OrvexRuntimeTextView kind; /* "Text", "Image", "Color", "Number", "Boolean", "Ticker" */
    OrvexRuntimeTextView defaultValue;
    uint32_t attributes;
    uint32_t reserved2;
} OrvexRuntimeMotionSourceFieldView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionSourceFieldView) == 112, "OrvexRuntimeMotionSourceFieldView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionSourceFieldView, attributes) == 104,
                            "OrvexRuntimeMotionSourceFieldView.attributes");

typedef struct OrvexRuntimeMotionSourceEventView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView label;
} OrvexRuntimeMotionSourceEventView;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionSourceEventView) == 56, "OrvexRuntimeMotionSourceEventView size");

/* How to edit the settings of one motion source kind for one template. document, when
 * not null, is the template's whole document; it belongs to this record (its own owner
 * stays null) and is freed with it, never on its own. */
typedef struct OrvexRuntimeMotionSourceDescriptor
{
    uint32_t size; /* 224 */
    uint32_t sourceType;
    OrvexRuntimeTextView providerKey; /* "MotionTemplate", "Widget", "DynamicCameraGrid", "Subtitle", "PlatformChat" */
    OrvexRuntimeTextView displayName;
    OrvexRuntimeTextView templateName;
    uint32_t width;
    uint32_t height;
    uint32_t itemLimit;
    uint32_t reserved;
    const OrvexRuntimeMotionSourceOptionView* templates;
    uint64_t templateCount;
    const OrvexRuntimeMotionSourceFieldView* fields;
    uint64_t fieldCount;
    const OrvexRuntimeMotionSourceOptionView* bindings;
    uint64_t bindingCount;
    const OrvexRuntimeMotionSourceEventView* events;
    uint64_t eventCount;
    const OrvexRuntimeMotionSourceOptionView* speechModels;
    uint64_t speechModelCount;
    const OrvexRuntimeMotionSourceOptionView* audioBuses;
    uint64_t audioBusCount;
    const OrvexRuntimeMotionSourceOptionView* languages;
    uint64_t languageCount;
    const OrvexRuntimeMotionTemplateDocumentSnapshot* document;
    void* owner;
} OrvexRuntimeMotionSourceDescriptor;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionSourceDescriptor) == 224, "OrvexRuntimeMotionSourceDescriptor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionSourceDescriptor, width) == 80,
                            "OrvexRuntimeMotionSourceDescriptor.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionSourceDescriptor, templates) == 96,
                            "OrvexRuntimeMotionSourceDescriptor.templates");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionSourceDescriptor, document) == 208,
                            "OrvexRuntimeMotionSourceDescriptor.document");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionSourceDescriptor, owner) == 216,
                            "OrvexRuntimeMotionSourceDescriptor.owner");

/* One template of the catalog, with owned strings and an owned preview image. */
typedef struct OrvexRuntimeMotionTemplateDescriptor
{
    uint32_t size; /* 320 */
    uint32_t reserved;
    OrvexRuntimeOwnedString templateId;
    OrvexRuntimeOwnedString name;
    OrvexRuntimeOwnedString categoryPath;
    OrvexRuntimeOwnedString packagePath;
    OrvexRuntimeOwnedString format;
    OrvexRuntimeOwnedString resolutionPreset;
    OrvexRuntimeOwnedString previewName;
    uint32_t schemaVersion;
    uint32_t width;
    uint32_t height;
    uint32_t assetCount;
    uint32_t elementCount;
    uint32_t dataFieldCount;
    uint64_t packageSize;
    uint64_t projectSize;
    uint64_t previewSize;
    OrvexRuntimeOwnedBuffer preview;
    uint32_t inUse;
    uint32_t reserved2;
} OrvexRuntimeMotionTemplateDescriptor;
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMotionTemplateDescriptor) == 320,
                            "OrvexRuntimeMotionTemplateDescriptor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDescriptor, schemaVersion) == 232,
                            "OrvexRuntimeMotionTemplateDescriptor.schemaVersion");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDescriptor, packageSize) == 256,
                            "OrvexRuntimeMotionTemplateDescriptor.packageSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDescriptor, preview) == 280,
                            "OrvexRuntimeMotionTemplateDescriptor.preview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMotionTemplateDescriptor, inUse) == 312,
                            "OrvexRuntimeMotionTemplateDescriptor.inUse");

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

/* source_type 20 motion template, 25 dynamic camera grid, 26 platform chat, 34 subtitle,
 * 87 widget; a null template id is empty. The record is checked before the handle. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_get_source_descriptor(OrvexRuntimeHandle runtime,
                                                                               uint32_t source_type,
                                                                               const OrvexRuntimeChar16* template_id,
                                                                               OrvexRuntimeMotionSourceDescriptor* descriptor);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_get_document_snapshot(
    OrvexRuntimeHandle runtime, OrvexRuntimeMotionTemplateDocumentSnapshot* snapshot);
/* Hands out the changes since the previous delta once. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_motion_get_document_delta(OrvexRuntimeHandle runtime,
                                                                            OrvexRuntimeMotionTemplateDocumentDelta* delta);
/* The disposes ignore null, free what the record holds and leave it empty with its size. */
ORVEX_RUNTIME_API void orvex_runtime_motion_document_snapshot_dispose(OrvexRuntimeMotionTemplateDocumentSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_motion_document_delta_dispose(OrvexRuntimeMotionTemplateDocumentDelta* delta);
ORVEX_RUNTIME_API void orvex_runtime_motion_source_descriptor_dispose(OrvexRuntimeMotionSourceDescriptor* descriptor);
ORVEX_RUNTIME_API void orvex_runtime_motion_template_descriptor_dispose(OrvexRuntimeMotionTemplateDescriptor* descriptor);

#endif
