/*
 * Lets several consumers share one running audio capture per route. Each session resolves its
 * settings to a route key, attaches a subscription to the worker stored under that key, then polls
 * every 20 ms for a stop, a finished worker or a changed default device. The worker thread runs
 * the platform capture against a fan-out sink, which passes each block to the subscriptions whose
 * gate admits it. A leaving session drains its gate before it leaves the list, and the last one
 * out stops the worker. Where both locks are needed, the coordinator's mutex is taken before the
 * worker's.
 */
#include "runtime/media/capture/SharedAudioCapture.h"

#include "foundation/text/Ascii.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace Orvex::Native::Media::Capture
{
namespace
{

using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderResult;
using Clock = std::chrono::steady_clock;

// This one number sizes the reserved list, the cap checked in Attach and the fixed snapshot
// arrays, so a full list still fits a snapshot.
constexpr std::size_t kMaximumSubscriptions = 256;
// Used for three separate waits: draining a gate, waiting for a worker to finish, and waiting in
// Attach for a closing worker to leave the map. One Detach can spend the first two in a row, about
// 4 seconds.
constexpr std::uint32_t kJoinMilliseconds = 2000;

std::atomic<std::uint64_t> g_activeWorkers{0};
std::atomic<std::uint64_t> g_activeSubscriptions{0};
std::atomic<std::uint64_t> g_workersStarted{0};
std::atomic<std::uint64_t> g_workersStopped{0};
// Counted once per block reaching the fan-out, even with nobody to take it, while deliveries count
// once per consumer that admits it. A block admitted by three consumers adds 1 here and 3 to the
// deliveries.
std::atomic<std::uint64_t> g_capturedBlocks{0};
std::atomic<std::uint64_t> g_fanoutDeliveries{0};
std::atomic<std::uint64_t> g_defaultEndpointMigrations{0};
// Counts refused attempts, not sessions: a session that is refused retries after 250 ms and may
// add to it again.
std::atomic<std::uint64_t> g_rejectedSubscriptions{0};
std::atomic<std::uint64_t> g_quarantinedWorkers{0};

std::mutex g_workerFunctionMutex;
PlatformAudioCaptureWorker g_workerFunction;

// Returns a copy, so the capture runs without the lock and a later replacement leaves a running
// worker on the function it started with.
PlatformAudioCaptureWorker CurrentWorkerFunction()
{
    std::lock_guard lock(g_workerFunctionMutex);
    return g_workerFunction;
}

// A callback that throws counts as a stop request, so a broken consumer ends its session instead
// of looping on.
bool StopRequested(const AudioCaptureCallbacks& callbacks) noexcept
{
    try
    {
        return callbacks.shouldStop();
    }
    catch (...)
    {
        return true;
    }
}

// The mask 0x206 has bits 1, 2 and 9 set, so those codes end a session and others are retried. For
// code 1, 0x206 >> 1 is 0x103, whose low bit is 1; for code 8 the shift gives 2, whose low bit is
// 0. The test against 9 comes first and keeps the shift within the width of the mask.
bool IsFinalCode(OrvexRuntimeStatusCode code) noexcept
{
    return code <= 9 && ((0x206u >> code) & 1u) != 0;
}

// Made anew for each attach attempt, because a gate that has been deactivated never becomes active
// again.
struct SharedCaptureSubscription
{
    explicit SharedCaptureSubscription(const AudioCaptureCallbacks& copied) : callbacks(copied), gate(true) {}
    AudioCaptureCallbacks callbacks;
    SharedAudioCaptureAdmissionGate gate;
};

// One capture thread and the subscriptions it feeds. The coordinator's map, the attached sessions
// and the running thread each hold a shared owner, so the worker outlives whichever lets go first.
// Its mutex guards the list and the finished, quarantined and accepting states, and is not held
// while consumer callbacks run.
class SharedCaptureWorker : public std::enable_shared_from_this<SharedCaptureWorker>
{
public:
    SharedCaptureWorker(std::wstring route, AudioEndpointCaptureSettings captured)
        : routeKey(std::move(route)), settings(std::move(captured)), fanout_(*this)
    {
        // Attach never lets the list grow past this size, so its push_back does not allocate and
        // cannot fail after the worker has been put in the map.
        subscriptions.reserve(kMaximumSubscriptions);
    }

    ~SharedCaptureWorker()
    {
        // The last owner may be the thread itself, which cannot join itself, and destroying a
        // std::thread that is still joinable would terminate the process.
        if (thread.joinable())
        {
            thread.detach();
        }
    }

    const std::wstring routeKey;
    // Fixed by the session that created the worker. Sessions that join later under the same route
    // key share these settings, whatever their own say.
    const AudioEndpointCaptureSettings settings;
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::shared_ptr<SharedCaptureSubscription>> subscriptions;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    std::atomic<std::uint64_t> frameSequence{0};
    // Meaningful only once finished is true; both are set under the mutex.
    SourceProviderResult finishResult;
    bool finished = false;
    bool quarantined = false;
    // Cleared when the last subscription leaves and never set again, so a worker that has begun to
    // close takes no newcomers.
    bool accepting = true;

    void Start()
    {
        // The lambda's owner keeps the worker alive until Run returns, even after the map and the
        // sessions have dropped it.
        std::shared_ptr<SharedCaptureWorker> self = shared_from_this();
        thread = std::thread([self] { self->Run(); });
    }

    void MarkFinished(SourceProviderResult result)
    {
        std::lock_guard lock(mutex);
        finishResult = std::move(result);
        finished = true;
        condition.notify_all();
    }

    void MarkQuarantined()
    {
        std::lock_guard lock(mutex);
        // Both a slow drain and a failed join can quarantine the same worker; the check counts it
        // once.
        if (!quarantined)
        {
            quarantined = true;
            g_quarantinedWorkers.fetch_add(1);
        }
        condition.notify_all();
    }

    // Returns true when no joinable thread is left: never started, already joined or detached
    // earlier. The last case lets Attach clear a quarantined worker once it has finished. On a
    // timeout the worker is quarantined and its thread detached, and false tells the caller that
    // the capture may still be running.
    bool StopAndJoin(std::uint32_t milliseconds) noexcept
    {
        stopRequested.store(true);
        if (!thread.joinable())
        {
            return true;
        }
        // A thread that joins itself would deadlock, so a call from the worker's own thread only
        // leaves the stop request behind.
        if (thread.get_id() == std::this_thread::get_id())
        {
            return false;
        }
        bool done = false;
        {
            std::unique_lock lock(mutex);
            done = condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return finished; });
        }
        if (done)
        {
            try
            {
                // Finished is set near the end of Run, so this join waits only for the few steps
                // after it.
                thread.join();
                return true;
            }
            catch (const std::system_error&)
            {
                MarkQuarantined();
                return false;
            }
        }
        MarkQuarantined();
        // The thread holds its own owner of the worker and finishes by itself.
        thread.detach();
        return false;
    }

    // Admits one delivery to every active subscription, in list order, into a fixed
    // array; the caller releases each after delivering.
    std::size_t CaptureAdmittedSubscriptionSnapshot(std::array<SharedCaptureSubscription*, kMaximumSubscriptions>& out)
    {
        // The raw pointers stay valid after the lock is dropped because Detach drains a
        // subscription's gate before removing it. Each pointer handed out therefore needs exactly
        // one Release, or that consumer's Detach waits forever.
        std::lock_guard lock(mutex);
        std::size_t count = 0;
        for (const auto& subscription : subscriptions)
        {
            if (count == out.size())
            {
                break;
            }
            if (subscription->gate.TryAcquire())
            {
                out[count++] = subscription.get();
            }
        }
        return count;
    }

private:
    class FanoutSink final : public Runtime::Av::IRuntimeAudioSink
    {
    public:
        explicit FanoutSink(SharedCaptureWorker& worker) : worker_(worker) {}

        // Delivers one block to every admitted subscription and folds the answers into one.
        // Admitted wins over full, and full over a thrown failure: answers of full and admitted
        // return admitted, although one consumer missed the block. With no admitted or full answer
        // the result is invalid if a callback threw, otherwise closed. The playback position is
        // not passed on.
        OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                    const Runtime::Av::AudioPlaybackPosition*) override
        {
            g_capturedBlocks.fetch_add(1);
            std::array<SharedCaptureSubscription*, kMaximumSubscriptions> admitted;
            const std::size_t count = worker_.CaptureAdmittedSubscriptionSnapshot(admitted);
            if (count == 0)
            {
                return ORVEX_RUNTIME_QUEUE_CLOSED;
            }
            bool anyAdmitted = false;
            bool anyFull = false;
            bool anyFailed = false;
            for (std::size_t i = 0; i < count; ++i)
            {
                SharedCaptureSubscription& subscription = *admitted[i];
                OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_INVALID;
                bool threw = false;
                try
                {
                    OrvexRuntimeAudioBlockView copy = block;
                    // Each consumer numbers blocks from its own sequence, so the number is
                    // replaced in a copy of the view and the capture's original stays untouched
                    // for the next one.
                    copy.sequenceNumber = subscription.callbacks.nextFrameSequence();
                    answer = subscription.callbacks.sink->SubmitAudioBlock(copy, nullptr);
                    subscription.callbacks.admissionReport(answer, copy.discontinuityFlags);
                }
                catch (...)
                {
                    threw = true;
                    answer = ORVEX_RUNTIME_QUEUE_INVALID;
                }
                // Runs after the catch, so a throwing consumer still frees its gate. The gates
                // were all taken before the first delivery, so a subscription further down the
                // list counts as in flight until its turn is over.
                subscription.gate.Release();
                if (answer == ORVEX_RUNTIME_QUEUE_ADMITTED)
                {
                    anyAdmitted = true;
                    g_fanoutDeliveries.fetch_add(1);
                }
                else if (answer == ORVEX_RUNTIME_QUEUE_FULL)
                {
                    anyFull = true;
                }
                else if (threw)
                {
                    anyFailed = true;
                }
            }
            if (anyAdmitted)
            {
                return ORVEX_RUNTIME_QUEUE_ADMITTED;
            }
            if (anyFull)
            {
                return ORVEX_RUNTIME_QUEUE_FULL;
            }
            return anyFailed ? ORVEX_RUNTIME_QUEUE_INVALID : ORVEX_RUNTIME_QUEUE_CLOSED;
        }

    private:
        SharedCaptureWorker& worker_;
    };

    // Passes a state change to each admitted subscription. Exceptions are swallowed one by one, so
    // a failing consumer neither keeps the others from hearing it nor leaves its own gate held.
    template <typename Call> void ForEachAdmitted(Call call)
    {
        std::array<SharedCaptureSubscription*, kMaximumSubscriptions> admitted;
        const std::size_t count = CaptureAdmittedSubscriptionSnapshot(admitted);
        for (std::size_t i = 0; i < count; ++i)
        {
            try
            {
                call(*admitted[i]);
            }
            catch (...)
            {
            }
            admitted[i]->gate.Release();
        }
    }

    void Run()
    {
        g_activeWorkers.fetch_add(1);
        g_workersStarted.fetch_add(1);
        // To the platform capture the worker looks like a single consumer. The lambdas may capture
        // this because the thread owns the worker for as long as they can run.
        AudioCaptureCallbacks own;
        own.sink = &fanout_;
        own.shouldStop = [this] { return stopRequested.load(); };
        own.nextFrameSequence = [this] { return frameSequence.fetch_add(1) + 1; };
        // Empty because the fan-out has already reported each subscription's own answer to it.
        own.admissionReport = [](OrvexRuntimeQueueAdmission, std::uint32_t) {};
        own.degraded = [this](const SourceProviderResult& result)
        { ForEachAdmitted([&result](SharedCaptureSubscription& s) { s.callbacks.degraded(result); }); };
        own.recovered = [this] { ForEachAdmitted([](SharedCaptureSubscription& s) { s.callbacks.recovered(); }); };
        SourceProviderResult result;
        try
        {
            PlatformAudioCaptureWorker scripted = CurrentWorkerFunction();
            result = scripted ? scripted(settings, own) : RunPlatformAudioCaptureWorker(settings, own);
        }
        catch (...)
        {
            // An exception that escaped the thread function would terminate the process; here it
            // becomes an ordinary finish that the attached sessions see and retry.
            result = Failure(8, L"Audio capture stopped unexpectedly.");
        }
        MarkFinished(std::move(result));
        g_activeWorkers.fetch_sub(1);
        g_workersStopped.fetch_add(1);
    }

    FanoutSink fanout_;
};

struct SharedCaptureResolution
{
    AudioEndpointCaptureSettings settings;
    std::wstring routeKey;
    std::wstring captureKey;
    bool followsDefault = false;
};

// Turns a request into concrete settings and the keys that decide which sessions share a worker.
// The result is reset first, so nothing from an earlier attempt remains. Run calls this before
// each attach and again while it follows the default device.
SourceProviderResult ResolveSharedCapture(const AudioEndpointCaptureSettings& requested,
                                          SharedCaptureResolution& resolution)
{
    resolution = SharedCaptureResolution{};
    resolution.settings = requested;
    resolution.settings.useDeviceTimestamps = true;
    const auto kind = static_cast<std::uint32_t>(requested.kind);
    if (kind > 2)
    {
        return Failure(1, L"Audio capture type is not supported.");
    }
    if (requested.kind == AudioCaptureEndpointKind::Application)
    {
        if (requested.processId == 0)
        {
            return Failure(1, L"Application audio capture requires an application selection.");
        }
        const std::wstring process = std::to_wstring(requested.processId);
        // An application is identified by its process id, not by a device: process 4120 gives the
        // route key "2|4120" and the capture key "capture:2|4120". It has no default to follow.
        resolution.routeKey = L"2|" + process;
        resolution.captureKey = L"capture:" + resolution.routeKey;
        resolution.settings.endpointId = process;
        resolution.followsDefault = false;
        return OkProviderResult();
    }
    const std::wstring folded = TrimAndFold(requested.endpointId);
    resolution.followsDefault = folded.empty() || folded == L"default";
    SourceProviderResult resolved = ResolvePlatformAudioCaptureSettings(requested, resolution.settings);
    if (resolved.Failed())
    {
        return resolved;
    }
    SharedAudioCaptureRouteIdentity identity;
    if (!TryBuildSharedAudioCaptureRouteIdentity(requested.kind, requested.endpointId, resolution.settings.endpointId,
                                                 identity))
    {
        return Failure(1, L"Audio capture identity could not be resolved.");
    }
    resolution.routeKey = identity.routeKey;
    resolution.captureKey = identity.captureKey;
    resolution.followsDefault = identity.followsDefault;
    return OkProviderResult();
}

// Waits 250 ms, polling should stop; false when the consumer stops meanwhile.
bool WaitForSharedCaptureRetry(const AudioCaptureCallbacks& callbacks)
{
    const auto end = Clock::now() + std::chrono::milliseconds(250);
    while (true)
    {
        if (StopRequested(callbacks))
        {
            return false;
        }
        const auto now = Clock::now();
        if (now >= end)
        {
            return true;
        }
        // Slices of at most 20 ms keep a stop request from waiting out the full 250 ms. The last
        // slice is shortened to the time left, so with 6 ms to go it sleeps 6.
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
}

// Run treats answers below 2 as accepted and does not ask for a refusal. Its starting value of 5,
// kept when the sink throws, falls to the default case.
SourceProviderResult IdentityRefusal(std::uint32_t answer)
{
    switch (answer)
    {
    case 2:
        return Failure(3, L"This audio device is already assigned to another filtered input.");
    case 3:
        return Failure(4, L"Audio input is no longer available.");
    case 4:
        return Failure(7, L"Audio input is closing.");
    default:
        return Failure(8, L"Audio input could not start.");
    }
}

class SharedAudioCaptureCoordinator
{
public:
    SourceProviderResult Run(const AudioEndpointCaptureSettings& settings, const AudioCaptureCallbacks& callbacks);

private:
    SourceProviderResult Detach(const std::shared_ptr<SharedCaptureWorker>& worker,
                                const std::shared_ptr<SharedCaptureSubscription>& subscription);

    // Attaches the subscription to the route's worker, making one when there is none;
    // `created` tells the caller to start it.
    SourceProviderResult Attach(const SharedCaptureResolution& resolution,
                                const std::shared_ptr<SharedCaptureSubscription>& subscription,
                                std::shared_ptr<SharedCaptureWorker>& worker, bool& created);

    // Guards the map. Attach locks a worker's mutex while holding this one; Detach takes them one
    // after the other, and nothing may take them in the reverse order.
    std::mutex mutex_;
    std::condition_variable workerLeft_;
    std::map<std::wstring, std::shared_ptr<SharedCaptureWorker>> workers_;
};

// Ends one subscription and, if it was the last, the worker. Success with others still attached
// leaves the worker running. Failure means that the thread did not end in time: the worker then
// stays in the map, so that Attach refuses the route until that thread has finished.
SourceProviderResult
SharedAudioCaptureCoordinator::Detach(const std::shared_ptr<SharedCaptureWorker>& worker,
                                      const std::shared_ptr<SharedCaptureSubscription>& subscription)
{
    if (!worker || !subscription)
    {
        return OkProviderResult();
    }
    if (!subscription->gate.DeactivateAndDrainFor(kJoinMilliseconds))
    {
        worker->MarkQuarantined();
        worker->stopRequested.store(true);
        subscription->gate.DeactivateAndDrainFor(0);
        // This wait has no limit: the consumer's callbacks may still be running, and the session
        // must not return to its caller before they are done.
        subscription->gate.WaitForDrain();
    }
    {
        std::lock_guard lock(worker->mutex);
        auto& list = worker->subscriptions;
        list.erase(std::remove(list.begin(), list.end(), subscription), list.end());
        if (!list.empty())
        {
            return OkProviderResult();
        }
        // Done under the same lock that found the list empty, so no Attach can slip in between the
        // last departure and the stop.
        worker->accepting = false;
    }
    if (!worker->StopAndJoin(kJoinMilliseconds))
    {
        return Failure(8, L"Audio input is still closing.");
    }
    {
        std::lock_guard lock(mutex_);
        auto found = workers_.find(worker->routeKey);
        // Attach may already have replaced a finished worker under this key. Comparing the
        // pointers keeps a late Detach of the old worker from erasing the new one.
        if (found != workers_.end() && found->second == worker)
        {
            workers_.erase(found);
        }
    }
    workerLeft_.notify_all();
    return OkProviderResult();
}

SourceProviderResult
SharedAudioCaptureCoordinator::Attach(const SharedCaptureResolution& resolution,
                                      const std::shared_ptr<SharedCaptureSubscription>& subscription,
                                      std::shared_ptr<SharedCaptureWorker>& worker, bool& created)
{
    created = false;
    std::unique_lock lock(mutex_);
    while (true)
    {
        auto found = workers_.find(resolution.routeKey);
        if (found == workers_.end())
        {
            auto fresh = std::make_shared<SharedCaptureWorker>(resolution.routeKey, resolution.settings);
            found = workers_.emplace(resolution.routeKey, std::move(fresh)).first;
            created = true;
        }
        std::shared_ptr<SharedCaptureWorker> candidate = found->second;
        bool finished = false;
        bool quarantined = false;
        {
            std::lock_guard workerLock(candidate->mutex);
            // Joining needs all of these at once, checked under the worker's lock, so that a
            // subscription is not added to a worker that is on its way out.
            if (candidate->accepting && !candidate->stopRequested.load() && !candidate->finished &&
                !candidate->quarantined && candidate->subscriptions.size() < kMaximumSubscriptions)
            {
                candidate->subscriptions.push_back(subscription);
                worker = candidate;
                return OkProviderResult();
            }
            finished = candidate->finished;
            quarantined = candidate->quarantined;
        }
        // Tested before quarantine, so a quarantined worker whose thread has ended since is
        // cleared instead of blocking the route for good. Sessions still attached to the erased
        // worker hold their own owner and detach later.
        if (finished && candidate->StopAndJoin(0))
        {
            workers_.erase(resolution.routeKey);
            workerLeft_.notify_all();
            continue;
        }
        if (quarantined)
        {
            g_rejectedSubscriptions.fetch_add(1);
            return Failure(8, L"Audio input could not start because the device is still closing.");
        }
        // Reached when the worker is closing or full. The wait releases the coordinator's mutex,
        // which Detach needs to erase the entry, and ends early once the entry is gone or belongs
        // to another worker.
        const bool left = workerLeft_.wait_for(lock, std::chrono::milliseconds(kJoinMilliseconds),
                                               [&]
                                               {
                                                   auto current = workers_.find(resolution.routeKey);
                                                   return current == workers_.end() || current->second != candidate;
                                               });
        if (!left)
        {
            g_rejectedSubscriptions.fetch_add(1);
            return Failure(8, L"Audio input is still stopping. Please try again.");
        }
    }
}

// The outer loop resolves and attaches; the inner loop watches the attached worker. Leaving the
// inner loop with leave unset means reconnect. Only a consumer's stop, a final code from resolving
// or a failed Detach ends the session, while attach failures and a finished worker are retried.
SourceProviderResult SharedAudioCaptureCoordinator::Run(const AudioEndpointCaptureSettings& settings,
                                                        const AudioCaptureCallbacks& callbacks)
{
    if (callbacks.sink == nullptr || !callbacks.shouldStop || !callbacks.nextFrameSequence ||
        !callbacks.admissionReport || !callbacks.degraded || !callbacks.recovered)
    {
        return Failure(1, L"Audio capture could not start.");
    }
    SourceProviderResult finalResult;
    bool reported = false;
    bool counted = false;
    bool migrated = false;
    bool stoppedByConsumer = false;
    SharedCaptureResolution resolution;
    std::shared_ptr<SharedCaptureWorker> worker;
    std::shared_ptr<SharedCaptureSubscription> subscription;

    // Degraded and recovered are sent in pairs from here: three failed attempts followed by an
    // attach give one of each. The worker's own reports reach the consumer directly and do not
    // touch this flag.
    auto report = [&](const SourceProviderResult& failure)
    {
        if (!reported)
        {
            try
            {
                callbacks.degraded(failure);
            }
            catch (...)
            {
            }
            reported = true;
        }
    };
    auto recover = [&]
    {
        if (reported)
        {
            reported = false;
            try
            {
                callbacks.recovered();
            }
            catch (...)
            {
            }
        }
    };
    // Null when the sink does not take an input id; the identity step is then skipped.
    auto* identitySink = dynamic_cast<Runtime::Av::IRuntimeAudioCaptureIdentitySink*>(callbacks.sink);

    bool leave = false;
    while (!leave)
    {
        if (StopRequested(callbacks))
        {
            stoppedByConsumer = true;
            break;
        }
        SourceProviderResult resolved = ResolveSharedCapture(settings, resolution);
        if (resolved.Failed())
        {
            if (IsFinalCode(resolved.code))
            {
                finalResult = std::move(resolved);
                break;
            }
            report(resolved);
            if (!WaitForSharedCaptureRetry(callbacks))
            {
                stoppedByConsumer = true;
                break;
            }
            continue;
        }
        SourceProviderResult attached;
        try
        {
            subscription = std::make_shared<SharedCaptureSubscription>(callbacks);
        }
        catch (...)
        {
            subscription.reset();
            attached = Failure(8, L"Audio capture could not start.");
        }
        if (subscription && identitySink != nullptr)
        {
            std::uint32_t answer = 5;
            try
            {
                // Told before Attach, because blocks can arrive as soon as the subscription is in
                // the list.
                answer = identitySink->SetPhysicalAudioInputId(resolution.captureKey);
            }
            catch (...)
            {
            }
            if (answer >= 2)
            {
                g_rejectedSubscriptions.fetch_add(1);
                subscription.reset();
                attached = IdentityRefusal(answer);
            }
        }
        if (subscription)
        {
            bool created = false;
            try
            {
                attached = Attach(resolution, subscription, worker, created);
            }
            catch (...)
            {
                attached = Failure(8, L"Audio capture could not start.");
            }
            if (attached.Succeeded() && created)
            {
                try
                {
                    worker->Start();
                }
                catch (...)
                {
                    // Another session may have attached between Attach and Start. Marking the
                    // worker finished makes that session detach and reconnect instead of waiting
                    // on a thread that never ran.
                    worker->MarkFinished(Failure(8, L"Audio capture could not start."));
                    attached = Failure(8, L"Audio capture could not start.");
                    Detach(worker, subscription);
                    worker.reset();
                    subscription.reset();
                }
            }
            if (attached.Failed())
            {
                subscription.reset();
            }
        }
        if (attached.Failed())
        {
            report(attached);
            if (!WaitForSharedCaptureRetry(callbacks))
            {
                stoppedByConsumer = true;
                break;
            }
            continue;
        }
        // Counted once per session, so reconnects do not raise the number and one decrement at the
        // end balances it.
        if (!counted)
        {
            counted = true;
            g_activeSubscriptions.fetch_add(1);
        }
        if (migrated)
        {
            migrated = false;
            g_defaultEndpointMigrations.fetch_add(1);
        }
        recover();

        // Watching the attached worker.
        auto checked = Clock::now();
        while (true)
        {
            if (StopRequested(callbacks))
            {
                stoppedByConsumer = true;
                leave = true;
                break;
            }
            bool finished = false;
            SourceProviderResult finish;
            {
                std::lock_guard lock(worker->mutex);
                finished = worker->finished;
                if (finished)
                {
                    finish = worker->finishResult;
                }
            }
            if (finished)
            {
                SourceProviderResult detached = Detach(worker, subscription);
                worker.reset();
                subscription.reset();
                if (detached.Failed())
                {
                    finalResult = std::move(detached);
                    leave = true;
                    break;
                }
                // A capture that ended without a failure still leaves the consumer without audio,
                // so it is reported as a reconnect with code 4.
                report(finish.Failed() ? finish : Failure(4, L"Audio capture is reconnecting."));
                if (!WaitForSharedCaptureRetry(callbacks))
                {
                    stoppedByConsumer = true;
                    leave = true;
                }
                break;
            }
            // Only a session that asked for the default device looks again, at most every 250 ms.
            // The time is taken before resolving, so failed checks are spaced out too.
            if (resolution.followsDefault && Clock::now() - checked >= std::chrono::milliseconds(250))
            {
                checked = Clock::now();
                SharedCaptureResolution again;
                SourceProviderResult check = ResolveSharedCapture(settings, again);
                if (check.Failed())
                {
                    if (IsFinalCode(check.code))
                    {
                        finalResult = std::move(check);
                        leave = true;
                        break;
                    }
                    // The present worker stays attached through a passing failure to resolve; the
                    // next check that finds the same route reports the recovery.
                    report(check);
                }
                else if (again.routeKey == resolution.routeKey)
                {
                    recover();
                }
                else
                {
                    report(Failure(4, L"Default audio device changed. Reconnecting."));
                    SourceProviderResult detached = Detach(worker, subscription);
                    worker.reset();
                    subscription.reset();
                    if (detached.Failed())
                    {
                        finalResult = std::move(detached);
                        leave = true;
                        break;
                    }
                    // Counted as a migration only once the next attach succeeds. This path skips
                    // the retry wait, so the new device is tried at once.
                    migrated = true;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool detachedCleanly = true;
    if (worker)
    {
        SourceProviderResult detached = Detach(worker, subscription);
        // Still attached here after a stop or a final resolve failure. A failed Detach replaces
        // the result, so even a session the consumer stopped then returns a failure.
        if (detached.Failed())
        {
            finalResult = std::move(detached);
            detachedCleanly = false;
        }
    }
    if (counted)
    {
        g_activeSubscriptions.fetch_sub(1);
    }
    if (stoppedByConsumer && detachedCleanly)
    {
        return OkProviderResult();
    }
    return finalResult;
}

SharedAudioCaptureCoordinator* Coordinator()
{
    // Made once and never destroyed: workers may outlive every session.
    static SharedAudioCaptureCoordinator* coordinator = new (std::nothrow) SharedAudioCaptureCoordinator();
    return coordinator;
}

} // namespace

// The check and the count share one lock, so once deactivation has set the gate inactive the count
// can only fall.
bool SharedAudioCaptureAdmissionGate::TryAcquire() noexcept
{
    std::lock_guard lock(mutex_);
    if (active_)
    {
        ++inFlight_;
    }
    return active_;
}

void SharedAudioCaptureAdmissionGate::Release() noexcept
{
    std::lock_guard lock(mutex_);
    if (inFlight_ > 0)
    {
        --inFlight_;
    }
    // Notified under the lock, so a waiter cannot return and destroy the gate before this call has
    // finished with it.
    if (inFlight_ == 0)
    {
        drained_.notify_all();
    }
}

bool SharedAudioCaptureAdmissionGate::DeactivateAndDrainFor(std::uint32_t milliseconds) noexcept
{
    std::unique_lock lock(mutex_);
    active_ = false;
    deactivated_ = true;
    return drained_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return inFlight_ == 0; });
}

void SharedAudioCaptureAdmissionGate::WaitForDrain() noexcept
{
    std::unique_lock lock(mutex_);
    active_ = false;
    deactivated_ = true;
    drained_.wait(lock, [this] { return inFlight_ == 0; });
}

bool SharedAudioCaptureAdmissionGate::Active() const noexcept
{
    std::lock_guard lock(mutex_);
    return active_;
}

std::uint64_t SharedAudioCaptureAdmissionGate::InFlight() const noexcept
{
    std::lock_guard lock(mutex_);
    return inFlight_;
}

std::wstring TrimAndFold(std::wstring_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && Core::Text::IsAsciiSpace(text[begin]))
    {
        ++begin;
    }
    while (end > begin && Core::Text::IsAsciiSpace(text[end - 1]))
    {
        --end;
    }
    return Core::Text::AsciiLowered(text.substr(begin, end - begin));
}

// Builds the key by which sessions meet. With kind 0, a request for " Default " resolved to "HW:1"
// gives "0|hw:1" and follows the default; an explicit "hw:1" gives the same key without following,
// so both share a worker.
bool TryBuildSharedAudioCaptureRouteIdentity(AudioCaptureEndpointKind kind, const std::wstring& requestedEndpointId,
                                             const std::wstring& resolvedEndpointId,
                                             SharedAudioCaptureRouteIdentity& identity)
{
    identity = SharedAudioCaptureRouteIdentity{};
    if (static_cast<std::uint32_t>(kind) > 1)
    {
        return false;
    }
    const std::wstring requested = TrimAndFold(requestedEndpointId);
    std::wstring device;
    if (requested.empty() || requested == L"default")
    {
        identity.followsDefault = true;
        device = TrimAndFold(resolvedEndpointId);
    }
    else
    {
        device = requested;
    }
    // A device that is still empty or "default" names nothing concrete, and such a key would hide
    // a later change of device.
    if (device.empty() || device == L"default")
    {
        identity = SharedAudioCaptureRouteIdentity{};
        return false;
    }
    identity.routeKey = std::to_wstring(static_cast<std::uint32_t>(kind)) + L"|" + device;
    identity.captureKey = L"capture:" + identity.routeKey;
    return true;
}

SourceProviderResult RunSharedAudioCaptureSession(const AudioEndpointCaptureSettings& settings,
                                                  const AudioCaptureCallbacks& callbacks)
{
    SharedAudioCaptureCoordinator* coordinator = Coordinator();
    if (coordinator == nullptr)
    {
        return Failure(8, L"Audio capture could not start.");
    }
    return coordinator->Run(settings, callbacks);
}

SharedAudioCaptureDiagnostics GetSharedAudioCaptureDiagnostics()
{
    // The order must match the fields of the struct. Each counter is read on its own, so the
    // values may be a few steps apart while workers run.
    return {g_activeWorkers.load(),
            g_activeSubscriptions.load(),
            g_workersStarted.load(),
            g_workersStopped.load(),
            g_capturedBlocks.load(),
            g_fanoutDeliveries.load(),
            g_defaultEndpointMigrations.load(),
            g_rejectedSubscriptions.load(),
            g_quarantinedWorkers.load()};
}

PlatformAudioCaptureWorker ReplacePlatformAudioCaptureWorker(PlatformAudioCaptureWorker worker)
{
    std::lock_guard lock(g_workerFunctionMutex);
    // The swap leaves the previous function in the parameter, which is then returned, so a caller
    // can put it back later.
    std::swap(g_workerFunction, worker);
    return worker;
}

} // namespace Orvex::Native::Media::Capture
