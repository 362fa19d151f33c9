#ifndef ORVEX_RUNTIME_MEDIA_H
#define ORVEX_RUNTIME_MEDIA_H

/* Work on recorded media files: a marked time range of a recording kept as a new file
 * beside it, or cut out with the parts before and after it joined. The call returns when
 * the new file exists and has been checked; streams are copied, never re-encoded. */

#include "orvex/runtime/types.h"

typedef uint32_t OrvexRuntimeVideoMarkProcessingKind;
#define ORVEX_RUNTIME_VIDEO_MARK_KEEP 1u /* only the marked range */
#define ORVEX_RUNTIME_VIDEO_MARK_TRIM 2u /* everything but the marked range */

/* Called with the caller's context, a percent 0..100 and a text valid during the call;
 * from the calling thread and from a reader thread, never two at once. */
typedef void (*OrvexRuntimeVideoMarkProgressCallback)(void* context, double percent, const OrvexRuntimeChar16* text);

/* One marked range of one recorded file (64 bytes). */
typedef struct OrvexRuntimeVideoMarkProcessingArgs
{
    uint32_t struct_size;                     /* 64 */
    OrvexRuntimeVideoMarkProcessingKind kind; /* 1 keep, 2 trim */
    const OrvexRuntimeChar16* source_path;    /* required */
    const OrvexRuntimeChar16* output_folder;  /* null or empty: the source's folder */
    double mark_in_seconds;
    double mark_out_seconds;
    OrvexRuntimeVideoMarkProgressCallback progress_callback; /* may be null */
    void* progress_context;
    uint32_t growing_source; /* 1: a recording that may still be written (keep only) */
    uint32_t reserved;
} OrvexRuntimeVideoMarkProcessingArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVideoMarkProcessingArgs) == 64,
                            "OrvexRuntimeVideoMarkProcessingArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, kind) == 4,
                            "OrvexRuntimeVideoMarkProcessingArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, source_path) == 8,
                            "OrvexRuntimeVideoMarkProcessingArgs.source_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, output_folder) == 16,
                            "OrvexRuntimeVideoMarkProcessingArgs.output_folder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, mark_in_seconds) == 24,
                            "OrvexRuntimeVideoMarkProcessingArgs.mark_in_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, mark_out_seconds) == 32,
                            "OrvexRuntimeVideoMarkProcessingArgs.mark_out_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, progress_callback) == 40,
                            "OrvexRuntimeVideoMarkProcessingArgs.progress_callback");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, progress_context) == 48,
                            "OrvexRuntimeVideoMarkProcessingArgs.progress_context");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoMarkProcessingArgs, growing_source) == 56,
                            "OrvexRuntimeVideoMarkProcessingArgs.growing_source");

/* How a marked range is re-encoded by the runtime's own export actions (52 bytes, no
 * size field). Zero fields mean the source's value or the encoder's choice. */
typedef struct OrvexRuntimeOutputMarkExportSettings
{
    uint32_t container;   /* 0 mp4, 1 mov, 2 mkv, 3 webm */
    uint32_t video_codec; /* 0..6 */
    uint32_t audio_codec; /* 0..7 */
    uint32_t width;       /* 0..16384, together with height */
    uint32_t height;
    uint32_t frame_rate_numerator;   /* 0..1000000, at most 240 frames per second */
    uint32_t frame_rate_denominator; /* 0..1000000, non-zero with a numerator */
    uint32_t video_bitrate_kbps;     /* 0..1000000 */
    uint32_t quality;                /* 0..51 */
    uint32_t audio_bitrate_kbps;     /* 0..4096 */
    uint32_t audio_sample_rate;      /* 0..192000 */
    uint32_t audio_channels;         /* 0..8 */
    uint32_t encoder_mode;           /* 0..6 */
} OrvexRuntimeOutputMarkExportSettings;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputMarkExportSettings) == 52,
                            "OrvexRuntimeOutputMarkExportSettings size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkExportSettings, width) == 12,
                            "OrvexRuntimeOutputMarkExportSettings.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputMarkExportSettings, encoder_mode) == 48,
                            "OrvexRuntimeOutputMarkExportSettings.encoder_mode");

/* Keeps or cuts out the marked range into a new file in the output folder; on success
 * `output_path` (cleared first, freed by the caller) holds the new file's absolute path. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_media_process_video_mark_area(
    OrvexRuntimeHandle runtime, const OrvexRuntimeVideoMarkProcessingArgs* args, OrvexRuntimeOwnedString* output_path);

#endif /* ORVEX_RUNTIME_MEDIA_H */
