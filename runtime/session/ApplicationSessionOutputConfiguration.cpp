// Output sessions the host configures directly, without an output profile: a
// recording, an RTMP stream, an SRT stream or an external monitor at a size (and, but
// for the monitor, a rate) of its choice, with the active layout's render settings.

#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

// Each of the four configure commands takes outputMutex, runs CheckConfigure, tests what only its
// own transport has, lets ResolveDirectRender complete the config and moves it into the output
// coordinator. A failed step returns at once, so the coordinator is handed a config only after the
// checks here have passed. The config arrives by value and is completed in place, which leaves the
// caller's own object untouched. The shared steps are templates that rely on the config types
// using the same field names for size, rate, audio routes and render profile.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Kinds 1 to 8 pass, both ends included; a feed left at 0 is refused before any render settings
// are resolved.
bool SupportedFeedKind(const Output::OutputFeedBinding& feed) noexcept
{
    return feed.kind >= 1 && feed.kind <= 8;
}

// What every configure command checks first, under the session mutex.
RuntimeResult CheckConfigure(const Core::CoreSession* core, const Output::OutputCoordinator* coordinator,
                             const Output::OutputFeedBinding& feed, std::wstring_view unavailableKey,
                             std::wstring_view feedKey)
{
    // The order decides which message the host sees: a missing core wins over a missing
    // coordinator, and both win over a bad feed. The callers dereference both pointers straight
    // after this check, so it has to stay their first step under the lock.
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (coordinator == nullptr)
    {
        return Refuse(RuntimeCode::Failed, unavailableKey);
    }
    if (!SupportedFeedKind(feed))
    {
        return Refuse(RuntimeCode::InvalidArgument, feedKey);
    }
    return RuntimeOk();
}

// The sessions refuse audio without a route, and a direct record names none: it gets
// the master mix on one track, as a profile's default track gives it.
template <typename Config> void GiveMasterMixRoute(Config& config)
{
    // Routes the host named are kept as they are, and a config without audio stays without routes.
    if (config.includeAudio && config.audioRoutes.empty())
    {
        config.audioRoutes.push_back(Output::OutputAudioRouteConfig{});
    }
}

// Needs width, height and rate already set in the config, since the render profile is resolved
// from them. On failure renderProfile is left alone and the caller drops the config.
template <typename Config> RuntimeResult ResolveDirectRender(Core::CoreSession& core, Config& config)
{
    GiveMasterMixRoute(config);
    Output::OutputRenderProfileState state;
    // The snapshot returned by AcquireDomainState is a temporary that lives until the end of this
    // whole call expression, so the reference passed in stays valid while the state is resolved.
    if (RuntimeResult resolved = ResolveDirectOutputRenderProfileState(
            *core.AcquireDomainState(), core.LayoutPresetOptions(), config.width, config.height,
            config.frameRateNumerator, config.frameRateDenominator, state);
        resolved.Failed())
    {
        return resolved;
    }
    config.renderProfile = std::move(state.config);
    return RuntimeOk();
}

} // namespace

RuntimeResult ApplicationSession::ConfigureOutputRecording(Output::RecordingSessionConfig config)
{
    std::lock_guard lock(outputMutex);
    if (RuntimeResult checked = CheckConfigure(coreSession.get(), outputCoordinator.get(), config.feed,
                                               L"native.ApplicationSession.f29a1467f87a", L"native.05004fd6cd91366d");
        checked.Failed())
    {
        return checked;
    }
    if (RuntimeResult resolved = ResolveDirectRender(*coreSession, config); resolved.Failed())
    {
        return resolved;
    }
    // A direct recording has no alpha channel; the checks know that as "None".
    if (config.alphaChannelMode.empty())
    {
        // Set after the render state is resolved and before the config is moved away; a mode the
        // host named is kept.
        config.alphaChannelMode = L"None";
    }
    return OutputResultToRuntimeStatus(outputCoordinator->ConfigureRecordingSession(std::move(config)));
}

RuntimeResult ApplicationSession::ConfigureOutputStreaming(Output::StreamingSessionConfig config,
                                                           std::uint32_t protocol)
{
    std::lock_guard lock(outputMutex);
    if (RuntimeResult checked = CheckConfigure(coreSession.get(), outputCoordinator.get(), config.feed,
                                               L"native.ApplicationSession.b2d0a0e1ee1f", L"native.bc27a7c50bbce1e4");
        checked.Failed())
    {
        return checked;
    }
    // Protocols 0, 1 and 2 are streaming here, and 3 belongs to ConfigureOutputSrt. The number
    // only gates the command: it is not copied into the config.
    if (protocol > 2)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.26c404d7539bcb92");
    }
    if (RuntimeResult resolved = ResolveDirectRender(*coreSession, config); resolved.Failed())
    {
        return resolved;
    }
    return OutputResultToRuntimeStatus(outputCoordinator->ConfigureStreamingSession(std::move(config)));
}

RuntimeResult ApplicationSession::ConfigureOutputSrt(Output::SrtSessionConfig config, std::uint32_t protocol)
{
    std::lock_guard lock(outputMutex);
    if (RuntimeResult checked = CheckConfigure(coreSession.get(), outputCoordinator.get(), config.feed,
                                               L"native.ApplicationSession.abfb0461fe7a", L"native.b8ff930c83333cfd");
        checked.Failed())
    {
        return checked;
    }
    // The mirror of the streaming check: only 3 is accepted, so a host that mixes up the two
    // commands is refused.
    if (protocol != 3)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.c094ff98f340d201");
    }
    // Modes 1, 2 and 3 are accepted; an unset 0 is refused rather than replaced by a default.
    if (config.srtMode < 1 || config.srtMode > 3)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.8be0bdb81ddd8ac6");
    }
    if (RuntimeResult resolved = ResolveDirectRender(*coreSession, config); resolved.Failed())
    {
        return resolved;
    }
    return OutputResultToRuntimeStatus(outputCoordinator->ConfigureSrtSession(std::move(config)));
}

RuntimeResult ApplicationSession::ConfigureOutputExternalMonitor(Output::ExternalMonitorSessionConfig config)
{
    std::lock_guard lock(outputMutex);
    if (RuntimeResult checked = CheckConfigure(coreSession.get(), outputCoordinator.get(), config.feed,
                                               L"native.ApplicationSession.6f88a260a293", L"native.a9dee93857d4abde");
        checked.Failed())
    {
        return checked;
    }
    // A monitor's record names no rate: the window follows the active layout's.
    if (config.frameRateNumerator == 0 || config.frameRateDenominator == 0)
    {
        // If either half of the rate is zero, both are replaced, so a given 30/0 becomes for
        // example 60000/1001 from the layout and never a mix of the two. The shared pointer keeps
        // the layouts alive during the loop. When no active layout has a usable rate, the config
        // goes on to ResolveDirectRender as it came.
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        for (const Core::LayoutRecord& layout : domain->layouts)
        {
            if (layout.is_active && layout.frame_rate_num > 0 && layout.frame_rate_den > 0)
            {
                // The casts to unsigned come after the test for values above zero; a negative
                // number would otherwise turn into a huge rate.
                config.frameRateNumerator = static_cast<std::uint32_t>(layout.frame_rate_num);
                config.frameRateDenominator = static_cast<std::uint32_t>(layout.frame_rate_den);
                break;
            }
        }
    }
    if (RuntimeResult resolved = ResolveDirectRender(*coreSession, config); resolved.Failed())
    {
        return resolved;
    }
    return OutputResultToRuntimeStatus(outputCoordinator->ConfigureExternalMonitorSession(std::move(config)));
}

} // namespace Orvex::Native::Runtime
