#pragma once

#include "runtime/media/capture/PlatformAudioCapture.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// One physical capture per endpoint, shared by every consumer that wants it: each
// consumer runs a session on its own thread, which attaches a subscription to the one
// worker of its route (starting it when there is none), reconnects when the worker ends,
// follows the default device and detaches when the consumer stops.
namespace Orvex::Native::Media::Capture
{

struct SharedAudioCaptureRouteIdentity
{
    // The decimal kind, "|" and the folded device id.
    std::wstring routeKey;
    // "capture:" and the route key: the physical input id a consumer's sink is told.
    std::wstring captureKey;
    bool followsDefault = false;
};

struct SharedAudioCaptureDiagnostics
{
    std::uint64_t activeWorkers = 0;
    std::uint64_t activeSubscriptions = 0;
    std::uint64_t workersStarted = 0;
    std::uint64_t workersStopped = 0;
    std::uint64_t capturedBlocks = 0;
    std::uint64_t fanoutDeliveries = 0;
    std::uint64_t defaultEndpointMigrations = 0;
    std::uint64_t rejectedSubscriptions = 0;
    std::uint64_t quarantinedWorkers = 0;
};

// Counts the deliveries in flight to one subscription, so that it can leave while
// blocks are being delivered without any of its callbacks running afterwards.
class SharedAudioCaptureAdmissionGate
{
public:
    explicit SharedAudioCaptureAdmissionGate(bool active) : active_(active) {}

    bool TryAcquire() noexcept;
    void Release() noexcept;
    // Stops admitting and waits for the deliveries in flight; false when some still run
    // after the time limit. The gate stays inactive either way.
    bool DeactivateAndDrainFor(std::uint32_t milliseconds) noexcept;
    void WaitForDrain() noexcept;
    bool Active() const noexcept;
    std::uint64_t InFlight() const noexcept;

private:
    mutable std::mutex mutex_;
    std::condition_variable drained_;
    std::uint64_t inFlight_ = 0;
    bool active_ = false;
    bool deactivated_ = false;
};

// Blocks the calling thread for the whole session: success when should stop ended it,
// otherwise the final failure.
Runtime::Providers::SourceProviderResult RunSharedAudioCaptureSession(const AudioEndpointCaptureSettings& settings,
                                                                      const AudioCaptureCallbacks& callbacks);

bool TryBuildSharedAudioCaptureRouteIdentity(AudioCaptureEndpointKind kind, const std::wstring& requestedEndpointId,
                                             const std::wstring& resolvedEndpointId,
                                             SharedAudioCaptureRouteIdentity& identity);

// Trimmed of white space and lowered by the fixed tables of the foundation.
std::wstring TrimAndFold(std::wstring_view text);

SharedAudioCaptureDiagnostics GetSharedAudioCaptureDiagnostics();

// What a worker thread runs for its route: RunPlatformAudioCaptureWorker unless tests
// put a scripted capture in place (an empty function restores it). Returns the previous.
using PlatformAudioCaptureWorker = std::function<Runtime::Providers::SourceProviderResult(
    const AudioEndpointCaptureSettings&, const AudioCaptureCallbacks&)>;
PlatformAudioCaptureWorker ReplacePlatformAudioCaptureWorker(PlatformAudioCaptureWorker worker);

} // namespace Orvex::Native::Media::Capture
