#pragma once

// Where committed state of the engine leaves for the host as state facts, and where the
// trigger scheduler learns application states and events. One host registration receives
// every fact in batches, synchronously on the reporting thread and under the observer's
// lock; a report that the host's callback causes on that same thread (it committed a
// change from inside the callback) is queued and delivered right after the callback
// returns instead of locking the observer a second time.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/StateFacts.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioInputControlState;
}
namespace Orvex::Native::Output
{
struct OutputSessionSnapshot;
}
namespace Orvex::Native::Runtime::VirtualCamera
{
struct VirtualCameraPublisherSnapshot;
}
namespace Orvex::Native::Replay
{
struct ReplayPlaybackControlState;
}

namespace Orvex::Native::Runtime
{

// What the trigger scheduler takes from the observer. Called under the observer's lock;
// it must never call the observer while holding a lock of its own.
class TriggerStateListener
{
public:
    virtual ~TriggerStateListener() = default;
    // An application state value of kinds 7-17 under its state names (an empty inactive
    // name: every value goes under the active one).
    virtual void ObserveApplicationState(std::wstring_view activeName, std::wstring_view inactiveName,
                                         const std::wstring& key, const std::wstring& value, bool initial) = 0;
    virtual void ObserveApplicationEvent(const std::wstring& name) = 0;
};

// The host's registration: the user pointer identifies it; an empty sink is a
// registration without callback.
struct StateObserverRegistration
{
    StateFactBatchSink deliver;
    const void* user = nullptr;
};

class CommittedStateObserver
{
public:
    // Stores the registration; with a callback and a domain, delivers every fact of the
    // domain once with initial set. Code 7 once closed; code 3 while another user pointer
    // holds a callback.
    RuntimeResult Register(StateObserverRegistration registration, const Core::DomainSnapshot* domain,
                           const std::vector<Providers::SourceProviderCatalogEntry>& providers);
    // Clears the registration when `user` holds it.
    void Unregister(const void* user);
    // Final: drops the registration and the scheduler; later reports deliver nothing.
    void Close();
    bool HasCallback() const;
    // An empty pointer disconnects the scheduler.
    void SetTriggerScheduler(std::weak_ptr<TriggerStateListener> scheduler);

    void ObserveDomain(const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current,
                       const std::vector<Providers::SourceProviderCatalogEntry>& providers);
    void ObserveSourceViews(const SourceViewActivityMap& previous, const SourceViewActivityMap& current, bool initial);
    // Every report is delivered, changed or not: once for "Global" and, with a layout
    // id, once more for the layout.
    void ObserveValue(StateFactKind kind, const std::wstring& key, std::wstring_view value,
                      const std::wstring& layoutId, bool initial);
    void ObserveStudioMode(bool enabled, bool initial);
    // `state` null: the input does not exist (unmuted, silent).
    void ObserveAudio(const std::wstring& inputId, const Audio::AudioInputControlState* state, bool initial);
    // Starting and stopping are skipped, except in the initial publication, which reports
    // the last settled state.
    void ObserveOutput(const Output::OutputSessionSnapshot& snapshot, bool initial);
    void ObserveVirtualCamera(const VirtualCamera::VirtualCameraPublisherSnapshot& snapshot, bool initial);
    // `primary`: the main replay recorder ("Replay", which also reports its live flag),
    // else the instant replay recorder.
    void ObserveReplayRecorder(bool primary, std::uint32_t recorderState, std::uint32_t settledState, bool live,
                               const std::wstring& layoutId, bool initial);
    void ObserveReplayPlayback(const Replay::ReplayPlaybackControlState& state, bool initial);
    void ObserveSourcePlayback(const std::wstring& sourceId, std::uint32_t playbackState, bool initial);
    // Passed to the scheduler only; nothing goes to the host.
    void ObserveApplicationEvent(const std::wstring& name);

private:
    // Runs `work` under the lock, or queues it when this thread is inside the host's
    // callback already.
    void Run(std::function<void()> work);
    // Calls the host with one batch, then delivers what the callback queued.
    bool DeliverLocked(std::span<const StateFact> batch, const std::wstring& context);
    void DrainPendingLocked();
    void ObserveValueLocked(StateFactKind kind, const std::wstring& key, std::wstring_view value,
                            const std::wstring& layoutId, bool initial, const wchar_t* failureMessage);
    std::shared_ptr<TriggerStateListener> SchedulerLocked() const;

    mutable std::mutex mutex_;
    bool closed_ = false;
    StateObserverRegistration registration_;
    std::weak_ptr<TriggerStateListener> scheduler_;
    // The thread that holds the lock while it reports; reports it makes meanwhile queue.
    std::atomic<std::thread::id> reportingThread_{};
    std::deque<std::function<void()>> pending_;
    bool draining_ = false;
};

} // namespace Orvex::Native::Runtime
