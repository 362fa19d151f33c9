/*
 * Turns changes of the domain, audio, outputs, replay and sources into batches of facts for one
 * registered callback, and part of them into state reports for a trigger scheduler. Run takes the
 * mutex, marks the current thread and does the work. A report made on the marked thread, from
 * inside a delivery, is queued in pending_ and drained after the callback returns, because taking
 * the mutex again would deadlock. Methods ending in Locked expect the mutex to be held already.
 * After Close, registrations are refused and further work is dropped.
 */
#include "runtime/session/CommittedStateObserver.h"

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr wchar_t kPrepareFailed[] = L"State feedback could not be prepared. Refresh Signal.";
constexpr wchar_t kQueueRefused[] = L"State feedback could not be queued. Refresh Signal.";
constexpr wchar_t kAudioPrepareFailed[] = L"Audio state feedback could not be prepared. Refresh Signal.";
constexpr wchar_t kAudioQueueRefused[] = L"Audio state feedback could not be queued. Refresh Signal.";
constexpr wchar_t kViewsPrepareFailed[] = L"Source activity feedback could not be prepared. Refresh Signal.";
constexpr wchar_t kSourcePrepareFailed[] = L"Source feedback could not be prepared. Refresh Signal.";

// An empty inactive name belongs to a kind that carries a value under a single name, such as the
// volume.
struct StateNames
{
    std::wstring_view active;
    std::wstring_view inactive;
};

// The application state names of kinds 7 to 17, by kind.
constexpr std::array<StateNames, 11> kStateNames = {{
    {L"audio.muted", L"audio.unmuted"},
    {L"audio.volume", L""},
    {L"studio.enabled", L"studio.disabled"},
    {L"recording.started", L"recording.stopped"},
    {L"streaming.started", L"streaming.stopped"},
    {L"external.started", L"external.stopped"},
    {L"replay.recording.started", L"replay.recording.stopped"},
    {L"replay.live", L""},
    {L"replay.program", L""},
    {L"replay.playback", L""},
    {L"replay.speed", L""},
}};

const StateNames* NamesOf(StateFactKind kind) noexcept
{
    const auto value = static_cast<std::uint32_t>(kind);
    // Kind 7 maps to row 0 and kind 17 to row 10, so the rows must keep the order of the kinds.
    // Kinds outside the range have no names and are not reported to the scheduler.
    if (value < 7 || value > 17)
    {
        return nullptr;
    }
    return &kStateNames[value - 7];
}

// Called from catch blocks, so a failure to log is swallowed instead of replacing the one being
// handled.
void Log(const wchar_t* category, const wchar_t* message) noexcept
{
    try
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, category, message);
    }
    catch (...)
    {
    }
}

// Whatever goes wrong becomes one runtime_error. The observe methods catch and log it, while
// Register lets it through to its caller.
std::wstring ContextText()
{
    try
    {
        return Triggers::TriggerChainText(Triggers::CaptureTriggerChain());
    }
    catch (...)
    {
        throw std::runtime_error("State continuation could not be captured.");
    }
}

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// Reconnecting and paused outputs still count as running, so a lost connection is not reported as
// a stop.
bool OutputRunning(Output::OutputSessionState state) noexcept
{
    return state == Output::OutputSessionState::Running || state == Output::OutputSessionState::Reconnecting ||
           state == Output::OutputSessionState::Paused;
}

std::wstring_view SourcePlaybackText(std::uint32_t state) noexcept
{
    constexpr std::array<std::wstring_view, 6> kTexts = {L"Ready",   L"Playing", L"Paused",
                                                         L"Stopped", L"Ended",   L"Failed"};
    // States count from 1: state 2 reads kTexts[1], "Playing". 0 and values above 6 give
    // "Unavailable".
    return state >= 1 && state <= kTexts.size() ? kTexts[state - 1] : std::wstring_view(L"Unavailable");
}

} // namespace

// Stores the callback and, when a domain is given, sends it the current state before returning.
// The same user may replace its own registration; another user is refused until the first has
// gone. Without a domain nothing is sent.
RuntimeResult CommittedStateObserver::Register(StateObserverRegistration registration,
                                               const Core::DomainSnapshot* domain,
                                               const std::vector<Providers::SourceProviderCatalogEntry>& providers)
{
    // A callback that registers again from inside a delivery cannot take the lock it
    // runs under.
    if (reportingThread_.load() == std::this_thread::get_id())
    {
        return Refusal(RuntimeCode::Conflict, L"native.4d8a711bd742da1f");
    }
    std::lock_guard lock(mutex_);
    if (closed_)
    {
        return Refusal(RuntimeCode::Closing, L"native.d13f4fccec950aa2");
    }
    if (registration_.deliver && registration_.user != registration.user)
    {
        return Refusal(RuntimeCode::Conflict, L"native.4d8a711bd742da1f");
    }
    registration_ = std::move(registration);
    if (domain == nullptr || !registration_.deliver)
    {
        return RuntimeOk();
    }
    // From here the callback may report back on this thread: its reports are queued instead of
    // waiting for the mutex held here.
    reportingThread_.store(std::this_thread::get_id());
    // A destructor, so the mark is also removed when the code below throws. It is declared after
    // the lock and therefore runs first, with the mutex still held. Draining comes before
    // unmarking because queued work can deliver and cause further reports.
    struct Unmark
    {
        CommittedStateObserver& observer;
        ~Unmark()
        {
            observer.DrainPendingLocked();
            observer.reportingThread_.store({});
        }
    } unmark{*this};
    const std::wstring context = ContextText();
    // The comparison starts from an empty set and is flagged as initial, as the new callback has
    // seen nothing yet.
    DispatchStateFactChanges({}, DomainStateFacts(*domain, providers), true, context,
                             [this](std::span<const StateFact> batch, const std::wstring& text)
                             { return DeliverLocked(batch, text); });
    return RuntimeOk();
}

// A user that does not match leaves the registration alone. Called from another thread, it waits
// for the running delivery to end; called from inside a delivery, it is queued and takes effect
// once the callback has returned.
void CommittedStateObserver::Unregister(const void* user)
{
    Run(
        [this, user]
        {
            if (registration_.user == user)
            {
                registration_ = {};
            }
        });
}

void CommittedStateObserver::Close()
{
    Run(
        [this]
        {
            // Set first and never reset here. When Close itself was queued, items behind it in the
            // queue are skipped because of this flag.
            closed_ = true;
            registration_ = {};
            scheduler_.reset();
        });
}

bool CommittedStateObserver::HasCallback() const
{
    // The marked thread already holds the mutex and can read the registration directly.
    if (reportingThread_.load() == std::this_thread::get_id())
    {
        return static_cast<bool>(registration_.deliver);
    }
    std::lock_guard lock(mutex_);
    return static_cast<bool>(registration_.deliver);
}

// Held weakly, so the observer does not keep the scheduler alive. After Close the new one is
// ignored.
void CommittedStateObserver::SetTriggerScheduler(std::weak_ptr<TriggerStateListener> scheduler)
{
    Run(
        [this, scheduler = std::move(scheduler)]() mutable
        {
            if (!closed_)
            {
                scheduler_ = std::move(scheduler);
            }
        });
}

// Compares the facts of two domain snapshots and delivers the difference to the callback only; the
// scheduler gets nothing from here. Failures are logged and do not reach the caller that committed
// the change.
void CommittedStateObserver::ObserveDomain(const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current,
                                           const std::vector<Providers::SourceProviderCatalogEntry>& providers)
{
    // Takes the snapshots as parameters so that one body serves both borrowed references and
    // queued copies.
    const auto work = [this](const Core::DomainSnapshot& before, const Core::DomainSnapshot& after,
                             const std::vector<Providers::SourceProviderCatalogEntry>& catalog)
    {
        // Tested when the work runs, not when it is queued, so a callback removed in between costs
        // no fact building.
        if (!registration_.deliver)
        {
            return;
        }
        try
        {
            const StateFactSet previousFacts = DomainStateFacts(before, catalog);
            const StateFactSet currentFacts = DomainStateFacts(after, catalog);
            DispatchStateFactChanges(previousFacts, currentFacts, false, ContextText(),
                                     [this](std::span<const StateFact> batch, const std::wstring& text)
                                     { return DeliverLocked(batch, text); });
        }
        catch (...)
        {
            Log(L"Signal", kPrepareFailed);
        }
    };
    if (reportingThread_.load() == std::this_thread::get_id())
    {
        // Queued: the snapshots the caller lends are gone by the time it runs.
        pending_.push_back([work, previous, current, providers] { work(previous, current, providers); });
        return;
    }
    // Capturing by reference works because this thread is not the marked one, so Run finishes the
    // work before it returns.
    Run([&] { work(previous, current, providers); });
}

// Both maps are copied into the work, as Run may queue it past the life of the caller's
// references.
void CommittedStateObserver::ObserveSourceViews(const SourceViewActivityMap& previous,
                                                const SourceViewActivityMap& current, bool initial)
{
    Run(
        [this, previous, current, initial]
        {
            if (!registration_.deliver)
            {
                return;
            }
            try
            {
                DispatchStateFactChanges(SourceViewStateFacts(previous), SourceViewStateFacts(current), initial,
                                         ContextText(),
                                         [this](std::span<const StateFact> batch, const std::wstring& text)
                                         { return DeliverLocked(batch, text); });
            }
            catch (...)
            {
                Log(L"Signal", kViewsPrepareFailed);
            }
        });
}

void CommittedStateObserver::ObserveValue(StateFactKind kind, const std::wstring& key, std::wstring_view value,
                                          const std::wstring& layoutId, bool initial)
{
    // The view is copied into a string for the same reason: queued work can outlive the text it
    // points to.
    Run([this, kind, key, value = std::wstring(value), layoutId, initial]
        { ObserveValueLocked(kind, key, value, layoutId, initial, kPrepareFailed); });
}

// Reports one value, first to the scheduler and then to the callback. The scheduler is told even
// when no callback is registered. `failureMessage` is what gets logged if building or sending
// throws.
void CommittedStateObserver::ObserveValueLocked(StateFactKind kind, const std::wstring& key, std::wstring_view value,
                                                const std::wstring& layoutId, bool initial,
                                                const wchar_t* failureMessage)
{
    try
    {
        if (const StateNames* names = NamesOf(kind))
        {
            if (const std::shared_ptr<TriggerStateListener> scheduler = SchedulerLocked())
            {
                scheduler->ObserveApplicationState(names->active, names->inactive, key, std::wstring(value), initial);
            }
        }
        if (!registration_.deliver)
        {
            return;
        }
        std::vector<StateFact> records;
        records.push_back(
            StateFact{static_cast<std::uint32_t>(kind), key, std::wstring(value), kGlobalStateScope, initial});
        // A value tied to a layout goes out twice in one batch, once with the global scope and
        // once with the layout's own.
        if (!layoutId.empty())
        {
            records.push_back(StateFact{static_cast<std::uint32_t>(kind), key, std::wstring(value),
                                        StateFactScope(layoutId), initial});
        }
        // False means the callback refused the batch or is no longer there. That is logged, and
        // the batch is not sent again.
        if (!DeliverLocked(records, ContextText()))
        {
            Log(L"Signal", kQueueRefused);
        }
    }
    catch (...)
    {
        Log(L"Signal", failureMessage);
    }
}

void CommittedStateObserver::ObserveStudioMode(bool enabled, bool initial)
{
    ObserveValue(StateFactKind::StudioMode, L"StudioMode", StateFactBoolean(enabled), {}, initial);
}

void CommittedStateObserver::ObserveAudio(const std::wstring& inputId, const Audio::AudioInputControlState* state,
                                          bool initial)
{
    // Read before Run, because queued work may run after the state has gone. A null state reports
    // as not muted with volume 0.
    const bool muted = state != nullptr && state->muted;
    const double volume = state != nullptr ? static_cast<double>(state->gain) : 0.0;
    Run(
        [this, inputId, muted, volume, initial]
        {
            try
            {
                const std::wstring mutedText(StateFactBoolean(muted));
                const std::wstring volumeText = StateFactVolume(volume);
                if (const std::shared_ptr<TriggerStateListener> scheduler = SchedulerLocked())
                {
                    // Dereferenced without a test, which relies on both audio kinds having a row
                    // in kStateNames.
                    const StateNames& mutedNames = *NamesOf(StateFactKind::AudioMuted);
                    const StateNames& volumeNames = *NamesOf(StateFactKind::AudioVolume);
                    scheduler->ObserveApplicationState(mutedNames.active, mutedNames.inactive, inputId, mutedText,
                                                       initial);
                    scheduler->ObserveApplicationState(volumeNames.active, volumeNames.inactive, inputId, volumeText,
                                                       initial);
                }
                if (!registration_.deliver)
                {
                    return;
                }
                // Mute and volume travel in one batch, so the callback gets them together and
                // accepts or refuses both.
                const std::array<StateFact, 2> records = {
                    StateFact{static_cast<std::uint32_t>(StateFactKind::AudioMuted), inputId, mutedText,
                              kGlobalStateScope, initial},
                    StateFact{static_cast<std::uint32_t>(StateFactKind::AudioVolume), inputId, volumeText,
                              kGlobalStateScope, initial},
                };
                if (!DeliverLocked(records, ContextText()))
                {
                    Log(L"Signal", kAudioQueueRefused);
                }
            }
            catch (...)
            {
                Log(L"Signal", kAudioPrepareFailed);
            }
        });
}

// Reports an output as running or not. A change to Starting or Stopping is left out, since the
// state that follows is reported in its turn; an initial report must say something, so it uses the
// settled state instead.
void CommittedStateObserver::ObserveOutput(const Output::OutputSessionSnapshot& snapshot, bool initial)
{
    Output::OutputSessionState state = snapshot.state;
    if (state == Output::OutputSessionState::Starting || state == Output::OutputSessionState::Stopping)
    {
        if (!initial)
        {
            return;
        }
        state = snapshot.settledState;
    }
    StateFactKind kind = StateFactKind::OtherOutputRunning;
    if (snapshot.kind == Output::OutputDestinationKind::Recording)
    {
        kind = StateFactKind::RecordingRunning;
    }
    else if (snapshot.kind == Output::OutputDestinationKind::Streaming)
    {
        kind = StateFactKind::StreamingRunning;
    }
    ObserveValue(kind, snapshot.sessionId, StateFactBoolean(OutputRunning(state)), {}, initial);
}

void CommittedStateObserver::ObserveVirtualCamera(const VirtualCamera::VirtualCameraPublisherSnapshot& snapshot,
                                                  bool initial)
{
    std::uint32_t state = snapshot.state;
    if (state == VirtualCamera::kVirtualCameraStarting || state == VirtualCamera::kVirtualCameraStopping)
    {
        if (!initial)
        {
            return;
        }
        state = snapshot.settledState;
    }
    // Shares its kind with other outputs, so the prefix marks the key: slot 2 becomes
    // "VirtualCamera:2". A layout id, if present, adds a second record scoped to that layout.
    ObserveValue(StateFactKind::OtherOutputRunning, L"VirtualCamera:" + std::to_wstring(snapshot.slot),
                 StateFactBoolean(state == VirtualCamera::kVirtualCameraPublishing), snapshot.layoutId, initial);
}

// Reports whether a recorder is recording and, for the primary one, whether replay is live. The
// live fact is sent even while the recorder starts or stops, when the recording fact is held back.
void CommittedStateObserver::ObserveReplayRecorder(bool primary, std::uint32_t recorderState,
                                                   std::uint32_t settledState, bool live, const std::wstring& layoutId,
                                                   bool initial)
{
    std::uint32_t state = recorderState;
    const bool transitional = state == Replay::kReplayRecorderStarting || state == Replay::kReplayRecorderStopping;
    // An initial report takes the settled state in every case, not just during a transition.
    if (initial)
    {
        state = settledState;
    }
    if (initial || !transitional)
    {
        ObserveValue(StateFactKind::ReplayRecording, primary ? L"Replay" : L"InstantReplay",
                     StateFactBoolean(state == Replay::kReplayRecorderRecording), layoutId, initial);
    }
    if (primary)
    {
        ObserveValue(StateFactKind::ReplayLive, L"Replay", StateFactBoolean(live), {}, initial);
    }
}

// Sends three separate reports, so each is delivered, refused or logged on its own. A channel
// other than A is reported as ChannelB.
void CommittedStateObserver::ObserveReplayPlayback(const Replay::ReplayPlaybackControlState& state, bool initial)
{
    const std::wstring key = state.channel == Replay::ReplayChannelId::A ? L"ChannelA" : L"ChannelB";
    ObserveValue(StateFactKind::ReplayChannelOnProgram, key, StateFactBoolean(state.is_program), {}, initial);
    ObserveValue(StateFactKind::ReplayChannelPlayback, key, Replay::ReplayPlaybackChannelStateText(state.state), {},
                 initial);
    ObserveValue(StateFactKind::ReplayChannelSpeed, key, std::to_wstring(state.speed_percent), {}, initial);
}

void CommittedStateObserver::ObserveSourcePlayback(const std::wstring& sourceId, std::uint32_t playbackState,
                                                   bool initial)
{
    Run(
        [this, sourceId, playbackState, initial]
        {
            // Calls the locked form directly, inside its own Run, so that a failure is logged with
            // the source message instead of the general one.
            ObserveValueLocked(StateFactKind::SourcePlayback, sourceId, SourcePlaybackText(playbackState), {}, initial,
                               kSourcePrepareFailed);
        });
}

// Goes to the scheduler only; the registered callback receives no batch for it.
void CommittedStateObserver::ObserveApplicationEvent(const std::wstring& name)
{
    Run(
        [this, name]
        {
            try
            {
                if (const std::shared_ptr<TriggerStateListener> scheduler = SchedulerLocked())
                {
                    scheduler->ObserveApplicationEvent(name);
                }
            }
            catch (...)
            {
                Log(L"Triggers", L"An application event could not be queued.");
            }
        });
}

void CommittedStateObserver::Run(std::function<void()> work)
{
    // Only the marked thread can find its own id here, so the test needs no lock. It already holds
    // the mutex, and its work waits in the queue in order of arrival.
    if (reportingThread_.load() == std::this_thread::get_id())
    {
        pending_.push_back(std::move(work));
        return;
    }
    std::lock_guard lock(mutex_);
    reportingThread_.store(std::this_thread::get_id());
    try
    {
        // Closed is tested under the mutex, so work that waited while another thread closed the
        // observer is dropped.
        if (!closed_)
        {
            work();
        }
        DrainPendingLocked();
    }
    catch (...)
    {
        // Without this cleanup the thread would stay marked, and its later reports would be queued
        // without anyone draining them. The queued work is dropped and the exception goes on to
        // the caller.
        pending_.clear();
        reportingThread_.store({});
        throw;
    }
    reportingThread_.store({});
}

// Hands one batch to the callback and returns whether it was accepted. An exception from the
// callback passes to the caller, which skips the drain here and leaves it to Run or Register.
bool CommittedStateObserver::DeliverLocked(std::span<const StateFact> batch, const std::wstring& context)
{
    bool accepted = false;
    {
        // The host may replace its registration from another report queued meanwhile;
        // this batch goes to the callback it was prepared for.
        const StateFactBatchSink deliver = registration_.deliver;
        if (deliver)
        {
            accepted = deliver(batch, context);
        }
    }
    // Reports the callback made during this batch run now, before the caller sends its next batch.
    // The result was taken before, so they cannot change it.
    DrainPendingLocked();
    return accepted;
}

void CommittedStateObserver::DrainPendingLocked()
{
    // Queued work can deliver and so come back here. Returning leaves the outer loop to go on,
    // which keeps the order: if A runs with B waiting and its delivery queues C, B still runs
    // before C.
    if (draining_)
    {
        return;
    }
    draining_ = true;
    while (!pending_.empty())
    {
        // Moved out and removed before it runs, because running it may add to pending_.
        std::function<void()> next = std::move(pending_.front());
        pending_.pop_front();
        try
        {
            // Tested for each item, as one of the earlier ones may have been a queued Close.
            if (!closed_)
            {
                next();
            }
        }
        catch (...)
        {
            // One failing item is logged and the rest still run.
            Log(L"Signal", kPrepareFailed);
        }
    }
    draining_ = false;
}

std::shared_ptr<TriggerStateListener> CommittedStateObserver::SchedulerLocked() const
{
    // Gives null once the scheduler is gone. Otherwise the returned pointer keeps it alive for the
    // length of the caller's report.
    return scheduler_.lock();
}

} // namespace Orvex::Native::Runtime
