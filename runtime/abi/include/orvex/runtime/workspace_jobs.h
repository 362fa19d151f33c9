#ifndef ORVEX_RUNTIME_WORKSPACE_JOBS_H
#define ORVEX_RUNTIME_WORKSPACE_JOBS_H

/* Workspace jobs: host commands that may take long, run on the runtime's worker
 * lanes without blocking the caller. Begin checks and copies one job record (the
 * caller may free everything it pointed to when begin returns), the completion
 * callback fires exactly once per admitted job (finished, cancelled, replaced by a
 * newer job of the same target, or when the runtime is destroyed), read fills a
 * snapshot the host disposes, and release ends the host's interest.
 *
 * Shutdown waits for a running job without a time-out: destroying the runtime
 * returns only when every running job has ended (jobs that poll their cancel flag
 * end early; one that never polls holds the destruction until it is done). */

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/types.h"

/* OrvexRuntimeCoreSettingMutationArg (48 bytes apart in an array) is the settings
 * exports' record; in a job its key holds at most 512 units and its text at most
 * 1,048,576. */

/* One missing file to delete, as a missing-file view gave it (56 bytes apart). */
typedef struct OrvexRuntimeMissingSourceFileArg
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* sourceId;   /* at most 512 units */
    const OrvexRuntimeChar16* secondText; /* at most 512 units */
    const OrvexRuntimeChar16* settingKey; /* at most 512 units */
    const OrvexRuntimeChar16* filePath;   /* at most 32,768 units */
    const OrvexRuntimeChar16* fifthText;  /* at most 512 units */
    const OrvexRuntimeChar16* sixthText;  /* at most 512 units */
} OrvexRuntimeMissingSourceFileArg;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMissingSourceFileArg) == 56, "OrvexRuntimeMissingSourceFileArg size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMissingSourceFileArg, sixthText) == 48,
                            "OrvexRuntimeMissingSourceFileArg.sixthText");

/* The job record, 312 bytes. Texts are zero-terminated UTF-16 (null is empty);
 * arrays are a pointer and a count (a count of 0 accepts a null pointer). All of it
 * is borrowed for the begin call only. */
typedef struct OrvexRuntimeWorkspaceJobArgs
{
    uint32_t size;                    /* 312 */
    uint32_t kind;                    /* 5 to 93 */
    const OrvexRuntimeChar16* text8;  /* at most 512 units: the job's target */
    const OrvexRuntimeChar16* text16; /* at most 512 units */
    const OrvexRuntimeChar16* text24; /* at most 512 units */
    const OrvexRuntimeChar16* text32; /* at most 32,768 units (paths) */
    const OrvexRuntimeChar16* text40; /* at most 1,048,576 units */
    const OrvexRuntimeChar16* text48; /* at most 512 units */
    uint32_t subKind;
    uint32_t reserved0;
    int64_t number64;
    uint64_t number72;
    const OrvexRuntimeCoreSourceSettingArg* sourceSettings;
    uint64_t sourceSettingCount; /* at most 1,024 */
    const OrvexRuntimeTextView* paths;
    uint64_t pathCount; /* at most 4,096 */
    const OrvexRuntimeMissingSourceFileReplacementArgs* replacements;
    uint64_t replacementCount; /* at most 4,096 */
    const OrvexRuntimeTextView* ids;
    uint64_t idCount;      /* at most 10,000 */
    uint32_t hasPlacement; /* 0 or 1; 1 only for kinds 26 and 28 */
    uint32_t reserved1;
    double placementX;
    double placementY;
    double placementWidth;
    double placementHeight;
    const OrvexRuntimeCoreSettingMutationArg* settingMutations;
    uint64_t settingMutationCount; /* at most 1,024 */
    const OrvexRuntimeCoreFilterParameterSetArgs* filterParameters;
    uint64_t filterParameterCount;                                      /* at most 256 */
    const OrvexRuntimeCoreSceneSourceNoteMutationArgs* sceneSourceNote; /* kind 47 only */
    double value224;                                                    /* finite for every kind */
    const void* sourceProviderCommand;                                  /* kinds 16, 38 and 72 only */
    const void* guestArguments;                                         /* kind 65 only */
    const void* integrationArguments;                                   /* kind 67 only */
    const void* motionArguments;                                        /* kind 68 only */
    const void* outputStart;                                            /* kind 75 sub-kind 1 only */
    const void* broadcastDetails;                                       /* kind 75 sub-kind 14 only */
    const void* payload;                                                /* kinds 76 and 77 only */
    uint64_t payloadSize;
    const OrvexRuntimeMissingSourceFileArg* missingFiles; /* kind 81 only */
    uint64_t missingFileCount;                            /* at most 4,096 */
} OrvexRuntimeWorkspaceJobArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceJobArgs) == 312, "OrvexRuntimeWorkspaceJobArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, subKind) == 56,
                            "OrvexRuntimeWorkspaceJobArgs.subKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, number64) == 64,
                            "OrvexRuntimeWorkspaceJobArgs.number64");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, sourceSettings) == 80,
                            "OrvexRuntimeWorkspaceJobArgs.sourceSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, ids) == 128, "OrvexRuntimeWorkspaceJobArgs.ids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, hasPlacement) == 144,
                            "OrvexRuntimeWorkspaceJobArgs.hasPlacement");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, placementX) == 152,
                            "OrvexRuntimeWorkspaceJobArgs.placementX");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, settingMutations) == 184,
                            "OrvexRuntimeWorkspaceJobArgs.settingMutations");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, sceneSourceNote) == 216,
                            "OrvexRuntimeWorkspaceJobArgs.sceneSourceNote");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, value224) == 224,
                            "OrvexRuntimeWorkspaceJobArgs.value224");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, payload) == 280,
                            "OrvexRuntimeWorkspaceJobArgs.payload");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobArgs, missingFileCount) == 304,
                            "OrvexRuntimeWorkspaceJobArgs.missingFileCount");

/* A 32-byte list inside the job snapshot: its views, their count and, in the job
 * snapshot, a null owner (the snapshot's owner holds the views). */
typedef struct OrvexRuntimeWorkspaceJobViewList
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const void* views;
    uint64_t viewCount;
    void* owner;
} OrvexRuntimeWorkspaceJobViewList;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceJobViewList) == 32, "OrvexRuntimeWorkspaceJobViewList size");

/* One installed template a missing template may be replaced by, 56 bytes apart. */
typedef struct OrvexRuntimeSourceTemplateOptionView
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    OrvexRuntimeTextView templateId;
    OrvexRuntimeTextView name;
} OrvexRuntimeSourceTemplateOptionView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeSourceTemplateOptionView) == 56,
                            "OrvexRuntimeSourceTemplateOptionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSourceTemplateOptionView, templateId) == 8,
                            "OrvexRuntimeSourceTemplateOptionView.templateId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeSourceTemplateOptionView, name) == 32,
                            "OrvexRuntimeSourceTemplateOptionView.name");

/* One person of a face gallery (job kinds 18 and 19), 32 bytes apart: its index in the
   analysis, 1 when it is picked for blurring, and the source id of its preview. */
typedef struct OrvexRuntimeFaceGalleryEntry
{
    uint32_t personIndex;
    uint32_t selected;
    OrvexRuntimeTextView previewId;
} OrvexRuntimeFaceGalleryEntry;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeFaceGalleryEntry) == 32, "OrvexRuntimeFaceGalleryEntry size");

/* One camera of a device query (kind 24), 56 bytes apart. */
typedef struct OrvexRuntimeCameraDeviceView
{
    uint32_t size; /* 56 */
    uint32_t isScreenDevice;
    OrvexRuntimeTextView uniqueId;
    OrvexRuntimeTextView name;
} OrvexRuntimeCameraDeviceView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCameraDeviceView) == 56, "OrvexRuntimeCameraDeviceView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraDeviceView, uniqueId) == 8,
                            "OrvexRuntimeCameraDeviceView.uniqueId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraDeviceView, name) == 32, "OrvexRuntimeCameraDeviceView.name");

/* One format of a camera capability query (kind 25), 96 bytes apart. */
typedef struct OrvexRuntimeCameraCapabilityView
{
    uint32_t size; /* 96 */
    int32_t width;
    int32_t height;
    int32_t pixelKind;
    int32_t videoFormat;
    int32_t bitsPerPixel;
    int32_t stride;
    int32_t bottomUp;
    int32_t formatIndex;
    uint32_t reserved0;
    int64_t frameInterval100ns;
    OrvexRuntimeTextView fourCc;
    OrvexRuntimeTextView sourceText;
} OrvexRuntimeCameraCapabilityView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCameraCapabilityView) == 96, "OrvexRuntimeCameraCapabilityView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraCapabilityView, width) == 4,
                            "OrvexRuntimeCameraCapabilityView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraCapabilityView, formatIndex) == 32,
                            "OrvexRuntimeCameraCapabilityView.formatIndex");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraCapabilityView, frameInterval100ns) == 40,
                            "OrvexRuntimeCameraCapabilityView.frameInterval100ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraCapabilityView, fourCc) == 48,
                            "OrvexRuntimeCameraCapabilityView.fourCc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCameraCapabilityView, sourceText) == 72,
                            "OrvexRuntimeCameraCapabilityView.sourceText");

#define ORVEX_RUNTIME_WORKSPACE_JOB_QUEUED 1u
#define ORVEX_RUNTIME_WORKSPACE_JOB_RUNNING 2u
#define ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED 3u
#define ORVEX_RUNTIME_WORKSPACE_JOB_CANCELLED 4u

/* What a read gives, 744 bytes. The caller sets size and leaves owner null; every
 * pointer stays valid until the snapshot is disposed, even after the job was
 * released. Views this runtime does not fill stay as the caller passed them. */
typedef struct OrvexRuntimeWorkspaceJobSnapshot
{
    uint32_t size; /* 744 */
    uint32_t state;
    uint32_t resultCode; /* 8 while the job has no outcome */
    uint32_t reserved0;
    OrvexRuntimeTextView message;
    uint64_t progress;
    uint32_t progressFlag;
    uint32_t reserved1;
    uint64_t affectedCount;
    uint64_t processedCount;
    OrvexRuntimeWorkspaceJobViewList missingFiles;               /* OrvexRuntimeMissingSourceFileView */
    OrvexRuntimeWorkspaceJobViewList missingFileMatches;         /* OrvexRuntimeMissingSourceFileMatchView */
    const OrvexRuntimeSourceTemplateOptionView* templateOptions; /* missing-file search */
    uint64_t templateOptionCount;
    OrvexRuntimeTextView faceFolder;
    const void* faceGallery; /* OrvexRuntimeFaceGalleryEntry */
    uint64_t faceGalleryCount;
    OrvexRuntimeWorkspaceJobViewList cameraDevices;      /* OrvexRuntimeCameraDeviceView */
    OrvexRuntimeWorkspaceJobViewList cameraCapabilities; /* OrvexRuntimeCameraCapabilityView */
    uint32_t settingsSaveDisposition;
    uint32_t reserved2;
    const OrvexRuntimeCoreDomainSnapshot* domain;
    const void* audioGraph;
    const void* settings;
    const OrvexRuntimeFilterCatalogSnapshot* filterCatalog;
    const void* motionSourceDescriptor;
    const OrvexRuntimeStudioTransitionSnapshot* studioTransition;
    const void* replaySettings;
    const OrvexRuntimeCoreSceneSourceNoteSnapshot* sceneSourceNote;
    const void* audioPlugins;
    const void* captureCatalog;
    const void* playbackSnapshots;
    uint64_t playbackSnapshotCount;
    const void* audioSourcePreview;
    const void* integrations;
    const void* guests;
    const void* motionDocument;
    const void* motionDocumentDelta;
    const void* motionHitTest;
    const void* motionTemplates;
    uint64_t motionTemplateCount;
    const uint8_t* resultBytes;
    uint64_t resultByteCount;
    const void* opsPerformance;
    OrvexRuntimeTextView resultId;
    const void* dockViews;
    const void* platformChat;
    const void* outputView;
    const void* outputFamilyControl;
    const void* outputSessions;
    const void* broadcastEvents;
    const void* broadcastCreateDefaults;
    const void* replayRecorder;
    const void* replayRecorder2;
    const void* replayPlayback;
    const void* replayCatalog;
    const void* recordingEstimate;
    OrvexRuntimeTextView replayText1;
    OrvexRuntimeTextView replayText2;
    const void* panelResult;
    uint32_t panelResultKind;
    uint32_t reserved3;
    const void* browserSnapshot;
    OrvexRuntimeTextView resultText;
    void* owner;
    const OrvexRuntimeTextView* resultTexts;
    uint64_t resultTextCount;
    OrvexRuntimeTextView resultPath;
    uint64_t resultNumber;
    OrvexRuntimeTextView detailText;
} OrvexRuntimeWorkspaceJobSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceJobSnapshot) == 744, "OrvexRuntimeWorkspaceJobSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, message) == 16,
                            "OrvexRuntimeWorkspaceJobSnapshot.message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, missingFiles) == 72,
                            "OrvexRuntimeWorkspaceJobSnapshot.missingFiles");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, cameraDevices) == 192,
                            "OrvexRuntimeWorkspaceJobSnapshot.cameraDevices");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, settingsSaveDisposition) == 256,
                            "OrvexRuntimeWorkspaceJobSnapshot.settingsSaveDisposition");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, domain) == 264,
                            "OrvexRuntimeWorkspaceJobSnapshot.domain");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, playbackSnapshots) == 344,
                            "OrvexRuntimeWorkspaceJobSnapshot.playbackSnapshots");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, resultBytes) == 424,
                            "OrvexRuntimeWorkspaceJobSnapshot.resultBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, resultId) == 448,
                            "OrvexRuntimeWorkspaceJobSnapshot.resultId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, recordingEstimate) == 560,
                            "OrvexRuntimeWorkspaceJobSnapshot.recordingEstimate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, panelResult) == 616,
                            "OrvexRuntimeWorkspaceJobSnapshot.panelResult");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, resultText) == 640,
                            "OrvexRuntimeWorkspaceJobSnapshot.resultText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, owner) == 664,
                            "OrvexRuntimeWorkspaceJobSnapshot.owner");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, resultNumber) == 712,
                            "OrvexRuntimeWorkspaceJobSnapshot.resultNumber");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceJobSnapshot, detailText) == 720,
                            "OrvexRuntimeWorkspaceJobSnapshot.detailText");

/* Records only panel operation jobs (kind 77) use. */

/* Sub-kind 39: one edit of a replay input list; the result is the text
 * {"Inputs":[...],"NextInputSlot":N}. */
typedef struct OrvexRuntimeReplayInputDraftArgs
{
    uint32_t size;      /* 40 */
    uint32_t operation; /* 0 adds an input numbered nextInputSlot; otherwise the input to remove */
    OrvexRuntimeTextView inputs; /* the encoded input list; empty is no input */
    uint64_t nextInputSlot;
} OrvexRuntimeReplayInputDraftArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayInputDraftArgs) == 40, "OrvexRuntimeReplayInputDraftArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayInputDraftArgs, nextInputSlot) == 32,
                            "OrvexRuntimeReplayInputDraftArgs.nextInputSlot");

/* Sub-kinds 24 (prepare a virtual camera's setup) and 28 (the virtual camera snapshot,
 * which reads no field). */
typedef struct OrvexRuntimeVirtualCameraSetupArgs
{
    uint32_t size; /* 8 */
    uint32_t slot;
} OrvexRuntimeVirtualCameraSetupArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVirtualCameraSetupArgs) == 8, "OrvexRuntimeVirtualCameraSetupArgs size");

/* The result of sub-kind 5: an audio file's length and 512 peaks, one per equal slice. */
typedef struct OrvexRuntimeWorkspaceWaveformResult
{
    uint32_t size; /* 2064 */
    uint32_t reserved;
    int64_t durationNanoseconds;
    float peaks[512];
} OrvexRuntimeWorkspaceWaveformResult;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceWaveformResult) == 2064,
                            "OrvexRuntimeWorkspaceWaveformResult size");

/* The navigation state of a browser source (kind 80), in the job snapshot's owner. */
typedef struct OrvexRuntimeBrowserSourceSnapshot
{
    uint32_t size; /* 48 */
    uint32_t available;
    uint32_t canGoBack;
    uint32_t canGoForward;
    uint32_t loading;
    uint32_t zoomPercent;
    OrvexRuntimeTextView url;
} OrvexRuntimeBrowserSourceSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBrowserSourceSnapshot) == 48, "OrvexRuntimeBrowserSourceSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBrowserSourceSnapshot, url) == 24,
                            "OrvexRuntimeBrowserSourceSnapshot.url");

/* Checks and copies the record, admits the job and writes its id (at least 1).
 * jobId is written 0 once the record passed its first checks; completed (may be
 * null) is called exactly once with context, never under a runtime lock. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_workspace_job_begin(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeWorkspaceJobArgs* args,
                                                                       uint64_t* jobId,
                                                                       void (*completed)(void* context), void* context);
/* Fills a snapshot whose size is 744 and whose owner is null. Job id 0 reads as a
 * finished job without results; an unknown id answers code 4. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_workspace_job_read(OrvexRuntimeHandle runtime, uint64_t jobId,
                                                                      OrvexRuntimeWorkspaceJobSnapshot* snapshot);
/* Ends the host's interest; a non-zero cancel also cancels a queued or running job.
 * Succeeds whether or not the id exists. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_workspace_job_release(OrvexRuntimeHandle runtime, uint64_t jobId,
                                                                         uint32_t cancel);
/* Null is ignored; leaves size 744 and every other byte zero. */
ORVEX_RUNTIME_API void orvex_runtime_workspace_job_snapshot_dispose(OrvexRuntimeWorkspaceJobSnapshot* snapshot);

#endif
