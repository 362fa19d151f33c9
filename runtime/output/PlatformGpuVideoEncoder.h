#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// H.264 and HEVC packets from GPU frames of the program picture. On these machines
// the encoder is FFmpeg's: h264_vaapi or hevc_vaapi when a render node's device and
// the encoder open on it, libx264 or libx265 in the process otherwise (a start
// without hardware is counted, never a failure). Encode only queues the frame; an
// encoder thread waits for its producer, converts it (texture objects on the GPU) and
// encodes it, so packets come back on later calls.
namespace Orvex::Native::Output
{

struct PlatformGpuVideoEncoderConfig
{
    std::wstring ownerId;
    std::uint32_t codec = 1; // 1 H.264, 2 HEVC
    std::wstring encoderName;
    std::wstring preset;
    std::wstring tune = L"zerolatency";
    std::wstring rateControl = L"cbr";
    std::filesystem::path ffmpegToolsRoot;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::uint32_t bitrateKbps = 0;
    std::uint32_t keyFrameIntervalSeconds = 0; // 0 counts as 1
    std::uint32_t h264Profile = 1;             // 0 baseline, 1 main, 2 high
    OrvexRuntimeColorSpace colorSpace = 3;
    OrvexRuntimeColorRange colorRange = 1;
    OrvexRuntimeTransferFunction transferFunction = 1;
    Core::GpuContextLease gpuContext;
};

// One compressed frame: Annex B NAL units; parameter sets are not repeated.
struct PlatformEncodedVideoPacket
{
    std::vector<std::byte> data;
    std::int64_t presentationTimeNanoseconds = 0;
    std::int64_t decodeTimeNanoseconds = 0;
    std::int64_t durationNanoseconds = 0;
    bool keyFrame = false;
};

struct PlatformVideoFrameTiming
{
    std::int64_t presentationTimeNanoseconds = 0;
    std::int64_t durationNanoseconds = 0;
};

struct PlatformGpuVideoEncoderSnapshot
{
    std::uint64_t framesSubmitted = 0;
    std::uint64_t packetsProduced = 0;
    std::uint64_t bytesProduced = 0;
    std::uint64_t incompatibleFrames = 0;
    std::uint64_t hardwareUnavailableStarts = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t peakQueueDepth = 0;
    std::int32_t lastNativeStatus = 0;
};

// What Start sets on the encoder: bit rate in bits per second (at most
// 2,147,483,647), the expected whole frame rate (at least 1) and the key-frame
// interval in seconds (at least 1).
struct PlatformEncoderRates
{
    std::int32_t bitRate = 0;
    std::int32_t expectedFrameRate = 0;
    double keyFrameIntervalSeconds = 0.0;
};
PlatformEncoderRates ResolvePlatformEncoderRates(const PlatformGpuVideoEncoderConfig& config) noexcept;

// 10-bit (HEVC Main 10) for BT.2020 colours or a PQ or HLG transfer.
bool IsTenBitPlatformEncoderConfig(const PlatformGpuVideoEncoderConfig& config) noexcept;

// How a configuration opens FFmpeg's encoder: the encoder's name, the format of the
// frames the encoder thread fills (VA-API uploads them to its surfaces), the rate
// fields of the codec context (0 leaves one unset) and the private options, in the
// order they are set. `defaultSpeed` is set when a speed word has no counterpart in
// the encoder, which then keeps its own speed and quality settings.
struct PlatformEncoderOpenPlan
{
    std::string encoder;     // "libx264", "libx265", "h264_vaapi", "hevc_vaapi"
    std::string frameFormat; // "nv12", "yuv420p", "yuv420p10le", "p010le"
    std::int64_t bitRate = 0;
    std::int64_t maximumRate = 0;
    std::int64_t bufferBits = 0;
    int groupOfPictures = 0;
    std::vector<std::pair<std::string, std::string>> options;
    bool defaultSpeed = false;
};
PlatformEncoderOpenPlan ResolvePlatformEncoderOpenPlan(const PlatformGpuVideoEncoderConfig& config, bool hardware);

class IPlatformGpuVideoEncoder
{
public:
    virtual ~IPlatformGpuVideoEncoder() = default;
    virtual OutputResult Start() = 0;
    virtual bool ResolvePacketTimestamp(const OutputVideoFrameCapture& capture, std::int64_t& nanoseconds) const = 0;
    virtual OutputResult Encode(OutputVideoFrameCapture& capture, bool forceKeyFrame,
                                std::vector<PlatformEncodedVideoPacket>& packets) = 0;
    // False while Encode would refuse a frame as busy, so that a live producer does
    // not make (and pay for) a picture that could only be dropped.
    virtual bool AcceptsFrame() const { return true; }
    virtual OutputResult UpdateRates(std::uint32_t bitrateKbps, std::uint32_t framesPerSecond) = 0;
    virtual OutputResult Drain(std::vector<PlatformEncodedVideoPacket>& packets) = 0;
    virtual void Stop() = 0;
    virtual std::vector<std::byte> CodecConfiguration() const = 0;
    virtual PlatformGpuVideoEncoderSnapshot Snapshot() const = 0;
};

// A new, not started encoder; never empty.
std::unique_ptr<IPlatformGpuVideoEncoder> CreatePlatformGpuVideoEncoder(PlatformGpuVideoEncoderConfig config);

// Exactly "cbr", "abr" and "quality".
bool IsKnownVideoRateControl(std::wstring_view rateControl) noexcept;
OutputResult ResolvePlatformVideoFrameTiming(const OutputVideoFrameCapture& capture, PlatformVideoFrameTiming& timing);

// Rewrites a sample of 4-byte big-endian length-prefixed NAL units as Annex B; false
// for a sample that does not end exactly after its last unit, an empty result or a
// sample outside 1..32 MiB.
bool AppendLengthPrefixedNalUnits(std::span<const std::byte> sample, std::vector<std::byte>& packet);

} // namespace Orvex::Native::Output
