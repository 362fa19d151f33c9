#ifndef ORVEX_RUNTIME_SPEECH_H
#define ORVEX_RUNTIME_SPEECH_H

/* The live caption exchange with a speech client: which captions the running subtitle
 * sources want (the demand, polled), and the captions the client sends back, which the
 * caption sources draw. */

#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_SPEECH_RECORD_CHECK(type, size_value)                                                            \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_SPEECH_FIELD_CHECK(type, field, offset_value)                                                    \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* Every text is a NUL-terminated string in the owner (never null) until the
 * descriptor is disposed. */
typedef struct OrvexRuntimeSpeechLiveCaptionDemandDescriptor
{
    uint32_t size; /* 72 before each read; 0 after dispose */
    uint32_t enabled;
    uint64_t generation; /* changes whenever anything else does: restart captioning */
    const OrvexRuntimeChar16* sourceId;
    const OrvexRuntimeChar16* modelId;  /* empty: the client's default model */
    const OrvexRuntimeChar16* language; /* a language code or "auto" */
    const OrvexRuntimeChar16* audioBusName;
    uint32_t audioBusId; /* 0 master, 1 to 8 buses A to H */
    uint32_t windowMilliseconds;
    uint32_t tapQueueDepth;
    uint32_t reserved0;
    void* owner;
} OrvexRuntimeSpeechLiveCaptionDemandDescriptor;

ORVEX_RUNTIME_SPEECH_RECORD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, 72);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, generation, 8);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, sourceId, 16);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, audioBusName, 40);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, audioBusId, 48);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, tapQueueDepth, 56);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionDemandDescriptor, owner, 64);

typedef struct OrvexRuntimeSpeechLiveCaptionUpdateArgs
{
    uint32_t size; /* 80 */
    uint32_t state;
    uint32_t progressPercent; /* above 100 is kept as 100 */
    uint32_t active;
    uint64_t generation; /* the demand generation this answers */
    uint64_t transcribedSegmentCount;
    uint64_t capturedFrameCount;
    const OrvexRuntimeChar16* streamId; /* null: "master" */
    const OrvexRuntimeChar16* language;
    const OrvexRuntimeChar16* captionText;
    const OrvexRuntimeChar16* statusText;
    const OrvexRuntimeChar16* detail;
} OrvexRuntimeSpeechLiveCaptionUpdateArgs;

ORVEX_RUNTIME_SPEECH_RECORD_CHECK(OrvexRuntimeSpeechLiveCaptionUpdateArgs, 80);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionUpdateArgs, generation, 16);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionUpdateArgs, streamId, 40);
ORVEX_RUNTIME_SPEECH_FIELD_CHECK(OrvexRuntimeSpeechLiveCaptionUpdateArgs, detail, 72);

/* Code 1 for a null descriptor or a size other than 72 (nothing is written). Without a
 * core session the empty demand: generation 1, not enabled. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_speech_get_live_caption_demand(
    OrvexRuntimeHandle runtime, OrvexRuntimeSpeechLiveCaptionDemandDescriptor* descriptor);
/* Null is ignored; all 72 bytes become 0, size included. Disposing twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_speech_live_caption_demand_descriptor_dispose(OrvexRuntimeSpeechLiveCaptionDemandDescriptor* descriptor);
/* Code 1 for a record out of contract; 8 without a core session. The newest update of a
 * stream (trimmed and lower-cased, blank naming "master") replaces the one before. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_speech_update_live_caption(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSpeechLiveCaptionUpdateArgs* args);

#endif
