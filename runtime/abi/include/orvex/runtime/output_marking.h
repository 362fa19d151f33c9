#ifndef ORVEX_RUNTIME_OUTPUT_MARKING_H
#define ORVEX_RUNTIME_OUTPUT_MARKING_H

/* Recording marks: the marks of a layout or of one output profile (its saved mark
 * sessions with their ranges and the layout's manual mark state) and the manual mark
 * itself. Records start with their size; texts are zero-terminated UTF-16, a null text
 * reads as empty; "flag" fields are 0 or 1. A filled snapshot's arrays and texts stay
 * valid until it is disposed. */

#include "orvex/runtime/media.h"
#include "orvex/runtime/types.h"

/* Which marks to read (32 bytes). */
typedef struct OrvexRuntimeOutputMarkingLayoutArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexRuntimeChar16* layout_id;  /* required */
    const OrvexRuntimeChar16* profile_id; /* empty: the layout view; else that profile's history */
    uint32_t family;                      /* 0 not specified, 1 recording, 2 broadcasting */
    uint32_t include_live;                /* 1: also the running broadcast session of the profile */
} OrvexRuntimeOutputMarkingLayoutArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkingLayoutArgs) == 32,
                            "OrvexRuntimeOutputMarkingLayoutArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutArgs, layout_id) == 8,
                            "OrvexRuntimeOutputMarkingLayoutArgs.layout_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutArgs, profile_id) == 16,
                            "OrvexRuntimeOutputMarkingLayoutArgs.profile_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutArgs, family) == 24,
                            "OrvexRuntimeOutputMarkingLayoutArgs.family");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutArgs, include_live) == 28,
                            "OrvexRuntimeOutputMarkingLayoutArgs.include_live");

/* One mark session: one marked media file (224 bytes). */
typedef struct OrvexRuntimeOutputMarkArtifactView
{
    uint32_t size; /* 224 */
    uint32_t reserved0;
    OrvexRuntimeTextView artifact_id;
    OrvexRuntimeTextView layout_id;
    OrvexRuntimeTextView layout_name;
    OrvexRuntimeTextView profile_id;
    OrvexRuntimeTextView profile_name;
    uint32_t family; /* 1 recording, 2 broadcasting */
    uint32_t reserved1;
    OrvexRuntimeTextView media_path;
    OrvexRuntimeTextView manual_sidecar_path;
    OrvexRuntimeTextView auto_sidecar_path;
    int64_t started_unix_ms;
    uint32_t completed; /* flag: the session that wrote the media has ended */
    uint32_t reserved2;
} OrvexRuntimeOutputMarkArtifactView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkArtifactView) == 224,
                            "OrvexRuntimeOutputMarkArtifactView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, artifact_id) == 8,
                            "OrvexRuntimeOutputMarkArtifactView.artifact_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, profile_name) == 104,
                            "OrvexRuntimeOutputMarkArtifactView.profile_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, family) == 128,
                            "OrvexRuntimeOutputMarkArtifactView.family");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, media_path) == 136,
                            "OrvexRuntimeOutputMarkArtifactView.media_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, auto_sidecar_path) == 184,
                            "OrvexRuntimeOutputMarkArtifactView.auto_sidecar_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, started_unix_ms) == 208,
                            "OrvexRuntimeOutputMarkArtifactView.started_unix_ms");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkArtifactView, completed) == 216,
                            "OrvexRuntimeOutputMarkArtifactView.completed");

/* One mark range (152 bytes); Mark Out is 0 while the range is open. */
typedef struct OrvexRuntimeOutputMarkRangeView
{
    uint32_t size; /* 152 */
    uint32_t reserved0;
    OrvexRuntimeTextView artifact_id; /* the session the range belongs to */
    OrvexRuntimeTextView range_id;
    uint32_t category; /* 1 manual, 2 draw, 3 zoom, 4 motion template, 5 platform chat, 6 image, 7 video */
    uint32_t reserved1;
    OrvexRuntimeTextView source_occurrence_id;
    OrvexRuntimeTextView source_id;
    OrvexRuntimeTextView source_name;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
} OrvexRuntimeOutputMarkRangeView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkRangeView) == 152, "OrvexRuntimeOutputMarkRangeView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, range_id) == 32,
                            "OrvexRuntimeOutputMarkRangeView.range_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, category) == 56,
                            "OrvexRuntimeOutputMarkRangeView.category");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, source_occurrence_id) == 64,
                            "OrvexRuntimeOutputMarkRangeView.source_occurrence_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, source_name) == 112,
                            "OrvexRuntimeOutputMarkRangeView.source_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, in_timestamp_ns) == 136,
                            "OrvexRuntimeOutputMarkRangeView.in_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeView, out_timestamp_ns) == 144,
                            "OrvexRuntimeOutputMarkRangeView.out_timestamp_ns");

/* The marks read (56 bytes). The host hands in a zeroed record with only size set and
 * frees it with orvex_runtime_output_marking_layout_snapshot_dispose. */
typedef struct OrvexRuntimeOutputMarkingLayoutSnapshot
{
    uint32_t size;                                       /* 56 */
    uint32_t manual_enabled;                             /* flag: a marking config of the layout has manual marking */
    uint32_t active;                                     /* flag: such a config has a mark session running */
    uint32_t manual_open;                                /* flag: the layout's manual mark is on */
    const OrvexRuntimeOutputMarkArtifactView* artifacts; /* null when there are none */
    uint64_t artifact_count;
    const OrvexRuntimeOutputMarkRangeView* ranges; /* the ranges of all sessions, session by session */
    uint64_t range_count;
    void* owner; /* null on entry; set by the runtime */
} OrvexRuntimeOutputMarkingLayoutSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkingLayoutSnapshot) == 56,
                            "OrvexRuntimeOutputMarkingLayoutSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutSnapshot, manual_open) == 12,
                            "OrvexRuntimeOutputMarkingLayoutSnapshot.manual_open");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutSnapshot, artifacts) == 16,
                            "OrvexRuntimeOutputMarkingLayoutSnapshot.artifacts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutSnapshot, ranges) == 32,
                            "OrvexRuntimeOutputMarkingLayoutSnapshot.ranges");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkingLayoutSnapshot, owner) == 48,
                            "OrvexRuntimeOutputMarkingLayoutSnapshot.owner");

/* Moves Mark In and Mark Out of one closed range of a broadcast mark session (56 bytes). */
typedef struct OrvexRuntimeOutputMarkRangeArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    const OrvexRuntimeChar16* layout_id;   /* required, 1 to 512 characters */
    const OrvexRuntimeChar16* profile_id;  /* the broadcast profile; required, 1 to 512 characters */
    const OrvexRuntimeChar16* artifact_id; /* the mark session; required, 1 to 512 characters */
    const OrvexRuntimeChar16* range_id;    /* required, 1 to 512 characters */
    int64_t in_timestamp_ns;               /* at least 0 */
    int64_t out_timestamp_ns;              /* greater than in_timestamp_ns */
} OrvexRuntimeOutputMarkRangeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkRangeArgs) == 56, "OrvexRuntimeOutputMarkRangeArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeArgs, range_id) == 32,
                            "OrvexRuntimeOutputMarkRangeArgs.range_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeArgs, in_timestamp_ns) == 40,
                            "OrvexRuntimeOutputMarkRangeArgs.in_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkRangeArgs, out_timestamp_ns) == 48,
                            "OrvexRuntimeOutputMarkRangeArgs.out_timestamp_ns");

/* A playable preview of one marked range of a broadcast (96 bytes), the panel result of
 * a mark preview job: the recording's own file played from Mark In to Mark Out, or a
 * clip cut from a recording still being written, kept until its token is released. */
typedef struct OrvexRuntimeOutputMarkPreviewSnapshot
{
    uint32_t size; /* 96 */
    uint32_t reserved;
    OrvexRuntimeOwnedString media_path;
    OrvexRuntimeOwnedString preview_token; /* empty when the recording's own file is played */
    int64_t play_from_ns;                  /* inside that file */
    int64_t play_to_ns;
    int64_t recording_duration_ns;
} OrvexRuntimeOutputMarkPreviewSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkPreviewSnapshot) == 96,
                            "OrvexRuntimeOutputMarkPreviewSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkPreviewSnapshot, media_path) == 8,
                            "OrvexRuntimeOutputMarkPreviewSnapshot.media_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkPreviewSnapshot, preview_token) == 40,
                            "OrvexRuntimeOutputMarkPreviewSnapshot.preview_token");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkPreviewSnapshot, play_from_ns) == 72,
                            "OrvexRuntimeOutputMarkPreviewSnapshot.play_from_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkPreviewSnapshot, play_to_ns) == 80,
                            "OrvexRuntimeOutputMarkPreviewSnapshot.play_to_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkPreviewSnapshot, recording_duration_ns) == 88,
                            "OrvexRuntimeOutputMarkPreviewSnapshot.recording_duration_ns");

/* Reads or toggles the manual mark of a layout of a collection (32 bytes). */
typedef struct OrvexRuntimeOutputManualMarkArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layout_id;     /* required, at most 512 characters */
    const OrvexRuntimeChar16* collection_id; /* required, at most 512 characters */
    uint32_t toggle;                         /* 0 read the state, 1 toggle */
    uint32_t reserved1;
} OrvexRuntimeOutputManualMarkArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputManualMarkArgs) == 32, "OrvexRuntimeOutputManualMarkArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputManualMarkArgs, collection_id) == 16,
                            "OrvexRuntimeOutputManualMarkArgs.collection_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputManualMarkArgs, toggle) == 24,
                            "OrvexRuntimeOutputManualMarkArgs.toggle");

/* The manual mark state (16 bytes), as in the snapshot. */
typedef struct OrvexRuntimeOutputManualMarkState
{
    uint32_t size; /* 16; not changed */
    uint32_t manual_enabled;
    uint32_t active;
    uint32_t manual_open;
} OrvexRuntimeOutputManualMarkState;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputManualMarkState) == 16, "OrvexRuntimeOutputManualMarkState size");

/* The marks of a layout (profile_id empty: its manual mark state and every saved and
 * running session of the layout) or of one profile (its trusted history), with no
 * collection check. Code 1 "Output marking snapshot request is not valid." for a record
 * that breaks its contract (the snapshot is left as it is). */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_get_marking_layout(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                                        OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot);
/* The saved mark sessions of one output profile of a collection; the profile must be a
 * recording or broadcast profile of it, the layout the collection's active one. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_get_marking_history(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args,
    const OrvexRuntimeChar16* collection_id, OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets size back to 56; null and records
 * without an owner are ignored. */
ORVEX_RUNTIME_API void
orvex_runtime_output_marking_layout_snapshot_dispose(OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot);
/* Moves a closed range of a broadcast mark session of the collection's profile; Mark Out
 * may reach the recorded time of a running session, or for a finished one the larger of
 * its saved Mark Out and the media's probed duration. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_marking_range_update_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkRangeArgs* args, const OrvexRuntimeChar16* collection_id);
/* Reads (toggle 0, state required) or toggles (toggle 1, state null) the manual mark of
 * the collection's active marking layout. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_manual_mark(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeOutputManualMarkArgs* args,
                                                                      OrvexRuntimeOutputManualMarkState* state);
/* Toggles the manual mark of a layout without a collection check; only size, layout_id
 * and include_live (must be 0) are read. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_toggle_manual_mark(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args);

/* An action on one saved mark session (136 bytes): 1 delete the whole session, 2 delete
 * the listed ranges, 3 export the listed ranges as clips, 4 export every range. Deletes
 * take no folder and all-zero settings; an export folder is empty (beside the media) or
 * absolute. */
typedef struct OrvexRuntimeOutputMarkActionArgs
{
    uint32_t size; /* 136 */
    uint32_t action;
    const OrvexRuntimeChar16* layout_id;
    const OrvexRuntimeChar16* profile_id;
    uint32_t family; /* 1 recording, 2 broadcasting; any with a collection id */
    uint32_t reserved0;
    const OrvexRuntimeChar16* artifact_id;
    const OrvexRuntimeChar16* const* range_ids;
    uint64_t range_id_count; /* at most 10000 */
    const OrvexRuntimeChar16* export_folder;
    OrvexRuntimeVideoMarkProgressCallback progress_callback; /* overall percent over all clips */
    void* progress_context;
    uint32_t reserved1; /* 0 */
    OrvexRuntimeOutputMarkExportSettings settings;
} OrvexRuntimeOutputMarkActionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkActionArgs) == 136, "OrvexRuntimeOutputMarkActionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, family) == 24,
                            "OrvexRuntimeOutputMarkActionArgs.family");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, artifact_id) == 32,
                            "OrvexRuntimeOutputMarkActionArgs.artifact_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, range_id_count) == 48,
                            "OrvexRuntimeOutputMarkActionArgs.range_id_count");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, export_folder) == 56,
                            "OrvexRuntimeOutputMarkActionArgs.export_folder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, progress_context) == 72,
                            "OrvexRuntimeOutputMarkActionArgs.progress_context");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, reserved1) == 80,
                            "OrvexRuntimeOutputMarkActionArgs.reserved1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkActionArgs, settings) == 84,
                            "OrvexRuntimeOutputMarkActionArgs.settings");

/* Deletes saved marks or exports marked ranges as clips, one at a time; `exported_count`
 * (required) holds the clips finished so far, also when a later clip fails. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_marking_apply(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeOutputMarkActionArgs* args,
                                                                        uint32_t* exported_count);
/* The same for a saved output profile of the collection. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_marking_apply_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkActionArgs* args, const OrvexRuntimeChar16* collection_id,
    uint32_t* exported_count);

#endif
