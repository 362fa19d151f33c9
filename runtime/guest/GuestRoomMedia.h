#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "orvex/runtime/media_records.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/guest/GuestResult.h"
#include "runtime/guest/GuestScreenShares.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Media between a room's guests and the studio. Inbound, consumers (guest sources,
// recordings) register sinks for a participant's video and audio and the engine's
// events are delivered into them; outbound, the room's return workers send the host's
// rendered frames and return audio to every guest's peer.
namespace Orvex::Native::Guest
{

class GuestSession;
class GuestWebRtcRuntime;

struct GuestMediaSinkBinding
{
    std::wstring sourceId;      // the registration's key
    std::wstring roomId;        // empty: every room
    std::wstring participantId; // required for a camera registration
    Runtime::Av::IRuntimeVideoSink* videoSink = nullptr; // not owned
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr; // not owned; audio when it is also an IGuestAudioSink
    bool screen = false;
    // The one share a screen registration stands for (a source preview); empty for a
    // screen that follows the share the host selected.
    std::optional<GuestScreenShareId> screenShareId;
};

// One registration. Its key fields never change and are matched without a lock; the
// live binding is read under videoMutex or audioMutex and emptied, under both, when the
// registration is replaced or removed, so no delivery into old sinks runs after that.
class GuestMediaSinkRegistration
{
public:
    explicit GuestMediaSinkRegistration(GuestMediaSinkBinding given)
        : sourceId(given.sourceId), roomId(given.roomId), participantId(given.participantId), screen(given.screen),
          screenShareId(given.screenShareId), binding(std::move(given))
    {
    }

    const std::wstring sourceId;
    const std::wstring roomId;
    const std::wstring participantId;
    const bool screen;
    const std::optional<GuestScreenShareId> screenShareId;
    std::mutex videoMutex;
    std::mutex audioMutex;
    GuestMediaSinkBinding binding;
};

void DeactivateMediaSinkRegistration(const std::shared_ptr<GuestMediaSinkRegistration>& registration) noexcept;
void SubmitGuestVideoFrame(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, const OrvexRuntimeGpuTextureFrameView& view,
                           bool screen) noexcept;
void SubmitGuestAudioBlock(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, GuestParticipantStage stage, bool audioEnabled,
                           bool coordinated, const OrvexRuntimeAudioBlockView& view) noexcept;
void UpdateGuestAudioState(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, GuestParticipantStage stage, bool audioEnabled,
                           bool coordinated) noexcept;

// One captured frame of the host's return video.
struct GuestHostVideoFrame
{
    GuestResult result;
    bool hasFrame = false;
    std::uint64_t frameNumber = 0;
    OrvexRuntimeGpuTextureFrameView view{};
    // Keeps the frame's texture and its producer's resources alive.
    std::shared_ptr<void> lifetime;
};

// One block of host return audio for one guest; reused from block to block.
struct GuestHostAudioBlock
{
    GuestResult result;
    bool hasData = false;
    std::uint32_t format = 1; // 1 interleaved 32-bit float
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    // The presentation time of the mix block the samples came from.
    OrvexRuntimeMediaTime time{};
    std::uint64_t frameCount = 0;
    std::uint64_t sequence = 0;
    std::vector<float> samples;
};

// The frame interval of a room's return video: its rate at most 60, at least 1 (a
// rate below 2 counts as 1), in whole milliseconds.
std::chrono::milliseconds GuestReturnVideoInterval(std::int32_t fps) noexcept;
// 1 after the previous one, and 1 again after 2^63 - 1.
std::uint64_t NextGuestMediaSequence(std::uint64_t previous) noexcept;
// Whether a view names a usable GPU texture.
bool IsAcceptableGuestGpuView(const OrvexRuntimeGpuTextureFrameView& view) noexcept;
// A block the return-audio worker sends: 48 kHz stereo float, 480 to 960 frames.
bool IsSendableGuestReturnAudio(const GuestHostAudioBlock& block) noexcept;
// The release callback of a return-video frame: drops the lifetime the holder keeps.
void ReleaseGuestGpuFrameLifetime(void* holder, void* unused);

void GuestReturnVideoLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session, std::int32_t fps);
void GuestReturnAudioLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session);

} // namespace Orvex::Native::Guest
