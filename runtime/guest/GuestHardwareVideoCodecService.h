#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/media/MediaResult.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Orvex::Native::Output
{
struct PlatformEncodedVideoPacket;
class IPlatformGpuVideoEncoder;
} // namespace Orvex::Native::Output

// The H.264 coding the guest WebRTC library asks of the runtime: its eight callbacks
// over the output layer's GPU video encoder and the FFmpeg packet decoder into GPU
// textures. Pictures never leave the GPU here.
namespace Orvex::Native::Guest
{

// What keeps a frame's texture alive while the guest engine holds it; a frame's
// release owner points to one, and ReleaseGuestFrameLifetime frees it.
struct GuestFrameLifetime
{
    std::shared_ptr<void> owner;
};
void ReleaseGuestFrameLifetime(void* lifetime, void* unused);

class GuestHardwareVideoCodecService
{
public:
    GuestHardwareVideoCodecService(std::filesystem::path mediaRoot,
                                   std::function<Core::GpuContextLease()> acquireGpuContext);

    // The callback record; it points to this service, which must outlive every engine
    // holding it.
    OrvexGuestWebRtcHardwareVideoCallbacks Callbacks();
    Media::MediaResult ResolveMediaRoot(std::filesystem::path& toolsRoot) const;
    Core::GpuContextLease AcquireGpuContext() const;

private:
    std::filesystem::path mediaRoot_;
    std::function<Core::GpuContextLease()> acquireGpuContext_;
};

struct H264ParameterSets
{
    bool hasSps = false;
    bool hasPps = false;
};
H264ParameterSets InspectH264ParameterSets(std::span<const std::byte> bytes);
// A key frame without its own SPS and PPS gets the codec configuration in front of it
// (in `scratch`); false when they cannot be supplied.
bool PrepareWebRtcH264Payload(const Output::PlatformEncodedVideoPacket& packet,
                              std::span<const std::byte> codecConfiguration, std::vector<std::byte>& scratch,
                              std::span<const std::byte>& payload);
// Whole seconds between key frames for an interval in frames: at least 1.
std::uint32_t GuestKeyFrameIntervalSeconds(std::int32_t keyFrameInterval, std::int32_t frameRate) noexcept;

} // namespace Orvex::Native::Guest
