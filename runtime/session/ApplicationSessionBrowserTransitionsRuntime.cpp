// Browser-page transitions: one running browser source per runtime key, prepared before
// its transition starts, kept between transitions when its size and settings stay, and
// stopped (or torn down) afterwards. Preparations and stops of one key never overlap.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/AudioPreviewMonitor.h"
#include "runtime/session/BrowserTransitionRuntime.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "runtime/session/transitions/TransitionAudio.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBrowserTransitionKind = 10;
constexpr std::uint32_t kBrowserSourceType = 5;
// Both low bits must be present in the provider's capabilities: 0x1 & 0x3 gives 0x1, which is not
// 0x3, so a provider with just one of them is refused.
constexpr std::uint32_t kVideoAndAudio = 0x3;
constexpr std::uint32_t kMaximumPageEdge = 8192;
constexpr std::uint32_t kReloadCommand = 1;
constexpr std::uint32_t kPageEventCommand = 11;
// With the 10 ms poll below this allows at most about 700 looks at the frame cache before the
// preparation gives up.
constexpr std::chrono::milliseconds kFirstFrameWait{7000};
constexpr std::chrono::milliseconds kFirstFramePoll{10};
constexpr std::chrono::milliseconds kVisibilityPollInterval{50};
// With mixer control on, 0 sends the page to the program only, 1 to the monitor only, and any
// other value to both.
constexpr std::int32_t kMonitorOff = 0;
constexpr std::int32_t kMonitorOnly = 1;
constexpr const wchar_t* kPageName = L"Orvex Browser Transition";

RuntimeResult Failure(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// The status of whatever a creation step raised.
RuntimeResult CreationFailureStatus()
{
    try
    {
        // Rethrows the exception being handled so one place can sort it by type. Call this only
        // from inside a catch block: with no current exception, the bare throw ends the process.
        throw;
    }
    catch (const Graphics::GraphicsException& failure)
    {
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        return TransitionAudioFailureStatus(failure);
    }
    catch (...)
    {
        return Failure(RuntimeCode::Failed, L"native.1a5b28baf33ef13e");
    }
}

// The page has shown a GPU frame, and only GPU frames, to the graphics session.
bool PageHasGpuFrame(const std::vector<Graphics::SourceFrameCacheSourceSnapshot>& cache, const std::wstring& sourceId)
{
    const auto entry = std::find_if(cache.begin(), cache.end(),
                                    [&](const Graphics::SourceFrameCacheSourceSnapshot& source)
                                    { return source.sourceId == sourceId; });
    // A source missing from the cache counts as not ready, and so does one with even a single CPU
    // submission, whatever its last frame was.
    return entry != cache.end() && entry->gpuSubmissions > 0 && entry->cpuSubmissions == 0 &&
           entry->lastFrameKind == Graphics::kCachedFrameGpu;
}

// A source with no session in the catalog counts as not running. The first-frame wait uses this to
// give up early instead of sitting out its whole time limit.
bool PageSessionRunning(const Providers::SourceProviderCatalog& catalog, const std::wstring& sourceId)
{
    for (const Providers::SourceProviderSessionSnapshot& session : catalog.Sessions())
    {
        if (session.sourceId == sourceId)
        {
            return session.state != Providers::SourceProviderSessionState::Closing &&
                   session.state != Providers::SourceProviderSessionState::Closed;
        }
    }
    return false;
}

// The event name travels in secondaryText and its payload in text, for the start and the stop
// event alike.
Providers::SourceProviderCommand PageEvent(const wchar_t* name, std::wstring payload)
{
    Providers::SourceProviderCommand command;
    command.kind = kPageEventCommand;
    command.secondaryText = name;
    command.text = std::move(payload);
    return command;
}

} // namespace

// Takes the binding over by value. When it cannot be destroyed at once it is handed on for later
// destruction, so the caller never has to keep or retry it.
void ApplicationSession::ReleaseBrowserTransitionSource(SourceProviderRuntimeBinding binding) noexcept
{
    if (!TryDestroySourceProviderRuntimeBinding(binding))
    {
        DeferSourceProviderBindingDestruction(std::move(binding));
    }
}

// Finds or builds the page for contextKey, sets its audio, waits for its first GPU frame, sends it
// the start event and then fills in settings for the graphics side. The token written to
// runtimeToken names this one run, so a later stop can tell it from an earlier or newer run on the
// same page.
RuntimeResult ApplicationSession::PrepareBrowserTransitionRuntime(
    const ResolvedTransitionCommand& command, const Core::DomainSnapshot& snapshot,
    Graphics::GraphicsBrowserTransitionSettings& settings, bool audible, bool reloadPage, std::uint64_t& runtimeToken,
    std::uint32_t widthOverride, std::uint32_t heightOverride, const std::wstring& contextKey)
{
    runtimeToken = 0;
    if (command.kind != kBrowserTransitionKind)
    {
        return Failure(RuntimeCode::InvalidArgument, L"native.ac7c57130e67ab9a");
    }
    Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
    Graphics::GraphicsSession* graphics = graphicsSession.get();
    Audio::AudioGraphSession* audio = audioGraphSession.get();
    if (catalog == nullptr || graphics == nullptr || audio == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Browser transition services are unavailable.");
    }
    const Core::LayoutRecord* layout = Core::FindActiveLayout(snapshot);
    if (layout == nullptr || layout->width == 0 || layout->height == 0)
    {
        return Failure(RuntimeCode::NotFound, L"native.cc1f6ef04d67c724");
    }
    const Core::BrowserTransitionSettingsRecord& record = command.browser;
    // Each override works alone: zero takes that edge from the active layout. With overrides 1280
    // and 0 on a 1920x1080 layout the starting size is 1280x1080.
    std::uint32_t width = widthOverride != 0 ? widthOverride : static_cast<std::uint32_t>(layout->width);
    std::uint32_t height = heightOverride != 0 ? heightOverride : static_cast<std::uint32_t>(layout->height);
    BrowserTransitionPageSize(record, width, height);
    // Tested after BrowserTransitionPageSize has had its say, so the limit applies to the size the
    // page will really get: 8192 passes and 8193 is refused.
    if (width > kMaximumPageEdge || height > kMaximumPageEdge)
    {
        return Failure(RuntimeCode::InvalidArgument, L"native.ca01ef15ae7b0ea2");
    }
    const std::vector<Core::SourceSettingRecord> pageSettings =
        BuildBrowserTransitionSourceSettings(record, width, height);
    const std::wstring sourceId = BrowserTransitionRuntimeSourceId(contextKey);

    std::unique_lock lock(browserTransitionMutex);
    // The mutex alone does not keep two runs of one key apart, because it is released while old
    // pages are destroyed. The two key sets mark such work in progress, and this wait sleeps until
    // the key is in neither.
    browserTransitionChanged.wait(lock,
                                  [&]
                                  {
                                      return !browserTransitionKeysPreparing.contains(contextKey) &&
                                             !browserTransitionKeysStopping.contains(contextKey);
                                  });
    browserTransitionKeysPreparing.insert(contextKey);
    // However this ends, the key is free again for the next preparation or stop.
    struct PreparationGuard
    {
        ApplicationSession& session;
        std::unique_lock<std::mutex>& lock;
        const std::wstring& key;
        // The guard is declared after lock, so it is destroyed first and may still use it. Some
        // exits leave the mutex released, such as fail or a failed destruction, and others leave
        // it held; the erase needs it held. Waiters are woken after the unlock so they can take
        // the mutex straight away.
        ~PreparationGuard()
        {
            if (!lock.owns_lock())
            {
                lock.lock();
            }
            session.browserTransitionKeysPreparing.erase(key);
            lock.unlock();
            session.browserTransitionChanged.notify_all();
        }
    } guard{*this, lock, contextKey};

    bool reused = false;
    {
        BrowserTransitionRuntimeEntry& entry = browserTransitionRuntimes[contextKey];
        // A page is kept only when both edges and all its settings match. A page running at
        // 1920x1080 that is now wanted at 1280x720 is destroyed and built anew, even if nothing
        // else changed.
        if (entry.binding && entry.binding->width == width && entry.binding->height == height &&
            SourceSettingsEqual(entry.binding->source.settings, pageSettings))
        {
            reused = true;
        }
        else if (entry.binding)
        {
            // The source is taken out and the entry emptied before the mutex is released, so a
            // stop arriving meanwhile finds no binding and returns without touching the page being
            // destroyed.
            SourceProviderRuntimeBinding old = std::move(entry.binding->source);
            entry.binding.reset();
            lock.unlock();
            const bool destroyed = TryDestroySourceProviderRuntimeBinding(old);
            if (!destroyed)
            {
                // The source id is derived from contextKey alone, so a new page would share it
                // with the old one that is still there. The preparation fails instead of opening a
                // second source under that id.
                DeferSourceProviderBindingDestruction(std::move(old));
                return Failure(RuntimeCode::Failed, L"native.325a5e30c4da3fb1");
            }
            lock.lock();
        }
    }

    if (!reused)
    {
        const std::optional<Providers::SourceProviderCatalogEntry> provider =
            Providers::FindRegisteredProvider(catalog->RegisteredProviders(), L"Browser");
        if (!provider || provider->sourceTypeValue != kBrowserSourceType ||
            (provider->capabilities & kVideoAndAudio) != kVideoAndAudio)
        {
            return Failure(RuntimeCode::NotFound, L"native.dd64ddb5b4ca4415");
        }
        BrowserTransitionRuntimeBinding created;
        created.settings = record;
        created.collectionId = layout->collection_id;
        created.transitionId = command.transitionId;
        created.width = width;
        created.height = height;
        // A reference into created, so every sink and flag set below is already in the binding. If
        // a step fails, the same object is released with whatever it holds by then.
        SourceProviderRuntimeBinding& source = created.source;
        source.sourceId = sourceId;
        source.providerKey = provider->providerKey;
        source.sourceType = provider->sourceTypeValue;
        source.providerCapabilities = provider->capabilities;
        source.settings = pageSettings;
        Core::SourceDefinitionRecord definition;
        definition.id = sourceId;
        definition.provider_key = provider->providerKey;
        definition.source_type_value = provider->sourceTypeValue;
        definition.name = kPageName;
        definition.settings = pageSettings;
        source.renderContext = SourceProviderRenderContextFromLayout(snapshot, layout, {}, 0);
        // The context comes from the layout, but the page is drawn at its own size, which
        // overrides or the page settings may have made different.
        source.renderContext.canvasWidth = width;
        source.renderContext.canvasHeight = height;

        RuntimeResult failure = RuntimeOk();
        try
        {
            // A provider that reports no delivery flags (0) is given 1, so the sink is never
            // created with an empty flag set.
            source.videoSink =
                graphics->CreateSourceVideoSink(sourceId, std::max<std::uint64_t>(provider->videoDeliveryFlags, 1));
            audio->RegisterInput(MakeRuntimeAudioInput(sourceId, kPageName, {}, kPreviewInputOrigin,
                                                       kPreviewInputPolicy, false, audio->Snapshot(),
                                                       provider->audioDeliveryFlags));
            // Set only once RegisterInput has returned, so a throw there leaves the binding
            // without a claim to an audio input it does not have.
            source.audioInputRegistered = true;
            source.audioSink = std::make_shared<Providers::RuntimeAudioGraphSink>(audio, sourceId);
            Providers::SourceProviderSessionSnapshot opened;
            // The session gets raw pointers to both sinks, so they must exist first and stay owned
            // by the binding for as long as the session uses them.
            Providers::SourceProviderResult result =
                catalog->CreateSession(definition, Providers::ToProviderSettings(pageSettings), source.videoSink.get(),
                                       source.audioSink.get(), opened, source.renderContext);
            // Activation is tried only on a session that was created. Either way result holds the
            // last step taken, so the single check below covers both failures.
            if (result.Succeeded())
            {
                result = catalog->ActivateSession(sourceId, Providers::kSourceProviderLiveView);
            }
            if (result.Failed())
            {
                failure = SourceProviderResultToRuntime(result);
            }
        }
        catch (...)
        {
            failure = CreationFailureStatus();
        }
        if (failure.Failed())
        {
            // The release runs without the mutex. The key is still marked as preparing, so no
            // other preparation can start on it before the guard has run.
            lock.unlock();
            ReleaseBrowserTransitionSource(std::move(source));
            return failure;
        }
        // Stored only after creation and activation have both succeeded, so a page that failed to
        // open is never found through the map.
        browserTransitionRuntimes[contextKey].binding = std::move(created);
    }

    BrowserTransitionRuntimeBinding& binding = *browserTransitionRuntimes[contextKey].binding;
    // Refreshed for a reused page too: a later stop reads shutdown_when_not_visible from these
    // settings, and the visibility poll compares both ids with the snapshot.
    binding.settings = record;
    binding.collectionId = layout->collection_id;
    binding.transitionId = command.transitionId;

    // A failure from here on leaves no page behind.
    const auto fail = [&](RuntimeResult status)
    {
        // StopBrowserTransitionRuntime locks the same mutex, which is not recursive, so calling it
        // with the lock held would deadlock. Release is true and the token 0, which tears the page
        // down whatever run it belongs to.
        lock.unlock();
        StopBrowserTransitionRuntime(true, 0, contextKey);
        return status;
    };
    try
    {
        // A page just built has only now loaded, so it is reloaded only on explicit request. A
        // reused page is also reloaded when its settings ask for a refresh.
        if (reloadPage || (reused && record.refresh_when_scene_becomes_active))
        {
            Providers::SourceProviderCommand reload;
            reload.kind = kReloadCommand;
            if (const Providers::SourceProviderResult reloaded = catalog->ExecuteSessionCommand(sourceId, reload);
                reloaded.Failed())
            {
                return fail(SourceProviderResultToRuntime(reloaded));
            }
        }

        // Without mixer control the page plays at full gain to the program and never to the
        // monitor. With it, an audible page with monitoring 1 gets programOn false and monitorOn
        // true, and with monitoring 0 the reverse. An inaudible page gets neither send.
        float gain = 1.0f;
        bool programOn = audible;
        bool monitorOn = false;
        if (record.control_audio_via_mixer)
        {
            gain = Audio::LogarithmicFaderPercentToLinearGain(record.audio_volume_percent);
            programOn = audible && record.audio_monitoring != kMonitorOnly;
            monitorOn = audible && record.audio_monitoring != kMonitorOff;
        }
        audio->SetInputGain(sourceId, gain);
        audio->SetInputMuted(sourceId, !audible);
        audio->ConfigureInputSend(sourceId, 0, 1.0f, programOn, false, false, 1.0f, 1.0f);
        audio->ConfigureInputMonitorSend(sourceId, 0, 1.0f, monitorOn, false, false, 0.0f, true);

        bool ready = false;
        // The start event must not go out before the page has something to show, so this waits for
        // a first GPU frame. It ends early if the page's session has closed or is missing, since
        // no frame can then arrive.
        for (const Clock::time_point deadline = Clock::now() + kFirstFrameWait; Clock::now() < deadline;)
        {
            if (PageHasGpuFrame(graphics->SourceFrameCacheSnapshot(), sourceId))
            {
                ready = true;
                break;
            }
            if (!PageSessionRunning(*catalog, sourceId))
            {
                break;
            }
            std::this_thread::sleep_for(kFirstFramePoll);
        }
        if (!ready)
        {
            return fail(Failure(RuntimeCode::Failed, L"native.b024fa6b6dcf7c3a"));
        }

        // Worked out once and used twice, in the start payload for the page and in switchFraction
        // for the graphics side, so both change scenes at the same point.
        const double switchPoint = ResolveBrowserTransitionSwitchPoint(record, command.durationMilliseconds);
        if (const Providers::SourceProviderResult started = catalog->ExecuteSessionCommand(
                sourceId, PageEvent(L"transitionStart", BuildBrowserTransitionStartPayload(
                                                            command.transitionName, record.track_matte_enabled,
                                                            command.durationMilliseconds, switchPoint)));
            started.Failed())
        {
            return fail(SourceProviderResultToRuntime(started));
        }

        // Zero is never issued, because a stop with token 0 matches any run. After the largest
        // value the counter wraps to 0 and the next token is 1.
        const std::uint64_t token = browserTransitionTokenCounter == 0 ? 1 : browserTransitionTokenCounter;
        browserTransitionTokenCounter = token + 1;
        // Set only after the page has accepted the start event; a stop sends transitionStop just
        // to pages marked active.
        binding.active = true;
        binding.runtimeToken = token;
        runtimeToken = token;
        if (!contextKey.empty())
        {
            // The graphics session holds the flag while the transition plays; the poller
            // stops the page once it has let go.
            auto completion = std::make_shared<bool>(false);
            // The binding only observes the flag, while the owning pointer moves into
            // settings.page. Once the last owner drops it, completion.expired() turns true and
            // PollBrowserVisibilityRuntimes may stop the page.
            binding.completion = completion;
            settings.page = std::move(completion);
            // One poller serves all keys. It starts with the first page that needs it and runs
            // until StopAllBrowserTransitionRuntimes.
            if (!browserVisibilityPoller.joinable())
            {
                StartBrowserVisibilityPollerLocked();
            }
        }
        settings.feedId = sourceId;
        settings.matteLayout = BrowserTransitionGraphicsMatteLayout(record);
        settings.switchFraction = switchPoint;
        return RuntimeOk();
    }
    catch (...)
    {
        RuntimeResult status = CreationFailureStatus();
        // If the lock is already released, fail has begun its cleanup. Calling it again would
        // unlock a mutex this lock no longer holds, which throws.
        if (!lock.owns_lock())
        {
            return status;
        }
        return fail(std::move(status));
    }
}

// The caller must hold browserTransitionMutex, which guards the thread member. The new thread's
// first poll needs that mutex too, so it waits until the caller lets go.
void ApplicationSession::StartBrowserVisibilityPollerLocked()
{
    browserVisibilityPoller = std::jthread(
        [this](std::stop_token stop)
        {
            std::mutex waitMutex;
            std::condition_variable_any wake;
            while (!stop.stop_requested())
            {
                try
                {
                    // Without a snapshot this pass stops pages whose transition has ended but
                    // cannot judge whether their context has gone; that takes a call with a
                    // snapshot.
                    PollBrowserVisibilityRuntimes(nullptr);
                }
                catch (...)
                {
                    RecordTransitionRuntimeFailure(L"Browser transition cleanup",
                                                   Failure(RuntimeCode::Failed, L"native.9cdf23b89f5dad27"));
                }
                std::unique_lock waitLock(waitMutex);
                // Nothing notifies this condition and its predicate is always false, so the wait
                // lasts the full 50 ms unless a stop request cuts it short. That keeps the join at
                // shutdown quick.
                wake.wait_for(waitLock, stop, kVisibilityPollInterval, [] { return false; });
            }
        });
}

// Ends the run on a page and either keeps the page for reuse or tears it down. A token of 0
// matches any run; otherwise it must be the page's current one, so a late stop for run 7 does
// nothing once run 8 has started. Failures of single steps are recorded and the remaining steps
// still run.
void ApplicationSession::StopBrowserTransitionRuntime(bool release, std::uint64_t runtimeToken,
                                                      const std::wstring& contextKey) noexcept
{
    try
    {
        std::unique_lock lock(browserTransitionMutex);
        // An unknown key gets an empty entry here; PollBrowserVisibilityRuntimes erases entries
        // without a binding.
        BrowserTransitionRuntimeEntry& entry = browserTransitionRuntimes[contextKey];
        if (!entry.binding || (runtimeToken != 0 && runtimeToken != entry.binding->runtimeToken))
        {
            return;
        }
        BrowserTransitionRuntimeBinding& binding = *entry.binding;
        const std::wstring sourceId = binding.source.sourceId;
        if (binding.active && sourceProviderCatalog)
        {
            try
            {
                const Providers::SourceProviderResult stopped =
                    sourceProviderCatalog->ExecuteSessionCommand(sourceId, PageEvent(L"transitionStop", L"{}"));
                if (stopped.Failed())
                {
                    RecordTransitionRuntimeFailure(L"Browser transition stop event",
                                                   SourceProviderResultToRuntime(stopped));
                }
            }
            catch (const std::exception&)
            {
                RecordTransitionRuntimeFailure(
                    L"Browser transition stop event",
                    Failure(RuntimeCode::Failed, L"native.9cdf23b89f5dad27.ApplicationSession.context1"));
            }
            catch (...)
            {
                RecordTransitionRuntimeFailure(L"Browser transition stop event",
                                               Failure(RuntimeCode::Failed, L"native.ApplicationSession.03c7c8ad6de2"));
            }
        }
        // Cleared even when the stop event failed, so the poller does not pick the same finished
        // run again on every pass.
        binding.active = false;
        if (audioGraphSession)
        {
            try
            {
                // A page kept between transitions goes on running, so it is muted here; the next
                // preparation sets the mute again from its audible argument.
                audioGraphSession->SetInputMuted(sourceId, true);
            }
            catch (const Audio::AudioException& failure)
            {
                RecordTransitionRuntimeFailure(L"Browser transition audio stop", TransitionAudioFailureStatus(failure));
            }
            catch (const std::exception&)
            {
                RecordTransitionRuntimeFailure(L"Browser transition audio stop",
                                               Failure(RuntimeCode::Failed, L"native.cc465520f174b340"));
            }
            catch (...)
            {
                RecordTransitionRuntimeFailure(L"Browser transition audio stop",
                                               Failure(RuntimeCode::Failed, L"native.ApplicationSession.aa10ea0593ef"));
            }
        }
        // The page stays open for the next transition unless the caller, the entry or the page's
        // own settings ask for it to go.
        if (!release && !entry.releaseOnStop && !binding.settings.shutdown_when_not_visible)
        {
            return;
        }
        SourceProviderRuntimeBinding source = std::move(binding.source);
        entry.binding.reset();
        entry.releaseOnStop = false;
        // Marked while the mutex is still held, so a preparation that gets in after the unlock
        // sees the key as stopping and waits until the old page has been dealt with.
        browserTransitionKeysStopping.insert(contextKey);
        lock.unlock();
        ReleaseBrowserTransitionSource(std::move(source));
        lock.lock();
        browserTransitionKeysStopping.erase(contextKey);
        lock.unlock();
        // Wakes preparations waiting for this key; they can go on now that it has left the
        // stopping set.
        browserTransitionChanged.notify_all();
    }
    catch (...)
    {
        RecordTransitionRuntimeFailure(L"Browser transition stop event",
                                       Failure(RuntimeCode::Failed, L"native.ApplicationSession.03c7c8ad6de2"));
    }
}

void ApplicationSession::StopAllBrowserTransitionRuntimes() noexcept
{
    try
    {
        std::jthread poller;
        {
            std::lock_guard lock(browserTransitionMutex);
            // Taken out under the mutex but joined without it, because a poll in progress needs
            // the mutex to finish. The poller goes first so that it does not work on the same
            // pages as the loop below.
            poller = std::move(browserVisibilityPoller);
        }
        if (poller.joinable())
        {
            poller.request_stop();
            poller.join();
        }
        std::vector<std::wstring> keys;
        {
            std::lock_guard lock(browserTransitionMutex);
            // The keys are copied because each stop takes the mutex itself and may change the
            // entries, so the map cannot be walked during the stops.
            for (const auto& [key, entry] : browserTransitionRuntimes)
            {
                keys.push_back(key);
            }
        }
        for (const std::wstring& key : keys)
        {
            StopBrowserTransitionRuntime(true, 0, key);
        }
        std::lock_guard lock(browserTransitionMutex);
        browserTransitionRuntimes.clear();
    }
    catch (...)
    {
    }
}

std::vector<std::wstring> ApplicationSession::BrowserTransitionRuntimeKeys() const
{
    std::lock_guard lock(browserTransitionMutex);
    std::vector<std::wstring> keys;
    for (const auto& [key, entry] : browserTransitionRuntimes)
    {
        // An entry can exist without a page, for example after a teardown, and such keys are left
        // out.
        if (entry.binding)
        {
            keys.push_back(key);
        }
    }
    return keys;
}

// Returns a copy, so the caller can read it without the mutex, but it does not follow later
// changes. An unknown key and an entry without a page both give an empty result.
std::optional<ApplicationSession::BrowserTransitionRuntimeBinding>
ApplicationSession::FindBrowserTransitionRuntime(const std::wstring& contextKey) const
{
    std::lock_guard lock(browserTransitionMutex);
    const auto found = browserTransitionRuntimes.find(contextKey);
    if (found == browserTransitionRuntimes.end())
    {
        return std::nullopt;
    }
    return found->second.binding;
}

bool ApplicationSession::BrowserVisibilityPollerRunning() const
{
    std::lock_guard lock(browserTransitionMutex);
    // True from the first preparation that started the poller until
    // StopAllBrowserTransitionRuntimes moves the thread out.
    return browserVisibilityPoller.joinable();
}

} // namespace Orvex::Native::Runtime
