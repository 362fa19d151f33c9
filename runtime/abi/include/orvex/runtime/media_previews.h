#ifndef ORVEX_RUNTIME_MEDIA_PREVIEWS_H
#define ORVEX_RUNTIME_MEDIA_PREVIEWS_H

/* Sources shown before they are part of the workspace: a provider preview runs a
 * provider session under a preview id, drawn under that id so that a display attached
 * with a feed of that id shows it; a capture property edit draws an existing source with
 * unsaved settings; poster frames are still frames of a video for a filmstrip. */

#include "orvex/runtime/audio.h"
#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_MEDIA_PREVIEW_RECORD_CHECK(type, size_value)                                                     \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(type, field, offset_value)                                             \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* The open and close records are those of the audio source previews (audio.h). */

typedef struct OrvexRuntimeSourceProviderPosterFrameArgs
{
    uint32_t size; /* 104 */
    uint32_t reserved0;
    /* previewId names the poster; providerKey "Video" or "DynamicMedia"; its flags 0;
     * its editedSourceId is not read. */
    OrvexRuntimeSourceProviderPreviewOpenArgs preview;
    uint32_t frameIndex;    /* below frameCount */
    uint32_t frameCount;    /* 1 to 10 */
    double durationSeconds; /* positive and finite */
    uint32_t flags;         /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSourceProviderPosterFrameArgs;

ORVEX_RUNTIME_MEDIA_PREVIEW_RECORD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, 104);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, preview, 8);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, frameIndex, 80);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, frameCount, 84);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, durationSeconds, 88);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeSourceProviderPosterFrameArgs, flags, 96);

/* Code 1 for a record out of contract, a provider of another source type or without
 * video; 4 for an unknown provider; 7 while the runtime closes; 8 without the preview
 * services or when the provider session does not start. Opening an open id updates it.
 * With editedSourceId: code 1 for a source that cannot be edited this way, 3 while
 * another preview id edits the same source, 4 for a source that is gone. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_source_provider_preview_open(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args);
/* The same operation as open. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_source_provider_preview_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args);
/* Ends a preview, a capture property edit (the source shows its saved settings again)
 * or a poster; an id that is neither open nor pending is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_source_provider_preview_close(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewCloseArgs* args);
/* Queues the poster and returns at once; its outcome shows in the playback view of its
 * id. Code 1 for an unsupported video, index, count or duration, or when 32 posters are
 * outstanding or the id is one of them; 7 while the runtime closes. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_source_provider_poster_frame_request(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPosterFrameArgs* args);

/* A media preview plays one file through the file playback provider under a preview
 * id, outside the workspace: a display attached with a provider preview feed of the id
 * shows it, its sound plays on monitor 0 only, its playback view and transport commands
 * are those of source_views.h under the id. */
typedef struct OrvexRuntimeMediaPreviewOpenArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId; /* required, not empty */
    const OrvexRuntimeChar16* filePath;  /* required, not empty */
    uint32_t loop;                       /* 0 or 1 */
    uint32_t muted;                      /* 0 or 1 */
} OrvexRuntimeMediaPreviewOpenArgs;

ORVEX_RUNTIME_MEDIA_PREVIEW_RECORD_CHECK(OrvexRuntimeMediaPreviewOpenArgs, 32);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewOpenArgs, previewId, 8);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewOpenArgs, filePath, 16);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewOpenArgs, loop, 24);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewOpenArgs, muted, 28);

typedef struct OrvexRuntimeMediaPreviewAudioArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId;       /* required, not empty */
    const OrvexRuntimeChar16* monitorDeviceId; /* output device of monitor 0; required */
    double volume;                             /* finite, 0 to 1 */
    uint32_t muted;                            /* 0 or 1 */
    uint32_t reserved1;                        /* 0 */
} OrvexRuntimeMediaPreviewAudioArgs;

ORVEX_RUNTIME_MEDIA_PREVIEW_RECORD_CHECK(OrvexRuntimeMediaPreviewAudioArgs, 40);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewAudioArgs, monitorDeviceId, 16);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewAudioArgs, volume, 24);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewAudioArgs, muted, 32);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewAudioArgs, reserved1, 36);

typedef struct OrvexRuntimeMediaPreviewCloseArgs
{
    uint32_t size; /* 16 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId; /* required, not empty */
} OrvexRuntimeMediaPreviewCloseArgs;

ORVEX_RUNTIME_MEDIA_PREVIEW_RECORD_CHECK(OrvexRuntimeMediaPreviewCloseArgs, 16);
ORVEX_RUNTIME_MEDIA_PREVIEW_FIELD_CHECK(OrvexRuntimeMediaPreviewCloseArgs, previewId, 8);

/* Opening an open id replaces that preview. Code 1 for a record out of contract or a
 * provider without video; 3 for an id a source or a running session already uses; 4
 * for a missing file; 8 without the preview services or while an earlier preview of the
 * id is still stopping; otherwise the provider's answer. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_media_preview_open(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeMediaPreviewOpenArgs* args);
/* Moves monitor 0 to the device and sets the preview's volume and mute; the preview
 * then owns monitor 0. Code 1 for values out of contract, 4 for an id that is not open
 * or has no sound. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_media_preview_configure_audio(OrvexRuntimeHandle runtime, const OrvexRuntimeMediaPreviewAudioArgs* args);
/* An id that is not open is no error. Monitor 0 goes to another preview with sound or
 * back to its own definition. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_media_preview_close(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeMediaPreviewCloseArgs* args);

#endif
