#ifndef ORVEX_RUNTIME_MEDIA_RECORDS_H
#define ORVEX_RUNTIME_MEDIA_RECORDS_H

/* The media records that producers hand to the runtime's sinks and that cross the
 * exported interfaces: media times, video and audio formats, video frames in
 * memory, GPU frames, audio blocks and the sinks' admission codes.
 *
 * Plain C, usable from C and C++. Every record is size-first, little-endian and
 * naturally aligned with 64-bit pointers; the offsets are part of the interface
 * and are checked below. Fields this header names "reserved" are written as 0. */

#include "orvex/runtime/gpu_records.h"
#include "orvex/runtime/types.h"

/* ---- Media time ---------------------------------------------------------- */

/* Time flags. A time is usable only with size 32, non-zero numerator and
 * denominator and without ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING. Times are compared
 * only within one clock domain. */
#define ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING 1u
#define ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY 2u
#define ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK 8u /* a value of the host's monotonic clock */

/* value × timebaseNumerator ÷ timebaseDenominator seconds. */
typedef struct OrvexRuntimeMediaTime
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    int64_t value;
    uint32_t timebaseNumerator;
    uint32_t timebaseDenominator;
    uint32_t flags; /* ORVEX_RUNTIME_MEDIA_TIME_FLAG_* */
    uint32_t reserved1;
} OrvexRuntimeMediaTime;

/* ---- Video formats ------------------------------------------------------- */

typedef uint32_t OrvexRuntimePixelFormat;
#define ORVEX_RUNTIME_PIXEL_FORMAT_NONE 0u
#define ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 1u
#define ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8 2u
#define ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8 3u
#define ORVEX_RUNTIME_PIXEL_FORMAT_NV12 4u
#define ORVEX_RUNTIME_PIXEL_FORMAT_I420 5u
#define ORVEX_RUNTIME_PIXEL_FORMAT_YUV422_PLANAR 6u
#define ORVEX_RUNTIME_PIXEL_FORMAT_YUV444_PLANAR 7u
#define ORVEX_RUNTIME_PIXEL_FORMAT_P010 8u
#define ORVEX_RUNTIME_PIXEL_FORMAT_P016 9u
#define ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2 10u
#define ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16 11u
#define ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16_FLOAT 12u
#define ORVEX_RUNTIME_PIXEL_FORMAT_RGBA32_FLOAT 13u
#define ORVEX_RUNTIME_PIXEL_FORMAT_YUYV 14u
#define ORVEX_RUNTIME_PIXEL_FORMAT_UYVY 15u
#define ORVEX_RUNTIME_PIXEL_FORMAT_P216 16u
#define ORVEX_RUNTIME_PIXEL_FORMAT_BGR24 17u
#define ORVEX_RUNTIME_PIXEL_FORMAT_RGB24 18u
#define ORVEX_RUNTIME_PIXEL_FORMAT_PACKED16_A 19u /* single plane, 2 bytes per pixel */
#define ORVEX_RUNTIME_PIXEL_FORMAT_PACKED16_B 20u

typedef uint32_t OrvexRuntimeColorSpace;
#define ORVEX_RUNTIME_COLOR_SPACE_SRGB 1u
#define ORVEX_RUNTIME_COLOR_SPACE_REC601 2u
#define ORVEX_RUNTIME_COLOR_SPACE_REC709 3u
#define ORVEX_RUNTIME_COLOR_SPACE_REC2020 4u

typedef uint32_t OrvexRuntimeColorRange;
#define ORVEX_RUNTIME_COLOR_RANGE_LIMITED 1u
#define ORVEX_RUNTIME_COLOR_RANGE_FULL 2u

typedef uint32_t OrvexRuntimeTransferFunction;
#define ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD 1u
#define ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB 2u
#define ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ 3u
#define ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG 4u
#define ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR 5u

/* Geometry of one plane. A subsampling divisor of 0 counts as 1. The element
 * stride is the bytes of one element in a GPU texture: the element size, except
 * for the 3-byte formats, whose texels take 4. */
typedef struct OrvexRuntimeVideoPlaneFormat
{
    uint32_t size; /* 24 */
    uint32_t planeIndex;
    uint32_t horizontalSubsampling;
    uint32_t verticalSubsampling;
    uint32_t elementSize;   /* bytes per sample block in memory */
    uint32_t elementStride; /* bytes per texel in a GPU texture */
} OrvexRuntimeVideoPlaneFormat;

/* A frame's video format; planes past planeCount are zero. */
typedef struct OrvexRuntimeVideoFormatDescriptor
{
    uint32_t size; /* 128 */
    OrvexRuntimePixelFormat pixelFormat;
    OrvexRuntimeColorSpace colorSpace;
    OrvexRuntimeColorRange colorRange;
    OrvexRuntimeTransferFunction transferFunction;
    uint32_t width;
    uint32_t height;
    uint32_t planeCount; /* 0 to 4 */
    OrvexRuntimeVideoPlaneFormat planes[4];
} OrvexRuntimeVideoFormatDescriptor;

/* ---- Video frames -------------------------------------------------------- */

/* Frame flags (the "event" word). */
#define ORVEX_RUNTIME_VIDEO_FRAME_FLAG_DISCONTINUITY 8u

/* Presentation flags (the "layout" word). */
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED 0x2u
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_OPAQUE 0x4u
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR 0x20u /* no pixels: clears the source's picture */
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_ODD_QUARTER_TURNS 0x40u
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_POSTER_CANDIDATE 0x100u
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_TWO_THIRDS_WIDTH 0x200u
#define ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU 0x80000000u /* planes in memory, classified */

/* Cursor image flags. */
#define ORVEX_RUNTIME_CURSOR_IMAGE_FLAG_PRESENT 1u

/* One plane of a frame in memory; not owned by the receiver. */
typedef struct OrvexRuntimeVideoPlaneView
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const void* data;
    uint64_t byteCount;
    uint32_t rowStride; /* bytes per row */
    uint32_t planeIndex;
} OrvexRuntimeVideoPlaneView;

/* An optional cursor image that travels with a frame: size 64 with the present
 * flag, or size 0 and every field zero. Pixels take 4 bytes each. */
typedef struct OrvexRuntimeCursorImage
{
    uint32_t size; /* 64 or 0 */
    uint32_t reserved0;
    const void* pixels;
    uint64_t byteCount;
    uint32_t rowStride;
    uint32_t width;
    uint32_t height;
    int32_t x;
    int32_t y;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t flags; /* ORVEX_RUNTIME_CURSOR_IMAGE_FLAG_* */
    uint64_t reserved3;
} OrvexRuntimeCursorImage;

/* A video frame in memory. The data stays valid only until the submit call
 * returns. */
typedef struct OrvexRuntimeVideoFrameView
{
    uint32_t size; /* 416 */
    OrvexRuntimeVideoFormatDescriptor format;
    uint32_t reserved;
    OrvexRuntimeVideoPlaneView planes[4];
    OrvexRuntimeMediaTime presentationTime;
    OrvexRuntimeMediaTime duration;
    uint64_t sequenceNumber; /* the frame stamp */
    uint64_t secondaryStamp;
    uint32_t frameFlags;        /* ORVEX_RUNTIME_VIDEO_FRAME_FLAG_* */
    uint32_t presentationFlags; /* ORVEX_RUNTIME_VIDEO_PRESENTATION_* */
    OrvexRuntimeCursorImage cursor;
} OrvexRuntimeVideoFrameView;

/* A GPU frame: its texture and the synchronization point to honour before use. */
typedef struct OrvexRuntimeGpuTextureFrameView
{
    uint32_t size; /* 600 */
    OrvexRuntimeVideoFormatDescriptor format;
    uint32_t reserved0;
    OrvexGpuTextureResource resource;
    OrvexGpuSynchronizationPoint synchronization;
    OrvexRuntimeMediaTime presentationTime;
    OrvexRuntimeMediaTime duration;
    uint64_t sequenceNumber; /* the frame stamp */
    uint64_t waitValue;      /* equals the synchronization point's wait value */
    uint32_t frameFlags;        /* ORVEX_RUNTIME_VIDEO_FRAME_FLAG_* */
    uint32_t presentationFlags; /* ORVEX_RUNTIME_VIDEO_PRESENTATION_* */
    OrvexRuntimeCursorImage cursor;
} OrvexRuntimeGpuTextureFrameView;

/* ---- Audio --------------------------------------------------------------- */

typedef uint32_t OrvexRuntimeAudioSampleFormat;
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED 1u
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR 2u
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED 3u
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_PLANAR 4u
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT32_INTERLEAVED 5u
#define ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT32_PLANAR 6u

/* Each valid layout equals its channel count; 7 is no layout. */
typedef uint32_t OrvexRuntimeSpeakerLayout;
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_MONO 1u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO 2u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_2_1 3u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_4_0 4u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_4_1 5u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_5_1 6u
#define ORVEX_RUNTIME_SPEAKER_LAYOUT_7_1 8u

/* planeCount is channelCount for the planar formats, 1 otherwise; bytesPerSample is
 * 2 for the 16-bit formats and 4 for the others. */
typedef struct OrvexRuntimeAudioFormatDescriptor
{
    uint32_t size; /* 28 */
    OrvexRuntimeAudioSampleFormat sampleFormat;
    OrvexRuntimeSpeakerLayout speakerLayout;
    uint32_t sampleRate; /* frames per second */
    uint32_t channelCount;
    uint32_t planeCount;
    uint32_t bytesPerSample;
} OrvexRuntimeAudioFormatDescriptor;

typedef OrvexRuntimeAudioFormatDescriptor OrvexRuntimeAudioFormat;

/* One plane of an audio block; a stride of 0 means tightly packed. */
typedef struct OrvexRuntimeAudioPlaneView
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const void* data;
    uint64_t byteLength;
    uint32_t planeIndex;
    uint32_t strideBytes; /* bytes from one frame to the next in this plane */
} OrvexRuntimeAudioPlaneView;

/* A block of audio: plane 0 alone for interleaved samples, one plane per channel
 * for planar ones. The data stays valid only until the submit call returns. */
typedef struct OrvexRuntimeAudioBlockView
{
    uint32_t size; /* 392 */
    OrvexRuntimeAudioFormatDescriptor format;
    OrvexRuntimeAudioPlaneView planes[8];
    OrvexRuntimeMediaTime presentationTime; /* of the first frame */
    OrvexRuntimeMediaTime duration;
    uint64_t frameCount; /* samples per channel */
    uint64_t sequenceNumber;
    uint32_t reserved0;
    uint32_t timeOrigin;
    uint32_t discontinuityFlags; /* any non-zero value marks a break in the stream */
    uint32_t nominalFrameCount; /* the producer's usual block length */
    uint32_t targetLatencyFrames;
    uint32_t reserved1;
} OrvexRuntimeAudioBlockView;

/* ---- Clocks -------------------------------------------------------------- */

#define ORVEX_RUNTIME_CLOCK_DOMAIN_GRAPHICS 1u
#define ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER 2u
#define ORVEX_RUNTIME_CLOCK_DOMAIN_SOURCE 3u

/* One reading of a clock: its position and the monotonic time that corresponds to it. */
typedef struct OrvexRuntimeClockObservation
{
    uint32_t size; /* 72 */
    uint32_t clockDomain; /* ORVEX_RUNTIME_CLOCK_DOMAIN_* */
    OrvexRuntimeMediaTime position;
    int64_t monotonicTime;      /* monotonic nanoseconds of `position` */
    int64_t monotonicFrequency; /* ticks per second of monotonicTime: 1000000000 */
    uint64_t tickCount;         /* clock advances */
    uint32_t running;           /* 1 while the clock runs */
    uint32_t discontinuityCount;
} OrvexRuntimeClockObservation;

/* ---- Sink answers -------------------------------------------------------- */

typedef uint32_t OrvexRuntimeQueueAdmission;
#define ORVEX_RUNTIME_QUEUE_ADMITTED 0u
#define ORVEX_RUNTIME_QUEUE_FULL 1u    /* not taken now; the producer may retry */
#define ORVEX_RUNTIME_QUEUE_CLOSED 2u  /* the sink is closed or its frame cache is gone */
#define ORVEX_RUNTIME_QUEUE_INVALID 3u /* the record was invalid or delivery failed */

/* ---- Layout checks ------------------------------------------------------- */

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeMediaTime) == 32, "OrvexRuntimeMediaTime size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMediaTime, value) == 8, "OrvexRuntimeMediaTime.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMediaTime, timebaseNumerator) == 16,
                            "OrvexRuntimeMediaTime.timebaseNumerator");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMediaTime, timebaseDenominator) == 20,
                            "OrvexRuntimeMediaTime.timebaseDenominator");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMediaTime, flags) == 24, "OrvexRuntimeMediaTime.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeMediaTime, reserved1) == 28, "OrvexRuntimeMediaTime.reserved1");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVideoPlaneFormat) == 24, "OrvexRuntimeVideoPlaneFormat size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoPlaneFormat, elementStride) == 20,
                            "OrvexRuntimeVideoPlaneFormat.elementStride");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVideoFormatDescriptor) == 128,
                            "OrvexRuntimeVideoFormatDescriptor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, pixelFormat) == 4,
                            "OrvexRuntimeVideoFormatDescriptor.pixelFormat");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, transferFunction) == 16,
                            "OrvexRuntimeVideoFormatDescriptor.transferFunction");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, width) == 20,
                            "OrvexRuntimeVideoFormatDescriptor.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, height) == 24,
                            "OrvexRuntimeVideoFormatDescriptor.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, planeCount) == 28,
                            "OrvexRuntimeVideoFormatDescriptor.planeCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFormatDescriptor, planes) == 32,
                            "OrvexRuntimeVideoFormatDescriptor.planes");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVideoPlaneView) == 32, "OrvexRuntimeVideoPlaneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoPlaneView, data) == 8, "OrvexRuntimeVideoPlaneView.data");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoPlaneView, byteCount) == 16,
                            "OrvexRuntimeVideoPlaneView.byteCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoPlaneView, rowStride) == 24,
                            "OrvexRuntimeVideoPlaneView.rowStride");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoPlaneView, planeIndex) == 28,
                            "OrvexRuntimeVideoPlaneView.planeIndex");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCursorImage) == 64, "OrvexRuntimeCursorImage size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCursorImage, pixels) == 8, "OrvexRuntimeCursorImage.pixels");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCursorImage, byteCount) == 16, "OrvexRuntimeCursorImage.byteCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCursorImage, rowStride) == 24, "OrvexRuntimeCursorImage.rowStride");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCursorImage, x) == 36, "OrvexRuntimeCursorImage.x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCursorImage, flags) == 52, "OrvexRuntimeCursorImage.flags");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeVideoFrameView) == 416, "OrvexRuntimeVideoFrameView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, format) == 4, "OrvexRuntimeVideoFrameView.format");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, planes) == 136, "OrvexRuntimeVideoFrameView.planes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, presentationTime) == 264,
                            "OrvexRuntimeVideoFrameView.presentationTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, duration) == 296,
                            "OrvexRuntimeVideoFrameView.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, sequenceNumber) == 328,
                            "OrvexRuntimeVideoFrameView.sequenceNumber");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, secondaryStamp) == 336,
                            "OrvexRuntimeVideoFrameView.secondaryStamp");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, frameFlags) == 344,
                            "OrvexRuntimeVideoFrameView.frameFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, presentationFlags) == 348,
                            "OrvexRuntimeVideoFrameView.presentationFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeVideoFrameView, cursor) == 352, "OrvexRuntimeVideoFrameView.cursor");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGpuTextureFrameView) == 600, "OrvexRuntimeGpuTextureFrameView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, format) == 4,
                            "OrvexRuntimeGpuTextureFrameView.format");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, resource) == 136,
                            "OrvexRuntimeGpuTextureFrameView.resource");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, resource) +
                                    offsetof(OrvexGpuTextureResource, flags) ==
                                392,
                            "OrvexRuntimeGpuTextureFrameView.resource.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, synchronization) == 400,
                            "OrvexRuntimeGpuTextureFrameView.synchronization");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, synchronization) +
                                    offsetof(OrvexGpuSynchronizationPoint, kind) ==
                                404,
                            "OrvexRuntimeGpuTextureFrameView.synchronization.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, presentationTime) == 448,
                            "OrvexRuntimeGpuTextureFrameView.presentationTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, duration) == 480,
                            "OrvexRuntimeGpuTextureFrameView.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, sequenceNumber) == 512,
                            "OrvexRuntimeGpuTextureFrameView.sequenceNumber");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, waitValue) == 520,
                            "OrvexRuntimeGpuTextureFrameView.waitValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, frameFlags) == 528,
                            "OrvexRuntimeGpuTextureFrameView.frameFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, presentationFlags) == 532,
                            "OrvexRuntimeGpuTextureFrameView.presentationFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGpuTextureFrameView, cursor) == 536,
                            "OrvexRuntimeGpuTextureFrameView.cursor");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioFormatDescriptor) == 28,
                            "OrvexRuntimeAudioFormatDescriptor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioFormatDescriptor, bytesPerSample) == 24,
                            "OrvexRuntimeAudioFormatDescriptor.bytesPerSample");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioPlaneView) == 32, "OrvexRuntimeAudioPlaneView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioPlaneView, data) == 8, "OrvexRuntimeAudioPlaneView.data");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioPlaneView, byteLength) == 16,
                            "OrvexRuntimeAudioPlaneView.byteLength");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioPlaneView, planeIndex) == 24,
                            "OrvexRuntimeAudioPlaneView.planeIndex");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioPlaneView, strideBytes) == 28,
                            "OrvexRuntimeAudioPlaneView.strideBytes");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioBlockView) == 392, "OrvexRuntimeAudioBlockView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, format) == 4, "OrvexRuntimeAudioBlockView.format");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, planes) == 32, "OrvexRuntimeAudioBlockView.planes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, presentationTime) == 288,
                            "OrvexRuntimeAudioBlockView.presentationTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, duration) == 320,
                            "OrvexRuntimeAudioBlockView.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, frameCount) == 352,
                            "OrvexRuntimeAudioBlockView.frameCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, sequenceNumber) == 360,
                            "OrvexRuntimeAudioBlockView.sequenceNumber");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, timeOrigin) == 372,
                            "OrvexRuntimeAudioBlockView.timeOrigin");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, discontinuityFlags) == 376,
                            "OrvexRuntimeAudioBlockView.discontinuityFlags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, nominalFrameCount) == 380,
                            "OrvexRuntimeAudioBlockView.nominalFrameCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, targetLatencyFrames) == 384,
                            "OrvexRuntimeAudioBlockView.targetLatencyFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioBlockView, reserved1) == 388,
                            "OrvexRuntimeAudioBlockView.reserved1");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeClockObservation) == 72, "OrvexRuntimeClockObservation size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeClockObservation, position) == 8,
                            "OrvexRuntimeClockObservation.position");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeClockObservation, monotonicTime) == 40,
                            "OrvexRuntimeClockObservation.monotonicTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeClockObservation, tickCount) == 56,
                            "OrvexRuntimeClockObservation.tickCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeClockObservation, running) == 64,
                            "OrvexRuntimeClockObservation.running");

#endif
