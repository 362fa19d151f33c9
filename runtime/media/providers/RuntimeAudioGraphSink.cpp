/*
 * Passes the audio blocks of one input to a shared graph session and keeps that input's routing up
 * to date. The constructor fixes a sink as either a plain source or a guest, and each mode refuses
 * the other's submit call. A plain source must be connected through ConfigureSourceAudioInput
 * before its blocks reach the graph; a guest's route is derived from its state and applied again
 * when that changes. mutex_ guards the graph pointer, route and connection state. Shutdown ends
 * the sink's use of the graph, which it does not own.
 */
#include "runtime/media/providers/RuntimeAudioGraphSink.h"

namespace Orvex::Native::Runtime::Providers
{

namespace
{

using Audio::AudioErrorCode;
using Audio::AudioException;

// Writes an entry for every bus, so the input ends up on the given bus alone. No bus at all
// switches every entry off.
void ConfigureExactAudioInputBusSend(Audio::AudioGraphSession& graph, const std::wstring& inputId,
                                     std::optional<Audio::AudioBusId> bus)
{
    Audio::AudioRouteSends sends{};
    for (std::uint32_t b = 0; b < Audio::kAudioBusCount; ++b)
    {
        sends[b] = {bus.has_value() && *bus == b, false, false, 1.0f, 1.0f, 1.0f};
    }
    graph.ReplaceInputSends(inputId, sends);
}

// The checks are ordered by precedence: disabled or inaudible audio gets no bus whatever the other
// fields say, and a coordinated guest goes to the coordinator bus regardless of stage. Only then
// does the stage decide, with waiting and joined guests on bus 0.
std::optional<Audio::AudioBusId> GuestRouteTarget(const GuestAudioRouteState& state) noexcept
{
    if (!state.audioEnabled || !state.gridAudible)
    {
        return std::nullopt;
    }
    if (state.coordinated)
    {
        return state.config.coordinatorBusId;
    }
    switch (state.stage)
    {
    case Guest::GuestParticipantStage::Waiting:
    case Guest::GuestParticipantStage::Joined:
        return Audio::AudioBusId{0};
    case Guest::GuestParticipantStage::OnScreen:
        return state.config.onScreenBusId;
    case Guest::GuestParticipantStage::Backstage:
        return state.config.backstageBusId;
    default:
        return std::nullopt;
    }
}

[[noreturn]] void ThrowGuestRoutingUnavailable()
{
    throw AudioException("Guest audio routing is unavailable.", AudioErrorCode::InvalidState);
}

} // namespace

bool GuestAudioRouteConfigEqual(const GuestAudioRouteConfig& a, const GuestAudioRouteConfig& b) noexcept
{
    return a.backstageBusId == b.backstageBusId && a.onScreenBusId == b.onScreenBusId &&
           a.coordinatorBusId == b.coordinatorBusId;
}

// Covers every field ApplyRouteLocked depends on. A field left out here would let
// ConfigureGuestAudioRoute skip a change as already applied.
bool GuestAudioRouteStateEqual(const GuestAudioRouteState& a, const GuestAudioRouteState& b) noexcept
{
    return GuestAudioRouteConfigEqual(a.config, b.config) && a.stage == b.stage && a.audioEnabled == b.audioEnabled &&
           a.coordinated == b.coordinated && a.gridAudible == b.gridAudible && a.gridMonitor == b.gridMonitor;
}

// An empty set switches every send off. Ids at or above kAudioBusCount have no effect, because the
// loop never asks for them.
void ConfigureExactAudioInputBusSends(Audio::AudioGraphSession& graph, const std::wstring& inputId,
                                      const std::set<Audio::AudioBusId>& buses)
{
    Audio::AudioRouteSends sends{};
    for (std::uint32_t b = 0; b < Audio::kAudioBusCount; ++b)
    {
        sends[b] = {buses.contains(b), false, false, 1.0f, 1.0f, 1.0f};
    }
    graph.ReplaceInputSends(inputId, sends);
}

RuntimeAudioGraphSink::RuntimeAudioGraphSink(Audio::AudioGraphSession* graph, std::wstring inputId)
    : graph_(graph), inputId_(std::move(inputId)), guestMode_(false)
{
}

// Applies the first route at once, so construction throws when the graph is null or refuses the
// route.
RuntimeAudioGraphSink::RuntimeAudioGraphSink(Audio::AudioGraphSession* graph, std::wstring inputId,
                                             GuestAudioRouteState route)
    : graph_(graph), inputId_(std::move(inputId)), guestMode_(true)
{
    ConfigureGuestAudioRoute(route);
}

RuntimeAudioGraphSink::~RuntimeAudioGraphSink() = default;

// The caller holds mutex_ and has checked that graph_ is not null. The state is recorded only
// after both graph calls succeed, so a new route that failed is not mistaken for the current one.
void RuntimeAudioGraphSink::ApplyRouteLocked(const GuestAudioRouteState& state)
{
    ConfigureExactAudioInputBusSend(*graph_, inputId_, GuestRouteTarget(state));
    // The monitor send follows gridMonitor and not the bus target, so a guest with gridAudible off
    // can still be monitored.
    graph_->ConfigureInputMonitorSend(inputId_, 0, 1.0f, state.gridMonitor, !state.audioEnabled, false, 0.0f, true);
    routeState_ = state;
    routeApplied_ = true;
}

// Compares only the three values that arrive with each block. The bus config and grid flags are
// left out because the callers carry them over from routeState_.
bool RuntimeAudioGraphSink::RouteMatchesLocked(Guest::GuestParticipantStage stage, bool audioEnabled,
                                               bool coordinated) const
{
    return routeApplied_ && routeState_.stage == stage && routeState_.audioEnabled == audioEnabled &&
           routeState_.coordinated == coordinated;
}

void RuntimeAudioGraphSink::ConfigureGuestAudioRoute(GuestAudioRouteState state)
{
    if (!guestMode_)
    {
        ThrowGuestRoutingUnavailable();
    }
    std::lock_guard lock(mutex_);
    if (closing_ || graph_ == nullptr)
    {
        ThrowGuestRoutingUnavailable();
    }
    // Repeating the current route makes no graph calls.
    if (routeApplied_ && GuestAudioRouteStateEqual(state, routeState_))
    {
        return;
    }
    ApplyRouteLocked(state);
}

// Turns graph failures into admission codes, so none of them leaves as an exception. The caller
// holds mutex_.
OrvexRuntimeQueueAdmission RuntimeAudioGraphSink::SubmitToAudioGraphLocked(const OrvexRuntimeAudioBlockView& block,
                                                                           const Av::AudioPlaybackPosition* position)
{
    if (graph_ == nullptr)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    try
    {
        graph_->SubmitInputBlock(inputId_, block, position);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    catch (const AudioException& failure)
    {
        switch (failure.Code())
        {
        case AudioErrorCode::InvalidState:
            return ORVEX_RUNTIME_QUEUE_CLOSED;
        case AudioErrorCode::QueueFull:
            return ORVEX_RUNTIME_QUEUE_FULL;
        default:
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
    }
    catch (...)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
}

OrvexRuntimeQueueAdmission RuntimeAudioGraphSink::SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                                   const Av::AudioPlaybackPosition* position)
{
    // Can be read before locking, because the code here sets guestMode_ only in the constructors.
    if (guestMode_)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    std::lock_guard lock(mutex_);
    if (closing_)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    // A block for a disconnected input is dropped yet reported as admitted, so the producer sees
    // no error while the source is not connected.
    if (!inputConnected_)
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // Tested before the range check below, so that a closing input reports closed rather than
    // invalid.
    if (physicalInputState_ == kPhysicalInputStateClosing)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    if (physicalInputState_ >= 2)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    return SubmitToAudioGraphLocked(block, position);
}

std::uint32_t RuntimeAudioGraphSink::SetPhysicalAudioInputId(std::wstring id)
{
    std::lock_guard lock(mutex_);
    if (closing_)
    {
        return kPhysicalInputStateClosing;
    }
    if (graph_ == nullptr)
    {
        physicalInputState_ = kPhysicalInputStateClosing;
        return physicalInputState_;
    }
    // The id is kept even while disconnected; ConfigureSourceAudioInput hands it to the graph on
    // the next connect.
    physicalInputId_ = std::move(id);
    if (!inputConnected_)
    {
        physicalInputState_ = 0;
        return 0;
    }
    try
    {
        const std::uint32_t result = graph_->SetInputPhysicalInputId(inputId_, physicalInputId_);
        // Results 0 to 3 are stored as they come, and anything higher counts as closing.
        // SubmitAudioBlock then refuses blocks for every state from 2 up.
        physicalInputState_ = result <= 3 ? result : kPhysicalInputStateClosing;
    }
    catch (...)
    {
        physicalInputState_ = kPhysicalInputStateFailed;
    }
    return physicalInputState_;
}

OrvexRuntimeQueueAdmission RuntimeAudioGraphSink::SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                                        Guest::GuestParticipantStage stage,
                                                                        bool audioEnabled, bool coordinated)
{
    if (!guestMode_)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    std::lock_guard lock(mutex_);
    if (closing_ || graph_ == nullptr)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    // The route is brought up to date before the block is submitted, so the block already goes out
    // on the new one. A failure while applying it reaches the caller as an exception, unlike a
    // failed submit.
    if (!RouteMatchesLocked(stage, audioEnabled, coordinated))
    {
        // Starting from the stored state keeps the bus config and grid flags, which this call does
        // not receive.
        GuestAudioRouteState next = routeState_;
        next.stage = stage;
        next.audioEnabled = audioEnabled;
        next.coordinated = coordinated;
        ApplyRouteLocked(next);
    }
    return SubmitToAudioGraphLocked(block, nullptr);
}

void RuntimeAudioGraphSink::UpdateGuestAudioState(Guest::GuestParticipantStage stage, bool audioEnabled,
                                                  bool coordinated)
{
    if (!guestMode_)
    {
        return;
    }
    std::lock_guard lock(mutex_);
    if (closing_ || graph_ == nullptr || RouteMatchesLocked(stage, audioEnabled, coordinated))
    {
        return;
    }
    // A failure here is swallowed. routeState_ still holds the old values, so the next guest block
    // with the new ones finds a mismatch and applies the route again.
    try
    {
        GuestAudioRouteState next = routeState_;
        next.stage = stage;
        next.audioEnabled = audioEnabled;
        next.coordinated = coordinated;
        ApplyRouteLocked(next);
    }
    catch (...)
    {
    }
}

GuestAudioRouteState RuntimeAudioGraphSink::GuestRouteState() const
{
    std::lock_guard lock(mutex_);
    // After Shutdown callers get a default state instead of the last route.
    return closing_ ? GuestAudioRouteState{} : routeState_;
}

void RuntimeAudioGraphSink::ConfigureSourceAudioInput(bool connect, const std::function<void()>& registerInput)
{
    std::lock_guard lock(mutex_);
    if (closing_)
    {
        throw AudioException("Source audio is closing.", AudioErrorCode::InvalidState);
    }
    if (graph_ == nullptr || guestMode_)
    {
        throw AudioException("Source audio is unavailable.", AudioErrorCode::InvalidState);
    }
    // Cleared first, so that if registration or the graph call throws, the input stays
    // disconnected and SubmitAudioBlock drops its blocks.
    inputConnected_ = false;
    if (registerInput)
    {
        // Runs with mutex_ held, so blocks submitted from other threads wait until registration is
        // done.
        registerInput();
    }
    if (!connect)
    {
        return;
    }
    const std::uint32_t result = graph_->SetInputPhysicalInputId(inputId_, physicalInputId_);
    // Only results 0 and 1 count as connected. On a higher one the exception leaves
    // physicalInputState_ as it was.
    if (result >= 2)
    {
        throw AudioException("Source audio could not be connected.", AudioErrorCode::InvalidState);
    }
    physicalInputState_ = result == 1 ? 1 : 0;
    inputConnected_ = true;
}

// Graph calls are made with mutex_ held, so taking it here waits for one in progress. Once this
// returns, the sink no longer touches the graph. Nothing here reopens a closed sink, and a second
// call changes nothing.
void RuntimeAudioGraphSink::Shutdown() noexcept
{
    std::lock_guard lock(mutex_);
    closing_ = true;
    graph_ = nullptr;
}

} // namespace Orvex::Native::Runtime::Providers
