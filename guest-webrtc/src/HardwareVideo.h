#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The host's H.264 codecs behind the engine: the engine codes nothing itself, it hands
// frames and access units to the nine callbacks the host configured and takes the
// output through the sinks during the same call.
namespace Orvex::GuestWebRtc
{

bool ValidHardwareVideoCallbacks(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks) noexcept;

// The frame test every GPU frame passes before the engine takes it; `exactSize` also
// demands the size field be exactly 656 (a larger record is accepted by size checks).
bool IsUsableGpuFrame(const OrvexGuestWebRtcVideoFrameInfo& frame, bool exactSize) noexcept;
// Rotation in quarter turns: bits 6-7 of the byte at record offset 564.
std::uint32_t FrameQuarterTurns(const OrvexGuestWebRtcVideoFrameInfo& frame) noexcept;
void SetFrameQuarterTurns(OrvexGuestWebRtcVideoFrameInfo& frame, std::uint32_t quarterTurns) noexcept;
// Calls the frame's release function once and disarms the hook.
void ReleaseFrame(OrvexGuestWebRtcVideoFrameInfo& frame) noexcept;

struct HardwareVideoDiagnostics
{
    std::atomic<std::uint64_t> encoderFramesDelivered{0};
    std::atomic<std::uint64_t> decoderFramesDelivered{0};
    std::atomic<std::uint64_t> encoderInputsRejected{0};
};

// What the encoder asks of the host for a bitrate in bit/s and a frame rate: kbit/s
// of at least 1, and frames per second truncated into 1 to 240.
struct EncoderRates
{
    std::int32_t bitrateKbps = 1;
    std::int32_t frameRate = 1;
};
EncoderRates ComputeEncoderRates(double bitrateBps, double frameRate) noexcept;

class HostVideoEncoder
{
public:
    using AccessUnitSink = std::function<bool(const OrvexGuestWebRtcEncodedVideoFrameInfo&)>;

    HostVideoEncoder(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                     std::shared_ptr<HardwareVideoDiagnostics> diagnostics);
    ~HostVideoEncoder();
    HostVideoEncoder(const HostVideoEncoder&) = delete;
    HostVideoEncoder& operator=(const HostVideoEncoder&) = delete;

    // Creates the host encoder for this size (destroying an earlier one); false when
    // the host refused.
    bool Initialize(std::uint32_t width, std::uint32_t height, std::uint32_t startBitrateKbps,
                    std::uint32_t maxFrameRate, std::uint32_t keyFrameInterval);
    bool Initialized() const noexcept { return handle_ != nullptr; }
    std::uint32_t Width() const noexcept { return width_; }
    std::uint32_t Height() const noexcept { return height_; }
    void SetRates(double bitrateBps, double frameRate);
    // 0 coded, 1 dropped (no output), -4 not a frame of the initialized size, -7 not
    // initialized, -1 codec failure. Every access unit goes to `sink` before it returns.
    std::int32_t Encode(const OrvexGuestWebRtcVideoFrameInfo& frame, std::uint32_t rtpTimestamp, bool keyFrame,
                        const AccessUnitSink& sink);
    void Release();

private:
    static std::int32_t OnEncodedFrame(const OrvexGuestWebRtcEncodedVideoFrameInfo* info, void* context);

    OrvexGuestWebRtcHardwareVideoCallbacks callbacks_;
    std::shared_ptr<HardwareVideoDiagnostics> diagnostics_;
    void* handle_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

class HostVideoDecoder
{
public:
    // 0 when the engine took the frame (it then owns the release hook).
    using FrameSink = std::function<std::int32_t(const OrvexGuestWebRtcVideoFrameInfo&)>;

    HostVideoDecoder(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                     std::shared_ptr<HardwareVideoDiagnostics> diagnostics);
    ~HostVideoDecoder();
    HostVideoDecoder(const HostVideoDecoder&) = delete;
    HostVideoDecoder& operator=(const HostVideoDecoder&) = delete;

    bool Configure();
    bool Configured() const noexcept { return handle_ != nullptr; }
    // Result as for encoding; decoded pictures reach `sink` before it returns.
    std::int32_t Decode(const std::uint8_t* data, std::size_t bytes, std::uint32_t rtpTimestamp, bool keyFrame,
                        const FrameSink& sink);
    void Release();

private:
    static std::int32_t OnDecodedFrame(const OrvexGuestWebRtcVideoFrameInfo* info, void* context);

    OrvexGuestWebRtcHardwareVideoCallbacks callbacks_;
    std::shared_ptr<HardwareVideoDiagnostics> diagnostics_;
    void* handle_ = nullptr;
};

} // namespace Orvex::GuestWebRtc
