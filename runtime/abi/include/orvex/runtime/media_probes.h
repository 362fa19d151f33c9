#ifndef ORVEX_RUNTIME_MEDIA_PROBES_H
#define ORVEX_RUNTIME_MEDIA_PROBES_H

/* Inspecting files before sources are made from them: images, image sequences,
 * presentations and videos, the peak envelope of an audio file, and which dropped files
 * and folders can become sources. None of them changes the workspace. */

#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(type, size_value)                                                       \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(type, field, offset_value)                                               \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

typedef struct OrvexRuntimeImageSourceProbeArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* path; /* present and not empty */
    uint32_t flags;                 /* 0 */
    uint32_t reserved1;
} OrvexRuntimeImageSourceProbeArgs;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeImageSourceProbeArgs, 24);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeImageSourceProbeArgs, path, 8);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeImageSourceProbeArgs, flags, 16);

/* Images: the image's size, frames, animation and loop count, and width x height x
 * frames x 4 bytes; sequences: the first frame's size, the frames and their bytes;
 * presentations: the slide size and the slides. */
typedef struct OrvexRuntimeImageSourceProbeResult
{
    uint32_t size; /* 40, set by the caller */
    uint32_t width;
    uint32_t height;
    uint32_t frameCount;
    uint32_t animated;
    uint32_t loopCount; /* 0 loops forever */
    uint32_t reserved;
    uint32_t reserved1;
    uint64_t byteSize;
} OrvexRuntimeImageSourceProbeResult;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeImageSourceProbeResult, 40);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeImageSourceProbeResult, frameCount, 12);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeImageSourceProbeResult, loopCount, 20);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeImageSourceProbeResult, byteSize, 32);

typedef struct OrvexRuntimeVideoSourceProbeArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* path; /* present and not empty */
    uint32_t flags;                 /* 0 or 1: bit 0 checks the clip as a stinger */
    uint32_t reserved1;
} OrvexRuntimeVideoSourceProbeArgs;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeVideoSourceProbeArgs, 24);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeVideoSourceProbeArgs, flags, 16);

typedef struct OrvexRuntimeVideoSourceProbeResult
{
    uint32_t size; /* 32, set by the caller */
    uint32_t width;
    uint32_t height;
    uint32_t hasVideo; /* 1 on success */
    uint32_t hasAudio;
    uint32_t reserved;
    uint64_t durationNanoseconds;
} OrvexRuntimeVideoSourceProbeResult;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeVideoSourceProbeResult, 32);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeVideoSourceProbeResult, durationNanoseconds, 24);

typedef struct OrvexRuntimeDroppedMediaResolveArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeTextView* paths; /* present */
    uint64_t pathCount;                /* 1..256 */
    uint32_t flags;                    /* at most 7 with bit 1 or 2: bit 0 folders, bit 1 images, bit 2 videos */
    uint32_t reserved;                 /* 0 */
} OrvexRuntimeDroppedMediaResolveArgs;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeDroppedMediaResolveArgs, 32);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaResolveArgs, paths, 8);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaResolveArgs, pathCount, 16);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaResolveArgs, flags, 24);

typedef struct OrvexRuntimeDroppedMediaView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView path;
    uint32_t kind; /* 2 video, 1 anything else */
    uint32_t width;
    uint32_t height;
    uint32_t hasAudio;
    uint64_t durationNanoseconds;
} OrvexRuntimeDroppedMediaView;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeDroppedMediaView, 56);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaView, path, 8);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaView, kind, 32);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaView, durationNanoseconds, 48);

typedef struct OrvexRuntimeDroppedMediaSnapshot
{
    uint32_t size; /* 32, set by the caller */
    uint32_t reserved0;
    const OrvexRuntimeDroppedMediaView* items;
    uint64_t itemCount;
    void* owner; /* null on entry; freed by the dispose call */
} OrvexRuntimeDroppedMediaSnapshot;

ORVEX_RUNTIME_MEDIA_PROBE_RECORD_CHECK(OrvexRuntimeDroppedMediaSnapshot, 32);
ORVEX_RUNTIME_MEDIA_PROBE_FIELD_CHECK(OrvexRuntimeDroppedMediaSnapshot, owner, 24);

/* Each checks its records before the handle; on failure the output is as passed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_image_source_probe(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeImageSourceProbeArgs* args,
                                                                      OrvexRuntimeImageSourceProbeResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_image_sequence_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs* args,
                                          OrvexRuntimeImageSourceProbeResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_presentation_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs* args,
                                        OrvexRuntimeImageSourceProbeResult* result);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_video_source_probe(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeVideoSourceProbeArgs* args,
                                                                      OrvexRuntimeVideoSourceProbeResult* result);
/* 1..4096 peaks; the duration is 0 on failure. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_waveform(OrvexRuntimeHandle runtime,
                                                                  const OrvexRuntimeChar16* path, float* peaks,
                                                                  uint32_t peakCount, int64_t* durationNanoseconds);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_dropped_media_resolve(OrvexRuntimeHandle runtime, const OrvexRuntimeDroppedMediaResolveArgs* args,
                                    OrvexRuntimeDroppedMediaSnapshot* snapshot);
/* Null and a record without owner are accepted; the record is zeroed with size 32. */
ORVEX_RUNTIME_API void orvex_runtime_dropped_media_snapshot_dispose(OrvexRuntimeDroppedMediaSnapshot* snapshot);

#endif
