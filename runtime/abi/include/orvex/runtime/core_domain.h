/*
 * Lays out the C records through which a host reads the filter catalog, studio mode and the whole
 * workspace. For these three snapshots the host sets size, calls the get export, walks the arrays
 * by their counts and calls the matching dispose, which gives up the owner behind the nested texts
 * and arrays. Rows either nest (a trigger holds its actions, an action its command parameters) or
 * name one another by id text, which a host joins by comparing. The transition settings and layout
 * arguments use plain character pointers instead. Static asserts pin sizes and offsets, so a
 * shifted field stops the build.
 */
#ifndef ORVEX_RUNTIME_CORE_DOMAIN_H
#define ORVEX_RUNTIME_CORE_DOMAIN_H

/* Views of the workspace handed to the host. A view is a size-first record whose
 * texts (OrvexRuntimeTextView) and element arrays live in an owner the runtime keeps
 * until the view's dispose export frees it; an array pointer is null exactly when its
 * count is 0. The host sets size, passes the record to its export, reads it while it
 * is filled and disposes it once; a dispose leaves size and every other field zero,
 * so disposing again or disposing a null pointer does nothing. A get export writes
 * over a record that still holds an owner without freeing it: dispose first. */

#include "orvex/runtime/types.h"

/* ---- The filter catalog ------------------------------------------------------------ */

/* Holds when the parameter named parameterKey has one of the values. */
typedef struct OrvexRuntimeFilterParameterConditionView
{
    /* A condition is embedded by pointer in three places: under an option, under a range rule and
       under a parameter definition. The same 48-byte step therefore walks the array in each of
       those places. */
    uint32_t size; /* 48 */
    /* Names the 4 bytes between the 32-bit size and the first 8-byte aligned field. Left out, the
       gap would still be there as unnamed padding; spelled out, parameterKey visibly starts at 8. */
    uint32_t reserved0;
    /* Refers to a parameter definition by its key text, not by its position. A text view takes 24
       bytes in this layout, as the offsets show: parameterKey starts at 8 and values at 32. */
    OrvexRuntimeTextView parameterKey;
    /* An either-or list: one equal value is enough for the condition to hold. The elements are
       text views, so walking the list steps by 24 bytes, and the texts behind them live as long as
       the catalog's owner. */
    const OrvexRuntimeTextView* values;
    /* Read this before touching values, which is null when the count is 0. It is 64 bits wide, so
       the record ends at 40 + 8 = 48, a multiple of 8, and array elements follow one another
       without tail padding. */
    uint64_t valueCount;
} OrvexRuntimeFilterParameterConditionView;

/* One entry in a parameter definition's options array. It has conditions of its own beside those
   of the definition, so a single option can drop out of the offer while the parameter it belongs
   to stays shown. */
typedef struct OrvexRuntimeFilterParameterOptionView
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    /* Held as text, like the definition's defaultValue, so one record shape serves parameters of
       different kinds. Compare it as text with a stored value and keep label for display. */
    OrvexRuntimeTextView value;
    OrvexRuntimeTextView label;
    /* Uses the same condition record as the definition and the range rules, so one evaluation
       routine in the host can serve the three. The pointer is null when conditionCount is 0. */
    const OrvexRuntimeFilterParameterConditionView* conditions; /* when the option is offered */
    uint64_t conditionCount;
} OrvexRuntimeFilterParameterOptionView;

/* A range tied to conditions, in contrast to the minimum, maximum and step of the definition
   itself, which have none beside them. A host tests the conditions against the current parameter
   values to see whether this rule's three numbers are the ones to use. */
typedef struct OrvexRuntimeFilterParameterRangeRuleView
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    OrvexRuntimeTextView label;
    /* The three doubles follow the label directly: the label ends at 8 + 24 = 32, so minimum is at
       32, maximum at 40 and step at 48, and the conditions pointer comes next at 56. */
    double minimum;
    double maximum;
    double step;
    /* Tested in the same way as an option's conditions, but with a different effect: here the
       outcome picks a numeric range, while for an option it decides whether the choice is on
       offer. */
    const OrvexRuntimeFilterParameterConditionView* conditions; /* when this range applies */
    uint64_t conditionCount;
} OrvexRuntimeFilterParameterRangeRuleView;

/* kind: 1 number, 2 boolean, 3 text, 4 colour, 5 enumeration, 6 asset, 7 source.
 * editorFlags: 0x20 starts a group of 3 colour channel parameters, 0x40 one of 4. */
typedef struct OrvexRuntimeFilterParameterDefinitionView
{
    /* The largest of the parameter records: it gathers the plain range, the choices, the
       conditions for showing the parameter and the conditional ranges, so a host can build one
       editor row from a single definition. */
    uint32_t size; /* 168 */
    uint32_t reserved0;
    /* The text that a condition's parameterKey is matched with. Renaming a key without the
       conditions that mention it would leave those conditions pointing at nothing. */
    OrvexRuntimeTextView key;
    OrvexRuntimeTextView displayName;
    /* Signed, unlike the unsigned kind fields of the other views here. The width is 4 bytes either
       way, so the fields after it keep their places, but a host's declaration should carry the
       same signedness. */
    int32_t kind;
    /* kind ends at 60 and the next text view needs an 8-byte boundary, so this word fills 60 to
       64. */
    uint32_t reserved1;
    /* Text whatever kind says, so a number or Boolean default has to be parsed by the reader
       according to kind before it is used. */
    OrvexRuntimeTextView defaultValue;
    /* These three form the unconditional range. A double has no value of its own that says there
       is no range, which is why hasRange travels separately; read that flag before applying the
       numbers. */
    double minimum;
    double maximum;
    double step;
    /* Guards minimum, maximum and step above. A range from 0 to 0 and an absent range would look
       alike in the doubles, and this flag is what tells them apart. */
    uint32_t hasRange;
    /* Test with a mask, not by equality: 0x20 is 32 and 0x40 is 64, both single bits. The flag
       sits on the parameter that starts the group, so a host meeting 0x20 takes this parameter as
       the first of 3 colour channels. */
    uint32_t editorFlags;
    /* Three pointer and count pairs close the record: options at 120 and 128, conditions at 136
       and 144, range rules at 152 and 160. An empty list shows as a null pointer with a count of
       0. */
    const OrvexRuntimeFilterParameterOptionView* options;
    uint64_t optionCount;
    const OrvexRuntimeFilterParameterConditionView* conditions; /* when the parameter is shown */
    uint64_t conditionCount;
    /* Conditional ranges that stand beside the definition's own minimum, maximum and step. They
       depend on other parameters' values, so a host has to look at them again after such a value
       changes. */
    const OrvexRuntimeFilterParameterRangeRuleView* rangeRules;
    uint64_t rangeRuleCount;
} OrvexRuntimeFilterParameterDefinitionView;

/* kind: 1 visual, 2 audio. recentRank: the 1-based place in the recently used list, 0
 * when not in it. The provider fields are empty (0) for built-in filters. */
typedef struct OrvexRuntimeFilterCatalogRecordView
{
    /* One filter the user can add. It nests its parameter definitions, so everything needed to
       build the filter's editor hangs from this record and goes away with the snapshot that holds
       it. */
    uint32_t size; /* 232 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView displayName;
    OrvexRuntimeTextView category;
    OrvexRuntimeTextView description;
    /* The numbers agree with filterKind of a filter node in the workspace, where 1 is visual and 2
       audio as well; a node can also read 0, for a filter that is unknown. */
    uint32_t kind;
    /* Three separate flags, not one owner code, because a filter may suit more than one sort of
       owner. Check the flag that goes with the owner at hand before offering the filter. */
    uint32_t supportsSourceOwners;
    uint32_t supportsSceneItemOwners;
    uint32_t supportsSceneOwners;
    /* Counts the negative: a nonzero value marks something the filter depends on as lacking, so a
       0 here is the good case. Take care not to read it like the supports flags just above. */
    uint32_t dependencyUnavailable;
    /* Five flag and kind words from 104 end at 124; this sixth word brings the next text view to
       128. */
    uint32_t reserved1;
    /* This text and the three fields after it describe the module a filter comes from. An empty
       providerId therefore works as the sign of a built-in filter. */
    OrvexRuntimeTextView providerId;
    OrvexRuntimeTextView providerName;
    OrvexRuntimeTextView providerVersion;
    /* A 64-bit word, in contrast to the 32-bit flag fields around it. It starts at 200, right
       after the three provider texts, so no filler is needed before it. */
    uint64_t providerFlags;
    /* The definitions in this array are what the parameterKey of conditions refers to by key text.
       The pointer is null for a filter with parameterCount 0. */
    const OrvexRuntimeFilterParameterDefinitionView* parameters;
    uint64_t parameterCount;
    /* Describes the user's choice, not the filter, as does recentRank below. The same filter can
       therefore read differently in two snapshots although the catalog itself has not changed. */
    uint32_t isFavorite;
    /* A smaller number means a nearer place in the list, but 0 means absent, so leave out the
       zeros before sorting. With ranks 0, 2 and 1 the list is the third filter and then the
       second. */
    uint32_t recentRank;
} OrvexRuntimeFilterCatalogRecordView;

/* The root of the catalog tree: records hold parameters, and parameters hold options, conditions
   and range rules. One owner stands behind the whole tree, so after a dispose a nested pointer the
   host copied out earlier is as dead as records itself. */
typedef struct OrvexRuntimeFilterCatalogSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeFilterCatalogRecordView* records; /* catalog order */
    /* The number of 232-byte records at records. An empty catalog gives 0 here and a null records
       pointer, so a loop bounded by this count needs no separate null check. */
    uint64_t recordCount;
    /* Opaque to the host, which hands it back by passing the whole record to the dispose export.
       Clearing this field by hand would lose the link to the memory behind the texts and arrays. */
    void* owner;
} OrvexRuntimeFilterCatalogSnapshot;

/* These checks run while compiling and cost nothing later. The size adds up as 8 bytes of header,
   a text view of 24, a pointer of 8 and a count of 8: 48. A host that mirrors the record in
   another language relies on the same numbers. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterParameterConditionView) == 48,
                            "OrvexRuntimeFilterParameterConditionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterConditionView, parameterKey) == 8,
                            "OrvexRuntimeFilterParameterConditionView.parameterKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterConditionView, values) == 32,
                            "OrvexRuntimeFilterParameterConditionView.values");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterConditionView, valueCount) == 40,
                            "OrvexRuntimeFilterParameterConditionView.valueCount");
/* The sum is 8 bytes of header, two text views of 24 each and a pointer with its count: 8 + 48 +
   16 = 72. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterParameterOptionView) == 72,
                            "OrvexRuntimeFilterParameterOptionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterOptionView, value) == 8,
                            "OrvexRuntimeFilterParameterOptionView.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterOptionView, label) == 32,
                            "OrvexRuntimeFilterParameterOptionView.label");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterOptionView, conditions) == 56,
                            "OrvexRuntimeFilterParameterOptionView.conditions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterOptionView, conditionCount) == 64,
                            "OrvexRuntimeFilterParameterOptionView.conditionCount");
/* Also 72 bytes, as the option view is, but the two are not interchangeable: the 24 bytes from 32
   hold three doubles here and a label text there. The conditions pair sits at 56 and 64 in both. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterParameterRangeRuleView) == 72,
                            "OrvexRuntimeFilterParameterRangeRuleView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterRangeRuleView, label) == 8,
                            "OrvexRuntimeFilterParameterRangeRuleView.label");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterRangeRuleView, minimum) == 32,
                            "OrvexRuntimeFilterParameterRangeRuleView.minimum");
/* maximum has no check of its own. It is held in place by its neighbours: minimum at 32 and step
   at 48 leave exactly two 8-byte slots from 32 to 48. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterRangeRuleView, step) == 48,
                            "OrvexRuntimeFilterParameterRangeRuleView.step");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterRangeRuleView, conditions) == 56,
                            "OrvexRuntimeFilterParameterRangeRuleView.conditions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterRangeRuleView, conditionCount) == 64,
                            "OrvexRuntimeFilterParameterRangeRuleView.conditionCount");
/* The sum runs 8 of header, two texts to 56, kind and filler to 64, the default text to 88, three
   doubles to 112, two words to 120, then three pointer and count pairs of 16: 120 + 48 = 168. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterParameterDefinitionView) == 168,
                            "OrvexRuntimeFilterParameterDefinitionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, key) == 8,
                            "OrvexRuntimeFilterParameterDefinitionView.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, displayName) == 32,
                            "OrvexRuntimeFilterParameterDefinitionView.displayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, kind) == 56,
                            "OrvexRuntimeFilterParameterDefinitionView.kind");
/* Would move if reserved1 were dropped and a 4-byte field slipped in elsewhere; kind at 56 and
   this text at 64 together pin the filler word between them. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, defaultValue) == 64,
                            "OrvexRuntimeFilterParameterDefinitionView.defaultValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, minimum) == 88,
                            "OrvexRuntimeFilterParameterDefinitionView.minimum");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, maximum) == 96,
                            "OrvexRuntimeFilterParameterDefinitionView.maximum");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, step) == 104,
                            "OrvexRuntimeFilterParameterDefinitionView.step");
/* hasRange and editorFlags share one 8-byte slot, 112 and 116. Adding a single 32-bit field here
   would need a filler word with it, or the options pointer would leave 120. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, hasRange) == 112,
                            "OrvexRuntimeFilterParameterDefinitionView.hasRange");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, editorFlags) == 116,
                            "OrvexRuntimeFilterParameterDefinitionView.editorFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, options) == 120,
                            "OrvexRuntimeFilterParameterDefinitionView.options");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, optionCount) == 128,
                            "OrvexRuntimeFilterParameterDefinitionView.optionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, conditions) == 136,
                            "OrvexRuntimeFilterParameterDefinitionView.conditions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, conditionCount) == 144,
                            "OrvexRuntimeFilterParameterDefinitionView.conditionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, rangeRules) == 152,
                            "OrvexRuntimeFilterParameterDefinitionView.rangeRules");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterParameterDefinitionView, rangeRuleCount) == 160,
                            "OrvexRuntimeFilterParameterDefinitionView.rangeRuleCount");
/* Four texts after the header end at 8 + 96 = 104, six words end at 128, three provider texts at
   200, the flag word at 208, the parameters pair at 224 and the last two words at 232. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterCatalogRecordView) == 232,
                            "OrvexRuntimeFilterCatalogRecordView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, id) == 8,
                            "OrvexRuntimeFilterCatalogRecordView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, displayName) == 32,
                            "OrvexRuntimeFilterCatalogRecordView.displayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, category) == 56,
                            "OrvexRuntimeFilterCatalogRecordView.category");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, description) == 80,
                            "OrvexRuntimeFilterCatalogRecordView.description");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, kind) == 104,
                            "OrvexRuntimeFilterCatalogRecordView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, supportsSourceOwners) == 108,
                            "OrvexRuntimeFilterCatalogRecordView.supportsSourceOwners");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, supportsSceneItemOwners) == 112,
                            "OrvexRuntimeFilterCatalogRecordView.supportsSceneItemOwners");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, supportsSceneOwners) == 116,
                            "OrvexRuntimeFilterCatalogRecordView.supportsSceneOwners");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, dependencyUnavailable) == 120,
                            "OrvexRuntimeFilterCatalogRecordView.dependencyUnavailable");
/* dependencyUnavailable at 120 ends at 124, so it is reserved1 that puts this text at 128. A new
   32-bit flag could take that filler's place without moving anything after it. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, providerId) == 128,
                            "OrvexRuntimeFilterCatalogRecordView.providerId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, providerName) == 152,
                            "OrvexRuntimeFilterCatalogRecordView.providerName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, providerVersion) == 176,
                            "OrvexRuntimeFilterCatalogRecordView.providerVersion");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, providerFlags) == 200,
                            "OrvexRuntimeFilterCatalogRecordView.providerFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, parameters) == 208,
                            "OrvexRuntimeFilterCatalogRecordView.parameters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, parameterCount) == 216,
                            "OrvexRuntimeFilterCatalogRecordView.parameterCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, isFavorite) == 224,
                            "OrvexRuntimeFilterCatalogRecordView.isFavorite");
/* The last 4-byte field starts at 228 and ends at 232, which is a multiple of 8, so records stand
   back to back in the array. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogRecordView, recentRank) == 228,
                            "OrvexRuntimeFilterCatalogRecordView.recentRank");
/* The get export tests for this 32 at run time as well: a host that sets another size receives
   code 1. Changing the record therefore means changing the check and the host together. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFilterCatalogSnapshot) == 32, "OrvexRuntimeFilterCatalogSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogSnapshot, records) == 8,
                            "OrvexRuntimeFilterCatalogSnapshot.records");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogSnapshot, recordCount) == 16,
                            "OrvexRuntimeFilterCatalogSnapshot.recordCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeFilterCatalogSnapshot, owner) == 24,
                            "OrvexRuntimeFilterCatalogSnapshot.owner");

/* Every filter the user can add, built-in and from loaded filter provider modules, in
 * the interface language, with the user's favourites and recently used filters marked.
 * Code 1 for a null snapshot or a size other than 32 (the record is left as it is),
 * code 8 without a workspace. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_filter_catalog(OrvexRuntimeHandle runtime,
                                                                           OrvexRuntimeFilterCatalogSnapshot* snapshot);
/* Releases what orvex_runtime_core_get_filter_catalog put behind the record's owner, nested
   parameters included. It returns nothing, so the caller has no status to test; copy out any text
   still needed before the call. */
ORVEX_RUNTIME_API void orvex_runtime_filter_catalog_snapshot_dispose(OrvexRuntimeFilterCatalogSnapshot* snapshot);

/* ---- Studio mode ---------------------------------------------------------------------- */

/* Transition kinds: 1 cut, 2 fade, 3 swipe, 4 slide, 5 move, 6 stinger, 7 fade to
 * colour, 8 luma wipe, 9 shader, 10 browser. The transition scene ids are the preview
 * and program scenes the running transition keeps. */
typedef struct OrvexRuntimeStudioTransitionSnapshot
{
    /* The host fills this with 176 before the call. The record is flat apart from its texts: it
       describes one state and carries no arrays to walk. */
    uint32_t size; /* 176 */
    /* Stands apart from studioModeFlag at 16, which is a second word about studio mode. The two
       have separate offsets and separate checks, so a host should map both and not fold one into
       the other. */
    uint32_t studioModeEnabled;
    /* Says whether a transition is running at the moment of the snapshot. The active fields and
       the two transition scene ids below speak of that running transition, so look here before
       reading them. */
    uint32_t transitionActive;
    uint32_t transitionManual;
    /* Easily confused with studioModeEnabled at 4. This word is at 16, after the two transition
       flags, and a mirrored declaration that skips it shifts the rest of the flags by 4 bytes. */
    uint32_t studioModeFlag;
    uint32_t autoTransitionEnabled;
    uint32_t duplicateScene;
    uint32_t duplicateSources;
    /* Concerns what becomes of the preview and program scenes once a transition ends. Of the flag
       words it is the last, at 32; the transition kinds follow at 36. */
    uint32_t swapPreviewProgramScenesAfterTransition;
    /* The choice, as opposed to activeTransitionKind, which belongs to the running transition.
       Keeping the two apart lets a snapshot show that the user has picked, say, 2 (fade) while a 6
       (stinger) is still on its way. */
    uint32_t selectedTransitionKind;
    uint32_t activeTransitionKind;
    /* Pairs with selectedTransitionKind, and activeDurationMilliseconds with activeTransitionKind.
       Take the two values of a pair from the same side, or the time shown will belong to another
       transition than the kind. */
    uint32_t selectedDurationMilliseconds;
    uint32_t activeDurationMilliseconds;
    /* Makes the fourteenth 32-bit word from the start of the record: 14 x 4 = 56, the 8-byte
       boundary on which progress begins. */
    uint32_t reserved0;
    /* A double amid integer fields, so it needs the boundary that reserved0 supplies. It is a
       value taken when the snapshot was made and does not move on while the host holds the record;
       take a new snapshot to follow a transition. */
    double progress;
    /* The preview and program scenes as they stand now. They may differ from the pair below, which
       the running transition keeps for itself while the current scenes change. */
    OrvexRuntimeTextView previewSceneId;
    OrvexRuntimeTextView programSceneId;
    /* Belongs to the running transition together with transitionProgramSceneId. Use this pair, not
       previewSceneId and programSceneId, to draw what the transition goes between. */
    OrvexRuntimeTextView transitionPreviewSceneId;
    OrvexRuntimeTextView transitionProgramSceneId;
    /* Sits between the last scene id and the owner. As a 64-bit number it lies at 160 without
       filler, since the four texts end at 64 + 96 = 160. */
    uint64_t revision;
    /* Needed for the four scene id texts, because the record has no arrays. Even a host that reads
       the numbers and ignores the texts has to dispose the record to give this up. */
    void* owner;
} OrvexRuntimeStudioTransitionSnapshot;

/* Fourteen words make 56 bytes, progress ends at 64, four texts at 160, revision at 168 and the
   owner at 176. The same 176 is what the export expects in size. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeStudioTransitionSnapshot) == 176,
                            "OrvexRuntimeStudioTransitionSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, studioModeEnabled) == 4,
                            "OrvexRuntimeStudioTransitionSnapshot.studioModeEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, studioModeFlag) == 16,
                            "OrvexRuntimeStudioTransitionSnapshot.studioModeFlag");
/* The flags between 16 and 32 have no checks of their own; studioModeFlag at 16 and this one at 32
   fix the three words that lie between them. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, swapPreviewProgramScenesAfterTransition) ==
                                32,
                            "OrvexRuntimeStudioTransitionSnapshot.swapPreviewProgramScenesAfterTransition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, selectedTransitionKind) == 36,
                            "OrvexRuntimeStudioTransitionSnapshot.selectedTransitionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, activeDurationMilliseconds) == 48,
                            "OrvexRuntimeStudioTransitionSnapshot.activeDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, progress) == 56,
                            "OrvexRuntimeStudioTransitionSnapshot.progress");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, previewSceneId) == 64,
                            "OrvexRuntimeStudioTransitionSnapshot.previewSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, programSceneId) == 88,
                            "OrvexRuntimeStudioTransitionSnapshot.programSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, transitionPreviewSceneId) == 112,
                            "OrvexRuntimeStudioTransitionSnapshot.transitionPreviewSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, transitionProgramSceneId) == 136,
                            "OrvexRuntimeStudioTransitionSnapshot.transitionProgramSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, revision) == 160,
                            "OrvexRuntimeStudioTransitionSnapshot.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStudioTransitionSnapshot, owner) == 168,
                            "OrvexRuntimeStudioTransitionSnapshot.owner");

/* Studio mode and its transition as they are now. Code 1 for a null snapshot or a size
 * other than 176 (the record is left as it is), code 8 without a workspace. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_studio_transition_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeStudioTransitionSnapshot* snapshot);
/* Ends the life of the four scene id texts that orvex_runtime_studio_transition_snapshot handed
   out. A host that polls the state needs one such call for each filled record, or the owners pile
   up. */
ORVEX_RUNTIME_API void orvex_runtime_studio_transition_snapshot_dispose(OrvexRuntimeStudioTransitionSnapshot* snapshot);

/* ---- Workspace elements: sources, source types, scenes, groups and tabs ----------------
 * Element views of the whole-workspace view. Flags are u32 0 or 1; elements name one
 * another by identifier text, never by index. */

/* kind: 1 Boolean, 2 Int64, 3 Double, 4 Text, 5 secret reference (textValue holds the
 * secret's id, never the secret). Every payload is copied; read the one kind names. */
typedef struct OrvexRuntimeCoreSourceSettingView
{
    /* Reads 80 for this record. One setting is a key with a tagged value; the array of them hangs
       from a source's settings field. */
    uint32_t size;
    uint32_t reserved0;
    /* Names the setting within its source. The settings arrive as a list, not as fixed fields, so
       a host looks for the key it wants and copes with its absence. */
    OrvexRuntimeTextView key;
    /* Chooses the payload: 1 reads booleanValue, 2 int64Value, 3 doubleValue, and 4 and 5 both
       read textValue. Mind that the numbering is not shared: in a filter parameter value 2 means
       Double, and in a trigger parameter it means Boolean. */
    uint32_t kind;
    /* Shares an 8-byte slot with kind, which is why no filler is needed before int64Value at 40. */
    uint32_t booleanValue;
    int64_t int64Value;
    double doubleValue;
    /* Serves two kinds. For kind 4 it is the value itself, for kind 5 an identifier, so a host
       that shows settings to the user has to look at kind before printing this text as a value. */
    OrvexRuntimeTextView textValue;
} OrvexRuntimeCoreSourceSettingView;

/* 8 of header, 24 for the key, 8 for kind and booleanValue, 8 for each of the two numbers and 24
   for the text: 80. The four payloads lie side by side and do not overlap as in a union. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceSettingView) == 80, "OrvexRuntimeCoreSourceSettingView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, size) == 0,
                            "OrvexRuntimeCoreSourceSettingView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, key) == 8,
                            "OrvexRuntimeCoreSourceSettingView.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, kind) == 32,
                            "OrvexRuntimeCoreSourceSettingView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, booleanValue) == 36,
                            "OrvexRuntimeCoreSourceSettingView.booleanValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, int64Value) == 40,
                            "OrvexRuntimeCoreSourceSettingView.int64Value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, doubleValue) == 48,
                            "OrvexRuntimeCoreSourceSettingView.doubleValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceSettingView, textValue) == 56,
                            "OrvexRuntimeCoreSourceSettingView.textValue");

/* availableInActiveCollection: the source may be used in the active collection. */
typedef struct OrvexRuntimeCoreSourceView
{
    /* One source of the workspace, independent of where it is placed: scene items, multiviews and
       dynamic content refer to a source by id from their own rows. */
    uint32_t size;
    uint32_t reserved0;
    /* The id that sourceId in scene items, dynamic content rows and multiview sources is matched
       with. */
    OrvexRuntimeTextView id;
    /* Joins this row to the source type row with the same sourceType number, where the type's name
       and its availability are found. The source row itself carries just the number. */
    uint32_t sourceType;
    /* Follows a lone 32-bit field so that providerKey starts at 40. hiddenInMixer and
       availableInActiveCollection have a filler after them for the same reason. */
    uint32_t reserved1;
    OrvexRuntimeTextView providerKey;
    OrvexRuntimeTextView name;
    uint32_t hiddenInMixer;
    uint32_t reserved2;
    /* A signed 64-bit order value. Sort by it to get the order of creation; it is a different
       thing from the displayOrder that other rows carry, as a source has no place in a list of its
       own here. */
    int64_t createdOrder;
    /* Key and value rows of this source, null when settingCount is 0. They are nested, not listed
       in the workspace record, so a setting has no source id and is known by the source that holds
       it. */
    const OrvexRuntimeCoreSourceSettingView* settings;
    uint64_t settingCount;
    /* The collection the source is filed under. It does not by itself answer whether the source
       may be used now; availableInActiveCollection gives that answer directly. */
    OrvexRuntimeTextView collectionId;
    uint32_t availableInActiveCollection;
    uint32_t reserved3;
} OrvexRuntimeCoreSourceView;

/* The sum: header and id to 32, sourceType with filler to 40, two texts to 88, hiddenInMixer with
   filler to 96, createdOrder to 104, the settings pair to 120, collectionId to 144 and the last
   flag with filler to 152. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceView) == 152, "OrvexRuntimeCoreSourceView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, size) == 0, "OrvexRuntimeCoreSourceView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, id) == 8, "OrvexRuntimeCoreSourceView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, sourceType) == 32,
                            "OrvexRuntimeCoreSourceView.sourceType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, providerKey) == 40,
                            "OrvexRuntimeCoreSourceView.providerKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, name) == 64, "OrvexRuntimeCoreSourceView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, hiddenInMixer) == 88,
                            "OrvexRuntimeCoreSourceView.hiddenInMixer");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, createdOrder) == 96,
                            "OrvexRuntimeCoreSourceView.createdOrder");
/* The settings pointer sits at 104 and its count at 112. As the elements are 80 bytes long, the
   third setting begins 160 bytes after the address stored here. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, settings) == 104,
                            "OrvexRuntimeCoreSourceView.settings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, settingCount) == 112,
                            "OrvexRuntimeCoreSourceView.settingCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, collectionId) == 120,
                            "OrvexRuntimeCoreSourceView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceView, availableInActiveCollection) == 144,
                            "OrvexRuntimeCoreSourceView.availableInActiveCollection");

/* isAvailable: the type can be created in this runtime; providerCapabilities: the
 * capability word of its source provider, 0 without one. */
typedef struct OrvexRuntimeCoreSourceTypeView
{
    /* A catalog row, not a thing the user made: it has neither id nor collection, and source rows
       reach it by the sourceType number. */
    uint32_t size;
    /* Takes the slot that reserved0 fills in many other views, which is why name starts at 8
       without a filler. It is the key that a source's sourceType is compared with. */
    uint32_t sourceType;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView lane;
    OrvexRuntimeTextView workerGroup;
    OrvexRuntimeTextView dependencyDomain;
    /* Look here before offering the type for a new source. A 0 does not make existing sources of
       the type vanish from the sources array; it concerns creating them. */
    uint32_t isAvailable;
    /* A whole word of capabilities, not a flag. As 0 is also the value for a type without a source
       provider, a 0 cannot tell that case from a provider with no capability set. */
    uint32_t providerCapabilities;
} OrvexRuntimeCoreSourceTypeView;

/* Eight bytes of size and sourceType, four texts of 24 and two closing words: 8 + 96 + 8 = 112.
   There is no reserved field in this record. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSourceTypeView) == 112, "OrvexRuntimeCoreSourceTypeView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, size) == 0, "OrvexRuntimeCoreSourceTypeView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, sourceType) == 4,
                            "OrvexRuntimeCoreSourceTypeView.sourceType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, name) == 8, "OrvexRuntimeCoreSourceTypeView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, lane) == 32,
                            "OrvexRuntimeCoreSourceTypeView.lane");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, workerGroup) == 56,
                            "OrvexRuntimeCoreSourceTypeView.workerGroup");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, dependencyDomain) == 80,
                            "OrvexRuntimeCoreSourceTypeView.dependencyDomain");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, isAvailable) == 104,
                            "OrvexRuntimeCoreSourceTypeView.isAvailable");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSourceTypeView, providerCapabilities) == 108,
                            "OrvexRuntimeCoreSourceTypeView.providerCapabilities");

/* sceneType: 1, 2 or 3, any other stored type 0. canAddBackgroundPlacement and
 * canAddContentPlacement: a normal background or content placement can be added. */
typedef struct OrvexRuntimeCoreSceneView
{
    /* A scene with its settings but without its content. What is placed in it is found in the
       scene items whose sceneId equals this id. */
    uint32_t size;
    /* The scene takes no placed content (it shows a fixed source, or a single-source
     * scene already shows its scene or item). */
    uint32_t noPlacement;
    /* Referred to from many places: scene items, tab memberships, multiview scenes, channel
       panels, transition board rules, automatic switcher items and trigger targets hold it as
       text. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    /* Names the scene group that holds the scene, by the id of a scene group row. The group does
       not list its scenes, so a host gathers them by scanning for this value. */
    OrvexRuntimeTextView parentGroupId;
    OrvexRuntimeTextView name;
    /* Signed and 64 bits wide, like the displayOrder of groups and tabs. Scenes in a tab have
       another order, held in the membership row. */
    int64_t displayOrder;
    uint32_t isHidden;
    /* The number stored for a type other than 1, 2 and 3 is folded into 0, so the original cannot
       be recovered from this view. Treat 0 as a case of its own and do not write it back as the
       scene's type. */
    uint32_t sceneType;
    /* Four preview permissions in a row: card and hover for the scene, then card and hover for its
       sources. They start at 120 and end at 136, where transitionId begins. */
    uint32_t allowCardPreview;
    uint32_t allowHoverPreview;
    uint32_t allowSourceCardPreview;
    uint32_t allowSourceHoverPreview;
    /* Names a saved transition by id. The scene has two more transition ids, for content and for
       the spotlight, near the end of the record; each has its own duration field. */
    OrvexRuntimeTextView transitionId;
    uint32_t managedBySystem;
    /* Says that the scene is run by the program itself and not by the user, which bears on whether
       a host should offer to edit or remove it. */
    uint32_t hasFixedSource;
    /* One of the reasons for noPlacement at 4 to be set, as a scene that shows a fixed source
       takes no placed content. For the question of placing, noPlacement gives the joint answer. */
    uint32_t normalPanelVisible;
    /* A Normal collection may reference the scene. */
    uint32_t referenceableInNormal;
    OrvexRuntimeTextView normalAssetName;
    /* Starts a run of six flag words from 200 to 224. With an even number of them,
       duplicateSourceId follows without a filler. */
    uint32_t flexy;
    uint32_t centerAndFit;
    uint32_t acceptDrop;
    uint32_t normalBackground;
    /* Works out to an answer about adding, not about what the scene contains now. It is separate
       from canAddContentPlacement because a scene may still take one sort of placement when it
       cannot take the other. */
    uint32_t canAddBackgroundPlacement;
    uint32_t canAddContentPlacement;
    OrvexRuntimeTextView duplicateSourceId;
    /* The other side of bit 1 of transformFlags in a scene item: the scene turns synchronisation
       on here, and the item's bit tells whether its transform follows it. */
    uint32_t transformSync;
    /* The margin and padding in the two words below go with this switch. The four words from 248
       to 264 form two full 8-byte slots. */
    uint32_t autoArrange;
    uint32_t autoArrangeMargin;
    uint32_t autoArrangePadding;
    /* Together with sourceReferenceSceneItemId this names a scene and an item within it. Two
       fields are used so that a reference can be to a scene as a whole or to one item. */
    OrvexRuntimeTextView sourceReferenceSceneId;
    OrvexRuntimeTextView sourceReferenceSceneItemId;
    OrvexRuntimeTextView listColor;
    uint32_t userPanelVisible;
    /* The duration that goes with transitionId further up, at 136. The two are far apart in the
       record, so take care not to pair it with contentTransitionId, which follows it directly. */
    uint32_t durationMilliseconds;
    /* Its duration is contentDurationMilliseconds at 396, not the field that follows the two
       texts. */
    OrvexRuntimeTextView contentTransitionId;
    OrvexRuntimeTextView spotlightTransitionId;
    /* The order flips here. The texts run content (344), spotlight (368), but the durations run
       spotlight (392), content (396). Pairing them by position would give the content transition
       the spotlight's time and the other way round. */
    uint32_t spotlightDurationMilliseconds;
    uint32_t contentDurationMilliseconds;
} OrvexRuntimeCoreSceneView;

/* Adds up as header and four texts to 104, the order to 112, six words to 136, a text to 160, four
   words to 176, a text to 200, six words to 224, a text to 248, four words to 264, three texts to
   336, two words to 344, two texts to 392 and two words to 400. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneView) == 400, "OrvexRuntimeCoreSceneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, size) == 0, "OrvexRuntimeCoreSceneView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, id) == 8, "OrvexRuntimeCoreSceneView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, collectionId) == 32,
                            "OrvexRuntimeCoreSceneView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, parentGroupId) == 56,
                            "OrvexRuntimeCoreSceneView.parentGroupId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, name) == 80, "OrvexRuntimeCoreSceneView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, displayOrder) == 104,
                            "OrvexRuntimeCoreSceneView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, isHidden) == 112, "OrvexRuntimeCoreSceneView.isHidden");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, sceneType) == 116,
                            "OrvexRuntimeCoreSceneView.sceneType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, allowCardPreview) == 120,
                            "OrvexRuntimeCoreSceneView.allowCardPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, allowHoverPreview) == 124,
                            "OrvexRuntimeCoreSceneView.allowHoverPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, allowSourceCardPreview) == 128,
                            "OrvexRuntimeCoreSceneView.allowSourceCardPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, allowSourceHoverPreview) == 132,
                            "OrvexRuntimeCoreSceneView.allowSourceHoverPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, transitionId) == 136,
                            "OrvexRuntimeCoreSceneView.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, managedBySystem) == 160,
                            "OrvexRuntimeCoreSceneView.managedBySystem");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, hasFixedSource) == 164,
                            "OrvexRuntimeCoreSceneView.hasFixedSource");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, normalPanelVisible) == 168,
                            "OrvexRuntimeCoreSceneView.normalPanelVisible");
/* Follows four words from 160 to 176. referenceableInNormal at 172 takes the last of them, the
   place where a filler would otherwise stand. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, normalAssetName) == 176,
                            "OrvexRuntimeCoreSceneView.normalAssetName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, flexy) == 200, "OrvexRuntimeCoreSceneView.flexy");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, centerAndFit) == 204,
                            "OrvexRuntimeCoreSceneView.centerAndFit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, acceptDrop) == 208,
                            "OrvexRuntimeCoreSceneView.acceptDrop");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, normalBackground) == 212,
                            "OrvexRuntimeCoreSceneView.normalBackground");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, canAddBackgroundPlacement) == 216,
                            "OrvexRuntimeCoreSceneView.canAddBackgroundPlacement");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, canAddContentPlacement) == 220,
                            "OrvexRuntimeCoreSceneView.canAddContentPlacement");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, duplicateSourceId) == 224,
                            "OrvexRuntimeCoreSceneView.duplicateSourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, transformSync) == 248,
                            "OrvexRuntimeCoreSceneView.transformSync");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, autoArrange) == 252,
                            "OrvexRuntimeCoreSceneView.autoArrange");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, autoArrangeMargin) == 256,
                            "OrvexRuntimeCoreSceneView.autoArrangeMargin");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, autoArrangePadding) == 260,
                            "OrvexRuntimeCoreSceneView.autoArrangePadding");
/* Three texts in a row start here: 264, 288 and 312, ending at 336. The first two are one
   reference in two parts and listColor has nothing to do with them. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, sourceReferenceSceneId) == 264,
                            "OrvexRuntimeCoreSceneView.sourceReferenceSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, sourceReferenceSceneItemId) == 288,
                            "OrvexRuntimeCoreSceneView.sourceReferenceSceneItemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, listColor) == 312,
                            "OrvexRuntimeCoreSceneView.listColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, userPanelVisible) == 336,
                            "OrvexRuntimeCoreSceneView.userPanelVisible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, durationMilliseconds) == 340,
                            "OrvexRuntimeCoreSceneView.durationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, contentTransitionId) == 344,
                            "OrvexRuntimeCoreSceneView.contentTransitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, spotlightTransitionId) == 368,
                            "OrvexRuntimeCoreSceneView.spotlightTransitionId");
/* Spotlight comes first at 392 and content second at 396, against the order of the transition ids.
   This check and the next one keep that order from being tidied by accident. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, spotlightDurationMilliseconds) == 392,
                            "OrvexRuntimeCoreSceneView.spotlightDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, contentDurationMilliseconds) == 396,
                            "OrvexRuntimeCoreSceneView.contentDurationMilliseconds");
/* noPlacement uses the word after size, where most views keep reserved0, so the flag was given
   room without moving id from 8. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, noPlacement) == 4,
                            "OrvexRuntimeCoreSceneView.noPlacement");
/* Sits between normalPanelVisible at 168 and normalAssetName at 176, in the second half of an
   8-byte slot. Checked last, out of offset order, with noPlacement. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneView, referenceableInNormal) == 172,
                            "OrvexRuntimeCoreSceneView.referenceableInNormal");

/* A folder for scenes. Membership runs from the scene to the group through parentGroupId, so an
   empty group is simply one whose id no scene mentions. */
typedef struct OrvexRuntimeCoreSceneGroupView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Places the group among its siblings. Signed 64-bit, as for scenes, so groups and scenes can
       be compared without a conversion. */
    int64_t displayOrder;
    /* State of the list in the interface, kept with the workspace. It says nothing about the
       scenes inside, which are present in the scenes array whether the group is open or closed. */
    uint32_t isExpanded;
    uint32_t reserved1;
} OrvexRuntimeCoreSceneGroupView;

/* 8 of header, three texts of 24, the order of 8, and isExpanded with its filler: 8 + 72 + 8 + 8 =
   96. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneGroupView) == 96, "OrvexRuntimeCoreSceneGroupView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, size) == 0, "OrvexRuntimeCoreSceneGroupView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, id) == 8, "OrvexRuntimeCoreSceneGroupView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, collectionId) == 32,
                            "OrvexRuntimeCoreSceneGroupView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, name) == 56,
                            "OrvexRuntimeCoreSceneGroupView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, displayOrder) == 80,
                            "OrvexRuntimeCoreSceneGroupView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneGroupView, isExpanded) == 88,
                            "OrvexRuntimeCoreSceneGroupView.isExpanded");

/* Laid out like a scene group up to byte 88: id, collection, name and order have the same offsets.
   The word at 88 differs, being behavior here and isExpanded there, so the two must not share one
   reader. */
typedef struct OrvexRuntimeCoreDynamicSourceGroupView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    int64_t displayOrder;
    /* A stored number, passed on as it is. Unlike isExpanded at the same offset in a scene group,
       do not treat it as a yes or no. */
    uint32_t behavior;
    uint32_t reserved1;
} OrvexRuntimeCoreDynamicSourceGroupView;

/* Also 96 bytes, made up the same way as a scene group, which means that a size check alone would
   not notice if the two record types were mixed up. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDynamicSourceGroupView) == 96,
                            "OrvexRuntimeCoreDynamicSourceGroupView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, size) == 0,
                            "OrvexRuntimeCoreDynamicSourceGroupView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, id) == 8,
                            "OrvexRuntimeCoreDynamicSourceGroupView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, collectionId) == 32,
                            "OrvexRuntimeCoreDynamicSourceGroupView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, name) == 56,
                            "OrvexRuntimeCoreDynamicSourceGroupView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, displayOrder) == 80,
                            "OrvexRuntimeCoreDynamicSourceGroupView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDynamicSourceGroupView, behavior) == 88,
                            "OrvexRuntimeCoreDynamicSourceGroupView.behavior");

/* originalSceneCount: the tab's memberships that are original. */
typedef struct OrvexRuntimeCoreSceneTabView
{
    /* A tab that shows a chosen set of scenes. Which scenes they are is told by the membership
       rows, and which tab is in front by the settings row of the collection. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Tells how the tab's colour is to be taken, so read it before color. It stands alone on its
       slot, with reserved1 bringing the text to 88. */
    uint32_t colorMode;
    uint32_t reserved1;
    OrvexRuntimeTextView color;
    int64_t displayOrder;
    /* Concerns the tab itself, not the scenes in it, whose own isHidden is in their rows. A hidden
       tab still has its row and its memberships. */
    uint32_t isVisible;
    uint32_t reserved2;
    /* Counts membership rows with this tabId and isOriginal set, not the tab's whole content. A
       tab with five memberships, two of them original, reads 2 here. */
    uint64_t originalSceneCount;
} OrvexRuntimeCoreSceneTabView;

/* Header and three texts to 80, colorMode with filler to 88, the colour text to 112, order to 120,
   isVisible with filler to 128 and the 64-bit count to 136. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneTabView) == 136, "OrvexRuntimeCoreSceneTabView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, size) == 0, "OrvexRuntimeCoreSceneTabView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, id) == 8, "OrvexRuntimeCoreSceneTabView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, collectionId) == 32,
                            "OrvexRuntimeCoreSceneTabView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, name) == 56, "OrvexRuntimeCoreSceneTabView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, colorMode) == 80,
                            "OrvexRuntimeCoreSceneTabView.colorMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, color) == 88, "OrvexRuntimeCoreSceneTabView.color");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, displayOrder) == 112,
                            "OrvexRuntimeCoreSceneTabView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, isVisible) == 120,
                            "OrvexRuntimeCoreSceneTabView.isVisible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabView, originalSceneCount) == 128,
                            "OrvexRuntimeCoreSceneTabView.originalSceneCount");

/* Joins a tab to a scene, and has no id of its own: tabId and sceneId together say which row it
   is. Kept apart from both rows, it lets one scene stand in several tabs and have a different
   place in each. */
typedef struct OrvexRuntimeCoreSceneTabMembershipView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView tabId;
    OrvexRuntimeTextView sceneId;
    /* The scene's place within this tab. It is not the displayOrder of the scene row, so sort a
       tab by this value. */
    int64_t displayOrder;
    /* Separates original memberships from the others; these are the rows that the tab's
       originalSceneCount adds up. */
    uint32_t isOriginal;
    uint32_t reserved1;
} OrvexRuntimeCoreSceneTabMembershipView;

/* 8 of header, two texts of 24, the order and the flag with its filler: 8 + 48 + 8 + 8 = 72. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneTabMembershipView) == 72,
                            "OrvexRuntimeCoreSceneTabMembershipView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabMembershipView, size) == 0,
                            "OrvexRuntimeCoreSceneTabMembershipView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabMembershipView, tabId) == 8,
                            "OrvexRuntimeCoreSceneTabMembershipView.tabId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabMembershipView, sceneId) == 32,
                            "OrvexRuntimeCoreSceneTabMembershipView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabMembershipView, displayOrder) == 56,
                            "OrvexRuntimeCoreSceneTabMembershipView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabMembershipView, isOriginal) == 64,
                            "OrvexRuntimeCoreSceneTabMembershipView.isOriginal");

/* Tab settings of one collection. The row has no id and is found by collectionId, so a lookup
   starts from the collection and not from a tab. */
typedef struct OrvexRuntimeCoreSceneTabSettingsView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    /* A stored code for where the tabs go. With reserved1 it fills one 8-byte slot, so activeTabId
       starts at 40. */
    uint32_t placement;
    uint32_t reserved1;
    /* Refers to a tab by its id, so a host finds the tab by comparing texts in the sceneTabs array
       and should allow for an id that it does not find there. */
    OrvexRuntimeTextView activeTabId;
} OrvexRuntimeCoreSceneTabSettingsView;

/* Header of 8, two texts of 24 and one slot of 8 for placement: 64. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneTabSettingsView) == 64,
                            "OrvexRuntimeCoreSceneTabSettingsView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabSettingsView, size) == 0,
                            "OrvexRuntimeCoreSceneTabSettingsView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabSettingsView, collectionId) == 8,
                            "OrvexRuntimeCoreSceneTabSettingsView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabSettingsView, placement) == 32,
                            "OrvexRuntimeCoreSceneTabSettingsView.placement");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneTabSettingsView, activeTabId) == 40,
                            "OrvexRuntimeCoreSceneTabSettingsView.activeTabId");

/* ---- Workspace elements: collections, layouts, multiviews, layout presets and dynamic
 * content. A direct render block (directSections to directResizeDetails) carries render
 * settings given directly instead of by preset; directSections: 1 video, 2 audio, 4
 * codec, 8 colour, 16 resize. */

/* previewSettings0 to previewSettings7: scene cards, source cards, scene hover, source
 * hover, overlay, underlay, overlay hover and underlay hover previews.
 * workspaceAppearance0 and 1: the floating interface and glass blur. */
typedef struct OrvexRuntimeCoreCollectionView
{
    /* One collection with its branding, defaults and panel settings. Scenes, layouts, tabs,
       channels and the rest point back to it by collectionId; the collection does not list them. */
    uint32_t size;
    uint32_t reserved0;
    /* The text that collectionId holds in the rows belonging to this collection. To show one
       collection's content, filter the other arrays by it. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    /* The four brand colours and the font are texts, in contrast to toolColorRgba of a draw tool
       preset, which is a packed number. */
    OrvexRuntimeTextView brandPrimaryColor;
    OrvexRuntimeTextView brandSecondaryColor;
    OrvexRuntimeTextView brandPrimaryTextColor;
    OrvexRuntimeTextView brandSecondaryTextColor;
    OrvexRuntimeTextView brandFont;
    /* An id text like defaultAudioInputId after it, meant as the collection's starting choice; the
       sources in use are told by the source rows. */
    OrvexRuntimeTextView defaultCameraId;
    OrvexRuntimeTextView defaultAudioInputId;
    OrvexRuntimeTextView hostName;
    OrvexRuntimeTextView hostHeadline;
    /* Several source types in a single text, not an array with a count. It has to be taken apart
       by the reader, and its offset of 272 depends on it staying one text view. */
    OrvexRuntimeTextView quickAccessSourceTypes;
    /* Marks the collection in use, the one that a source's availableInActiveCollection speaks of. */
    uint32_t active;
    /* The only word needed to bring previewSceneId from 300 to the 8-byte boundary at 304. */
    uint32_t reserved1;
    /* Preview and program are kept by each collection. The studio transition snapshot has fields
       of the same names for the current state. */
    OrvexRuntimeTextView previewSceneId;
    OrvexRuntimeTextView programSceneId;
    /* Governs whether the transition board is in use for the collection. The rules themselves are
       separate rows, joined by collectionId, and remain in the snapshot when this is 0. */
    uint32_t transitionBoardEnabled;
    uint32_t functionalityLevel;
    uint32_t simplifiedScenePreview;
    uint32_t autoAssignMonitoring;
    uint32_t monitorByDefault;
    /* panelPreviews0 and panelPreviews1 are two words of one group, numbered because the record
       has no inline arrays. Keep them apart from the eight previewSettings words that follow. */
    uint32_t panelPreviews0;
    uint32_t panelPreviews1;
    /* The first of eight consecutive words, 4 bytes apart. Word n is at 380 + 4 x n, so the source
       hover previews, n = 3, are at 392 and the last, n = 7, at 408. */
    uint32_t previewSettings0;
    uint32_t previewSettings1;
    uint32_t previewSettings2;
    uint32_t previewSettings3;
    uint32_t previewSettings4;
    uint32_t previewSettings5;
    uint32_t previewSettings6;
    uint32_t previewSettings7;
    /* The sixteenth word counted from transitionBoardEnabled: 352 + 16 x 4 = 416, where
       assetsDirectory begins. */
    uint32_t reserved2;
    OrvexRuntimeTextView assetsDirectory;
    /* Shares its slot with workspaceAppearance0, and workspaceAppearance1 shares the next with the
       closing filler, so this group of four words ends the record at 456. */
    uint32_t transitionDurationSeed;
    /* The word for the floating interface; the glass blur is in workspaceAppearance1 just after
       it. Like the preview settings, the numbers in the names are positions. */
    uint32_t workspaceAppearance0;
    uint32_t workspaceAppearance1;
    uint32_t reserved3;
} OrvexRuntimeCoreCollectionView;

/* Header and twelve texts to 296, active with filler to 304, two scene ids to 352, sixteen words
   to 416, the directory text to 440 and four words to 456. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreCollectionView) == 456, "OrvexRuntimeCoreCollectionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, size) == 0, "OrvexRuntimeCoreCollectionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, id) == 8, "OrvexRuntimeCoreCollectionView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, name) == 32,
                            "OrvexRuntimeCoreCollectionView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, brandPrimaryColor) == 56,
                            "OrvexRuntimeCoreCollectionView.brandPrimaryColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, brandSecondaryColor) == 80,
                            "OrvexRuntimeCoreCollectionView.brandSecondaryColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, brandPrimaryTextColor) == 104,
                            "OrvexRuntimeCoreCollectionView.brandPrimaryTextColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, brandSecondaryTextColor) == 128,
                            "OrvexRuntimeCoreCollectionView.brandSecondaryTextColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, brandFont) == 152,
                            "OrvexRuntimeCoreCollectionView.brandFont");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, defaultCameraId) == 176,
                            "OrvexRuntimeCoreCollectionView.defaultCameraId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, defaultAudioInputId) == 200,
                            "OrvexRuntimeCoreCollectionView.defaultAudioInputId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, hostName) == 224,
                            "OrvexRuntimeCoreCollectionView.hostName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, hostHeadline) == 248,
                            "OrvexRuntimeCoreCollectionView.hostHeadline");
/* The twelfth text after the header: 8 + 11 x 24 = 272. It ends at 296, where active stands. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, quickAccessSourceTypes) == 272,
                            "OrvexRuntimeCoreCollectionView.quickAccessSourceTypes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, active) == 296,
                            "OrvexRuntimeCoreCollectionView.active");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSceneId) == 304,
                            "OrvexRuntimeCoreCollectionView.previewSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, programSceneId) == 328,
                            "OrvexRuntimeCoreCollectionView.programSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, transitionBoardEnabled) == 352,
                            "OrvexRuntimeCoreCollectionView.transitionBoardEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, functionalityLevel) == 356,
                            "OrvexRuntimeCoreCollectionView.functionalityLevel");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, simplifiedScenePreview) == 360,
                            "OrvexRuntimeCoreCollectionView.simplifiedScenePreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, autoAssignMonitoring) == 364,
                            "OrvexRuntimeCoreCollectionView.autoAssignMonitoring");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, monitorByDefault) == 368,
                            "OrvexRuntimeCoreCollectionView.monitorByDefault");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, panelPreviews0) == 372,
                            "OrvexRuntimeCoreCollectionView.panelPreviews0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, panelPreviews1) == 376,
                            "OrvexRuntimeCoreCollectionView.panelPreviews1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings0) == 380,
                            "OrvexRuntimeCoreCollectionView.previewSettings0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings1) == 384,
                            "OrvexRuntimeCoreCollectionView.previewSettings1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings2) == 388,
                            "OrvexRuntimeCoreCollectionView.previewSettings2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings3) == 392,
                            "OrvexRuntimeCoreCollectionView.previewSettings3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings4) == 396,
                            "OrvexRuntimeCoreCollectionView.previewSettings4");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings5) == 400,
                            "OrvexRuntimeCoreCollectionView.previewSettings5");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings6) == 404,
                            "OrvexRuntimeCoreCollectionView.previewSettings6");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, previewSettings7) == 408,
                            "OrvexRuntimeCoreCollectionView.previewSettings7");
/* previewSettings7 at 408 ends at 412, so there is one spare word before this text. A ninth
   preview word could take it without shifting the directory. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, assetsDirectory) == 416,
                            "OrvexRuntimeCoreCollectionView.assetsDirectory");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, transitionDurationSeed) == 440,
                            "OrvexRuntimeCoreCollectionView.transitionDurationSeed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, workspaceAppearance0) == 444,
                            "OrvexRuntimeCoreCollectionView.workspaceAppearance0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreCollectionView, workspaceAppearance1) == 448,
                            "OrvexRuntimeCoreCollectionView.workspaceAppearance1");

/* availableProfileIds: the output profiles of the layout's collection that can still be
 * added as destinations (none sharing a destination's broadcast destination). */
typedef struct OrvexRuntimeCoreLayoutView
{
    /* An output picture format of a collection: size, rate and render settings, with the output
       profiles it feeds. Scene items have one layout state row for a layout and an item, joined by
       layoutId. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    uint32_t layoutType;
    uint32_t width;
    uint32_t height;
    /* The frame rate is a fraction, numerator over denominator: 30000 over 1001 is about 29.97
       frames a second. directFrameRate is one whole number and cannot express that. */
    uint32_t frameRateNum;
    /* Divide by this to get a rate, and guard the division, since it comes from stored data like
       the other numbers here. */
    uint32_t frameRateDen;
    uint32_t reserved1;
    /* The first of five preset ids. They go with the preset options by presetKind: video 2, audio
       3, codec 4, colour 5, resize 6. A part given directly is told by its bit in directSections
       instead. */
    OrvexRuntimeTextView videoPresetId;
    OrvexRuntimeTextView audioPresetId;
    OrvexRuntimeTextView codecProfileId;
    OrvexRuntimeTextView videoColorProfileId;
    OrvexRuntimeTextView resizePolicyId;
    /* Tells which layout is in use. It is a single flag before a pointer, hence the filler to 232. */
    uint32_t active;
    uint32_t reserved2;
    /* Ids of output profile rows, as an array of 24-byte text views. The profiles themselves are
       in the workspace's outputProfiles array and do not refer back to the layout. */
    const OrvexRuntimeTextView* destinationProfileIds;
    uint64_t destinationProfileIdCount;
    /* Saves the host from working out which profiles may still be added: the rule about shared
       broadcast destinations has been applied already. It can change as soon as a destination is
       added, so take it from a new snapshot. */
    const OrvexRuntimeTextView* availableProfileIds;
    uint64_t availableProfileIdCount;
    /* A sum of bits that says which direct fields to read. With 5, that is 1 + 4, the video and
       codec sections are given directly; audio, colour and resize are not, and their direct texts
       should be left alone. */
    uint32_t directSections;
    /* Goes with the video section, bit 1, together with directHeight, directFrameRate and
       directVideoDetails. Without that bit, take the size from width and height. */
    uint32_t directWidth;
    uint32_t directHeight;
    uint32_t directFrameRate;
    /* Five detail texts in the order of the section bits: video 1, audio 2, codec 4, colour 8,
       resize 16. The same block of fields, in the same order, closes an output profile and a
       render profile. */
    OrvexRuntimeTextView directVideoDetails;
    OrvexRuntimeTextView directAudioDetails;
    OrvexRuntimeTextView directCodecDetails;
    OrvexRuntimeTextView directColorDetails;
    OrvexRuntimeTextView directResizeDetails;
} OrvexRuntimeCoreLayoutView;

/* Header and three texts to 80, six words to 104, five preset ids to 224, active with filler to
   232, two pointer and count pairs to 264, four words to 280 and five texts to 400. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutView) == 400, "OrvexRuntimeCoreLayoutView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, size) == 0, "OrvexRuntimeCoreLayoutView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, id) == 8, "OrvexRuntimeCoreLayoutView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, collectionId) == 32,
                            "OrvexRuntimeCoreLayoutView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, name) == 56, "OrvexRuntimeCoreLayoutView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, layoutType) == 80,
                            "OrvexRuntimeCoreLayoutView.layoutType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, width) == 84, "OrvexRuntimeCoreLayoutView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, height) == 88, "OrvexRuntimeCoreLayoutView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, frameRateNum) == 92,
                            "OrvexRuntimeCoreLayoutView.frameRateNum");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, frameRateDen) == 96,
                            "OrvexRuntimeCoreLayoutView.frameRateDen");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, videoPresetId) == 104,
                            "OrvexRuntimeCoreLayoutView.videoPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, audioPresetId) == 128,
                            "OrvexRuntimeCoreLayoutView.audioPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, codecProfileId) == 152,
                            "OrvexRuntimeCoreLayoutView.codecProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, videoColorProfileId) == 176,
                            "OrvexRuntimeCoreLayoutView.videoColorProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, resizePolicyId) == 200,
                            "OrvexRuntimeCoreLayoutView.resizePolicyId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, active) == 224, "OrvexRuntimeCoreLayoutView.active");
/* Two pairs start here: destinations at 232 and 240, available profiles at 248 and 256. Both
   arrays have the same element type, so a swap of the two would compile without complaint and be
   noticed just by these checks. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, destinationProfileIds) == 232,
                            "OrvexRuntimeCoreLayoutView.destinationProfileIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, destinationProfileIdCount) == 240,
                            "OrvexRuntimeCoreLayoutView.destinationProfileIdCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, availableProfileIds) == 248,
                            "OrvexRuntimeCoreLayoutView.availableProfileIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, availableProfileIdCount) == 256,
                            "OrvexRuntimeCoreLayoutView.availableProfileIdCount");
/* The direct block runs 136 bytes from here to the end: four words of 4 and five texts of 24, 16 +
   120 = 136. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directSections) == 264,
                            "OrvexRuntimeCoreLayoutView.directSections");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directWidth) == 268,
                            "OrvexRuntimeCoreLayoutView.directWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directHeight) == 272,
                            "OrvexRuntimeCoreLayoutView.directHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directFrameRate) == 276,
                            "OrvexRuntimeCoreLayoutView.directFrameRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directVideoDetails) == 280,
                            "OrvexRuntimeCoreLayoutView.directVideoDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directAudioDetails) == 304,
                            "OrvexRuntimeCoreLayoutView.directAudioDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directCodecDetails) == 328,
                            "OrvexRuntimeCoreLayoutView.directCodecDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directColorDetails) == 352,
                            "OrvexRuntimeCoreLayoutView.directColorDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutView, directResizeDetails) == 376,
                            "OrvexRuntimeCoreLayoutView.directResizeDetails");

/* A scene chosen for a multiview, given by id and place alone. The name has to be looked up in the
   scenes array, whereas a multiview source row brings its name along. */
typedef struct OrvexRuntimeCoreMultiviewSceneView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView sceneId;
    /* The place within this multiview, separate from the scene's own displayOrder and from its
       place in a tab. */
    int64_t displayOrder;
} OrvexRuntimeCoreMultiviewSceneView;

/* 8 of header, 24 for the scene id and 8 for the order: 40. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewSceneView) == 40,
                            "OrvexRuntimeCoreMultiviewSceneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSceneView, size) == 0,
                            "OrvexRuntimeCoreMultiviewSceneView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSceneView, sceneId) == 8,
                            "OrvexRuntimeCoreMultiviewSceneView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSceneView, displayOrder) == 32,
                            "OrvexRuntimeCoreMultiviewSceneView.displayOrder");

/* One source of a multiview. The row type serves two arrays, sources and sourceCandidates, and
   does not say which it came from; that is known from the pointer it was reached by. */
typedef struct OrvexRuntimeCoreMultiviewSourceView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView sourceId;
    /* Carried along so that a list can be shown without finding the source first. The id remains
       what to compare, as two sources may bear the same name. */
    OrvexRuntimeTextView sourceName;
    int64_t displayOrder;
} OrvexRuntimeCoreMultiviewSourceView;

/* One text longer than the scene row: 40 + 24 = 64. displayOrder moves from 32 to 56 for that
   reason, so the two row types need separate readers. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewSourceView) == 64,
                            "OrvexRuntimeCoreMultiviewSourceView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSourceView, size) == 0,
                            "OrvexRuntimeCoreMultiviewSourceView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSourceView, sourceId) == 8,
                            "OrvexRuntimeCoreMultiviewSourceView.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSourceView, sourceName) == 32,
                            "OrvexRuntimeCoreMultiviewSourceView.sourceName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewSourceView, displayOrder) == 56,
                            "OrvexRuntimeCoreMultiviewSourceView.displayOrder");

/* sceneSelection: 1 all, 2 visible, 3 custom; grid: 1 4x2, 2 6x2, 3 8x2, 4 to 6 scrolling
 * by 4, 6 and 8. scenes is the configured list; resolvedSceneCount the scenes shown;
 * sources the configured sources still shown, sourceCandidates those that can be added. */
typedef struct OrvexRuntimeCoreMultiviewView
{
    /* A monitor view over preview, program, scenes and sources. It nests its scene and source
       rows, which therefore carry no id of the multiview. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Three switches for the parts of the view, from 80 to 92. showScenes turns the scenes part on
       as a whole, while sceneSelection says which scenes that part has. */
    uint32_t showPreview;
    uint32_t showProgram;
    uint32_t showScenes;
    /* Decides how far the scenes array matters: it lists the configured scenes, which is what 3
       (custom) draws on, while 1 and 2 take the scenes from the collection. */
    uint32_t sceneSelection;
    /* For 1 to 3 the text fixes columns and rows: 4x2 has 8 cells, 6x2 has 12 and 8x2 has 16. For
       4 to 6 the column count is fixed at 4, 6 or 8 and the view scrolls. */
    uint32_t grid;
    uint32_t reserved1;
    int64_t displayOrder;
    /* The configured list, which need not be what is on show. It may hold rows although
       resolvedSceneCount differs from sceneCount. */
    const OrvexRuntimeCoreMultiviewSceneView* scenes;
    uint64_t sceneCount;
    /* A number without an array. Do not use it to bound a walk over scenes, whose length is
       sceneCount: with all scenes selected and none configured, scenes is null while this can be
       above 0. */
    uint64_t resolvedSceneCount;
    /* Already narrowed to the configured sources that can still be shown, so a source that has
       gone is missing here without a notice. */
    const OrvexRuntimeCoreMultiviewSourceView* sources;
    uint64_t sourceCount;
    /* What the user may add next, in the same row type as sources. Choosing one does not change
       this array; the next snapshot has the new state. */
    const OrvexRuntimeCoreMultiviewSourceView* sourceCandidates;
    uint64_t sourceCandidateCount;
} OrvexRuntimeCoreMultiviewView;

/* Header and three texts to 80, six words to 104, the order to 112, the scenes pair to 128, the
   resolved count to 136, then two pairs of 16 to 168. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMultiviewView) == 168, "OrvexRuntimeCoreMultiviewView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, size) == 0, "OrvexRuntimeCoreMultiviewView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, id) == 8, "OrvexRuntimeCoreMultiviewView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, collectionId) == 32,
                            "OrvexRuntimeCoreMultiviewView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, name) == 56, "OrvexRuntimeCoreMultiviewView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, showPreview) == 80,
                            "OrvexRuntimeCoreMultiviewView.showPreview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, showProgram) == 84,
                            "OrvexRuntimeCoreMultiviewView.showProgram");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, showScenes) == 88,
                            "OrvexRuntimeCoreMultiviewView.showScenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sceneSelection) == 92,
                            "OrvexRuntimeCoreMultiviewView.sceneSelection");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, grid) == 96, "OrvexRuntimeCoreMultiviewView.grid");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, displayOrder) == 104,
                            "OrvexRuntimeCoreMultiviewView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, scenes) == 112,
                            "OrvexRuntimeCoreMultiviewView.scenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sceneCount) == 120,
                            "OrvexRuntimeCoreMultiviewView.sceneCount");
/* A lone 64-bit count between two pairs. Without this check a reader that expects pointer and
   count to alternate would take 128 for a pointer. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, resolvedSceneCount) == 128,
                            "OrvexRuntimeCoreMultiviewView.resolvedSceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sources) == 136,
                            "OrvexRuntimeCoreMultiviewView.sources");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sourceCount) == 144,
                            "OrvexRuntimeCoreMultiviewView.sourceCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sourceCandidates) == 152,
                            "OrvexRuntimeCoreMultiviewView.sourceCandidates");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMultiviewView, sourceCandidateCount) == 160,
                            "OrvexRuntimeCoreMultiviewView.sourceCandidateCount");

/* presetKind: 1 layout type, 2 video, 3 audio, 4 codec, 5 colour, 6 resize. */
typedef struct OrvexRuntimeCoreLayoutPresetOptionView
{
    /* One choice in a list of presets. A single row type covers the six kinds, so some fields
       concern certain kinds and presetKind has to be read first. */
    uint32_t size;
    /* Stands in the slot after size, so a host can sort the rows by kind before reading the rest.
       Kinds 2 to 6 correspond to the five preset ids of a layout, in the same order. */
    uint32_t presetKind;
    /* The text that a layout's or a render profile's preset id is compared with. Match presetKind
       as well, so that an audio id is not looked for among video presets. */
    OrvexRuntimeTextView presetId;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView details;
    /* layoutType, width, height and frameRate give the picture format of a preset. They lie
       together from 80 to 96, before the words about where the preset may be used. */
    uint32_t layoutType;
    uint32_t width;
    uint32_t height;
    /* A single whole number, unlike the fraction of a layout. Taking it over into a layout means a
       denominator of 1. */
    uint32_t frameRate;
    /* This word, targetOutputKind, targetSubtype, qualityTier and builtIn appear under the same
       names in a render profile, so a host can match presets with profiles by them. */
    uint32_t scope;
    uint32_t targetOutputKind;
    OrvexRuntimeTextView targetSubtype;
    uint32_t qualityTier;
    /* Marks a preset that comes with the program, as opposed to one that was added. */
    uint32_t builtIn;
} OrvexRuntimeCoreLayoutPresetOptionView;

/* Header and three texts to 80, six words to 104, the subtype text to 128 and two words to 136,
   with no filler in the record. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutPresetOptionView) == 136,
                            "OrvexRuntimeCoreLayoutPresetOptionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, size) == 0,
                            "OrvexRuntimeCoreLayoutPresetOptionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, presetKind) == 4,
                            "OrvexRuntimeCoreLayoutPresetOptionView.presetKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, presetId) == 8,
                            "OrvexRuntimeCoreLayoutPresetOptionView.presetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, name) == 32,
                            "OrvexRuntimeCoreLayoutPresetOptionView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, details) == 56,
                            "OrvexRuntimeCoreLayoutPresetOptionView.details");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, layoutType) == 80,
                            "OrvexRuntimeCoreLayoutPresetOptionView.layoutType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, width) == 84,
                            "OrvexRuntimeCoreLayoutPresetOptionView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, height) == 88,
                            "OrvexRuntimeCoreLayoutPresetOptionView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, frameRate) == 92,
                            "OrvexRuntimeCoreLayoutPresetOptionView.frameRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, scope) == 96,
                            "OrvexRuntimeCoreLayoutPresetOptionView.scope");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, targetOutputKind) == 100,
                            "OrvexRuntimeCoreLayoutPresetOptionView.targetOutputKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, targetSubtype) == 104,
                            "OrvexRuntimeCoreLayoutPresetOptionView.targetSubtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, qualityTier) == 128,
                            "OrvexRuntimeCoreLayoutPresetOptionView.qualityTier");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutPresetOptionView, builtIn) == 132,
                            "OrvexRuntimeCoreLayoutPresetOptionView.builtIn");

/* contentKind: 1 text, 2 and 3 as stored. */
typedef struct OrvexRuntimeDynamicContentItemView
{
    /* One piece of content that a source can show, with its place, its times and its group. The
       items hang from the embedded dynamicContent record of the workspace and not from their
       source. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* Ties the item to its source by id. To build a source's list, filter the items by this text
       and sort by displayOrder. */
    OrvexRuntimeTextView sourceId;
    /* Tells which content field to read: for 1 the content is the text in textContent. The numbers
       2 and 3 are handed on as they were stored. */
    uint32_t contentKind;
    uint32_t reserved1;
    /* Kept beside textContent instead of sharing one field with it, so a reader has to look at
       contentKind to know which of the two counts. */
    OrvexRuntimeTextView contentPath;
    OrvexRuntimeTextView textContent;
    int64_t displayOrder;
    /* Says that the item is the one its source has active. It is a property of the pair of item
       and source, and items of other sources have their own. */
    uint32_t isActiveForSource;
    uint32_t reserved2;
    /* Times as text, marked UTC by the name, and so is updatedUtc. They need parsing before they
       can be compared with a clock, and converting before they are shown as local time. */
    OrvexRuntimeTextView createdUtc;
    OrvexRuntimeTextView updatedUtc;
    /* In nanoseconds, whereas durations elsewhere in the workspace are in milliseconds. One and a
       half seconds reads 1500000000 here; divide by 1000000 for milliseconds, which gives 1500. */
    int64_t videoInPointNanoseconds;
    /* The other end of the stretch that videoInPointNanoseconds begins, in the same unit, so the
       length played is this value less the in point. */
    int64_t videoOutPointNanoseconds;
    /* Names a dynamic content group by its id. The group rows stand in a separate array of the
       workspace record, outside the embedded dynamicContent. */
    OrvexRuntimeTextView groupId;
} OrvexRuntimeDynamicContentItemView;

/* Header and two texts to 56, contentKind with filler to 64, two texts to 112, order to 120, the
   flag with filler to 128, two times to 176, two 64-bit points to 192 and the group id to 216. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentItemView) == 216,
                            "OrvexRuntimeDynamicContentItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, size) == 0,
                            "OrvexRuntimeDynamicContentItemView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, id) == 8,
                            "OrvexRuntimeDynamicContentItemView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, sourceId) == 32,
                            "OrvexRuntimeDynamicContentItemView.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, contentKind) == 56,
                            "OrvexRuntimeDynamicContentItemView.contentKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, contentPath) == 64,
                            "OrvexRuntimeDynamicContentItemView.contentPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, textContent) == 88,
                            "OrvexRuntimeDynamicContentItemView.textContent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, displayOrder) == 112,
                            "OrvexRuntimeDynamicContentItemView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, isActiveForSource) == 120,
                            "OrvexRuntimeDynamicContentItemView.isActiveForSource");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, createdUtc) == 128,
                            "OrvexRuntimeDynamicContentItemView.createdUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, updatedUtc) == 152,
                            "OrvexRuntimeDynamicContentItemView.updatedUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, videoInPointNanoseconds) == 176,
                            "OrvexRuntimeDynamicContentItemView.videoInPointNanoseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, videoOutPointNanoseconds) == 184,
                            "OrvexRuntimeDynamicContentItemView.videoOutPointNanoseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentItemView, groupId) == 192,
                            "OrvexRuntimeDynamicContentItemView.groupId");

/* A named group within one source's content. Items point to it by groupId, and it points to its
   source, so an item and its group can be checked against the same sourceId. */
typedef struct OrvexRuntimeDynamicContentGroupView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView sourceId;
    OrvexRuntimeTextView name;
    /* Orders the groups of a source. Items have a displayOrder of their own, so a grouped list is
       sorted twice, by group and then by item. */
    int64_t displayOrder;
} OrvexRuntimeDynamicContentGroupView;

/* 8 of header, three texts of 24 and the order of 8: 88. The order is the last field and already
   ends on an 8-byte boundary. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentGroupView) == 88,
                            "OrvexRuntimeDynamicContentGroupView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupView, size) == 0,
                            "OrvexRuntimeDynamicContentGroupView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupView, id) == 8,
                            "OrvexRuntimeDynamicContentGroupView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupView, sourceId) == 32,
                            "OrvexRuntimeDynamicContentGroupView.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupView, name) == 56,
                            "OrvexRuntimeDynamicContentGroupView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentGroupView, displayOrder) == 80,
                            "OrvexRuntimeDynamicContentGroupView.displayOrder");

/* ---- Workspace elements: overlay and underlay channels, their layers and the scene
 * channel panels. */

/* overlayType: 1 full screen, 2 picture in picture. */
typedef struct OrvexRuntimeCoreOverlayChannelView
{
    /* A channel on which overlays are shown. Its layers, panel scenes and assignments are kept in
       separate arrays of the workspace record. */
    uint32_t size;
    uint32_t reserved0;
    /* One of two identifiers in the row; channelId is the other. Layer rows have a channelEntityId
       and assignment rows a channelId, so check which of the two a join needs before comparing. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Not the row's id. It takes the same name as the field in a scene channel assignment, which
       links a scene to a channel. */
    OrvexRuntimeTextView channelId;
    /* Comes before displayOrder here. In an underlay channel the order comes first and the word
       second, although both records have 120 bytes. */
    uint32_t overlayType;
    uint32_t reserved1;
    int64_t displayOrder;
} OrvexRuntimeCoreOverlayChannelView;

/* Header and four texts to 104, overlayType with filler to 112 and the order to 120. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOverlayChannelView) == 120,
                            "OrvexRuntimeCoreOverlayChannelView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, size) == 0,
                            "OrvexRuntimeCoreOverlayChannelView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, id) == 8,
                            "OrvexRuntimeCoreOverlayChannelView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, collectionId) == 32,
                            "OrvexRuntimeCoreOverlayChannelView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, name) == 56,
                            "OrvexRuntimeCoreOverlayChannelView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, channelId) == 80,
                            "OrvexRuntimeCoreOverlayChannelView.channelId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, overlayType) == 104,
                            "OrvexRuntimeCoreOverlayChannelView.overlayType");
/* The order is at 112 here and at 104 in the underlay view. A reader shared between the two
   channel types would take a type word for an order. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelView, displayOrder) == 112,
                            "OrvexRuntimeCoreOverlayChannelView.displayOrder");

/* willOwnOverlay: the underlay uses its own overlay arrangement. */
typedef struct OrvexRuntimeCoreUnderlayChannelView
{
    /* The counterpart of an overlay channel for the layer underneath. The first four texts agree
       in place with that record and the last 16 bytes do not. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView channelId;
    /* Right after the texts, at 104, where an overlay channel has overlayType. */
    int64_t displayOrder;
    /* With 0 the underlay does without an arrangement of its own, and with 1 it uses its own. It
       is a yes or no, unlike overlayType, which is a code. */
    uint32_t willOwnOverlay;
    uint32_t reserved1;
} OrvexRuntimeCoreUnderlayChannelView;

/* The total equals that of the overlay channel, 8 + 96 + 8 + 8 = 120, so the size cannot tell the
   two record types apart and the offsets below are what does. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreUnderlayChannelView) == 120,
                            "OrvexRuntimeCoreUnderlayChannelView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, size) == 0,
                            "OrvexRuntimeCoreUnderlayChannelView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, id) == 8,
                            "OrvexRuntimeCoreUnderlayChannelView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, collectionId) == 32,
                            "OrvexRuntimeCoreUnderlayChannelView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, name) == 56,
                            "OrvexRuntimeCoreUnderlayChannelView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, channelId) == 80,
                            "OrvexRuntimeCoreUnderlayChannelView.channelId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, displayOrder) == 104,
                            "OrvexRuntimeCoreUnderlayChannelView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelView, willOwnOverlay) == 112,
                            "OrvexRuntimeCoreUnderlayChannelView.willOwnOverlay");

/* durationUnit and stingerCutPointUnit as stored (1 or 2). */
typedef struct OrvexRuntimeCoreOverlayChannelLayerView
{
    /* One layer of an overlay channel with its size, effect, timing, stinger and place. The row is
       long because the settings for entering, staying and leaving are kept together. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* Leads back to the channel row. The word entity in the name sets it apart from the channelId
       that channels and assignments carry. */
    OrvexRuntimeTextView channelEntityId;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Whole numbers for the layer's own size. The double pair overlayWidth and overlayHeight
       further down is a separate size that belongs with the position. */
    uint32_t width;
    uint32_t height;
    OrvexRuntimeTextView effect;
    /* Time for the effect, given apart from duration, which comes next and has a unit word of its
       own. */
    uint32_t effectDuration;
    /* Means nothing without durationUnit in the following word: the same 5 stands for different
       times under unit 1 and unit 2. Convert both together. */
    uint32_t duration;
    uint32_t durationUnit;
    uint32_t reserved1;
    /* Input for a stinger, with the cut point and its unit in the two words after it. These three
       belong together and are separate from transitionId below. */
    OrvexRuntimeTextView stingerInput;
    /* Read with stingerCutPointUnit, in the same way as duration with durationUnit. The two units
       are stored separately and may differ. */
    uint32_t stingerCutPoint;
    uint32_t stingerCutPointUnit;
    /* A whole number, unlike toolAlphaPercent of a draw tool preset, which is a double. The filler
       after it brings overlayX to 192. */
    uint32_t alpha;
    uint32_t reserved2;
    /* Five doubles in a row, 8 bytes apart: x at 192, y at 200, width at 208, height at 216 and
       rotation at 224. */
    double overlayX;
    double overlayY;
    double overlayWidth;
    double overlayHeight;
    double overlayRotation;
    /* Refers to a transition by id and has its time in transitionDurationMilliseconds, which is
       fixed to milliseconds and takes no unit word. */
    OrvexRuntimeTextView transitionId;
    uint32_t transitionDurationMilliseconds;
    uint32_t reserved3;
} OrvexRuntimeCoreOverlayChannelLayerView;

/* Header and four texts to 104, two words to 112, the effect text to 136, four words to 152, the
   stinger input to 176, four words to 192, five doubles to 232, the transition id to 256 and two
   words to 264. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOverlayChannelLayerView) == 264,
                            "OrvexRuntimeCoreOverlayChannelLayerView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, size) == 0,
                            "OrvexRuntimeCoreOverlayChannelLayerView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, id) == 8,
                            "OrvexRuntimeCoreOverlayChannelLayerView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, channelEntityId) == 32,
                            "OrvexRuntimeCoreOverlayChannelLayerView.channelEntityId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, collectionId) == 56,
                            "OrvexRuntimeCoreOverlayChannelLayerView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, name) == 80,
                            "OrvexRuntimeCoreOverlayChannelLayerView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, width) == 104,
                            "OrvexRuntimeCoreOverlayChannelLayerView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, height) == 108,
                            "OrvexRuntimeCoreOverlayChannelLayerView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, effect) == 112,
                            "OrvexRuntimeCoreOverlayChannelLayerView.effect");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, effectDuration) == 136,
                            "OrvexRuntimeCoreOverlayChannelLayerView.effectDuration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, duration) == 140,
                            "OrvexRuntimeCoreOverlayChannelLayerView.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, durationUnit) == 144,
                            "OrvexRuntimeCoreOverlayChannelLayerView.durationUnit");
/* durationUnit at 144 ends at 148, and the filler after it brings this text to 152. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, stingerInput) == 152,
                            "OrvexRuntimeCoreOverlayChannelLayerView.stingerInput");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, stingerCutPoint) == 176,
                            "OrvexRuntimeCoreOverlayChannelLayerView.stingerCutPoint");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, stingerCutPointUnit) == 180,
                            "OrvexRuntimeCoreOverlayChannelLayerView.stingerCutPointUnit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, alpha) == 184,
                            "OrvexRuntimeCoreOverlayChannelLayerView.alpha");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, overlayX) == 192,
                            "OrvexRuntimeCoreOverlayChannelLayerView.overlayX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, overlayY) == 200,
                            "OrvexRuntimeCoreOverlayChannelLayerView.overlayY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, overlayWidth) == 208,
                            "OrvexRuntimeCoreOverlayChannelLayerView.overlayWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, overlayHeight) == 216,
                            "OrvexRuntimeCoreOverlayChannelLayerView.overlayHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, overlayRotation) == 224,
                            "OrvexRuntimeCoreOverlayChannelLayerView.overlayRotation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, transitionId) == 232,
                            "OrvexRuntimeCoreOverlayChannelLayerView.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOverlayChannelLayerView, transitionDurationMilliseconds) == 256,
                            "OrvexRuntimeCoreOverlayChannelLayerView.transitionDurationMilliseconds");

/* The same layout as the overlay layer, byte for byte: the checks below give the same offsets
   throughout, and just the names of the five position fields differ. A change to one of the two
   records should be made to the other as well if that likeness is to last. */
typedef struct OrvexRuntimeCoreUnderlayChannelLayerView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* Names an underlay channel, not an overlay channel. Nothing in the row itself says so; the
       array it came from, underlayChannelLayers, does. */
    OrvexRuntimeTextView channelEntityId;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    uint32_t width;
    uint32_t height;
    OrvexRuntimeTextView effect;
    uint32_t effectDuration;
    /* Takes its unit from durationUnit after it, as in the overlay layer, while effectDuration
       before it stands without a unit word. */
    uint32_t duration;
    uint32_t durationUnit;
    uint32_t reserved1;
    OrvexRuntimeTextView stingerInput;
    /* The cut point and its unit again form a pair, at 176 and 180, independent of the pair at 140
       and 144. */
    uint32_t stingerCutPoint;
    uint32_t stingerCutPointUnit;
    uint32_t alpha;
    uint32_t reserved2;
    /* From here the names change from overlay to underlay and the offsets stay: 192 to 232 for the
       five doubles. */
    double underlayX;
    double underlayY;
    double underlayWidth;
    double underlayHeight;
    double underlayRotation;
    OrvexRuntimeTextView transitionId;
    /* Followed by a filler, so the record closes at 264, a multiple of 8, and layers can stand in
       an array without a gap. */
    uint32_t transitionDurationMilliseconds;
    uint32_t reserved3;
} OrvexRuntimeCoreUnderlayChannelLayerView;

/* The same sum as for the overlay layer gives 264. Equal sizes mean that a pointer to the wrong
   one of the two arrays would step correctly and show the other sort of layer without a sign of
   error. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreUnderlayChannelLayerView) == 264,
                            "OrvexRuntimeCoreUnderlayChannelLayerView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, size) == 0,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, id) == 8,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, channelEntityId) == 32,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.channelEntityId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, collectionId) == 56,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, name) == 80,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, width) == 104,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, height) == 108,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, effect) == 112,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.effect");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, effectDuration) == 136,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.effectDuration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, duration) == 140,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, durationUnit) == 144,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.durationUnit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, stingerInput) == 152,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.stingerInput");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, stingerCutPoint) == 176,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.stingerCutPoint");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, stingerCutPointUnit) == 180,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.stingerCutPointUnit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, alpha) == 184,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.alpha");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, underlayX) == 192,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.underlayX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, underlayY) == 200,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.underlayY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, underlayWidth) == 208,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.underlayWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, underlayHeight) == 216,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.underlayHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, underlayRotation) == 224,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.underlayRotation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, transitionId) == 232,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreUnderlayChannelLayerView, transitionDurationMilliseconds) == 256,
                            "OrvexRuntimeCoreUnderlayChannelLayerView.transitionDurationMilliseconds");

/* canToggle: the scene can be shown and hidden in its panel; visible: it is shown. */
typedef struct OrvexRuntimeCoreSceneChannelPanelSceneView
{
    /* A scene on the overlay or the underlay panel. The type serves both overlayPanelScenes and
       underlayPanelScenes, and the row does not record which it is, so keep the two lists apart
       when copying. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    /* With collectionId this is how the row is known, for it has no id of its own. */
    OrvexRuntimeTextView sceneId;
    int64_t displayOrder;
    /* The transition for coming in, timed by inDurationMilliseconds at 120; outTransitionId goes
       with outDurationMilliseconds at 124. The ids and the times are in separate runs, both in the
       order in, out. */
    OrvexRuntimeTextView inTransitionId;
    OrvexRuntimeTextView outTransitionId;
    /* Whether a toggle makes sense at all, as opposed to visible, which is the present state. Look
       at this one before offering the switch. */
    uint32_t canToggle;
    uint32_t visible;
    /* The time of inTransitionId, always in milliseconds as the name says; there is no unit word
       as with layer durations. */
    uint32_t inDurationMilliseconds;
    uint32_t outDurationMilliseconds;
} OrvexRuntimeCoreSceneChannelPanelSceneView;

/* Header and two texts to 56, the order to 64, two transition ids to 112 and four words to 128. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelPanelSceneView) == 128,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, size) == 0,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, collectionId) == 8,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, sceneId) == 32,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, displayOrder) == 56,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, inTransitionId) == 64,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.inTransitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, outTransitionId) == 88,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.outTransitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, canToggle) == 112,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.canToggle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, visible) == 116,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.visible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, inDurationMilliseconds) == 120,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.inDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSceneView, outDurationMilliseconds) == 124,
                            "OrvexRuntimeCoreSceneChannelPanelSceneView.outDurationMilliseconds");

/* Panel settings of one collection, found by collectionId, with one array for overlays and another
   for underlays. The two switches concern what happens when a source is added. */
typedef struct OrvexRuntimeCoreSceneChannelPanelSettingsView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    /* Says whether adding a source also puts it in a multiview; the next flag says whether to ask
       first. They are independent words, so a host should read the second one only when the first
       is set. */
    uint32_t alsoAddSourceToMultiview;
    uint32_t confirmAddSourceToMultiview;
} OrvexRuntimeCoreSceneChannelPanelSettingsView;

/* 8 of header, one text of 24 and two flags that share a slot: 40. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelPanelSettingsView) == 40,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSettingsView, size) == 0,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSettingsView, collectionId) == 8,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSettingsView, alsoAddSourceToMultiview) == 32,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsView.alsoAddSourceToMultiview");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelPanelSettingsView, confirmAddSourceToMultiview) == 36,
                            "OrvexRuntimeCoreSceneChannelPanelSettingsView.confirmAddSourceToMultiview");

/* A scene left out of a channel panel. It has its own row type instead of a flag on the panel row,
   so exclusion can be stored for a scene without a panel row. */
typedef struct OrvexRuntimeCoreSceneChannelExcludedSceneView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    /* One of two scene ids in the row. itemSceneId at 64 is the other, so a comparison with the
       wrong one finds the wrong scene without failing. */
    OrvexRuntimeTextView sceneId;
    int64_t displayOrder;
    /* Stands after the order, at 64, and not beside sceneId at 32. Being last, it ends the record
       at 88. */
    OrvexRuntimeTextView itemSceneId;
} OrvexRuntimeCoreSceneChannelExcludedSceneView;

/* Header and two texts to 56, the order to 64 and the second scene id to 88. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelExcludedSceneView) == 88,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelExcludedSceneView, size) == 0,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelExcludedSceneView, collectionId) == 8,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelExcludedSceneView, sceneId) == 32,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelExcludedSceneView, displayOrder) == 56,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelExcludedSceneView, itemSceneId) == 64,
                            "OrvexRuntimeCoreSceneChannelExcludedSceneView.itemSceneId");

/* Puts a scene on a channel within a collection. With neither id nor order, the row is a plain
   link of three texts; overlay and underlay links are kept in separate arrays. */
typedef struct OrvexRuntimeCoreSceneChannelAssignmentView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView sceneId;
    /* Compare this with the channelId of the channel rows, which have a separate id as well. */
    OrvexRuntimeTextView channelId;
} OrvexRuntimeCoreSceneChannelAssignmentView;

/* 8 of header and three texts of 24: 80. There is nothing after the texts, so channelId at 56 is
   the end of the record. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneChannelAssignmentView) == 80,
                            "OrvexRuntimeCoreSceneChannelAssignmentView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelAssignmentView, size) == 0,
                            "OrvexRuntimeCoreSceneChannelAssignmentView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelAssignmentView, collectionId) == 8,
                            "OrvexRuntimeCoreSceneChannelAssignmentView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelAssignmentView, sceneId) == 32,
                            "OrvexRuntimeCoreSceneChannelAssignmentView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneChannelAssignmentView, channelId) == 56,
                            "OrvexRuntimeCoreSceneChannelAssignmentView.channelId");

/* ---- Workspace elements: scene items, their layout states, filters and draw tools ---- */

/* durationMs: a stored 0 reads 300. */
typedef struct OrvexRuntimeCoreSceneItemTransitionView
{
    /* Reads 40. This record is embedded by value in a scene item, twice, and keeps its own size
       field there, unlike the embedded shader and browser settings, which have none. */
    uint32_t size;
    /* Uses the slot after size, so transitionId starts at 8. With 0 the id and the time below are
       still filled in from the stored row and simply do not apply. */
    uint32_t enabled;
    OrvexRuntimeTextView transitionId;
    /* Because 0 is turned into 300, a host sees no difference between an unset time and a chosen
       300 milliseconds, and writing the value back would make the default explicit. */
    uint32_t durationMs;
    uint32_t reserved0;
} OrvexRuntimeCoreSceneItemTransitionView;

/* 8 for size and enabled, 24 for the id and 8 for the time with its filler: 40. This figure is
   also the distance between showTransition and hideTransition in a scene item. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTransitionView) == 40,
                            "OrvexRuntimeCoreSceneItemTransitionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionView, size) == 0,
                            "OrvexRuntimeCoreSceneItemTransitionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionView, enabled) == 4,
                            "OrvexRuntimeCoreSceneItemTransitionView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionView, transitionId) == 8,
                            "OrvexRuntimeCoreSceneItemTransitionView.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransitionView, durationMs) == 32,
                            "OrvexRuntimeCoreSceneItemTransitionView.durationMs");

/* transformFlags: 1 the transform follows the scene's transform synchronisation, 2 it is
 * locked by a virtual set or multilayer assignment. hasPrivateProperties: the item can
 * carry properties of its own. */
typedef struct OrvexRuntimeCoreSceneItemView
{
    /* One placement of a source in a scene. Where it stands is not here: position, crop and bounds
       are in the layout state rows, one for a layout and an item. */
    uint32_t size;
    uint32_t reserved0;
    /* The text that sceneItemId in the layout states refers to, and that ownerId in a filter node
       refers to when ownerKind is 2 or 6. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView sceneId;
    /* The source shown by this item. Several items may name the same source, so changes to the
       source show in each of them, while the fields below belong to this item. */
    OrvexRuntimeTextView sourceId;
    /* The group the item lies in. isGroupExpanded further down is about an item that is itself
       such a group, so the two fields look in opposite directions. */
    OrvexRuntimeTextView parentGroupId;
    /* Called order here and displayOrder in most other rows, with the same signed 64-bit type. It
       places the item among the items of its scene. */
    int64_t order;
    /* While a source has its spotlight behaviour on, this is what the spotlight makes of the item,
       not what is stored. Writing the value back as the item's setting would turn a passing state
       into a lasting one. */
    uint32_t visible;
    /* A lock on the item as a whole. visibilityLocked at the end of the record is a narrower lock
       of its own, and bit 2 of transformFlags a third one for the transform. */
    uint32_t locked;
    uint32_t hideInMixer;
    uint32_t isGroupExpanded;
    OrvexRuntimeTextView listColor;
    /* The first of five rendering codes from 152 to 172, passed on as numbers. With reserved1 they
       make six words, which brings the embedded showTransition to 176. */
    uint32_t scaleFiltering;
    uint32_t blendingMode;
    uint32_t blendingMethod;
    /* Goes with deinterlacingFieldOrder in the next word, since the mode and the order of fields
       describe one treatment between them. */
    uint32_t deinterlacingMode;
    uint32_t deinterlacingFieldOrder;
    uint32_t reserved1;
    /* Embedded, not pointed to, so its fields are at fixed places in this record: the transition
       id at 176 + 8 = 184 and the time at 176 + 32 = 208. */
    OrvexRuntimeCoreSceneItemTransitionView showTransition;
    /* The same record once more, 40 bytes on, at 216. The transitions for showing and hiding are
       stored separately and may differ in kind, time and whether they are enabled. */
    OrvexRuntimeCoreSceneItemTransitionView hideTransition;
    /* Starts at 216 + 40 = 256, directly after the second embedded transition. It is a different
       grouping from parentGroupId. */
    OrvexRuntimeTextView galleryGroupId;
    uint32_t visualFilterSolo;
    uint32_t soloOriginalFilterEdges;
    /* Two bits that can be set together: 3 means that the transform follows the scene and is
       locked too. Test with a mask, and treat a set bit 2 as a reason not to let the user drag the
       item. */
    uint32_t transformFlags;
    uint32_t reserved2;
    /* An id beside sourceId that names another source, at 296 after four words of 4. Use sourceId
       for what the item shows. */
    OrvexRuntimeTextView sharedSourceId;
    /* Speaks of what the item can have, not of what it has. A 1 does not mean that private
       properties are present. */
    uint32_t hasPrivateProperties;
    uint32_t visibilityLocked;
} OrvexRuntimeCoreSceneItemView;

/* Header and four texts to 104, the order to 112, four words to 128, the colour to 152, six words
   to 176, two transitions of 40 to 256, a text to 280, four words to 296, a text to 320 and two
   words to 328. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemView) == 328, "OrvexRuntimeCoreSceneItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, size) == 0, "OrvexRuntimeCoreSceneItemView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, id) == 8, "OrvexRuntimeCoreSceneItemView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, sceneId) == 32,
                            "OrvexRuntimeCoreSceneItemView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, sourceId) == 56,
                            "OrvexRuntimeCoreSceneItemView.sourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, parentGroupId) == 80,
                            "OrvexRuntimeCoreSceneItemView.parentGroupId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, order) == 104,
                            "OrvexRuntimeCoreSceneItemView.order");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, visible) == 112,
                            "OrvexRuntimeCoreSceneItemView.visible");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, locked) == 116,
                            "OrvexRuntimeCoreSceneItemView.locked");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, hideInMixer) == 120,
                            "OrvexRuntimeCoreSceneItemView.hideInMixer");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, isGroupExpanded) == 124,
                            "OrvexRuntimeCoreSceneItemView.isGroupExpanded");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, listColor) == 128,
                            "OrvexRuntimeCoreSceneItemView.listColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, scaleFiltering) == 152,
                            "OrvexRuntimeCoreSceneItemView.scaleFiltering");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, blendingMode) == 156,
                            "OrvexRuntimeCoreSceneItemView.blendingMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, blendingMethod) == 160,
                            "OrvexRuntimeCoreSceneItemView.blendingMethod");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, deinterlacingMode) == 164,
                            "OrvexRuntimeCoreSceneItemView.deinterlacingMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, deinterlacingFieldOrder) == 168,
                            "OrvexRuntimeCoreSceneItemView.deinterlacingFieldOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, showTransition) == 176,
                            "OrvexRuntimeCoreSceneItemView.showTransition");
/* Equals 176 plus the 40 bytes of showTransition. If the embedded record grew, this check and
   those after it would fail together, which points to the cause. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, hideTransition) == 216,
                            "OrvexRuntimeCoreSceneItemView.hideTransition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, galleryGroupId) == 256,
                            "OrvexRuntimeCoreSceneItemView.galleryGroupId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, visualFilterSolo) == 280,
                            "OrvexRuntimeCoreSceneItemView.visualFilterSolo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, soloOriginalFilterEdges) == 284,
                            "OrvexRuntimeCoreSceneItemView.soloOriginalFilterEdges");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, transformFlags) == 288,
                            "OrvexRuntimeCoreSceneItemView.transformFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, sharedSourceId) == 296,
                            "OrvexRuntimeCoreSceneItemView.sharedSourceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, hasPrivateProperties) == 320,
                            "OrvexRuntimeCoreSceneItemView.hasPrivateProperties");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemView, visibilityLocked) == 324,
                            "OrvexRuntimeCoreSceneItemView.visibilityLocked");

/* Position, scale and turn of an item in one layout. It is embedded in the layout state, where x
   comes to 64 + 8 = 72 and rotationDegrees to 64 + 40 = 104. */
typedef struct OrvexRuntimeCoreSceneItemTransformView
{
    uint32_t size;
    uint32_t reserved0;
    double x;
    double y;
    /* Two scales, so an item may be stretched differently in the two directions; do not take one
       of them for both. */
    double scaleX;
    double scaleY;
    /* In degrees, so convert before passing it to functions that expect radians: 90 becomes about
       1.5708. */
    double rotationDegrees;
} OrvexRuntimeCoreSceneItemTransformView;

/* 8 of header and five doubles of 8: 48. The layout state counts on this figure for the place of
   crop. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemTransformView) == 48,
                            "OrvexRuntimeCoreSceneItemTransformView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, size) == 0,
                            "OrvexRuntimeCoreSceneItemTransformView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, x) == 8,
                            "OrvexRuntimeCoreSceneItemTransformView.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, y) == 16,
                            "OrvexRuntimeCoreSceneItemTransformView.y");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, scaleX) == 24,
                            "OrvexRuntimeCoreSceneItemTransformView.scaleX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, scaleY) == 32,
                            "OrvexRuntimeCoreSceneItemTransformView.scaleY");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemTransformView, rotationDegrees) == 40,
                            "OrvexRuntimeCoreSceneItemTransformView.rotationDegrees");

/* What is cut off an item, one amount for each edge. The order is left, top, right, bottom, and
   the third and fourth are edges too, not a width and a height. */
typedef struct OrvexRuntimeCoreSceneItemCropView
{
    uint32_t size;
    uint32_t reserved0;
    double left;
    double top;
    double right;
    double bottom;
} OrvexRuntimeCoreSceneItemCropView;

/* 8 of header and four doubles: 40. In the layout state the bounds begin 40 bytes after the crop,
   at 112 + 40 = 152. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemCropView) == 40, "OrvexRuntimeCoreSceneItemCropView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropView, size) == 0,
                            "OrvexRuntimeCoreSceneItemCropView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropView, left) == 8,
                            "OrvexRuntimeCoreSceneItemCropView.left");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropView, top) == 16,
                            "OrvexRuntimeCoreSceneItemCropView.top");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropView, right) == 24,
                            "OrvexRuntimeCoreSceneItemCropView.right");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemCropView, bottom) == 32,
                            "OrvexRuntimeCoreSceneItemCropView.bottom");

/* The box that an item is fitted into, with the way of fitting in type and the place within the
   box in alignment. Read width and height in the light of type. */
typedef struct OrvexRuntimeCoreSceneItemBoundsView
{
    uint32_t size;
    /* In the slot after size, so unlike most views this one has its reserved word later, behind
       alignment. */
    uint32_t type;
    /* The alignment inside the bounds. The layout state that embeds this record has another
       alignment field for the item itself. */
    uint32_t alignment;
    /* Closes the gap from 12 to 16, so that the doubles begin on an 8-byte boundary. */
    uint32_t reserved0;
    double width;
    double height;
} OrvexRuntimeCoreSceneItemBoundsView;

/* Four words make 16 bytes and two doubles another 16: 32. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemBoundsView) == 32,
                            "OrvexRuntimeCoreSceneItemBoundsView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsView, size) == 0,
                            "OrvexRuntimeCoreSceneItemBoundsView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsView, type) == 4,
                            "OrvexRuntimeCoreSceneItemBoundsView.type");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsView, alignment) == 8,
                            "OrvexRuntimeCoreSceneItemBoundsView.alignment");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsView, width) == 16,
                            "OrvexRuntimeCoreSceneItemBoundsView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemBoundsView, height) == 24,
                            "OrvexRuntimeCoreSceneItemBoundsView.height");

/* The geometry of one item in one layout, keyed by the two ids. An item in a workspace with two
   layouts can have two rows, and so stand in different places in a landscape and a portrait
   picture. */
typedef struct OrvexRuntimeCoreSceneItemLayoutStateView
{
    uint32_t size;
    uint32_t reserved0;
    /* Half of the key. Look a row up by layoutId and sceneItemId together, as either one alone may
       match several rows. */
    OrvexRuntimeTextView layoutId;
    OrvexRuntimeTextView sceneItemId;
    /* The item's own alignment, at 56. The one for its bounds is inside the embedded record, at
       152 + 8 = 160, and the two must not be mixed. */
    uint32_t alignment;
    uint32_t reserved1;
    /* Three records are embedded here one after the other, each with its own size field, so the
       numbers can be read without following a pointer. */
    OrvexRuntimeCoreSceneItemTransformView transform;
    OrvexRuntimeCoreSceneItemCropView crop;
    OrvexRuntimeCoreSceneItemBoundsView bounds;
} OrvexRuntimeCoreSceneItemLayoutStateView;

/* Header and two ids to 56, alignment with filler to 64, then 48 for the transform to 112, 40 for
   the crop to 152 and 32 for the bounds to 184. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSceneItemLayoutStateView) == 184,
                            "OrvexRuntimeCoreSceneItemLayoutStateView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, size) == 0,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, layoutId) == 8,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.layoutId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, sceneItemId) == 32,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.sceneItemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, alignment) == 56,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.alignment");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, transform) == 64,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.transform");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, crop) == 112,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.crop");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSceneItemLayoutStateView, bounds) == 152,
                            "OrvexRuntimeCoreSceneItemLayoutStateView.bounds");

/* kind: 1 Boolean, 2 Double, 3 text (also Int64 and secret references). */
typedef struct OrvexRuntimeCoreFilterParameterValueView
{
    /* One parameter of a filter with its value, used by filter nodes and by the items of filter
       presets alike. */
    uint32_t size;
    uint32_t reserved0;
    /* Corresponds to the key of a definition in the filter catalog. Range and choices are to be
       found there, as this row has just the value. */
    OrvexRuntimeTextView parameterId;
    /* Numbered differently from a source setting: 2 is Double here and Int64 there, and text is 3
       here and 4 there. A value reader shared between the two would misread them. */
    uint32_t kind;
    uint32_t booleanValue;
    /* Read for kind 2. A whole number is not put here but arrives as text under kind 3, so there
       is no loss of precision in a large Int64. */
    double doubleValue;
    /* Collects what has no field of its own: plain text, an Int64 in digits and the id of a
       secret. The kind does not tell these three apart, so the parameter's definition has to. */
    OrvexRuntimeTextView textValue;
} OrvexRuntimeCoreFilterParameterValueView;

/* 8 of header, 24 for the id, 8 for kind and booleanValue, 8 for the double and 24 for the text:
   72. It is one 8-byte slot shorter than a source setting, which has an int64Value. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterParameterValueView) == 72,
                            "OrvexRuntimeCoreFilterParameterValueView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, size) == 0,
                            "OrvexRuntimeCoreFilterParameterValueView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, parameterId) == 8,
                            "OrvexRuntimeCoreFilterParameterValueView.parameterId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, kind) == 32,
                            "OrvexRuntimeCoreFilterParameterValueView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, booleanValue) == 36,
                            "OrvexRuntimeCoreFilterParameterValueView.booleanValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, doubleValue) == 40,
                            "OrvexRuntimeCoreFilterParameterValueView.doubleValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterParameterValueView, textValue) == 48,
                            "OrvexRuntimeCoreFilterParameterValueView.textValue");

/* ownerKind: 1 source, 2 scene item, 3 scene, 4 audio input, 5 audio bus, 6 scene item
 * with solo visual filters. filterKind: 0 unknown filter, 1 visual, 2 audio. */
typedef struct OrvexRuntimeCoreFilterNodeView
{
    /* A filter in place on some owner, with its parameter values. Owners do not list their
       filters, so the filters of an owner are found by ownerKind and ownerId. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* Says in which table ownerId is to be looked up. Kinds 2 and 6 both mean a scene item but
       form separate sets of filters, the second being the item's solo visual filters. */
    uint32_t ownerKind;
    uint32_t reserved1;
    /* Not unique without ownerKind: a scene item with both ordinary and solo filters has the same
       id under kinds 2 and 6. Compare the two fields together. */
    OrvexRuntimeTextView ownerId;
    /* The sort of filter as a text, while ownerKind and filterKind are numbers. It is what says
       which filter this is; name is what the user sees. */
    OrvexRuntimeTextView nodeKind;
    /* Orders the filters of one owner. As filters work on one another's results, the order bears
       on the outcome and not just on the list. */
    int64_t displayOrder;
    /* A disabled filter keeps its row and its parameters, so it can be switched back on with the
       same values. */
    uint32_t isEnabled;
    uint32_t reserved2;
    /* The values set for this filter, null when there are none. They carry ids and values but no
       ranges, which stay in the catalog. */
    const OrvexRuntimeCoreFilterParameterValueView* parameters;
    uint64_t parameterCount;
    OrvexRuntimeTextView name;
    /* A 0 marks a filter that is not known, for which no definition can be expected. A host should
       still be able to list such a row by its name. */
    uint32_t filterKind;
    uint32_t reserved3;
} OrvexRuntimeCoreFilterNodeView;

/* Header and id to 32, ownerKind with filler to 40, two texts to 88, the order to 96, isEnabled
   with filler to 104, the parameters pair to 120, the name to 144 and filterKind with filler to
   152. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterNodeView) == 152, "OrvexRuntimeCoreFilterNodeView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, size) == 0, "OrvexRuntimeCoreFilterNodeView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, id) == 8, "OrvexRuntimeCoreFilterNodeView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, ownerKind) == 32,
                            "OrvexRuntimeCoreFilterNodeView.ownerKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, ownerId) == 40,
                            "OrvexRuntimeCoreFilterNodeView.ownerId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, nodeKind) == 64,
                            "OrvexRuntimeCoreFilterNodeView.nodeKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, displayOrder) == 88,
                            "OrvexRuntimeCoreFilterNodeView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, isEnabled) == 96,
                            "OrvexRuntimeCoreFilterNodeView.isEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, parameters) == 104,
                            "OrvexRuntimeCoreFilterNodeView.parameters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, parameterCount) == 112,
                            "OrvexRuntimeCoreFilterNodeView.parameterCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, name) == 120,
                            "OrvexRuntimeCoreFilterNodeView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterNodeView, filterKind) == 144,
                            "OrvexRuntimeCoreFilterNodeView.filterKind");

/* One filter as saved in a preset. It has no id, owner or order field, since it is not in use
   anywhere; its place in the preset's array stands for the order. */
typedef struct OrvexRuntimeCoreFilterPresetItemView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView nodeKind;
    /* Saved along with the parameters, so a preset can contain a filter that is switched off. */
    uint32_t enabled;
    uint32_t reserved1;
    /* The same row type as under a filter node, so one routine can read both. The array belongs to
       this item and is null when parameterCount is 0. */
    const OrvexRuntimeCoreFilterParameterValueView* parameters;
    uint64_t parameterCount;
    OrvexRuntimeTextView name;
} OrvexRuntimeCoreFilterPresetItemView;

/* Header and nodeKind to 32, enabled with filler to 40, the parameters pair to 56 and the name to
   80. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterPresetItemView) == 80,
                            "OrvexRuntimeCoreFilterPresetItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, size) == 0,
                            "OrvexRuntimeCoreFilterPresetItemView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, nodeKind) == 8,
                            "OrvexRuntimeCoreFilterPresetItemView.nodeKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, enabled) == 32,
                            "OrvexRuntimeCoreFilterPresetItemView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, parameters) == 40,
                            "OrvexRuntimeCoreFilterPresetItemView.parameters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, parameterCount) == 48,
                            "OrvexRuntimeCoreFilterPresetItemView.parameterCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetItemView, name) == 56,
                            "OrvexRuntimeCoreFilterPresetItemView.name");

/* A saved chain of filters. Two levels hang from it, items and under them parameter values, and
   both are kept by the owner of the workspace record. */
typedef struct OrvexRuntimeCoreFilterPresetView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    /* The sort of owner the chain was made for, in the same field name as on a filter node. There
       is no owner id, because a preset is not tied to one particular owner. */
    uint32_t ownerKind;
    uint32_t reserved1;
    /* Walk these in the order given: the items carry no order number to sort by. */
    const OrvexRuntimeCoreFilterPresetItemView* items;
    uint64_t itemCount;
} OrvexRuntimeCoreFilterPresetView;

/* Header and two texts to 56, ownerKind with filler to 64 and the items pair to 80. That the items
   are 80 bytes as well is a coincidence to keep in mind when checking strides. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreFilterPresetView) == 80, "OrvexRuntimeCoreFilterPresetView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, size) == 0,
                            "OrvexRuntimeCoreFilterPresetView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, id) == 8, "OrvexRuntimeCoreFilterPresetView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, name) == 32,
                            "OrvexRuntimeCoreFilterPresetView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, ownerKind) == 56,
                            "OrvexRuntimeCoreFilterPresetView.ownerKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, items) == 64,
                            "OrvexRuntimeCoreFilterPresetView.items");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreFilterPresetView, itemCount) == 72,
                            "OrvexRuntimeCoreFilterPresetView.itemCount");

/* A saved drawing tool of a collection: which tool, its image, colour, opacity and size. */
typedef struct OrvexRuntimeCoreDrawToolPresetView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    uint32_t tool;
    uint32_t reserved1;
    OrvexRuntimeTextView toolImagePath;
    /* A colour packed in one 32-bit word, whereas brand, list and tab colours are texts. Opacity
       is given again in toolAlphaPercent below. */
    uint32_t toolColorRgba;
    uint32_t reserved2;
    /* A percentage in a double, so half opaque is 50 and not 0.5. */
    double toolAlphaPercent;
    /* A size in pixels and still a double, so fractions are possible; round when drawing and not
       when storing. */
    double toolSizePixels;
} OrvexRuntimeCoreDrawToolPresetView;

/* Header and three texts to 80, tool with filler to 88, the image path to 112, the colour with
   filler to 120 and two doubles to 136. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDrawToolPresetView) == 136,
                            "OrvexRuntimeCoreDrawToolPresetView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, size) == 0,
                            "OrvexRuntimeCoreDrawToolPresetView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, id) == 8,
                            "OrvexRuntimeCoreDrawToolPresetView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, collectionId) == 32,
                            "OrvexRuntimeCoreDrawToolPresetView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, name) == 56,
                            "OrvexRuntimeCoreDrawToolPresetView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, tool) == 80,
                            "OrvexRuntimeCoreDrawToolPresetView.tool");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, toolImagePath) == 88,
                            "OrvexRuntimeCoreDrawToolPresetView.toolImagePath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, toolColorRgba) == 112,
                            "OrvexRuntimeCoreDrawToolPresetView.toolColorRgba");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, toolAlphaPercent) == 120,
                            "OrvexRuntimeCoreDrawToolPresetView.toolAlphaPercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDrawToolPresetView, toolSizePixels) == 128,
                            "OrvexRuntimeCoreDrawToolPresetView.toolSizePixels");

/* ---- Workspace elements: output profiles, render profiles, broadcast accounts,
 * providers and endpoints. */

/* The two secret id fields name where the protected secret store keeps the tokens. */
typedef struct OrvexRuntimeCoreBroadcastAccountView
{
    /* A connected account of a streaming platform. The record is nothing but texts after its
       header, times included, and the tokens appear by the ids of their secrets. */
    uint32_t size;
    uint32_t reserved0;
    /* The text by which an output profile names its account in broadcastAccountId. It is the
       workspace's own id; the platform's id is providerAccountId. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    /* Compare this with the subtype of the broadcast provider rows to find the platform's name and
       protocol. */
    OrvexRuntimeTextView subtype;
    OrvexRuntimeTextView providerAccountId;
    OrvexRuntimeTextView providerAccountHandle;
    OrvexRuntimeTextView providerAccountScope;
    /* An id to look a token up by, and the refresh token has another in the next field. Showing or
       logging these two fields does not reveal a token, but neither do they serve as one in a
       request. */
    OrvexRuntimeTextView providerAccessTokenSecretId;
    OrvexRuntimeTextView providerRefreshTokenSecretId;
    /* A time in text form, so it has to be parsed before it can be compared with the present. The
       same goes for the two times after it. */
    OrvexRuntimeTextView providerAccessTokenExpiresUtc;
    OrvexRuntimeTextView providerLastTokenRefreshUtc;
    /* A time and not a flag. It says since when a new sign-in has been needed, and
       providerLastAuthError next to it holds the error that goes with the account. */
    OrvexRuntimeTextView providerReauthenticationRequiredUtc;
    OrvexRuntimeTextView providerLastAuthError;
} OrvexRuntimeCoreBroadcastAccountView;

/* 8 of header and twelve texts of 24: 8 + 288 = 296. Every field after the header is therefore at
   8 + 24 x n; the last, n = 11, is at 272. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBroadcastAccountView) == 296,
                            "OrvexRuntimeCoreBroadcastAccountView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, size) == 0,
                            "OrvexRuntimeCoreBroadcastAccountView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, id) == 8,
                            "OrvexRuntimeCoreBroadcastAccountView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, name) == 32,
                            "OrvexRuntimeCoreBroadcastAccountView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, subtype) == 56,
                            "OrvexRuntimeCoreBroadcastAccountView.subtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerAccountId) == 80,
                            "OrvexRuntimeCoreBroadcastAccountView.providerAccountId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerAccountHandle) == 104,
                            "OrvexRuntimeCoreBroadcastAccountView.providerAccountHandle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerAccountScope) == 128,
                            "OrvexRuntimeCoreBroadcastAccountView.providerAccountScope");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerAccessTokenSecretId) == 152,
                            "OrvexRuntimeCoreBroadcastAccountView.providerAccessTokenSecretId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerRefreshTokenSecretId) == 176,
                            "OrvexRuntimeCoreBroadcastAccountView.providerRefreshTokenSecretId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerAccessTokenExpiresUtc) == 200,
                            "OrvexRuntimeCoreBroadcastAccountView.providerAccessTokenExpiresUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerLastTokenRefreshUtc) == 224,
                            "OrvexRuntimeCoreBroadcastAccountView.providerLastTokenRefreshUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerReauthenticationRequiredUtc) == 248,
                            "OrvexRuntimeCoreBroadcastAccountView.providerReauthenticationRequiredUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastAccountView, providerLastAuthError) == 272,
                            "OrvexRuntimeCoreBroadcastAccountView.providerLastAuthError");

/* assignmentKind: 1 master, 2 and 3 as stored. */
typedef struct OrvexRuntimeCoreAudioTrackRouteView
{
    /* Says what goes on one audio track of an output. The rows are nested under their output
       profile, so they carry no profile id. */
    uint32_t size;
    /* Placed in the slot after size. Go by this number and not by the position in the array when
       matching a track. */
    uint32_t trackNumber;
    OrvexRuntimeTextView name;
    /* Tells what assignmentId refers to. 1 is the master; the numbers 2 and 3 come through as
       stored. */
    uint32_t assignmentKind;
    uint32_t reserved0;
    OrvexRuntimeTextView assignmentId;
    /* The name of what is assigned, sent along so that a host can show the route without a second
       lookup. */
    OrvexRuntimeTextView assignmentDisplayName;
    /* A delay for this track alone, in milliseconds. The output profile has a streamDelayMs for
       the whole stream. */
    uint32_t delayMs;
    uint32_t reserved1;
} OrvexRuntimeCoreAudioTrackRouteView;

/* Header and name to 32, assignmentKind with filler to 40, two texts to 88 and the delay with
   filler to 96. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAudioTrackRouteView) == 96,
                            "OrvexRuntimeCoreAudioTrackRouteView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, size) == 0,
                            "OrvexRuntimeCoreAudioTrackRouteView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, trackNumber) == 4,
                            "OrvexRuntimeCoreAudioTrackRouteView.trackNumber");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, name) == 8,
                            "OrvexRuntimeCoreAudioTrackRouteView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, assignmentKind) == 32,
                            "OrvexRuntimeCoreAudioTrackRouteView.assignmentKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, assignmentId) == 40,
                            "OrvexRuntimeCoreAudioTrackRouteView.assignmentId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, assignmentDisplayName) == 64,
                            "OrvexRuntimeCoreAudioTrackRouteView.assignmentDisplayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAudioTrackRouteView, delayMs) == 88,
                            "OrvexRuntimeCoreAudioTrackRouteView.delayMs");

/* kind: 1 streaming, 2 recording, 3 monitor, 4 srt, 5 ndi, 6 DeckLink, 8 omt, 9 rist, 10 UDP,
 * 11 TCP and 12 RTP MPEG-TS. feedKind: 1 program, 2 preview, 3 scene, 4 source, 5
 * multiview, 6 and 7 replay channels A and B. streamingProtocol: 1 RTMP, 2 RTMPS, 3 HLS,
 * 4 WHIP, 5 LAN HLS server. */
typedef struct OrvexRuntimeCoreOutputProfileView
{
    /* One output of a collection. Settings for the different kinds are laid side by side in one
       record, so kind has to be read first and the fields of the other kinds left alone. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* The list has no 7, so a table indexed by kind needs a gap between 6 (DeckLink) and 8 (omt).
       The groups with the prefixes srt, decklink, rist and network further down go with particular
       kinds. */
    uint32_t kind;
    /* What the output carries. For 3, 4 and 5 a scene, source or multiview must be named, which
       feedTargetId is there for; program and preview need no further name. */
    uint32_t feedKind;
    OrvexRuntimeTextView feedTargetId;
    /* The record can describe its render settings in three ways: by a render profile, by five
       preset ids and by the direct block at 1560. This code has to do with the choice among them. */
    uint32_t renderSettingsMode;
    uint32_t reserved1;
    /* Refers to a render profile row by renderProfileId. The five preset ids after it have the
       same names and order as those inside a render profile. */
    OrvexRuntimeTextView renderProfileId;
    OrvexRuntimeTextView videoPresetId;
    OrvexRuntimeTextView audioPresetId;
    OrvexRuntimeTextView codecProfileId;
    OrvexRuntimeTextView videoColorProfileId;
    OrvexRuntimeTextView resizePolicyId;
    /* Matches the subtype of a broadcast provider. A provider row has its own streamingProtocol,
       so the two can be compared. */
    OrvexRuntimeTextView broadcastProviderSubtype;
    OrvexRuntimeTextView broadcastAccountId;
    /* A code that makes sense for streaming outputs, kind 1. Note that 5 is a server on the local
       network, where viewers connect to the program, while the others send to a destination. */
    uint32_t streamingProtocol;
    uint32_t reserved2;
    OrvexRuntimeTextView destinationName;
    /* Three separate places for a destination: a name for display, a URL and a path. Which one
       counts depends on the kind of output. */
    OrvexRuntimeTextView targetUrl;
    OrvexRuntimeTextView targetPath;
    OrvexRuntimeTextView secretId;
    /* Opens the recording group, which runs through the folder, the track switches, the file name
       settings and the segmentation up to chunkDurationMinutes. */
    OrvexRuntimeTextView recordingFormat;
    OrvexRuntimeTextView outputFolder;
    /* Video and audio are switched separately, so a recording may hold one without the other. */
    uint32_t recordVideo;
    uint32_t recordAudio;
    uint32_t isoRecordingEnabled;
    uint32_t reserved3;
    OrvexRuntimeTextView isoOutputMode;
    OrvexRuntimeTextView customMuxerSettings;
    /* A pattern for names, not a file name. The three flags after it say how the resulting name
       and file are to be treated. */
    OrvexRuntimeTextView fileNameTemplate;
    uint32_t generateFilenameWithoutSpace;
    /* Decides what happens when the name is already taken. With 1 an earlier recording of the same
       name is lost, so show this setting clearly to the user. */
    uint32_t overwriteIfFileExists;
    uint32_t automaticallyRemuxToMp4;
    /* Read with chunkDurationMinutes: the mode says whether and how a recording is split, and the
       minutes give the length of a part. */
    uint32_t segmentationMode;
    /* In minutes, in contrast to the millisecond fields around it; a part of 15 minutes is 900000
       milliseconds. */
    uint32_t chunkDurationMinutes;
    /* The first field of the SRT group, which goes on to srtExtraArguments. It takes the last word
       of a run that began with generateFilenameWithoutSpace, so no filler precedes srtHost. */
    uint32_t srtMode;
    OrvexRuntimeTextView srtHost;
    uint32_t srtPort;
    uint32_t reserved4;
    OrvexRuntimeTextView srtStreamId;
    /* The length of the key and not the key: the passphrase has no field of its own in this group. */
    uint32_t srtEncryptionKeyLength;
    /* Own latency and that of the peer are two settings, here and in the next word, both in
       milliseconds. */
    uint32_t srtLatencyMs;
    uint32_t srtPeerLatencyMs;
    uint32_t reserved5;
    OrvexRuntimeTextView srtExtraArguments;
    /* Used for monitor outputs, kind 3, together with fullscreen below. */
    OrvexRuntimeTextView monitorId;
    uint32_t fullscreen;
    uint32_t reserved6;
    /* Six texts describe the DeckLink device and its modes. They are texts and not codes, so
       compare them as such and pass them on unchanged. */
    OrvexRuntimeTextView decklinkDeviceName;
    OrvexRuntimeTextView decklinkFormatCode;
    OrvexRuntimeTextView decklinkDuplexMode;
    OrvexRuntimeTextView decklinkSdiLinkMode;
    OrvexRuntimeTextView decklinkSquareDivisionMode;
    OrvexRuntimeTextView decklinkLevelAMode;
    /* Separates no offset from an offset of 0, which the number after it could not do alone. Read
       decklinkTimingOffsetPixels when this is set. */
    uint32_t decklinkHasTimingOffsetPixels;
    uint32_t decklinkTimingOffsetPixels;
    OrvexRuntimeTextView decklinkExtraArguments;
    /* A signed 64-bit number, so values below 0 are possible. It starts at 880, on an 8-byte
       boundary, after the last DeckLink text. */
    int64_t priority;
    uint32_t includeAudio;
    uint32_t reserved7;
    /* Names the device for sound and goes with includeAudio above, which has to be on for sound to
       be part of the output at all. */
    OrvexRuntimeTextView audioOutputDeviceId;
    OrvexRuntimeTextView alphaChannelMode;
    /* The single array in this record; the other fields are values and texts. Its rows are 96
       bytes long, and the pointer is null without routes. */
    const OrvexRuntimeCoreAudioTrackRouteView* audioTrackRoutes;
    uint64_t audioTrackRouteCount;
    /* Switch, length and behaviour on reconnecting are three words, so the delay in milliseconds
       can be kept while the switch is off. */
    uint32_t streamDelayEnabled;
    uint32_t streamDelayMs;
    uint32_t preserveStreamDelayOnReconnect;
    /* Opens a second set of recording settings for a copy made during a broadcast: folder, format,
       name pattern, segmentation and chunk length. They are separate from the recording fields
       above and may hold other values. */
    uint32_t broadcastBackupRecordingEnabled;
    OrvexRuntimeTextView broadcastBackupRecordingFolder;
    OrvexRuntimeTextView broadcastBackupRecordingFormat;
    /* Says whether the name is made automatically; the pattern in broadcastBackupFileNameTemplate
       stays in the record either way. */
    uint32_t broadcastBackupAutomaticFileName;
    uint32_t reserved8;
    OrvexRuntimeTextView broadcastBackupFileNameTemplate;
    uint32_t broadcastBackupSegmentationMode;
    uint32_t broadcastBackupChunkDurationMinutes;
    /* Nine texts from here describe the event chosen for this output, copied into the profile so
       that they can be shown without asking the platform.
       orvex_runtime_broadcast_clear_output_profile_event clears the selection. */
    OrvexRuntimeTextView broadcastEventId;
    OrvexRuntimeTextView broadcastEventTitle;
    OrvexRuntimeTextView broadcastEventDescription;
    /* A time in text form, as is broadcastEventSelectedAtUtc. The first says when the event is due
       and the second when it was chosen here. */
    OrvexRuntimeTextView broadcastEventScheduledStartUtc;
    OrvexRuntimeTextView broadcastEventStatus;
    OrvexRuntimeTextView broadcastEventPrivacyStatus;
    OrvexRuntimeTextView broadcastEventCategoryId;
    OrvexRuntimeTextView broadcastEventThumbnailUrl;
    OrvexRuntimeTextView broadcastEventSelectedAtUtc;
    /* For NDI outputs, kind 5, and stands alone between the broadcast event and the network
       settings. */
    OrvexRuntimeTextView ndiGroups;
    /* The network group is not in one piece: the family, the bind address and the no-delay flag
       come first, then the rist fields, then networkMode and the rest. */
    uint32_t networkIpFamily;
    uint32_t reserved9;
    OrvexRuntimeTextView networkBindIpAddress;
    /* Named after the TCP option that sends small pieces at once instead of gathering them, so it
       concerns TCP and has no meaning for UDP. */
    uint32_t networkTcpNoDelay;
    uint32_t reserved10;
    /* The RIST group: host, port, profile, buffer and the other words up to
       ristEncryptionKeyLength. They go with kind 9. */
    OrvexRuntimeTextView ristHost;
    uint32_t ristPort;
    uint32_t ristProfile;
    /* A time in milliseconds, whereas ristFifoSize and ristPacketSize next to it are sizes. Keep
       the units apart when the values are shown. */
    uint32_t ristBufferMs;
    uint32_t ristFifoSize;
    uint32_t ristPacketSize;
    uint32_t ristEncryptionKeyLength;
    /* Takes up the network group again after the RIST fields, at 1392. networkHost and the ports
       after it belong to the kinds 10, 11 and 12. */
    uint32_t networkMode;
    uint32_t reserved11;
    OrvexRuntimeTextView networkHost;
    /* The first of four ports: the remote one, the local one, and the same pair for RTCP. RTCP is
       the control protocol that accompanies RTP, so the second pair is of use for kind 12. */
    uint32_t networkPort;
    uint32_t networkLocalPort;
    uint32_t networkRtcpPort;
    uint32_t networkLocalRtcpPort;
    uint32_t networkPacketSize;
    /* In bytes, as the name says; networkPacketSize before it is a size too, while the two
       timeouts below are in milliseconds. */
    uint32_t networkBufferSizeBytes;
    /* The time to live of an IP packet is an 8-bit field that counts routers, so it ranges up to
       255 although 32 bits are kept here. */
    uint32_t networkTtl;
    /* The differentiated services code point takes 6 bits in the IP header, so sensible values are
       0 to 63 although the field is wider. */
    uint32_t networkDscp;
    /* Two separate limits: this one for connecting out and networkListenTimeoutMs for waiting for
       the other side. Which of them applies depends on the role the output takes. */
    uint32_t networkConnectTimeoutMs;
    uint32_t networkListenTimeoutMs;
    uint32_t networkTcpKeepAlive;
    uint32_t reserved12;
    /* Begins a group of five fields with the same prefix: this text at 1472 and four words from
       1496, ending at 1512. */
    OrvexRuntimeTextView zadoRudBindAddress;
    uint32_t zadoRudPort;
    uint32_t zadoRudSegmentDurationSeconds;
    uint32_t zadoRudPlaylistSegmentCount;
    uint32_t zadoRudMaximumClients;
    /* Manual and automatic marking are switched separately. The six autoMarkOn words that follow
       name the occasions for automatic marking, so they matter when autoMarkingEnabled is set. */
    uint32_t manualMarkingEnabled;
    uint32_t autoMarkingEnabled;
    uint32_t autoMarkOnMotionTemplate;
    uint32_t autoMarkOnPlatformChat;
    uint32_t autoMarkOnZoom;
    uint32_t autoMarkOnDraw;
    uint32_t autoMarkOnDynamicImage;
    uint32_t autoMarkOnDynamicVideo;
    /* Time to keep before and after a mark, in milliseconds, in this word and the next. With 2000
       and 3000, a mark at 10 seconds covers the stretch from 8 to 13 seconds. */
    uint32_t markingBeginningBufferMs;
    uint32_t markingEndBufferMs;
    /* A single flag with a filler word, which brings the direct block to 1560. */
    uint32_t hasReclaimProfile;
    uint32_t reserved13;
    /* The same block as in a layout and in a render profile. Its inner distances agree as well:
       from directSections to directResizeDetails it is 112 bytes in each of the three records. */
    uint32_t directSections;
    uint32_t directWidth;
    uint32_t directHeight;
    uint32_t directFrameRate;
    OrvexRuntimeTextView directVideoDetails;
    OrvexRuntimeTextView directAudioDetails;
    OrvexRuntimeTextView directCodecDetails;
    OrvexRuntimeTextView directColorDetails;
    OrvexRuntimeTextView directResizeDetails;
} OrvexRuntimeCoreOutputProfileView;

/* The last text starts at 1672 and ends at 1696. With a record of this length a new field in the
   middle moves a great many offsets, and the checks that fail first show where the shift begins. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreOutputProfileView) == 1696,
                            "OrvexRuntimeCoreOutputProfileView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, id) == 8,
                            "OrvexRuntimeCoreOutputProfileView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, collectionId) == 32,
                            "OrvexRuntimeCoreOutputProfileView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, name) == 56,
                            "OrvexRuntimeCoreOutputProfileView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, kind) == 80,
                            "OrvexRuntimeCoreOutputProfileView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, feedKind) == 84,
                            "OrvexRuntimeCoreOutputProfileView.feedKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, feedTargetId) == 88,
                            "OrvexRuntimeCoreOutputProfileView.feedTargetId");
/* Stands alone on its slot, so a filler follows and the seven ids from renderProfileId run from
   120 on. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, renderSettingsMode) == 112,
                            "OrvexRuntimeCoreOutputProfileView.renderSettingsMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, renderProfileId) == 120,
                            "OrvexRuntimeCoreOutputProfileView.renderProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, videoPresetId) == 144,
                            "OrvexRuntimeCoreOutputProfileView.videoPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, audioPresetId) == 168,
                            "OrvexRuntimeCoreOutputProfileView.audioPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, codecProfileId) == 192,
                            "OrvexRuntimeCoreOutputProfileView.codecProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, videoColorProfileId) == 216,
                            "OrvexRuntimeCoreOutputProfileView.videoColorProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, resizePolicyId) == 240,
                            "OrvexRuntimeCoreOutputProfileView.resizePolicyId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastProviderSubtype) == 264,
                            "OrvexRuntimeCoreOutputProfileView.broadcastProviderSubtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastAccountId) == 288,
                            "OrvexRuntimeCoreOutputProfileView.broadcastAccountId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, streamingProtocol) == 312,
                            "OrvexRuntimeCoreOutputProfileView.streamingProtocol");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, destinationName) == 320,
                            "OrvexRuntimeCoreOutputProfileView.destinationName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, targetUrl) == 344,
                            "OrvexRuntimeCoreOutputProfileView.targetUrl");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, targetPath) == 368,
                            "OrvexRuntimeCoreOutputProfileView.targetPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, secretId) == 392,
                            "OrvexRuntimeCoreOutputProfileView.secretId");
/* Follows four texts about the destination, from destinationName at 320 to secretId at 392: 320 +
   4 x 24 = 416. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, recordingFormat) == 416,
                            "OrvexRuntimeCoreOutputProfileView.recordingFormat");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, outputFolder) == 440,
                            "OrvexRuntimeCoreOutputProfileView.outputFolder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, recordVideo) == 464,
                            "OrvexRuntimeCoreOutputProfileView.recordVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, recordAudio) == 468,
                            "OrvexRuntimeCoreOutputProfileView.recordAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, isoRecordingEnabled) == 472,
                            "OrvexRuntimeCoreOutputProfileView.isoRecordingEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, isoOutputMode) == 480,
                            "OrvexRuntimeCoreOutputProfileView.isoOutputMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, customMuxerSettings) == 504,
                            "OrvexRuntimeCoreOutputProfileView.customMuxerSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, fileNameTemplate) == 528,
                            "OrvexRuntimeCoreOutputProfileView.fileNameTemplate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, generateFilenameWithoutSpace) == 552,
                            "OrvexRuntimeCoreOutputProfileView.generateFilenameWithoutSpace");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, overwriteIfFileExists) == 556,
                            "OrvexRuntimeCoreOutputProfileView.overwriteIfFileExists");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, automaticallyRemuxToMp4) == 560,
                            "OrvexRuntimeCoreOutputProfileView.automaticallyRemuxToMp4");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, segmentationMode) == 564,
                            "OrvexRuntimeCoreOutputProfileView.segmentationMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, chunkDurationMinutes) == 568,
                            "OrvexRuntimeCoreOutputProfileView.chunkDurationMinutes");
/* The sixth word after fileNameTemplate: 552 + 5 x 4 = 572. It belongs to the SRT group in meaning
   but fills the recording group's last slot. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtMode) == 572,
                            "OrvexRuntimeCoreOutputProfileView.srtMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtHost) == 576,
                            "OrvexRuntimeCoreOutputProfileView.srtHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtPort) == 600,
                            "OrvexRuntimeCoreOutputProfileView.srtPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtStreamId) == 608,
                            "OrvexRuntimeCoreOutputProfileView.srtStreamId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtEncryptionKeyLength) == 632,
                            "OrvexRuntimeCoreOutputProfileView.srtEncryptionKeyLength");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtLatencyMs) == 636,
                            "OrvexRuntimeCoreOutputProfileView.srtLatencyMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtPeerLatencyMs) == 640,
                            "OrvexRuntimeCoreOutputProfileView.srtPeerLatencyMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, srtExtraArguments) == 648,
                            "OrvexRuntimeCoreOutputProfileView.srtExtraArguments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, monitorId) == 672,
                            "OrvexRuntimeCoreOutputProfileView.monitorId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, fullscreen) == 696,
                            "OrvexRuntimeCoreOutputProfileView.fullscreen");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkDeviceName) == 704,
                            "OrvexRuntimeCoreOutputProfileView.decklinkDeviceName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkFormatCode) == 728,
                            "OrvexRuntimeCoreOutputProfileView.decklinkFormatCode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkDuplexMode) == 752,
                            "OrvexRuntimeCoreOutputProfileView.decklinkDuplexMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkSdiLinkMode) == 776,
                            "OrvexRuntimeCoreOutputProfileView.decklinkSdiLinkMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkSquareDivisionMode) == 800,
                            "OrvexRuntimeCoreOutputProfileView.decklinkSquareDivisionMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkLevelAMode) == 824,
                            "OrvexRuntimeCoreOutputProfileView.decklinkLevelAMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkHasTimingOffsetPixels) == 848,
                            "OrvexRuntimeCoreOutputProfileView.decklinkHasTimingOffsetPixels");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkTimingOffsetPixels) == 852,
                            "OrvexRuntimeCoreOutputProfileView.decklinkTimingOffsetPixels");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, decklinkExtraArguments) == 856,
                            "OrvexRuntimeCoreOutputProfileView.decklinkExtraArguments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, priority) == 880,
                            "OrvexRuntimeCoreOutputProfileView.priority");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, includeAudio) == 888,
                            "OrvexRuntimeCoreOutputProfileView.includeAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, audioOutputDeviceId) == 896,
                            "OrvexRuntimeCoreOutputProfileView.audioOutputDeviceId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, alphaChannelMode) == 920,
                            "OrvexRuntimeCoreOutputProfileView.alphaChannelMode");
/* 8 bytes for the pointer and 8 for the count at 952, after which the delay words begin at 960. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, audioTrackRoutes) == 944,
                            "OrvexRuntimeCoreOutputProfileView.audioTrackRoutes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, audioTrackRouteCount) == 952,
                            "OrvexRuntimeCoreOutputProfileView.audioTrackRouteCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, streamDelayEnabled) == 960,
                            "OrvexRuntimeCoreOutputProfileView.streamDelayEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, streamDelayMs) == 964,
                            "OrvexRuntimeCoreOutputProfileView.streamDelayMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, preserveStreamDelayOnReconnect) == 968,
                            "OrvexRuntimeCoreOutputProfileView.preserveStreamDelayOnReconnect");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupRecordingEnabled) == 972,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupRecordingEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupRecordingFolder) == 976,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupRecordingFolder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupRecordingFormat) == 1000,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupRecordingFormat");
/* One word and a filler between two texts: the format ends at 1000 + 24 = 1024 and the template
   begins at 1032. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupAutomaticFileName) == 1024,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupAutomaticFileName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupFileNameTemplate) == 1032,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupFileNameTemplate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupSegmentationMode) == 1056,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupSegmentationMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastBackupChunkDurationMinutes) == 1060,
                            "OrvexRuntimeCoreOutputProfileView.broadcastBackupChunkDurationMinutes");
/* The first of nine texts, 24 bytes apart. The ninth, broadcastEventSelectedAtUtc, is at 1064 + 8
   x 24 = 1256 and ends at 1280. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventId) == 1064,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventTitle) == 1088,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventTitle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventDescription) == 1112,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventDescription");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventScheduledStartUtc) == 1136,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventScheduledStartUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventStatus) == 1160,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventStatus");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventPrivacyStatus) == 1184,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventPrivacyStatus");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventCategoryId) == 1208,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventCategoryId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventThumbnailUrl) == 1232,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventThumbnailUrl");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, broadcastEventSelectedAtUtc) == 1256,
                            "OrvexRuntimeCoreOutputProfileView.broadcastEventSelectedAtUtc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ndiGroups) == 1280,
                            "OrvexRuntimeCoreOutputProfileView.ndiGroups");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkIpFamily) == 1304,
                            "OrvexRuntimeCoreOutputProfileView.networkIpFamily");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkBindIpAddress) == 1312,
                            "OrvexRuntimeCoreOutputProfileView.networkBindIpAddress");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkTcpNoDelay) == 1336,
                            "OrvexRuntimeCoreOutputProfileView.networkTcpNoDelay");
/* Splits the network fields: those before it end at 1344 and the group goes on at 1392, after 48
   bytes of RIST settings. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristHost) == 1344,
                            "OrvexRuntimeCoreOutputProfileView.ristHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristPort) == 1368,
                            "OrvexRuntimeCoreOutputProfileView.ristPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristProfile) == 1372,
                            "OrvexRuntimeCoreOutputProfileView.ristProfile");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristBufferMs) == 1376,
                            "OrvexRuntimeCoreOutputProfileView.ristBufferMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristFifoSize) == 1380,
                            "OrvexRuntimeCoreOutputProfileView.ristFifoSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristPacketSize) == 1384,
                            "OrvexRuntimeCoreOutputProfileView.ristPacketSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, ristEncryptionKeyLength) == 1388,
                            "OrvexRuntimeCoreOutputProfileView.ristEncryptionKeyLength");
/* Takes 1392 to 1396 with a filler after it, directly behind ristEncryptionKeyLength at 1388. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkMode) == 1392,
                            "OrvexRuntimeCoreOutputProfileView.networkMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkHost) == 1400,
                            "OrvexRuntimeCoreOutputProfileView.networkHost");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkPort) == 1424,
                            "OrvexRuntimeCoreOutputProfileView.networkPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkLocalPort) == 1428,
                            "OrvexRuntimeCoreOutputProfileView.networkLocalPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkRtcpPort) == 1432,
                            "OrvexRuntimeCoreOutputProfileView.networkRtcpPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkLocalRtcpPort) == 1436,
                            "OrvexRuntimeCoreOutputProfileView.networkLocalRtcpPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkPacketSize) == 1440,
                            "OrvexRuntimeCoreOutputProfileView.networkPacketSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkBufferSizeBytes) == 1444,
                            "OrvexRuntimeCoreOutputProfileView.networkBufferSizeBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkTtl) == 1448,
                            "OrvexRuntimeCoreOutputProfileView.networkTtl");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkDscp) == 1452,
                            "OrvexRuntimeCoreOutputProfileView.networkDscp");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkConnectTimeoutMs) == 1456,
                            "OrvexRuntimeCoreOutputProfileView.networkConnectTimeoutMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkListenTimeoutMs) == 1460,
                            "OrvexRuntimeCoreOutputProfileView.networkListenTimeoutMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, networkTcpKeepAlive) == 1464,
                            "OrvexRuntimeCoreOutputProfileView.networkTcpKeepAlive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, zadoRudBindAddress) == 1472,
                            "OrvexRuntimeCoreOutputProfileView.zadoRudBindAddress");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, zadoRudPort) == 1496,
                            "OrvexRuntimeCoreOutputProfileView.zadoRudPort");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, zadoRudSegmentDurationSeconds) == 1500,
                            "OrvexRuntimeCoreOutputProfileView.zadoRudSegmentDurationSeconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, zadoRudPlaylistSegmentCount) == 1504,
                            "OrvexRuntimeCoreOutputProfileView.zadoRudPlaylistSegmentCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, zadoRudMaximumClients) == 1508,
                            "OrvexRuntimeCoreOutputProfileView.zadoRudMaximumClients");
/* The tail of the record is tested word by word from here: ten marking words from 1512 to 1552,
   then hasReclaimProfile. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, manualMarkingEnabled) == 1512,
                            "OrvexRuntimeCoreOutputProfileView.manualMarkingEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkingEnabled) == 1516,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkingEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnMotionTemplate) == 1520,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnMotionTemplate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnPlatformChat) == 1524,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnPlatformChat");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnZoom) == 1528,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnZoom");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnDraw) == 1532,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnDraw");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnDynamicImage) == 1536,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnDynamicImage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, autoMarkOnDynamicVideo) == 1540,
                            "OrvexRuntimeCoreOutputProfileView.autoMarkOnDynamicVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, markingBeginningBufferMs) == 1544,
                            "OrvexRuntimeCoreOutputProfileView.markingBeginningBufferMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, markingEndBufferMs) == 1548,
                            "OrvexRuntimeCoreOutputProfileView.markingEndBufferMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, hasReclaimProfile) == 1552,
                            "OrvexRuntimeCoreOutputProfileView.hasReclaimProfile");
/* Just the first and last fields of the direct block are tested here. The ones between follow from
   them: four words to 1576 and four texts of 24 to 1672. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, directSections) == 1560,
                            "OrvexRuntimeCoreOutputProfileView.directSections");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreOutputProfileView, directResizeDetails) == 1672,
                            "OrvexRuntimeCoreOutputProfileView.directResizeDetails");

/* canEdit and canDelete: whether the profile may be edited and deleted; when not, the
 * block reason keys are the localization keys of why. */
typedef struct OrvexRuntimeCoreRenderProfileView
{
    /* A named set of render settings for outputs, with its presets and direct block, and with the
       answer to whether the user may change it. */
    uint32_t size;
    uint32_t reserved0;
    /* Called renderProfileId and not id, the same name as the field of an output profile that
       refers to it. */
    OrvexRuntimeTextView renderProfileId;
    OrvexRuntimeTextView name;
    /* Five preset ids, each to be looked up among the preset options under its own presetKind: 2
       for video up to 6 for resize. */
    OrvexRuntimeTextView videoPresetId;
    OrvexRuntimeTextView audioPresetId;
    OrvexRuntimeTextView codecProfileId;
    OrvexRuntimeTextView videoColorProfileId;
    OrvexRuntimeTextView resizePolicyId;
    /* Together with targetOutputKind and targetSubtype this narrows down which outputs the profile
       is meant for. The preset options carry the same three fields. */
    uint32_t scope;
    uint32_t targetOutputKind;
    OrvexRuntimeTextView targetSubtype;
    uint32_t qualityTier;
    /* Marks the profile to take when none has been chosen. It is a separate flag from builtIn, so
       a default need not be one that comes with the program. */
    uint32_t isDefault;
    uint32_t builtIn;
    /* Worked out by the runtime, so a host should go by this and canDelete and not guess from
       builtIn. The two may differ, for instance when editing is possible and deleting is not. */
    uint32_t canEdit;
    uint32_t canDelete;
    uint32_t reserved1;
    /* A key and not a sentence: look it up in the interface language before showing it. Use it
       when canEdit is 0, and deleteBlockReasonKey when canDelete is 0. */
    OrvexRuntimeTextView editBlockReasonKey;
    OrvexRuntimeTextView deleteBlockReasonKey;
    /* Bits as in a layout: with 3, the video and audio sections are given directly and the
       remaining three come from the preset ids above. */
    uint32_t directSections;
    uint32_t directWidth;
    uint32_t directHeight;
    uint32_t directFrameRate;
    OrvexRuntimeTextView directVideoDetails;
    OrvexRuntimeTextView directAudioDetails;
    OrvexRuntimeTextView directCodecDetails;
    OrvexRuntimeTextView directColorDetails;
    OrvexRuntimeTextView directResizeDetails;
} OrvexRuntimeCoreRenderProfileView;

/* Header and seven texts to 176, two words to 184, the subtype to 208, six words to 232, two
   reason keys to 280, four words to 296 and five texts to 416. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreRenderProfileView) == 416, "OrvexRuntimeCoreRenderProfileView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, size) == 0,
                            "OrvexRuntimeCoreRenderProfileView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, renderProfileId) == 8,
                            "OrvexRuntimeCoreRenderProfileView.renderProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, name) == 32,
                            "OrvexRuntimeCoreRenderProfileView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, videoPresetId) == 56,
                            "OrvexRuntimeCoreRenderProfileView.videoPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, audioPresetId) == 80,
                            "OrvexRuntimeCoreRenderProfileView.audioPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, codecProfileId) == 104,
                            "OrvexRuntimeCoreRenderProfileView.codecProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, videoColorProfileId) == 128,
                            "OrvexRuntimeCoreRenderProfileView.videoColorProfileId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, resizePolicyId) == 152,
                            "OrvexRuntimeCoreRenderProfileView.resizePolicyId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, scope) == 176,
                            "OrvexRuntimeCoreRenderProfileView.scope");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, targetOutputKind) == 180,
                            "OrvexRuntimeCoreRenderProfileView.targetOutputKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, targetSubtype) == 184,
                            "OrvexRuntimeCoreRenderProfileView.targetSubtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, qualityTier) == 208,
                            "OrvexRuntimeCoreRenderProfileView.qualityTier");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, isDefault) == 212,
                            "OrvexRuntimeCoreRenderProfileView.isDefault");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, builtIn) == 216,
                            "OrvexRuntimeCoreRenderProfileView.builtIn");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, canEdit) == 220,
                            "OrvexRuntimeCoreRenderProfileView.canEdit");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, canDelete) == 224,
                            "OrvexRuntimeCoreRenderProfileView.canDelete");
/* canDelete ends at 228 and a filler follows, so the first reason key starts at 232. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, editBlockReasonKey) == 232,
                            "OrvexRuntimeCoreRenderProfileView.editBlockReasonKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, deleteBlockReasonKey) == 256,
                            "OrvexRuntimeCoreRenderProfileView.deleteBlockReasonKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directSections) == 280,
                            "OrvexRuntimeCoreRenderProfileView.directSections");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directWidth) == 284,
                            "OrvexRuntimeCoreRenderProfileView.directWidth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directHeight) == 288,
                            "OrvexRuntimeCoreRenderProfileView.directHeight");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directFrameRate) == 292,
                            "OrvexRuntimeCoreRenderProfileView.directFrameRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directVideoDetails) == 296,
                            "OrvexRuntimeCoreRenderProfileView.directVideoDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directAudioDetails) == 320,
                            "OrvexRuntimeCoreRenderProfileView.directAudioDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directCodecDetails) == 344,
                            "OrvexRuntimeCoreRenderProfileView.directCodecDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directColorDetails) == 368,
                            "OrvexRuntimeCoreRenderProfileView.directColorDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreRenderProfileView, directResizeDetails) == 392,
                            "OrvexRuntimeCoreRenderProfileView.directResizeDetails");

/* A streaming platform that can be chosen for an output, taken from the catalog. It has no id
   field, and subtype does that duty: accounts, endpoints and output profiles name the provider by
   it. */
typedef struct OrvexRuntimeCoreBroadcastProviderView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView subtype;
    OrvexRuntimeTextView displayName;
    /* Groups several providers under one heading. Group by this key and show familyName, since the
       name is meant for reading and not for comparing. */
    OrvexRuntimeTextView familyKey;
    OrvexRuntimeTextView familyName;
    /* Numbered as streamingProtocol in an output profile: 1 RTMP, 2 RTMPS, 3 HLS, 4 WHIP, 5 LAN
       HLS server. */
    uint32_t streamingProtocol;
    /* Tells whether the provider works through a connected account. accountCustomEndpoint after it
       is about endpoints in that case, so read this flag first. */
    uint32_t accountBased;
    uint32_t accountCustomEndpoint;
    uint32_t reserved1;
    /* Advice for the user in words, kept apart from the settings; nothing in it is meant to be
       parsed. */
    OrvexRuntimeTextView encoderGuidance;
} OrvexRuntimeCoreBroadcastProviderView;

/* Header and four texts to 104, three words with a filler to 120 and the guidance text to 144. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBroadcastProviderView) == 144,
                            "OrvexRuntimeCoreBroadcastProviderView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, size) == 0,
                            "OrvexRuntimeCoreBroadcastProviderView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, subtype) == 8,
                            "OrvexRuntimeCoreBroadcastProviderView.subtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, displayName) == 32,
                            "OrvexRuntimeCoreBroadcastProviderView.displayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, familyKey) == 56,
                            "OrvexRuntimeCoreBroadcastProviderView.familyKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, familyName) == 80,
                            "OrvexRuntimeCoreBroadcastProviderView.familyName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, streamingProtocol) == 104,
                            "OrvexRuntimeCoreBroadcastProviderView.streamingProtocol");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, accountBased) == 108,
                            "OrvexRuntimeCoreBroadcastProviderView.accountBased");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, accountCustomEndpoint) == 112,
                            "OrvexRuntimeCoreBroadcastProviderView.accountCustomEndpoint");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastProviderView, encoderGuidance) == 120,
                            "OrvexRuntimeCoreBroadcastProviderView.encoderGuidance");

/* One address to which a provider's stream can be sent. A provider may have several rows, tied to
   it by providerSubtype, and isDefault marks the one to start with. */
typedef struct OrvexRuntimeCoreBroadcastEndpointView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView providerSubtype;
    /* Distinguishes the endpoints of one provider. Use it with providerSubtype, since two
       providers might choose the same endpoint id. */
    OrvexRuntimeTextView endpointId;
    OrvexRuntimeTextView displayName;
    OrvexRuntimeTextView url;
    uint32_t isDefault;
    /* Separate from isDefault: this flag is for the row where the address is the user's own, so
       its url need not hold a ready address. */
    uint32_t isCustom;
} OrvexRuntimeCoreBroadcastEndpointView;

/* Header, four texts and two flags: 8 + 96 + 8 = 112. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBroadcastEndpointView) == 112,
                            "OrvexRuntimeCoreBroadcastEndpointView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, size) == 0,
                            "OrvexRuntimeCoreBroadcastEndpointView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, providerSubtype) == 8,
                            "OrvexRuntimeCoreBroadcastEndpointView.providerSubtype");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, endpointId) == 32,
                            "OrvexRuntimeCoreBroadcastEndpointView.endpointId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, displayName) == 56,
                            "OrvexRuntimeCoreBroadcastEndpointView.displayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, url) == 80,
                            "OrvexRuntimeCoreBroadcastEndpointView.url");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, isDefault) == 104,
                            "OrvexRuntimeCoreBroadcastEndpointView.isDefault");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBroadcastEndpointView, isCustom) == 108,
                            "OrvexRuntimeCoreBroadcastEndpointView.isCustom");

/* ---- Transition settings and layout arguments ------------------------------------------ */

/* The settings of a shader transition; embedded in larger records, so no size of its
 * own. preset: 1 to 17. The two colours must not be null. */
typedef struct OrvexRuntimeCoreShaderTransitionSettings
{
    /* The first field, at 0, because an embedded record has no size in front. A reader must not
       take this number for a size. */
    uint32_t preset;
    uint32_t reserved0;
    /* The three swap doubles and swapBackgroundColor go together, then come pageColor and
       pageTransparency, then the pixel group. preset tells which of the groups is in use. */
    double swapReflection;
    double swapPerspective;
    double swapDepth;
    /* Signed, in contrast to the unsigned words around it, and followed by a filler because the
       pointers need an 8-byte boundary. */
    int32_t diffuseSamples;
    uint32_t reserved1;
    /* A plain character pointer of 8 bytes, not a text view of 24. It must not be null even when
       the chosen preset has no use for a background colour. */
    const OrvexRuntimeChar16* swapBackgroundColor;
    const OrvexRuntimeChar16* pageColor;
    double pageTransparency;
    double pixelPower;
    /* Two coordinates that give one point; take both from the same record. */
    double pixelCenterX;
    double pixelCenterY;
    double zoomStrength;
} OrvexRuntimeCoreShaderTransitionSettings;

/* The settings of a browser transition; embedded, no size of its own. The three texts
 * must not be null; frameRate 1 to 120, pagePermissionLevel 0 to 5, matteLayout 0 to 2,
 * transitionPointType 0 (percentage) or 1 (time), the percents 0 to 100,
 * transitionPointMs at most 30000, audioFadeStyle 0 or 1, audioMonitoring 0 to 2, every
 * flag 0 or 1. */
typedef struct OrvexRuntimeCoreBrowserTransitionSettings
{
    /* Chooses between url and localFilePath. The one not chosen must still point to a text, as
       none of the three texts may be null. */
    uint32_t localFile;
    uint32_t reserved0;
    const OrvexRuntimeChar16* url;
    const OrvexRuntimeChar16* localFilePath;
    const OrvexRuntimeChar16* customCss;
    /* frameRate counts when this is 1. The range of 1 to 120 is stated for frameRate without
       regard to this flag, so keep a valid number there even when it is off. */
    uint32_t useCustomFrameRate;
    uint32_t frameRate;
    uint32_t shutdownWhenNotVisible;
    uint32_t refreshWhenSceneBecomesActive;
    /* A level from 0 to 5 and not a flag, at 48 between flag words. */
    uint32_t pagePermissionLevel;
    uint32_t controlAudioViaMixer;
    /* invertMatteColors and matteLayout further on belong to this switch. The matte layouts here
       run from 0 to 2, whereas the stinger's list also has 4 (mask). */
    uint32_t trackMatteEnabled;
    uint32_t matteLayout;
    uint32_t invertMatteColors;
    /* With 0 the point is read from transitionPointPercent, with 1 from transitionPointMs. Both
       are stored and must be in range, but just one applies. */
    uint32_t transitionPointType;
    double transitionPointPercent;
    /* At most 30000, which is 30 seconds. Used when transitionPointType is 1. */
    uint32_t transitionPointMs;
    uint32_t audioFadeStyle;
    /* A percentage from 0 to 100, so full volume is 100 and louder than the original is not
       possible. */
    double audioVolumePercent;
    uint32_t audioMonitoring;
    uint32_t reserved1;
} OrvexRuntimeCoreBrowserTransitionSettings;

/* The settings of a move transition. Easings 0 to 3, easing functions 0 to 9,
 * transition types 0 to 4, positions 0 to 15, scaleType 0 to 2; every double finite. */
typedef struct OrvexRuntimeCoreMoveTransitionSettings
{
    /* Has a size although it is embedded in saved transitions and in automatic switcher items,
       unlike the shader and browser settings next to it there. */
    uint32_t size; /* 168 */
    uint32_t reserved0;
    /* A double at 8, right after the header. As with the other doubles of this record, a NaN or an
       infinity is out of bounds. */
    double switchPointPercent;
    /* Many settings come in threes: for items found in both scenes (matched), in the new one alone
       (appearing) and in the old one alone (disappearing). The order is the same in each set of
       three. */
    uint32_t matchedEasing;
    uint32_t appearingEasing;
    uint32_t disappearingEasing;
    /* Runs from 0 to 9, while the easing words before it go up to 3. The two are separate choices,
       so do not use one table for both. */
    uint32_t matchedEasingFunction;
    uint32_t appearingEasingFunction;
    uint32_t disappearingEasingFunction;
    uint32_t matchedTransitionType;
    uint32_t appearingTransitionType;
    uint32_t disappearingTransitionType;
    /* Positions exist for appearing and disappearing items and not for matched ones, which already
       have a place in both scenes to move between. */
    uint32_t appearingPosition;
    uint32_t disappearingPosition;
    uint32_t reserved1;
    /* Coordinates for items that come in; the pair for leaving items follows. They go with the
       position words above, where a place of one's own can be chosen. */
    double appearingCustomX;
    double appearingCustomY;
    double disappearingCustomX;
    double disappearingCustomY;
    uint32_t scaleType;
    /* Three ways to loosen the match by name, each a flag of its own: part of a name, leaving out
       a trailing number, leaving out the last word. With the second, Camera 1 and Camera 2 count
       as the same name. */
    uint32_t matchByNameContains;
    uint32_t matchByNameWithoutTrailingNumbers;
    uint32_t matchByNameWithoutLastWord;
    /* Curves are again a set of three, from 112 to 136. The zoom and delay pairs after them have
       no matched member. */
    double matchedCurve;
    double appearingCurve;
    double disappearingCurve;
    double appearingZoomPercent;
    double disappearingZoomPercent;
    double appearingDelayPercent;
    double disappearingDelayPercent;
} OrvexRuntimeCoreMoveTransitionSettings;

/* Render settings given directly instead of by preset; embedded, no size of its own.
 * sections: 1 video, 2 audio, 4 codec, 8 colour, 16 resize. */
typedef struct OrvexRuntimeDirectRenderSettingsArgs
{
    /* Bits and not a count: 17 is 16 + 1 and means the resize and the video section. Just the
       fields of the sections named are taken as given. */
    uint32_t sections;
    /* Width, height and frame rate belong to the video section, bit 1, together with videoDetails. */
    uint32_t width;
    uint32_t height;
    uint32_t frameRate;
    /* Five plain pointers in the order of the bits. The views hand out the same five as text
       views, so this block has 16 + 5 x 8 = 56 bytes against 136 on the reading side. */
    const OrvexRuntimeChar16* videoDetails;
    const OrvexRuntimeChar16* audioDetails;
    const OrvexRuntimeChar16* codecDetails;
    const OrvexRuntimeChar16* colorDetails;
    const OrvexRuntimeChar16* resizeDetails;
} OrvexRuntimeDirectRenderSettingsArgs;

/* A layout to create or update. With the video section of the direct settings given,
 * its size and rate replace the layout's own (rate over 1, the layout type inferred). */
typedef struct OrvexRuntimeCoreLayoutMutationArgs
{
    /* Goes from the host to the runtime, the opposite way to the views. It has no owner, so there
       is nothing in it for a dispose export to free. */
    uint32_t size; /* 152 */
    uint32_t reserved0;
    /* An id for the layout, as a plain pointer at 8. In the view the same field is a text view, so
       a host cannot hand a view back in place of these arguments. */
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* collectionId;
    const OrvexRuntimeChar16* name;
    /* Given by the caller unless the direct video section is set, in which case the type is
       inferred and the value here has no effect. */
    uint32_t layoutType;
    uint32_t width;
    uint32_t height;
    /* Two words for a fraction, as in the layout view. With the direct video section at a frame
       rate of 60, the layout gets 60 over 1 whatever stands here. */
    uint32_t frameRateNum;
    uint32_t frameRateDen;
    uint32_t reserved1;
    /* Five pointers from 56 to 96, in the same order as the preset ids of the layout view. They
       are the alternative to the direct settings below. */
    const OrvexRuntimeChar16* videoPresetId;
    const OrvexRuntimeChar16* audioPresetId;
    const OrvexRuntimeChar16* codecProfileId;
    const OrvexRuntimeChar16* videoColorProfileId;
    const OrvexRuntimeChar16* resizePolicyId;
    /* Embedded at 96 and 56 bytes long, so it ends the record at 152. Its sections word is at 96;
       a zeroed block has no section set and leaves the presets and the layout's own size in force. */
    OrvexRuntimeDirectRenderSettingsArgs directRenderSettings;
} OrvexRuntimeCoreLayoutMutationArgs;

/* Preset and filler to 8, three doubles to 32, the sample count and filler to 40, two pointers to
   56 and five doubles to 96. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreShaderTransitionSettings) == 96,
                            "OrvexRuntimeCoreShaderTransitionSettings size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, swapReflection) == 8,
                            "OrvexRuntimeCoreShaderTransitionSettings.swapReflection");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, diffuseSamples) == 32,
                            "OrvexRuntimeCoreShaderTransitionSettings.diffuseSamples");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, swapBackgroundColor) == 40,
                            "OrvexRuntimeCoreShaderTransitionSettings.swapBackgroundColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, pageColor) == 48,
                            "OrvexRuntimeCoreShaderTransitionSettings.pageColor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, pageTransparency) == 56,
                            "OrvexRuntimeCoreShaderTransitionSettings.pageTransparency");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreShaderTransitionSettings, zoomStrength) == 88,
                            "OrvexRuntimeCoreShaderTransitionSettings.zoomStrength");
/* Two words to 8, three pointers to 32, ten words to 72, a double to 80, two words to 88, a double
   to 96 and two words to 104. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreBrowserTransitionSettings) == 104,
                            "OrvexRuntimeCoreBrowserTransitionSettings size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, url) == 8,
                            "OrvexRuntimeCoreBrowserTransitionSettings.url");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, customCss) == 24,
                            "OrvexRuntimeCoreBrowserTransitionSettings.customCss");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, useCustomFrameRate) == 32,
                            "OrvexRuntimeCoreBrowserTransitionSettings.useCustomFrameRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, pagePermissionLevel) == 48,
                            "OrvexRuntimeCoreBrowserTransitionSettings.pagePermissionLevel");
/* The last of ten words that begin with useCustomFrameRate: 32 + 9 x 4 = 68. An even number of
   them is what lets the double follow at 72. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, transitionPointType) == 68,
                            "OrvexRuntimeCoreBrowserTransitionSettings.transitionPointType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, transitionPointPercent) == 72,
                            "OrvexRuntimeCoreBrowserTransitionSettings.transitionPointPercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, transitionPointMs) == 80,
                            "OrvexRuntimeCoreBrowserTransitionSettings.transitionPointMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, audioVolumePercent) == 88,
                            "OrvexRuntimeCoreBrowserTransitionSettings.audioVolumePercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreBrowserTransitionSettings, audioMonitoring) == 96,
                            "OrvexRuntimeCoreBrowserTransitionSettings.audioMonitoring");
/* Header and one double to 16, twelve words to 64, four doubles to 96, four words to 112 and seven
   doubles to 168. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreMoveTransitionSettings) == 168,
                            "OrvexRuntimeCoreMoveTransitionSettings size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, switchPointPercent) == 8,
                            "OrvexRuntimeCoreMoveTransitionSettings.switchPointPercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, matchedEasing) == 16,
                            "OrvexRuntimeCoreMoveTransitionSettings.matchedEasing");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, matchedTransitionType) == 40,
                            "OrvexRuntimeCoreMoveTransitionSettings.matchedTransitionType");
/* The eleventh of the twelve words: 16 + 10 x 4 = 56. A filler at 60 completes the slot before the
   coordinates. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, disappearingPosition) == 56,
                            "OrvexRuntimeCoreMoveTransitionSettings.disappearingPosition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, appearingCustomX) == 64,
                            "OrvexRuntimeCoreMoveTransitionSettings.appearingCustomX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, scaleType) == 96,
                            "OrvexRuntimeCoreMoveTransitionSettings.scaleType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, matchByNameWithoutLastWord) == 108,
                            "OrvexRuntimeCoreMoveTransitionSettings.matchByNameWithoutLastWord");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, matchedCurve) == 112,
                            "OrvexRuntimeCoreMoveTransitionSettings.matchedCurve");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, appearingZoomPercent) == 136,
                            "OrvexRuntimeCoreMoveTransitionSettings.appearingZoomPercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreMoveTransitionSettings, disappearingDelayPercent) == 160,
                            "OrvexRuntimeCoreMoveTransitionSettings.disappearingDelayPercent");
/* Four words and five pointers: 16 + 40 = 56. There is no size field, so the layout can be checked
   just here and not at run time. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDirectRenderSettingsArgs) == 56,
                            "OrvexRuntimeDirectRenderSettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDirectRenderSettingsArgs, frameRate) == 12,
                            "OrvexRuntimeDirectRenderSettingsArgs.frameRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDirectRenderSettingsArgs, videoDetails) == 16,
                            "OrvexRuntimeDirectRenderSettingsArgs.videoDetails");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDirectRenderSettingsArgs, resizeDetails) == 48,
                            "OrvexRuntimeDirectRenderSettingsArgs.resizeDetails");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreLayoutMutationArgs) == 152,
                            "OrvexRuntimeCoreLayoutMutationArgs size");
/* The third pointer after the header: 8 + 2 x 8 = 24. This holds with 8-byte pointers; with
   pointers of 4 bytes the name would be at 16 and the build would stop here. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, name) == 24,
                            "OrvexRuntimeCoreLayoutMutationArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, layoutType) == 32,
                            "OrvexRuntimeCoreLayoutMutationArgs.layoutType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, frameRateDen) == 48,
                            "OrvexRuntimeCoreLayoutMutationArgs.frameRateDen");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, videoPresetId) == 56,
                            "OrvexRuntimeCoreLayoutMutationArgs.videoPresetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, resizePolicyId) == 88,
                            "OrvexRuntimeCoreLayoutMutationArgs.resizePolicyId");
/* The five preset pointers start at 56 and end at 96. From here the embedded block has
   videoDetails at 96 + 16 = 112 and resizeDetails at 96 + 48 = 144. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreLayoutMutationArgs, directRenderSettings) == 96,
                            "OrvexRuntimeCoreLayoutMutationArgs.directRenderSettings");

/* ---- Workspace elements: saved transitions, the transition board and automatic
 * switchers. A saved transition carries the settings of every kind; transitionKind says
 * which apply. easing 1 to 4; direction 1 left, 2 right, 3 up, 4 down; stingerPointType
 * 1 time, 2 frame; stingerMatteLayout 0 none, 1 horizontal, 2 vertical, 4 mask;
 * stingerAudioMonitoring 0 off, 1 monitor only, 2 monitor and output. */
typedef struct OrvexRuntimeCoreSavedSceneTransitionView
{
    /* One transition with a name, as the user saved it. Scenes, layers, panel scenes and board
       rules refer to it by id. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Three flags with different meanings: in use, used when nothing else is chosen, and offered
       as a quick transition. More than one may be set on a row. */
    uint32_t isActive;
    uint32_t isDefault;
    uint32_t isQuickTransition;
    /* The time for use as a quick transition, beside durationMilliseconds for ordinary use.
       isQuickTransition says whether it comes into play. */
    uint32_t quickDurationMilliseconds;
    /* Numbered as in the studio snapshot: 5 goes with moveSettings, 6 with the stinger fields, 8
       with the luma fields, 9 with shaderSettings and 10 with browserSettings. The blocks of the
       other kinds are present and are to be ignored. */
    uint32_t transitionKind;
    uint32_t durationMilliseconds;
    /* Runs from 1 to 4 here, whereas the easings of a move transition run from 0 to 3, so a number
       cannot be carried over from one to the other. */
    uint32_t easing;
    /* For kinds that move across the picture, such as swipe and slide. swipeIn after it belongs to
       the swipe. */
    uint32_t direction;
    uint32_t swipeIn;
    uint32_t reserved1;
    /* For a fade to colour, kind 7. It is a text view here, while the colours inside
       shaderSettings are plain pointers. */
    OrvexRuntimeTextView color;
    double switchPoint;
    /* A wipe by name, with a custom image as a second way in lumaCustomImagePath. lumaInvert and
       lumaSoftness apply to the luma wipe as well. */
    OrvexRuntimeTextView lumaWipeName;
    OrvexRuntimeTextView lumaCustomImagePath;
    uint32_t lumaInvert;
    uint32_t reserved2;
    double lumaSoftness;
    /* Embedded without a size field, so its preset lies directly at 216. Its two colour pointers
       are kept by the snapshot's owner, like the text views. */
    OrvexRuntimeCoreShaderTransitionSettings shaderSettings;
    OrvexRuntimeCoreBrowserTransitionSettings browserSettings;
    OrvexRuntimeTextView stingerPath;
    /* The length found in the stinger file, as distinct from durationMilliseconds, the time set
       for the transition. */
    uint32_t stingerDetectedDurationMilliseconds;
    /* 1 means read stingerPointMilliseconds, 2 means read stingerPointFrame. Both are stored, so
       the one not chosen may hold an old value. */
    uint32_t stingerPointType;
    uint32_t stingerPointMilliseconds;
    uint32_t stingerPointFrame;
    uint32_t stingerTrackMatteEnabled;
    /* The list goes 0, 1, 2, 4, without a 3, so a table indexed by it needs a gap. Read it when
       stingerTrackMatteEnabled is set. */
    uint32_t stingerMatteLayout;
    uint32_t stingerInvertMatteColors;
    uint32_t stingerAudioMonitoring;
    uint32_t stingerFadeAudio;
    uint32_t reserved3;
    /* Brings its own size of 168 at 480, so its first double is at 488. It is the last field and
       closes the record. */
    OrvexRuntimeCoreMoveTransitionSettings moveSettings;
} OrvexRuntimeCoreSavedSceneTransitionView;

/* The blocks add up from 216: 96 for the shader settings to 312, 104 for the browser settings to
   416, a text to 440, ten words to 480 and 168 for the move settings to 648. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreSavedSceneTransitionView) == 648,
                            "OrvexRuntimeCoreSavedSceneTransitionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, size) == 0,
                            "OrvexRuntimeCoreSavedSceneTransitionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, id) == 8,
                            "OrvexRuntimeCoreSavedSceneTransitionView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, collectionId) == 32,
                            "OrvexRuntimeCoreSavedSceneTransitionView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, name) == 56,
                            "OrvexRuntimeCoreSavedSceneTransitionView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, isActive) == 80,
                            "OrvexRuntimeCoreSavedSceneTransitionView.isActive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, isDefault) == 84,
                            "OrvexRuntimeCoreSavedSceneTransitionView.isDefault");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, isQuickTransition) == 88,
                            "OrvexRuntimeCoreSavedSceneTransitionView.isQuickTransition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, quickDurationMilliseconds) == 92,
                            "OrvexRuntimeCoreSavedSceneTransitionView.quickDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, transitionKind) == 96,
                            "OrvexRuntimeCoreSavedSceneTransitionView.transitionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, durationMilliseconds) == 100,
                            "OrvexRuntimeCoreSavedSceneTransitionView.durationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, easing) == 104,
                            "OrvexRuntimeCoreSavedSceneTransitionView.easing");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, direction) == 108,
                            "OrvexRuntimeCoreSavedSceneTransitionView.direction");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, swipeIn) == 112,
                            "OrvexRuntimeCoreSavedSceneTransitionView.swipeIn");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, color) == 120,
                            "OrvexRuntimeCoreSavedSceneTransitionView.color");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, switchPoint) == 144,
                            "OrvexRuntimeCoreSavedSceneTransitionView.switchPoint");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, lumaWipeName) == 152,
                            "OrvexRuntimeCoreSavedSceneTransitionView.lumaWipeName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, lumaCustomImagePath) == 176,
                            "OrvexRuntimeCoreSavedSceneTransitionView.lumaCustomImagePath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, lumaInvert) == 200,
                            "OrvexRuntimeCoreSavedSceneTransitionView.lumaInvert");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, lumaSoftness) == 208,
                            "OrvexRuntimeCoreSavedSceneTransitionView.lumaSoftness");
/* The embedded blocks start here. If one of them grew, its own size check would fail first and
   then the offsets of the blocks behind it. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, shaderSettings) == 216,
                            "OrvexRuntimeCoreSavedSceneTransitionView.shaderSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, browserSettings) == 312,
                            "OrvexRuntimeCoreSavedSceneTransitionView.browserSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerPath) == 416,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerDetectedDurationMilliseconds) ==
                                440,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerDetectedDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerPointType) == 444,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerPointType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerPointMilliseconds) == 448,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerPointMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerPointFrame) == 452,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerPointFrame");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerTrackMatteEnabled) == 456,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerTrackMatteEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerMatteLayout) == 460,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerMatteLayout");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerInvertMatteColors) == 464,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerInvertMatteColors");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerAudioMonitoring) == 468,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerAudioMonitoring");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, stingerFadeAudio) == 472,
                            "OrvexRuntimeCoreSavedSceneTransitionView.stingerFadeAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreSavedSceneTransitionView, moveSettings) == 480,
                            "OrvexRuntimeCoreSavedSceneTransitionView.moveSettings");

/* A rule that picks the transition for going from one scene to another. The pair has a direction:
   going back from the second scene to the first needs a rule of its own. */
typedef struct OrvexRuntimeCoreTransitionBoardRuleView
{
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    /* With toSceneId this is what the rule is looked up by, within its collection. Whether the
       rules are in use is told by transitionBoardEnabled of the collection. */
    OrvexRuntimeTextView fromSceneId;
    OrvexRuntimeTextView toSceneId;
    OrvexRuntimeTextView transitionId;
    /* The rule's own time, so the same saved transition can run at a different length between
       these two scenes than its row says. */
    uint32_t durationMilliseconds;
    uint32_t reserved1;
} OrvexRuntimeCoreTransitionBoardRuleView;

/* Header, five texts and one word with its filler: 8 + 120 + 8 = 136. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTransitionBoardRuleView) == 136,
                            "OrvexRuntimeCoreTransitionBoardRuleView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, size) == 0,
                            "OrvexRuntimeCoreTransitionBoardRuleView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, id) == 8,
                            "OrvexRuntimeCoreTransitionBoardRuleView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, collectionId) == 32,
                            "OrvexRuntimeCoreTransitionBoardRuleView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, fromSceneId) == 56,
                            "OrvexRuntimeCoreTransitionBoardRuleView.fromSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, toSceneId) == 80,
                            "OrvexRuntimeCoreTransitionBoardRuleView.toSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, transitionId) == 104,
                            "OrvexRuntimeCoreTransitionBoardRuleView.transitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTransitionBoardRuleView, durationMilliseconds) == 128,
                            "OrvexRuntimeCoreTransitionBoardRuleView.durationMilliseconds");

/* The transition settings an automatic switcher item carries inline. */
typedef struct OrvexRuntimeCoreAutoSwitcherItemTransitionView
{
    /* A copy of transition settings that belongs to one switcher item, so editing a saved
       transition does not change it. It has no id, collection or flags, since nothing refers to
       it. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView name;
    /* From here on the fields agree with a saved transition and lie 64 bytes earlier:
       transitionKind is at 32 here and at 96 there. The 64 bytes are the two ids of 24 and the
       four words on active, default and quick use. */
    uint32_t transitionKind;
    uint32_t durationMilliseconds;
    uint32_t easing;
    uint32_t direction;
    uint32_t swipeIn;
    uint32_t reserved1;
    OrvexRuntimeTextView color;
    double switchPoint;
    OrvexRuntimeTextView lumaWipeName;
    OrvexRuntimeTextView lumaCustomImagePath;
    uint32_t lumaInvert;
    uint32_t reserved2;
    double lumaSoftness;
    /* 152 here against 216 in a saved transition, again 64 less. The three embedded blocks have
       the same types, so one routine can read them for both records. */
    OrvexRuntimeCoreShaderTransitionSettings shaderSettings;
    OrvexRuntimeCoreBrowserTransitionSettings browserSettings;
    OrvexRuntimeTextView stingerPath;
    uint32_t stingerDetectedDurationMilliseconds;
    /* Picks between the milliseconds and the frame in the two words after it, as in a saved
       transition. */
    uint32_t stingerPointType;
    uint32_t stingerPointMilliseconds;
    uint32_t stingerPointFrame;
    uint32_t stingerTrackMatteEnabled;
    uint32_t stingerMatteLayout;
    uint32_t stingerInvertMatteColors;
    uint32_t stingerAudioMonitoring;
    uint32_t stingerFadeAudio;
    uint32_t reserved3;
    /* Stands at 416 and is 168 long, which gives the total of 584. */
    OrvexRuntimeCoreMoveTransitionSettings moveSettings;
} OrvexRuntimeCoreAutoSwitcherItemTransitionView;

/* 648 less the 64 bytes of ids and flags that a saved transition has in addition: 584. A field
   added to both records keeps that difference. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherItemTransitionView) == 584,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, size) == 0,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, name) == 8,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, transitionKind) == 32,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.transitionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, durationMilliseconds) == 36,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.durationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, easing) == 40,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.easing");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, direction) == 44,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.direction");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, swipeIn) == 48,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.swipeIn");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, color) == 56,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.color");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, switchPoint) == 80,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.switchPoint");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, lumaWipeName) == 88,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.lumaWipeName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, lumaCustomImagePath) == 112,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.lumaCustomImagePath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, lumaInvert) == 136,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.lumaInvert");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, lumaSoftness) == 144,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.lumaSoftness");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, shaderSettings) == 152,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.shaderSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, browserSettings) == 248,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.browserSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerPath) == 352,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerPath");
/* The sixth of the stinger words counted back from reserved3 would be easy to misplace, so each of
   them is tested singly from this one at 376 to stingerFadeAudio at 408. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView,
                                     stingerDetectedDurationMilliseconds) == 376,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerDetectedDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerPointType) == 380,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerPointType");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerPointMilliseconds) == 384,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerPointMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerPointFrame) == 388,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerPointFrame");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerTrackMatteEnabled) == 392,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerTrackMatteEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerMatteLayout) == 396,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerMatteLayout");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerInvertMatteColors) == 400,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerInvertMatteColors");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerAudioMonitoring) == 404,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerAudioMonitoring");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, stingerFadeAudio) == 408,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.stingerFadeAudio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemTransitionView, moveSettings) == 416,
                            "OrvexRuntimeCoreAutoSwitcherItemTransitionView.moveSettings");

/* displayType: 1 normal, 2 preview, 3 overlay, 4 underlay. transitionDurationMilliseconds
 * is the item's own transition time; transition.durationMilliseconds that of its
 * settings. */
typedef struct OrvexRuntimeCoreAutoSwitcherItemView
{
    /* One step of an automatic switcher: which scene, for how long, and how to get there. The
       settings of the transition are embedded, so a step needs no lookup among the saved ones. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* Names the switcher although the item is already nested in it, so a row still says where it
       belongs once it has been copied out. */
    OrvexRuntimeTextView autoSwitcherId;
    OrvexRuntimeTextView sceneId;
    int64_t displayOrder;
    /* An item that is switched off stays in the array and is counted by itemCount, so skip it
       while playing and keep it while editing. */
    uint32_t enabled;
    /* Guards the value in the next word. A starting position of 0 with this flag set is a choice,
       and without it there is none. */
    uint32_t startingPositionEnabled;
    uint32_t startingPositionMilliseconds;
    /* How long the step lasts. Three durations are within reach here: this one, the item's
       transition time next to it and the one inside transition. */
    uint32_t durationMilliseconds;
    uint32_t transitionDurationMilliseconds;
    uint32_t reserved1;
    /* Embedded at 112 with its own size field there. Its durationMilliseconds is at 112 + 36 =
       148, a different number from the item's transitionDurationMilliseconds at 104. */
    OrvexRuntimeCoreAutoSwitcherItemTransitionView transition;
    /* Says where the scene is to be shown, so that a step can address the preview, the overlay or
       the underlay and not just the normal picture. */
    uint32_t displayType;
    uint32_t reserved2;
} OrvexRuntimeCoreAutoSwitcherItemView;

/* Header and three texts to 80, the order to 88, six words to 112, the transition of 584 to 696
   and displayType with filler to 704. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherItemView) == 704,
                            "OrvexRuntimeCoreAutoSwitcherItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, size) == 0,
                            "OrvexRuntimeCoreAutoSwitcherItemView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, id) == 8,
                            "OrvexRuntimeCoreAutoSwitcherItemView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, autoSwitcherId) == 32,
                            "OrvexRuntimeCoreAutoSwitcherItemView.autoSwitcherId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, sceneId) == 56,
                            "OrvexRuntimeCoreAutoSwitcherItemView.sceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, displayOrder) == 80,
                            "OrvexRuntimeCoreAutoSwitcherItemView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, enabled) == 88,
                            "OrvexRuntimeCoreAutoSwitcherItemView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, startingPositionEnabled) == 92,
                            "OrvexRuntimeCoreAutoSwitcherItemView.startingPositionEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, startingPositionMilliseconds) == 96,
                            "OrvexRuntimeCoreAutoSwitcherItemView.startingPositionMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, durationMilliseconds) == 100,
                            "OrvexRuntimeCoreAutoSwitcherItemView.durationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, transitionDurationMilliseconds) == 104,
                            "OrvexRuntimeCoreAutoSwitcherItemView.transitionDurationMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, transition) == 112,
                            "OrvexRuntimeCoreAutoSwitcherItemView.transition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherItemView, displayType) == 696,
                            "OrvexRuntimeCoreAutoSwitcherItemView.displayType");

/* runTrigger: 0 manual, 1 with the start of an output, 2 before the end of an output. */
typedef struct OrvexRuntimeCoreAutoSwitcherView
{
    /* A sequence of scenes that runs by itself. Trigger actions 200 and 201 start and stop it
       through its id. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Says that the sequence begins again after its last item. Without it the run ends there. */
    uint32_t loop;
    uint32_t startFromSelected;
    /* Two separate switches for clearing, one for the overlay and one for the underlay, since
       items can show scenes on both. */
    uint32_t clearOverlay;
    uint32_t clearUnderlay;
    /* For 1 and 2 the run is tied to an output and needs no action by the user; 0 leaves the start
       to the user or to a trigger. */
    uint32_t runTrigger;
    uint32_t reserved1;
    /* The steps with their embedded transitions, 704 bytes apart. The pointer is null for a
       switcher without items. */
    const OrvexRuntimeCoreAutoSwitcherItemView* items;
    uint64_t itemCount;
} OrvexRuntimeCoreAutoSwitcherView;

/* Header and three texts to 80, five words and a filler to 104 and the items pair to 120. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreAutoSwitcherView) == 120, "OrvexRuntimeCoreAutoSwitcherView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, size) == 0,
                            "OrvexRuntimeCoreAutoSwitcherView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, id) == 8, "OrvexRuntimeCoreAutoSwitcherView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, collectionId) == 32,
                            "OrvexRuntimeCoreAutoSwitcherView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, name) == 56,
                            "OrvexRuntimeCoreAutoSwitcherView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, loop) == 80,
                            "OrvexRuntimeCoreAutoSwitcherView.loop");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, startFromSelected) == 84,
                            "OrvexRuntimeCoreAutoSwitcherView.startFromSelected");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, clearOverlay) == 88,
                            "OrvexRuntimeCoreAutoSwitcherView.clearOverlay");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, clearUnderlay) == 92,
                            "OrvexRuntimeCoreAutoSwitcherView.clearUnderlay");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, runTrigger) == 96,
                            "OrvexRuntimeCoreAutoSwitcherView.runTrigger");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, items) == 104,
                            "OrvexRuntimeCoreAutoSwitcherView.items");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreAutoSwitcherView, itemCount) == 112,
                            "OrvexRuntimeCoreAutoSwitcherView.itemCount");

/* ---- Workspace elements: triggers, their actions and command parameters ------------
 * valueKind: 1 text, 2 Boolean, 3 Int64, 4 Double, 5 a JSON array of strings in
 * textValue. Every payload is copied whatever the kind. */
typedef struct OrvexRuntimeCoreTriggerCommandParameterView
{
    /* One parameter of a command, as a key with a tagged value. Its offsets are the same as those
       of a source setting, but the kinds are numbered differently. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView parameterKey;
    /* 1 is text here and Boolean in a source setting, 2 is Boolean here and Int64 there. As the
       two records have equal offsets, a wrong reader would not fail but give wrong values. */
    uint32_t valueKind;
    uint32_t booleanValue;
    int64_t int64Value;
    double doubleValue;
    /* Read for kind 1 as it stands, and for kind 5 as JSON to be parsed into a list of strings. */
    OrvexRuntimeTextView textValue;
} OrvexRuntimeCoreTriggerCommandParameterView;

/* 8 of header, 24 for the key, 8 for the kind with booleanValue, two numbers of 8 and a text of
   24: 80. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerCommandParameterView) == 80,
                            "OrvexRuntimeCoreTriggerCommandParameterView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, size) == 0,
                            "OrvexRuntimeCoreTriggerCommandParameterView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, parameterKey) == 8,
                            "OrvexRuntimeCoreTriggerCommandParameterView.parameterKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, valueKind) == 32,
                            "OrvexRuntimeCoreTriggerCommandParameterView.valueKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, booleanValue) == 36,
                            "OrvexRuntimeCoreTriggerCommandParameterView.booleanValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, int64Value) == 40,
                            "OrvexRuntimeCoreTriggerCommandParameterView.int64Value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, doubleValue) == 48,
                            "OrvexRuntimeCoreTriggerCommandParameterView.doubleValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerCommandParameterView, textValue) == 56,
                            "OrvexRuntimeCoreTriggerCommandParameterView.textValue");

/* actionKind: 0 switch scene, 1 set preview scene, 100 to 105 show, hide, lock, unlock,
 * mute and unmute a source, 200 and 201 start and stop an automatic switcher, 300 cut, 301
 * fade, 900 run a command. commandParametersJson: the parameters as one compact JSON
 * object, "{}" without any. */
typedef struct OrvexRuntimeCoreTriggerActionView
{
    /* One thing that a trigger does. The record has room for the targets of the different action
       kinds, and actionKind says which of them to read. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* The trigger it belongs to, repeated in the row although the action is nested, so that an
       action taken out of its array can be traced back. */
    OrvexRuntimeTextView triggerId;
    /* Picks the target: 0 and 1 go with targetSceneId, 100 to 105 with a source, 200 and 201 with
       targetAutoSwitcherId and 900 with commandId and the parameters. The numbers have wide gaps,
       so use a switch and not a table. */
    uint32_t actionKind;
    uint32_t reserved1;
    /* The place among the actions of the trigger. Go by this number when the sequence matters. */
    int64_t order;
    uint32_t enabled;
    /* A delay for this action alone. The trigger has a delayMilliseconds too, so the two are
       separate waits. */
    uint32_t delayMilliseconds;
    OrvexRuntimeTextView targetSceneId;
    /* An item in a scene, whereas targetSourceDefinitionId names the source itself. Hiding one
       placement and hiding a source wherever it stands are different things. */
    OrvexRuntimeTextView targetSceneItemId;
    OrvexRuntimeTextView targetSourceDefinitionId;
    OrvexRuntimeTextView targetAutoSwitcherId;
    OrvexRuntimeTextView commandId;
    /* The same parameters as in the array below, in a form that can be passed on as one text. Take
       one of the two and do not merge them. */
    OrvexRuntimeTextView commandParametersJson;
    /* The typed form of the parameters, null when there are none, whereas the JSON text is then an
       empty object and not an empty text. */
    const OrvexRuntimeCoreTriggerCommandParameterView* commandParameters;
    uint64_t commandParameterCount;
} OrvexRuntimeCoreTriggerActionView;

/* Header and two texts to 56, actionKind with filler to 64, the order to 72, two words to 80, six
   texts to 224 and the parameters pair to 240. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerActionView) == 240, "OrvexRuntimeCoreTriggerActionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, size) == 0,
                            "OrvexRuntimeCoreTriggerActionView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, id) == 8,
                            "OrvexRuntimeCoreTriggerActionView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, triggerId) == 32,
                            "OrvexRuntimeCoreTriggerActionView.triggerId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, actionKind) == 56,
                            "OrvexRuntimeCoreTriggerActionView.actionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, order) == 64,
                            "OrvexRuntimeCoreTriggerActionView.order");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, enabled) == 72,
                            "OrvexRuntimeCoreTriggerActionView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, delayMilliseconds) == 76,
                            "OrvexRuntimeCoreTriggerActionView.delayMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, targetSceneId) == 80,
                            "OrvexRuntimeCoreTriggerActionView.targetSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, targetSceneItemId) == 104,
                            "OrvexRuntimeCoreTriggerActionView.targetSceneItemId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, targetSourceDefinitionId) == 128,
                            "OrvexRuntimeCoreTriggerActionView.targetSourceDefinitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, targetAutoSwitcherId) == 152,
                            "OrvexRuntimeCoreTriggerActionView.targetAutoSwitcherId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, commandId) == 176,
                            "OrvexRuntimeCoreTriggerActionView.commandId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, commandParametersJson) == 200,
                            "OrvexRuntimeCoreTriggerActionView.commandParametersJson");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, commandParameters) == 224,
                            "OrvexRuntimeCoreTriggerActionView.commandParameters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionView, commandParameterCount) == 232,
                            "OrvexRuntimeCoreTriggerActionView.commandParameterCount");

/* scopeKind: 0 scene, 1 source, 2 application. eventKind: 0 to 7 scene events, 100 to 112
 * source events, 200 an application event. */
typedef struct OrvexRuntimeCoreTriggerView
{
    /* An event to watch for, what it is watched on, and the actions to run. The actions are nested
       and have parameters nested in turn, three levels below the snapshot's triggers array. */
    uint32_t size;
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collectionId;
    OrvexRuntimeTextView name;
    /* Says what the scope ids after it refer to: a scene, a source or the application. For the
       application there is no single thing to name. */
    uint32_t scopeKind;
    uint32_t reserved1;
    OrvexRuntimeTextView scopeId;
    /* The scene part and the source part of the scope have fields of their own beside the general
       scopeId, so a source can be named together with the scene it is in. */
    OrvexRuntimeTextView scopeSceneId;
    OrvexRuntimeTextView scopeSourceDefinitionId;
    /* The ranges fit scopeKind: 0 to 7 with scope 0, 100 to 112 with scope 1, and 200 with scope
       2. A number from the wrong range for the scope cannot describe an event of that scope. */
    uint32_t eventKind;
    uint32_t enabled;
    /* A wait before the actions, which comes on top of an action's own delay if that one has any. */
    uint32_t delayMilliseconds;
    /* A pause after the trigger has fired, in milliseconds, that keeps a quickly repeated event
       from running the actions again and again. */
    uint32_t cooldownMilliseconds;
    uint32_t stopWhenScopeInactive;
    uint32_t reserved2;
    /* Nested rows of 240 bytes, null when actionCount is 0. A trigger without actions is therefore
       a valid row that does nothing. */
    const OrvexRuntimeCoreTriggerActionView* actions;
    uint64_t actionCount;
    /* Orders the triggers themselves; the actions have an order field of their own. */
    int64_t order;
    /* A time that belongs to the event and not to the reaction, unlike delayMilliseconds and
       cooldownMilliseconds. It stands at the end of the record, away from eventKind. */
    uint32_t eventTimeMilliseconds;
    uint32_t reserved3;
} OrvexRuntimeCoreTriggerView;

/* Header and three texts to 80, scopeKind with filler to 88, three scope ids to 160, six words to
   184, the actions pair to 200, the order to 208 and the event time with filler to 216. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerView) == 216, "OrvexRuntimeCoreTriggerView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, size) == 0, "OrvexRuntimeCoreTriggerView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, id) == 8, "OrvexRuntimeCoreTriggerView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, collectionId) == 32,
                            "OrvexRuntimeCoreTriggerView.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, name) == 56, "OrvexRuntimeCoreTriggerView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, scopeKind) == 80,
                            "OrvexRuntimeCoreTriggerView.scopeKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, scopeId) == 88,
                            "OrvexRuntimeCoreTriggerView.scopeId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, scopeSceneId) == 112,
                            "OrvexRuntimeCoreTriggerView.scopeSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, scopeSourceDefinitionId) == 136,
                            "OrvexRuntimeCoreTriggerView.scopeSourceDefinitionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, eventKind) == 160,
                            "OrvexRuntimeCoreTriggerView.eventKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, enabled) == 164,
                            "OrvexRuntimeCoreTriggerView.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, delayMilliseconds) == 168,
                            "OrvexRuntimeCoreTriggerView.delayMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, cooldownMilliseconds) == 172,
                            "OrvexRuntimeCoreTriggerView.cooldownMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, stopWhenScopeInactive) == 176,
                            "OrvexRuntimeCoreTriggerView.stopWhenScopeInactive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, actions) == 184,
                            "OrvexRuntimeCoreTriggerView.actions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, actionCount) == 192,
                            "OrvexRuntimeCoreTriggerView.actionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, order) == 200, "OrvexRuntimeCoreTriggerView.order");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerView, eventTimeMilliseconds) == 208,
                            "OrvexRuntimeCoreTriggerView.eventTimeMilliseconds");

/* ---- The whole workspace --------------------------------------------------------------- */

/* The dynamic content items, embedded in the workspace record; its owner stays null, as
 * the items belong to the outer record's owner. */
typedef struct OrvexRuntimeDynamicContentSnapshot
{
    /* Embedded at 568 of the workspace record, where its size field is filled separately from the
       outer one. There is no export in these declarations that fills this record by itself. */
    uint32_t size; /* 32 */
    uint32_t reserved0;
    /* The items of all sources in one list, to be filtered by sourceId. Their groups are not here
       but in dynamicContentGroups of the outer record. */
    const OrvexRuntimeDynamicContentItemView* items;
    uint64_t itemCount;
    /* A null here does not mean that there is nothing to free: the outer record's owner has to be
       disposed, and the items go with it. */
    void* owner;
} OrvexRuntimeDynamicContentSnapshot;

/* The same 32-byte shape as the filter catalog snapshot: header, pointer, count and owner. The
   whole of it is embedded, the unused owner included, which is why the fields after it start 32
   bytes on. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDynamicContentSnapshot) == 32,
                            "OrvexRuntimeDynamicContentSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentSnapshot, items) == 8,
                            "OrvexRuntimeDynamicContentSnapshot.items");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentSnapshot, itemCount) == 16,
                            "OrvexRuntimeDynamicContentSnapshot.itemCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDynamicContentSnapshot, owner) == 24,
                            "OrvexRuntimeDynamicContentSnapshot.owner");

/* The whole workspace, one array per kind of row in the workspace's own order (the
 * catalogs in catalog order). Elements name one another by identifier, never by index.
 * While a source has its spotlight behaviour on, the scene items show the visibility the
 * spotlight gives them; the stored workspace is unchanged. */
typedef struct OrvexRuntimeCoreDomainSnapshot
{
    /* The host sets 672 here and gets the whole workspace in one call. The record is mostly pairs
       of a pointer and a count, so a reader can be written once and used for pair after pair. */
    uint32_t size; /* 672 */
    uint32_t reserved0;
    /* The first of 35 pairs that run from 8 to 568, each 16 bytes long. Pair n, counted from 0,
       has its pointer at 8 + 16 x n and its count 8 bytes later. */
    const OrvexRuntimeCoreCollectionView* collections;
    uint64_t collectionCount;
    const OrvexRuntimeCoreDynamicSourceGroupView* dynamicSourceGroups;
    uint64_t dynamicSourceGroupCount;
    /* Layouts name their output profiles by id, so read the outputProfiles array with them in
       order to show destinations by name. */
    const OrvexRuntimeCoreLayoutView* layouts;
    uint64_t layoutCount;
    /* Referred to from output profiles by broadcastAccountId. The platform behind an account is in
       broadcastProviders, matched by subtype. */
    const OrvexRuntimeCoreBroadcastAccountView* broadcastAccounts;
    uint64_t broadcastAccountCount;
    const OrvexRuntimeCoreOutputProfileView* outputProfiles;
    uint64_t outputProfileCount;
    const OrvexRuntimeCoreRenderProfileView* renderProfiles;
    uint64_t renderProfileCount;
    const OrvexRuntimeCoreMultiviewView* multiviews;
    uint64_t multiviewCount;
    /* Overlay and underlay have parallel arrays from here on: channels, layers, panel scenes,
       excluded scenes, assignments and panel settings. The overlay array comes first in each case. */
    const OrvexRuntimeCoreOverlayChannelView* overlayChannels;
    uint64_t overlayChannelCount;
    const OrvexRuntimeCoreUnderlayChannelView* underlayChannels;
    uint64_t underlayChannelCount;
    /* The list in which transition ids from scenes, scene items, layers, panel scenes and board
       rules are looked up. */
    const OrvexRuntimeCoreSavedSceneTransitionView* savedSceneTransitions;
    uint64_t savedSceneTransitionCount;
    const OrvexRuntimeCoreTransitionBoardRuleView* transitionBoardRules;
    uint64_t transitionBoardRuleCount;
    const OrvexRuntimeCoreAutoSwitcherView* autoSwitchers;
    uint64_t autoSwitcherCount;
    const OrvexRuntimeCoreTriggerView* triggers;
    uint64_t triggerCount;
    const OrvexRuntimeCoreOverlayChannelLayerView* overlayChannelLayers;
    uint64_t overlayChannelLayerCount;
    const OrvexRuntimeCoreUnderlayChannelLayerView* underlayChannelLayers;
    uint64_t underlayChannelLayerCount;
    /* The same element type as underlayPanelScenes. The compiler would not object if the two
       pointers were exchanged, so take care with the names when copying the record. */
    const OrvexRuntimeCoreSceneChannelPanelSceneView* overlayPanelScenes;
    uint64_t overlayPanelSceneCount;
    const OrvexRuntimeCoreSceneChannelPanelSceneView* underlayPanelScenes;
    uint64_t underlayPanelSceneCount;
    const OrvexRuntimeCoreSceneChannelExcludedSceneView* overlayExcludedScenes;
    uint64_t overlayExcludedSceneCount;
    const OrvexRuntimeCoreSceneChannelExcludedSceneView* underlayExcludedScenes;
    uint64_t underlayExcludedSceneCount;
    /* Links between scenes and channels. These six arrays, from here back to the panel scenes, are
       rows without ids, to be matched by collectionId and sceneId. */
    const OrvexRuntimeCoreSceneChannelAssignmentView* overlaySceneChannelAssignments;
    uint64_t overlaySceneChannelAssignmentCount;
    const OrvexRuntimeCoreSceneChannelAssignmentView* underlaySceneChannelAssignments;
    uint64_t underlaySceneChannelAssignmentCount;
    /* Rows of settings, found by collectionId. A collection may lack a row, so a host should be
       ready for a lookup that finds nothing. */
    const OrvexRuntimeCoreSceneChannelPanelSettingsView* overlayPanelSettings;
    uint64_t overlayPanelSettingsCount;
    const OrvexRuntimeCoreSceneChannelPanelSettingsView* underlayPanelSettings;
    uint64_t underlayPanelSettingsCount;
    /* The sources of the whole workspace and not just of the active collection;
       availableInActiveCollection in each row helps to narrow them. */
    const OrvexRuntimeCoreSourceView* sources;
    uint64_t sourceCount;
    /* A catalog that does not come from the user's data, as are the preset options, the broadcast
       providers and the endpoints after it. These four are in catalog order. */
    const OrvexRuntimeCoreSourceTypeView* sourceTypes;
    uint64_t sourceTypeCount;
    const OrvexRuntimeCoreLayoutPresetOptionView* layoutPresetOptions;
    uint64_t layoutPresetOptionCount;
    const OrvexRuntimeCoreBroadcastProviderView* broadcastProviders;
    uint64_t broadcastProviderCount;
    const OrvexRuntimeCoreBroadcastEndpointView* broadcastEndpoints;
    uint64_t broadcastEndpointCount;
    const OrvexRuntimeCoreSceneGroupView* sceneGroups;
    uint64_t sceneGroupCount;
    /* Together with sceneItems and sceneItemLayoutStates this makes up the picture: a scene has
       items by sceneId, and an item has its geometry by sceneItemId for each layout. */
    const OrvexRuntimeCoreSceneView* scenes;
    uint64_t sceneCount;
    /* Items of all scenes in one list. Filter by sceneId, then use order and parentGroupId to
       rebuild the tree of one scene. */
    const OrvexRuntimeCoreSceneItemView* sceneItems;
    uint64_t sceneItemCount;
    const OrvexRuntimeCoreSceneItemLayoutStateView* sceneItemLayoutStates;
    uint64_t sceneItemLayoutStateCount;
    /* Filters of all owners in one list, where ownerKind and ownerId tell whose they are. */
    const OrvexRuntimeCoreFilterNodeView* filterNodes;
    uint64_t filterNodeCount;
    const OrvexRuntimeCoreFilterPresetView* filterPresets;
    uint64_t filterPresetCount;
    const OrvexRuntimeCoreDrawToolPresetView* drawToolPresets;
    uint64_t drawToolPresetCount;
    /* Embedded and not pointed to, so it breaks the pattern of pairs: it takes 32 bytes from 568
       to 600, with the items pointer at 576 and their count at 584. */
    OrvexRuntimeDynamicContentSnapshot dynamicContent;
    const OrvexRuntimeDynamicContentGroupView* dynamicContentGroups;
    uint64_t dynamicContentGroupCount;
    /* Not the last field: three pairs for scene tabs come after it. It stands for the memory of
       the whole record, those later arrays and the embedded dynamicContent included. */
    void* owner;
    /* The tabs, their memberships and their settings follow the owner at 624, 640 and 656. A
       reader that stops at the owner would miss them. */
    const OrvexRuntimeCoreSceneTabView* sceneTabs;
    uint64_t sceneTabCount;
    const OrvexRuntimeCoreSceneTabMembershipView* sceneTabMemberships;
    uint64_t sceneTabMembershipCount;
    const OrvexRuntimeCoreSceneTabSettingsView* sceneTabSettings;
    uint64_t sceneTabSettingsCount;
} OrvexRuntimeCoreDomainSnapshot;

/* 8 of header, 35 pairs of 16 to 568, the embedded 32 to 600, one more pair to 616, the owner to
   624 and three pairs to 672. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreDomainSnapshot) == 672, "OrvexRuntimeCoreDomainSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, collections) == 8,
                            "OrvexRuntimeCoreDomainSnapshot.collections");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, collectionCount) == 16,
                            "OrvexRuntimeCoreDomainSnapshot.collectionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, dynamicSourceGroups) == 24,
                            "OrvexRuntimeCoreDomainSnapshot.dynamicSourceGroups");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, dynamicSourceGroupCount) == 32,
                            "OrvexRuntimeCoreDomainSnapshot.dynamicSourceGroupCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, layouts) == 40,
                            "OrvexRuntimeCoreDomainSnapshot.layouts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, layoutCount) == 48,
                            "OrvexRuntimeCoreDomainSnapshot.layoutCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastAccounts) == 56,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastAccounts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastAccountCount) == 64,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastAccountCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, outputProfiles) == 72,
                            "OrvexRuntimeCoreDomainSnapshot.outputProfiles");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, outputProfileCount) == 80,
                            "OrvexRuntimeCoreDomainSnapshot.outputProfileCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, renderProfiles) == 88,
                            "OrvexRuntimeCoreDomainSnapshot.renderProfiles");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, renderProfileCount) == 96,
                            "OrvexRuntimeCoreDomainSnapshot.renderProfileCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, multiviews) == 104,
                            "OrvexRuntimeCoreDomainSnapshot.multiviews");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, multiviewCount) == 112,
                            "OrvexRuntimeCoreDomainSnapshot.multiviewCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayChannels) == 120,
                            "OrvexRuntimeCoreDomainSnapshot.overlayChannels");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayChannelCount) == 128,
                            "OrvexRuntimeCoreDomainSnapshot.overlayChannelCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayChannels) == 136,
                            "OrvexRuntimeCoreDomainSnapshot.underlayChannels");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayChannelCount) == 144,
                            "OrvexRuntimeCoreDomainSnapshot.underlayChannelCount");
/* Pair number 9 counted from 0: 8 + 16 x 9 = 152. The same rule gives each offset up to
   filterPresets and drawToolPresets. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, savedSceneTransitions) == 152,
                            "OrvexRuntimeCoreDomainSnapshot.savedSceneTransitions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, savedSceneTransitionCount) == 160,
                            "OrvexRuntimeCoreDomainSnapshot.savedSceneTransitionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, transitionBoardRules) == 168,
                            "OrvexRuntimeCoreDomainSnapshot.transitionBoardRules");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, transitionBoardRuleCount) == 176,
                            "OrvexRuntimeCoreDomainSnapshot.transitionBoardRuleCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, autoSwitchers) == 184,
                            "OrvexRuntimeCoreDomainSnapshot.autoSwitchers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, autoSwitcherCount) == 192,
                            "OrvexRuntimeCoreDomainSnapshot.autoSwitcherCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, triggers) == 200,
                            "OrvexRuntimeCoreDomainSnapshot.triggers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, triggerCount) == 208,
                            "OrvexRuntimeCoreDomainSnapshot.triggerCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayChannelLayers) == 216,
                            "OrvexRuntimeCoreDomainSnapshot.overlayChannelLayers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayChannelLayerCount) == 224,
                            "OrvexRuntimeCoreDomainSnapshot.overlayChannelLayerCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayChannelLayers) == 232,
                            "OrvexRuntimeCoreDomainSnapshot.underlayChannelLayers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayChannelLayerCount) == 240,
                            "OrvexRuntimeCoreDomainSnapshot.underlayChannelLayerCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayPanelScenes) == 248,
                            "OrvexRuntimeCoreDomainSnapshot.overlayPanelScenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayPanelSceneCount) == 256,
                            "OrvexRuntimeCoreDomainSnapshot.overlayPanelSceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayPanelScenes) == 264,
                            "OrvexRuntimeCoreDomainSnapshot.underlayPanelScenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayPanelSceneCount) == 272,
                            "OrvexRuntimeCoreDomainSnapshot.underlayPanelSceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayExcludedScenes) == 280,
                            "OrvexRuntimeCoreDomainSnapshot.overlayExcludedScenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayExcludedSceneCount) == 288,
                            "OrvexRuntimeCoreDomainSnapshot.overlayExcludedSceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayExcludedScenes) == 296,
                            "OrvexRuntimeCoreDomainSnapshot.underlayExcludedScenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayExcludedSceneCount) == 304,
                            "OrvexRuntimeCoreDomainSnapshot.underlayExcludedSceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlaySceneChannelAssignments) == 312,
                            "OrvexRuntimeCoreDomainSnapshot.overlaySceneChannelAssignments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlaySceneChannelAssignmentCount) == 320,
                            "OrvexRuntimeCoreDomainSnapshot.overlaySceneChannelAssignmentCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlaySceneChannelAssignments) == 328,
                            "OrvexRuntimeCoreDomainSnapshot.underlaySceneChannelAssignments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlaySceneChannelAssignmentCount) == 336,
                            "OrvexRuntimeCoreDomainSnapshot.underlaySceneChannelAssignmentCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayPanelSettings) == 344,
                            "OrvexRuntimeCoreDomainSnapshot.overlayPanelSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, overlayPanelSettingsCount) == 352,
                            "OrvexRuntimeCoreDomainSnapshot.overlayPanelSettingsCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayPanelSettings) == 360,
                            "OrvexRuntimeCoreDomainSnapshot.underlayPanelSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, underlayPanelSettingsCount) == 368,
                            "OrvexRuntimeCoreDomainSnapshot.underlayPanelSettingsCount");
/* The 24th pair, so n is 23: 8 + 16 x 23 = 376. The twelve arrays for overlays and underlays lie
   before it, apart from one another by the arrays for transitions, switchers and triggers. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sources) == 376,
                            "OrvexRuntimeCoreDomainSnapshot.sources");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sourceCount) == 384,
                            "OrvexRuntimeCoreDomainSnapshot.sourceCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sourceTypes) == 392,
                            "OrvexRuntimeCoreDomainSnapshot.sourceTypes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sourceTypeCount) == 400,
                            "OrvexRuntimeCoreDomainSnapshot.sourceTypeCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, layoutPresetOptions) == 408,
                            "OrvexRuntimeCoreDomainSnapshot.layoutPresetOptions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, layoutPresetOptionCount) == 416,
                            "OrvexRuntimeCoreDomainSnapshot.layoutPresetOptionCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastProviders) == 424,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastProviders");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastProviderCount) == 432,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastProviderCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastEndpoints) == 440,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastEndpoints");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, broadcastEndpointCount) == 448,
                            "OrvexRuntimeCoreDomainSnapshot.broadcastEndpointCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneGroups) == 456,
                            "OrvexRuntimeCoreDomainSnapshot.sceneGroups");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneGroupCount) == 464,
                            "OrvexRuntimeCoreDomainSnapshot.sceneGroupCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, scenes) == 472,
                            "OrvexRuntimeCoreDomainSnapshot.scenes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneCount) == 480,
                            "OrvexRuntimeCoreDomainSnapshot.sceneCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneItems) == 488,
                            "OrvexRuntimeCoreDomainSnapshot.sceneItems");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneItemCount) == 496,
                            "OrvexRuntimeCoreDomainSnapshot.sceneItemCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneItemLayoutStates) == 504,
                            "OrvexRuntimeCoreDomainSnapshot.sceneItemLayoutStates");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneItemLayoutStateCount) == 512,
                            "OrvexRuntimeCoreDomainSnapshot.sceneItemLayoutStateCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, filterNodes) == 520,
                            "OrvexRuntimeCoreDomainSnapshot.filterNodes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, filterNodeCount) == 528,
                            "OrvexRuntimeCoreDomainSnapshot.filterNodeCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, filterPresets) == 536,
                            "OrvexRuntimeCoreDomainSnapshot.filterPresets");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, filterPresetCount) == 544,
                            "OrvexRuntimeCoreDomainSnapshot.filterPresetCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, drawToolPresets) == 552,
                            "OrvexRuntimeCoreDomainSnapshot.drawToolPresets");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, drawToolPresetCount) == 560,
                            "OrvexRuntimeCoreDomainSnapshot.drawToolPresetCount");
/* Here the rule of 16 bytes a pair ends: the embedded record is 32 bytes long, and the next
   pointer comes at 600. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, dynamicContent) == 568,
                            "OrvexRuntimeCoreDomainSnapshot.dynamicContent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, dynamicContentGroups) == 600,
                            "OrvexRuntimeCoreDomainSnapshot.dynamicContentGroups");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, dynamicContentGroupCount) == 608,
                            "OrvexRuntimeCoreDomainSnapshot.dynamicContentGroupCount");
/* A pointer alone, without a count, in the midst of pairs. It moves the arrays after it by 8
   bytes, so sceneTabs is at 624 and not at 616. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, owner) == 616,
                            "OrvexRuntimeCoreDomainSnapshot.owner");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabs) == 624,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabCount) == 632,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabMemberships) == 640,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabMemberships");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabMembershipCount) == 648,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabMembershipCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabSettings) == 656,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabSettings");
/* The count starts at 664 and ends at 672, the value that the get export compares size with. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreDomainSnapshot, sceneTabSettingsCount) == 664,
                            "OrvexRuntimeCoreDomainSnapshot.sceneTabSettingsCount");

/* The whole workspace. Code 1 for a null snapshot or a size other than 672 (the record is
 * left as it is), code 8 without a workspace. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_get_domain_snapshot(OrvexRuntimeHandle runtime,
                                                                            OrvexRuntimeCoreDomainSnapshot* snapshot);
/* Gives up the whole tree that orvex_runtime_core_get_domain_snapshot filled in, from the
   collections down to trigger parameters and dynamic content items. Copy out ids and names that
   are needed later, since texts taken from the record end with it. */
ORVEX_RUNTIME_API void orvex_runtime_core_domain_snapshot_dispose(OrvexRuntimeCoreDomainSnapshot* snapshot);

#endif
