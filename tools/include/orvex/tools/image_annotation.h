/*
 * Declares the C interface through which a host edits image documents: sized argument records go
 * in with a session handle, and a status comes back. Calls that load, combine or write images
 * start an operation and hand back its id, which the host polls until the document descriptor is
 * filled. Edits to layers and effects return a status alone, so the host reads the copied lists
 * again to see the new state. Editor surfaces are attached to a document and from then on named by
 * their own id. Compile-time checks pin the record sizes and selected field offsets, so a layout
 * change has to be made together with the callers.
 */
#ifndef ORVEX_TOOLS_IMAGE_ANNOTATION_H
#define ORVEX_TOOLS_IMAGE_ANNOTATION_H

/* The image annotation editor of a tools session: documents opened from image files
 * or clipboard pixels, their layers and image effects, crop, undo and redo, merge,
 * flatten, export and linked saves.
 *
 * Every record passed in starts with its size, which must match; a flags field must
 * be zero. A null text is the empty text. Colors are ARGB, 8 bits a channel.
 * Asynchronous exports hand back an operation id whose result is collected with
 * orvex_tools_image_annotation_take_operation. */

#include "orvex/tools/tools.h"

/* ImageAnnotationKind */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_PENCIL 1
#define ORVEX_TOOLS_IMAGE_ANNOTATION_HIGHLIGHT 2
#define ORVEX_TOOLS_IMAGE_ANNOTATION_ARROW 3
#define ORVEX_TOOLS_IMAGE_ANNOTATION_TEXT 4
/* The tool_kind of the editor tool record stops at 4, so this value is out of range there. The
   import call makes a layer from an image file. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_IMAGE 5

/* Layer and effect move kinds: 1 one step towards the end of the list, 2 one step
 * back, 3 to the end, 4 to the start. The end of the layer list is drawn on top. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_MOVE_FORWARD 1u
/* With a list A, B, C, moving A by kind 1 gives B, A, C, and moving C by kind 2 gives A, C, B. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_MOVE_BACKWARD 2u
/* With the same A, B, C, moving A by kind 3 gives B, C, A. For layers that puts A on top of the
   other two; kind 4 applied to C gives C, A, B and puts C at the bottom. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_MOVE_TO_END 3u
#define ORVEX_TOOLS_IMAGE_ANNOTATION_MOVE_TO_START 4u

/* Linked save modes: 1 over the linked image, 2 a copy beside it. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_SAVE_OVERWRITE 1u
#define ORVEX_TOOLS_IMAGE_ANNOTATION_SAVE_BESIDE 2u

/* Effect property kinds: 1 number, 2 color. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_PROPERTY_NUMBER 1u
/* The kind says which member carries the setting: value for a number, color for a color. The two
   are separate fields and not a union, so both take up room in a record whatever the kind is. */
#define ORVEX_TOOLS_IMAGE_ANNOTATION_PROPERTY_COLOR 2u

/* The callback gets owner and not the pixel pointer, so owner alone must be enough to find and
   free the buffer. No thread is promised for the call, so the cleanup must not count on running on
   the thread that passed the pixels. */
typedef void (*OrvexToolsImageAnnotationPixelsRelease)(void* owner);

/* Raw 32-bit BGRA pixels, top row first. release(owner) is called exactly once when
 * the library no longer reads them, unless the record itself is refused. */
typedef struct OrvexToolsImageAnnotationPixelsArgs
{
    /* The caller writes the sizeof of the record it was built with. A caller built with another
       layout sends a different number and is refused before its fields can be misread. */
    uint32_t size;   /* 56 */
    uint32_t width;  /* 1 to 16384 */
    uint32_t height; /* 1 to 16384 */
    /* Rows may be longer than their pixels: 3 pixels need 12 bytes, and a stride of 16 is fine.
       The byte limit is reached before both side limits are: at width 16384 the smallest stride is
       65536, so 8192 rows already make 512 MiB. Any stride * height product needs 64-bit
       arithmetic, because stride itself is not bounded by the width. */
    uint32_t stride; /* at least width * 4; stride * height at most 512 MiB */
    const void* pixels;
    /* The last row counts with its full stride. With stride 400 and 100 rows the buffer must hold
       40000 bytes, even if the last row's pixels end sooner. */
    uint64_t byte_length; /* at least stride * height */
    uint32_t reserved;    /* 0 */
    /* Fills bytes 36 to 39, so that owner starts at 40, a multiple of 8. */
    uint32_t padding;
    void* owner;
    /* Ownership of the pixels depends on the outcome. If the record is refused, release is not
       called and the caller still has to free the buffer; once the record is accepted, freeing it
       outside the callback would free it twice or while it is being read. */
    OrvexToolsImageAnnotationPixelsRelease release;
} OrvexToolsImageAnnotationPixelsArgs;

/* Used in both directions: in arrays the caller passes to add and update, and in arrays the
   library hands out in layer descriptors. Elements follow each other every 16 bytes, so a new
   member would change both. */
typedef struct OrvexToolsImageAnnotationPoint
{
    double x;
    double y;
} OrvexToolsImageAnnotationPoint;

/* One annotation, for add (layer_id names the new layer) and update. */
typedef struct OrvexToolsImageAnnotationAddArgs
{
    uint32_t size; /* 160 */
    /* Gaps are spelled out as fields in these records, where the compiler would otherwise insert
       them silently. A binding in another language can then copy the layout field by field. */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    /* The caller picks the id for a new layer, so it can address that layer in later calls without
       reading the list back. */
    const OrvexToolsChar16* layer_id;
    /* Signed here, but unsigned in the layer descriptor. The values 1 to 5 are the same in both,
       though comparing the two fields directly mixes signedness. */
    int32_t kind;
    uint32_t color;
    uint32_t border_color;
    uint32_t padding1;
    double thickness;
    /* The annotation's own opacity. The layer descriptor reports it apart from layer_opacity, and
       this record has no field for the latter. */
    double opacity;
    /* point_count elements of 16 bytes each, so 3 points take 48 bytes. The count is in elements,
       not in bytes or coordinates. */
    const OrvexToolsImageAnnotationPoint* points; /* may be null only when point_count is 0 */
    uint32_t point_count;
    uint32_t padding2;
    double start_x;
    double start_y;
    double end_x;
    double end_y;
    const OrvexToolsChar16* text;
    const OrvexToolsChar16* font_family;
    double font_size;
    uint32_t font_weight;
    /* Separate from flags further down, which is the field that must be 0. */
    uint32_t font_flags;
    double rotation;
    const OrvexToolsChar16* image_path;
    uint32_t flags; /* 0 */
    uint32_t padding3;
} OrvexToolsImageAnnotationAddArgs;

/* Two pointers after the 8-byte head end at 24, and the two 32-bit fields fill the rest up to 32,
   so no padding is needed at the end. */
typedef struct OrvexToolsImageAnnotationLayerVisibilityArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* layer_id;
    /* A full 32-bit integer instead of a bool, whose size can differ between languages and
       compilers. */
    uint32_t visible;
    uint32_t flags; /* 0 */
} OrvexToolsImageAnnotationLayerVisibilityArgs;

typedef struct OrvexToolsImageAnnotationLayerOpacityArgs
{
    uint32_t size; /* 40 */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* layer_id;
    double opacity;
    uint32_t flags; /* 0 */
    /* Brings the end from 36 to 40: the double and the pointers make the record 8-byte aligned, so
       its size has to be a multiple of 8. */
    uint32_t padding1;
} OrvexToolsImageAnnotationLayerOpacityArgs;

/* Six records here are 32 bytes long: layer visibility, layer move, effect enabled, effect move,
   linked save and editor detach. The size field tells layouts of different length apart but not
   these from each other, so a binding without typed pointers must pair each record with its own
   function. */
typedef struct OrvexToolsImageAnnotationLayerMoveArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* layer_id;
    uint32_t move_kind;
    uint32_t flags; /* 0 */
} OrvexToolsImageAnnotationLayerMoveArgs;

typedef struct OrvexToolsImageAnnotationEffectEnabledArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* effect_id;
    uint32_t enabled;
    uint32_t flags; /* 0 */
} OrvexToolsImageAnnotationEffectEnabledArgs;

/* Laid out like the layer move record and using the same four move kinds, but the second id names
   an effect. */
typedef struct OrvexToolsImageAnnotationEffectMoveArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* effect_id;
    uint32_t move_kind;
    uint32_t flags; /* 0 */
} OrvexToolsImageAnnotationEffectMoveArgs;

/* Percent of the image cut away at each edge. */
typedef struct OrvexToolsImageAnnotationCropUpdateArgs
{
    uint32_t size; /* 64 */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    /* The crop is addressed as an effect of the document, so its id is found in the effect list
       and not in the layer list. */
    const OrvexToolsChar16* effect_id;
    /* With left 10 and right 20, a 1000 pixel wide image keeps 70 percent, from pixel 100 up to
       pixel 800. Values on opposite edges add up, so a left and right that total 100 leave no
       width. */
    double left;
    double top;
    double right;
    double bottom;
    uint32_t flags; /* 0 */
    uint32_t padding1;
} OrvexToolsImageAnnotationCropUpdateArgs;

typedef struct OrvexToolsImageAnnotationLinkedSaveArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* image_path;
    uint32_t save_mode; /* 1 or 2 */
    uint32_t flags;     /* 0 */
} OrvexToolsImageAnnotationLinkedSaveArgs;

/* There is no field for an id, unlike when a layer is added, and the call returns a status alone.
   The new effect's id has to be read from the effect list afterwards. */
typedef struct OrvexToolsImageAnnotationEffectAddArgs
{
    uint32_t size; /* 24 */
    uint32_t padding;
    const OrvexToolsChar16* document_id;
    uint32_t effect_kind; /* 1 to 12 */
    uint32_t flags;       /* 0 */
} OrvexToolsImageAnnotationEffectAddArgs;

typedef struct OrvexToolsImageAnnotationEffectPropertyUpdateArgs
{
    uint32_t size; /* 56 */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* effect_id;
    /* Names one property of the effect, as key does in the property descriptor. One record changes
       one property, so two changed properties take two calls. */
    const OrvexToolsChar16* property_key;
    uint32_t property_kind; /* 1 number, 2 color */
    uint32_t padding1;
    double value;
    uint32_t color;
    /* Dragging from 10 to 30 may send 10, 20 and 30 with 1 here, then 30 once more with 0. The
       closing call is needed even though the number repeats, since it marks the value as final.
       This field sits where the neighbouring records keep flags; this record has none. */
    uint32_t interactive; /* 1 while the control is dragged, 0 for the final value */
} OrvexToolsImageAnnotationEffectPropertyUpdateArgs;

/* A layer or effect list; the library owns every array and text until it is disposed.
 * Texts inside array elements have a null owner. */
typedef struct OrvexToolsImageAnnotationListDescriptor
{
    uint32_t size; /* 88 */
    uint32_t padding0;
    /* Stands for the storage behind the whole list. The texts inside the elements have no owner of
       their own because they go away with this one, so they must not be disposed one by one. */
    void* owner;
    uint32_t count;
    uint32_t padding1;
    /* Untyped because layer and effect lists share this record. The caller casts to the element
       type that fits the getter it used, and the step differs: element 2 starts at byte 512 in a
       layer list and at byte 176 in an effect list. */
    const void* items;
    uint64_t revision;
    OrvexToolsOwnedString selected_id;
    OrvexToolsOwnedString status_text;
} OrvexToolsImageAnnotationListDescriptor;

/* Both names are aliases of one struct, so the compiler does not notice a layer list passed where
   an effect list is expected. Keeping each getter with its own dispose function is up to the
   caller. */
typedef OrvexToolsImageAnnotationListDescriptor OrvexToolsImageAnnotationLayerListDescriptor;
typedef OrvexToolsImageAnnotationListDescriptor OrvexToolsImageAnnotationEffectListDescriptor;

/* Describes a layer with much the same fields as the add record, but at other offsets and with
   owned strings in place of bare text pointers. It therefore cannot be cast to the add record; the
   fields have to be copied over one at a time. */
typedef struct OrvexToolsImageAnnotationLayerDescriptor
{
    uint32_t size; /* 256 */
    uint32_t reserved0;
    OrvexToolsOwnedString id;
    OrvexToolsOwnedString name;
    uint32_t kind;
    uint32_t color;
    uint32_t border_color;
    uint32_t visible;
    uint32_t locked;
    uint32_t selected;
    uint32_t index;
    uint32_t reserved1;
    /* The opacity of the layer as a whole, separate from the annotation's opacity below. */
    double layer_opacity;
    uint32_t point_count;
    uint32_t reserved2;
    /* Points into storage of the list, so it is valid until the list is disposed. Copying the
       descriptor copies this pointer and not the points. */
    const OrvexToolsImageAnnotationPoint* points;
    double start_x;
    double start_y;
    double end_x;
    double end_y;
    double thickness;
    double opacity;
    OrvexToolsOwnedString text;
    OrvexToolsOwnedString font_family;
    double font_size;
    uint32_t font_weight;
    uint32_t font_flags;
    double rotation;
    OrvexToolsOwnedString image_path;
} OrvexToolsImageAnnotationLayerDescriptor;

/* Holds the number fields and the color fields side by side for either kind; kind says which set
   to read. For a color that is color and default_color, the last 8 bytes of the record. */
typedef struct OrvexToolsImageAnnotationEffectPropertyDescriptor
{
    uint32_t size; /* 112 */
    uint32_t reserved0;
    OrvexToolsOwnedString key;
    OrvexToolsOwnedString label;
    uint32_t kind;
    uint32_t reserved1;
    double value;
    double default_value;
    double minimum;
    double maximum;
    double step;
    uint32_t color;
    uint32_t default_color;
} OrvexToolsImageAnnotationEffectPropertyDescriptor;

typedef struct OrvexToolsImageAnnotationEffectDescriptor
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    OrvexToolsOwnedString id;
    OrvexToolsOwnedString name;
    uint32_t kind;
    uint32_t enabled;
    uint32_t selected;
    uint32_t index;
    uint32_t property_count;
    uint32_t reserved1;
    /* A second level of nesting: the list holds effects and each effect points to property_count
       properties of 112 bytes. One dispose of the list ends the lifetime of both levels. */
    const OrvexToolsImageAnnotationEffectPropertyDescriptor* properties;
} OrvexToolsImageAnnotationEffectDescriptor;

/* Editor surfaces: the host's views on a document, drawn through the runtime. */
typedef struct OrvexToolsImageAnnotationEditorSurfaceArgs
{
    uint32_t size; /* 72 */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    const OrvexToolsChar16* surface_id;
    uint32_t width;
    uint32_t height;
    double scale_x;
    double scale_y;
    uint32_t visible;
    uint32_t padding1;
    /* Chosen by the host and tied to one attachment of the surface. If a surface is attached with
       7, detached and attached again with 8, a late resize that still carries 7 can be told from
       one meant for the current attachment. */
    uint64_t generation; /* not 0; resize and detach repeat it */
    uint32_t flags;      /* 0 */
    uint32_t padding2;
} OrvexToolsImageAnnotationEditorSurfaceArgs;

/* Has no document id, because the surface id already leads to the attachment. Without that
   pointer, the fields from width onward sit 8 bytes lower than in the attach record: width at 16
   instead of 24, generation at 48 instead of 56. */
typedef struct OrvexToolsImageAnnotationEditorResizeArgs
{
    uint32_t size; /* 64 */
    uint32_t padding0;
    const OrvexToolsChar16* surface_id;
    uint32_t width;
    uint32_t height;
    double scale_x;
    double scale_y;
    /* Resize carries visibility as well, so a caller that only changes the size must still fill in
       the current visibility. */
    uint32_t visible;
    uint32_t padding1;
    uint64_t generation;
    uint32_t flags; /* 0 */
    uint32_t padding2;
} OrvexToolsImageAnnotationEditorResizeArgs;

typedef struct OrvexToolsImageAnnotationEditorDetachArgs
{
    uint32_t size; /* 32 */
    uint32_t padding0;
    const OrvexToolsChar16* surface_id;
    /* Must repeat the number used to attach, so that a detach names the attachment it ends and not
       a newer one with the same surface id. */
    uint64_t generation;
    uint32_t flags; /* 0 */
    uint32_t padding1;
} OrvexToolsImageAnnotationEditorDetachArgs;

/* Names a document and not a surface, so the tool and its style are not given for each view
   separately. */
typedef struct OrvexToolsImageAnnotationEditorToolArgs
{
    uint32_t size; /* 88 */
    uint32_t padding0;
    const OrvexToolsChar16* document_id;
    uint32_t tool_kind; /* 0 to 4 */
    uint32_t color;
    uint32_t border_color;
    uint32_t padding1;
    double thickness;
    double opacity;
    const OrvexToolsChar16* text;
    const OrvexToolsChar16* font_family;
    double font_size;
    uint32_t font_weight;
    uint32_t font_flags;
    uint32_t flags; /* 0 */
    uint32_t padding2;
} OrvexToolsImageAnnotationEditorToolArgs;

typedef struct OrvexToolsImageAnnotationEditorPointerArgs
{
    uint32_t size; /* 64 */
    uint32_t padding;
    /* Pointer events are matched by surface id alone; unlike resize and detach, this record
       carries no generation. */
    const OrvexToolsChar16* surface_id;
    uint32_t event_kind; /* 1 press, 2 move, 3 release, 4 cancel */
    uint32_t button;     /* 1 to 3; anything else is no button */
    uint64_t pointer_id;
    double x; /* view units */
    double y;
    uint32_t modifiers;
    uint32_t flags;     /* 0 */
    /* The record is passed as const, but that covers this pointer and not the integer it points
       to, so the call can still write its answer there. The call finishes on the calling thread,
       so the address of a local variable will do. */
    uint32_t* feedback; /* optional: the cursor to show */
} OrvexToolsImageAnnotationEditorPointerArgs;

/* #type turns the type name into a string that is joined with the text after it. A wrong Point
   size thus fails to compile with the message "OrvexToolsImageAnnotationPoint size". */
#define ORVEX_TOOLS_RECORD_CHECK(type, bytes) ORVEX_TOOLS_STATIC_ASSERT(sizeof(type) == bytes, #type " size")
/* Works like the size check but for one offset; the message joins type and field, as in
   "OrvexToolsImageAnnotationPixelsArgs.pixels". */
#define ORVEX_TOOLS_FIELD_CHECK(type, field, at)                                                                       \
    ORVEX_TOOLS_STATIC_ASSERT(offsetof(type, field) == at, #type "." #field)

/* Four 32-bit fields make 16, pixels and byte_length bring it to 32, reserved and padding to 40,
   and the two last pointers to 56. The sums need 8-byte pointers: with 4-byte pointers the check
   fails and the build stops. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationPixelsArgs, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationPixelsArgs, pixels, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationPixelsArgs, byte_length, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationPixelsArgs, reserved, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationPixelsArgs, owner, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationPixelsArgs, release, 48);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationPoint, 16);
/* Checks stand at selected fields. The order of fields between them counts too: start_y and end_x
   at 80 and 88 lie between two checked offsets, and callers depend on their places just the same. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationAddArgs, 160);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, kind, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, thickness, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, points, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, point_count, 64);
/* point_count ends at 68 and a double needs a multiple of 8, so padding2 takes the 4 bytes in
   between and start_x lands on 72. */
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, start_x, 72);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, end_y, 96);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, text, 104);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, font_size, 120);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, font_weight, 128);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, rotation, 136);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, image_path, 144);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationAddArgs, flags, 152);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationLayerVisibilityArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerVisibilityArgs, visible, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerVisibilityArgs, flags, 28);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationLayerOpacityArgs, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerOpacityArgs, opacity, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerOpacityArgs, flags, 32);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationLayerMoveArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerMoveArgs, move_kind, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerMoveArgs, flags, 28);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectEnabledArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectEnabledArgs, enabled, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectEnabledArgs, flags, 28);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectMoveArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectMoveArgs, move_kind, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectMoveArgs, flags, 28);
/* Four doubles from 24 to 56, then flags and padding1, make 64. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationCropUpdateArgs, 64);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationCropUpdateArgs, left, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationCropUpdateArgs, bottom, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationCropUpdateArgs, flags, 56);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationLinkedSaveArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLinkedSaveArgs, image_path, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLinkedSaveArgs, save_mode, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLinkedSaveArgs, flags, 28);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectAddArgs, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectAddArgs, effect_kind, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectAddArgs, flags, 20);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, property_key, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, property_kind, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, value, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, color, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyUpdateArgs, interactive, 52);
/* Also fixes the size of the owned string from outside: selected_id at 40 and status_text at 64
   leave 24 bytes for one, and 64 + 24 is the total of 88. If that type in tools.h changes, these
   checks fail. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationListDescriptor, 88);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, owner, 8);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, count, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, items, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, revision, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, selected_id, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationListDescriptor, status_text, 64);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, 256);
/* The head of 8 bytes plus one 24-byte owned string for id gives 32; name then ends at 56, where
   kind starts. */
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, name, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, kind, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, index, 80);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, layer_opacity, 88);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, point_count, 96);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, points, 104);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, start_x, 112);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, end_x, 128);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, thickness, 144);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, opacity, 152);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, text, 160);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, font_family, 184);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, font_size, 208);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, font_weight, 216);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, rotation, 224);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationLayerDescriptor, image_path, 232);
/* Elements of the effect array are this far apart, so a change here moves each element after the
   first for callers that index the array. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectDescriptor, 88);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectDescriptor, kind, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectDescriptor, property_count, 72);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectDescriptor, properties, 80);
/* 8 bytes of head, 48 for two strings, 8 for kind and reserved1, 40 for five doubles and 8 for two
   colors make 112. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, 112);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, kind, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, value, 64);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, step, 96);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, color, 104);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEffectPropertyDescriptor, default_color, 108);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, 72);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, width, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, scale_x, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, visible, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, generation, 56);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorSurfaceArgs, flags, 64);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, 64);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, width, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, scale_x, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, visible, 40);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, generation, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorResizeArgs, flags, 56);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEditorDetachArgs, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorDetachArgs, generation, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorDetachArgs, flags, 24);
/* The style fields shared with the add record have other offsets here, thickness at 32 instead of
   40, so neither record can stand in for the other. */
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, 88);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, tool_kind, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, thickness, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, text, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, font_size, 64);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, font_weight, 72);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorToolArgs, flags, 80);
ORVEX_TOOLS_RECORD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, 64);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, event_kind, 16);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, pointer_id, 24);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, x, 32);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, modifiers, 48);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, flags, 52);
ORVEX_TOOLS_FIELD_CHECK(OrvexToolsImageAnnotationEditorPointerArgs, feedback, 56);

/* Asynchronous: open an image file or clipboard pixels, import an image as a layer,
 * merge a layer down, flatten, export and save over or beside the linked image. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_open(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* image_path,
                                                                   uint64_t* operation_id);
/* The work goes on after the call returns, so the pixels must stay in place and unchanged until
   release is called, not just until this function is back. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_open_pixels(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationPixelsArgs* args, uint64_t* operation_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_import_layer(OrvexToolsHandle handle,
                                                                           const OrvexToolsChar16* document_id,
                                                                           const OrvexToolsChar16* image_path,
                                                                           uint64_t* operation_id);
/* Down means towards the start of the layer list, since its end is on top. With A, B, C, merging B
   down joins it with A and leaves C alone. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_merge_layer_down(OrvexToolsHandle handle,
                                                                               const OrvexToolsChar16* document_id,
                                                                               const OrvexToolsChar16* layer_id,
                                                                               uint64_t* operation_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_flatten(OrvexToolsHandle handle,
                                                                      const OrvexToolsChar16* document_id,
                                                                      uint64_t* operation_id);
/* Takes the destination as a plain path and no save mode, unlike the linked save. The status comes
   back before the work is over; the result is collected by operation id. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_export(OrvexToolsHandle handle,
                                                                     const OrvexToolsChar16* document_id,
                                                                     const OrvexToolsChar16* destination_path,
                                                                     uint64_t* operation_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_save_linked(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLinkedSaveArgs* args, uint64_t* operation_id);
/* completed becomes 1 once the operation is over; the descriptor is then filled with
 * the document and the id is gone. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_take_operation(
    OrvexToolsHandle handle, uint64_t operation_id, uint32_t* completed, OrvexToolsMediaDocumentDescriptor* document);

/* Synchronous edits. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_clear(OrvexToolsHandle handle,
                                                                    const OrvexToolsChar16* document_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_add(OrvexToolsHandle handle,
                                                                  const OrvexToolsImageAnnotationAddArgs* args);
/* Takes the whole annotation again. The record has no way to mark a field as left out, so a caller
   changing just the color fills in the other fields from the layer's descriptor. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_update(OrvexToolsHandle handle,
                                                                     const OrvexToolsImageAnnotationAddArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_select_layer(OrvexToolsHandle handle,
                                                                           const OrvexToolsChar16* document_id,
                                                                           const OrvexToolsChar16* layer_id);
/* Lists fetched earlier are copies and still show the deleted layer, so they have to be fetched
   again after this call. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_delete_layer(OrvexToolsHandle handle,
                                                                           const OrvexToolsChar16* document_id,
                                                                           const OrvexToolsChar16* layer_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_set_layer_visibility(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerVisibilityArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_set_layer_opacity(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerOpacityArgs* args);
/* A step kind moves the layer by one place, so two places forward takes two calls. */
ORVEX_TOOLS_API OrvexToolsStatus
orvex_tools_image_annotation_move_layer(OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerMoveArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus
orvex_tools_image_annotation_add_effect(OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectAddArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_select_effect(OrvexToolsHandle handle,
                                                                            const OrvexToolsChar16* document_id,
                                                                            const OrvexToolsChar16* effect_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_delete_effect(OrvexToolsHandle handle,
                                                                            const OrvexToolsChar16* document_id,
                                                                            const OrvexToolsChar16* effect_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_reset_effect(OrvexToolsHandle handle,
                                                                           const OrvexToolsChar16* document_id,
                                                                           const OrvexToolsChar16* effect_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_set_effect_enabled(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectEnabledArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus
orvex_tools_image_annotation_move_effect(OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectMoveArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_update_effect_property(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectPropertyUpdateArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus
orvex_tools_image_annotation_update_crop(OrvexToolsHandle handle, const OrvexToolsImageAnnotationCropUpdateArgs* args);
/* The call does not say what was undone. Layers and effects may differ afterwards, so ids and
   values kept from older lists should be read anew. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_undo(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* document_id);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_redo(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* document_id);
/* Needs a path and no document id, so it can be asked before the image is opened. The answer is in
   can_edit; the returned status tells about the call itself. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_can_edit_linked(OrvexToolsHandle handle,
                                                                              const OrvexToolsChar16* image_path,
                                                                              uint32_t* can_edit);

/* Layer and effect lists: a copy of the document's lists, owned by the descriptor
 * until it is disposed. A filled descriptor must be disposed before it is reused. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_get_layers(
    OrvexToolsHandle handle, const OrvexToolsChar16* document_id, OrvexToolsImageAnnotationLayerListDescriptor* list);
/* Filling a descriptor that was not disposed would overwrite its owner, and with it the means to
   free the earlier copy. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_get_effects(
    OrvexToolsHandle handle, const OrvexToolsChar16* document_id, OrvexToolsImageAnnotationEffectListDescriptor* list);
/* After this the items, points and texts reached through the list must not be used; whatever is
   needed longer has to be copied out first. */
ORVEX_TOOLS_API void
orvex_tools_image_annotation_layer_list_descriptor_dispose(OrvexToolsImageAnnotationLayerListDescriptor* list);
ORVEX_TOOLS_API void
orvex_tools_image_annotation_effect_list_descriptor_dispose(OrvexToolsImageAnnotationEffectListDescriptor* list);

/* Editor surfaces. Every call runs at once on the calling thread and draws inside it;
 * the pointer call writes the cursor to show into the record's feedback when set. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_attach_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorSurfaceArgs* args);
/* Needs a surface that was attached before, with the same surface id and generation. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_resize_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorResizeArgs* args);
/* Detach before the host destroys its view: other calls draw on attached surfaces before they
   return and would otherwise still have this one to draw to. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_detach_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorDetachArgs* args);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_set_tool(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorToolArgs* args);
/* Drawing happens inside the call, so a slow redraw holds up the thread that delivers the pointer
   events. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_pointer(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorPointerArgs* args);
/* Asks by document and not by surface, so the host does not need to name a single view. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_image_annotation_editor_redraw(OrvexToolsHandle handle,
                                                                            const OrvexToolsChar16* document_id);

#endif
