#pragma once

// The plain-function interface of libOrvex.NdiBridge.so. Texts are NUL-terminated
// UTF-16; every export but OrvexNdi_GetAbiVersion returns a status (0 success,
// negative failure) and leaves an English text readable with OrvexNdi_GetLastError
// on the same thread after a failure.

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C"
{
#endif

#define ORVEX_NDI_ABI_VERSION 0x30000

    typedef struct OrvexNdiVideoFrameInfo
    {
        int32_t frameId;
        int32_t width;
        int32_t height;
        uint32_t fourCc;
        int32_t frameRateNumerator;
        int32_t frameRateDenominator;
        float aspectRatio;
        int32_t frameFormatType;
        int64_t timecode;
        int64_t timestamp;
        int32_t lineStride;
        int32_t dataSize;
        const uint8_t* data;
        const char* metadata;
        int32_t metadataLength;
    } OrvexNdiVideoFrameInfo;

    typedef struct OrvexNdiAudioFrameInfo
    {
        int32_t frameId;
        int32_t sampleRate;
        int32_t channels;
        int32_t samples;
        uint32_t fourCc;
        int64_t timecode;
        int64_t timestamp;
        int32_t channelStride;
        int32_t dataSize;
        const uint8_t* data;
        const char* metadata;
        int32_t metadataLength;
    } OrvexNdiAudioFrameInfo;

    typedef struct OrvexNdiMetadataFrameInfo
    {
        int32_t frameId;
        int32_t length;
        int64_t timecode;
        const char* data;
    } OrvexNdiMetadataFrameInfo;

    typedef struct OrvexNdiCaptureFrameInfo
    {
        int32_t frameKind;
        OrvexNdiVideoFrameInfo video;
        OrvexNdiAudioFrameInfo audio;
        OrvexNdiMetadataFrameInfo metadata;
    } OrvexNdiCaptureFrameInfo;

    typedef struct OrvexNdiReceiverStats
    {
        int64_t totalVideoFrames;
        int64_t totalAudioFrames;
        int64_t totalMetadataFrames;
        int64_t droppedVideoFrames;
        int64_t droppedAudioFrames;
        int64_t droppedMetadataFrames;
        int32_t queuedVideoFrames;
        int32_t queuedAudioFrames;
        int32_t queuedMetadataFrames;
        int32_t connections;
        int32_t outstandingVideoFrames;
        int32_t outstandingAudioFrames;
        int32_t outstandingMetadataFrames;
    } OrvexNdiReceiverStats;

    // Laid out with signed counts; readers take them as unsigned.
    typedef struct OrvexNdiSenderStats
    {
        int64_t videoFramesSent;
        int64_t audioFramesSent;
        int64_t metadataFramesSent;
        int64_t videoFramesRefused;
        int64_t audioFramesRefused;
        int64_t metadataFramesRefused;
        int32_t connections;
    } OrvexNdiSenderStats;

    int32_t OrvexNdi_GetAbiVersion(void);
    int32_t OrvexNdi_Initialize(const char16_t* runtimePath);
    int32_t OrvexNdi_Shutdown(void);
    int32_t OrvexNdi_GetLastError(char16_t* buffer, int32_t capacity);
    int32_t OrvexNdi_GetVersion(char16_t* buffer, int32_t capacity);

    int32_t OrvexNdi_CreateFinder(void** finder);
    int32_t OrvexNdi_DestroyFinder(void* finder);
    // A negative wait counts as 0.
    int32_t OrvexNdi_FindSources(void* finder, int32_t waitMs);
    int32_t OrvexNdi_GetSourceCount(void* finder, int32_t* count);
    int32_t OrvexNdi_GetSourceName(void* finder, int32_t index, char16_t* buffer, int32_t capacity);
    int32_t OrvexNdi_GetSourceUrl(void* finder, int32_t index, char16_t* buffer, int32_t capacity);

    // Bandwidth -10, 0, 10 or 100; colour format 0 to 3, 100 or 200. Name or URL may be
    // null, not both.
    int32_t OrvexNdi_CreateReceiver(const char16_t* name, const char16_t* url, int32_t bandwidth, int32_t colorFormat,
                                    int32_t allowVideoFields, void** receiver);
    int32_t OrvexNdi_DestroyReceiver(void* receiver);
    // 0 a frame (owned by the bridge until freed by its id), 1 nothing before the time-out,
    // 2 a status or source change.
    int32_t OrvexNdi_Capture(void* receiver, int32_t timeoutMs, OrvexNdiCaptureFrameInfo* info);
    int32_t OrvexNdi_FreeVideoFrame(void* receiver, int32_t frameId);
    int32_t OrvexNdi_FreeAudioFrame(void* receiver, int32_t frameId);
    int32_t OrvexNdi_FreeMetadataFrame(void* receiver, int32_t frameId);
    int32_t OrvexNdi_GetReceiverStats(void* receiver, OrvexNdiReceiverStats* stats);
    int32_t OrvexNdi_SetTally(void* receiver, int32_t onProgram, int32_t onPreview);
    // Always a failure: PTZ control is not offered.
    int32_t OrvexNdi_PtzIsSupported(void* receiver, int32_t* supported);

    // Groups may be null for none.
    int32_t OrvexNdi_CreateSender(const char16_t* name, const char16_t* groups, void** sender);
    int32_t OrvexNdi_DestroySender(void* sender);
    // The pixels are sent without a copy: they must stay valid and unchanged until the
    // next send or drain on this sender has returned. FourCC 0 is BGRA, a rate part below 1
    // is 30000/1001, an aspect ratio of 0 or less is width / height.
    int32_t OrvexNdi_SendVideoFrame(void* sender, const OrvexNdiVideoFrameInfo* info);
    // Returns once the runtime has released the last video frame.
    int32_t OrvexNdi_DrainSenderVideo(void* sender);
    // FourCC 0 is planar 32-bit float; a channel stride below 1 is samples x 4.
    int32_t OrvexNdi_SendAudioFrame(void* sender, const OrvexNdiAudioFrameInfo* info);
    int32_t OrvexNdi_SendMetadataFrame(void* sender, const OrvexNdiMetadataFrameInfo* info);
    int32_t OrvexNdi_GetSenderStats(void* sender, OrvexNdiSenderStats* stats);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(OrvexNdiVideoFrameInfo) == 80);
static_assert(offsetof(OrvexNdiVideoFrameInfo, fourCc) == 12);
static_assert(offsetof(OrvexNdiVideoFrameInfo, aspectRatio) == 24);
static_assert(offsetof(OrvexNdiVideoFrameInfo, timecode) == 32);
static_assert(offsetof(OrvexNdiVideoFrameInfo, timestamp) == 40);
static_assert(offsetof(OrvexNdiVideoFrameInfo, lineStride) == 48);
static_assert(offsetof(OrvexNdiVideoFrameInfo, dataSize) == 52);
static_assert(offsetof(OrvexNdiVideoFrameInfo, data) == 56);
static_assert(offsetof(OrvexNdiVideoFrameInfo, metadata) == 64);
static_assert(offsetof(OrvexNdiVideoFrameInfo, metadataLength) == 72);
static_assert(sizeof(OrvexNdiAudioFrameInfo) == 72);
static_assert(offsetof(OrvexNdiAudioFrameInfo, fourCc) == 16);
static_assert(offsetof(OrvexNdiAudioFrameInfo, timecode) == 24);
static_assert(offsetof(OrvexNdiAudioFrameInfo, timestamp) == 32);
static_assert(offsetof(OrvexNdiAudioFrameInfo, channelStride) == 40);
static_assert(offsetof(OrvexNdiAudioFrameInfo, dataSize) == 44);
static_assert(offsetof(OrvexNdiAudioFrameInfo, data) == 48);
static_assert(offsetof(OrvexNdiAudioFrameInfo, metadata) == 56);
static_assert(offsetof(OrvexNdiAudioFrameInfo, metadataLength) == 64);
static_assert(sizeof(OrvexNdiMetadataFrameInfo) == 24);
static_assert(offsetof(OrvexNdiMetadataFrameInfo, timecode) == 8);
static_assert(offsetof(OrvexNdiMetadataFrameInfo, data) == 16);
static_assert(sizeof(OrvexNdiCaptureFrameInfo) == 184);
static_assert(offsetof(OrvexNdiCaptureFrameInfo, video) == 8);
static_assert(offsetof(OrvexNdiCaptureFrameInfo, audio) == 88);
static_assert(offsetof(OrvexNdiCaptureFrameInfo, metadata) == 160);
static_assert(sizeof(OrvexNdiReceiverStats) == 80);
static_assert(offsetof(OrvexNdiReceiverStats, queuedVideoFrames) == 48);
static_assert(offsetof(OrvexNdiReceiverStats, connections) == 60);
static_assert(offsetof(OrvexNdiReceiverStats, outstandingMetadataFrames) == 72);
static_assert(sizeof(OrvexNdiSenderStats) == 56);
static_assert(offsetof(OrvexNdiSenderStats, connections) == 48);
#endif
