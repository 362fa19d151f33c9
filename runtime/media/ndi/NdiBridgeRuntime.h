#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/ndi/RecycledFrameBuffers.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The runtime's only door to NDI: the bridge library loaded at run time from the
// verified "Tools/ndi" folder, with typed operations for discovery, receivers and
// senders. Every instance of a process shares one loaded bridge, which stays loaded
// until the process ends; each user owns an instance of its own. Everything received
// is copied out of bridge memory before an operation returns.
namespace Orvex::Native::Media
{

// The bridge's opaque receiver; null means none.
struct NdiBridgeReceiverHandle
{
    void* value = nullptr;
    explicit operator bool() const noexcept { return value != nullptr; }
};

struct NdiBridgeSenderHandle
{
    void* value = nullptr;
    explicit operator bool() const noexcept { return value != nullptr; }
};

struct NdiBridgeReceiverSettings
{
    std::wstring sourceName;
    std::wstring sourceUrl;
    // The bridge's modes: bandwidth -10, 0, 10 or 100; colour format 0 to 3, 100, 200.
    std::int32_t bandwidth = 100;
    std::int32_t colorFormat = 1;
    bool allowVideoFields = false;
};

struct NdiBridgeSenderSettings
{
    std::wstring name;
    // Empty for none.
    std::wstring groups;
};

// `data` is borrowed and sent without a copy: it must stay valid and unchanged until
// the next video send or drain on the same sender.
struct NdiBridgeSenderVideoFrame
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fourCc = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    float aspectRatio = 0.0f;
    std::int32_t frameFormat = 1;
    std::int64_t timecode = 0;
    std::int64_t timestamp = 0;
    std::int32_t lineStride = 0;
    std::int32_t dataSize = 0;
    const std::uint8_t* data = nullptr;
    std::string metadata;
};

// `data` only needs to live for the call.
struct NdiBridgeSenderAudioFrame
{
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t samples = 0;
    std::uint32_t fourCc = 0;
    std::int64_t timecode = 0;
    std::int64_t timestamp = 0;
    std::int32_t channelStride = 0;
    std::int32_t dataSize = 0;
    const std::uint8_t* data = nullptr;
    std::string metadata;
};

struct NdiBridgeSenderMetadataFrame
{
    std::int64_t timecode = 0;
    std::string text;
};

struct NdiBridgeSource
{
    std::wstring sourceName;
    std::wstring sourceUrl;
};

struct NdiBridgeDiscoveryResult
{
    MediaResult result;
    // In the bridge's order, neither sorted nor de-duplicated.
    std::vector<NdiBridgeSource> sources;
};

// Only the part named by `frameKind` is filled: 0 nothing captured, 1 video, 2 audio,
// 3 metadata, 100 receiver status or source changed. Metadata texts keep the NUL the
// bridge counts.
struct NdiBridgeCaptureResult
{
    MediaResult result;
    std::int32_t frameKind = 0;

    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    std::uint32_t videoFourCc = 0;
    std::int32_t videoFrameRateN = 0;
    std::int32_t videoFrameRateD = 0;
    std::int32_t videoFrameFormat = 0;
    std::int64_t videoTimecode = 0;
    std::int64_t videoTimestamp = 0;
    std::int32_t videoLineStride = 0;
    std::vector<std::uint8_t> videoData;
    std::string videoMetadata;

    std::int32_t audioSampleRate = 0;
    std::int32_t audioChannels = 0;
    std::int32_t audioSamples = 0;
    std::uint32_t audioFourCc = 0;
    std::int64_t audioTimecode = 0;
    std::int64_t audioTimestamp = 0;
    std::int32_t audioChannelStride = 0;
    std::vector<std::uint8_t> audioData;
    std::string audioMetadata;

    std::int64_t metadataTimecode = 0;
    std::string metadataText;
};

struct NdiBridgeReceiverStatsSnapshot
{
    std::int64_t totalVideoFrames = 0;
    std::int64_t totalAudioFrames = 0;
    std::int64_t totalMetadataFrames = 0;
    std::int64_t droppedVideoFrames = 0;
    std::int64_t droppedAudioFrames = 0;
    std::int64_t droppedMetadataFrames = 0;
    std::int32_t queuedVideoFrames = 0;
    std::int32_t queuedAudioFrames = 0;
    std::int32_t queuedMetadataFrames = 0;
    std::int32_t connections = 0;
    std::int32_t outstandingVideoFrames = 0;
    std::int32_t outstandingAudioFrames = 0;
    std::int32_t outstandingMetadataFrames = 0;
};

struct NdiBridgeSenderStatsSnapshot
{
    std::uint64_t videoFramesSent = 0;
    std::uint64_t audioFramesSent = 0;
    std::uint64_t metadataFramesSent = 0;
    std::uint64_t videoFramesRejected = 0;
    std::uint64_t audioFramesRejected = 0;
    std::uint64_t metadataFramesRejected = 0;
    std::int32_t connections = 0;
};

struct NdiBridgeRuntimeProbe
{
    MediaResult result;
    std::filesystem::path bridgePath;
    std::filesystem::path runtimePath;
    std::wstring bridgeVersion;
    bool finderVerified = false;
    bool senderVerified = false;
};

// Not internally synchronized: Load, Unload, moves and destruction must not overlap
// other calls; once loaded, receiver and sender operations may run on several threads.
class NdiBridgeRuntime
{
public:
    // Callers pass the paths ResolveLockedNdiBridgeRuntimePaths named; nothing loads yet.
    NdiBridgeRuntime(const std::filesystem::path& bridgePath, const std::filesystem::path& runtimePath);
    NdiBridgeRuntime(NdiBridgeRuntime&& other) noexcept;
    NdiBridgeRuntime& operator=(NdiBridgeRuntime&& other) noexcept;
    NdiBridgeRuntime(const NdiBridgeRuntime&) = delete;
    NdiBridgeRuntime& operator=(const NdiBridgeRuntime&) = delete;
    // Forgets the functions; neither calls the bridge nor closes receivers or senders.
    ~NdiBridgeRuntime();

    const std::filesystem::path& BridgeDll() const noexcept;
    const std::filesystem::path& RuntimeDll() const noexcept;
    bool Loaded() const noexcept;
    const std::wstring& BridgeVersion() const noexcept;

    // Checks both files, then binds the process's bridge (loading and initializing it
    // on the first load in the process).
    MediaResult Load();
    void Unload() noexcept;
    NdiBridgeRuntimeProbe Probe();
    MediaResult VerifyFinderLifecycle();
    MediaResult VerifySenderLifecycle(const std::wstring& name);

    // Polls every 100 ms until the time-out (clamped to 0..30000 ms) has passed.
    NdiBridgeDiscoveryResult DiscoverSources(std::int32_t timeoutMs);

    MediaResult CreateReceiver(const NdiBridgeReceiverSettings& settings, NdiBridgeReceiverHandle& handle);
    // With `videoBuffers`, a captured video frame is copied into the buffer released there
    // last (a new one when none is kept), so a caller that hands back the buffers of frames
    // it is done with copies each frame into memory already in use; other captures take none.
    NdiBridgeCaptureResult Capture(NdiBridgeReceiverHandle handle, std::int32_t timeoutMs);
    NdiBridgeCaptureResult Capture(NdiBridgeReceiverHandle handle, std::int32_t timeoutMs,
                                   RecycledFrameBuffers& videoBuffers);
    MediaResult GetReceiverStats(NdiBridgeReceiverHandle handle, NdiBridgeReceiverStatsSnapshot& snapshot);
    MediaResult SetTally(NdiBridgeReceiverHandle handle, bool program, bool preview);
    // Clears `handle` even when the bridge reports a failure.
    MediaResult DestroyReceiver(NdiBridgeReceiverHandle& handle);

    MediaResult CreateSender(const NdiBridgeSenderSettings& settings, NdiBridgeSenderHandle& handle);
    MediaResult SendVideoFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderVideoFrame& frame);
    MediaResult DrainSenderVideo(NdiBridgeSenderHandle handle);
    MediaResult SendAudioFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderAudioFrame& frame);
    MediaResult SendMetadataFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderMetadataFrame& frame);
    MediaResult GetSenderStats(NdiBridgeSenderHandle handle, NdiBridgeSenderStatsSnapshot& snapshot);
    // Clears `handle` on success and when the bridge no longer knows it; keeps it on
    // any other failure so the owner may try again.
    MediaResult DestroySender(NdiBridgeSenderHandle& handle);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

NdiBridgeRuntimeProbe ProbeLockedNdiBridgeRuntime(const std::filesystem::path& bridgePath,
                                                  const std::filesystem::path& runtimePath);

namespace Detail
{

// How many times this process has called the bridge's initialize export.
std::uint64_t NdiBridgeInitializeCalls() noexcept;

} // namespace Detail

} // namespace Orvex::Native::Media
