// The automatic switcher at run time: the plan, the start, the worker that plays the
// plan on its own thread, and the status the host reads as JSON.

#include "runtime/session/transitions/AutoSwitcherRuntime.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionRecordHelpers.h"
#include "runtime/session/transitions/TransitionResolution.h"
#include "runtime/session/triggers/TriggerScheduler.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace Orvex::Native::Runtime
{
namespace
{

using Clock = std::chrono::steady_clock;

// Toggles a playback source between playing and paused.
constexpr std::uint32_t kTogglePlayPauseCommand = 100;

// Every early refusal in this file goes through here, so the text a caller gets is always looked
// up by key through UiMessage, while the code tells it which kind of refusal it was.
RuntimeResult Refused(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// Works for overlay and underlay channels alike, which only need collection_id, display_order and
// id. The result points into the passed vector, so it must not outlive the snapshot. It is null
// when the collection has no channel.
template <typename Channel>
const Channel* FirstChannel(const std::vector<Channel>& channels, const std::wstring& collection)
{
    const Channel* first = nullptr;
    for (const Channel& channel : channels)
    {
        // The id breaks ties, which makes the choice independent of the vector's order: channels
        // "c" (order 2), "b" (order 1) and "a" (order 1) give "a".
        if (channel.collection_id == collection &&
            (first == nullptr || channel.display_order < first->display_order ||
             (channel.display_order == first->display_order && channel.id < first->id)))
        {
            first = &channel;
        }
    }
    return first;
}

// A system-managed single-source scene plays out as long as its media: the first
// enabled item whose source is a video or audio file decides the step's length.
std::wstring MediaSourceOfScene(const Core::DomainSnapshot& domain, const Core::SceneRecord& scene)
{
    // An empty result tells the worker to time the step by the item's own duration instead of
    // following a player.
    if (!scene.managed_by_system || scene.scene_type != Core::kSceneTypeSingleSource)
    {
        return {};
    }
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        if (item.scene_id != scene.id || !item.is_enabled)
        {
            continue;
        }
        const auto source =
            std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                         [&](const Core::SourceDefinitionRecord& record) { return record.id == item.source_id; });
        // An item whose source is missing or is not a playback source does not end the search; the
        // next enabled item of the scene is tried, in the order the snapshot lists them.
        if (source != domain.source_definitions.end() &&
            (source->provider_key == Media::Sources::Playback::kFilePlaybackSourceProviderKey ||
             source->provider_key == Media::Sources::Playback::kAudioPlaybackSourceProviderKey))
        {
            return source->id;
        }
    }
    return {};
}

} // namespace

// Resolves a saved switcher against one snapshot into a self-contained plan, so the worker never
// has to look items up again. Nothing is changed in the domain. The plan is reset first and filled
// as the checks pass, so after a failed result it may hold a partial list and must be thrown away.
RuntimeResult BuildAutoSwitcherRuntimePlan(const Core::DomainSnapshot& domain, const std::wstring& id,
                                           const std::wstring& startItemId, const std::wstring& collectionView,
                                           AutoSwitcherRuntimePlan& plan)
{
    plan = AutoSwitcherRuntimePlan{};
    const auto collection = std::find_if(domain.collections.begin(), domain.collections.end(),
                                         [](const Core::CollectionRecord& record) { return record.is_active; });
    const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                     [](const Core::LayoutRecord& record) { return record.is_active; });
    if (collection == domain.collections.end() || layout == domain.layouts.end())
    {
        return Refused(RuntimeCode::NotFound, L"native.7035d25de2fe581a");
    }
    // An empty id means the first switcher listed for the active collection. A given id is
    // searched over all collections, which lets the check below answer "wrong collection" rather
    // than "not found".
    const Core::AutoSwitcherRecord* switcher = nullptr;
    for (const Core::AutoSwitcherRecord& record : domain.auto_switchers)
    {
        if (id.empty() ? record.collection_id == collection->id : record.id == id)
        {
            switcher = &record;
            break;
        }
    }
    if (switcher == nullptr)
    {
        return Refused(RuntimeCode::NotFound, id.empty() ? L"native.588fb49f9a79885b" : L"native.69d57058b1751598");
    }
    // A caller that passes the collection it is showing is refused when that is no longer the
    // active one; an empty collectionView skips this test.
    if (switcher->collection_id != collection->id || (!collectionView.empty() && collectionView != collection->id))
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.636ecce20e5af449");
    }
    plan.switcherId = switcher->id;
    plan.switcherName = switcher->name;
    plan.collectionId = collection->id;
    plan.layoutId = layout->id;
    plan.loop = switcher->loop;
    plan.startFromSelected = switcher->start_from_selected;
    plan.clearOverlay = switcher->clear_overlay;
    plan.clearUnderlay = switcher->clear_underlay;

    // The sort runs on a copy because the snapshot is shared and constant. Equal display_order
    // values fall back to the id, so the same data gives the same sequence on each run.
    std::vector<Core::AutoSwitcherItemRecord> items = switcher->items;
    std::stable_sort(items.begin(), items.end(),
                     [](const Core::AutoSwitcherItemRecord& left, const Core::AutoSwitcherItemRecord& right) {
                         return left.display_order != right.display_order ? left.display_order < right.display_order
                                                                          : left.id < right.id;
                     });
    for (const Core::AutoSwitcherItemRecord& item : items)
    {
        // Disabled items are dropped before any validation, so one that points to a deleted scene
        // does not keep the switcher from starting. One enabled item that fails a check refuses
        // the whole plan.
        if (!item.is_enabled)
        {
            continue;
        }
        // The worker treats 0 as a transition to Program, 1 as Preview only, 2 as an overlay
        // channel and 3 as an underlay channel. A new value needs a branch both here and in
        // RunAutoSwitcherWorker.
        if (item.display_type < 0 || item.display_type > 3)
        {
            return Refused(RuntimeCode::InvalidArgument, L"native.f11e63a6d227f032");
        }
        const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(),
                                        [&](const Core::SceneRecord& record) { return record.id == item.scene_id; });
        if (scene == domain.scenes.end())
        {
            return Refused(RuntimeCode::NotFound, L"native.62c58561995f5c47");
        }
        // Comparing the scene with both the active collection and the active layout also catches a
        // layout that belongs to another collection.
        if (scene->collection_id != collection->id || scene->collection_id != layout->collection_id)
        {
            return Refused(RuntimeCode::InvalidArgument, L"native.0c3e06a17e95447d");
        }
        AutoSwitcherRuntimeItem step;
        step.itemId = item.id;
        step.sceneId = scene->id;
        step.sceneName = scene->name;
        step.transition.scope = L"auto-switcher:" + item.id;
        // Negative times are raised to 0 before the cast. Without that, -1 would turn into
        // 4294967295 ms, a wait of about 49 days.
        step.waitMilliseconds =
            item.starting_position_enabled ? static_cast<std::uint32_t>(std::max(item.starting_position_ms, 0)) : 0u;
        step.holdMilliseconds = static_cast<std::uint32_t>(std::max(item.duration_ms, 0));
        step.displayType = item.display_type;
        step.mediaSourceId = MediaSourceOfScene(domain, *scene);
        if (item.display_type == 3)
        {
            // An underlay scene keeps the channel it is assigned to, whether or not that
            // assignment is active now. Only a scene without any assignment falls back to the
            // collection's first channel.
            const auto assigned = std::find_if(
                domain.underlay_scene_channel_assignments.begin(), domain.underlay_scene_channel_assignments.end(),
                [&](const Core::SceneChannelAssignmentRecord& row)
                { return row.collection_id == collection->id && row.scene_id == scene->id; });
            if (assigned != domain.underlay_scene_channel_assignments.end())
            {
                // An assignment row can name a channel that the collection no longer has, so the
                // channel is looked up before the step relies on it.
                const bool known = std::any_of(domain.underlay_channels.begin(), domain.underlay_channels.end(),
                                               [&](const Core::UnderlayChannelRecord& channel) {
                                                   return channel.collection_id == collection->id &&
                                                          channel.channel_id == assigned->channel_id;
                                               });
                if (!known)
                {
                    return Refused(RuntimeCode::NotFound, L"native.841faf634ae7029f");
                }
                step.channelId = assigned->channel_id;
            }
            else if (const auto* channel = FirstChannel(domain.underlay_channels, collection->id); channel != nullptr)
            {
                step.channelId = channel->channel_id;
            }
            else
            {
                return Refused(RuntimeCode::NotFound, L"native.9f15683eaf8f85e1");
            }
        }
        else if (item.display_type == 2)
        {
            // Unlike underlays, overlay steps do not consult existing assignments: they take the
            // first channel of the collection.
            const auto* channel = FirstChannel(domain.overlay_channels, collection->id);
            if (channel == nullptr)
            {
                return Refused(RuntimeCode::NotFound, L"native.4fc5fd49f503a23d");
            }
            step.channelId = channel->channel_id;
        }
        else if (item.display_type == 0)
        {
            // ApplyTransitionRecord writes into the whole transition, so the scope is saved and
            // put back. The step then carries its own "auto-switcher:" scope whatever the record
            // brought along.
            const std::wstring scope = step.transition.scope;
            if (RuntimeResult applied = ApplyTransitionRecord(
                    TransitionOverrideAsTransitionRecord(item.transition, item.id), step.transition);
                applied.Failed())
            {
                return applied;
            }
            step.transition.scope = scope;
        }
        plan.steps.push_back(std::move(step));
    }
    if (plan.steps.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Auto Switcher requires at least one enabled scene item.");
    }
    // The start index counts enabled steps, not saved items. With items A, B (disabled) and C,
    // starting at C gives index 1, and starting at B is refused because B never became a step.
    // Without a start item the index keeps the plan's default.
    if (!startItemId.empty())
    {
        const auto start =
            std::find_if(plan.steps.begin(), plan.steps.end(),
                         [&](const AutoSwitcherRuntimeItem& step) { return step.itemId == startItemId; });
        if (start == plan.steps.end())
        {
            return Refused(RuntimeCode::InvalidArgument, L"native.b48af92ba01d1343");
        }
        plan.startIndex = static_cast<std::uint64_t>(start - plan.steps.begin());
    }
    return RuntimeOk();
}

// Starts without a gate, so the worker goes from the first scene straight into its hold and does
// not wait for an output.
RuntimeResult ApplicationSession::StartAutoSwitcher(const std::wstring& id, const std::wstring& startItemId,
                                                    const std::wstring& collectionView)
{
    return StartAutoSwitcher(id, startItemId, nullptr, collectionView);
}

// Starts a run in a fixed order: check the session, build the new plan, stop the old run, reset
// the shared state, then launch the worker. As the plan comes before the stop, a request that
// cannot be planned leaves a running switcher untouched. autoSwitcherMutex serialises starts, and
// sessionStateMutex is taken inside it, so code that holds sessionStateMutex must not call in
// here.
RuntimeResult ApplicationSession::StartAutoSwitcher(const std::wstring& id, const std::wstring& startItemId,
                                                    std::shared_ptr<OutputAutoSwitcherStartGate> gate,
                                                    const std::wstring& collectionView)
{
    std::lock_guard control(autoSwitcherMutex);
    Core::CoreSession* core = CoreSession();
    if (core == nullptr || GraphicsSession() == nullptr || AudioGraph() == nullptr)
    {
        return Refused(RuntimeCode::Failed, L"native.5a6ab96466969a0c");
    }
    if (IsDestroying())
    {
        return Refused(RuntimeCode::Closing, L"native.ApplicationSession.3bc2e01eac20");
    }
    // The worker can reach this call itself, for example through something its own events set off.
    // Replacing the run means waiting for the worker to end, which a thread cannot do for itself.
    if (autoSwitcherWorker.joinable() && autoSwitcherWorker.get_id() == std::this_thread::get_id())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.b093a9f61036b2e9");
    }
    auto plan = std::make_shared<AutoSwitcherRuntimePlan>();
    {
        // The snapshot is held only for this block; the plan copies what it needs. If there is no
        // committed state, the empty domain makes the builder answer that no active collection was
        // found.
        const std::shared_ptr<const Core::DomainSnapshot> state = core->AcquireDomainState();
        const Core::DomainSnapshot none;
        if (RuntimeResult built =
                BuildAutoSwitcherRuntimePlan(state ? *state : none, id, startItemId, collectionView, *plan);
            built.Failed())
        {
            return built;
        }
    }
    // Preview steps need Studio Mode, so a plan with such a step is refused up front rather than
    // failing halfway. The worker tests it again at each Preview step, since the mode can be
    // switched off later.
    if (!core->StudioTransitionState().enabled &&
        std::any_of(plan->steps.begin(), plan->steps.end(),
                    [](const AutoSwitcherRuntimeItem& step) { return step.displayType == 1; }))
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.833b036f7d34c33b");
    }
    // The old worker has to be joined by now: assigning a new std::thread over one that is still
    // joinable ends the process.
    if (RuntimeResult stopped = StopAutoSwitcher(false); stopped.Failed())
    {
        return stopped;
    }
    // Stopping the old run can take time, and the session may have begun to close meanwhile, so
    // the earlier test is repeated before a new thread is created.
    if (IsDestroying())
    {
        return Refused(RuntimeCode::Closing, L"native.ApplicationSession.204e6135511d");
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard state(sessionStateMutex);
        // The generation identifies the run. A worker or gate that still carries an older number
        // can see that it was replaced and leaves the new run's state alone. The gate gets its
        // number under the same lock, before the worker exists.
        generation = ++autoSwitcher.runGeneration;
        if (gate)
        {
            gate->generation = generation;
        }
        autoSwitcher.running = true;
        autoSwitcher.stopRequested = false;
        autoSwitcher.hostStopRequested = false;
        autoSwitcher.hold = false;
        // The state values used here are 0 for a graceful stop, 1 for a run in progress, 2 for a
        // completed sequence and 3 for a failure; the host reads them from the status JSON.
        autoSwitcher.state = 1;
        autoSwitcher.collectionId = plan->collectionId;
        autoSwitcher.statusText = L"Starting Auto Switcher.";
        autoSwitcherRun = AutoSwitcherRunDetails{};
        autoSwitcherRun.switcherId = plan->switcherId;
        autoSwitcherRun.switcherName = plan->switcherName;
        autoSwitcherRun.itemIndex = plan->startIndex;
        autoSwitcherRun.itemCount = plan->steps.size();
        autoSwitcherRun.phaseStart = Clock::now();
    }
    // The running flag is announced before the thread starts. Done afterwards, a worker that ends
    // at once could have its "not running" overwritten by this call.
    SetAutoSwitcherRunning(true);
    // The run reports under the trigger chain of whoever started it.
    autoSwitcherWorker = std::thread(
        [this, plan, generation, gate, chain = Triggers::TriggerScheduler::CaptureContext()]
        {
            const Triggers::TriggerScheduler::ContextScope scope(chain);
            RunAutoSwitcherWorker(plan, generation, gate);
        });
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return MakeResult(RuntimeCode::Success, UiMessage(L"native.62623356c930b791"));
}

// Plays the plan on the worker thread. Each pass checks that the plan still fits the workspace,
// shows one step, passes the gate on the start step, then holds or follows the media. The helpers
// report trouble by returning false, and the loop then either turns to the final step or leaves.
// The plan is constant, so edits to the saved items take effect only with the next start.
void ApplicationSession::RunAutoSwitcherWorker(std::shared_ptr<const AutoSwitcherRuntimePlan> plan,
                                               std::uint64_t generation,
                                               std::shared_ptr<OutputAutoSwitcherStartGate> gate)
{
    // Set once a finish request has been taken up. From then on the loop jumps to the last step,
    // skips its waits and ends after showing it.
    bool stopping = false;
    // Under sessionStateMutex: whether this run may go on at all.
    const auto current = [&] { return autoSwitcher.runGeneration == generation && autoSwitcher.running; };
    const auto finishRequested = [&] { return current() && autoSwitcher.hostStopRequested; };
    // Waits `ms`; false as soon as the run is stopped, replaced, or asked to finish
    // while this worker is not finishing yet.
    const auto wait = [&](std::uint32_t ms)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock lock(sessionStateMutex);
        while (true)
        {
            // Stop conditions are tested before the clock, so a stop wins over a wait that has
            // just run out. It also makes wait(0) a plain test for "may this run go on", which the
            // worker uses between its steps.
            if (!current() || autoSwitcher.stopRequested || (autoSwitcher.hostStopRequested && !stopping) ||
                IsDestroying())
            {
                return false;
            }
            if (Clock::now() >= until)
            {
                return true;
            }
            // The loop around this call deals with spurious wake-ups and with notifications meant
            // for someone else: each one only leads to a new look at the conditions and the same
            // end time.
            autoSwitcherWake.wait_until(lock, until);
        }
    };
    // Writes the end of the run once for whoever detects it. Callers must return or short-circuit
    // afterwards, because a second call in the same generation would replace the first text.
    const auto finish = [&](std::uint32_t state, const std::wstring& text)
    {
        {
            std::lock_guard lock(sessionStateMutex);
            // A replaced worker must not mark its successor as stopped, nor raise events in its
            // name.
            if (autoSwitcher.runGeneration != generation)
            {
                return;
            }
            autoSwitcher.running = false;
            autoSwitcher.state = state;
            autoSwitcher.statusText = text;
            autoSwitcherRun.durationMilliseconds = 0;
            autoSwitcherRun.followingMedia = false;
        }
        // The flag, the observer and the host event are all reached without sessionStateMutex, so
        // a listener may ask for the switcher status from within its callback.
        SetAutoSwitcherRunning(false);
        // A graceful stop ends with state 0; the stop itself reports that.
        if (state == 2)
        {
            StateObserver()->ObserveApplicationEvent(L"switcher.completed");
        }
        else if (state != 0)
        {
            StateObserver()->ObserveApplicationEvent(L"switcher.failed");
        }
        autoSwitcherWake.notify_all();
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    };
    // Turns a failed result into the end of the run with a message for the user. It returns a bool
    // so that calls can be chained with &&, and a failure then keeps the later ones from running.
    const auto check = [&](const RuntimeResult& status, const wchar_t* message)
    {
        if (status.Succeeded())
        {
            return true;
        }
        finish(3, message);
        return false;
    };
    const auto waitTransitionIdle = [&]
    {
        // A transition that is still active after 65 s ends the run; otherwise a stuck one would
        // hold the worker for good. The state is polled every 10 ms, and a stop request cuts each
        // of those pauses short.
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(65);
        while (true)
        {
            Core::CoreSession* core = CoreSession();
            if (core == nullptr || !core->StudioTransitionState().active)
            {
                return wait(0);
            }
            if (Clock::now() >= giveUp)
            {
                finish(3, L"The scene transition did not finish. Stop the transition and try again.");
                return false;
            }
            if (!wait(10))
            {
                return false;
            }
        }
    };
    // After a failed check or an interrupted wait: go on only to finish.
    const auto resume = [&]
    {
        // A false result means the worker has to leave. True is possible only the first time a
        // finish request interrupts it, and the caller then goes back to the top of the loop,
        // where stopping is set.
        if (stopping)
        {
            return false;
        }
        std::lock_guard lock(sessionStateMutex);
        return finishRequested();
    };

    // The media's length and position stand in for the hold while it plays; a source
    // that reports nothing usable for 10 s is given up.
    const auto followMedia = [&](const std::wstring& sourceId)
    {
        constexpr auto kPatience = std::chrono::seconds(10);
        Clock::time_point deadline = Clock::now() + kPatience;
        bool seenActive = false;
        // Each round starts with a stop test. The function returns nothing, so the caller learns
        // from the shared state whether the media ended, the run failed or someone asked for a
        // stop.
        while (wait(0))
        {
            Providers::SourceProviderCatalog* catalog = SourceProviders();
            const std::shared_ptr<Providers::SourceProviderSession> provider =
                catalog != nullptr ? catalog->FindSession(sourceId) : nullptr;
            Providers::SourceProviderPlaybackSnapshot playback;
            if (provider != nullptr && provider->TryGetPlaybackSnapshot(playback) && playback.available)
            {
                if (playback.state == Providers::kPlaybackFailed)
                {
                    finish(3, UiMessage(L"native.027f3239a5c96823.ApplicationSession.context1"));
                    return;
                }
                if (playback.durationNanoseconds > 0)
                {
                    // Each usable report renews the 10 s, so a 90 s clip paused at 30 s is waited
                    // for as long as it stays paused. A source that is available but reports no
                    // length does not renew it and runs into the deadline.
                    deadline = Clock::now() + kPatience;
                    const std::int64_t durationMs = playback.durationNanoseconds / 1000000;
                    // The status holds 32-bit milliseconds, so the length is capped at the largest
                    // value that fits and the position is kept between 0 and that length. A
                    // position of -5 ms shows as 0.
                    const auto duration = static_cast<std::uint32_t>(std::min<std::int64_t>(durationMs, 0xFFFFFFFFll));
                    const auto position = static_cast<std::uint32_t>(
                        std::clamp<std::int64_t>(playback.positionNanoseconds / 1000000, 0, duration));
                    {
                        std::lock_guard lock(sessionStateMutex);
                        autoSwitcherRun.followingMedia = true;
                        autoSwitcherRun.durationMilliseconds = duration;
                        autoSwitcherRun.frozenElapsedMilliseconds = position;
                    }
                    // "Stopped" counts as the end only after the media was seen playing or paused,
                    // because a player that has not begun yet can report the same state. A
                    // position at or past the length ends the step even if the player never
                    // reports "ended".
                    if (playback.state == Providers::kPlaybackEnded ||
                        (playback.state == Providers::kPlaybackStopped && seenActive) ||
                        playback.positionNanoseconds >= playback.durationNanoseconds)
                    {
                        return;
                    }
                }
                seenActive = seenActive || playback.state == Providers::kPlaybackPlaying ||
                             playback.state == Providers::kPlaybackPaused;
            }
            if (Clock::now() >= deadline)
            {
                finish(3, UiMessage(L"native.027f3239a5c96823.ApplicationSession.context2"));
                return;
            }
            if (!wait(25))
            {
                return;
            }
        }
    };

    // Before the gate opens: waits until the media source can show a picture and holds
    // it paused; `paused` is the session it paused. False when the run may not go on.
    const auto prepareMediaForOutput =
        [&](const std::wstring& sourceId, std::shared_ptr<Providers::SourceProviderSession>& paused)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (wait(0))
        {
            Providers::SourceProviderCatalog* catalog = SourceProviders();
            const std::shared_ptr<Providers::SourceProviderSession> provider =
                catalog != nullptr ? catalog->FindSession(sourceId) : nullptr;
            if (provider != nullptr)
            {
                Graphics::GraphicsSession* graphics = GraphicsSession();
                // Only video files have to show a recent frame; an audio file is ready as soon as
                // its playback can be read.
                const bool pictureDue =
                    provider->Snapshot().providerKey == Media::Sources::Playback::kFilePlaybackSourceProviderKey &&
                    (graphics == nullptr || !graphics->HasRecentSourceVideoFrame(sourceId, 1000));
                Providers::SourceProviderPlaybackSnapshot playback;
                if (!pictureDue && provider->TryGetPlaybackSnapshot(playback) && playback.available)
                {
                    // A source that is not playing is left alone and `paused` stays empty, so the
                    // caller later resumes only what was paused here.
                    if (playback.state == Providers::kPlaybackPlaying)
                    {
                        Providers::SourceProviderCommand toggle;
                        toggle.kind = kTogglePlayPauseCommand;
                        if (provider->ExecuteCommand(toggle).Failed())
                        {
                            finish(3, UiMessage(L"native.output.intro.prepare.pauseFailed"));
                            return false;
                        }
                        paused = provider;
                    }
                    return true;
                }
            }
            if (Clock::now() >= deadline)
            {
                finish(3, UiMessage(L"native.output.intro.prepare.notReady"));
                return false;
            }
            if (!wait(10))
            {
                return false;
            }
        }
        return false;
    };

    StateObserver()->ObserveApplicationEvent(L"switcher.started");
    const std::uint64_t count = plan->steps.size();
    std::uint64_t position = plan->startIndex;
    while (true)
    {
        {
            std::lock_guard lock(sessionStateMutex);
            if (!IsDestroying() && finishRequested() && !stopping)
            {
                // The plan builder rejects an empty list, so count is at least 1 and this cannot
                // wrap below zero. A finish request in step 2 of 5 moves to index 4, the closing
                // scene.
                position = count - 1;
                stopping = true;
            }
        }
        if (!wait(0))
        {
            if (resume())
            {
                continue;
            }
            return;
        }
        // After the last step a looping plan goes on at 0, not at the start index. With three
        // steps and a start at index 1 the order is 1, 2, 0, 1, 2 and so on.
        if (position >= count)
        {
            if (!plan->loop)
            {
                finish(2, L"Auto Switcher completed.");
                return;
            }
            position = 0;
        }
        const AutoSwitcherRuntimeItem& step = plan->steps[static_cast<std::size_t>(position)];
        Core::CoreSession* core = CoreSession();
        {
            // The workspace can be edited between two steps, so each pass looks again. The layout
            // only has to exist, while the collection must still be the active one. Passing this
            // test also proves that core is not null, which the code below relies on.
            const std::shared_ptr<const Core::DomainSnapshot> state =
                core != nullptr ? core->AcquireDomainState() : std::shared_ptr<const Core::DomainSnapshot>{};
            const bool intact =
                state &&
                std::any_of(state->collections.begin(), state->collections.end(),
                            [&](const Core::CollectionRecord& record)
                            { return record.is_active && record.id == plan->collectionId; }) &&
                std::any_of(state->layouts.begin(), state->layouts.end(),
                            [&](const Core::LayoutRecord& record) { return record.id == plan->layoutId; }) &&
                std::any_of(state->scenes.begin(), state->scenes.end(),
                            [&](const Core::SceneRecord& record) { return record.id == step.sceneId; }) &&
                std::any_of(state->auto_switchers.begin(), state->auto_switchers.end(),
                            [&](const Core::AutoSwitcherRecord& record) { return record.id == plan->switcherId; });
            if (!intact)
            {
                finish(3, L"The Auto Switcher scene or collection changed. Review the sequence before restarting.");
                return;
            }
        }
        const std::uint32_t before = stopping ? 0u : step.waitMilliseconds;
        {
            // The status counts two phases per step, the wait before the scene and the hold after
            // it. Each sets its own length and start time under the lock, so a reader never pairs
            // one phase's length with the other's start.
            std::lock_guard lock(sessionStateMutex);
            autoSwitcherRun.itemIndex = position;
            autoSwitcherRun.currentItemId = step.itemId;
            autoSwitcherRun.followingMedia = false;
            autoSwitcherRun.durationMilliseconds = before;
            autoSwitcherRun.phaseStart = Clock::now();
            autoSwitcher.statusText = before != 0 ? L"Waiting before scene." : L"Preparing scene.";
        }
        bool shown = wait(before);
        if (shown && (plan->clearOverlay || plan->clearUnderlay))
        {
            // The graphics side is refreshed only once the core has cleared the channels, so that
            // it picks up the cleared state.
            shown = check(CompleteCoreOperation(
                              core->ClearActiveSceneChannels(plan->layoutId, plan->clearOverlay, plan->clearUnderlay)),
                          L"Active scene layers could not be cleared. Review the scene channels and try again.") &&
                    check(RefreshGraphicsSceneEditState(), L"The scene layers could not be refreshed.");
        }
        shown = shown && wait(0);
        if (shown && (step.displayType == 2 || step.displayType == 3))
        {
            const bool overlay = step.displayType == 2;
            // This copy is taken after the clearing above, so a scene that was just removed from
            // its channel counts as inactive and gets activated again.
            const Core::DomainSnapshot domain = core->DomainState();
            const auto& panel = overlay ? domain.overlay_panel_scenes : domain.underlay_panel_scenes;
            const bool inPanel =
                std::any_of(panel.begin(), panel.end(),
                            [&](const Core::SceneChannelPanelSceneRecord& row)
                            { return row.collection_id == plan->collectionId && row.scene_id == step.sceneId; });
            // The scene is put into the layout's panel before it is put on a channel, and only if
            // its row is missing there.
            if (!inPanel)
            {
                shown = check(overlay ? AddCoreOverlayPanelScene(plan->layoutId, step.sceneId)
                                      : AddCoreUnderlayPanelScene(plan->layoutId, step.sceneId),
                              L"The scene could not be added to its layer panel.");
            }
            const auto& assignments =
                overlay ? domain.overlay_scene_channel_assignments : domain.underlay_scene_channel_assignments;
            const bool onChannel = std::any_of(assignments.begin(), assignments.end(),
                                               [&](const Core::SceneChannelAssignmentRecord& row)
                                               {
                                                   return row.is_active && row.collection_id == plan->collectionId &&
                                                          row.scene_id == step.sceneId &&
                                                          row.channel_id == step.channelId;
                                               });
            // The overlay call is a toggle, so it must not be made for a scene that is already
            // active on this channel. That matters when the same scene comes up twice or a loop
            // returns to it.
            if (shown && !onChannel)
            {
                shown = check(overlay ? ToggleCoreOverlaySceneChannel(plan->layoutId, step.sceneId, step.channelId)
                                      : AssignCoreUnderlaySceneChannel(plan->layoutId, step.sceneId, step.channelId),
                              L"The scene layer could not be activated. Check its channel and try again.");
            }
        }
        else if (shown)
        {
            // A transition started by the user or by an earlier step may still be running, and the
            // Preview scene is not touched until it is over.
            shown = waitTransitionIdle();
            if (shown && step.displayType == 1 && !core->StudioTransitionState().enabled)
            {
                finish(3, L"Studio Mode was turned off. Enable it before playing Preview items.");
                shown = false;
            }
            shown = shown && check(SetCorePreviewScene(step.sceneId), L"The selected scene is no longer available.");
            if (shown && step.displayType == 0)
            {
                // The command is moved into the call, so it is taken from a copy; the step itself
                // is needed again when the plan loops.
                ResolvedTransitionCommand command = step.transition;
                const double start = command.kind == 1 ? 1.0 : 0.0;
                shown = check(ExecuteResolvedTransition(std::move(command), false, start, {}),
                              L"The scene transition could not start. Review the transition and try again.") &&
                        waitTransitionIdle();
                if (shown)
                {
                    // The end of the transition does not prove that this scene arrived: another
                    // change may have put a different one on Program. The committed state decides,
                    // and a mismatch ends the run instead of fighting over Program.
                    const std::shared_ptr<const Core::DomainSnapshot> after = core->AcquireDomainState();
                    const bool onProgram =
                        after && std::any_of(after->collections.begin(), after->collections.end(),
                                             [&](const Core::CollectionRecord& record)
                                             { return record.is_active && record.program_scene_id == step.sceneId; });
                    if (!onProgram)
                    {
                        finish(3, L"The Program scene changed during the transition. Review the sequence before "
                                  L"restarting.");
                        shown = false;
                    }
                }
            }
        }
        // Only the start step waits for the output. In a looping run outputStarted is still set
        // when that step comes round again, so the wait there passes at once.
        if (shown && gate && position == plan->startIndex)
        {
            // The output goes live on the first scene: a media scene waits paused, so
            // the output sees it from its first frame.
            std::shared_ptr<Providers::SourceProviderSession> paused;
            shown = step.mediaSourceId.empty() || prepareMediaForOutput(step.mediaSourceId, paused);
            bool passed = false;
            if (shown)
            {
                // Setting ready and waiting happen under one lock, so the other side cannot open
                // the gate unnoticed in between. An interruption counts even if the output has
                // started in the same moment.
                std::unique_lock lock(sessionStateMutex);
                gate->ready = true;
                autoSwitcherWake.notify_all();
                const auto interrupted = [&]
                { return !current() || autoSwitcher.stopRequested || autoSwitcher.hostStopRequested || IsDestroying(); };
                autoSwitcherWake.wait(lock, [&] { return gate->outputStarted || interrupted(); });
                passed = gate->outputStarted && !interrupted();
            }
            Providers::SourceProviderPlaybackSnapshot playback;
            // The command is a toggle, so the state is read again first: if someone resumed the
            // media meanwhile, sending it would pause it. This also runs when the gate was not
            // passed, so the source is not left paused.
            if (paused && paused->TryGetPlaybackSnapshot(playback) && playback.available &&
                playback.state == Providers::kPlaybackPaused)
            {
                Providers::SourceProviderCommand toggle;
                toggle.kind = kTogglePlayPauseCommand;
                // A failed resume is reported only if the run was going on; after an interruption
                // the reason already on record stays.
                if (paused->ExecuteCommand(toggle).Failed() && passed)
                {
                    finish(3, UiMessage(L"native.output.intro.prepare.resumeFailed"));
                    passed = false;
                }
            }
            shown = passed;
        }
        // Every failed or interrupted part of the step ends up here. A finish request leads back
        // to the top for the closing scene; anything else ends the thread, as the status has been
        // or will be written elsewhere.
        if (!shown)
        {
            if (resume())
            {
                continue;
            }
            return;
        }
        // The closing scene gets no hold: once it is shown, the graceful stop is complete and ends
        // with state 0.
        if (stopping)
        {
            finish(0, UiMessage(L"native.0a0805a020e1bf86"));
            return;
        }
        {
            std::lock_guard lock(sessionStateMutex);
            autoSwitcherRun.durationMilliseconds = step.holdMilliseconds;
            autoSwitcherRun.phaseStart = Clock::now();
            autoSwitcher.statusText = L"Playing scene.";
        }
        // Without media the hold is a plain wait, and the position advances only when it ran its
        // full length. An interruption by a finish request goes back to the top, which picks the
        // last step.
        if (step.mediaSourceId.empty())
        {
            if (wait(step.holdMilliseconds))
            {
                ++position;
                continue;
            }
            if (!resume())
            {
                return;
            }
            continue;
        }
        followMedia(step.mediaSourceId);
        {
            // A finish request is looked for before the general stop test, because wait(0) is
            // false for it too and the worker would leave without showing the closing scene.
            std::lock_guard lock(sessionStateMutex);
            if (finishRequested())
            {
                continue;
            }
        }
        if (!wait(0))
        {
            return;
        }
        ++position;
    }
}

// Called by the side that starts the output. It blocks until the worker has the first scene ready,
// the run is lost or the caller cancels. Success only means that the scene stands ready: the
// worker stays at the gate until ReleaseOutputAutoSwitcherStartGate or a stop.
RuntimeResult ApplicationSession::WaitOutputAutoSwitcherStartGate(
    const std::shared_ptr<OutputAutoSwitcherStartGate>& gate, const std::function<bool()>& cancelled)
{
    // Under sessionStateMutex: the run the gate belongs to has ended or was replaced.
    const auto lost = [&]
    { return IsDestroying() || !autoSwitcher.running || autoSwitcher.runGeneration != gate->generation; };
    const auto lostResult = [&]
    {
        // The run's own status text is the better answer, as it names the step that failed; the
        // general message is used only when there is none.
        return autoSwitcher.statusText.empty() ? Refused(RuntimeCode::TimedOut, L"native.output.start.admissionCanceled")
                                               : MakeResult(RuntimeCode::TimedOut, autoSwitcher.statusText);
    };
    while (true)
    {
        {
            std::unique_lock lock(sessionStateMutex);
            if (gate->ready)
            {
                break;
            }
            // A stop under way writes its status text once the worker has gone: the
            // answer waits for it.
            if (lost() && !autoSwitcher.stopRequested)
            {
                return lostResult();
            }
        }
        // The callback runs with no lock held, and so does the stop that follows, since
        // StopOutputAutoSwitcherOfGate takes sessionStateMutex itself.
        if (cancelled && cancelled())
        {
            StopOutputAutoSwitcherOfGate(gate);
            return Refused(RuntimeCode::TimedOut, L"native.output.start.admissionCanceled");
        }
        std::unique_lock lock(sessionStateMutex);
        // The lock was released for the callback, so the gate and the run are looked at again
        // before sleeping. The sleep is limited to 25 ms because a cancellation does not signal
        // autoSwitcherWake and has to be polled.
        if (!gate->ready && (!lost() || autoSwitcher.stopRequested))
        {
            autoSwitcherWake.wait_for(lock, std::chrono::milliseconds(25));
        }
    }
    // The gate stays ready once it has been set, even if the run ended right after, so the run is
    // tested once more before the caller may go live.
    std::lock_guard lock(sessionStateMutex);
    if (lost() || autoSwitcher.stopRequested || autoSwitcher.hostStopRequested)
    {
        return lostResult();
    }
    return RuntimeOk();
}

void ApplicationSession::ReleaseOutputAutoSwitcherStartGate(const std::shared_ptr<OutputAutoSwitcherStartGate>& gate)
{
    {
        // The flag changes under the mutex the worker tests it with. Without the lock the change
        // could fall between that test and the worker's sleep, and the notification would be lost.
        std::lock_guard lock(sessionStateMutex);
        gate->outputStarted = true;
    }
    autoSwitcherWake.notify_all();
}

void ApplicationSession::StopOutputAutoSwitcherOfGate(const std::shared_ptr<OutputAutoSwitcherStartGate>& gate)
{
    bool same = false;
    {
        std::lock_guard lock(sessionStateMutex);
        // A gate left over from an earlier run must not stop the one that replaced it. The lock
        // ends with this block because the worker needs it to notice the stop and to leave.
        same = autoSwitcher.running && autoSwitcher.runGeneration == gate->generation;
    }
    if (same)
    {
        (void)StopAutoSwitcher(false);
    }
}

// All values are read under one lock, so index, text and times belong to the same moment. The JSON
// is built as UTF-8 and converted after the lock is released.
RuntimeResult ApplicationSession::GetAutoSwitcherStatus(std::wstring& text) const
{
    std::string json = "{";
    {
        std::lock_guard lock(sessionStateMutex);
        std::uint32_t elapsed = 0;
        // While media is followed, the position stored by the worker is the elapsed time, so it
        // stands still when the player is paused. Otherwise the time since the phase began is
        // used: 7200 ms into a 5000 ms hold is reported as 5000.
        if (autoSwitcherRun.followingMedia)
        {
            elapsed = autoSwitcherRun.frozenElapsedMilliseconds;
        }
        else if (autoSwitcher.running && autoSwitcherRun.durationMilliseconds != 0)
        {
            const auto since =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - autoSwitcherRun.phaseStart)
                    .count();
            elapsed =
                since <= 0
                    ? 0u
                    : static_cast<std::uint32_t>(std::min<std::int64_t>(since, autoSwitcherRun.durationMilliseconds));
        }
        // Ending a run sets the duration to 0, so this also brings the elapsed time back to 0 once
        // nothing is playing.
        elapsed = std::min(elapsed, autoSwitcherRun.durationMilliseconds);
        json += "\"state\":" + std::to_string(autoSwitcher.state);
        json += std::string(",\"running\":") + (autoSwitcher.running ? "true" : "false");
        json += ",\"autoSwitcherId\":";
        AppendProjectorJsonString(json, autoSwitcherRun.switcherId);
        json += ",\"collectionId\":";
        AppendProjectorJsonString(json, autoSwitcher.collectionId);
        json += ",\"currentItemId\":";
        AppendProjectorJsonString(json, autoSwitcherRun.currentItemId);
        json += ",\"statusText\":";
        AppendProjectorJsonString(json, autoSwitcher.statusText);
        json += ",\"itemIndex\":" + std::to_string(autoSwitcherRun.itemIndex);
        json += ",\"itemCount\":" + std::to_string(autoSwitcherRun.itemCount);
        json += ",\"durationMilliseconds\":" + std::to_string(autoSwitcherRun.durationMilliseconds);
        json += ",\"elapsedMilliseconds\":" + std::to_string(elapsed);
    }
    json += "}";
    // A failed conversion is thrown, not returned as a result, so callers have to be ready for an
    // exception as well.
    if (!Core::Text::TryUtf8ToWide(json, text))
    {
        throw std::runtime_error("UTF-8 text could not be converted to wide text");
    }
    return RuntimeOk();
}

// Stops the three workers one after the other while the session is being torn down. The first and
// the last stop each have their own try block, so an exception in one does not keep the others
// from being stopped.
void ApplicationSession::StopTransitionRunWorkersNoThrow() noexcept
{
    try
    {
        StopTransitionCompletionWorker();
    }
    catch (...)
    {
        // Destruction goes on; the drain waits for a worker that is still there.
    }
    // This call stands outside the try blocks: in a noexcept function an exception from it would
    // end the process, so it has to stay non-throwing.
    StopBrowserTransitionPreviewWorker();
    try
    {
        (void)StopAutoSwitcher(false);
    }
    catch (...)
    {
        // As above.
    }
}

} // namespace Orvex::Native::Runtime
