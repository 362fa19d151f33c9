#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/ndi/RecycledFrameBuffers.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The media transport libraries (libomt.so and its codec libvmx.so from the verified
// "Tools/omt" folder), loaded once per process and never unloaded, with typed
// operations for discovery, receivers and senders. Everything received is copied out
// of library memory; each user owns an instance of its own.
namespace Orvex::Native::Media
{

struct OmtReceiverHandle
{
    void* value = nullptr;
    explicit operator bool() const noexcept { return value != nullptr; }
};

struct OmtSenderHandle
{
    void* value = nullptr;
    explicit operator bool() const noexcept { return value != nullptr; }
};

// Passed to the library unchanged.
enum class OmtQuality : std::int32_t
{
    Default = 0,
    Low = 1,
    Medium = 50,
    High = 100,
};

// Frame type bits: 1 metadata, 2 video, 4 audio.
inline constexpr std::uint32_t kOmtFrameMetadata = 1;
inline constexpr std::uint32_t kOmtFrameVideo = 2;
inline constexpr std::uint32_t kOmtFrameAudio = 4;

struct OmtReceiverSettings
{
    std::wstring address;
    std::uint32_t frameTypes = kOmtFrameMetadata | kOmtFrameVideo | kOmtFrameAudio;
    std::uint32_t preferredVideoFormat = 1;
    // Bits 2 and 4 go to the library at creation; any other bit is applied afterwards.
    std::uint32_t flags = 0;
    OmtQuality suggestedQuality = OmtQuality::Default;
};

struct OmtSenderSettings
{
    std::wstring name;
    OmtQuality quality = OmtQuality::Default;
};

struct OmtSenderVideoFrame
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t codec = 0;
    std::int32_t stride = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    float aspectRatio = 0.0f;
    std::int32_t colorSpace = 0;
    std::int32_t flags = 0;
    std::int64_t timestamp = 0;
    std::int32_t dataLength = 0;
    const std::uint8_t* data = nullptr;
    std::string metadata;
};

struct OmtSenderAudioFrame
{
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t samplesPerChannel = 0;
    std::uint32_t codec = 0;
    std::int64_t timestamp = 0;
    std::int32_t dataLength = 0;
    const std::uint8_t* data = nullptr;
    std::string metadata;
};

struct OmtSenderMetadataFrame
{
    std::int64_t timestamp = 0;
    std::string text;
};

struct OmtSource
{
    std::wstring name;
    std::wstring address;
};

struct OmtDiscoveryResult
{
    MediaResult result;
    std::vector<OmtSource> sources;
};

struct OmtVideoFrame
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t codec = 0;
    std::int32_t stride = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    float aspectRatio = 0.0f;
    std::int32_t colorSpace = 0;
    std::int32_t flags = 0;
    std::int64_t timestamp = 0;
    std::vector<std::uint8_t> data;
    std::string metadata;
};

// Only the part named by `frameKind` (0 nothing, or a frame type bit) is filled.
struct OmtReceiveResult
{
    MediaResult result;
    std::int32_t frameKind = 0;
    OmtVideoFrame video;
    std::int32_t audioSampleRate = 0;
    std::int32_t audioChannels = 0;
    std::int32_t audioSamplesPerChannel = 0;
    std::uint32_t audioCodec = 0;
    std::int64_t audioTimestamp = 0;
    std::vector<std::uint8_t> audioData;
    std::string audioMetadata;
    std::int64_t metadataTimestamp = 0;
    std::string metadataText;
};

// The library's 1st, 2nd, 5th, 6th, 7th, 8th and 9th counters: the third kept counts
// frames, the fifth dropped frames.
using OmtCounters = std::array<std::int64_t, 7>;

struct OmtReceiverStatsSnapshot
{
    OmtCounters videoCounters{};
    OmtCounters audioCounters{};
};

struct OmtSenderStatsSnapshot
{
    OmtCounters videoCounters{};
    OmtCounters audioCounters{};
    std::int32_t connections = 0;
};

struct OmtRuntimeProbe
{
    MediaResult result;
    OmtRuntimePaths paths;
    std::wstring packageVersion;
    bool discoveryVerified = false;
    bool senderVerified = false;
};

class OmtRuntime
{
public:
    explicit OmtRuntime(OmtRuntimePaths paths);
    OmtRuntime(OmtRuntime&& other) noexcept;
    OmtRuntime& operator=(OmtRuntime&& other) noexcept;
    OmtRuntime(const OmtRuntime&) = delete;
    OmtRuntime& operator=(const OmtRuntime&) = delete;
    // Forgets the functions; neither calls nor unloads the library.
    ~OmtRuntime();

    const OmtRuntimePaths& Paths() const noexcept;
    bool Loaded() const noexcept;

    // Checks the files, prepares the library's storage folder and announces it in
    // OMT_STORAGE_PATH, then binds the process's libraries (loading them once).
    MediaResult Load();
    void Unload() noexcept;
    OmtRuntimeProbe Probe();
    MediaResult VerifyDiscoveryLifecycle();
    MediaResult VerifySenderLifecycle(const std::wstring& name);

    // Polls every 100 ms until the time-out (clamped to 0..30000 ms) has passed.
    OmtDiscoveryResult DiscoverSources(std::int32_t timeoutMs);

    MediaResult CreateReceiver(const OmtReceiverSettings& settings, OmtReceiverHandle& handle);
    MediaResult SetReceiverFlags(OmtReceiverHandle handle, std::uint32_t flags);
    MediaResult SetReceiverSuggestedQuality(OmtReceiverHandle handle, OmtQuality quality);
    // With `videoBuffers`, a received video frame is copied into the buffer released there
    // last (a new one when none is kept), so a caller that hands back the buffers of frames
    // it is done with copies each frame into memory already in use; other frames take none.
    OmtReceiveResult Receive(OmtReceiverHandle handle, std::uint32_t frameTypes, std::int32_t timeoutMs);
    OmtReceiveResult Receive(OmtReceiverHandle handle, std::uint32_t frameTypes, std::int32_t timeoutMs,
                             RecycledFrameBuffers& videoBuffers);
    MediaResult GetReceiverStats(OmtReceiverHandle handle, OmtReceiverStatsSnapshot& snapshot);
    MediaResult SetReceiverTally(OmtReceiverHandle handle, bool first, bool second);
    MediaResult DestroyReceiver(OmtReceiverHandle& handle);

    MediaResult CreateSender(const OmtSenderSettings& settings, OmtSenderHandle& handle);
    MediaResult SendVideoFrame(OmtSenderHandle handle, const OmtSenderVideoFrame& frame);
    MediaResult SendAudioFrame(OmtSenderHandle handle, const OmtSenderAudioFrame& frame);
    MediaResult SendMetadataFrame(OmtSenderHandle handle, const OmtSenderMetadataFrame& frame);
    MediaResult GetSenderStats(OmtSenderHandle handle, OmtSenderStatsSnapshot& snapshot);
    MediaResult GetSenderAddress(OmtSenderHandle handle, std::wstring& address);
    MediaResult DestroySender(OmtSenderHandle& handle);

    struct State;

private:
    std::unique_ptr<State> state_;
};

OmtRuntimeProbe ProbeLockedOmtRuntime(const OmtRuntimePaths& paths);

} // namespace Orvex::Native::Media
