#ifndef ORVEX_GUEST_WEBRTC_H
#define ORVEX_GUEST_WEBRTC_H

/* The guest WebRTC engine library, Orvex.Guest.WebRtc.Native: media sessions and
 * peers for remote guests, their offer and answer, ICE candidates, the guest's data
 * channel, return media to guests and remote media from them, H.264 coded by the host
 * through callbacks, and a separate echo cleanup for microphone audio.
 *
 * Plain C. Every record is size-first, little-endian and naturally aligned with 64-bit
 * pointers; the offsets are part of the interface and are checked below. Texts inside
 * records are zero-terminated UTF-16 arrays; texts passed as plain strings are
 * zero-terminated UTF-8. */

#include "orvex/runtime/media_records.h"
#include "orvex/runtime/types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVEX_GUEST_WEBRTC_ABI_VERSION 0x30001

typedef int32_t OrvexGuestWebRtcResult;
#define ORVEX_GUEST_WEBRTC_OK 0
#define ORVEX_GUEST_WEBRTC_NOT_INITIALIZED (-1)
#define ORVEX_GUEST_WEBRTC_INVALID_ARGUMENT (-2)
#define ORVEX_GUEST_WEBRTC_SESSION_UNAVAILABLE (-4)
#define ORVEX_GUEST_WEBRTC_PEER_UNAVAILABLE (-5)
#define ORVEX_GUEST_WEBRTC_BUSY (-7)
#define ORVEX_GUEST_WEBRTC_FAILED (-99)

typedef void* OrvexGuestWebRtcSession;
typedef void* OrvexGuestWebRtcPeer;

/* One numbering for a peer's signaling, network (ICE) and connection states. */
typedef int32_t OrvexGuestWebRtcConnectionState;
#define ORVEX_GUEST_WEBRTC_STATE_UNKNOWN 0
#define ORVEX_GUEST_WEBRTC_STATE_NEW 1
#define ORVEX_GUEST_WEBRTC_STATE_IN_PROGRESS 2
#define ORVEX_GUEST_WEBRTC_STATE_CONNECTED 3
#define ORVEX_GUEST_WEBRTC_STATE_DISCONNECTED 4
#define ORVEX_GUEST_WEBRTC_STATE_FAILED 5
#define ORVEX_GUEST_WEBRTC_STATE_CLOSED 6

typedef int32_t OrvexGuestWebRtcEventKind;
#define ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO 1
#define ORVEX_GUEST_WEBRTC_EVENT_SESSION 2
#define ORVEX_GUEST_WEBRTC_EVENT_PEER_CONNECTED 3
#define ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED 4
#define ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME 5
#define ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME 6
#define ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE 7
#define ORVEX_GUEST_WEBRTC_EVENT_NETWORK 8
#define ORVEX_GUEST_WEBRTC_EVENT_SIGNALING 9
#define ORVEX_GUEST_WEBRTC_EVENT_ERROR 10
#define ORVEX_GUEST_WEBRTC_EVENT_LOCAL_ICE_CANDIDATE 11
#define ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME 13
#define ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_ENDED 14
#define ORVEX_GUEST_WEBRTC_EVENT_ICE_ROUTE 15

/* The code of an ICE route event. */
typedef int32_t OrvexGuestWebRtcIceRoute;
#define ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN 0
#define ORVEX_GUEST_WEBRTC_ICE_ROUTE_LOCAL 1
#define ORVEX_GUEST_WEBRTC_ICE_ROUTE_INTERNET 2

typedef uint32_t OrvexGuestWebRtcSampleFormat;
#define ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32 1u
#define ORVEX_GUEST_WEBRTC_SAMPLE_INT16 2u

#define ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE 1u

typedef struct OrvexGuestWebRtcSessionConfig
{
    uint32_t size; /* 788 */
    uint16_t sessionLabel[128];
    uint16_t roomId[128];
    uint16_t displayName[128];
    int32_t maximumPeers;
    int32_t mode; /* 0 room, 1 single stream */
    int32_t returnVideo;
    int32_t returnAudio;
} OrvexGuestWebRtcSessionConfig;

typedef struct OrvexGuestWebRtcSignalingConfig
{
    uint32_t size; /* 1540 */
    uint16_t signalingText[512];
    uint16_t roomId[128];
    uint16_t thirdText[128];
} OrvexGuestWebRtcSignalingConfig;

typedef struct OrvexGuestWebRtcSessionState
{
    uint32_t size; /* 1056 */
    uint32_t reserved0;
    uint64_t sessionId;
    int32_t started;
    int32_t signalingConnected;
    int32_t peerCount;
    int32_t signalingStatus;
    uint16_t statusText[512];
} OrvexGuestWebRtcSessionState;

typedef struct OrvexGuestWebRtcPeerState
{
    uint32_t size; /* 1480 */
    uint32_t reserved0;
    uint64_t peerId;
    int32_t signalingState;
    int32_t networkState;
    int32_t connectionState;
    uint32_t reserved1;
    uint64_t remoteVideoSequence;
    uint64_t remoteAudioBlocks;
    uint64_t remoteVideoTracks;
    uint64_t remoteAudioTracks;
    int32_t remoteVideoPresent;
    int32_t remoteAudioPresent;
    uint64_t returnAudioBlocksAccepted;
    uint64_t returnAudioBlocksDropped;
    uint64_t returnAudioSamplesDropped;
    uint64_t returnAudioNonFiniteSamples;
    uint64_t returnAudioPullsWithAudio;
    int32_t returnAudioFirstSampleOfLastBlock;
    int32_t returnAudioFirstSampleOfLastPull;
    uint32_t returnAudioQueuedFrames;
    uint32_t returnAudioCapacityFrames; /* 9600 */
    int32_t targetBitrate;
    int32_t targetWidth;
    int32_t targetHeight;
    int32_t targetFrameRate;
    int32_t lastRemoteWidth;
    int32_t lastRemoteHeight;
    int32_t remoteFrameRateHundredths;
    uint32_t reserved2;
    uint64_t returnVideoFramesSent;
    uint64_t remoteVideoFramesReceived;
    uint64_t hardwareEncoderFramesDelivered;
    uint64_t hardwareDecoderFramesDelivered;
    uint64_t hardwareEncoderInputsRejected;
    uint16_t participantId[128];
    uint16_t statusText[512];
} OrvexGuestWebRtcPeerState;

typedef struct OrvexGuestWebRtcPeerConfig
{
    uint32_t size; /* 516 */
    uint16_t participantId[128];
    uint16_t displayLabel[128];
} OrvexGuestWebRtcPeerConfig;

typedef struct OrvexGuestWebRtcMediaPolicy
{
    uint32_t size; /* 28 */
    int32_t receiveAudio;
    int32_t receiveVideo;
    int32_t targetBitrate;
    int32_t targetWidth;
    int32_t targetHeight;
    int32_t targetFrameRate;
} OrvexGuestWebRtcMediaPolicy;

/* Called once with (owner, context) when the receiver no longer needs the frame. */
typedef void (*OrvexGuestWebRtcReleaseFunction)(void* owner, void* context);

/* One GPU video frame. The side that accepts it with result 0 takes the release hook
 * over and calls the release function exactly once. Bits 6-7 of the byte at record
 * offset 564 carry the rotation in quarter turns. */
typedef struct OrvexGuestWebRtcVideoFrameInfo
{
    uint32_t size; /* 656 */
    uint32_t reserved0;
    uint64_t sequenceNumber;
    int64_t timestampNs; /* monotonic; 0 or less means now when sent */
    uint32_t storageKind; /* ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE */
    uint32_t reserved1;
    OrvexRuntimeGpuTextureFrameView view;
    void* releaseOwner;
    OrvexGuestWebRtcReleaseFunction releaseFunction;
    void* releaseContext;
} OrvexGuestWebRtcVideoFrameInfo;

typedef struct OrvexGuestWebRtcAudioFrameInfo
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    uint64_t sequenceNumber; /* return audio: 0 or less is unsequenced */
    int64_t timestampNs;
    uint32_t sampleFormat; /* OrvexGuestWebRtcSampleFormat */
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t frames; /* per channel */
    const void* samples; /* interleaved */
    uint32_t dataBytes;
    uint32_t reserved1;
} OrvexGuestWebRtcAudioFrameInfo;

typedef struct OrvexGuestWebRtcEvent
{
    uint32_t size; /* 2104 */
    int32_t kind;
    int32_t code;
    uint32_t reserved0;
    uint64_t sessionId;
    uint64_t peerId;
    int64_t timestampNs;
    uint16_t participant[128];
    uint16_t message[512];
    uint64_t mediaSequence;
    uint32_t mediaFormat;
    uint32_t width;
    uint32_t height;
    uint32_t reserved1[3];
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t frames;
    uint32_t dataBytes;
    OrvexGuestWebRtcVideoFrameInfo videoFrame;
    OrvexGuestWebRtcAudioFrameInfo audioFrame;
    const uint16_t* messageText; /* the whole message, valid during the callback */
    uint32_t messageLength;      /* in UTF-16 units */
    uint32_t reserved2;
    uint64_t screenGeneration;
} OrvexGuestWebRtcEvent;

typedef void (*OrvexGuestWebRtcEventCallback)(const OrvexGuestWebRtcEvent* event, void* userData);
typedef void (*OrvexGuestWebRtcLogCallback)(int32_t level, const uint16_t* text, void* userData);

/* ---- Hardware H.264 callbacks ------------------------------------------- */

#define ORVEX_GUEST_WEBRTC_CODEC_H264 1u

typedef struct OrvexGuestWebRtcVideoCodecConfig
{
    uint32_t size; /* 28 */
    uint32_t codec;
    uint32_t width;
    uint32_t height;
    uint32_t startBitrateKbps;
    uint32_t maxFrameRate;
    uint32_t keyFrameInterval; /* frames */
} OrvexGuestWebRtcVideoCodecConfig;

/* One H.264 access unit in byte-stream form, lent for one call. */
typedef struct OrvexGuestWebRtcEncodedVideoFrameInfo
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const uint8_t* data;
    int32_t dataBytes;
    uint32_t rtpTimestamp; /* 90 kHz */
    int64_t timestampNs;
    uint32_t keyFrame;
    int32_t qp; /* -1 when unknown */
} OrvexGuestWebRtcEncodedVideoFrameInfo;

typedef int32_t (*OrvexGuestWebRtcEncodedFrameSink)(const OrvexGuestWebRtcEncodedVideoFrameInfo* frame,
                                                    void* sinkContext);
typedef int32_t (*OrvexGuestWebRtcDecodedFrameSink)(const OrvexGuestWebRtcVideoFrameInfo* frame, void* sinkContext);

/* Every pointer, userData included, must be set and size must be exactly 80. The host
 * delivers output through the sink before encodeFrame or decodeFrame returns; results
 * are 0, -2 invalid, -7 no output now, -99 codec failure. */
typedef struct OrvexGuestWebRtcHardwareVideoCallbacks
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    void* userData;
    int32_t (*createEncoder)(void* userData, const OrvexGuestWebRtcVideoCodecConfig* config, void** encoder);
    int32_t (*updateEncoderRates)(void* userData, void* encoder, int32_t bitrateKbps, int32_t frameRate);
    int32_t (*encodeFrame)(void* userData, void* encoder, const OrvexGuestWebRtcVideoFrameInfo* frame,
                           uint32_t rtpTimestamp, int32_t keyFrame, OrvexGuestWebRtcEncodedFrameSink sink,
                           void* sinkContext);
    void (*destroyEncoder)(void* userData, void* encoder);
    int32_t (*createDecoder)(void* userData, const OrvexGuestWebRtcVideoCodecConfig* config, void** decoder);
    int32_t (*decodeFrame)(void* userData, void* decoder, const OrvexGuestWebRtcEncodedVideoFrameInfo* frame,
                           OrvexGuestWebRtcDecodedFrameSink sink, void* sinkContext);
    int32_t (*flushDecoder)(void* userData, void* decoder);
    void (*destroyDecoder)(void* userData, void* decoder);
} OrvexGuestWebRtcHardwareVideoCallbacks;

/* ---- Exports ------------------------------------------------------------- */

#if defined(ORVEX_GUEST_WEBRTC_BUILDING)
#define ORVEX_GUEST_WEBRTC_API __attribute__((visibility("default")))
#else
#define ORVEX_GUEST_WEBRTC_API
#endif

ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_GetVersion(uint16_t* buffer, int32_t capacity);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_GetAbiVersion(void);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_GetLastError(uint16_t* buffer, int32_t capacity);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetLogCallback(OrvexGuestWebRtcLogCallback callback, void* userData);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetEventCallback(OrvexGuestWebRtcSession session,
                                                                 OrvexGuestWebRtcEventCallback callback,
                                                                 void* userData);
ORVEX_GUEST_WEBRTC_API int32_t
OrvexGuestWebRtc_ConfigureHardwareVideo(const OrvexGuestWebRtcHardwareVideoCallbacks* callbacks);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_Initialize(void);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_Shutdown(void);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_CreateSession(const OrvexGuestWebRtcSessionConfig* config,
                                                              OrvexGuestWebRtcSession* out);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetSessionCapacity(OrvexGuestWebRtcSession session,
                                                                   int32_t maximumPeers);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_StartSession(OrvexGuestWebRtcSession session);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_StopSession(OrvexGuestWebRtcSession session);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_ConnectSignaling(OrvexGuestWebRtcSession session,
                                                                 const OrvexGuestWebRtcSignalingConfig* config);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_DisconnectSignaling(OrvexGuestWebRtcSession session);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_DestroySession(OrvexGuestWebRtcSession session);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_QuerySessionState(OrvexGuestWebRtcSession session,
                                                                  OrvexGuestWebRtcSessionState* state);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_QueryPeerState(OrvexGuestWebRtcPeer peer,
                                                               OrvexGuestWebRtcPeerState* state);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_GetDiagnosticsSnapshot(OrvexGuestWebRtcSession session,
                                                                       uint16_t* buffer, int32_t capacity);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_CreatePeer(OrvexGuestWebRtcSession session,
                                                           const OrvexGuestWebRtcPeerConfig* config,
                                                           OrvexGuestWebRtcPeer* out);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_RequestPeerCancellation(OrvexGuestWebRtcPeer peer);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_ClosePeer(OrvexGuestWebRtcPeer peer);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_DestroyPeer(OrvexGuestWebRtcPeer peer);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetPeerMediaPolicy(OrvexGuestWebRtcPeer peer,
                                                                   const OrvexGuestWebRtcMediaPolicy* policy);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetRemoteDescription(OrvexGuestWebRtcPeer peer, const uint16_t* type,
                                                                     const char* sdp);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetRemoteOffer(OrvexGuestWebRtcPeer peer, const char* sdp);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_CreateLocalAnswer(OrvexGuestWebRtcPeer peer, char* buffer,
                                                                  int32_t capacity);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_AddRemoteIceCandidate(OrvexGuestWebRtcPeer peer,
                                                                      const char* candidate, const char* sdpMid,
                                                                      int32_t sdpMLineIndex);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_AddIceCandidate(OrvexGuestWebRtcPeer peer, const char* candidate,
                                                                const char* sdpMid, int32_t sdpMLineIndex);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SubscribeRemoteVideo(OrvexGuestWebRtcPeer peer, int32_t enabled);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SubscribeRemoteAudio(OrvexGuestWebRtcPeer peer, int32_t enabled);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SendDataMessage(OrvexGuestWebRtcPeer peer, const char* text);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SendDataChannelCommand(OrvexGuestWebRtcPeer peer,
                                                                       const char* command);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SendPeerVideoFrame(OrvexGuestWebRtcPeer peer,
                                                                   const OrvexGuestWebRtcVideoFrameInfo* frame);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SendPeerAudioFrame(OrvexGuestWebRtcPeer peer,
                                                                   const OrvexGuestWebRtcAudioFrameInfo* block);
ORVEX_GUEST_WEBRTC_API int32_t OrvexGuestWebRtc_SetScreenTrack(OrvexGuestWebRtcPeer peer, const char* trackId,
                                                               uint64_t generation);

/* ---- Echo cleanup ------------------------------------------------------- */

typedef struct OrvexEchoCleanupConfig
{
    uint32_t size; /* 24 */
    uint32_t sampleRate; /* 16000, 32000, 44100 or 48000 */
    uint32_t channels;   /* 1 or 2 */
    uint32_t mode;       /* 0 echo cancellation, 1 room echo removal, 2 both */
    uint32_t delayMs;    /* 0 to 500 */
    float strength;      /* 0 to 1 */
} OrvexEchoCleanupConfig;

/* 1 */
ORVEX_GUEST_WEBRTC_API int32_t OrvexEchoCleanup_GetVersion(void);
/* 0 with a handle and the added latency; 1 invalid arguments; 2 could not be built. */
ORVEX_GUEST_WEBRTC_API int32_t OrvexEchoCleanup_Create(const OrvexEchoCleanupConfig* config, void** out,
                                                       uint32_t* latencyFrames);
/* Cleans `frames` interleaved frames in place; `reference` may be null. 0, 1 invalid
 * arguments, 2 the echo canceller refused a block. */
ORVEX_GUEST_WEBRTC_API int32_t OrvexEchoCleanup_Process(void* handle, float* samples, const float* reference,
                                                        uint32_t frames, uint32_t delayMs, float strength);
ORVEX_GUEST_WEBRTC_API void OrvexEchoCleanup_Destroy(void* handle);

#ifdef __cplusplus
} /* extern "C" */
#endif

#define ORVEX_GUEST_WEBRTC_CHECK_SIZE(type, value) ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == (value), #type " size")
#define ORVEX_GUEST_WEBRTC_CHECK_AT(type, field, value)                                                              \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == (value), #type "." #field)

ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcSessionConfig, 788);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, roomId, 260);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, displayName, 516);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, maximumPeers, 772);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, mode, 776);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, returnVideo, 780);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionConfig, returnAudio, 784);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcSignalingConfig, 1540);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSignalingConfig, roomId, 1028);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSignalingConfig, thirdText, 1284);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcSessionState, 1056);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionState, sessionId, 8);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionState, signalingStatus, 28);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcSessionState, statusText, 32);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcPeerState, 1480);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, remoteVideoSequence, 32);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, remoteVideoPresent, 64);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, returnAudioBlocksAccepted, 72);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, returnAudioFirstSampleOfLastBlock, 112);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, returnAudioCapacityFrames, 124);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, targetBitrate, 128);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, lastRemoteWidth, 144);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, remoteFrameRateHundredths, 152);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, returnVideoFramesSent, 160);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, hardwareEncoderInputsRejected, 192);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, participantId, 200);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerState, statusText, 456);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcPeerConfig, 516);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcPeerConfig, displayLabel, 260);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcMediaPolicy, 28);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcMediaPolicy, targetFrameRate, 24);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcVideoFrameInfo, 656);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, storageKind, 24);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, view, 32);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, view.format.width, 56);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, view.format.height, 60);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, view.resource.handle, 184);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, releaseOwner, 632);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, releaseFunction, 640);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcVideoFrameInfo, releaseContext, 648);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcAudioFrameInfo, 56);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcAudioFrameInfo, samples, 40);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcAudioFrameInfo, dataBytes, 48);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcEvent, 2104);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, participant, 40);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, message, 296);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, mediaSequence, 1320);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, sampleRate, 1352);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, dataBytes, 1364);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, videoFrame, 1368);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, audioFrame, 2024);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, messageText, 2080);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, messageLength, 2088);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEvent, screenGeneration, 2096);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcVideoCodecConfig, 28);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcEncodedVideoFrameInfo, 40);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEncodedVideoFrameInfo, rtpTimestamp, 20);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEncodedVideoFrameInfo, timestampNs, 24);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcEncodedVideoFrameInfo, qp, 36);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexGuestWebRtcHardwareVideoCallbacks, 80);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcHardwareVideoCallbacks, createEncoder, 16);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcHardwareVideoCallbacks, decodeFrame, 56);
ORVEX_GUEST_WEBRTC_CHECK_AT(OrvexGuestWebRtcHardwareVideoCallbacks, destroyDecoder, 72);
ORVEX_GUEST_WEBRTC_CHECK_SIZE(OrvexEchoCleanupConfig, 24);

#endif
