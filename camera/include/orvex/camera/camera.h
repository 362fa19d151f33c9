/*
 * Defines the C contract between the camera library and its caller: result codes, plain records,
 * callbacks and exports. A caller enumerates devices, takes a unique id from that snapshot, and
 * uses it to list formats or to open a session with a request. Frames and audio come back through
 * callbacks: the CPU, compressed and audio ones travel in the request, while the GPU one is set on
 * the session by its own export. Snapshots are filled by the library and go back to the matching
 * dispose export, and a session lives from create to destroy.
 */
#ifndef ORVEX_CAMERA_CAMERA_H
#define ORVEX_CAMERA_CAMERA_H

/* The exported interface of Orvex.Camera.Native, the camera capture library.
 *
 * The runtime resolves every export by name and relies on the library version (9) for
 * the layouts below: little-endian, naturally aligned, 64-bit pointers, texts as
 * zero-terminated UTF-16 in fixed arrays (zero-filled beyond the text, at most one
 * code unit less than the array). Offsets are part of the interface and are checked
 * at the end of this file. */

#include <stddef.h>
#include <stdint.h>

#include "orvex/runtime/gpu_records.h"

#ifdef __cplusplus
/* C++ and C spell the compile-time check differently, and this header has to compile as both. */
#define ORVEX_CAMERA_STATIC_ASSERT(condition, message) static_assert(condition, message)
/* Without C linkage a C++ build would mangle the export names, and a lookup by plain name would
   find nothing. */
#define ORVEX_CAMERA_EXTERN_C extern "C"
#else
#define ORVEX_CAMERA_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ORVEX_CAMERA_EXTERN_C
#endif

#ifndef ORVEX_CAMERA_API
/* A build can define the macro beforehand to replace this. Default visibility keeps the exports in
   the dynamic symbol table even when the library is compiled with hidden visibility. */
#define ORVEX_CAMERA_API ORVEX_CAMERA_EXTERN_C __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
/* In C++ char16_t is a distinct type, so u"" literals and std::u16string data pass to the
   interface without a cast; the C branch uses the integer type of the same size. */
typedef char16_t OrvexCameraChar16;
#else
typedef uint_least16_t OrvexCameraChar16;
#endif

/* The frame and snapshot records carry no size or version of their own, so this number is what
   tells a caller which layouts apply. A changed offset or size therefore needs a new number. */
#define ORVEX_CAMERA_NATIVE_VERSION 9

/* Result codes of every export that returns one. */
#define ORVEX_CAMERA_OK 0
/* Answered for a null pointer the export needs, for an empty device id when listing formats, and
   for a snapshot that is not empty on entry. */
#define ORVEX_CAMERA_INVALID_ARGUMENT (-1)
/* Listing formats gives this both when no device has the id and when the device found cannot be
   opened. */
#define ORVEX_CAMERA_DEVICE_NOT_FOUND (-2)
/* The general failure: an exception other than running out of memory ends here, and so does
   destroying a session that something else still references. */
#define ORVEX_CAMERA_REFUSED (-4)
#define ORVEX_CAMERA_NOT_OPEN (-5)
/* Covers a list of more than 16384 entries as well as the two config exports at the end of the
   interface. */
#define ORVEX_CAMERA_NOT_SUPPORTED (-7)
/* Kept apart from the refusal code, so a caller can tell a shortage of memory from a failure of
   the camera. Both std::bad_alloc and a failed malloc end in it. */
#define ORVEX_CAMERA_OUT_OF_MEMORY (-100)

/* Camera video formats (request and capability field videoFormat). */
#define ORVEX_CAMERA_VIDEO_FORMAT_ANY 0
/* These numbers are not the pixel kinds below: NV12 is 4 here and 3 there, MJPEG 6 here and 5
   there. Moving a value from one field to the other needs a mapping. */
#define ORVEX_CAMERA_VIDEO_FORMAT_BGRA 1
#define ORVEX_CAMERA_VIDEO_FORMAT_RGB32 2
#define ORVEX_CAMERA_VIDEO_FORMAT_RGB24 3
#define ORVEX_CAMERA_VIDEO_FORMAT_NV12 4
#define ORVEX_CAMERA_VIDEO_FORMAT_YUY2 5
#define ORVEX_CAMERA_VIDEO_FORMAT_MJPEG 6

/* Pixel kinds (field pixelKind). */
#define ORVEX_CAMERA_PIXEL_UNKNOWN 0
/* The pixel kinds have one 32-bit entry where the video formats have both BGRA and RGB32, which is
   why the two lists run out of step from here on. */
#define ORVEX_CAMERA_PIXEL_BGRA32 1
#define ORVEX_CAMERA_PIXEL_RGB24 2
#define ORVEX_CAMERA_PIXEL_NV12 3
#define ORVEX_CAMERA_PIXEL_YUY2 4
#define ORVEX_CAMERA_PIXEL_MJPEG 5

/* Session states (diagnostics field state). */
#define ORVEX_CAMERA_STATE_CLOSED 0
#define ORVEX_CAMERA_STATE_OPEN 1
#define ORVEX_CAMERA_STATE_RUNNING 2
#define ORVEX_CAMERA_STATE_STOPPING 3
#define ORVEX_CAMERA_STATE_STOPPED 4
#define ORVEX_CAMERA_STATE_FAILED 5
/* Separate from STOPPED, so a caller can tell a stop that ran out of time from a finished one; the
   diagnostics also have a stopTimeouts counter. */
#define ORVEX_CAMERA_STATE_STOP_TIMED_OUT 6

/* Five 32-bit values without padding, so the record fits at any multiple of 4 inside others: at 48
   in the capability and at 368 in the GPU frame. */
typedef struct OrvexCameraNativeVideoMetadata
{
    uint32_t colorSpace; /* 0 unknown, 2 BT.601, 3 BT.709, 4 BT.2020 */
    uint32_t colorRange; /* 0 unknown, 1 video range, 2 full range */
    uint32_t transfer;   /* 0 none, 1 other, 2 sRGB, 3 PQ, 4 HLG, 5 linear */
    uint32_t rotation;   /* quarter turns; always 0 */
    uint32_t mirrored;   /* always 0 */
} OrvexCameraNativeVideoMetadata;

/* One element of the device snapshot. Its alignment is below 8, so items follow each other without
   a gap: with 1540 bytes each, items[2] starts at byte 3080. */
typedef struct OrvexCameraNativeDeviceInfo
{
    /* Holds up to 511 code units and the terminator. Pass it back unchanged to list formats or
       open the device, because the lookup compares the whole id. */
    OrvexCameraChar16 uniqueId[512];
    OrvexCameraChar16 localizedName[256];
    int32_t isAppleDeviceScreen; /* always 0 on this platform */
} OrvexCameraNativeDeviceInfo;

/* Must have null items and a zero count before an enumeration. The items are one block from the
   library's allocator, so the matching dispose export has to free it, not the caller. */
typedef struct OrvexCameraNativeDeviceSnapshot
{
    OrvexCameraNativeDeviceInfo* items;
    /* Zero with null items is also a successful answer: no camera was found. */
    uint64_t count;
} OrvexCameraNativeDeviceSnapshot;

typedef struct OrvexCameraNativeProviderDescriptor
{
    uint32_t version;
    OrvexCameraChar16 providerId[64];
    OrvexCameraChar16 displayName[128];
    /* A fixed text in this library, not the outcome of probing a device. */
    OrvexCameraChar16 statusText[256];
} OrvexCameraNativeProviderDescriptor;

/* One format of a device; also a session's active format and the format header of
 * CPU and compressed frames. */
typedef struct OrvexCameraNativeCapability
{
    int32_t width;
    int32_t height;
    int32_t pixelKind;
    int32_t videoFormat;
    int32_t bitsPerPixel;
    int32_t stride;
    int32_t bottomUp;
    int32_t formatIndex;
    /* Counted in units of 100 ns, 10,000,000 to the second, so 30 frames per second is about
       333,333. */
    int64_t frameInterval100ns;
    /* A fraction keeps rates exact that have no short decimal form, such as 30000/1001 for about
       29.97 frames per second. */
    uint32_t frameRateNumerator;
    uint32_t frameRateDenominator;
    OrvexCameraNativeVideoMetadata metadata;
    OrvexCameraChar16 fourCcText[64];
    OrvexCameraChar16 sourceText[64];
    uint32_t audioAvailable;
    int32_t audioStatus;
    /* Named padding. The fields before it end at 332, and the 64-bit interval gives the record an
       alignment of 8, so the size has to be 336. */
    uint32_t reserved;
} OrvexCameraNativeCapability;

typedef struct OrvexCameraNativeCapabilitySnapshot
{
    OrvexCameraNativeCapability* items;
    uint64_t count;
} OrvexCameraNativeCapabilitySnapshot;

/* A frame in memory: the format header, then the bytes, valid only during the
 * callback. */
typedef struct OrvexCameraNativeExternalCpuFrame
{
    OrvexCameraNativeCapability format;
    const void* data;
    uint64_t dataSize;
    int64_t timestamp100ns;
    int64_t sequence;
    uint32_t discontinuity;
    uint32_t reserved;
} OrvexCameraNativeExternalCpuFrame;

/* Has the same fields and offsets as the CPU frame. The separate type lets the compiler notice
   when the two callbacks are swapped in a request. */
typedef struct OrvexCameraNativeCompressedFrame
{
    OrvexCameraNativeCapability format;
    const void* data;
    uint64_t dataSize;
    int64_t timestamp100ns;
    int64_t sequence;
    uint32_t discontinuity;
    uint32_t reserved;
} OrvexCameraNativeCompressedFrame;

/* Does not begin with a capability record, unlike the CPU and compressed frames, so code that
   reads the format header of those cannot be reused on this one. */
typedef struct OrvexCameraNativeGpuFrame
{
    uint32_t width;
    uint32_t height;
    uint32_t pixelKind;
    uint32_t videoFormat;
    uint32_t fourCc;
    uint32_t reserved;
    /* This record and the next are declared in gpu_records.h. If either changes size there, the
       fields after it move, and the checks at the end stop the build. */
    OrvexGpuTextureResource texture;
    OrvexGpuSynchronizationPoint sync;
    uint64_t sequence;
    int64_t presentationTime100ns;
    int64_t frameInterval100ns;
    double presentationSeconds;
    OrvexCameraNativeVideoMetadata metadata;
    uint32_t discontinuity;
    OrvexCameraChar16 fourCcText[64];
    OrvexCameraChar16 sourceText[64];
} OrvexCameraNativeGpuFrame;

typedef struct OrvexCameraNativeAudioBlock
{
    const float* data;
    uint32_t frameCount;
    uint32_t channelCount;
    int32_t sampleRate;
    uint32_t discontinuity;
    /* In nanoseconds, while the video timestamps count 100 ns units: one millisecond is 1,000,000
       here and 10,000 there. */
    int64_t timestampNs;
    uint64_t sequence;
} OrvexCameraNativeAudioBlock;

/* Handed to the GPU frame callback beside the frame, and filled on demand by
   orvex_camera_session_get_diagnostics. */
typedef struct OrvexCameraNativeSessionDiagnostics
{
    int64_t framesReceived;
    int64_t framesDelivered;
    int64_t framesDropped;
    uint64_t reserved0;
    double receivedFramesPerSecond;
    double deliveredFramesPerSecond;
    double lastPresentationSeconds;
    int64_t frameInterval100ns;
    int64_t callbackInvocations;
    uint32_t reserved1; /* always 1 */
    uint32_t gpuFrameCallbackSet;
    int32_t state;
    uint32_t callbacksInFlight;
    uint32_t running;
    uint32_t stopTimeouts;
    uint64_t reserved2;
    uint64_t startGeneration;
    uint64_t reserved3;
    int32_t lastError;
    uint32_t reserved4;
    uint64_t audioBlocksDelivered;
    uint64_t audioBlocksDropped;
    /* Spare words at the end: giving one a meaning leaves the other offsets and the size as they
       are. */
    uint64_t reserved5[3];
} OrvexCameraNativeSessionDiagnostics;

/* Has no user data pointer, so the receiver must reach its own state some other way. It must not
   throw, because the function that calls it is noexcept and the process would end. */
typedef void (*OrvexCameraLogCallback)(int32_t level, const OrvexCameraChar16* source,
                                       const OrvexCameraChar16* message);
typedef int32_t (*OrvexCameraNativeGpuFrameCallback)(void* userData, const OrvexCameraNativeGpuFrame* frame,
                                                     const OrvexCameraNativeSessionDiagnostics* diagnostics);
/* userData is the context pointer that belongs to the callback; here it is audioUserData of the
   request. */
typedef int32_t (*OrvexCameraNativeAudioCallback)(void* userData, const OrvexCameraNativeAudioBlock* block);
typedef int32_t (*OrvexCameraNativeExternalCpuFrameCallback)(void* userData,
                                                             const OrvexCameraNativeExternalCpuFrame* frame);
typedef int32_t (*OrvexCameraNativeCompressedFrameCallback)(void* userData,
                                                            const OrvexCameraNativeCompressedFrame* frame);

/* The open request. */
typedef struct OrvexCameraNativeRequest
{
    uint32_t size; /* 208 */
    int32_t width;
    int32_t height;
    int32_t videoFormat;
    int32_t frameRateNumerator;
    int32_t frameRateDenominator;
    int32_t preferHighestFrameRate;
    int32_t buffering;
    int32_t maxDimension;
    /* Takes bytes 36 to 39, so the GPU context begins on the 8-byte boundary at 40. */
    uint32_t reserved0;
    OrvexNativeGpuContext gpuContext;
    int32_t appleDeviceScreen;
    uint32_t reserved1;
    /* Each callback here is followed by its own user data pointer. The GPU frame callback is not
       among them; it is set with orvex_camera_session_set_gpu_frame_callback. */
    OrvexCameraNativeAudioCallback audioCallback;
    void* audioUserData;
    OrvexCameraNativeExternalCpuFrameCallback externalCpuFrameCallback;
    void* externalCpuFrameUserData;
    OrvexCameraNativeCompressedFrameCallback compressedFrameCallback;
    void* compressedFrameUserData;
} OrvexCameraNativeRequest;

/* A capture session; only a pointer to it crosses the interface. */
typedef struct OrvexCameraNativeSession OrvexCameraNativeSession;

ORVEX_CAMERA_API int32_t orvex_camera_native_version(void);
/* Null turns logging off. The setting belongs to the library as a whole, not to one session. */
ORVEX_CAMERA_API void orvex_camera_set_log_callback(OrvexCameraLogCallback callback);
ORVEX_CAMERA_API int32_t orvex_camera_provider_factory_create_default(OrvexCameraNativeProviderDescriptor* descriptor);
/* On success the caller owns the items until it disposes them. A failure leaves the snapshot
   empty, except that one already filled on entry is refused and left as it was. */
ORVEX_CAMERA_API int32_t orvex_camera_enumerate_devices(OrvexCameraNativeDeviceSnapshot* snapshot);
/* Accepts null and a snapshot already disposed. The record is empty afterwards and can be passed
   to an enumeration again. */
ORVEX_CAMERA_API void orvex_camera_device_snapshot_dispose(OrvexCameraNativeDeviceSnapshot* snapshot);
ORVEX_CAMERA_API int32_t orvex_camera_enumerate_formats(const OrvexCameraChar16* uniqueId,
                                                        OrvexCameraNativeCapabilitySnapshot* snapshot);
ORVEX_CAMERA_API void orvex_camera_capability_snapshot_dispose(OrvexCameraNativeCapabilitySnapshot* snapshot);
ORVEX_CAMERA_API int32_t orvex_camera_session_create(OrvexCameraNativeSession** session);
/* Closes the session first. A result other than 0 means the session still exists and the pointer
   remains the caller's to destroy later; null answers 0. */
ORVEX_CAMERA_API int32_t orvex_camera_session_destroy(OrvexCameraNativeSession* session);
ORVEX_CAMERA_API int32_t orvex_camera_session_open(OrvexCameraNativeSession* session, const OrvexCameraChar16* uniqueId,
                                                   const OrvexCameraNativeRequest* request);
ORVEX_CAMERA_API int32_t orvex_camera_session_start(OrvexCameraNativeSession* session);
ORVEX_CAMERA_API int32_t orvex_camera_session_stop(OrvexCameraNativeSession* session);
/* Leaves the session object allocated; orvex_camera_session_destroy is still needed to free it. */
ORVEX_CAMERA_API int32_t orvex_camera_session_close(OrvexCameraNativeSession* session);
ORVEX_CAMERA_API int32_t orvex_camera_session_get_active_format(OrvexCameraNativeSession* session,
                                                                OrvexCameraNativeCapability* format);
ORVEX_CAMERA_API int32_t orvex_camera_session_set_gpu_frame_callback(OrvexCameraNativeSession* session,
                                                                     OrvexCameraNativeGpuFrameCallback callback,
                                                                     void* userData);
ORVEX_CAMERA_API int32_t orvex_camera_session_get_diagnostics(OrvexCameraNativeSession* session,
                                                              OrvexCameraNativeSessionDiagnostics* diagnostics);
ORVEX_CAMERA_API int32_t orvex_camera_open_video_config(const OrvexCameraChar16* uniqueId, intptr_t value);
ORVEX_CAMERA_API int32_t orvex_camera_open_crossbar_config(const OrvexCameraChar16* uniqueId, intptr_t value);

/* Layout checks. */
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeVideoMetadata) == 20, "OrvexCameraNativeVideoMetadata size");
/* Each field takes 4 bytes, so the third starts at 2 × 4 = 8. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeVideoMetadata, transfer) == 8, "metadata.transfer");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeVideoMetadata, mirrored) == 16, "metadata.mirrored");

/* 512 × 2 + 256 × 2 + 4 = 1540: two bytes for each code unit, then the flag, with no padding after
   it. */
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeDeviceInfo) == 1540, "OrvexCameraNativeDeviceInfo size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeDeviceInfo, localizedName) == 1024, "deviceInfo.localizedName");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeDeviceInfo, isAppleDeviceScreen) == 1536,
                           "deviceInfo.isAppleDeviceScreen");

ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeDeviceSnapshot) == 16, "OrvexCameraNativeDeviceSnapshot size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeDeviceSnapshot, count) == 8, "deviceSnapshot.count");
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeCapabilitySnapshot) == 16,
                           "OrvexCameraNativeCapabilitySnapshot size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapabilitySnapshot, count) == 8, "capabilitySnapshot.count");

ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeProviderDescriptor) == 900,
                           "OrvexCameraNativeProviderDescriptor size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeProviderDescriptor, providerId) == 4, "descriptor.providerId");
/* 4 + 64 × 2 = 132, and statusText follows at 132 + 128 × 2 = 388. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeProviderDescriptor, displayName) == 132, "descriptor.displayName");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeProviderDescriptor, statusText) == 388, "descriptor.statusText");

/* 32 bytes of leading 32-bit fields, 8 of interval, 8 of rate, 20 of metadata, 256 of text and 12
   at the end make 336. */
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeCapability) == 336, "OrvexCameraNativeCapability size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, stride) == 20, "capability.stride");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, formatIndex) == 28, "capability.formatIndex");
/* Eight 32-bit fields end at 32, a multiple of 8, so the interval needs no padding. One more such
   field before it would move everything from here on by 8 bytes. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, frameInterval100ns) == 32,
                           "capability.frameInterval100ns");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, frameRateNumerator) == 40,
                           "capability.frameRateNumerator");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, frameRateDenominator) == 44,
                           "capability.frameRateDenominator");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, metadata) == 48, "capability.metadata");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, fourCcText) == 68, "capability.fourCcText");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, sourceText) == 196, "capability.sourceText");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, audioAvailable) == 324, "capability.audioAvailable");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, audioStatus) == 328, "capability.audioStatus");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCapability, reserved) == 332, "capability.reserved");

ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeExternalCpuFrame) == 376, "OrvexCameraNativeExternalCpuFrame size");
/* The format header comes first and fills 336 bytes, so a pointer to the frame is also a pointer
   to its capability record. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeExternalCpuFrame, data) == 336, "cpuFrame.data");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeExternalCpuFrame, dataSize) == 344, "cpuFrame.dataSize");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeExternalCpuFrame, timestamp100ns) == 352,
                           "cpuFrame.timestamp100ns");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeExternalCpuFrame, sequence) == 360, "cpuFrame.sequence");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeExternalCpuFrame, discontinuity) == 368, "cpuFrame.discontinuity");
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeCompressedFrame) == 376, "OrvexCameraNativeCompressedFrame size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCompressedFrame, data) == 336, "compressedFrame.data");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCompressedFrame, dataSize) == 344, "compressedFrame.dataSize");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCompressedFrame, timestamp100ns) == 352,
                           "compressedFrame.timestamp100ns");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCompressedFrame, sequence) == 360, "compressedFrame.sequence");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeCompressedFrame, discontinuity) == 368,
                           "compressedFrame.discontinuity");

ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeGpuFrame) == 648, "OrvexCameraNativeGpuFrame size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, fourCc) == 16, "gpuFrame.fourCc");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, texture) == 24, "gpuFrame.texture");
/* Fixes the texture resource at 288 - 24 = 264 bytes; the next check does the same for the
   synchronization point, 336 - 288 = 48 bytes. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, sync) == 288, "gpuFrame.sync");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, sequence) == 336, "gpuFrame.sequence");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, presentationTime100ns) == 344,
                           "gpuFrame.presentationTime100ns");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, frameInterval100ns) == 352,
                           "gpuFrame.frameInterval100ns");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, presentationSeconds) == 360,
                           "gpuFrame.presentationSeconds");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, metadata) == 368, "gpuFrame.metadata");
/* The metadata ends at 368 + 20 = 388. This field brings the texts to 392, and two of 128 bytes
   each end the record at 648. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, discontinuity) == 388, "gpuFrame.discontinuity");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, fourCcText) == 392, "gpuFrame.fourCcText");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeGpuFrame, sourceText) == 520, "gpuFrame.sourceText");

ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeAudioBlock) == 40, "OrvexCameraNativeAudioBlock size");
/* With 4-byte pointers frameCount would land at 4, so this check also ties the interface to 64-bit
   builds. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeAudioBlock, frameCount) == 8, "audioBlock.frameCount");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeAudioBlock, sampleRate) == 16, "audioBlock.sampleRate");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeAudioBlock, timestampNs) == 24, "audioBlock.timestampNs");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeAudioBlock, sequence) == 32, "audioBlock.sequence");

/* audioBlocksDropped ends at 144, and the three reserved 64-bit words add 24. */
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeSessionDiagnostics) == 168,
                           "OrvexCameraNativeSessionDiagnostics size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, framesDropped) == 16,
                           "diagnostics.framesDropped");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, receivedFramesPerSecond) == 32,
                           "diagnostics.receivedFramesPerSecond");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, lastPresentationSeconds) == 48,
                           "diagnostics.lastPresentationSeconds");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, callbackInvocations) == 64,
                           "diagnostics.callbackInvocations");
/* From here to 96 the fields are 32-bit and come in pairs, so the 64-bit reserved2 after them
   needs no padding. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, reserved1) == 72, "diagnostics.reserved1");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, gpuFrameCallbackSet) == 76,
                           "diagnostics.gpuFrameCallbackSet");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, state) == 80, "diagnostics.state");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, callbacksInFlight) == 84,
                           "diagnostics.callbacksInFlight");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, running) == 88, "diagnostics.running");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, stopTimeouts) == 92,
                           "diagnostics.stopTimeouts");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, startGeneration) == 104,
                           "diagnostics.startGeneration");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, lastError) == 120, "diagnostics.lastError");
/* lastError and reserved4 fill bytes 120 to 127 together, which puts the audio counters on a
   multiple of 8. */
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, audioBlocksDelivered) == 128,
                           "diagnostics.audioBlocksDelivered");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeSessionDiagnostics, audioBlocksDropped) == 136,
                           "diagnostics.audioBlocksDropped");

/* 40 bytes of settings, 112 of GPU context, 8 for the screen flag and reserved1, and six 8-byte
   pointers make 208. */
ORVEX_CAMERA_STATIC_ASSERT(sizeof(OrvexCameraNativeRequest) == 208, "OrvexCameraNativeRequest size");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, maxDimension) == 32, "request.maxDimension");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, gpuContext) == 40, "request.gpuContext");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, appleDeviceScreen) == 152, "request.appleDeviceScreen");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, audioCallback) == 160, "request.audioCallback");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, audioUserData) == 168, "request.audioUserData");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, externalCpuFrameCallback) == 176,
                           "request.externalCpuFrameCallback");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, externalCpuFrameUserData) == 184,
                           "request.externalCpuFrameUserData");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, compressedFrameCallback) == 192,
                           "request.compressedFrameCallback");
ORVEX_CAMERA_STATIC_ASSERT(offsetof(OrvexCameraNativeRequest, compressedFrameUserData) == 200,
                           "request.compressedFrameUserData");

#endif
