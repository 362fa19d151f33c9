#pragma once

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/av/RuntimeAudioSink.h"

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// The one audio sink the runtime hands to source providers and guest streams: it
// forwards every block into one input of the mix graph and keeps, under the same lock
// as the audio flow, the input's physical device identity and a guest's audio route.
namespace Orvex::Native::Runtime::Providers
{

struct GuestAudioRouteConfig
{
    Audio::AudioBusId backstageBusId = 0;
    Audio::AudioBusId onScreenBusId = 0;
    Audio::AudioBusId coordinatorBusId = 0;
};

struct GuestAudioRouteState
{
    GuestAudioRouteConfig config;
    Guest::GuestParticipantStage stage = Guest::GuestParticipantStage::Disconnected;
    bool audioEnabled = false;
    bool coordinated = false;
    bool gridAudible = true;
    bool gridMonitor = false;
};

bool GuestAudioRouteConfigEqual(const GuestAudioRouteConfig& a, const GuestAudioRouteConfig& b) noexcept;
bool GuestAudioRouteStateEqual(const GuestAudioRouteState& a, const GuestAudioRouteState& b) noexcept;
// Sends the input to exactly the buses of the set, at unity; an empty set silences it.
void ConfigureExactAudioInputBusSends(Audio::AudioGraphSession& graph, const std::wstring& inputId,
                                      const std::set<Audio::AudioBusId>& buses);

// The physical input states SetPhysicalAudioInputId answers.
inline constexpr std::uint32_t kPhysicalInputStateClosing = 4;
inline constexpr std::uint32_t kPhysicalInputStateFailed = 5;

class RuntimeAudioGraphSink final : public Av::IRuntimeAudioSink,
                                    public Av::IRuntimeAudioCaptureIdentitySink,
                                    public Guest::IGuestAudioSink
{
public:
    // A plain sink; makes no graph call.
    RuntimeAudioGraphSink(Audio::AudioGraphSession* graph, std::wstring inputId);
    // A guest sink; applies the route at once and fails with its exception.
    RuntimeAudioGraphSink(Audio::AudioGraphSession* graph, std::wstring inputId, GuestAudioRouteState route);
    ~RuntimeAudioGraphSink() override;

    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Av::AudioPlaybackPosition* position) override;
    std::uint32_t SetPhysicalAudioInputId(std::wstring id) override;
    OrvexRuntimeQueueAdmission SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                     Guest::GuestParticipantStage stage, bool audioEnabled,
                                                     bool coordinated) override;
    void UpdateGuestAudioState(Guest::GuestParticipantStage stage, bool audioEnabled, bool coordinated) override;

    GuestAudioRouteState GuestRouteState() const;
    // Throws Audio::AudioException code 2.
    void ConfigureGuestAudioRoute(GuestAudioRouteState state);
    // Disconnects, runs `registerInput` under the sink lock, then reconnects when asked,
    // applying the stored physical identity. Throws Audio::AudioException code 2.
    void ConfigureSourceAudioInput(bool connect, const std::function<void()>& registerInput);
    // Closes the sink for good; no graph call. Never throws.
    void Shutdown() noexcept;

private:
    void ApplyRouteLocked(const GuestAudioRouteState& state);
    bool RouteMatchesLocked(Guest::GuestParticipantStage stage, bool audioEnabled, bool coordinated) const;
    OrvexRuntimeQueueAdmission SubmitToAudioGraphLocked(const OrvexRuntimeAudioBlockView& block,
                                                        const Av::AudioPlaybackPosition* position);

    Audio::AudioGraphSession* graph_;
    const std::wstring inputId_;
    mutable std::mutex mutex_;
    bool closing_ = false;
    GuestAudioRouteState routeState_;
    std::uint32_t physicalInputState_ = 0;
    const bool guestMode_;
    bool routeApplied_ = false;
    bool inputConnected_ = true;
    std::wstring physicalInputId_;
};

} // namespace Orvex::Native::Runtime::Providers
