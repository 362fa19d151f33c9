/*
 * Declares the C interface through which a host manages speech models and settings and watches
 * speech work in a tools session. The host sets a record's size, passes it with the session
 * handle, reads the copies filled in and hands the record to its matching dispose function. Models
 * arrive singly from an install or import, or as an array in a list; settings are read through one
 * record and changed through another. The two snapshots are for polling: each call shows one
 * moment. The assertions in the middle pin the binary layout that callers in other languages
 * depend on.
 */
#ifndef ORVEX_TOOLS_SPEECH_H
#define ORVEX_TOOLS_SPEECH_H

/* Speech to text in a tools session: the model catalog and the installed models,
 * installs from the catalog and imports from local files, the speech settings, and the
 * state of the running file transcription and of the live captions. A file is
 * transcribed by the control operation of kind 45, which this family only watches.
 *
 * Records follow the conventions of subtitles.h: sizes must match, flags must be zero,
 * texts in are zero-terminated UTF-16 (null reads as empty), and a filled descriptor
 * owns copies of what it shows until it is disposed. */

#include "orvex/tools/tools.h"

/* One model of the catalog or of the installed set. Explicit padding keeps every 8-byte field
   aligned: after the 16-byte head, two 24-byte texts end at 64, and engine with padding1 fills 64
   to 72, where language starts. */
typedef struct OrvexToolsSpeechModelDescriptor
{
    uint32_t size; /* 312 */
    uint32_t padding0;
    /* Belongs to the library, which needs it to free the texts at dispose; callers hand it back
       unchanged. */
    void* owner;
    OrvexToolsOwnedString modelId;
    OrvexToolsOwnedString displayName;
    uint32_t engine; /* 1 Fast, 2 Smart, 3 Assistant */
    uint32_t padding1;
    OrvexToolsOwnedString language;
    OrvexToolsOwnedString languageCodes;
    OrvexToolsOwnedString modelType;
    OrvexToolsOwnedString quality;
    OrvexToolsOwnedString speed;
    OrvexToolsOwnedString fileType;
    OrvexToolsOwnedString version;
    OrvexToolsOwnedString installPath; /* empty when not installed */
    /* 64 bits wide because a 32-bit byte count would end just below 4 GiB. */
    uint64_t sizeBytes;
    uint32_t state; /* 1 installed, 2 not installed, 3 unusable, 4 downloading, 5 installing */
    uint32_t recommended;
    uint32_t progressPercent;
    /* Moves statusText from 284 to 288, a multiple of 8 as its pointers require. */
    uint32_t padding2;
    OrvexToolsOwnedString statusText;
} OrvexToolsSpeechModelDescriptor;

/* An array of models under one owner. Elements lie 312 bytes apart, so with count 2 the second
   begins at byte 312 and the array spans 624 bytes. Release it as a whole through the list's own
   dispose function. */
typedef struct OrvexToolsSpeechModelListDescriptor
{
    uint32_t size; /* 32 */
    uint32_t padding0;
    void* owner;
    uint32_t count;
    uint32_t padding1;
    OrvexToolsSpeechModelDescriptor* models; /* null when count is 0 */
} OrvexToolsSpeechModelListDescriptor;

/* The settings as they stood at the call. The eight 32-bit fields fill bytes 16 to 48, so the
   texts follow without padding. */
typedef struct OrvexToolsSpeechSettingsDescriptor
{
    uint32_t size; /* 120 */
    uint32_t padding0;
    void* owner;
    /* Only two engines are listed here although a model may also have engine 3; likewise there are
       default model ids for Fast and Smart alone. */
    uint32_t defaultEngine;       /* 1 Fast, 2 Smart */
    uint32_t defaultLanguage;     /* 0 auto, 1 English, 2 Hindi, 3 Hinglish, 4 custom */
    uint32_t defaultSubtitleMode; /* 1 live caption, 2 transcript test, 3 translation test */
    uint32_t maxTempFileAgeDays;
    uint32_t enableFast;
    uint32_t enableSmart;
    uint32_t enableLogs;
    uint32_t enableGpuAcceleration;
    OrvexToolsOwnedString defaultFastModelId;
    OrvexToolsOwnedString defaultSmartModelId;
    OrvexToolsOwnedString statusText;
} OrvexToolsSpeechSettingsDescriptor;

/* The writable counterpart of the settings descriptor, without owner and status text. It has no
   mask saying which fields to apply, so a caller changing one setting should start from values
   just read and fill in the rest. The texts are borrowed pointers, and dispose does not apply to
   this record. */
typedef struct OrvexToolsSpeechSettingsUpdateArgs
{
    uint32_t size; /* 64 */
    /* Signed here but unsigned in the descriptor; both are 32 bits wide, so the listed values copy
       across unchanged. */
    int32_t defaultEngine;
    int32_t defaultLanguage;
    int32_t defaultSubtitleMode;
    uint32_t maxTempFileAgeDays;
    uint32_t enableFast;
    uint32_t enableSmart;
    uint32_t enableLogs;
    uint32_t enableGpuAcceleration;
    /* Ten 32-bit fields, this one included, take 40 bytes and leave the first pointer aligned. */
    uint32_t padding0;
    const OrvexToolsChar16* defaultFastModelId;
    const OrvexToolsChar16* defaultSmartModelId;
    uint32_t flags; /* 0 */
    uint32_t padding1;
} OrvexToolsSpeechSettingsUpdateArgs;

typedef struct OrvexToolsSpeechModelImportArgs
{
    uint32_t size; /* 32 */
    uint32_t padding0;
    const OrvexToolsChar16* modelId;
    const OrvexToolsChar16* sourcePath; /* a file or a folder */
    uint32_t flags;                     /* 0 */
    uint32_t padding1;
} OrvexToolsSpeechModelImportArgs;

/* One moment of the file transcription. It does not follow the work: call again to see progress,
   disposing the previous copy first. */
typedef struct OrvexToolsSpeechTranscriptionSnapshotDescriptor
{
    uint32_t size; /* 184 */
    uint32_t padding0;
    void* owner;
    /* Compare it between polls: a different id means the other fields describe another run, not
       further progress of the one watched before. */
    uint64_t transcriptionId; /* 0 before the first */
    /* Values 1 to 3 are stages of a run and 4 to 6 are its possible ends. */
    uint32_t state; /* 0 idle, 1 preparing, 2 preparing audio, 3 transcribing, 4 completed, 5 failed, 6 canceled */
    uint32_t progressPercent;
    OrvexToolsOwnedString inputPath;
    OrvexToolsOwnedString outputPath;
    OrvexToolsOwnedString modelId;
    OrvexToolsOwnedString language;
    OrvexToolsOwnedString statusText;
    OrvexToolsOwnedString detailText;
    uint32_t active;
    uint32_t padding1;
} OrvexToolsSpeechTranscriptionSnapshotDescriptor;

/* One moment of the live captions, with the same ownership as the transcription snapshot but its
   own state numbers: 4 means transcribing here and completed there. */
typedef struct OrvexToolsSpeechLiveCaptionSnapshotDescriptor
{
    uint32_t size; /* 128 */
    uint32_t padding0;
    void* owner;
    uint64_t sessionId;
    uint32_t state; /* 0 stopped, 1 preparing, 2 waiting for audio, 3 capturing, 4 transcribing, 5 captioned, 6 failed */
    uint32_t progressPercent;
    /* A 32-bit counter would wrap in a long session: at 48000 samples a second, for example, after
       about 24.9 hours. */
    uint64_t capturedSamples;
    uint64_t transcribedSegments;
    OrvexToolsOwnedString captionText;
    OrvexToolsOwnedString statusText;
    OrvexToolsOwnedString detailText;
    uint32_t active;
    uint32_t padding1;
} OrvexToolsSpeechLiveCaptionSnapshotDescriptor;

/* The # operator turns the type's name into text for the failure message. The sizes assume 8-byte
   pointers: with 4-byte ones the list descriptor would take 24 bytes, not 32, and the build would
   stop. */
#define ORVEX_TOOLS_SPEECH_SIZE(type, bytes) ORVEX_TOOLS_STATIC_ASSERT(sizeof(type) == bytes, #type " size")
/* Catches what a size check cannot: swapping capturedSamples and transcribedSegments keeps the
   size at 128 but moves capturedSamples from 32 to 40. A deliberate layout change must update
   these numbers together with every caller's copy of the record. */
#define ORVEX_TOOLS_SPEECH_OFFSET(type, field, bytes)                                                                  \
    ORVEX_TOOLS_STATIC_ASSERT(offsetof(type, field) == bytes, #type "." #field " offset")
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechModelListDescriptor, 32);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelListDescriptor, count, 16);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelListDescriptor, models, 24);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechModelDescriptor, 312);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, modelId, 16);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, engine, 64);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, language, 72);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, installPath, 240);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, sizeBytes, 264);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, state, 272);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, progressPercent, 280);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelDescriptor, statusText, 288);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechSettingsDescriptor, 120);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsDescriptor, defaultEngine, 16);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsDescriptor, enableGpuAcceleration, 44);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsDescriptor, defaultFastModelId, 48);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsDescriptor, statusText, 96);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechSettingsUpdateArgs, 64);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsUpdateArgs, maxTempFileAgeDays, 16);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsUpdateArgs, defaultFastModelId, 40);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechSettingsUpdateArgs, flags, 56);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechModelImportArgs, 32);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelImportArgs, sourcePath, 16);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechModelImportArgs, flags, 24);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechTranscriptionSnapshotDescriptor, 184);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechTranscriptionSnapshotDescriptor, inputPath, 32);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechTranscriptionSnapshotDescriptor, statusText, 128);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechTranscriptionSnapshotDescriptor, active, 176);
ORVEX_TOOLS_SPEECH_SIZE(OrvexToolsSpeechLiveCaptionSnapshotDescriptor, 128);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechLiveCaptionSnapshotDescriptor, capturedSamples, 32);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechLiveCaptionSnapshotDescriptor, captionText, 48);
ORVEX_TOOLS_SPEECH_OFFSET(OrvexToolsSpeechLiveCaptionSnapshotDescriptor, active, 120);

ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_get_models(OrvexToolsHandle handle,
                                                               OrvexToolsSpeechModelListDescriptor* list);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_get_installed_models(OrvexToolsHandle handle,
                                                                         OrvexToolsSpeechModelListDescriptor* list);
/* Blocks until the model is installed or the install failed. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_install_model(OrvexToolsHandle handle,
                                                                  const OrvexToolsChar16* modelId,
                                                                  OrvexToolsSpeechModelDescriptor* model);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_import_model(OrvexToolsHandle handle,
                                                                 const OrvexToolsSpeechModelImportArgs* args,
                                                                 OrvexToolsSpeechModelDescriptor* model);
/* Lists and descriptors fetched earlier are copies and go on showing the model; fetch them again
   afterwards. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_remove_model(OrvexToolsHandle handle,
                                                                 const OrvexToolsChar16* modelId);
/* Since installing blocks its caller, this has to come from another thread. It takes no model id,
   so it cannot single out one install. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_cancel_model_install(OrvexToolsHandle handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_get_settings(OrvexToolsHandle handle,
                                                                 OrvexToolsSpeechSettingsDescriptor* settings);
/* Two records with different sizes take part: 64 goes into args and 120 into settings before the
   call. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_update_settings(OrvexToolsHandle handle,
                                                                    const OrvexToolsSpeechSettingsUpdateArgs* args,
                                                                    OrvexToolsSpeechSettingsDescriptor* settings);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_get_transcription_snapshot(
    OrvexToolsHandle handle, OrvexToolsSpeechTranscriptionSnapshotDescriptor* snapshot);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_cancel_active(OrvexToolsHandle handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_speech_get_live_caption_snapshot(
    OrvexToolsHandle handle, OrvexToolsSpeechLiveCaptionSnapshotDescriptor* snapshot);

/* Dispose functions zero the record, so size has to be set again before the record is reused for
   another call. */
ORVEX_TOOLS_API void orvex_tools_speech_model_list_descriptor_dispose(OrvexToolsSpeechModelListDescriptor* list);
/* For a single model filled by an install or import, not for the elements of a list. */
ORVEX_TOOLS_API void orvex_tools_speech_model_descriptor_dispose(OrvexToolsSpeechModelDescriptor* model);
ORVEX_TOOLS_API void orvex_tools_speech_settings_descriptor_dispose(OrvexToolsSpeechSettingsDescriptor* settings);
ORVEX_TOOLS_API void
orvex_tools_speech_transcription_snapshot_descriptor_dispose(OrvexToolsSpeechTranscriptionSnapshotDescriptor* snapshot);
ORVEX_TOOLS_API void
orvex_tools_speech_live_caption_snapshot_descriptor_dispose(OrvexToolsSpeechLiveCaptionSnapshotDescriptor* snapshot);

#endif
