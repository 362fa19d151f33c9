#ifndef ORVEX_TOOLS_TOOLS_H
#define ORVEX_TOOLS_TOOLS_H

/* Orvex.Native.Tools: the media, subtitle and speech tools of one tools session.
 *
 * Exactly one tools session lives at a time. Every session-bound export takes the
 * session's handle by value, checks its records' sizes first and keeps the session
 * alive until it returns. Texts are UTF-16. Every export except the version and
 * dispose functions returns a status by value; the caller frees it with
 * orvex_tools_status_dispose. No exception leaves the library. */

#include "orvex/runtime/types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVEX_TOOLS_STATIC_ASSERT(condition, message) static_assert(condition, message)
#define ORVEX_TOOLS_EXTERN_C extern "C"
typedef char16_t OrvexToolsChar16;
#else
#define ORVEX_TOOLS_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ORVEX_TOOLS_EXTERN_C
typedef uint_least16_t OrvexToolsChar16;
#endif

#ifndef ORVEX_TOOLS_API
#define ORVEX_TOOLS_API ORVEX_TOOLS_EXTERN_C __attribute__((visibility("default")))
#endif

/* Callers compare orvex_tools_abi_version() with this value for equality. */
#define ORVEX_TOOLS_ABI_VERSION 0x00020011u

/* OrvexToolsStatusCode; the value 2 is never returned. */
typedef uint32_t OrvexToolsStatusCode;
#define OrvexToolsStatusOk 0u
#define OrvexToolsStatusInvalidArgument 1u
#define OrvexToolsStatusConflict 3u
#define OrvexToolsStatusNotFound 4u
#define OrvexToolsStatusBusy 5u
#define OrvexToolsStatusClosing 6u
#define OrvexToolsStatusUnavailable 7u
#define OrvexToolsStatusCanceled 8u
#define OrvexToolsStatusFailed 9u
#define OrvexToolsStatusStaleHandle 10u

/* The handle kind of a tools session. */
#define ORVEX_TOOLS_HANDLE_KIND_SESSION 1u

/* Names the live tools session; id and generation are never 0 for a valid handle. */
typedef struct OrvexToolsHandle
{
    uint64_t id;
    uint32_t generation;
    uint32_t kind; /* 1 */
} OrvexToolsHandle;

typedef struct OrvexToolsCreateArgs
{
    uint32_t size; /* 40 */
    uint32_t padding;
    OrvexRuntimeHandle runtime;
    uint32_t capacity; /* most tool jobs queued and running at once; 0 means 32 */
    uint32_t flags;    /* 0 */
} OrvexToolsCreateArgs;

/* One UTF-16 text the library allocated, also terminated by a zero code unit. An
 * empty text has all fields zero; owner is null when there is nothing to free. */
typedef struct OrvexToolsOwnedString
{
    const OrvexToolsChar16* data;
    uint32_t length; /* code units without the terminator */
    uint32_t padding;
    void* owner;
} OrvexToolsOwnedString;

typedef struct OrvexToolsStatus
{
    uint32_t size; /* 64 */
    OrvexToolsStatusCode code;
    uint64_t reserved;
    OrvexToolsOwnedString message; /* user-facing; empty on success */
    OrvexToolsOwnedString detail;  /* diagnostic; empty unless an export supplies one */
} OrvexToolsStatus;

/* A list of texts an export hands out. The caller sets size to 32 before the call;
 * the items' owner fields are null because the list owns every text. */
typedef struct OrvexToolsStringListDescriptor
{
    uint32_t size; /* 32 */
    uint32_t padding;
    void* owner;
    uint32_t count;
    uint32_t padding2;
    const OrvexToolsOwnedString* items; /* null when count is 0 */
} OrvexToolsStringListDescriptor;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsHandle) == 16, "OrvexToolsHandle size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsHandle, generation) == 8, "OrvexToolsHandle.generation");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsHandle, kind) == 12, "OrvexToolsHandle.kind");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsCreateArgs) == 40, "OrvexToolsCreateArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, runtime) == 8, "OrvexToolsCreateArgs.runtime");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, capacity) == 32, "OrvexToolsCreateArgs.capacity");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, flags) == 36, "OrvexToolsCreateArgs.flags");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsOwnedString) == 24, "OrvexToolsOwnedString size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsOwnedString, length) == 8, "OrvexToolsOwnedString.length");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsOwnedString, owner) == 16, "OrvexToolsOwnedString.owner");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsStatus) == 64, "OrvexToolsStatus size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, code) == 4, "OrvexToolsStatus.code");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, message) == 16, "OrvexToolsStatus.message");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, detail) == 40, "OrvexToolsStatus.detail");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsStringListDescriptor) == 32, "OrvexToolsStringListDescriptor size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, owner) == 8, "OrvexToolsStringListDescriptor.owner");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, count) == 16,
                          "OrvexToolsStringListDescriptor.count");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, items) == 24,
                          "OrvexToolsStringListDescriptor.items");

/* The settings of a media tool document to create (empty documentId) or rewrite.
 * Texts are zero-terminated UTF-16, null reading as empty; booleans are non-zero for
 * true. Out-of-range enumeration values are refused by the store's own checks. */
typedef struct OrvexToolsMediaUpsertArgs
{
    uint32_t size; /* 232 */
    uint32_t padding0;
    const OrvexToolsChar16* documentId;
    const OrvexToolsChar16* name;
    uint32_t kind; /* 1 video conversion, 2 image sequence, 3 subtitle burn, 5 image annotation */
    uint32_t padding1;
    const OrvexToolsChar16* inputPath;
    const OrvexToolsChar16* outputPath;
    const OrvexToolsChar16* subtitlePath;
    const OrvexToolsChar16* outputFormat;
    const OrvexToolsChar16* aspectRatio;
    uint32_t scaleWidth;
    uint32_t scaleHeight;
    uint32_t frameRateNumerator;
    uint32_t frameRateDenominator; /* 0 is stored as 1 */
    uint32_t videoCodec;
    uint32_t audioCodec;
    uint32_t encodingPreset;
    uint32_t acceleration;
    uint32_t videoBitrateKbps;
    uint32_t quality;
    uint32_t audioBitrateKbps;
    uint32_t audioSampleRate;
    uint32_t audioChannels;
    uint32_t padding2;
    uint64_t trimStartMs;
    uint64_t trimEndMs; /* 0: to the end of the source */
    uint32_t cropX;
    uint32_t cropY;
    uint32_t cropWidth;
    uint32_t cropHeight;
    uint32_t rotationDegrees;
    uint32_t sequenceStartNumber; /* 0 is stored as 1 */
    uint64_t imageStartMs;
    uint64_t sequenceDurationMs;
    uint32_t overwrite;
    uint32_t includeAudio;
    uint32_t fastStart;
    uint32_t deinterlace;
    uint32_t streamCopy;
    uint32_t copySubtitles;
    uint32_t normalizeAudio;
    uint32_t extractSingleFrame;
    uint64_t frameExtractionTimeMs;
    uint32_t conversionPreset;
    uint32_t flags; /* 0 */
} OrvexToolsMediaUpsertArgs;

/* One media tool document as the library describes it. The caller sets size to 456;
 * the callee overwrites every other field without freeing what it held, so dispose a
 * descriptor with orvex_tools_media_document_descriptor_dispose before reusing it. It
 * holds copies: it stays valid after the document changes or the session ends. */
typedef struct OrvexToolsMediaDocumentDescriptor
{
    uint32_t size; /* 456 */
    uint32_t reserved0;
    void* owner;
    OrvexToolsOwnedString documentId;
    OrvexToolsOwnedString name;
    uint32_t kind;
    uint32_t state; /* 1 Ready, 2 Queued, 3 Running, 4 Completed, 5 Failed, 6 Canceled */
    OrvexToolsOwnedString inputPath;
    OrvexToolsOwnedString outputPath;
    OrvexToolsOwnedString subtitlePath;
    OrvexToolsOwnedString outputFormat;
    OrvexToolsOwnedString aspectRatio;
    uint32_t scaleWidth;
    uint32_t scaleHeight;
    uint32_t frameRateNumerator;
    uint32_t frameRateDenominator;
    uint32_t videoCodec;
    uint32_t audioCodec;
    uint32_t encodingPreset;
    uint32_t conversionPreset;
    uint32_t acceleration;
    uint32_t videoBitrateKbps;
    uint32_t quality;
    uint32_t audioBitrateKbps;
    uint32_t audioSampleRate;
    uint32_t audioChannels;
    uint64_t trimStartMs;
    uint64_t trimEndMs;
    uint32_t cropX;
    uint32_t cropY;
    uint32_t cropWidth;
    uint32_t cropHeight;
    uint32_t rotationDegrees;
    uint32_t sequenceStartNumber;
    uint64_t imageStartMs;
    uint64_t sequenceDurationMs;
    uint32_t overwrite;
    uint32_t includeAudio;
    uint32_t fastStart;
    uint32_t deinterlace;
    uint32_t streamCopy;
    uint32_t copySubtitles;
    uint32_t normalizeAudio;
    uint32_t extractSingleFrame;
    uint64_t frameExtractionTimeMs;
    uint64_t jobId; /* 0 when none */
    uint32_t progressPercent;
    uint32_t reserved1;
    uint64_t sourceDurationMs;
    uint64_t processed;
    uint64_t total;
    uint64_t elapsedMs;
    uint32_t processingRate; /* processed per elapsed second, in thousandths */
    uint32_t reserved2;
    OrvexToolsOwnedString statusText;
    OrvexToolsOwnedString statusDetail;
    uint32_t canSubmit;
    uint32_t canCancel;
} OrvexToolsMediaDocumentDescriptor;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsMediaUpsertArgs) == 232, "OrvexToolsMediaUpsertArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, kind) == 24, "OrvexToolsMediaUpsertArgs.kind");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, scaleWidth) == 72,
                          "OrvexToolsMediaUpsertArgs.scaleWidth");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, trimStartMs) == 128,
                          "OrvexToolsMediaUpsertArgs.trimStartMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, imageStartMs) == 168,
                          "OrvexToolsMediaUpsertArgs.imageStartMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, overwrite) == 184, "OrvexToolsMediaUpsertArgs.overwrite");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, frameExtractionTimeMs) == 216,
                          "OrvexToolsMediaUpsertArgs.frameExtractionTimeMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaUpsertArgs, flags) == 228, "OrvexToolsMediaUpsertArgs.flags");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsMediaDocumentDescriptor) == 456, "OrvexToolsMediaDocumentDescriptor size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, documentId) == 16,
                          "OrvexToolsMediaDocumentDescriptor.documentId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, kind) == 64,
                          "OrvexToolsMediaDocumentDescriptor.kind");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, aspectRatio) == 168,
                          "OrvexToolsMediaDocumentDescriptor.aspectRatio");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, scaleWidth) == 192,
                          "OrvexToolsMediaDocumentDescriptor.scaleWidth");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, trimStartMs) == 248,
                          "OrvexToolsMediaDocumentDescriptor.trimStartMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, overwrite) == 304,
                          "OrvexToolsMediaDocumentDescriptor.overwrite");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, frameExtractionTimeMs) == 336,
                          "OrvexToolsMediaDocumentDescriptor.frameExtractionTimeMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, jobId) == 344,
                          "OrvexToolsMediaDocumentDescriptor.jobId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, sourceDurationMs) == 360,
                          "OrvexToolsMediaDocumentDescriptor.sourceDurationMs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, processingRate) == 392,
                          "OrvexToolsMediaDocumentDescriptor.processingRate");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, statusText) == 400,
                          "OrvexToolsMediaDocumentDescriptor.statusText");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, statusDetail) == 424,
                          "OrvexToolsMediaDocumentDescriptor.statusDetail");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaDocumentDescriptor, canSubmit) == 448,
                          "OrvexToolsMediaDocumentDescriptor.canSubmit");

/* The output a media job would propose: kind 1 the converted file of sourcePath,
 * kind 2 the numbered frame pattern in outputFolder. Texts are zero-terminated UTF-16,
 * null reading as empty. */
typedef struct OrvexToolsMediaOutputPathArgs
{
    uint32_t size; /* 48 */
    uint32_t kind; /* 1 video conversion, 2 image sequence */
    const OrvexToolsChar16* sourcePath;
    const OrvexToolsChar16* outputFolder;
    const OrvexToolsChar16* outputFormat;
    const OrvexToolsChar16* sequencePrefix;
    uint32_t sequenceDigits; /* 1..12 */
    uint32_t options;        /* 0, or 1: next to the source file */
} OrvexToolsMediaOutputPathArgs;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsMediaOutputPathArgs) == 48, "OrvexToolsMediaOutputPathArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaOutputPathArgs, sequencePrefix) == 32,
                          "OrvexToolsMediaOutputPathArgs.sequencePrefix");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsMediaOutputPathArgs, options) == 44,
                          "OrvexToolsMediaOutputPathArgs.options");

/* An operation run on the tools' own worker instead of the caller's thread. The text
 * fields are zero-terminated UTF-16 (null reads as empty, at most 32768 code units);
 * the library copies everything it needs before orvex_tools_control_begin returns. */
typedef struct OrvexToolsControlArgs
{
    uint32_t size; /* 56 */
    uint32_t kind; /* 1..52; kinds whose operations this library does not offer yet are refused */
    const OrvexToolsChar16* text;
    const OrvexToolsMediaUpsertArgs* upsertArgs; /* kind 2 */
    const void* outputPathArgs;                  /* kind 8 */
    const OrvexToolsChar16* secondText;
    const void* payload; /* kinds 3, 4 and 6: one uint32_t expected document kind, or null */
    uint32_t payloadSize;
    uint32_t reserved;
} OrvexToolsControlArgs;

/* What a finished operation produced; items and count are left as they were for kinds
 * without items. Free it with orvex_tools_control_result_dispose. */
typedef struct OrvexToolsControlResult
{
    uint32_t size; /* 32 */
    uint32_t kind;
    const void* items;
    uint32_t count;
    uint32_t value;
    void* owner;
} OrvexToolsControlResult;

typedef struct OrvexToolsSpeechTranscriptionArgs
{
    uint32_t size; /* 48 */
    uint32_t padding;
    const OrvexToolsChar16* inputPath;
    const OrvexToolsChar16* modelId;
    const OrvexToolsChar16* language;
    const OrvexToolsChar16* outputPath;
    uint32_t overwrite;
    uint32_t flags; /* 0 */
} OrvexToolsSpeechTranscriptionArgs;

typedef struct OrvexToolsSubtitleExportArgs
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexToolsChar16* documentId;
    const OrvexToolsChar16* outputPath;
    uint32_t format;
    uint32_t flags; /* 0 */
} OrvexToolsSubtitleExportArgs;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsControlArgs) == 56, "OrvexToolsControlArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, text) == 8, "OrvexToolsControlArgs.text");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, upsertArgs) == 16, "OrvexToolsControlArgs.upsertArgs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, outputPathArgs) == 24,
                          "OrvexToolsControlArgs.outputPathArgs");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, secondText) == 32, "OrvexToolsControlArgs.secondText");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, payload) == 40, "OrvexToolsControlArgs.payload");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlArgs, payloadSize) == 48, "OrvexToolsControlArgs.payloadSize");
ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsControlResult) == 32, "OrvexToolsControlResult size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlResult, items) == 8, "OrvexToolsControlResult.items");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlResult, count) == 16, "OrvexToolsControlResult.count");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlResult, value) == 20, "OrvexToolsControlResult.value");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsControlResult, owner) == 24, "OrvexToolsControlResult.owner");
ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSpeechTranscriptionArgs) == 48, "OrvexToolsSpeechTranscriptionArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSpeechTranscriptionArgs, outputPath) == 32,
                          "OrvexToolsSpeechTranscriptionArgs.outputPath");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSpeechTranscriptionArgs, flags) == 44,
                          "OrvexToolsSpeechTranscriptionArgs.flags");
ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSubtitleExportArgs) == 32, "OrvexToolsSubtitleExportArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleExportArgs, format) == 24, "OrvexToolsSubtitleExportArgs.format");

/* The interface version, ORVEX_TOOLS_ABI_VERSION. */
ORVEX_TOOLS_API uint32_t orvex_tools_abi_version(void);

/* One tools session may live at a time, for one live runtime. Create fills the handle
 * (code 3 while a session lives, 6 while the last one is still closing). Destroy
 * returns at once and zeroes the handle; the session closes in the background once
 * every export working on it has returned. After a destroy the host calls
 * orvex_tools_drain_shutdown (timeout in milliseconds, 0xFFFFFFFF without limit;
 * code 6 when it passes first) before it creates the next session. */
#define ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT 0xFFFFFFFFu
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_create(const OrvexToolsCreateArgs* args, OrvexToolsHandle* handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_destroy(OrvexToolsHandle* handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_drain_shutdown(uint32_t timeout_milliseconds);

/* Dispose exports: each ignores a null pointer and a record that owns nothing, frees
 * what the record owns and zeroes it, so disposing twice is harmless. */
ORVEX_TOOLS_API void orvex_tools_status_dispose(OrvexToolsStatus* status);
ORVEX_TOOLS_API void orvex_tools_owned_string_dispose(OrvexToolsOwnedString* value);
ORVEX_TOOLS_API void orvex_tools_string_list_descriptor_dispose(OrvexToolsStringListDescriptor* list);

/* Media tool documents of the session. get_document describes the document at an
 * index of a fresh listing (by id), so an index is meaningful only against a count
 * taken at about the same time. Ids are zero-terminated UTF-16, null reading as empty. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_get_document_count(OrvexToolsHandle handle, uint32_t* count);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_get_document(OrvexToolsHandle handle, uint32_t index,
                                                                OrvexToolsMediaDocumentDescriptor* descriptor);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_upsert_document(OrvexToolsHandle handle,
                                                                   const OrvexToolsMediaUpsertArgs* args,
                                                                   OrvexToolsMediaDocumentDescriptor* descriptor);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_submit_document(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* documentId,
                                                                   OrvexToolsMediaDocumentDescriptor* descriptor);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_cancel_document(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* documentId);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_cancel_all(OrvexToolsHandle handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_remove_document(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* documentId);
/* The video files directly in the folder, ordered by path ignoring case. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_enumerate_video_inputs(OrvexToolsHandle handle,
                                                                          const OrvexToolsChar16* folder,
                                                                          OrvexToolsStringListDescriptor* list);
/* Null is ignored; frees every text and the copy the descriptor holds and zeroes it. */
ORVEX_TOOLS_API void orvex_tools_media_document_descriptor_dispose(OrvexToolsMediaDocumentDescriptor* descriptor);

/* Queues the operation and writes its job id (0 first, then the id as soon as one is
 * given out); code 5 when every operation slot is taken. Take with that id until
 * completed is 1: the status is then the operation's own, and on success the result
 * record describes what it produced. An id is taken successfully once. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_control_begin(OrvexToolsHandle handle, const OrvexToolsControlArgs* args,
                                                           uint64_t* jobId);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_control_take(OrvexToolsHandle handle, uint64_t jobId, uint32_t* completed,
                                                          OrvexToolsControlResult* result);
/* Null is ignored; frees what the result holds and zeroes it. */
ORVEX_TOOLS_API void orvex_tools_control_result_dispose(OrvexToolsControlResult* result);

/* Pure path arithmetic: no file is read or created, so the proposal may name an
 * existing file. The result is cleared first and stays cleared on failure. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_media_resolve_output_path(OrvexToolsHandle handle,
                                                                       const OrvexToolsMediaOutputPathArgs* args,
                                                                       OrvexToolsOwnedString* result);

#endif
